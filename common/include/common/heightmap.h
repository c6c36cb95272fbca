// Heightmaps in the exchange formats of other terrain tools: 16-bit grayscale
// PNG, GeoTIFF and 16-bit raw files. Pictures are read through GDAL (any
// single-band or RGB raster of 8, 16 or 32 bits); 16-bit raw files are read
// and written here.
#pragma once
#include "common/progress.h"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace common {

// 16-bit levels, row 0 the top row of the picture, each row left to right.
struct Heightmap16 {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> levels;
    // The distance between neighbouring points when the file states one
    // (a GeoTIFF's square pixel size).
    std::optional<double> pixelSize;

    std::uint16_t at(int x, int y) const {
        return levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// How the values of a file become levels 0..65535.
enum class LevelMapping {
    // The file's lowest value becomes 0, its highest 65535, linearly, rounded
    // half to even (a flat file gives 0 everywhere).
    Stretch,
    // The values as they are: unsigned 16-bit values unchanged, signed ones
    // + 32768, 8-bit and colour pixels by the grey rule; other types must hold
    // whole numbers 0..65535.
    Raw,
    // Raw for 8- and 16-bit integer samples and colour pictures, Stretch for
    // wider integers and floating-point samples.
    Auto,
};

// A program's rule from an 8-bit colour (red, green, blue) to a level. Grey
// pictures (one 8-bit band, or a palette) go through it with red = green =
// blue; pictures with 16-bit colour channels use their top 8 bits.
using GreyRule = std::uint16_t (*)(std::uint8_t r, std::uint8_t g, std::uint8_t b);

struct HeightmapReadOptions {
    LevelMapping mapping = LevelMapping::Auto;
    GreyRule grey = nullptr; // null: (red + green + blue) x 257 / 3, so grey v gives v x 257
};

// The most points a side a heightmap may have: what a terrain can hold.
inline constexpr int kMaxHeightmapSide = 65535;

// Reads a heightmap a block of rows at a time, so that a picture of any size
// costs a few rows of memory. A name ending in .r16 is a raw file:
// little-endian 16-bit levels of a square grid, top row first; anything else
// goes through GDAL.
//
// Rows come as 16-bit codes; levelTable() turns codes into levels. When the
// mapping stretches, the table depends on the lowest and highest value of the
// whole picture: it is complete once every row has been read (in any order)
// or after scan(). Samples that do not fit 16 bits (wider integers, floating
// point) are stretched through a scan() first, and their codes are the levels.
//
// open() checks the size the header claims (at most kMaxHeightmapSide a side)
// and allocates nothing by it; rows that are missing or shorter than the
// header says are found when their block is read, and the error names the file
// and the row.
class HeightmapReader {
  public:
    HeightmapReader();
    ~HeightmapReader();
    HeightmapReader(const HeightmapReader&) = delete;
    HeightmapReader& operator=(const HeightmapReader&) = delete;

    bool open(const std::string& path, const HeightmapReadOptions& options, std::string* error);
    int width() const;
    int height() const;
    std::optional<double> pixelSize() const;
    // A number of rows worth reading at once (whole blocks of the file).
    int rowsPerBlock() const;
    // Rows can be read only after scan().
    bool needsScan() const;
    // Reads every row once for the lowest and highest value. Reports
    // base..base + share on `progress`; a stop ends it with an error.
    bool scan(std::string* error, const Progress& progress = {}, int base = 0, int share = 100);
    // Reads rows first..first + count - 1 (0 the top row) as codes, width x
    // count values, row after row.
    bool readRows(int first, int count, std::uint16_t* codes, std::string* error);
    // False when every code is its own level.
    bool mapsCodes() const;
    // True when the values are stretched over the levels; a raw file's
    // levels are always taken as they are.
    bool stretchesValues() const;
    // The level of every code (65536 entries).
    std::vector<std::uint16_t> levelTable() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Reads a heightmap. A name ending in .r16 is a raw file: little-endian 16-bit
// levels of a square grid, top row first. Anything else goes through GDAL.
// Points a file marks as "no data" (and NaN) get the lowest level and do not
// count for the stretch. Reports 0..100 on `progress`; a stop ends the read
// with an error. On failure `out` is unchanged and *error names the file and
// the problem.
bool readHeightmap(const std::string& path, Heightmap16& out, const HeightmapReadOptions& options,
                   std::string* error, const Progress& progress = {});

enum class HeightmapKind { Png16, GeoTiff, Raw16 };

// The kind a file name asks for: .png, .tif/.tiff, .r16 (any case).
std::optional<HeightmapKind> heightmapKindOf(const std::string& path);

struct HeightmapWriteOptions {
    // GeoTIFF only: signed samples (level - 32768) instead of unsigned ones.
    bool signedSamples = false;
    // GeoTIFF only: written as the pixel size when known.
    std::optional<double> pixelSize;
};

// Writes a 16-bit grayscale PNG, a single-band 16-bit GeoTIFF (deflate) or a
// raw file. The file appears whole or not at all (see writeFileAtomic).
bool writeHeightmap(const std::string& path, HeightmapKind kind, const Heightmap16& map,
                    const HeightmapWriteOptions& options, std::string* error);

} // namespace common
