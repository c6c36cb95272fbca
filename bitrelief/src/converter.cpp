#include "converter.h"

#include "common/bmp.h"
#include "common/bytes.h"
#include "common/fileio.h"
#include "common/heightmap.h"
#include "common/numtext.h"
#include "terrain/layout.h"

#include <algorithm>
#include <cstring>

namespace bitrelief {

namespace {

// What the converter checks in the headers before the common reader reads
// the file: it takes fewer kinds of bitmap than that reader does.
struct BitmapHeaders {
    std::int32_t width = 0;
    std::int32_t height = 0; // negative for a top-down bitmap
    std::uint16_t bitsPerPixel = 0;
};

// Reads and checks the 14-byte file header and the 40-byte information
// header of a regular file.
bool readConvertibleHeaders(const std::string& path, BitmapHeaders& out) {
    common::FileReader f;
    if (!f.open(path) || !f.regular()) return false;
    std::uint8_t head[54];
    if (!f.readExact(head, sizeof head)) return false;
    const std::uint8_t* info = head + 14;
    const std::uint16_t type = common::loadLE16(head);
    const std::uint32_t infoSize = common::loadLE32(info);
    const auto width = static_cast<std::int32_t>(common::loadLE32(info + 4));
    const auto height = static_cast<std::int32_t>(common::loadLE32(info + 8));
    const std::uint16_t planes = common::loadLE16(info + 12);
    const std::uint16_t bits = common::loadLE16(info + 14);
    const std::uint32_t compression = common::loadLE32(info + 16);
    if (type != 0x4D42 /* "BM" */ || infoSize != 40 || width == 0 || height == 0 || planes != 1) return false;
    if (bits != 4 && bits != 8 && bits != 24) return false;
    // A negative width cannot be had; a negative height is a top-down bitmap.
    if (width < 0 || height == INT32_MIN) return false;
    if (compression != 0) return false;
    out.width = width;
    out.height = height;
    out.bitsPerPixel = bits;
    return true;
}

} // namespace

bool streamBitmap(const std::string& inputPath, const std::function<bool(std::int32_t, std::int32_t)>& size,
                  const std::function<bool(std::int32_t, std::int32_t, const std::uint32_t*)>& rows,
                  bool& sinkFailed) {
    sinkFailed = false;
    BitmapHeaders h;
    if (!readConvertibleHeaders(inputPath, h)) return false;
    // The common reader checks the rest (the rows must all be in the file,
    // so no header can make the converter allocate more than the input's
    // size warrants) and reads the palette and the rows.
    common::BmpRowReader reader;
    if (!reader.open(inputPath)) return false;
    const std::int32_t width = reader.width(), height = reader.height();
    if (!size(width, height)) {
        sinkFailed = true;
        return true;
    }
    const std::uint64_t rowLen = (static_cast<std::uint64_t>(width) * h.bitsPerPixel + 31) / 32 * 4;
    // Blocks of whole rows, about a megabyte of file data each, taken in
    // the order the file stores them.
    const auto rowsPerBlock = static_cast<std::int32_t>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(height, (1u << 20) / rowLen)));
    const bool topDown = h.height < 0;
    std::vector<std::uint32_t> pixels;
    for (std::int32_t stored = 0; stored < height;) {
        const std::int32_t n = std::min(rowsPerBlock, height - stored);
        pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(n));
        // Grid row 0 is the bottom row of the picture (picture row 0 its top).
        const std::int32_t first = topDown ? height - stored - n : stored;
        for (std::int32_t i = 0; i < n; ++i)
            if (!reader.readRow(height - 1 - (first + i),
                                pixels.data() + static_cast<std::size_t>(i) * width))
                return false;
        if (!rows(first, n, pixels.data())) {
            sinkFailed = true;
            return true;
        }
        stored += n;
    }
    return true;
}

bool loadBitmap(PixelGrid& grid, const std::string& inputPath) {
    grid = PixelGrid{};
    bool sinkFailed = false;
    bool ok = streamBitmap(
        inputPath,
        [&](std::int32_t w, std::int32_t h) {
            try {
                grid.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            } catch (const std::bad_alloc&) {
                return false;
            }
            grid.width = w;
            grid.height = h;
            return true;
        },
        [&](std::int32_t first, std::int32_t n, const std::uint32_t* px) {
            std::copy(px, px + static_cast<std::size_t>(n) * static_cast<std::size_t>(grid.width),
                      grid.pixels.begin() + static_cast<std::ptrdiff_t>(first) * grid.width);
            return true;
        },
        sinkFailed);
    if (!ok || sinkFailed) {
        grid = PixelGrid{};
        return false;
    }
    return true;
}

bool TerrainWriter::open(const std::string& path, std::int32_t width, std::int32_t height,
                         std::int16_t heightScale, std::int16_t baseHeight) {
    open_ = false;
    // Counts are 16-bit fields: a larger grid cannot be represented.
    if (width <= 0 || height <= 0 || static_cast<std::uint32_t>(width) > terrain::kMaxPoints ||
        static_cast<std::uint32_t>(height) > terrain::kMaxPoints)
        return false;
    // A link's target is replaced and the link kept, an existing output
    // keeps its permissions; a device, pipe or folder is never replaced.
    if (!file_.open(path)) return false;
    width_ = static_cast<std::uint32_t>(width);
    height_ = static_cast<std::uint32_t>(height);
    terrain::Header48 hdr;
    hdr.xpts = width_;
    hdr.ypts = height_;
    hdr.heightScale = heightScale;
    hdr.baseHeight = baseHeight;
    std::uint8_t head[terrain::kHeader48];
    terrain::writeHeader48(head, hdr);
    open_ = file_.writeAt(0, head);
    return open_;
}

bool TerrainWriter::writeRows(std::int32_t firstRow, std::int32_t count, const std::uint32_t* pixels) {
    if (!open_) return false;
    const std::size_t n = static_cast<std::size_t>(count) * width_;
    buf_.resize(2 * n);
    std::uint8_t* p = buf_.data();
    for (std::size_t i = 0; i < n; ++i, p += 2)
        common::storeLE16(p, static_cast<std::uint16_t>(elevationOf(pixels[i])));
    return writeBuffer(firstRow);
}

bool TerrainWriter::writeElevations(std::int32_t firstRow, std::int32_t count,
                                    const std::int16_t* elevations) {
    if (!open_) return false;
    const std::size_t n = static_cast<std::size_t>(count) * width_;
    buf_.resize(2 * n);
    std::uint8_t* p = buf_.data();
    for (std::size_t i = 0; i < n; ++i, p += 2)
        common::storeLE16(p, static_cast<std::uint16_t>(elevations[i]));
    return writeBuffer(firstRow);
}

bool TerrainWriter::writeBuffer(std::int32_t firstRow) {
    const std::uint64_t at = terrain::kHeader48 + 2ull * width_ * static_cast<std::uint64_t>(firstRow);
    open_ = file_.writeAt(at, buf_);
    return open_;
}

bool TerrainWriter::mapElevations(const std::uint16_t* table) {
    if (!open_) return false;
    const std::uint64_t total = 2ull * width_ * height_;
    constexpr std::size_t kChunk = 1u << 20;
    for (std::uint64_t done = 0; done < total;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, total - done));
        buf_.resize(n);
        const std::uint64_t at = terrain::kHeader48 + done;
        if (!file_.readAt(at, buf_)) return open_ = false;
        for (std::size_t i = 0; i < n; i += 2)
            common::storeLE16(buf_.data() + i, table[common::loadLE16(buf_.data() + i)]);
        if (!file_.writeAt(at, buf_)) return open_ = false;
        done += n;
    }
    return true;
}

bool TerrainWriter::finish() {
    if (!open_) return false;
    open_ = false;
    const std::uint64_t points = static_cast<std::uint64_t>(width_) * height_;
    std::uint8_t tail[6] = {0, 0, 0, 0, 0, 0};
    const std::size_t pad = terrain::paddingAfter(points);
    std::memcpy(tail + pad, terrain::kEof.data(), 4);
    return file_.writeAt(terrain::kHeader48 + 2 * points, std::span<const std::uint8_t>(tail, pad + 4)) &&
           file_.commit();
}

bool writeTerrain(const std::string& outputPath, const PixelGrid& grid, std::int16_t heightScale,
                  std::int16_t baseHeight) {
    if (grid.pixels.size() != static_cast<std::size_t>(grid.width) * static_cast<std::size_t>(grid.height))
        return false;
    TerrainWriter w;
    return w.open(outputPath, grid.width, grid.height, heightScale, baseHeight) &&
           w.writeRows(0, grid.height, grid.pixels.data()) && w.finish();
}

namespace {
void line(std::FILE* out, const std::string& text) {
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}
} // namespace

bool isBitmapName(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of(common::kPathSeparator);
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == "bmp";
}

common::HeightmapReadOptions heightmapOptions(bool rawValues) {
    common::HeightmapReadOptions o;
    o.mapping = rawValues ? common::LevelMapping::Raw : common::LevelMapping::Stretch;
    // Grey and colour pictures as a bitmap's pixels: 76 red + 150 green + 29 blue.
    o.grey = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return static_cast<std::uint16_t>(76 * r + 150 * g + 29 * b);
    };
    return o;
}

HeightmapResult convertHeightmap(const std::string& inputPath, const std::string& outputPath, bool rawValues,
                                 std::int32_t& width, std::int32_t& height, bool& stretched,
                                 std::string* error) {
    common::HeightmapReader reader;
    stretched = false;
    if (!reader.open(inputPath, heightmapOptions(rawValues), error)) return HeightmapResult::LoadFailed;
    width = reader.width();
    height = reader.height();
    stretched = reader.stretchesValues();
    // Values that need the whole picture's range first are scanned before
    // the output is made.
    if (reader.needsScan() && !reader.scan(error)) return HeightmapResult::LoadFailed;
    const std::string cannot = "cannot write the terrain file \"" + outputPath + "\"";
    auto writeFailed = [&] {
        if (error) *error = cannot;
        return HeightmapResult::WriteFailed;
    };
    TerrainWriter w;
    if (!w.open(outputPath, width, height, kHeightScale, kBaseHeight)) return writeFailed();
    // Terrain row 0 is the picture's bottom row: each block of picture rows
    // is written upside down below the rows written before it. Codes that
    // still need the picture's range are stored as code - 32768 and mapped
    // in place at the end.
    const bool mapLater = reader.mapsCodes();
    const int block = reader.rowsPerBlock();
    const auto w64 = static_cast<std::size_t>(width);
    std::vector<std::uint16_t> codes;
    std::vector<std::int16_t> rows;
    for (std::int32_t y = 0; y < height; y += block) {
        const std::int32_t n = std::min(block, height - y);
        codes.resize(w64 * static_cast<std::size_t>(n));
        rows.resize(codes.size());
        if (!reader.readRows(y, n, codes.data(), error)) return HeightmapResult::LoadFailed;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint16_t* src = codes.data() + static_cast<std::size_t>(n - 1 - i) * w64;
            std::int16_t* dst = rows.data() + static_cast<std::size_t>(i) * w64;
            for (std::size_t x = 0; x < w64; ++x)
                dst[x] = static_cast<std::int16_t>(static_cast<int>(src[x]) - 32768);
        }
        if (!w.writeElevations(height - y - n, n, rows.data())) return writeFailed();
    }
    if (mapLater) {
        // Stored word w holds code w + 32768; a picture that already spans
        // every level needs no second pass.
        const std::vector<std::uint16_t> levels = reader.levelTable();
        std::vector<std::uint16_t> words(levels.size());
        bool same = true;
        for (std::size_t word = 0; word < words.size(); ++word) {
            const std::uint16_t c = static_cast<std::uint16_t>(word + 32768u);
            words[word] = static_cast<std::uint16_t>(levels[c] - 32768u);
            same = same && levels[c] == c;
        }
        if (!same && !w.mapElevations(words.data())) return writeFailed();
    }
    if (!w.finish()) return writeFailed();
    return HeightmapResult::Converted;
}

namespace {
// Bitmaps stream row block by row block from the file into the terrain.
int runBitmap(const std::vector<std::string>& files, std::FILE* out) {
    int code = 0;
    if (files.size() != 2) {
        line(out, "Usage:  Bitrelief  <bmp input>  <ter output>");
        code = 2;
    } else {
        // The rows go straight from the bitmap into the terrain file, block
        // by block; the output only appears once it is complete.
        TerrainWriter writer;
        std::int32_t width = 0, height = 0;
        bool writeFailed = false;
        bool loaded = streamBitmap(
            files[0],
            [&](std::int32_t w, std::int32_t h) {
                width = w;
                height = h;
                return writer.open(files[1], w, h, kHeightScale, kBaseHeight);
            },
            [&](std::int32_t first, std::int32_t n, const std::uint32_t* px) {
                return writer.writeRows(first, n, px);
            },
            writeFailed);
        if (!loaded) {
            line(out, "Failed to load input image.");
            code = 1;
        } else if (writeFailed || !writer.finish()) {
            line(out, "Failed to convert BMP image to TER format.");
            code = 1;
        } else {
            line(out, "\"" + files[0] + "\" (" + common::formatInt(width) + "x" + common::formatInt(height) +
                          ") image converted to terrain \"" + files[1] + "\".");
        }
    }
    line(out, "");
    return code;
}
} // namespace

int run(int argc, const char* const* argv, std::FILE* out) {
    line(out, "BMP to Terrain converter.");
    line(out, "");
    std::vector<std::string> files;
    bool rawValues = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--raw-values") == 0)
            rawValues = true;
        else
            files.emplace_back(argv[i]);
    }
    if (files.size() == 2 && !isBitmapName(files[0])) {
        // Other pictures (16-bit PNG, GeoTIFF, 16-bit raw, ...) keep every
        // level they have.
        std::string error;
        std::int32_t width = 0, height = 0;
        bool stretched = false;
        int code = 0;
        const HeightmapResult result =
            convertHeightmap(files[0], files[1], rawValues, width, height, stretched, &error);
        if (result == HeightmapResult::LoadFailed) {
            line(out, "Failed to load input image: " + error);
            code = 1;
        } else if (result == HeightmapResult::WriteFailed) {
            line(out, "Failed to convert image to TER format: " + error);
            code = 1;
        } else {
            line(out, "\"" + files[0] + "\" (" + common::formatInt(width) + "x" + common::formatInt(height) +
                          ") image converted to terrain \"" + files[1] + "\" (" +
                          (stretched ? "values stretched to the full elevation range" : "raw values") + ").");
        }
        line(out, "");
        return code;
    }
    return runBitmap(files, out);
}

} // namespace bitrelief
