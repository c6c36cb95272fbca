#include "io/terrainimport.h"
#include "common/bytes.h"
#include "common/fileio.h"
#include "terrain/layout.h"
#include <algorithm>
#include <cstring>

namespace vistaglide {

namespace {

bool markerAt(std::span<const std::uint8_t> d, std::size_t off, std::string_view m) {
    return off + 4 <= d.size() && std::memcmp(d.data() + off, m.data(), 4) == 0;
}

// What the chunks before the elevations say. The scan can go on when more of
// the file has been read: `next` is the offset it looks at next.
struct Header {
    std::uint32_t width = 0, height = 0, sizeValue = 0;
    float scale = 0.0f;
    std::size_t altw = 0; // offset of the elevations' scale and base
    bool found = false;
    std::size_t next = terrain::kMagicBytes;
};

// Looks for the markers at every fourth offset from `h.next` on. `whole`
// says that `data` is the complete file; otherwise the scan stops before a
// marker whose value could lie past the end of what has been read.
void scanHeader(std::span<const std::uint8_t> data, bool whole, Header& h) {
    const std::size_t size = data.size();
    std::size_t off = h.next;
    for (; off + 2 < size && !h.found; off += 4) {
        if (!whole && off + 8 > size) break;
        if (markerAt(data, off, terrain::kSize)) {
            if (off + 6 <= size) h.sizeValue = common::loadLE16(data.data() + off + 4);
        } else if (markerAt(data, off, terrain::kXpts)) {
            if (off + 6 <= size) h.width = common::loadLE16(data.data() + off + 4);
        } else if (markerAt(data, off, terrain::kYpts)) {
            if (off + 6 <= size) h.height = common::loadLE16(data.data() + off + 4);
        } else if (markerAt(data, off, terrain::kScal)) {
            if (off + 8 <= size) {
                const std::uint32_t bits = common::loadLE32(data.data() + off + 4);
                std::memcpy(&h.scale, &bits, 4);
            }
        } else if (markerAt(data, off, terrain::kAltw)) {
            h.altw = off + 4;
            h.found = true;
        }
    }
    h.next = off;
}

bool isTerrain(std::span<const std::uint8_t> data) {
    return data.size() >= terrain::kMagicBytes &&
           std::memcmp(data.data(), terrain::kMagic.data(), terrain::kMagicBytes) == 0;
}

// The refusal of a scanned header of a file of `size` bytes, or empty.
std::string checkHeader(Header& h, std::uint64_t size) {
    if (h.width == 0 || h.height == 0) h.width = h.height = h.sizeValue + 1;
    if (!h.found) return kMsgNoTerrainData;
    if (h.width == 0 || h.height == 0 || h.width > 65535 || h.height > 65535) return kMsgBadSize;
    const std::uint64_t need = 4 + 2ull * h.width * h.height;
    if (h.altw > size || size - h.altw < need) return kMsgTruncated;
    return {};
}

// Fills a new grid from the elevations and puts it into the project. The
// grid keeps the file's elevations with their scale and base; `read(dst,
// rows)` puts the next `rows` rows of elevations into `dst` (false when they
// cannot be read). Progress goes by the file offset of each row's end.
template <class ReadRows>
ImportResult fillGrid(Project& pr, const Header& h, std::span<const std::uint8_t> scaleBase,
                      std::uint64_t size, ReadRows read, const common::Progress& progress) {
    ImportResult r;
    const int width = static_cast<int>(h.width), height = static_cast<int>(h.height);
    const auto heightScale = static_cast<std::int16_t>(common::loadLE16(scaleBase.data()));
    const auto baseHeight = static_cast<std::int16_t>(common::loadLE16(scaleBase.data() + 2));
    HeightGrid grid;
    grid.allocateElevations(width, height, heightScale, baseHeight);
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width);
    std::uint64_t off = h.altw + 4;
    int y = 0;
    bool stopped = false;
    while (y < height && !stopped) {
        const int rows = std::max(1, std::min(height - y, static_cast<int>((1u << 20) / rowBytes)));
        if (!read(grid.elevationRow(y), rows)) {
            r.message = kMsgTruncated;
            return r;
        }
        for (int k = 0; k < rows && !stopped; ++k, ++y) {
            off += rowBytes;
            progress(static_cast<int>(off * 100 / size));
            stopped = progress.stopRequested();
        }
    }
    // A stop keeps the rows read so far; the others read 0.
    grid.holdRows(y);
    pr.MapWidth = static_cast<std::uint16_t>(width);
    pr.MapHeight = static_cast<std::uint16_t>(height);
    pr.TerrainScale = h.scale;
    pr.Heights = std::move(grid);
    r.ok = true;
    r.stopped = stopped;
    return r;
}

} // namespace

ImportResult ImportTerrainBytes(Project& pr, std::span<const std::uint8_t> data,
                                const common::Progress& progress) {
    ImportResult r;
    if (!isTerrain(data)) {
        r.message = kMsgNotTerrain;
        return r;
    }
    Header h;
    scanHeader(data, true, h);
    r.message = checkHeader(h, data.size());
    if (!r.message.empty()) return r;
    const std::uint8_t* p = data.data() + h.altw + 4;
    const std::size_t width = h.width;
    auto read = [&](std::int16_t* dst, int rows) {
        const std::size_t n = width * static_cast<std::size_t>(rows);
        common::loadLE16s(p, n, dst);
        p += 2 * n;
        return true;
    };
    return fillGrid(pr, h, data.subspan(h.altw, 4), data.size(), read, progress);
}

ImportResult ImportTerrainFile(Project& pr, const std::string& path, const common::Progress& progress) {
    ImportResult r;
    // Every refusal says which file it is about.
    auto named = [&](ImportResult res) {
        if (!res.message.empty()) res.message = "\"" + path + "\": " + res.message;
        return res;
    };
    common::FileReader file;
    if (!file.open(path)) {
        r.message = kMsgCouldNotOpen;
        return named(r);
    }
    if (!file.regular()) {
        // A pipe or a device: its length is known only once it is read.
        common::Bytes data;
        if (!common::readFile(path, data)) {
            r.message = kMsgCouldNotOpen;
            return named(r);
        }
        return named(ImportTerrainBytes(pr, data, progress));
    }
    // The chunks before the elevations are read in growing pieces until the
    // elevations' marker turns up; the elevations then a block of rows at a
    // time, so the file is never held whole.
    common::Bytes head;
    Header h;
    bool whole = false;
    for (std::size_t piece = 1 << 16; !h.found && !whole; piece *= 2) {
        const std::size_t had = head.size();
        head.resize(had + piece);
        std::size_t got = 0;
        if (!file.read(head.data() + had, piece, got)) {
            r.message = kMsgCouldNotOpen;
            return named(r);
        }
        head.resize(had + got);
        whole = got < piece;
        if (head.size() < terrain::kMagicBytes && !whole) continue;
        if (!isTerrain(head)) {
            r.message = kMsgNotTerrain;
            return named(r);
        }
        scanHeader(head, whole, h);
    }
    const std::uint64_t size = whole ? head.size() : std::max<std::uint64_t>(file.size(), head.size());
    r.message = checkHeader(h, size);
    if (!r.message.empty()) return named(r);
    const std::uint8_t scaleBase[4] = {head[h.altw], head[h.altw + 1], head[h.altw + 2], head[h.altw + 3]};
    // The elevations already read come first, then the rest straight from
    // the file into the grid.
    std::size_t inHead = h.altw + 4;
    const std::size_t width = h.width;
    auto read = [&](std::int16_t* dst, int rows) {
        const std::size_t count = width * static_cast<std::size_t>(rows), n = 2 * count;
        auto* bytes = reinterpret_cast<std::uint8_t*>(dst);
        const std::size_t fromHead = std::min(n, head.size() - inHead);
        if (fromHead > 0) std::memcpy(bytes, head.data() + inHead, fromHead);
        inHead += fromHead;
        if (fromHead < n) {
            common::Bytes().swap(head); // all of it used
            inHead = 0;
            if (!file.readExact(bytes + fromHead, n - fromHead)) return false;
        }
        common::fromLE16s(dst, count);
        return true;
    };
    return named(fillGrid(pr, h, scaleBase, size, read, progress));
}

bool IsTerrainDrop(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".ter") == 0 && common::fileExists(path);
}

} // namespace vistaglide
