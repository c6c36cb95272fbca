#include "converter.h"

#include "common/bytes.h"
#include "common/fileio.h"
#include "common/numtext.h"
#include "terrain/layout.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace bitrelief {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool readExactly(std::FILE* f, void* buf, std::size_t n) { return std::fread(buf, 1, n, f) == n; }

} // namespace

bool readBitmapHeaders(std::FILE* f, BitmapHeaders& h) {
    std::uint8_t fileHeader[14], info[40];
    if (!readExactly(f, fileHeader, sizeof fileHeader) || !readExactly(f, info, sizeof info)) return false;
    using common::loadLE16;
    using common::loadLE32;
    h.type = loadLE16(fileHeader);
    h.fileSize = loadLE32(fileHeader + 2);
    h.pixelOffset = loadLE32(fileHeader + 10);
    h.infoSize = loadLE32(info);
    h.width = static_cast<std::int32_t>(loadLE32(info + 4));
    h.height = static_cast<std::int32_t>(loadLE32(info + 8));
    h.planes = loadLE16(info + 12);
    h.bitsPerPixel = loadLE16(info + 14);
    h.compression = loadLE32(info + 16);
    h.imageSize = loadLE32(info + 20);
    h.xPelsPerMeter = static_cast<std::int32_t>(loadLE32(info + 24));
    h.yPelsPerMeter = static_cast<std::int32_t>(loadLE32(info + 28));
    h.coloursUsed = loadLE32(info + 32);
    h.coloursImportant = loadLE32(info + 36);
    return true;
}

std::uint64_t storedRowLength(std::int64_t width, int bitsPerPixel) {
    std::uint64_t w = static_cast<std::uint64_t>(width);
    std::uint64_t bytes = bitsPerPixel == 4 ? (4 * w + 4) / 8 : static_cast<std::uint64_t>(bitsPerPixel) * w / 8;
    return (bytes + 3) / 4 * 4;
}

bool checkHeadersAndPrepare(PixelGrid& grid, const BitmapHeaders& h, std::FILE* f, std::uint64_t fileBytes,
                            std::vector<std::uint32_t>& palette) {
    if (h.type != 0x4D42 /* "BM" */ || h.infoSize != 40 || h.width == 0 || h.height == 0 || h.planes != 1)
        return false;
    if (h.bitsPerPixel != 4 && h.bitsPerPixel != 8 && h.bitsPerPixel != 24) return false;
    // A negative width cannot be had; a negative height is a top-down bitmap.
    if (h.width < 0 || h.height == INT32_MIN) return false;

    palette.clear();
    if (h.bitsPerPixel != 24) {
        // Colours-used 0 means the full palette of the depth; more entries
        // than the depth can index are never used.
        const std::uint32_t full = 1u << h.bitsPerPixel;
        const std::uint32_t entries = (h.coloursUsed == 0 || h.coloursUsed > full) ? full : h.coloursUsed;
        std::vector<std::uint8_t> raw(entries * 4u, 0);
        // A short read leaves the missing entries black.
        std::size_t got = std::fread(raw.data(), 1, raw.size(), f);
        (void)got;
        palette.resize(entries);
        for (std::uint32_t i = 0; i < entries; ++i)
            palette[i] = 0xFF000000u | (static_cast<std::uint32_t>(raw[4 * i + 2]) << 16) |
                         (static_cast<std::uint32_t>(raw[4 * i + 1]) << 8) | raw[4 * i];
    }

    // The rows must be in the file: this also bounds the grid allocation by
    // the size of the input, whatever the header claims.
    const std::uint64_t rows = static_cast<std::uint64_t>(h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height);
    const std::uint64_t rowLen = storedRowLength(h.width, h.bitsPerPixel);
    if (h.pixelOffset > fileBytes || rowLen * rows > fileBytes - h.pixelOffset) return false;
    if (h.compression != 0) return false;

    grid.pixels.clear();
    grid.pixels.shrink_to_fit();
    try {
        grid.pixels.resize(static_cast<std::size_t>(h.width) * rows);
    } catch (const std::bad_alloc&) {
        return false;
    }
    grid.width = h.width;
    grid.height = static_cast<std::int32_t>(rows);

    if (std::fseek(f, static_cast<long>(h.pixelOffset), SEEK_SET) != 0) {
        palette.clear();
        return false;
    }
    return true;
}

void convertRow(std::uint32_t* gridRow, const std::uint8_t* fileRow, std::int32_t width, int bitsPerPixel,
                const std::vector<std::uint32_t>& palette) {
    const std::size_t entries = palette.size();
    auto colour = [&](unsigned idx) { return idx < entries ? palette[idx] : 0xFF000000u; };
    switch (bitsPerPixel) {
    case 24:
        for (std::int32_t x = 0; x < width; ++x, fileRow += 3)
            gridRow[x] = 0xFF000000u | (static_cast<std::uint32_t>(fileRow[2]) << 16) |
                         (static_cast<std::uint32_t>(fileRow[1]) << 8) | fileRow[0];
        break;
    case 8:
        for (std::int32_t x = 0; x < width; ++x) gridRow[x] = colour(fileRow[x]);
        break;
    case 4:
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t b = fileRow[x / 2];
            gridRow[x] = colour((x & 1) ? (b & 15u) : (b >> 4));
        }
        break;
    default:
        break;
    }
}

bool loadBitmap(PixelGrid& grid, const std::string& inputPath) {
    File f(std::fopen(inputPath.c_str(), "rb"));
    if (!f) return false;
    struct stat st {};
    if (::fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    BitmapHeaders h;
    if (!readBitmapHeaders(f.get(), h)) return false;
    std::vector<std::uint32_t> palette;
    if (!checkHeadersAndPrepare(grid, h, f.get(), static_cast<std::uint64_t>(st.st_size), palette)) return false;

    const std::size_t rowLen = static_cast<std::size_t>(storedRowLength(grid.width, h.bitsPerPixel));
    // Read the pixel data in large blocks of whole rows.
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, (4u << 20) / std::max<std::size_t>(rowLen, 1));
    std::vector<std::uint8_t> block(rowLen * rowsPerBlock);
    const bool topDown = h.height < 0;
    for (std::int32_t stored = 0; stored < grid.height;) {
        std::size_t n = std::min<std::size_t>(rowsPerBlock, static_cast<std::size_t>(grid.height - stored));
        if (!readExactly(f.get(), block.data(), rowLen * n)) return false;
        for (std::size_t i = 0; i < n; ++i, ++stored) {
            // Row 0 of the grid is the bottom row of the picture.
            std::int32_t row = topDown ? grid.height - 1 - stored : stored;
            convertRow(&grid.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.width)],
                       block.data() + i * rowLen, grid.width, h.bitsPerPixel, palette);
        }
    }
    return true;
}

bool writeTerrain(const std::string& outputPath, const PixelGrid& grid, std::int16_t heightScale,
                  std::int16_t baseHeight) {
    if (grid.width <= 0 || grid.height <= 0) return false;
    const auto w = static_cast<std::uint32_t>(grid.width), h = static_cast<std::uint32_t>(grid.height);
    // Counts are 16-bit fields: a larger grid cannot be represented.
    if (w > terrain::kMaxPoints || h > terrain::kMaxPoints) return false;
    const std::uint64_t points = static_cast<std::uint64_t>(w) * h;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(terrain::fileSize48(w, h)));
    terrain::Header48 hdr;
    hdr.xpts = w;
    hdr.ypts = h;
    hdr.heightScale = heightScale;
    hdr.baseHeight = baseHeight;
    terrain::writeHeader48(out.data(), hdr);
    std::uint8_t* p = out.data() + terrain::kHeader48;
    for (std::uint64_t i = 0; i < points; ++i, p += 2)
        common::storeLE16(p, static_cast<std::uint16_t>(elevationOf(grid.pixels[i])));
    std::memset(p, 0, terrain::paddingAfter(points));
    p += terrain::paddingAfter(points);
    std::memcpy(p, terrain::kEof.data(), 4);
    return common::writeFileAtomic(outputPath, out);
}

namespace {
void line(std::FILE* out, const std::string& text) {
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}
} // namespace

int run(int argc, const char* const* argv, std::FILE* out) {
    line(out, "BMP to Terrain converter.");
    line(out, "");
    int code = 0;
    if (argc != 3) {
        line(out, "Usage:  Bitrelief  <bmp input>  <ter output>");
        code = 2;
    } else {
        PixelGrid grid;
        if (!loadBitmap(grid, argv[1])) {
            line(out, "Failed to load input image.");
            code = 1;
        } else if (!writeTerrain(argv[2], grid, kHeightScale, kBaseHeight)) {
            line(out, "Failed to convert BMP image to TER format.");
            code = 1;
        } else {
            line(out, "\"" + std::string(argv[1]) + "\" (" + common::formatInt(grid.width) + "x" +
                          common::formatInt(grid.height) + ") image converted to terrain \"" + argv[2] + "\".");
        }
    }
    line(out, "");
    return code;
}

} // namespace bitrelief
