/*
 * Builds the 3-D view's data from a terrain height grid: a triangle mesh sampled every step
 * points, a level-of-detail structure, and memory estimates for both. It also holds the camera,
 * frustum and frame-bitmap helpers for rendered frames. Mesh size is capped by modelStepUsed,
 * which raises the step until the vertex count fits maxVertices. buildTerrainModel,
 * modelStepNotice and modelMemoryLabel each call it, so they agree on the step actually used.
 * frameView turns a camera, target, bank, zoom and sun setting into a FrameView, from which
 * viewFrustum derives six clip planes, and captured frames go through frameImage to BMP.
 */
#include "routely/model3d.h"

#include "common/bmp.h"
#include "common/numtext.h"
#include "routely/dialogs.h"
#include "routely/numtext.h"
#include "routely/povexport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace routely {

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Returns the unit vector. A zero vector stays zero rather than being divided by zero, and a
// vector already of length 1 skips the division.
Vec3 normalised(Vec3 v) {
    const double len = std::sqrt(dot(v, v));
    if (len != 0 && len != 1) v = {v.x / len, v.y / len, v.z / len};
    return v;
}

// Stores the plane offset d = normal · a, so a point p lies on the triangle's plane when normal ·
// p equals d.
Triangle makeTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& normal) {
    Triangle t;
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    t.normal = normal;
    t.d = dot(normal, a);
    return t;
}

} // namespace

// Counts grid points sampled at every step-th column and row, both ends included: mapMaxX 1000,
// mapMaxY 500 and step 3 give (333 + 1) × (166 + 1) = 55778. Negative sizes or a step below 1 give
// 0, and the 64-bit product keeps large grids from overflowing int.
std::int64_t modelVertexCount(int mapMaxX, int mapMaxY, int step) {
    if (mapMaxX < 0 || mapMaxY < 0 || step < 1) return 0;
    return (static_cast<std::int64_t>(mapMaxX / step) + 1) * (static_cast<std::int64_t>(mapMaxY / step) + 1);
}

// Raises the step one at a time until the vertex count fits. With a 999 × 999 maximum and a limit
// of 10000, step 9 still needs 112 × 112 = 12544 points, while step 10 gives 100 × 100 = 10000 and
// is returned. A step below 1 comes back unchanged.
int modelStepUsed(int mapMaxX, int mapMaxY, int step, std::int64_t maxVertices) {
    if (step < 1) return step;
    // Past the longer side a step leaves one point; it cannot go lower.
    const int last = std::max({mapMaxX, mapMaxY, 1});
    // The loop ends at last + 1 at the latest, where a single point remains, even when maxVertices
    // is below 1.
    while (step <= last && modelVertexCount(mapMaxX, mapMaxY, step) > maxVertices)
        ++step;
    return step;
}

// Returns an empty string for an empty terrain or an unchanged step, so callers show the text only
// when it is non-empty.
std::string modelStepNotice(const Terrain& t, int step, std::int64_t maxVertices) {
    const int used = modelStepUsed(t.mapMaxX, t.mapMaxY, step, maxVertices);
    if (t.empty() || used == step) return {};
    using common::formatInt;
    return "The terrain (" + formatInt(t.width()) + " x " + formatInt(t.length()) +
           " points) is too big for a 3-D model at step " + formatInt(step) + ": it would take " +
           formatInt(modelVertexCount(t.mapMaxX, t.mapMaxY, step)) + " points, more than the " +
           formatInt(maxVertices) + " the 3-D view is built from. The model is built at step " +
           formatInt(used) + " instead; the setting stays " + formatInt(step) + ".";
}

std::vector<Triangle> buildTerrainModel(const Terrain& t, int step, std::int64_t maxVertices) {
    std::vector<Triangle> model;
    if (t.empty() || step < 1) return model;
    step = modelStepUsed(t.mapMaxX, t.mapMaxY, step, maxVertices);
    // The loops visit mapMaxX / step columns by mapMaxY / step rows, with two triangles each, so
    // this reserve is exact.
    model.reserve(2 * static_cast<std::size_t>(t.mapMaxY / step) *
                  static_cast<std::size_t>(t.mapMaxX / step));
    auto p = [&](int c, int r) { return Vec3{double(c), double(r), double(t.atRow(c, r))}; };
    // Cells start at multiples of step. Points past the last whole cell are left out of the mesh:
    // column 10 is dropped when mapMaxX is 10 and step is 3.
    for (int c = 0; c <= t.mapMaxX - step; c += step) {
        for (int r = 0; r <= t.mapMaxY - step; r += step) {
            const Vec3 p00 = p(c, r), p10 = p(c + step, r), p01 = p(c, r + step), p11 = p(c + step, r + step);
            // Each cell splits along its p00–p11 diagonal. The cross products take the edges in
            // vertex order, so on flat ground (1,0,0) × (1,1,0) gives (0,0,1), and both halves
            // face up the height axis.
            model.push_back(makeTriangle(p00, p10, p11, normalised(cross(sub(p10, p00), sub(p11, p00)))));
            model.push_back(makeTriangle(p00, p11, p01, normalised(cross(sub(p11, p00), sub(p01, p00)))));
        }
    }
    return model;
}

// Zero and negative steps read as "Very High", and every step from 5 up reads as "Low". Step 3
// gives "3: Medium".
std::string modelStepLabel(int step) {
    const char* name = step <= 1   ? "Very High"
                       : step == 2 ? "High"
                       : step == 3 ? "Medium"
                       : step == 4 ? "Medium-Low"
                                   : "Low";
    return std::to_string(step) + ": " + name;
}

// An empty terrain clears out and counts as success. Otherwise the lowest and highest heights are
// handed over with rangeKnown set, and the callback fills one row, columns 0 through mapMaxX,
// whenever the builder asks. The result is build's own.
bool buildTerrainLevels(const Terrain& t, terrain::LodTerrain& out, const common::Progress& progress) {
    if (t.empty()) {
        out.clear();
        return true;
    }
    terrain::LodTerrain::Options o;
    o.rangeKnown = true;
    o.low = t.lowest();
    o.high = t.highest();
    return out.build(
        t.width(), t.length(),
        [&t](int row, float* heights) {
            for (int c = 0; c <= t.mapMaxX; ++c)
                heights[c] = t.atRow(c, row);
        },
        progress, o);
}

std::string levelsMemoryLabel(const Terrain& t) {
    if (t.empty()) return "0.0 Mb";
    // Two bytes a grid point and the blocks' records (a third more blocks
    // than the finest ones, of 32 x 32 cells each).
    const double points = static_cast<double>(t.width()) * t.length();
    const double bytes = points * 2 + points / (32.0 * 32.0) * 4 / 3 * sizeof(terrain::LodNode);
    // 1048576 bytes make one Mb, and format4 keeps at most four decimals.
    return format4(bytes / 1048576) + " Mb";
}

std::string modelMemoryLabel(const Terrain& t, int step, std::int64_t maxVertices) {
    if (step < 1 || t.empty()) return "0.0 Mb";
    step = modelStepUsed(t.mapMaxX, t.mapMaxY, step, maxVertices);
    // Counts 104 bytes for each of the two triangles a cell at the step actually used. For
    // example, mapMaxX and mapMaxY of 1000 at step 2 give 500 × 500 × 2 × 104 = 52000000 bytes,
    // shown as "49.5911 Mb".
    const double bytes = static_cast<double>(t.mapMaxY / step) * (t.mapMaxX / step) * 2 * 104;
    return format4(bytes / 1048576) + " Mb";
}

namespace {

// Rows bottom-up as read back become the writer's rows top-down.
common::Image32 frameImage(int width, int height, std::span<const std::uint8_t> rgb) {
    common::Image32 img(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* dst = &img.pixels[static_cast<std::size_t>(height - 1 - y) * width];
        for (int x = 0; x < width; ++x) {
            // rgb holds three bytes a pixel, with rows packed and no padding. A pixel whose bytes
            // lie past the end of the span becomes opaque black instead of being read.
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            dst[x] = i + 2 < rgb.size() ? common::makeRgb(rgb[i], rgb[i + 1], rgb[i + 2]) : 0xFF000000u;
        }
    }
    return img;
}

} // namespace

// Builds the clip matrix C = P × M as an OpenGL-style perspective and look-at would. Each plane is
// then row 3 plus or minus row 0, 1 or 2 of C, in the order left, right, bottom, top, near, far.
// Each plane is scaled so its normal has length 1, making a·x + b·y + c·z + d a signed distance
// that is non-negative inside.
Frustum viewFrustum(const FrameView& v) {
    // The matrices the graphics library builds from the same values: a
    // perspective and a look from the eye to the centre.
    const double fy = 1 / std::tan(v.fovy * kDegToRad / 2);
    const double n = v.zNear, f = v.zFar;
    const double P[4][4] = {{fy / v.aspect, 0, 0, 0},
                            {0, fy, 0, 0},
                            {0, 0, (f + n) / (n - f), 2 * f * n / (n - f)},
                            {0, 0, -1, 0}};
    auto norm = [](Vec3 a) {
        const double l = std::sqrt(dot(a, a));
        return l > 0 ? Vec3{a.x / l, a.y / l, a.z / l} : a;
    };
    const Vec3 fw = norm(sub(v.centre, v.eye));
    // side is perpendicular to the view direction and the given up, and up is rebuilt from side
    // and forward so the three rows are perpendicular. An up parallel to the view gives a zero
    // side, which norm leaves unscaled.
    const Vec3 side = norm(cross(fw, norm(v.up)));
    const Vec3 up = cross(side, fw);
    const Vec3 rows[3] = {side, up, {-fw.x, -fw.y, -fw.z}};
    double M[4][4] = {};
    for (int i = 0; i < 3; ++i) {
        M[i][0] = rows[i].x, M[i][1] = rows[i].y, M[i][2] = rows[i].z;
        // The fourth column carries the eye to the origin.
        M[i][3] = -dot(rows[i], v.eye);
    }
    M[3][3] = 1;
    double C[4][4] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                C[i][j] += P[i][k] * M[k][j];
    Frustum out;
    const int axis[6] = {0, 0, 1, 1, 2, 2};
    const double sign[6] = {1, -1, 1, -1, 1, -1};
    for (int p = 0; p < 6; ++p) {
        std::array<double, 4> pl;
        for (int j = 0; j < 4; ++j)
            pl[j] = C[3][j] + sign[p] * C[axis[p]][j];
        const double l = std::sqrt(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]);
        if (l > 0)
            for (double& x : pl)
                x /= l;
        out[p] = pl;
    }
    return out;
}

common::Bytes encodeFrameBitmap(int width, int height, std::span<const std::uint8_t> rgb) {
    return common::encodeBmp24(frameImage(width, height, rgb));
}

bool writeFrameBitmap(const std::string& path, int width, int height, std::span<const std::uint8_t> rgb,
                      std::string* error) {
    return common::writeBmp24(path, frameImage(width, height, rgb), error);
}

FrameView frameView(const Vec3& cameraRow, const Vec3& target, double bank, double zoom, double sunHeading,
                    double sunAltitude, double aspectRatio, const Terrain& t) {
    FrameView v;
    v.eye = cameraRow;
    // Only the target's y is mirrored into the grid's row direction as mapMaxY − y, while the eye
    // is taken as given.
    v.centre = {target.x, t.mapMaxY - target.y, target.z};
    v.up = upVector(v.eye, v.centre, bank);
    // A zoom of 1 gives a 90-degree vertical field of view, and larger zooms narrow it.
    v.fovy = 2 * std::atan(1 / zoom) * kRadToDeg;
    v.aspect = -aspectRatio;
    v.zNear = 0.4;
    v.zFar = farDistance(t);
    // A sun altitude of −180 means no sun. In that case light gets a fixed vector from the grid's
    // middle and a height of 1000, and sun stays false.
    if (sunAltitude == -180) {
        v.light = {double(t.mapMaxX / 2), double(t.mapMaxY / 2), 1000, 0};
        v.sun = false;
    } else {
        v.sunPos = sunLightPosition(sunHeading, sunAltitude, t);
        v.light = {v.sunPos.x, v.sunPos.y, v.sunPos.z, 0};
        v.sun = true;
    }
    return v;
}

// Pads the frame to at least four digits: base "fly" and frame 7 give "fly0007.bmp", and frame
// 12345 keeps all five digits.
std::string frameFileName(const std::string& base, int frame) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", frame);
    return base + buf + ".bmp";
}

} // namespace routely
