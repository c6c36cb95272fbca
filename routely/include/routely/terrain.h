// The height grid Routely works on, read from a Terragen terrain file.
#pragma once
#include "common/bigarray.h"
#include "common/progress.h"
#include "common/prompter.h"
#include "terrain/layout.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace routely {

inline constexpr float kNoWater = -1000.0f;

// Terrain point (x, y) lives at column x, row MapMaxY - y: row 0 is the
// northern edge, so the grid can be painted top-down.
//
// Only the file's elevations are held, two bytes a point; a height is worked
// out from its elevation when it is read (toHeight).
struct Terrain {
    int mapMaxX = -1;
    int mapMaxY = -1;
    std::int16_t heightScale = 0;
    std::int16_t baseHeight = 0;
    std::int16_t rawHighest = 0; // the greatest height, also for a negative scale
    std::int16_t rawLowest = 0;
    common::BigArray<std::int16_t> raw; // the file's elevations, row-major, (mapMaxY + 1) rows

    bool empty() const { return raw.empty(); }
    int width() const { return mapMaxX + 1; }
    int length() const { return mapMaxY + 1; }
    // Height at a column and picture row; positions outside the grid are
    // brought to the nearest edge.
    float atRow(int col, int row) const;
    std::int16_t rawAtRow(int col, int row) const;
    // Height under terrain position (x, y) (y north).
    // y is clamped before it is turned into a row, so no position overflows.
    float heightAt(int x, int y) const { return atRow(x, mapMaxY - std::clamp(y, 0, mapMaxY)); }
    // Height under a real position, rounded to the nearest grid point.
    float heightAtRounded(double x, double y) const;
    // The heights of `count` points of a picture row from a column on, into
    // `out`; positions outside the grid are brought to the nearest edge, as
    // by atRow.
    void readRow(int row, int col, int count, float* out) const;
    // Height of an elevation of this file. elevation x scale / 65536 is
    // exact in doubles (at most 31 bits), so the rows' elevation x
    // (scale / 65536) gives the same height to the bit.
    float toHeight(std::int16_t elevation) const {
        return static_cast<float>(terrain::absoluteHeight(baseHeight, heightScale, elevation));
    }
    float highest() const { return toHeight(rawHighest); }
    float lowest() const { return toHeight(rawLowest); }
};

// Reads a terrain file the way Routely does: markers one after another from
// offset 16; SIZE, XPTS, YPTS and ALTW understood, any other 4 bytes stepped
// over. The file is read a block of rows at a time, never held whole.
// Failures are reported through the prompter with Routely's messages;
// returns false and leaves `out` empty then. `errorNumber` (when given)
// receives the runtime error number of a read failure.
bool ReadFile(const std::string& path, Terrain& out, common::Prompter& prompter,
              const common::Progress& progress = {}, int* errorNumber = nullptr);

// The "Terrain Statistics" text, lines separated by CR LF.
std::string statisticsText(const Terrain& t);

} // namespace routely
