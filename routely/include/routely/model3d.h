// The triangle model of the terrain that the 3-D view draws, and the movie
// frame bitmaps.
#pragma once
#include "common/bytes.h"
#include "routely/curves.h"
#include "routely/terrain.h"

#include <span>
#include <string>
#include <vector>

namespace routely {

struct Triangle {
    Vec3 v[3];
    Vec3 normal;
    double d = 0; // normal . first vertex
};

// Vertices use grid columns for x, picture rows for y and heights for z.
std::vector<Triangle> buildTerrainModel(const Terrain& t, int step);
// "3: Medium" and "1.4332 Mb".
std::string modelStepLabel(int step);
std::string modelMemoryLabel(const Terrain& t, int step);
// True when the triangle's front faces a viewer at `eye`.
inline bool facesViewer(const Triangle& tr, const Vec3& eye) {
    return tr.normal.x * eye.x + tr.normal.y * eye.y + tr.normal.z * eye.z > tr.d;
}

// A 24-bit bitmap of a frame read back from the 3-D view: `rgb` holds
// width x height pixels as R, G, B bytes, rows bottom-up without padding.
common::Bytes encodeFrameBitmap(int width, int height, std::span<const std::uint8_t> rgb);
// base + four-digit frame number + ".bmp".
std::string frameFileName(const std::string& base, int frame);

} // namespace routely
