// bandloom's language file reader on a file holding the bytes.
#include "fuzz_support.h"
#include "sal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::writeInput(data, size, "in.bll");
    bandloom::LanguageEntry entry;
    std::string error;
    bandloom::ReadLanguageFile(fuzzsupport::tempFolder(), "in.bll", entry, &error);
    return 0;
}
