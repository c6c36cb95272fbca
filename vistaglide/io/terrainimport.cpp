#include "io/terrainimport.h"
#include "common/bytes.h"
#include "common/fileio.h"
#include "terrain/layout.h"
#include <cstring>

namespace vistaglide {

namespace {
bool markerAt(std::span<const std::uint8_t> d, std::size_t off, std::string_view m) {
    return off + 4 <= d.size() && std::memcmp(d.data() + off, m.data(), 4) == 0;
}
} // namespace

ImportResult ImportTerrainBytes(Project& pr, std::span<const std::uint8_t> data,
                                const common::Progress& progress) {
    ImportResult r;
    const std::size_t size = data.size();
    if (size < terrain::kMagicBytes ||
        std::memcmp(data.data(), terrain::kMagic.data(), terrain::kMagicBytes) != 0) {
        r.message = kMsgNotTerrain;
        return r;
    }
    std::uint32_t width = 0, height = 0, sizeValue = 0;
    float scale = 0.0f;
    std::size_t altw = 0;
    bool found = false;
    for (std::size_t off = 16; off + 2 < size && !found; off += 4) {
        if (markerAt(data, off, terrain::kSize)) {
            if (off + 6 <= size) sizeValue = common::loadLE16(data.data() + off + 4);
        } else if (markerAt(data, off, terrain::kXpts)) {
            if (off + 6 <= size) width = common::loadLE16(data.data() + off + 4);
        } else if (markerAt(data, off, terrain::kYpts)) {
            if (off + 6 <= size) height = common::loadLE16(data.data() + off + 4);
        } else if (markerAt(data, off, terrain::kScal)) {
            if (off + 8 <= size) {
                const std::uint32_t bits = common::loadLE32(data.data() + off + 4);
                std::memcpy(&scale, &bits, 4);
            }
        } else if (markerAt(data, off, terrain::kAltw)) {
            altw = off + 4;
            found = true;
        }
    }
    if (width == 0 || height == 0) width = height = sizeValue + 1;
    if (!found) {
        r.message = kMsgNoTerrainData;
        return r;
    }
    if (width == 0 || height == 0 || width > 65535 || height > 65535) {
        r.message = kMsgBadSize;
        return r;
    }
    const std::uint64_t need = 4 + 2ull * width * height;
    if (altw > size || size - altw < need) {
        r.message = kMsgTruncated;
        return r;
    }
    pr.MapWidth = static_cast<std::uint16_t>(width);
    pr.MapHeight = static_cast<std::uint16_t>(height);
    pr.TerrainScale = scale;
    pr.Heights.resize(static_cast<int>(width), static_cast<int>(height));
    const std::uint8_t* p = data.data() + altw;
    const auto heightScale = static_cast<std::int16_t>(common::loadLE16(p));
    const auto baseHeight = static_cast<std::int16_t>(common::loadLE16(p + 2));
    std::size_t off = altw + 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto e = static_cast<std::int16_t>(common::loadLE16(data.data() + off));
            off += 2;
            // Exact in double: the product has at most 31 bits and the
            // division by 65536 only moves the binary point.
            pr.Heights.ref(static_cast<int>(x), static_cast<int>(y)) =
                static_cast<double>(heightScale) * e / 65536.0 + baseHeight;
        }
        progress(static_cast<int>(off * 100 / size));
        if (progress.stopRequested()) {
            r.ok = true;
            r.stopped = true;
            return r;
        }
    }
    r.ok = true;
    return r;
}

ImportResult ImportTerrainFile(Project& pr, const std::string& path, const common::Progress& progress) {
    common::Bytes data;
    if (!common::readFile(path, data)) {
        ImportResult r;
        r.message = kMsgCouldNotOpen;
        return r;
    }
    ImportResult r = ImportTerrainBytes(pr, data, progress);
    if (r.message == kMsgTruncated || r.message == kMsgBadSize) r.message = "\"" + path + "\": " + r.message;
    return r;
}

bool IsTerrainDrop(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".ter") == 0 && common::fileExists(path);
}

} // namespace vistaglide
