// The heightmap reader on a file holding the bytes: through GDAL (PNG, TIFF
// and the other rasters it knows), and as a 16-bit raw file. Every row is
// read in blocks as bitrelief does, then single rows as reliefbench does.
#include "common/heightmap.h"
#include "fuzz_support.h"

#include <vector>

namespace {

void readAll(const std::string& path, common::LevelMapping mapping) {
    common::HeightmapReadOptions options;
    options.mapping = mapping;
    common::HeightmapReader reader;
    std::string error;
    if (!reader.open(path, options, &error)) return;
    if (reader.needsScan() && !reader.scan(&error)) return;
    const int w = reader.width(), h = reader.height(), block = reader.rowsPerBlock();
    std::vector<std::uint16_t> codes;
    for (int y = 0; y < h; y += block) {
        const int n = std::min(block, h - y);
        codes.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(n));
        if (!reader.readRows(y, n, codes.data(), &error)) return;
    }
    const std::vector<std::uint16_t> table = reader.levelTable();
    // Rows again, one at a time from the bottom up, after the whole picture.
    codes.resize(static_cast<std::size_t>(w));
    for (int y = h - 1; y >= 0; y -= std::max(1, h / 7))
        if (!reader.readRows(y, 1, codes.data(), &error)) return;
    (void)table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string picture = fuzzsupport::writeInput(data, size, "in.pic");
    readAll(picture, common::LevelMapping::Stretch);
    readAll(picture, common::LevelMapping::Raw);
    if (size % 2 == 0 && size <= (1u << 16)) {
        const std::string raw = fuzzsupport::writeInput(data, size, "in.r16");
        readAll(raw, common::LevelMapping::Auto);
    }
    common::Heightmap16 map;
    std::string error;
    common::readHeightmap(picture, map, {}, &error);
    return 0;
}
