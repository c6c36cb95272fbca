// bandloom's .bl2 reader on a file holding the bytes.
#include "sal.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bandloom::LoadSettings(fuzzsupport::writeInput(data, size, "in.bl2"));
    return 0;
}
