/*
 * Reads heightmaps into 16-bit levels and writes them as raw, PNG or GeoTIFF files.
 * HeightmapReader::open sorts the input into one of two paths. Files ending in .r16 are raw
 * little-endian square grids, read by pread or, for a pipe, from bytes held in memory. Other files
 * are opened through GDAL with a fixed list of drivers and classed as colour, palette, narrow
 * integer or wide samples, each with a level mapping. readRows turns a band of rows into codes.
 * When values are stretched, wide samples need scan() first to find their range, while integer
 * codes are collected as they are read and remapped at the end through levelTable(). readHeightmap
 * drives this block by block with progress, and writing goes through a GDAL in-memory dataset and
 * the atomic file writer.
 */
#include "common/heightmap.h"

#include "common/bytes.h"
#include "common/fileio.h"
#include "common/numtext.h"
#include "common/rounding.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <cstring>
#include <fcntl.h>
#include <gdal.h>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

// The raster formats a heightmap may come in. Formats that refer to other
// files or to the network (virtual rasters, tile services) are not opened.
const char* const kReadDrivers[] = {"GTiff", "PNG",   "PNM",  "JPEG",    "GIF",     "AAIGrid",
                                    "EHdr",  "ENVI",  "HFA",  "USGSDEM", "SRTMHGT", "BMP",
                                    "XYZ",   "GS7BG", "GSBG", "GSAG",    nullptr};

// Registration and the option are set once per process, by whichever thread first reads or writes
// a picture.
void initGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        // No .aux.xml files beside the ones we read or write.
        CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
        GDALAllRegister();
    });
}

// Keeps GDAL's messages off the terminal for the scope; the last one is
// available as the reason of a failure.
struct QuietGdal {
    // Resetting clears any earlier message, so reason() only reports what went wrong inside this
    // scope.
    QuietGdal() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
    // Returns the last GDAL message in parentheses, ready to append to a problem, or nothing when
    // GDAL left no message.
    static std::string reason() {
        const char* m = CPLGetLastErrorMsg();
        return m && *m ? std::string(" (") + m + ")" : std::string();
    }
};

// Lets Dataset own a GDAL handle and close it when reset or destroyed. For a dataset made by a
// copy, closing is what finishes its file (see writeThroughGdal).
struct DatasetCloser {
    void operator()(void* ds) const {
        if (ds) GDALClose(static_cast<GDALDatasetH>(ds));
    }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

// Always returns false, so callers can write return fail(...).
bool fail(std::string* error, const std::string& path, const std::string& problem) {
    if (error) *error = "\"" + path + "\": " + problem;
    return false;
}

// Returns the text after the last dot, but only when that dot is in the last path component, with
// ASCII capitals lowered. For example, "Hill.R16" gives "r16", and "maps.v2" followed by a
// separator and "hill" gives nothing.
std::string lowerExtension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of(kPathSeparator);
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// The default grey rule: the mean of the three channels, scaled from 0..255 to 0..65535 by 257
// (255 × 257 = 65535). For example, 128, 128, 128 gives 384 × 257 / 3 = 32896; the division
// truncates.
std::uint16_t evenMix(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>((static_cast<unsigned>(r) + g + b) * 257u / 3u);
}

// v x 65535 / range, rounded half to even (integer samples).
std::uint16_t stretchInt(std::int64_t offset, std::int64_t range) {
    const std::uint64_t num = static_cast<std::uint64_t>(offset) * 65535u;
    std::uint64_t q = num / static_cast<std::uint64_t>(range);
    const std::uint64_t r = num % static_cast<std::uint64_t>(range);
    // q is the floor and r the remainder. q goes up past the half, or at exactly half when q is
    // odd. For example, offset 1 of range 2 gives 65535 / 2 = 32767 remainder 1; that is exactly
    // half with q odd, so the result is 32768. The offset never exceeds the range here, so num
    // stays far within 64 bits.
    if (2 * r > static_cast<std::uint64_t>(range) || (2 * r == static_cast<std::uint64_t>(range) && (q & 1)))
        ++q;
    return static_cast<std::uint16_t>(q);
}

const char* typeName(GDALDataType t) {
    const char* n = GDALGetDataTypeName(t);
    return n ? n : "unknown";
}

// What a block of rows may take of file data and samples before it is cut.
constexpr std::size_t kBlockBudget = 4u << 20;
// Blocks of a file up to this size are read whatever the file's size; larger
// ones only when the file holds at least 1 / kMaxExpansion of their bytes.
constexpr double kSmallBlock = 64.0 * 1024 * 1024;
// For example, a 10,000-byte file allows 4096 × 10,000 = 40,960,000 bytes of block. That is below
// kSmallBlock, so the limit is 64 MiB.
constexpr double kMaxExpansion = 4096;

// Rows are counted from 1 in messages, so row index 0 of 512 reads "row 1 of 512".
std::string rowText(int row, int height) {
    return "row " + formatInt(row + 1) + " of " + formatInt(height);
}

} // namespace

// The state of one opened file. open replaces it whole, so no range, cache row or descriptor
// carries over from an earlier file.
struct HeightmapReader::Impl {
    std::string path;
    int width = 0;
    int height = 0;
    std::optional<double> pixelSize;
    // The height of GDAL's blocks, clamped to 1..height; raw files keep 1.
    int naturalRows = 1; // rows of one block of the file

    // A raw file: its descriptor, or its bytes when it is no regular file.
    bool raw = false;
    // Set for a regular raw file, whose rows are read with pread. A pipe keeps -1, and its bytes
    // are held in rawBytes.
    int fd = -1;
    Bytes rawBytes;

    // A picture through GDAL.
    Dataset dataset;
    GDALDataType type = GDT_Unknown;
    bool colour = false;
    bool wide = false;                       // samples that do not fit 16 bits, read as double
    std::vector<std::uint16_t> paletteGreys; // by index, for palette pictures
    // The grey rule applied to each level g as (g, g, g), used for 8-bit samples that are not
    // stretched.
    std::uint16_t byteGreys[256] = {};
    // Whether values are spread over 0..65535 rather than taken as levels as they are.
    bool stretch = false;
    bool hasNoData = false;
    double noDataValue = 0;
    std::optional<std::uint16_t> noDataCode; // the code "no data" samples get
    int cachedBlockRow = -1;                 // the block row whose blocks GDAL may hold

    // Statistics of the codes read (integer samples), or of the values
    // (wide samples, from scan()).
    std::uint16_t codeLo = 65535, codeHi = 0;
    bool anyCode = false;
    bool scanned = false;
    double lo = 0, hi = 0;

    // Both scratch vectors are reused from block to block.
    std::vector<std::uint8_t> bytes; // scratch for a block's samples
    std::vector<double> doubles;

    ~Impl() {
        if (fd >= 0) ::close(fd);
    }

    // Numbers rows from 1. For example, first 10 with count 5 gives "rows 11 to 15 of" the height.
    bool failRows(std::string* error, int first, int count, const std::string& why) {
        if (count == 1) return fail(error, path, "cannot read " + rowText(first, height) + why);
        return fail(error, path,
                    "cannot read rows " + formatInt(first + 1) + " to " + formatInt(first + count) + " of " +
                        formatInt(height) + why);
    }

    // Row r starts at byte 2 × width × r, and each sample is two little-endian bytes. pread keeps
    // no file position, so blocks can be read in any order. open checked that pipe bytes fill the
    // whole square, so rawBytes covers every row asked for.
    bool readRawRows(int first, int count, std::uint16_t* codes, std::string* error) {
        const std::size_t rowBytes = 2u * static_cast<std::size_t>(width);
        const std::size_t n = rowBytes * static_cast<std::size_t>(count);
        const std::uint64_t at = static_cast<std::uint64_t>(first) * rowBytes;
        const std::uint8_t* src = nullptr;
        if (fd >= 0) {
            bytes.resize(n);
            std::size_t done = 0;
            while (done < n) {
                const ssize_t got = ::pread(fd, bytes.data() + done, n - done, static_cast<off_t>(at + done));
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {
                    // Names the row where reading stopped. For example, with width 100 (200 bytes
                    // a row), first 10, and a stop after 450 bytes, this is row index 12, shown as
                    // row 13.
                    const int row = first + static_cast<int>(done / rowBytes);
                    return fail(error, path,
                                "cannot read " + rowText(row, height) + ": " +
                                    (got < 0 ? std::string(std::strerror(errno))
                                             : std::string("the file ends early")));
                }
                done += static_cast<std::size_t>(got);
            }
            src = bytes.data();
        } else {
            src = rawBytes.data() + at;
        }
        for (std::size_t i = 0; i < n / 2; ++i)
            codes[i] = loadLE16(src + 2 * i);
        return true;
    }

    // GDAL keeps the blocks it decoded; only the blocks of the rows being
    // read stay, so a picture of any size holds one row of blocks. (The
    // bands' caches only: a driver's own state, such as a PNG decoder's
    // place in the file, stays.)
    void dropBlocksBefore(int first) {
        // For example, with 256-row blocks, rows 0 to 255 are block row 0, and a read starting at
        // row 300 flushes every band's cache of block row 0 first. The first read only records its
        // block row.
        const int blockRow = first / naturalRows;
        if (cachedBlockRow >= 0 && cachedBlockRow != blockRow) {
            auto* ds = static_cast<GDALDatasetH>(dataset.get());
            for (int b = 1; b <= GDALGetRasterCount(ds); ++b)
                GDALFlushRasterCache(GDALGetRasterBand(ds, b));
        }
        cachedBlockRow = blockRow;
    }

    // Reads the samples of a block into `buf` (bands pixel interleaved).
    bool readSamples(int first, int count, void* buf, GDALDataType bufType, std::vector<int> bands,
                     std::string* error) {
        // The spacings are elem × n between points, elem × n × width between rows and elem between
        // bands. So a point's samples sit side by side, for example r, g, b bytes for each point.
        auto* ds = static_cast<GDALDatasetH>(dataset.get());
        const int elem = GDALGetDataTypeSizeBytes(bufType);
        const int n = static_cast<int>(bands.size());
        auto once = [&](int y, int rows, void* at) {
            CPLErrorReset();
            const CPLErr e = GDALDatasetRasterIO(ds, GF_Read, 0, y, width, rows, at, width, rows, bufType, n,
                                                 bands.data(), elem * n, elem * n * width, elem);
            return e == CE_None;
        };
        dropBlocksBefore(first);
        // If the whole block fails, the rows are read one at a time to name the first bad row. The
        // block's own reason is kept for the case where every single row reads.
        if (once(first, count, buf)) return true;
        // Find the first row that cannot be read, for the error.
        const std::string why = QuietGdal::reason();
        auto* row = static_cast<std::uint8_t*>(buf);
        const std::size_t rowBytes = static_cast<std::size_t>(elem) * static_cast<std::size_t>(n) * width;
        for (int y = first; y < first + count; ++y, row += rowBytes)
            if (!once(y, 1, row)) return failRows(error, y, 1, QuietGdal::reason());
        return failRows(error, first, count, why);
    }

    // Works on local copies and stores them at the end. The "no data" code is left out, so it
    // cannot widen the range of real codes. Without one, every code counts once n > 0.
    void noteCodes(const std::uint16_t* codes, std::size_t n) {
        std::uint16_t l = codeLo, h = codeHi;
        bool any = anyCode;
        if (noDataCode) {
            const std::uint16_t nd = *noDataCode;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint16_t c = codes[i];
                if (c == nd) continue;
                any = true;
                l = std::min(l, c);
                h = std::max(h, c);
            }
        } else if (n > 0) {
            any = true;
            for (std::size_t i = 0; i < n; ++i) {
                l = std::min(l, codes[i]);
                h = std::max(h, codes[i]);
            }
        }
        codeLo = l;
        codeHi = h;
        anyCode = any;
    }

    // NaN never equals itself, so it is tested apart. The "no data" value only counts when the
    // band declares one.
    bool missing(double x) const { return std::isnan(x) || (hasNoData && x == noDataValue); }

    bool readGdalRows(int first, int count, std::uint16_t* codes, std::string* error) {
        const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(count);
        if (colour) {
            std::vector<int> bands = {1, 2, 3};
            // 8-bit colour: each point's three channels go through the grey rule.
            if (type == GDT_Byte) {
                bytes.resize(3 * n);
                if (!readSamples(first, count, bytes.data(), GDT_Byte, bands, error)) return false;
                for (std::size_t i = 0; i < n; ++i)
                    codes[i] = grey(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
            } else {
                // 16-bit colour takes 6 bytes a point. Only the top 8 bits of each channel reach
                // the grey rule; for example, 0xABCD gives 0xAB.
                bytes.resize(6 * n);
                if (!readSamples(first, count, bytes.data(), GDT_UInt16, bands, error)) return false;
                const auto* wideSamples = reinterpret_cast<const std::uint16_t*>(bytes.data());
                for (std::size_t i = 0; i < n; ++i)
                    codes[i] = grey(static_cast<std::uint8_t>(wideSamples[3 * i] >> 8),
                                    static_cast<std::uint8_t>(wideSamples[3 * i + 1] >> 8),
                                    static_cast<std::uint8_t>(wideSamples[3 * i + 2] >> 8));
            }
        } else if (!paletteGreys.empty()) {
            // Indexes are read as 16-bit values straight into codes and then replaced by their
            // grey. The table has 65536 entries, so every index falls inside it; indexes past the
            // palette give 0.
            if (!readSamples(first, count, codes, GDT_UInt16, {1}, error)) return false;
            for (std::size_t i = 0; i < n; ++i)
                codes[i] = paletteGreys[codes[i]];
        } else if (type == GDT_Byte) {
            bytes.resize(n);
            if (!readSamples(first, count, bytes.data(), GDT_Byte, {1}, error)) return false;
            // Stretched 8-bit samples stay codes 0..255 and are spread later by levelTable.
            // Unstretched ones pass through byteGreys.
            if (stretch) {
                for (std::size_t i = 0; i < n; ++i)
                    codes[i] = bytes[i];
            } else {
                for (std::size_t i = 0; i < n; ++i)
                    codes[i] = byteGreys[bytes[i]];
            }
        } else if (type == GDT_UInt16) {
            if (!readSamples(first, count, codes, GDT_UInt16, {1}, error)) return false;
        } else if (type == GDT_Int16) {
            // Signed samples shifted by 32768 keep their order.
            if (!readSamples(first, count, codes, GDT_Int16, {1}, error)) return false;
            // Adding 32768 keeps the order of the values. For example, -32768 becomes 0, -1
            // becomes 32767, 0 becomes 32768 and 32767 becomes 65535.
            for (std::size_t i = 0; i < n; ++i)
                codes[i] = static_cast<std::uint16_t>(codes[i] + 32768u);
        } else {
            doubles.resize(n);
            if (!readSamples(first, count, doubles.data(), GDT_Float64, {1}, error)) return false;
            if (stretch) {
                // The picture counts as flat when no range was found. A scan that saw no usable
                // value leaves lo at +inf and hi at -inf, so every point becomes 0.
                const bool flat = !(lo < hi);
                for (std::size_t i = 0; i < n; ++i) {
                    const double x = doubles[i];
                    if (flat || missing(x)) {
                        codes[i] = 0;
                    } else {
                        // For example, with lo 100 and hi 300, a value of 200 gives t = 0.5 and
                        // 32767.5, which rounds half to even to 32768. Infinite values clamp to 0
                        // or 65535.
                        const double t = std::clamp((x - lo) / (hi - lo), 0.0, 1.0);
                        codes[i] = static_cast<std::uint16_t>(roundHalfEven(t * 65535.0));
                    }
                }
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    const double x = doubles[i];
                    if (std::isnan(x)) {
                        codes[i] = 0;
                        continue;
                    }
                    // Without stretching, a wide value must already be a level: a whole number
                    // 0..65535. NaN becomes 0, and any other value stops the read with its column
                    // and row, counted from 1.
                    if (!(x >= 0 && x <= 65535) || x != std::floor(x)) {
                        const int col = static_cast<int>(i % static_cast<std::size_t>(width)) + 1;
                        const int row = first + static_cast<int>(i / static_cast<std::size_t>(width)) + 1;
                        return fail(error, path,
                                    "the value " + formatGeneral(x) + " at column " + formatInt(col) +
                                        ", row " + formatInt(row) +
                                        " is not a whole number 0..65535; stretch the values instead");
                    }
                    codes[i] = static_cast<std::uint16_t>(x);
                }
            }
        }
        return true;
    }

    // The rule for turning r, g, b into a level; open sets it from the options, or to evenMix.
    GreyRule grey = nullptr;
};

// A fresh Impl has width 0, which scan and readRows treat as "not open".
HeightmapReader::HeightmapReader() : d_(std::make_unique<Impl>()) {}
HeightmapReader::~HeightmapReader() = default;

int HeightmapReader::width() const {
    return d_->width;
}
int HeightmapReader::height() const {
    return d_->height;
}
std::optional<double> HeightmapReader::pixelSize() const {
    return d_->pixelSize;
}
// Only stretched wide samples need their range before rows can be read; integer codes are ranged
// while they are read.
bool HeightmapReader::needsScan() const {
    return d_->wide && d_->stretch && !d_->scanned;
}
// True when integer or colour codes are collected while read and remapped afterwards through
// levelTable.
bool HeightmapReader::mapsCodes() const {
    return d_->stretch && !d_->wide;
}
bool HeightmapReader::stretchesValues() const {
    return d_->stretch;
}

// For example, at width 1024 with 16-bit samples a row is 2048 bytes, and the 4 MiB budget gives
// 2048 rows. With 100-row file blocks, this is rounded down to 2000, and finally limited to the
// height.
int HeightmapReader::rowsPerBlock() const {
    std::size_t pointBytes = 2;
    if (d_->colour)
        pointBytes = d_->type == GDT_Byte ? 3 : 6;
    else if (d_->wide)
        pointBytes = 8;
    const std::size_t rowBytes = pointBytes * static_cast<std::size_t>(std::max(d_->width, 1));
    int rows = static_cast<int>(std::clamp<std::size_t>(kBlockBudget / rowBytes, 1, 4096));
    // Whole blocks of the file where they are of a sane size.
    const int natural = std::max(d_->naturalRows, 1);
    // File blocks are followed only up to 64 MiB. Rounding down to a multiple of the block height
    // makes each read cover whole blocks, and at least one block is always read.
    if (natural > 1 && static_cast<std::size_t>(natural) * rowBytes <= 16 * kBlockBudget)
        rows = std::max(natural, rows / natural * natural);
    return std::min(rows, std::max(d_->height, 1));
}

// Starts from a fresh Impl, so a failed open leaves the reader closed even if it held a file
// before.
bool HeightmapReader::open(const std::string& path, const HeightmapReadOptions& options, std::string* error) {
    d_ = std::make_unique<Impl>();
    Impl& m = *d_;
    m.path = path;
    m.grey = options.grey ? options.grey : evenMix;
    auto tooLarge = [&](std::int64_t w, std::int64_t h) {
        return fail(error, path,
                    "the picture has " + formatInt(w) + " x " + formatInt(h) + " points; at most " +
                        formatInt(kMaxHeightmapSide) + " points a side can be read");
    };

    // The file itself must be there: GDAL would read some names as virtual
    // files or addresses.
    struct stat st {};
    // The path must exist as a file before GDAL sees it. A directory is refused here.
    if (::stat(path.c_str(), &st) != 0)
        return fail(error, path, std::string("cannot open the file: ") + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return fail(error, path, "not a file");

    // .r16 is chosen by extension alone and never passed to GDAL.
    if (lowerExtension(path) == "r16") {
        m.raw = true;
        // A device (say /dev/zero) never ends: only files and pipes are read.
        if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) return fail(error, path, "not a file");
        std::uint64_t size = 0;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail(error, path, std::string("cannot open the file: ") + std::strerror(errno));
        struct stat fst {};
        // A regular file keeps its descriptor, and rows are read later on demand.
        if (::fstat(fd, &fst) == 0 && S_ISREG(fst.st_mode)) {
            m.fd = fd;
            size = static_cast<std::uint64_t>(fst.st_size);
        } else if (::fstat(fd, &fst) == 0 && S_ISFIFO(fst.st_mode)) {
            // A pipe is read once, through this descriptor, and no further
            // than the largest grid a raw file may hold.
            constexpr std::uint64_t kLargest = 2ull * kMaxHeightmapSide * kMaxHeightmapSide;
            std::uint8_t buf[1 << 16];
            bool ok = true;
            std::string why;
            for (;;) {
                const ssize_t r = ::read(fd, buf, sizeof buf);
                if (r < 0 && errno == EINTR) continue;
                if (r < 0) {
                    ok = false;
                    why = std::string("cannot read the file: ") + std::strerror(errno);
                    break;
                }
                if (r == 0) break;
                // The limit is checked before inserting, so a pipe can never make the held bytes
                // exceed one largest grid.
                if (m.rawBytes.size() + static_cast<std::size_t>(r) > kLargest) {
                    ok = false;
                    why = "more than the " + formatInt(static_cast<std::int64_t>(kLargest)) + " bytes of " +
                          formatInt(kMaxHeightmapSide) + " x " + formatInt(kMaxHeightmapSide) + " points";
                    break;
                }
                try {
                    m.rawBytes.insert(m.rawBytes.end(), buf, buf + r);
                } catch (const std::bad_alloc&) {
                    ok = false;
                    why = "the picture is too large to hold in memory";
                    break;
                }
            }
            ::close(fd);
            if (!ok) {
                m.rawBytes = Bytes();
                return fail(error, path, why);
            }
            size = m.rawBytes.size();
        } else {
            ::close(fd);
            return fail(error, path, "not a file");
        }
        const std::uint64_t points = size / 2;
        // For example, 2,101,250 bytes are 1,050,625 points, with side 1025. A size that is odd,
        // empty or not a perfect square is refused.
        const auto side = static_cast<std::uint64_t>(std::llround(std::sqrt(static_cast<double>(points))));
        if (size == 0 || size % 2 != 0 || side * side != points)
            return fail(error, path,
                        "not a 16-bit raw heightmap: " + formatInt(static_cast<std::int64_t>(size)) +
                            " bytes are not the two bytes of every point of a square grid");
        if (side > static_cast<std::uint64_t>(kMaxHeightmapSide))
            return tooLarge(static_cast<std::int64_t>(side), static_cast<std::int64_t>(side));
        m.width = m.height = static_cast<int>(side);
        return true;
    }
    if (!S_ISREG(st.st_mode)) return fail(error, path, "not a file");

    initGdal();
    QuietGdal quiet;
    m.dataset.reset(
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, kReadDrivers, nullptr, nullptr));
    auto* ds = static_cast<GDALDatasetH>(m.dataset.get());
    if (!ds) return fail(error, path, "not a picture in a known raster format" + QuietGdal::reason());
    const int width = GDALGetRasterXSize(ds), height = GDALGetRasterYSize(ds), bands = GDALGetRasterCount(ds);
    if (width <= 0 || height <= 0 || bands <= 0) return fail(error, path, "the picture has no pixels");
    if (width > kMaxHeightmapSide || height > kMaxHeightmapSide) return tooLarge(width, height);
    m.width = width;
    m.height = height;

    GDALRasterBandH first = GDALGetRasterBand(ds, 1);
    m.type = GDALGetRasterDataType(first);
    int blockX = 0, blockY = 0;
    GDALGetBlockSize(first, &blockX, &blockY);
    // Raw files keep a block height of 1, while GDAL pictures record theirs for rowsPerBlock and
    // cache dropping.
    m.naturalRows = std::clamp(blockY, 1, height);
    // The file decodes a block at a time, and a block is held whole: a few
    // compressed bytes can claim a block of gigabytes. No compression the
    // formats use gets near kMaxExpansion, so a block that large against the
    // whole file is refused before it is read.
    const double blockBytes = static_cast<double>(std::max(blockX, 1)) * std::max(blockY, 1) *
                              GDALGetDataTypeSizeBytes(m.type) * bands;
    // The block size is sample size × block points × bands, so it is checked before any block is
    // decoded.
    if (blockBytes > std::max(kSmallBlock, kMaxExpansion * static_cast<double>(st.st_size)))
        return fail(error, path,
                    "the picture is stored in blocks of " + formatInt(blockX) + " x " + formatInt(blockY) +
                        " points, far more than the file's " +
                        formatInt(static_cast<std::int64_t>(st.st_size)) + " bytes can hold");
    GDALColorTableH palette = GDALGetRasterColorTable(first);
    // Pictures with three or more bands are colour, and only bands 1 to 3 are read as r, g, b.
    m.colour = bands >= 3;
    const bool narrow = m.type == GDT_Byte || m.type == GDT_UInt16 || m.type == GDT_Int16;
    LevelMapping mapping = options.mapping;
    // Left to Auto, colour, palette and 8- or 16-bit integer pictures are taken as levels; other
    // real sample types are stretched.
    if (mapping == LevelMapping::Auto)
        mapping = (m.colour || palette || narrow) ? LevelMapping::Raw : LevelMapping::Stretch;
    m.stretch = mapping == LevelMapping::Stretch;
    int hasNoData = 0;
    m.noDataValue = GDALGetRasterNoDataValue(first, &hasNoData);
    m.hasNoData = hasNoData != 0;

    if (m.colour || palette) {
        // Colour pictures by the grey rule: three 8-bit channels, or a palette.
        if (m.colour && m.type != GDT_Byte && m.type != GDT_UInt16)
            return fail(error, path,
                        std::string("colour pictures with ") + typeName(m.type) +
                            " samples are not supported");
        if (!m.colour) {
            if (m.type != GDT_Byte && m.type != GDT_UInt16)
                return fail(error, path, "palette pictures need 8- or 16-bit indexes");
            const int entries = GDALGetColorEntryCount(palette);
            // Entries the palette cannot give as RGB stay 0.
            m.paletteGreys.assign(65536, 0);
            for (int i = 0; i < entries && i < 65536; ++i) {
                GDALColorEntry c{};
                if (GDALGetColorEntryAsRGB(palette, i, &c))
                    m.paletteGreys[static_cast<std::size_t>(i)] =
                        m.grey(static_cast<std::uint8_t>(c.c1), static_cast<std::uint8_t>(c.c2),
                               static_cast<std::uint8_t>(c.c3));
            }
        }
    } else if (narrow) {
        for (int i = 0; i < 256; ++i) {
            const auto g = static_cast<std::uint8_t>(i);
            m.byteGreys[i] = m.grey(g, g, g);
        }
        if (m.hasNoData && m.stretch) {
            // "No data" as the samples compare it: a whole number of the
            // sample type's range.
            const std::int64_t lowest = m.type == GDT_Int16 ? -32768 : 0;
            const std::int64_t highest = m.type == GDT_Byte ? 255 : m.type == GDT_Int16 ? 32767 : 65535;
            if (m.noDataValue > static_cast<double>(lowest) - 1 &&
                m.noDataValue < static_cast<double>(highest) + 1) {
                // For example, an Int16 "no data" of -32768 gives code 0, matching the shift
                // applied when the rows are read.
                const auto nd = static_cast<std::int64_t>(m.noDataValue);
                m.noDataCode = static_cast<std::uint16_t>(nd - lowest);
            }
        }
    } else if (GDALDataTypeIsComplex(m.type) || m.type == GDT_Unknown) {
        return fail(error, path, std::string("samples of type ") + typeName(m.type) + " cannot be heights");
    } else {
        // Any remaining real type, such as 32-bit integers or floats, is read as double.
        m.wide = true;
    }

    double gt[6];
    // A pixel size is kept only for square pixels with no rotation, north up: equal x and y steps,
    // with y pointing down.
    if (GDALGetGeoTransform(ds, gt) == CE_None && gt[2] == 0 && gt[4] == 0 && gt[1] > 0 && gt[1] == -gt[5])
        m.pixelSize = gt[1];
    return true;
}

// Integer pictures go through readRows, which also gathers their codes when they are stretched.
// Wide pictures are read as doubles for their lowest and highest values, leaving out "no data",
// NaN and infinities.
bool HeightmapReader::scan(std::string* error, const Progress& progress, int base, int share) {
    Impl& m = *d_;
    if (m.width <= 0) return fail(error, m.path, "the picture is not open");
    const int block = rowsPerBlock();
    QuietGdal quiet;
    if (m.wide) {
        m.scanned = false;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int y = 0; y < m.height; y += block) {
            const int rows = std::min(block, m.height - y);
            m.doubles.resize(static_cast<std::size_t>(m.width) * static_cast<std::size_t>(rows));
            if (!m.readSamples(y, rows, m.doubles.data(), GDT_Float64, {1}, error)) return false;
            for (double x : m.doubles) {
                if (m.missing(x) || std::isinf(x)) continue;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            // For example, with base 0, share 45 and height 1000, finishing rows up to 500 reports
            // 22. The product is taken in 64 bits.
            progress(base + static_cast<int>(static_cast<std::int64_t>(share) * (y + rows) / m.height));
            if (progress.stopRequested()) return fail(error, m.path, "reading was stopped");
        }
        m.lo = lo;
        m.hi = hi;
        m.scanned = true;
        return true;
    }
    std::vector<std::uint16_t> codes;
    for (int y = 0; y < m.height; y += block) {
        const int rows = std::min(block, m.height - y);
        codes.resize(static_cast<std::size_t>(m.width) * static_cast<std::size_t>(rows));
        if (!readRows(y, rows, codes.data(), error)) return false;
        progress(base + static_cast<int>(static_cast<std::int64_t>(share) * (y + rows) / m.height));
        if (progress.stopRequested()) return fail(error, m.path, "reading was stopped");
    }
    return true;
}

bool HeightmapReader::readRows(int first, int count, std::uint16_t* codes, std::string* error) {
    Impl& m = *d_;
    if (m.width <= 0) return fail(error, m.path, "the picture is not open");
    // The test first > height − count avoids an overflow in first + count. For example, at height
    // 100, first 90 with count 20 is refused because 90 > 80.
    if (first < 0 || count <= 0 || first > m.height - count)
        return fail(error, m.path,
                    "rows " + formatInt(first + 1) + " to " + formatInt(first + count) +
                        " are not in the picture");
    if (needsScan()) return fail(error, m.path, "the values must be scanned before the rows are read");
    bool ok;
    if (m.raw) {
        ok = m.readRawRows(first, count, codes, error);
    } else {
        QuietGdal quiet;
        ok = m.readGdalRows(first, count, codes, error);
    }
    // Codes are noted only after a successful read, so a failed block does not move the range.
    if (ok && mapsCodes())
        m.noteCodes(codes, static_cast<std::size_t>(m.width) * static_cast<std::size_t>(count));
    return ok;
}

std::vector<std::uint16_t> HeightmapReader::levelTable() const {
    const Impl& m = *d_;
    std::vector<std::uint16_t> table(65536);
    // Without mapping, the table is the identity.
    if (!mapsCodes()) {
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<std::uint16_t>(i);
        return table;
    }
    // The lowest code 0, the highest 65535, linearly; a flat picture and
    // "no data" give 0.
    if (!m.anyCode || m.codeLo >= m.codeHi) return table;
    // For example, with codes 100 to 300, 100 becomes 0, 200 becomes 32768 (exactly half, rounded
    // to even) and 300 becomes 65535. Codes outside the range keep 0.
    const std::int64_t range = m.codeHi - m.codeLo;
    for (std::int64_t v = m.codeLo; v <= m.codeHi; ++v)
        table[static_cast<std::size_t>(v)] = stretchInt(v - m.codeLo, range);
    if (m.noDataCode) table[*m.noDataCode] = 0;
    return table;
}

namespace {

// Writes the dataset built by `build` into an in-memory file with `driver`,
// then hands the bytes to the atomic file writer.
bool writeThroughGdal(const std::string& path, const char* driverName, const Heightmap16& map,
                      GDALDataType type, const HeightmapWriteOptions& options, std::string* error) {
    initGdal();
    QuietGdal quiet;
    GDALDriverH mem = GDALGetDriverByName("MEM");
    GDALDriverH driver = GDALGetDriverByName(driverName);
    if (!mem || !driver)
        return fail(error, path, std::string("the ") + driverName + " writer is not available");

    // An in-memory source with one band, which the encoder then copies.
    Dataset source(GDALCreate(mem, "", map.width, map.height, 1, type, nullptr));
    if (!source) return fail(error, path, "the picture is too large to build" + QuietGdal::reason());
    auto ds = static_cast<GDALDatasetH>(source.get());
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    CPLErr e;
    // Subtracting 32768 undoes the shift applied when Int16 is read, so level 0 is written as
    // -32768.
    if (type == GDT_Int16) {
        std::vector<std::int16_t> samples(map.levels.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(static_cast<int>(map.levels[i]) - 32768);
        e = GDALRasterIO(band, GF_Write, 0, 0, map.width, map.height, samples.data(), map.width, map.height,
                         GDT_Int16, 0, 0);
    } else {
        e = GDALRasterIO(band, GF_Write, 0, 0, map.width, map.height,
                         const_cast<std::uint16_t*>(map.levels.data()), map.width, map.height, GDT_UInt16, 0,
                         0);
    }
    if (e != CE_None) return fail(error, path, "cannot build the picture" + QuietGdal::reason());
    GDALSetRasterColorInterpretation(band, GCI_GrayIndex);
    // Only GeoTIFF stores the pixel size, with the same north-up square layout that open accepts.
    if (options.pixelSize && std::strcmp(driverName, "GTiff") == 0) {
        double gt[6] = {0, *options.pixelSize, 0, 0, 0, -*options.pixelSize};
        GDALSetGeoTransform(ds, gt);
    }

    static std::atomic<unsigned> serial{0};
    // The counter gives each write its own in-memory file, so writes on several threads do not
    // collide.
    const std::string memName = "/vsimem/heightmap-" + std::to_string(serial++) +
                                (std::strcmp(driverName, "PNG") == 0 ? ".png" : ".tif");
    const char* tiffOptions[] = {"COMPRESS=DEFLATE", "PREDICTOR=2", nullptr};
    const char* pngOptions[] = {"ZLEVEL=6", nullptr};
    const char* const* creation = std::strcmp(driverName, "GTiff") == 0 ? tiffOptions : pngOptions;
    CPLErrorReset();
    Dataset copy(
        GDALCreateCopy(driver, memName.c_str(), ds, FALSE, const_cast<char**>(creation), nullptr, nullptr));
    const bool made = copy != nullptr;
    copy.reset(); // closing writes the last of the file
    const bool failed = !made || CPLGetLastErrorType() >= CE_Failure;
    vsi_l_offset length = 0;
    // With TRUE, GDAL hands over the buffer and drops the in-memory file; the buffer is freed with
    // VSIFree on every return.
    GByte* bytes = VSIGetMemFileBuffer(memName.c_str(), &length, TRUE);
    std::unique_ptr<GByte, decltype(&VSIFree)> owned(bytes, &VSIFree);
    if (failed || !bytes || length == 0)
        return fail(error, path, "cannot encode the picture" + QuietGdal::reason());
    return writeFileAtomic(path, std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length)),
                           error);
}

} // namespace

// Opens the file, scans if needed, then reads block by block into a growing level array, remaps
// codes if needed, and reports progress as it goes. out is only replaced on success.
bool readHeightmap(const std::string& path, Heightmap16& out, const HeightmapReadOptions& options,
                   std::string* error, const Progress& progress) {
    HeightmapReader reader;
    if (!reader.open(path, options, error)) return false;
    // Reading is 0..90 of the progress (a scan takes the first half of it).
    int base = 0, share = 90;
    if (reader.needsScan()) {
        if (!reader.scan(error, progress, 0, 45)) return false;
        // The scan takes 0 to 45 of the progress, and the rows take 45 to 90.
        base = share = 45;
    }
    Heightmap16 m;
    m.width = reader.width();
    m.height = reader.height();
    m.pixelSize = reader.pixelSize();
    // The levels grow with the rows read: no header decides what is held.
    const int block = reader.rowsPerBlock();
    const std::size_t width = static_cast<std::size_t>(m.width);
    for (int y = 0; y < m.height; y += block) {
        const int rows = std::min(block, m.height - y);
        try {
            // resize can move the array, so the destination pointer is computed afterwards.
            m.levels.resize(m.levels.size() + width * static_cast<std::size_t>(rows));
        } catch (const std::bad_alloc&) {
            return fail(error, path, "the picture is too large to hold in memory");
        }
        if (!reader.readRows(y, rows, m.levels.data() + static_cast<std::size_t>(y) * width, error))
            return false;
        progress(base + static_cast<int>(static_cast<std::int64_t>(share) * (y + rows) / m.height));
        if (progress.stopRequested()) return fail(error, path, "reading was stopped");
    }
    // Codes were collected while reading, so they can only be spread once every row is in.
    if (reader.mapsCodes()) {
        const std::vector<std::uint16_t> table = reader.levelTable();
        for (std::uint16_t& v : m.levels)
            v = table[v];
    }
    progress(100);
    out = std::move(m);
    return true;
}

// Chooses the kind from the extension, ignoring case. Any other extension has no kind.
std::optional<HeightmapKind> heightmapKindOf(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == "png") return HeightmapKind::Png16;
    if (ext == "tif" || ext == "tiff") return HeightmapKind::GeoTiff;
    if (ext == "r16") return HeightmapKind::Raw16;
    return std::nullopt;
}

bool writeHeightmap(const std::string& path, HeightmapKind kind, const Heightmap16& map,
                    const HeightmapWriteOptions& options, std::string* error) {
    // The levels must be exactly width × height.
    if (map.width <= 0 || map.height <= 0 ||
        map.levels.size() != static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height))
        return fail(error, path, "no heightmap to write");
    switch (kind) {
    case HeightmapKind::Raw16: {
        // Raw output is two little-endian bytes a point with no header, the layout open expects of
        // .r16 files.
        Bytes data(map.levels.size() * 2);
        for (std::size_t i = 0; i < map.levels.size(); ++i)
            storeLE16(data.data() + 2 * i, map.levels[i]);
        return writeFileAtomic(path, data, error);
    }
    case HeightmapKind::Png16:
        return writeThroughGdal(path, "PNG", map, GDT_UInt16, options, error);
    case HeightmapKind::GeoTiff:
        // Signed GeoTIFF writes levels shifted into Int16; otherwise they are written unsigned as
        // they are.
        return writeThroughGdal(path, "GTiff", map, options.signedSamples ? GDT_Int16 : GDT_UInt16, options,
                                error);
    }
    return fail(error, path, "unknown heightmap kind");
}

} // namespace common
