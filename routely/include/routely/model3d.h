// The triangle model of the terrain that the 3-D view draws, and the movie
// frame bitmaps.
#pragma once
#include "common/bytes.h"
#include "routely/curves.h"
#include "routely/terrain.h"
#include "terrain/lod.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace routely {

struct Triangle {
    Vec3 v[3];
    Vec3 normal;
    double d = 0; // normal . first vertex
};

// The most grid points the 3-D model is built from: a 2049 x 2049 terrain
// at step 1, 8.4 million triangles, which the view holds at 176 bytes each
// (its triangles and their corner arrays), about 1.5 GB. A bigger grid at
// step 1 (4097 x 4097: 16.8 million points) would need several GB.
inline constexpr std::int64_t kMaxModelVertices = 2049LL * 2049;

// The grid points the model of a terrain of mapMaxX + 1 by mapMaxY + 1
// points takes at a step.
std::int64_t modelVertexCount(int mapMaxX, int mapMaxY, int step);
// The step the model is built with: the step asked for when its points stay
// within `maxVertices`, else the smallest larger step whose points do.
int modelStepUsed(int mapMaxX, int mapMaxY, int step, std::int64_t maxVertices = kMaxModelVertices);
// What the user is told when the model is built with a larger step than the
// setting asks for; empty when the step asked for is used.
std::string modelStepNotice(const Terrain& t, int step, std::int64_t maxVertices = kMaxModelVertices);

// Vertices use grid columns for x, picture rows for y and heights for z.
// The step is raised as modelStepUsed says.
std::vector<Triangle> buildTerrainModel(const Terrain& t, int step,
                                        std::int64_t maxVertices = kMaxModelVertices);
// "3: Medium" and "1.4332 Mb". The memory is that of the model really built,
// at the step modelStepUsed gives.
std::string modelStepLabel(int step);
// The adaptive model: the detail levels of the whole grid, vertices at
// grid columns and picture rows as in the uniform one.
bool buildTerrainLevels(const Terrain& t, terrain::LodTerrain& out, const common::Progress& progress = {});
// "12.3456 Mb": what the detail levels of the terrain hold.
std::string levelsMemoryLabel(const Terrain& t);
std::string modelMemoryLabel(const Terrain& t, int step, std::int64_t maxVertices = kMaxModelVertices);
// True when the triangle's front faces a viewer at `eye`.
inline bool facesViewer(const Triangle& tr, const Vec3& eye) {
    return tr.normal.x * eye.x + tr.normal.y * eye.y + tr.normal.z * eye.z > tr.d;
}

// What one frame of the 3-D view looks at: the camera (its y already a
// picture row) looking at the target (y north, turned into a row here) with
// the camera's bank (radians), the perspective of its zoom and the light.
struct FrameView {
    Vec3 eye, centre, up;
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0; // degrees; aspect negative (rows mirrored)
    std::array<double, 4> light{};                    // light 0's position, w = 0: a direction
    bool sun = false;                                 // draw the sun sphere at sunPos
    Vec3 sunPos;
};
// sunAltitude -180 means no sun movement: the default light direction.
FrameView frameView(const Vec3& cameraRow, const Vec3& target, double bank, double zoom, double sunHeading,
                    double sunAltitude, double aspectRatio, const Terrain& t);

// The six planes of the frame's view volume (the perspective and the look
// from the eye that the frame uses), each a, b, c, d with a x + b y + c z + d
// >= 0 inside and (a, b, c) of unit length.
using Frustum = std::array<std::array<double, 4>, 6>;
Frustum viewFrustum(const FrameView& v);
// True when all three corners lie outside one plane: the triangle cannot be
// seen. Triangles only touching the volume stay.
inline bool outsideFrustum(const Frustum& f, const Triangle& t) {
    constexpr double kMargin = 1e-3;
    for (const auto& p : f) {
        int out = 0;
        for (const Vec3& v : t.v)
            out += p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3] < -kMargin;
        if (out == 3) return true;
    }
    return false;
}

// A 24-bit bitmap of a frame read back from the 3-D view: `rgb` holds
// width x height pixels as R, G, B bytes, rows bottom-up without padding.
common::Bytes encodeFrameBitmap(int width, int height, std::span<const std::uint8_t> rgb);
// The same written to a file (atomically); errors name the file.
bool writeFrameBitmap(const std::string& path, int width, int height, std::span<const std::uint8_t> rgb,
                      std::string* error = nullptr);
// base + four-digit frame number + ".bmp".
std::string frameFileName(const std::string& base, int frame);

} // namespace routely
