// bandloom's settings.dat reader on a file holding the bytes.
#include "fuzz_support.h"
#include "sal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    bandloom::ReadProgramState(fuzzsupport::writeInput(data, size, "settings.dat"), &error);
    return 0;
}
