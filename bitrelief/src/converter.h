// Bitrelief: one uncompressed Windows bitmap (4, 8 or 24 bits) to one
// Terragen terrain file. Every pixel becomes one terrain point and its
// brightness (76 x red + 150 x green + 29 x blue) its elevation.
#pragma once
#include "common/fileio.h"
#include "common/heightmap.h"
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bitrelief {

inline constexpr std::int16_t kHeightScale = 43;
inline constexpr std::int16_t kBaseHeight = 1;

// Pixel grid: 0xFFRRGGBB pixels, row 0 being the bottom row of the picture
// (the first row a bottom-up bitmap stores).
struct PixelGrid {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
};

// The bitmaps taken are uncompressed 4, 8 or 24-bit files with the 40-byte
// information header and one plane, every row in the file; their palettes
// and rows are read by common::BmpRowReader. Other files, and anything that
// is not a regular file, are refused.

// Fills the grid from the file; false when the bitmap cannot be loaded.
bool loadBitmap(PixelGrid& grid, const std::string& inputPath);

// Reads the bitmap in blocks of rows and hands each block to `rows` in grid
// order (first grid row, row count, width x count pixels). `size` is called
// once the headers are accepted. Returns false when loading fails; when a
// callback returns false the read stops and `sinkFailed` is set.
bool streamBitmap(const std::string& inputPath, const std::function<bool(std::int32_t, std::int32_t)>& size,
                  const std::function<bool(std::int32_t, std::int32_t, const std::uint32_t*)>& rows,
                  bool& sinkFailed);

// Writes a terrain file row block by row block, in any order, into a
// temporary file that replaces the output only when everything was written.
class TerrainWriter {
  public:
    // False (and nothing created) when the grid cannot be represented or
    // the file cannot be created.
    bool open(const std::string& path, std::int32_t width, std::int32_t height, std::int16_t heightScale,
              std::int16_t baseHeight);
    bool writeRows(std::int32_t firstRow, std::int32_t count, const std::uint32_t* pixels);
    // Rows of elevations as they are stored.
    bool writeElevations(std::int32_t firstRow, std::int32_t count, const std::int16_t* elevations);
    // Replaces every stored elevation word w by table[w] (65536 entries).
    bool mapElevations(const std::uint16_t* table);
    bool finish();

  private:
    bool writeBuffer(std::int32_t firstRow);
    common::AtomicFileWriter file_;
    bool open_ = false;
    std::uint32_t width_ = 0, height_ = 0;
    std::vector<std::uint8_t> buf_;
};

// Elevation of a pixel: 76 x red + 150 x green + 29 x blue - 32768.
inline std::int16_t elevationOf(std::uint32_t pixel) {
    int r = (pixel >> 16) & 255, g = (pixel >> 8) & 255, b = pixel & 255;
    return static_cast<std::int16_t>(76 * r + 150 * g + 29 * b - 32768);
}

// Writes the terrain file; false when it cannot be written. A grid wider or
// taller than a count field holds is refused and nothing is written. The file
// appears whole or not at all.
bool writeTerrain(const std::string& outputPath, const PixelGrid& grid, std::int16_t heightScale,
                  std::int16_t baseHeight);

// True for names ending in .bmp (any case): those are read as bitmaps, all
// other pictures as heightmaps.
bool isBitmapName(const std::string& path);
// How heightmap pictures (16-bit PNG, GeoTIFF, 16-bit raw, 8-bit or colour
// pictures by the bitmap's grey rule) are read: their lowest to highest value
// stretched over the 16-bit levels, or with `rawValues` the values as they are.
common::HeightmapReadOptions heightmapOptions(bool rawValues);

enum class HeightmapResult { Converted, LoadFailed, WriteFailed };
// Converts a heightmap picture into a terrain (elevation = level - 32768, the
// picture's bottom row first) a block of rows at a time, whole or not at all.
// `width` and `height` get the picture's size once its header is read,
// `stretched` whether its values are stretched (a raw file's never are).
HeightmapResult convertHeightmap(const std::string& inputPath, const std::string& outputPath, bool rawValues,
                                 std::int32_t& width, std::int32_t& height, bool& stretched,
                                 std::string* error);

// The whole program: prints the banner and the result line to `out` and
// returns the exit code (0 success, 1 load or write failure, 2 usage).
int run(int argc, const char* const* argv, std::FILE* out);

} // namespace bitrelief
