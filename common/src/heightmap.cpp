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
const char* const kReadDrivers[] = {"GTiff", "PNG",     "PNM",  "JPEG",    "GIF",      "AAIGrid",
                                    "EHdr",  "ENVI",    "HFA",  "USGSDEM", "SRTMHGT", "BMP",
                                    "XYZ",   "GS7BG",   "GSBG", "GSAG",    nullptr};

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
    QuietGdal() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
    static std::string reason() {
        const char* m = CPLGetLastErrorMsg();
        return m && *m ? std::string(" (") + m + ")" : std::string();
    }
};

struct DatasetCloser {
    void operator()(void* ds) const {
        if (ds) GDALClose(static_cast<GDALDatasetH>(ds));
    }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

bool fail(std::string* error, const std::string& path, const std::string& problem) {
    if (error) *error = "\"" + path + "\": " + problem;
    return false;
}

std::string lowerExtension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of(kPathSeparator);
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::uint16_t evenMix(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>((static_cast<unsigned>(r) + g + b) * 257u / 3u);
}

// v x 65535 / range, rounded half to even (integer samples).
std::uint16_t stretchInt(std::int64_t offset, std::int64_t range) {
    const std::uint64_t num = static_cast<std::uint64_t>(offset) * 65535u;
    std::uint64_t q = num / static_cast<std::uint64_t>(range);
    const std::uint64_t r = num % static_cast<std::uint64_t>(range);
    if (2 * r > static_cast<std::uint64_t>(range) || (2 * r == static_cast<std::uint64_t>(range) && (q & 1)))
        ++q;
    return static_cast<std::uint16_t>(q);
}

// Rows are read in blocks so that progress can be shown and a stop honoured.
constexpr int kRowsPerBlock = 256;

struct Source {
    std::string path;
    GDALDatasetH ds = nullptr;
    int width = 0;
    int height = 0;
    const Progress* progress = nullptr;
    std::string* error = nullptr;

    // Reads `bands` bands (1-based list) of type `type` into `buf` (pixel
    // interleaved when more than one), block by block. `share` is the part
    // of the progress this read covers, starting at `base`.
    template <class T>
    bool read(GDALDataType type, const std::vector<int>& bands, std::vector<T>& buf, int base, int share) {
        const auto n = static_cast<std::size_t>(bands.size());
        const std::size_t rowValues = static_cast<std::size_t>(width) * n;
        const int elem = static_cast<int>(sizeof(T));
        for (int y = 0; y < height; y += kRowsPerBlock) {
            const int rows = std::min(kRowsPerBlock, height - y);
            T* at = buf.data() + static_cast<std::size_t>(y) * rowValues;
            CPLErr e = GDALDatasetRasterIO(ds, GF_Read, 0, y, width, rows, at, width, rows, type,
                                           static_cast<int>(n), const_cast<int*>(bands.data()),
                                           elem * static_cast<int>(n), elem * static_cast<int>(rowValues), elem);
            if (e != CE_None)
                return fail(error, path,
                            "cannot read the picture's rows " + formatInt(y + 1) + " to " +
                                formatInt(y + rows) + QuietGdal::reason());
            (*progress)(base + static_cast<int>(static_cast<std::int64_t>(share) * (y + rows) / height));
            if (progress->stopRequested()) return fail(error, path, "reading was stopped");
        }
        return true;
    }
};

bool allocate(std::vector<std::uint16_t>& levels, std::size_t count, const std::string& path,
              std::string* error) {
    try {
        levels.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return fail(error, path, "the picture is too large to hold in memory");
    }
    return true;
}

template <class T> bool allocateBuffer(std::vector<T>& buf, std::size_t count, const std::string& path, std::string* error) {
    try {
        buf.resize(count);
    } catch (const std::bad_alloc&) {
        return fail(error, path, "the picture is too large to hold in memory");
    }
    return true;
}

// Integer samples with a known value range: raw levels, or the stretch of the
// values that are not "no data".
template <class T>
void mapIntegers(const std::vector<T>& values, std::vector<std::uint16_t>& levels, bool stretch,
                 std::optional<std::int64_t> noData, std::int64_t rawOffset) {
    const std::size_t n = values.size();
    if (!stretch) {
        for (std::size_t i = 0; i < n; ++i)
            levels[i] = static_cast<std::uint16_t>(static_cast<std::int64_t>(values[i]) + rawOffset);
        return;
    }
    std::int64_t lo = std::numeric_limits<std::int64_t>::max(), hi = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t v = values[i];
        if (noData && v == *noData) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (lo > hi || lo == hi) {
        std::fill(levels.begin(), levels.end(), 0);
        return;
    }
    const std::int64_t range = hi - lo;
    if (range <= 65535) {
        // One table for every value of the range.
        std::vector<std::uint16_t> table(static_cast<std::size_t>(range) + 1);
        for (std::int64_t v = 0; v <= range; ++v)
            table[static_cast<std::size_t>(v)] = stretchInt(v, range);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t v = values[i];
            levels[i] = (noData && v == *noData) ? 0 : table[static_cast<std::size_t>(v - lo)];
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t v = values[i];
            levels[i] = (noData && v == *noData) ? 0 : stretchInt(v - lo, range);
        }
    }
}

bool readRaw16(const std::string& path, Heightmap16& out, const Progress& progress, std::string* error) {
    Bytes data;
    if (!readFile(path, data, error)) return false;
    const std::size_t points = data.size() / 2;
    const auto side = static_cast<std::size_t>(std::llround(std::sqrt(static_cast<double>(points))));
    if (data.empty() || data.size() % 2 != 0 || side * side != points)
        return fail(error, path,
                    "not a 16-bit raw heightmap: " + formatInt(static_cast<std::int64_t>(data.size())) +
                        " bytes are not the two bytes of every point of a square grid");
    if (side > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return fail(error, path, "the grid is too large");
    Heightmap16 m;
    m.width = m.height = static_cast<int>(side);
    if (!allocate(m.levels, points, path, error)) return false;
    for (std::size_t i = 0; i < points; ++i)
        m.levels[i] = loadLE16(data.data() + 2 * i);
    progress(100);
    out = std::move(m);
    return true;
}

const char* typeName(GDALDataType t) {
    const char* n = GDALGetDataTypeName(t);
    return n ? n : "unknown";
}

bool readWithGdal(const std::string& path, Heightmap16& out, const HeightmapReadOptions& options,
                  std::string* error, const Progress& progress) {
    // The file itself must be there: GDAL would read some names as virtual
    // files or addresses.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return fail(error, path, std::string("cannot open the file: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(error, path, "not a file");

    initGdal();
    QuietGdal quiet;
    Dataset holder(GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, kReadDrivers, nullptr, nullptr));
    GDALDatasetH ds = static_cast<GDALDatasetH>(holder.get());
    if (!ds) return fail(error, path, "not a picture in a known raster format" + QuietGdal::reason());
    const int width = GDALGetRasterXSize(ds), height = GDALGetRasterYSize(ds), bands = GDALGetRasterCount(ds);
    if (width <= 0 || height <= 0 || bands <= 0) return fail(error, path, "the picture has no pixels");
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

    GDALRasterBandH first = GDALGetRasterBand(ds, 1);
    const GDALDataType type = GDALGetRasterDataType(first);
    GDALColorTableH palette = GDALGetRasterColorTable(first);
    const bool colour = bands >= 3;
    const GreyRule grey = options.grey ? options.grey : evenMix;

    LevelMapping mapping = options.mapping;
    if (mapping == LevelMapping::Auto) {
        const bool narrow = type == GDT_Byte || type == GDT_UInt16 || type == GDT_Int16;
        mapping = (colour || palette || narrow) ? LevelMapping::Raw : LevelMapping::Stretch;
    }
    const bool stretch = mapping == LevelMapping::Stretch;

    int hasNoData = 0;
    const double noDataValue = GDALGetRasterNoDataValue(first, &hasNoData);

    // A small compressed file can describe a picture larger than memory; the
    // system would rather end the program than refuse the memory, so such a
    // picture is refused here. Per point: the levels and the samples read.
    const int sampleBytes = GDALGetDataTypeSizeBytes(type);
    double perPoint = 2; // the levels
    if (colour)
        perPoint += 3.0 * (sampleBytes > 1 ? 3 : 1) + 2; // the channels (16-bit ones twice) and the greys
    else if (palette)
        perPoint += 4; // the indexes and the greys
    else if (type == GDT_Byte || type == GDT_Int16)
        perPoint += sampleBytes;
    else if (type != GDT_UInt16)
        perPoint += 8; // read as double
    const double needed = perPoint * static_cast<double>(count);
    const double memory = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * static_cast<double>(::sysconf(_SC_PAGESIZE));
    if (memory > 0 && needed > memory)
        return fail(error, path,
                    "the picture (" + formatInt(width) + " x " + formatInt(height) + " points) needs " +
                        formatInt(static_cast<std::int64_t>(needed / 1048576)) +
                        " MiB, more than the memory of this computer");

    Source src{path, ds, width, height, &progress, error};
    Heightmap16 m;
    m.width = width;
    m.height = height;
    if (!allocate(m.levels, count, path, error)) return false;

    if (colour || palette) {
        // Colour pictures by the grey rule: three 8-bit channels, or a palette.
        if (colour && type != GDT_Byte && type != GDT_UInt16)
            return fail(error, path,
                        std::string("colour pictures with ") + typeName(type) + " samples are not supported");
        if (palette && type != GDT_Byte && type != GDT_UInt16)
            return fail(error, path, "palette pictures need 8- or 16-bit indexes");
        std::vector<std::uint16_t> greys;
        if (!allocateBuffer(greys, count, path, error)) return false;
        if (colour) {
            std::vector<std::uint8_t> rgb;
            if (!allocateBuffer(rgb, count * 3, path, error)) return false;
            if (type == GDT_Byte) {
                if (!src.read<std::uint8_t>(GDT_Byte, {1, 2, 3}, rgb, 0, 90)) return false;
            } else {
                std::vector<std::uint16_t> wide;
                if (!allocateBuffer(wide, count * 3, path, error)) return false;
                if (!src.read<std::uint16_t>(GDT_UInt16, {1, 2, 3}, wide, 0, 90)) return false;
                for (std::size_t i = 0; i < wide.size(); ++i)
                    rgb[i] = static_cast<std::uint8_t>(wide[i] >> 8);
            }
            for (std::size_t i = 0; i < count; ++i)
                greys[i] = grey(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        } else {
            std::vector<std::uint16_t> index;
            if (!allocateBuffer(index, count, path, error)) return false;
            if (!src.read<std::uint16_t>(GDT_UInt16, {1}, index, 0, 90)) return false;
            const int entries = GDALGetColorEntryCount(palette);
            std::vector<std::uint16_t> table(65536, 0);
            for (int i = 0; i < entries && i < 65536; ++i) {
                GDALColorEntry c{};
                if (GDALGetColorEntryAsRGB(palette, i, &c))
                    table[static_cast<std::size_t>(i)] =
                        grey(static_cast<std::uint8_t>(c.c1), static_cast<std::uint8_t>(c.c2),
                             static_cast<std::uint8_t>(c.c3));
            }
            for (std::size_t i = 0; i < count; ++i)
                greys[i] = table[index[i]];
        }
        mapIntegers(greys, m.levels, stretch, std::nullopt, 0);
    } else if (type == GDT_Byte) {
        std::vector<std::uint8_t> v;
        if (!allocateBuffer(v, count, path, error)) return false;
        if (!src.read<std::uint8_t>(GDT_Byte, {1}, v, 0, 90)) return false;
        const std::optional<std::int64_t> nd =
            hasNoData ? std::optional<std::int64_t>(static_cast<std::int64_t>(noDataValue)) : std::nullopt;
        if (stretch) {
            mapIntegers(v, m.levels, true, nd, 0);
        } else {
            std::uint16_t table[256];
            for (int i = 0; i < 256; ++i) {
                const auto g = static_cast<std::uint8_t>(i);
                table[i] = grey(g, g, g);
            }
            for (std::size_t i = 0; i < count; ++i)
                m.levels[i] = table[v[i]];
        }
    } else if (type == GDT_UInt16) {
        // Straight into the levels: the common case costs no second buffer.
        if (!src.read<std::uint16_t>(GDT_UInt16, {1}, m.levels, 0, 90)) return false;
        if (stretch) {
            const std::optional<std::int64_t> nd =
                hasNoData ? std::optional<std::int64_t>(static_cast<std::int64_t>(noDataValue)) : std::nullopt;
            mapIntegers(m.levels, m.levels, true, nd, 0);
        }
    } else if (type == GDT_Int16) {
        std::vector<std::int16_t> v;
        if (!allocateBuffer(v, count, path, error)) return false;
        if (!src.read<std::int16_t>(GDT_Int16, {1}, v, 0, 90)) return false;
        const std::optional<std::int64_t> nd =
            hasNoData ? std::optional<std::int64_t>(static_cast<std::int64_t>(noDataValue)) : std::nullopt;
        mapIntegers(v, m.levels, stretch, nd, 32768);
    } else if (GDALDataTypeIsComplex(type) || type == GDT_Unknown) {
        return fail(error, path, std::string("samples of type ") + typeName(type) + " cannot be heights");
    } else {
        // Wider integers and floating point.
        std::vector<double> v;
        if (!allocateBuffer(v, count, path, error)) return false;
        if (!src.read<double>(GDT_Float64, {1}, v, 0, 90)) return false;
        auto missing = [&](double x) { return std::isnan(x) || (hasNoData && x == noDataValue); };
        if (stretch) {
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            for (double x : v) {
                if (missing(x) || std::isinf(x)) continue;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            const bool flat = !(lo < hi);
            for (std::size_t i = 0; i < count; ++i) {
                const double x = v[i];
                if (flat || missing(x)) {
                    m.levels[i] = 0;
                } else {
                    const double t = std::clamp((x - lo) / (hi - lo), 0.0, 1.0);
                    m.levels[i] = static_cast<std::uint16_t>(roundHalfEven(t * 65535.0));
                }
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                const double x = v[i];
                if (std::isnan(x)) {
                    m.levels[i] = 0;
                    continue;
                }
                if (!(x >= 0 && x <= 65535) || x != std::floor(x)) {
                    const int col = static_cast<int>(i % static_cast<std::size_t>(width)) + 1;
                    const int row = static_cast<int>(i / static_cast<std::size_t>(width)) + 1;
                    return fail(error, path,
                                "the value " + formatGeneral(x) + " at column " + formatInt(col) + ", row " +
                                    formatInt(row) + " is not a whole number 0..65535; stretch the values instead");
                }
                m.levels[i] = static_cast<std::uint16_t>(x);
            }
        }
    }

    double gt[6];
    if (GDALGetGeoTransform(ds, gt) == CE_None && gt[2] == 0 && gt[4] == 0 && gt[1] > 0 && gt[1] == -gt[5])
        m.pixelSize = gt[1];
    progress(100);
    out = std::move(m);
    return true;
}

// Writes the dataset built by `build` into an in-memory file with `driver`,
// then hands the bytes to the atomic file writer.
bool writeThroughGdal(const std::string& path, const char* driverName, const Heightmap16& map,
                      GDALDataType type, const HeightmapWriteOptions& options, std::string* error) {
    initGdal();
    QuietGdal quiet;
    GDALDriverH mem = GDALGetDriverByName("MEM");
    GDALDriverH driver = GDALGetDriverByName(driverName);
    if (!mem || !driver) return fail(error, path, std::string("the ") + driverName + " writer is not available");

    Dataset source(GDALCreate(mem, "", map.width, map.height, 1, type, nullptr));
    if (!source) return fail(error, path, "the picture is too large to build" + QuietGdal::reason());
    auto ds = static_cast<GDALDatasetH>(source.get());
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    CPLErr e;
    if (type == GDT_Int16) {
        std::vector<std::int16_t> samples(map.levels.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(static_cast<int>(map.levels[i]) - 32768);
        e = GDALRasterIO(band, GF_Write, 0, 0, map.width, map.height, samples.data(), map.width, map.height,
                         GDT_Int16, 0, 0);
    } else {
        e = GDALRasterIO(band, GF_Write, 0, 0, map.width, map.height, const_cast<std::uint16_t*>(map.levels.data()),
                         map.width, map.height, GDT_UInt16, 0, 0);
    }
    if (e != CE_None) return fail(error, path, "cannot build the picture" + QuietGdal::reason());
    GDALSetRasterColorInterpretation(band, GCI_GrayIndex);
    if (options.pixelSize && std::strcmp(driverName, "GTiff") == 0) {
        double gt[6] = {0, *options.pixelSize, 0, 0, 0, -*options.pixelSize};
        GDALSetGeoTransform(ds, gt);
    }

    static std::atomic<unsigned> serial{0};
    const std::string memName = "/vsimem/heightmap-" + std::to_string(serial++) +
                                (std::strcmp(driverName, "PNG") == 0 ? ".png" : ".tif");
    const char* tiffOptions[] = {"COMPRESS=DEFLATE", "PREDICTOR=2", nullptr};
    const char* pngOptions[] = {"ZLEVEL=6", nullptr};
    const char* const* creation = std::strcmp(driverName, "GTiff") == 0 ? tiffOptions : pngOptions;
    CPLErrorReset();
    Dataset copy(GDALCreateCopy(driver, memName.c_str(), ds, FALSE, const_cast<char**>(creation), nullptr, nullptr));
    const bool made = copy != nullptr;
    copy.reset(); // closing writes the last of the file
    const bool failed = !made || CPLGetLastErrorType() >= CE_Failure;
    vsi_l_offset length = 0;
    GByte* bytes = VSIGetMemFileBuffer(memName.c_str(), &length, TRUE);
    std::unique_ptr<GByte, decltype(&VSIFree)> owned(bytes, &VSIFree);
    if (failed || !bytes || length == 0)
        return fail(error, path, "cannot encode the picture" + QuietGdal::reason());
    return writeFileAtomic(path, std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length)), error);
}

} // namespace

bool readHeightmap(const std::string& path, Heightmap16& out, const HeightmapReadOptions& options,
                   std::string* error, const Progress& progress) {
    if (lowerExtension(path) == "r16") return readRaw16(path, out, progress, error);
    return readWithGdal(path, out, options, error, progress);
}

std::optional<HeightmapKind> heightmapKindOf(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == "png") return HeightmapKind::Png16;
    if (ext == "tif" || ext == "tiff") return HeightmapKind::GeoTiff;
    if (ext == "r16") return HeightmapKind::Raw16;
    return std::nullopt;
}

bool writeHeightmap(const std::string& path, HeightmapKind kind, const Heightmap16& map,
                    const HeightmapWriteOptions& options, std::string* error) {
    if (map.width <= 0 || map.height <= 0 ||
        map.levels.size() != static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height))
        return fail(error, path, "no heightmap to write");
    switch (kind) {
    case HeightmapKind::Raw16: {
        Bytes data(map.levels.size() * 2);
        for (std::size_t i = 0; i < map.levels.size(); ++i)
            storeLE16(data.data() + 2 * i, map.levels[i]);
        return writeFileAtomic(path, data, error);
    }
    case HeightmapKind::Png16:
        return writeThroughGdal(path, "PNG", map, GDT_UInt16, options, error);
    case HeightmapKind::GeoTiff:
        return writeThroughGdal(path, "GTiff", map, options.signedSamples ? GDT_Int16 : GDT_UInt16, options,
                                error);
    }
    return fail(error, path, "unknown heightmap kind");
}

} // namespace common
