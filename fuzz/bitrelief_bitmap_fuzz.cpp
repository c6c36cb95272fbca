// bitrelief's bitmap loader (whole grid and row blocks) on a file holding the bytes.
#include "converter.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzsupport::writeInput(data, size, "in.bmp");
    bitrelief::PixelGrid grid;
    bitrelief::loadBitmap(grid, path);
    bool sinkFailed = false;
    bitrelief::streamBitmap(
        path, [](std::int32_t, std::int32_t) { return true; },
        [](std::int32_t, std::int32_t, const std::uint32_t*) { return true; }, sinkFailed);
    return 0;
}
