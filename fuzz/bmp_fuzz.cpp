// common's bitmap decoder on the bytes.
#include "common/bmp.h"
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    common::Image32 img;
    std::string error;
    common::decodeBmp(std::span<const std::uint8_t>(data, size), img, &error);
    return 0;
}
