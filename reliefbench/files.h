// How a heightfield enters and leaves Reliefbench: Terragen terrain files,
// 8-bit raw files, bitmap files, pictures (the clipboard's) and the 16-bit
// heightmaps of other terrain tools (PNG, GeoTIFF, raw).
//
// Every operation reports the share of rows done through `progress` after
// each row and stops early (keeping the points already changed) when a stop is
// requested. Errors are texts that name the file.
#pragma once
#include "common/bytes.h"
#include "common/heightmap.h"
#include "common/progress.h"
#include "heightfield.h"
#include <span>
#include <string>

namespace reliefbench {

inline constexpr std::size_t kTerrainFileBytes = 132152;
inline constexpr std::size_t kRawFileBytes = 66049;
inline constexpr const char* kRawWrongDimensions = "Raw File is of wrong dimensions";

// Where the elevations of a terrain file lie.
struct TerrainLayout {
    bool recognised = false; // magic and a chunk walk up to ALTW succeeded
    int xpts = 0;
    int ypts = 0;
    std::size_t elevations = 48; // offset of the first elevation
};
// Walks the chunks of a terrain file up to ALTW.
TerrainLayout findTerrainLayout(std::span<const std::uint8_t> data);

// Terrain file bytes into the heightfield: file row 0 becomes the picture's
// bottom row, height = elevation + 32768. HeightScale and BaseHeight are
// ignored. A file laid out as the suite's 48-byte header (or any terrain file
// with a 257 x 257 grid) is read from its elevations; a file whose header is
// not a terrain header at all is read from offset 48 as long as it holds
// 132152 bytes. Terrain files of another grid size are refused. `name` is used
// in error texts. Statistics are recomputed in every case.
bool loadTerrainBytes(Heightfield& hf, std::span<const std::uint8_t> data, const std::string& name,
                      const common::Progress& progress, std::string* error);
bool loadTerrainFile(Heightfield& hf, const std::string& path, const common::Progress& progress,
                     std::string* error);

// The 132152-byte file: the 48-byte header with 257 x 257, HeightScale 64,
// BaseHeight 0 and padding words 0, 257, 257; file row r = picture row 256 - r.
common::Bytes buildTerrainFile(const Heightfield& hf, const common::Progress& progress = {});
bool saveTerrainFile(const Heightfield& hf, const std::string& path, const common::Progress& progress,
                     std::string* error);

enum class RawResult { Ok, WrongDimensions, IoError };
// 257 rows of 257 bytes from the top of the picture; height = byte x 256.
// Any size other than 66049 bytes changes nothing. Sets the replace flag.
RawResult loadRawFile(Heightfield& hf, const std::string& path, const common::Progress& progress,
                      std::string* error);
// The green channel of the main picture, same order. Sets the replace flag
// once the file is written.
bool saveRawFile(Heightfield& hf, const std::string& path, const common::Progress& progress,
                 std::string* error);

// Draws a picture of any size over 257 x 257 pixels, taking for every target
// pixel the source pixel under its centre (no smoothing).
common::Image32 stretchDraw(const common::Image32& src, int width, int height);
// A decoded picture into the heightfield: 257 x 257 pixel for pixel, any other
// size stretched first; grey by the colour-to-grey rule, height = grey x 256.
// Sets the replace flag and recomputes the statistics.
void loadPicture(Heightfield& hf, const common::Image32& img, const common::Progress& progress);
// Reads a bitmap file of any depth; an unreadable file changes nothing.
bool loadBitmapFile(Heightfield& hf, const std::string& path, const common::Progress& progress,
                    std::string* error);
// Quantizes the heightfield (in memory too), then writes the main picture as a
// 24-bit bitmap.
bool saveBitmapFile(Heightfield& hf, const std::string& path, std::string* error);

// A heightmap file of another tool: 16-bit grayscale PNG, GeoTIFF, 16-bit raw
// (.r16) or another raster GDAL reads. 16-bit values are the heights as they
// are (signed ones + 32768); 8-bit and colour pixels give grey x 256 as
// bitmaps do; wider integers and floating point are stretched from their
// lowest to their highest value over 0..65535. Any size other than 257 x 257
// is stretched as bitmaps are. Sets the replace flag; an unreadable file (or a
// stop) changes nothing.
bool loadHeightmapFile(Heightfield& hf, const std::string& path, const common::Progress& progress,
                       std::string* error);
// Writes every height with all 16 bits, top row first.
bool saveHeightmapFile(const Heightfield& hf, const std::string& path, common::HeightmapKind kind,
                       std::string* error);

// Reads at most `limit` bytes from the start of a file.
bool readFilePrefix(const std::string& path, std::size_t limit, common::Bytes& out, std::string* error);

} // namespace reliefbench
