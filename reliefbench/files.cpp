/*
 * Moves a 257 x 257 heightfield to and from terrain, raw, bitmap and other heightmap files.
 * Loaders read the file, or a bounded prefix of it, into memory and check its size or layout. They
 * then write heights row by row, report rowShare after each row, and recompute the statistics with
 * maxmin on every exit path, failed ones included. Bitmap and heightmap loads pick source pixels
 * with underCentre, so a picture of any size is sampled rather than smoothed; bitmaps then pass
 * through loadPicture. Savers build the whole file or picture in memory and hand it to a single
 * write call.
 */
#include "files.h"

#include "common/fileio.h"
#include "common/numtext.h"
#include "common/rounding.h"
#include "terrain/layout.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace reliefbench {

namespace {

// Leaves nothing behind when the caller passed no error pointer.
void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Share of rows done after row `row` (0-based) of 257.
int rowShare(int row) {
    // The last row, 256, reports exactly 100 because 257 x 100 / 257 has no remainder; earlier
    // rows depend on how mulDiv rounds.
    return common::mulDiv(row + 1, 100, kGrid);
}

// Deleter for the unique_ptr in readFilePrefix, so the file is closed on each return path, the
// error ones included.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool readFilePrefix(const std::string& path, std::size_t limit, common::Bytes& out, std::string* error) {
    out.clear();
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        setError(error, "Cannot open file " + quoted(path) + ": " + std::strerror(errno));
        return false;
    }
    // The buffer is sized to the limit up front and shrunk to what fread delivered, so a shorter
    // file yields just its bytes and a longer one is cut at `limit`; on failure `out` is left
    // empty.
    out.resize(limit);
    std::size_t got = std::fread(out.data(), 1, limit, f.get());
    // A short read is normal at end of file; only ferror marks a failure.
    if (std::ferror(f.get())) {
        setError(error, "Cannot read file " + quoted(path) + ": " + std::strerror(errno));
        out.clear();
        return false;
    }
    out.resize(got);
    return true;
}

TerrainLayout findTerrainLayout(std::span<const std::uint8_t> data) {
    TerrainLayout t;
    common::ByteReader r(data);
    // After the magic, each recognised chunk is consumed with its fixed payload; SIZE, XPTS and
    // YPTS carry a 16-bit value plus two padding bytes. An unknown chunk name, a truncated payload
    // or an ALTW before any SIZE returns the default, unrecognised layout.
    if (!r.match(terrain::kMagic)) return t;
    int size = -1, xpts = -1, ypts = -1;
    for (;;) {
        if (r.match(terrain::kSize)) {
            auto v = r.i16();
            if (!v || !r.skip(2)) return t;
            size = *v;
        } else if (r.match(terrain::kXpts)) {
            auto v = r.u16();
            if (!v || !r.skip(2)) return t;
            xpts = *v;
        } else if (r.match(terrain::kYpts)) {
            auto v = r.u16();
            if (!v || !r.skip(2)) return t;
            ypts = *v;
        } else if (r.match(terrain::kScal)) {
            if (!r.skip(terrain::kScalData)) return t;
        } else if (r.match(terrain::kCrad)) {
            if (!r.skip(terrain::kCradData)) return t;
        } else if (r.match(terrain::kCrvm)) {
            if (!r.skip(terrain::kCrvmData)) return t;
        } else if (r.match(terrain::kAltw)) {
            if (size < 0) return t;
            t.recognised = true;
            // A missing XPTS or YPTS falls back to SIZE + 1, so SIZE 256 alone gives a 257 x 257
            // grid.
            t.xpts = xpts >= 0 ? xpts : size + 1;
            t.ypts = ypts >= 0 ? ypts : size + 1;
            t.elevations = r.pos() + 4; // after HeightScale and BaseHeight
            return t;
        } else {
            return t;
        }
    }
}

bool loadTerrainBytes(Heightfield& hf, std::span<const std::uint8_t> data, const std::string& name,
                      const common::Progress& progress, std::string* error) {
    // Two bytes per point: 2 x 257 x 257 = 132098 bytes of elevations.
    const std::size_t elevationBytes = 2u * kGrid * kGrid;
    // Offset 48 is used for files whose header the chunk walk did not recognise.
    std::size_t start = terrain::kHeader48;
    TerrainLayout layout = findTerrainLayout(data);
    bool ok = true;
    // A recognised layout is checked for grid size and length; start moves to its elevations
    // either way, but a failed check leaves ok false, so nothing is read.
    if (layout.recognised) {
        if (layout.xpts != kGrid || layout.ypts != kGrid) {
            setError(error, "Cannot load " + quoted(name) + ": it is a terrain of " +
                                common::formatInt(layout.xpts) + " x " + common::formatInt(layout.ypts) +
                                " points; Reliefbench edits 257 x 257 heightfields only.");
            ok = false;
        } else if (data.size() < layout.elevations + elevationBytes) {
            setError(error, "Cannot read terrain file " + quoted(name) +
                                ": the file ends before its last elevation (" +
                                common::formatInt(static_cast<std::int64_t>(data.size())) + " bytes).");
            ok = false;
        }
        start = layout.elevations;
    } else if (data.size() < kTerrainFileBytes) {
        setError(error, "Cannot read terrain file " + quoted(name) + ": it holds " +
                            common::formatInt(static_cast<std::int64_t>(data.size())) +
                            " bytes, a 257 x 257 terrain file needs 132152.");
        ok = false;
    }
    if (ok) {
        for (int y = 0; y < kGrid; ++y) {
            const std::uint8_t* row =
                data.data() + start + 2u * static_cast<std::size_t>(kGrid - 1 - y) * kGrid;
            for (int x = 0; x < kGrid; ++x) {
                std::uint16_t elevation = common::loadLE16(row + 2 * x);
                // Adding 32768 modulo 65536 turns the signed elevation into an unsigned height:
                // -32768 (0x8000) becomes 0, 0 becomes 32768 and 32767 becomes 65535.
                hf.setHeight(x, y, static_cast<std::uint16_t>(elevation + 32768u));
            }
            progress(rowShare(y));
            // A stop leaves the rows after this one with their previous heights.
            if (progress.stopRequested()) break;
        }
    }
    // Runs on success, refusal and stop alike, so the statistics always match the heights held.
    hf.maxmin();
    return ok;
}

bool loadTerrainFile(Heightfield& hf, const std::string& path, const common::Progress& progress,
                     std::string* error) {
    // Every chunk a 257 x 257 file can hold fits well within this.
    constexpr std::size_t kLimit = 1u << 20;
    common::Bytes data;
    // A read failure still recomputes the statistics, as loadTerrainBytes does.
    if (!readFilePrefix(path, kLimit, data, error)) {
        hf.maxmin();
        return false;
    }
    return loadTerrainBytes(hf, data, path, progress, error);
}

// Writes the header, then the 257 rows bottom row first, then the trailer with the point count.
// Progress is reported per row, but a stop is not checked, so the bytes are always complete.
common::Bytes buildTerrainFile(const Heightfield& hf, const common::Progress& progress) {
    terrain::Header48 h;
    h.xpts = kGrid;
    h.ypts = kGrid;
    h.heightScale = 64;
    h.baseHeight = 0;
    h.padSize = 0;
    h.padXpts = kGrid;
    h.padYpts = kGrid;
    common::ByteWriter w(kTerrainFileBytes);
    terrain::appendHeader48(w, h);
    for (int r = 0; r < kGrid; ++r) {
        const int y = kGrid - 1 - r;
        for (int x = 0; x < kGrid; ++x)
            w.u16(static_cast<std::uint16_t>(hf.height(x, y) - 32768u));
        progress(rowShare(r));
    }
    terrain::appendTrailer(w, static_cast<std::uint64_t>(kGrid) * kGrid);
    return w.take();
}

bool saveTerrainFile(const Heightfield& hf, const std::string& path, const common::Progress& progress,
                     std::string* error) {
    // The whole file is built before anything is written; writeFileAtomic's result and error text
    // are passed on.
    common::Bytes data = buildTerrainFile(hf, progress);
    return common::writeFileAtomic(path, data, error);
}

RawResult loadRawFile(Heightfield& hf, const std::string& path, const common::Progress& progress,
                      std::string* error) {
    common::Bytes data;
    // One byte more than needed tells a longer file from a right one.
    if (!readFilePrefix(path, kRawFileBytes + 1, data, error)) {
        hf.maxmin();
        return RawResult::IoError;
    }
    // Both a short file and one with a 66050th byte land here, before any point is touched.
    if (data.size() != kRawFileBytes) {
        setError(error, kRawWrongDimensions);
        hf.maxmin();
        return RawResult::WrongDimensions;
    }
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x)
            hf.setActiveImageByte(x, y, data[static_cast<std::size_t>(y) * kGrid + x]);
        progress(rowShare(y));
        if (progress.stopRequested()) break;
    }
    // The flag is set and the statistics recomputed even when a stop cut the load short.
    hf.setReplaceFlag();
    hf.maxmin();
    return RawResult::Ok;
}

bool saveRawFile(Heightfield& hf, const std::string& path, const common::Progress& progress,
                 std::string* error) {
    // The same byte order loadRawFile reads: row y at offset y * 257.
    common::Bytes data(kRawFileBytes);
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x)
            data[static_cast<std::size_t>(y) * kGrid + x] = hf.pictureGrey(x, y);
        progress(rowShare(y));
    }
    // A file that could not be written leaves the flag as it was.
    if (!common::writeFileAtomic(path, data, error)) return false;
    hf.setReplaceFlag();
    return true;
}

namespace {
// The source position under the centre of target position i when `from`
// points are drawn over `to`.
int underCentre(int i, int from, int to) {
    // Rounds (i + 0.5) x from / to down, in 64 bits so large picture sizes cannot overflow. The
    // result is always below `from` and equals i when from == to. With from = 1000 and to = 257, i
    // = 0 gives 1 and i = 256 gives 513000 / 514 = 998.
    return static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * from / (2 * to));
}
} // namespace

common::Image32 stretchDraw(const common::Image32& src, int width, int height) {
    common::Image32 out(width, height);
    // An empty source gives a target of the requested size with no pixel copied into it.
    if (src.empty()) return out;
    for (int y = 0; y < height; ++y) {
        const int sy = underCentre(y, src.height, height);
        for (int x = 0; x < width; ++x)
            out.at(x, y) = src.at(underCentre(x, src.width, width), sy) | 0xFF000000u;
    }
    return out;
}

void loadPicture(Heightfield& hf, const common::Image32& img, const common::Progress& progress) {
    const bool exact = img.width == kGrid && img.height == kGrid;
    // A picture of another size is stretched straight into the main picture, which then serves as
    // the source; an exact one is read from img, and the main picture is not replaced beforehand.
    if (!exact) hf.picture() = stretchDraw(img, kGrid, kGrid);
    const common::Image32& source = exact ? img : hf.picture();
    int y = 0;
    for (; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x)
            hf.setActiveImageByte(x, y, colourToGrey(source.at(x, y)));
        progress(rowShare(y));
        // On a stop, y still names the finished row; the loop below starts past it with ++y. After
        // a full run y is 257, so that loop does nothing.
        if (progress.stopRequested()) break;
    }
    // A stopped load leaves the rows it did not reach as they were, and the
    // picture keeps mirroring them.
    for (++y; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            hf.setHeight(x, y, hf.height(x, y));
    // Set even after a stop.
    hf.setReplaceFlag();
    hf.maxmin();
}

bool loadBitmapFile(Heightfield& hf, const std::string& path, const common::Progress& progress,
                    std::string* error) {
    // Only the rows and columns the stretch takes are read and kept: a big
    // bitmap costs as many row reads as the heightfield has rows.
    common::BmpRowReader reader;
    common::Image32 picture(kGrid, kGrid);
    bool ok = reader.open(path, error);
    if (ok) {
        const int w = reader.width(), h = reader.height();
        std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
        // Source columns are worked out once and shared by every row.
        std::vector<int> columns(kGrid);
        for (int x = 0; x < kGrid; ++x)
            columns[static_cast<std::size_t>(x)] = underCentre(x, w, kGrid);
        // rowRead caches the last source row read. When the bitmap has fewer than 257 rows,
        // neighbouring y share an sy and the row is not read again: with h = 100, y = 0 and y = 1
        // both give sy = 0.
        int rowRead = -1;
        for (int y = 0; y < kGrid && ok; ++y) {
            const int sy = underCentre(y, h, kGrid);
            if (sy != rowRead) ok = reader.readRow(sy, row.data(), error);
            rowRead = sy;
            // After a failed readRow, ok is false and that row's pixels stay unset; the outer loop
            // then ends.
            for (int x = 0; x < kGrid && ok; ++x)
                picture.at(x, y) =
                    row[static_cast<std::size_t>(columns[static_cast<std::size_t>(x)])] | 0xFF000000u;
        }
    }
    // Any failure leaves the heights untouched; only the statistics are recomputed.
    if (!ok) {
        hf.maxmin();
        return false;
    }
    // The picture is already 257 x 257, so loadPicture copies it pixel for pixel without
    // stretching.
    loadPicture(hf, picture, progress);
    return true;
}

bool saveBitmapFile(Heightfield& hf, const std::string& path, std::string* error) {
    // quantize runs before writing, so the heightfield is changed even if writeBmp24 then fails.
    quantize(hf);
    return common::writeBmp24(path, hf.picture(), error);
}

bool loadHeightmapFile(Heightfield& hf, const std::string& path, const common::Progress& progress,
                       std::string* error) {
    common::HeightmapReadOptions options;
    options.mapping = common::LevelMapping::Auto;
    // Colour pixels become grey by the same rule as bitmaps, placed in the upper byte: grey 200
    // gives 51200.
    options.grey = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return static_cast<std::uint16_t>(colourToGrey(common::makeRgb(r, g, b)) << 8);
    };
    // Only the rows and columns the stretch takes are read and kept, so a
    // picture of any size costs a row of it; values stretched over their
    // range are scanned first. Reading is most of the work: 0..90, the
    // heights the rest. A stop is no failure: the heightfield is as it was.
    common::HeightmapReader reader;
    bool ok = reader.open(path, options, error);
    // With a scan, progress splits into 0..45 for the scan and 45..90 for reading rows; without
    // one, rows take 0..90. Either way the last row reports base + share = 90.
    int base = 0, share = 90;
    if (ok && (reader.needsScan() || reader.mapsCodes())) {
        ok = reader.scan(error, progress, 0, 45);
        base = share = 45;
    }
    // Heights are gathered in a separate buffer and copied in only after every row was read. This
    // is how a failure or a stop leaves the heightfield unchanged.
    std::vector<std::uint16_t> heights(static_cast<std::size_t>(kGrid) * kGrid);
    if (ok) {
        const int w = reader.width(), h = reader.height();
        std::vector<std::uint16_t> row(static_cast<std::size_t>(w));
        std::vector<int> columns(kGrid);
        for (int x = 0; x < kGrid; ++x)
            columns[static_cast<std::size_t>(x)] = underCentre(x, w, kGrid);
        // levelTable maps each raw value a row holds to a 16-bit height; row entries are used as
        // indexes into it.
        const std::vector<std::uint16_t> levels = reader.levelTable();
        int rowRead = -1;
        for (int y = 0; y < kGrid && ok; ++y) {
            const int sy = underCentre(y, h, kGrid);
            if (sy != rowRead) ok = reader.readRows(sy, 1, row.data(), error);
            rowRead = sy;
            for (int x = 0; x < kGrid && ok; ++x)
                heights[static_cast<std::size_t>(y) * kGrid + static_cast<std::size_t>(x)] =
                    levels[row[static_cast<std::size_t>(columns[static_cast<std::size_t>(x)])]];
            progress(base + share * (y + 1) / kGrid);
            // A stop is turned into ok = false so both loops end; it is told apart from an error
            // below.
            if (ok && progress.stopRequested()) ok = false;
        }
    }
    if (!ok) {
        hf.maxmin();
        // Returns true when the end came from a stop and false on a read error; either way no
        // height has changed.
        return progress.stopRequested();
    }
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            hf.setHeight(x, y, heights[static_cast<std::size_t>(y) * kGrid + static_cast<std::size_t>(x)]);
    progress(100);
    hf.setReplaceFlag();
    hf.maxmin();
    return true;
}

bool saveHeightmapFile(const Heightfield& hf, const std::string& path, common::HeightmapKind kind,
                       std::string* error) {
    common::Heightmap16 map;
    map.width = map.height = kGrid;
    map.levels.resize(static_cast<std::size_t>(kGrid) * kGrid);
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            map.levels[static_cast<std::size_t>(y) * kGrid + static_cast<std::size_t>(x)] = hf.height(x, y);
    // Empty braces pass default options to writeHeightmap.
    return common::writeHeightmap(path, kind, map, {}, error);
}

} // namespace reliefbench
