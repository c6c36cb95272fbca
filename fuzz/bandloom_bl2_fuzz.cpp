// bandloom's .bl2 reader on a file holding the bytes.
#include "fuzz_support.h"
#include "sal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bandloom::LoadSettings(fuzzsupport::writeInput(data, size, "in.bl2"));
    return 0;
}
