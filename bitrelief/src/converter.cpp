#include "converter.h"

#include "common/bytes.h"
#include "common/fileio.h"
#include "common/heightmap.h"
#include "common/numtext.h"
#include "terrain/layout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace bitrelief {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool readExactly(std::FILE* f, void* buf, std::size_t n) {
    return std::fread(buf, 1, n, f) == n;
}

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
    std::uint64_t bytes =
        bitsPerPixel == 4 ? (4 * w + 4) / 8 : static_cast<std::uint64_t>(bitsPerPixel) * w / 8;
    return (bytes + 3) / 4 * 4;
}

bool checkHeadersAndPrepare(PixelGrid& grid, const BitmapHeaders& h, std::FILE* f, std::uint64_t fileBytes,
                            std::vector<std::uint32_t>& palette, bool allocate) {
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
    const std::uint64_t rows =
        static_cast<std::uint64_t>(h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height);
    const std::uint64_t rowLen = storedRowLength(h.width, h.bitsPerPixel);
    if (h.pixelOffset > fileBytes || rowLen * rows > fileBytes - h.pixelOffset) return false;
    if (h.compression != 0) return false;

    grid.pixels.clear();
    grid.pixels.shrink_to_fit();
    if (allocate) {
        try {
            grid.pixels.resize(static_cast<std::size_t>(h.width) * rows);
        } catch (const std::bad_alloc&) {
            return false;
        }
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
        for (std::int32_t x = 0; x < width; ++x)
            gridRow[x] = colour(fileRow[x]);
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

bool streamBitmap(const std::string& inputPath, const std::function<bool(std::int32_t, std::int32_t)>& size,
                  const std::function<bool(std::int32_t, std::int32_t, const std::uint32_t*)>& rows,
                  bool& sinkFailed) {
    sinkFailed = false;
    File f(std::fopen(inputPath.c_str(), "rb"));
    if (!f) return false;
    struct stat st {};
    if (::fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    BitmapHeaders h;
    if (!readBitmapHeaders(f.get(), h)) return false;
    std::vector<std::uint32_t> palette;
    PixelGrid shape; // holds the size only; the pixels go to the sink
    if (!checkHeadersAndPrepare(shape, h, f.get(), static_cast<std::uint64_t>(st.st_size), palette, false))
        return false;
    if (!size(shape.width, shape.height)) {
        sinkFailed = true;
        return true;
    }
    const std::size_t rowLen = static_cast<std::size_t>(storedRowLength(shape.width, h.bitsPerPixel));
    const std::size_t width = static_cast<std::size_t>(shape.width);
    // Blocks of whole rows, about a megabyte of file data each.
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, (1u << 20) / std::max<std::size_t>(rowLen, 1));
    std::vector<std::uint8_t> block;
    std::vector<std::uint32_t> pixels;
    const bool topDown = h.height < 0;
    for (std::int32_t stored = 0; stored < shape.height;) {
        const auto n = static_cast<std::int32_t>(
            std::min<std::size_t>(rowsPerBlock, static_cast<std::size_t>(shape.height - stored)));
        block.resize(rowLen * static_cast<std::size_t>(n));
        pixels.resize(width * static_cast<std::size_t>(n));
        if (!readExactly(f.get(), block.data(), block.size())) return false;
        // Grid row 0 is the bottom row of the picture: a top-down bitmap's
        // block fills its rows from the last one up.
        for (std::int32_t i = 0; i < n; ++i) {
            std::size_t at = static_cast<std::size_t>(topDown ? n - 1 - i : i) * width;
            convertRow(pixels.data() + at, block.data() + static_cast<std::size_t>(i) * rowLen, shape.width,
                       h.bitsPerPixel, palette);
        }
        std::int32_t first = topDown ? shape.height - stored - n : stored;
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

TerrainWriter::~TerrainWriter() {
    discard();
}

void TerrainWriter::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tmp_.c_str());
        fd_ = -1;
    }
}

bool TerrainWriter::open(const std::string& path, std::int32_t width, std::int32_t height,
                         std::int16_t heightScale, std::int16_t baseHeight) {
    discard();
    // Counts are 16-bit fields: a larger grid cannot be represented.
    if (width <= 0 || height <= 0 || static_cast<std::uint32_t>(width) > terrain::kMaxPoints ||
        static_cast<std::uint32_t>(height) > terrain::kMaxPoints)
        return false;
    // A link's target is replaced and the link kept; a device, pipe or
    // folder is never replaced by a file.
    if (!common::replaceTarget(path, path_)) return false;
    std::vector<char> name(path_.begin(), path_.end());
    const char suffix[] = ".tmpXXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) return false;
    tmp_ = name.data();
    // An existing output keeps its permissions; a new one gets 0666 & ~umask.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        ::fchmod(fd_, st.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    width_ = static_cast<std::uint32_t>(width);
    height_ = static_cast<std::uint32_t>(height);
    terrain::Header48 hdr;
    hdr.xpts = width_;
    hdr.ypts = height_;
    hdr.heightScale = heightScale;
    hdr.baseHeight = baseHeight;
    std::uint8_t head[terrain::kHeader48];
    terrain::writeHeader48(head, hdr);
    if (::pwrite(fd_, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) {
        discard();
        return false;
    }
    return true;
}

bool TerrainWriter::writeRows(std::int32_t firstRow, std::int32_t count, const std::uint32_t* pixels) {
    if (fd_ < 0) return false;
    const std::size_t n = static_cast<std::size_t>(count) * width_;
    buf_.resize(2 * n);
    std::uint8_t* p = buf_.data();
    for (std::size_t i = 0; i < n; ++i, p += 2)
        common::storeLE16(p, static_cast<std::uint16_t>(elevationOf(pixels[i])));
    return writeBuffer(firstRow);
}

bool TerrainWriter::writeElevations(std::int32_t firstRow, std::int32_t count, const std::int16_t* elevations) {
    if (fd_ < 0) return false;
    const std::size_t n = static_cast<std::size_t>(count) * width_;
    buf_.resize(2 * n);
    std::uint8_t* p = buf_.data();
    for (std::size_t i = 0; i < n; ++i, p += 2)
        common::storeLE16(p, static_cast<std::uint16_t>(elevations[i]));
    return writeBuffer(firstRow);
}

bool TerrainWriter::writeBuffer(std::int32_t firstRow) {
    std::size_t done = 0;
    const off_t at =
        static_cast<off_t>(terrain::kHeader48 + 2ull * width_ * static_cast<std::uint64_t>(firstRow));
    while (done < buf_.size()) {
        ssize_t w = ::pwrite(fd_, buf_.data() + done, buf_.size() - done, at + static_cast<off_t>(done));
        if (w <= 0) {
            if (w < 0 && errno == EINTR) continue;
            discard();
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool TerrainWriter::mapElevations(const std::uint16_t* table) {
    if (fd_ < 0) return false;
    const std::uint64_t total = 2ull * width_ * height_;
    constexpr std::size_t kChunk = 1u << 20;
    buf_.resize(kChunk);
    for (std::uint64_t done = 0; done < total;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, total - done));
        const off_t at = static_cast<off_t>(terrain::kHeader48 + done);
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd_, buf_.data() + got, n - got, at + static_cast<off_t>(got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                discard();
                return false;
            }
            got += static_cast<std::size_t>(r);
        }
        for (std::size_t i = 0; i < n; i += 2)
            common::storeLE16(buf_.data() + i, table[common::loadLE16(buf_.data() + i)]);
        std::size_t put = 0;
        while (put < n) {
            const ssize_t r = ::pwrite(fd_, buf_.data() + put, n - put, at + static_cast<off_t>(put));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                discard();
                return false;
            }
            put += static_cast<std::size_t>(r);
        }
        done += n;
    }
    return true;
}

bool TerrainWriter::finish() {
    if (fd_ < 0) return false;
    const std::uint64_t points = static_cast<std::uint64_t>(width_) * height_;
    std::uint8_t tail[6] = {0, 0, 0, 0, 0, 0};
    const std::size_t pad = terrain::paddingAfter(points);
    std::memcpy(tail + pad, terrain::kEof.data(), 4);
    const off_t at = static_cast<off_t>(terrain::kHeader48 + 2 * points);
    if (::pwrite(fd_, tail, pad + 4, at) != static_cast<ssize_t>(pad + 4)) {
        discard();
        return false;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(tmp_.c_str(), path_.c_str()) != 0) {
        ::unlink(tmp_.c_str());
        return false;
    }
    return true;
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
                                 std::int32_t& width, std::int32_t& height, bool& stretched, std::string* error) {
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
            line(out, "\"" + files[0] + "\" (" + common::formatInt(width) + "x" +
                          common::formatInt(height) + ") image converted to terrain \"" + files[1] + "\".");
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
