/*
 * Tests LodTerrain, which builds a block hierarchy over a height grid read row by row through a
 * callback and then selects blocks to draw for a view. The helpers make a deterministic hilly
 * grid, view planes that cull nothing or a perspective frustum, and turn a selection back into
 * triangles in grid points so coverage and shared edges can be counted. The tests check per-block
 * error bounds, crack-free stitching between levels, culling, the triangle budget, height
 * quantisation against the caller's range and a build stopped through its progress callback.
 */
#include "terrain/lod.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

using namespace terrain;

namespace {

// Rolling hills with a rough, deterministic noise on top.
float hill(int x, int y, double rough = 2) {
    // The integer hash gives each point a fixed noise in [-0.5, 0.5], scaled by rough, so every
    // call for the same point returns the same height.
    std::uint32_t k =
        static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u;
    k ^= k >> 15;
    k *= 0x2c1b3c6du;
    k ^= k >> 12;
    const double noise = static_cast<double>(k & 0xFFFF) / 65535.0 - 0.5;
    return static_cast<float>(40 * std::sin(x / 23.0) * std::cos(y / 31.0) +
                              15 * std::sin((x + 2 * y) / 97.0) + rough * noise);
}

LodTerrain build(int w, int h, int block = 8, double rough = 2) {
    LodTerrain t;
    LodTerrain::Options o;
    o.blockQuads = block;
    // The callback fills one row of w heights for row y; the empty braces pass a default progress.
    EXPECT_TRUE(t.build(
        w, h,
        [w, rough](int y, float* row) {
            for (int x = 0; x < w; ++x)
                row[x] = hill(x, y, rough);
        },
        {}, o));
    return t;
}

// Planes that every box lies inside.
LodPlanes everywhere() {
    LodPlanes p;
    // A zero normal with offset 1 makes each plane evaluate to 1 at any point.
    for (auto& pl : p.p)
        pl[0] = pl[1] = pl[2] = 0, pl[3] = 1;
    return p;
}

// The clip matrix of a perspective (as gluPerspective) looking from `eye`
// to `at` with z up (as gluLookAt), column-major.
LodPlanes frustum(const double eye[3], const double at[3], double fovy, double aspect) {
    // f is the cotangent of half of fovy, given in degrees; the near and far distances are 0.1 and
    // 100000.
    const double f = 1 / std::tan(fovy * M_PI / 360), n = 0.1, fa = 100000;
    double P[4][4] = {{f / aspect, 0, 0, 0},
                      {0, f, 0, 0},
                      {0, 0, (fa + n) / (n - fa), 2 * fa * n / (n - fa)},
                      {0, 0, -1, 0}};
    double fw[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    auto norm = [](double* v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i)
            v[i] /= l;
    };
    norm(fw);
    double up[3] = {0, 0, 1};
    double s[3] = {fw[1] * up[2] - fw[2] * up[1], fw[2] * up[0] - fw[0] * up[2],
                   fw[0] * up[1] - fw[1] * up[0]};
    norm(s);
    double u[3] = {s[1] * fw[2] - s[2] * fw[1], s[2] * fw[0] - s[0] * fw[2], s[0] * fw[1] - s[1] * fw[0]};
    // The view matrix has the side, up and negated forward axes as rows, and its translation
    // column is minus each row dotted with the eye.
    double M[4][4] = {
        {s[0], s[1], s[2], 0}, {u[0], u[1], u[2], 0}, {-fw[0], -fw[1], -fw[2], 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        M[i][3] = -(M[i][0] * eye[0] + M[i][1] * eye[1] + M[i][2] * eye[2]);
    double clip[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += P[r][k] * M[k][c];
            // The product P times M is stored column-major, element (r, c) at c * 4 + r.
            clip[c * 4 + r] = sum;
        }
    return lodPlanesFromClip(clip);
}

struct Tri {
    int x[3], y[3];
};

// The drawn triangles of a selection in grid points.
std::vector<Tri> drawnTriangles(const LodTerrain& t, const LodSelection& sel) {
    std::vector<Tri> out;
    for (const LodDraw& d : sel.draws) {
        const LodNode& n = t.node(d.node);
        // An index k names column k % cols and row k / cols of the block, which vertexX and
        // vertexY turn into grid coordinates.
        const auto idx = LodTerrain::blockIndices(n.cols, n.rows, d.stitch);
        for (std::size_t k = 0; k < idx.size(); k += 3) {
            Tri tr;
            for (int v = 0; v < 3; ++v) {
                tr.x[v] = t.vertexX(n, idx[k + v] % n.cols);
                tr.y[v] = t.vertexY(n, idx[k + v] / n.cols);
            }
            out.push_back(tr);
        }
    }
    return out;
}

// This is the cross product of two edges, positive for counter-clockwise order with y up: (0,0),
// (1,0), (0,1) gives 1 * 1 - 0 * 0 = 1.
long twiceArea(const Tri& t) {
    return static_cast<long>(t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) -
           static_cast<long>(t.y[1] - t.y[0]) * (t.x[2] - t.x[0]);
}

// Every triangle counter-clockwise, together covering the grid once, and
// every edge either shared by two triangles or on the grid's border: no
// crack and no T-junction anywhere.
void expectWatertight(const LodTerrain& t, const LodSelection& sel) {
    const auto tris = drawnTriangles(t, sel);
    long area = 0;
    std::map<std::pair<long, long>, int> edges;
    const int w = t.width(), h = t.height();
    for (const Tri& tr : tris) {
        const long a = twiceArea(tr);
        ASSERT_GT(a, 0);
        area += a;
        for (int v = 0; v < 3; ++v) {
            // Edges are keyed by point number y * w + x with the smaller end first, so both
            // directions of an edge count as one key.
            const long p = static_cast<long>(tr.y[v]) * w + tr.x[v];
            const long q = static_cast<long>(tr.y[(v + 1) % 3]) * w + tr.x[(v + 1) % 3];
            ++edges[{std::min(p, q), std::max(p, q)}];
        }
    }
    // Each grid cell has twice-area 2, so a 129 by 129 grid must give 2 * 128 * 128 = 32768;
    // overlap or a gap changes the sum.
    EXPECT_EQ(area, 2L * (w - 1) * (h - 1));
    int open = 0;
    for (const auto& [e, count] : edges) {
        const int x0 = static_cast<int>(e.first % w), y0 = static_cast<int>(e.first / w);
        const int x1 = static_cast<int>(e.second % w), y1 = static_cast<int>(e.second / w);
        // An edge lies on the border only when both ends sit on the same outer column or row; an
        // inner edge seen once marks a crack or a T-junction.
        const bool border = (x0 == x1 && (x0 == 0 || x0 == w - 1)) || (y0 == y1 && (y0 == 0 || y0 == h - 1));
        if (count != (border ? 1 : 2)) ++open;
    }
    EXPECT_EQ(open, 0);
}

} // namespace

TEST(TerrainLod, BlockErrorBoundsTheFullGridAndGrowsWithLevel) {
    // Grids of blocks that fit exactly and grids whose last cells are cut
    // short by the edge, down to one-cell-wide blocks.
    const std::pair<int, int> sizes[] = {{65, 65}, {129, 97}, {100, 70}, {74, 131}, {66, 66}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const LodTerrain t = build(w, h);
        ASSERT_FALSE(t.empty());
        int checked = 0;
        for (std::uint32_t i = 0; i < t.nodeCount(); ++i) {
            const LodNode& n = t.node(i);
            // Slots with no columns hold no block and are skipped.
            if (n.cols == 0) continue;
            if (n.depth < t.leafDepth()) {
                for (int k = 0; k < 4; ++k) {
                    // Dividing the block's x0 by its span in grid points gives its column at this
                    // depth, and children take columns 2c and 2c + 1: blockQuads 8, step 4 and x0
                    // 32 give column 1, children 2 and 3.
                    const int ci = n.x0 / (t.blockQuads() * n.step) * 2 + (k & 1);
                    const int cj = n.y0 / (t.blockQuads() * n.step) * 2 + (k >> 1);
                    const std::uint32_t c = t.nodeIndex(n.depth + 1, ci, cj);
                    // Children past the grid's edge may not exist.
                    if (!t.exists(c)) continue;
                    EXPECT_GE(n.error, t.node(c).error);
                    EXPECT_LE(n.zmin, t.node(c).zmin);
                    EXPECT_GE(n.zmax, t.node(c).zmax);
                }
            } else {
                // Leaf blocks use every grid point, so their error must be 0.
                EXPECT_EQ(n.error, 0);
            }
            // The block's own surface against every grid point under it.
            const auto idx = LodTerrain::blockIndices(n.cols, n.rows, 0);
            double worst = 0;
            for (std::size_t k = 0; k < idx.size(); k += 3) {
                double X[3], Y[3], Z[3];
                for (int v = 0; v < 3; ++v) {
                    const int c = idx[k + v] % n.cols, r = idx[k + v] / n.cols;
                    X[v] = t.vertexX(n, c), Y[v] = t.vertexY(n, r),
                    Z[v] = t.heightAt(t.vertexX(n, c), t.vertexY(n, r));
                }
                const double det = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
                // Every grid point in the triangle's bounding box is tried; barycentric weights
                // with a 1e-9 tolerance keep the points inside or on the edges.
                for (int y = static_cast<int>(std::min({Y[0], Y[1], Y[2]}));
                     y <= std::max({Y[0], Y[1], Y[2]}); ++y)
                    for (int x = static_cast<int>(std::min({X[0], X[1], X[2]}));
                         x <= std::max({X[0], X[1], X[2]}); ++x) {
                        const double b1 = ((x - X[0]) * (Y[2] - Y[0]) - (y - Y[0]) * (X[2] - X[0])) / det;
                        const double b2 = ((X[1] - X[0]) * (y - Y[0]) - (Y[1] - Y[0]) * (x - X[0])) / det;
                        if (b1 < -1e-9 || b2 < -1e-9 || b1 + b2 > 1 + 1e-9) continue;
                        const double z = Z[0] + b1 * (Z[1] - Z[0]) + b2 * (Z[2] - Z[0]);
                        worst = std::max(worst, std::abs(z - t.heightAt(x, y)));
                    }
            }
            // The block's error must bound the gap between its coarse surface and every true
            // height under it, up to 1e-3.
            EXPECT_LE(worst, n.error + 1e-3) << "block " << i << " depth " << int(n.depth);
            ++checked;
        }
        // More than four blocks must be checked, so the test reaches below the top levels.
        EXPECT_GT(checked, 4);
    }
}

TEST(TerrainLod, NoCracksBetweenBlocksOfDifferentLevels) {
    // Cameras low over a corner, over the middle and high above, on grids
    // that fit the blocks and grids that do not.
    struct Case {
        int w, h;
        double eye[3];
        double pixels;
    } cases[] = {{129, 129, {3, 3, 45}, 100},    {129, 129, {64, 64, 45}, 300}, {100, 70, {95, 2, 30}, 800},
                 {257, 193, {10, 180, 40}, 400}, {74, 131, {40, 60, 60}, 400},  {66, 66, {1, 64, 50}, 900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // Little noise keeps the hills smooth, so blocks of several levels can meet in one
        // selection.
        const LodTerrain t = build(c.w, c.h, 8, 0.05);
        LodView v;
        for (int k = 0; k < 3; ++k)
            v.eye[k] = c.eye[k];
        v.planes = everywhere();
        v.pixelsPerUnit = c.pixels;
        LodSelection sel;
        t.select(v, sel);
        std::set<int> depths;
        for (const LodDraw& d : sel.draws)
            depths.insert(t.node(d.node).depth);
        // The case is worth its name only with levels side by side.
        EXPECT_GE(depths.size(), 2u);
        expectWatertight(t, sel);
        // Without a budget the reported screen error stays within the view's default maximum.
        EXPECT_LE(sel.screenError, v.maxError);
    }
}

TEST(TerrainLod, BlockShapesCoverTheirCellsWithAnyStitching) {
    // Every shape (thin ones too) with every stitch mask: counter-clockwise
    // triangles covering the block, the left-out vertices unused.
    const std::pair<int, int> shapes[] = {{2, 2}, {3, 3}, {9, 9}, {2, 9}, {9, 2}, {4, 7}, {33, 33}, {6, 3}};
    for (auto [cols, rows] : shapes)
        for (int mask = 0; mask < 16; ++mask) {
            SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows) + " stitch " +
                         std::to_string(mask));
            // Stitch bits mark edges bordering a coarser block, whose middle vertices must be left
            // out so the edge matches the neighbour.
            const auto idx = LodTerrain::blockIndices(cols, rows, static_cast<std::uint8_t>(mask));
            long area = 0;
            std::set<int> used(idx.begin(), idx.end());
            for (std::size_t k = 0; k < idx.size(); k += 3) {
                Tri tr;
                for (int v = 0; v < 3; ++v)
                    tr.x[v] = idx[k + v] % cols, tr.y[v] = idx[k + v] / cols;
                ASSERT_GT(twiceArea(tr), 0);
                area += twiceArea(tr);
            }
            // Stitching changes only the triangles, never the covered area of (cols - 1) * (rows -
            // 1) cells.
            EXPECT_EQ(area, 2L * (cols - 1) * (rows - 1));
            auto dropped = [&](int c, int r) { return used.count(r * cols + c) == 0; };
            // An edge two vertices long has no middle vertex to leave out, so the checks need more
            // than two.
            if ((mask & kLodSouth) && cols > 2) {
                EXPECT_TRUE(dropped(1, 0));
            }
            if ((mask & kLodNorth) && cols > 2) {
                EXPECT_TRUE(dropped(1, rows - 1));
            }
            if ((mask & kLodWest) && rows > 2) {
                EXPECT_TRUE(dropped(0, 1));
            }
            if ((mask & kLodEast) && rows > 2) {
                EXPECT_TRUE(dropped(cols - 1, 1));
            }
            // An unstitched south edge keeps its second vertex.
            if (!(mask & kLodSouth)) {
                EXPECT_FALSE(dropped(1, 0));
            }
        }
}

TEST(TerrainLod, FullDetailNearTheCameraCoarseFarAway) {
    const LodTerrain t = build(1025, 1025, 32, 0.02);
    // 1024 quads in blocks of 32 make 32 blocks a side, five halvings from the root.
    ASSERT_EQ(t.leafDepth(), 5);
    LodView v;
    v.eye[0] = 20, v.eye[1] = 20, v.eye[2] = t.heightAt(20, 20) + 2;
    v.planes = everywhere();
    v.pixelsPerUnit = 450; // 640 pixels wide at 90 degrees... roughly
    LodSelection sel;
    t.select(v, sel);
    // depthAt returns the depth of the first drawn block whose extent holds the point, or -1 when
    // none does.
    auto depthAt = [&](int x, int y) {
        for (const LodDraw& d : sel.draws) {
            const LodNode& n = t.node(d.node);
            if (x >= n.x0 && y >= n.y0 && x <= t.vertexX(n, n.cols - 1) && y <= t.vertexY(n, n.rows - 1))
                return static_cast<int>(n.depth);
        }
        return -1;
    };
    EXPECT_EQ(depthAt(20, 20), t.leafDepth());
    // Far across the grid the blocks must be at least two levels coarser than the leaves.
    EXPECT_LT(depthAt(1000, 1000), t.leafDepth() - 1);
    EXPECT_LE(sel.screenError, 1.0);
    // The full grid has 2 * 1024 * 1024 triangles, so the selection must use less than a quarter
    // of them.
    EXPECT_LT(sel.triangles, std::size_t{2} * 1024 * 1024 / 4);
    expectWatertight(t, sel);
    // Higher up the same spot needs less.
    LodSelection high;
    // Raised 300 units, the same view must need fewer triangles and still keep its error within
    // one pixel.
    v.eye[2] += 300;
    t.select(v, high);
    EXPECT_LT(high.triangles, sel.triangles);
    EXPECT_LE(high.screenError, 1.0);
}

TEST(TerrainLod, BlocksOutOfViewAreNotDrawn) {
    const LodTerrain t = build(513, 513, 16);
    // The camera stands near the west edge and looks east along y = 256, nearly level.
    const double eye[3] = {10, 256, t.heightAt(10, 256) + 20.0},
                 at[3] = {500, 256, t.heightAt(10, 256) + 0.0};
    LodView v;
    std::copy(eye, eye + 3, v.eye);
    v.planes = frustum(eye, at, 40, 1.333);
    // For a 480-pixel-tall view with a 40 degree field, one unit at distance one spans 480 / (2
    // tan 20°), about 659 pixels.
    v.pixelsPerUnit = 480 / (2 * std::tan(20 * M_PI / 180));
    LodSelection sel;
    t.select(v, sel);
    EXPECT_GT(sel.culled, 0);
    ASSERT_FALSE(sel.draws.empty());
    bool ahead = false;
    for (const LodDraw& d : sel.draws) {
        const LodNode& n = t.node(d.node);
        const double cx = (n.x0 + t.vertexX(n, n.cols - 1)) / 2.0,
                     cy = (n.y0 + t.vertexY(n, n.rows - 1)) / 2.0;
        // Nothing behind the camera, nothing far off to the sides.
        EXPECT_GE(t.vertexX(n, n.cols - 1), eye[0] - 1);
        // The block centre's distance from the view axis must stay within a margin growing with
        // its distance ahead, plus one block's span and 1.
        EXPECT_LE(std::abs(cy - 256) - (cx - eye[0]) * std::tan(40 * M_PI / 180) * 1.333, n.step * 16.0 + 1);
        // Some drawn block must contain the point (100, 256) straight ahead.
        ahead = ahead || (n.x0 <= 100 && t.vertexX(n, n.cols - 1) >= 100 && n.y0 <= 256 &&
                          t.vertexY(n, n.rows - 1) >= 256);
    }
    EXPECT_TRUE(ahead);
    // The same camera turned round sees the other blocks.
    const double back[3] = {-500, 256, eye[2]};
    // Looking west from x = 10 leaves only a narrow strip of grid behind the eye in view.
    v.planes = frustum(eye, back, 40, 1.333);
    LodSelection behind;
    t.select(v, behind);
    EXPECT_LT(behind.draws.size(), sel.draws.size());
}

TEST(TerrainLod, TriangleBudgetRaisesTheErrorItReports) {
    const LodTerrain t = build(1025, 1025, 32);
    LodView v;
    v.eye[0] = 512, v.eye[1] = 512, v.eye[2] = t.heightAt(512, 512) + 1;
    v.planes = everywhere();
    // A high pixel scale asks for far more detail than the budget allows.
    v.pixelsPerUnit = 5000;
    LodSelection free, capped;
    t.select(v, free);
    v.triangleBudget = free.triangles / 4;
    t.select(v, capped);
    EXPECT_LE(capped.triangles, v.triangleBudget);
    // To meet the budget the selection raises its threshold above the view's maximum and reports
    // the larger error that follows.
    EXPECT_GT(capped.threshold, v.maxError);
    EXPECT_GT(capped.screenError, free.screenError);
    EXPECT_LE(capped.screenError, capped.threshold);
    expectWatertight(t, capped);
}

TEST(TerrainLod, HeightsKeptWhateverRangeTheCallerGives) {
    // No range, the right one, one too narrow (heights outside it would be
    // cut off) and one too wide: every height held within half a level of
    // the range really used.
    struct Case {
        bool known;
        float low, high;
    } cases[] = {{false, 0, 0}, {true, -60, 60}, {true, -5, 5}, {true, -1000, 1000}, {true, 3, -3}};
    for (const Case& c : cases) {
        LodTerrain t;
        LodTerrain::Options o;
        o.rangeKnown = c.known;
        o.low = c.low;
        o.high = c.high;
        // Rows are read on several threads, so the counter is atomic.
        std::atomic<int> calls{0}; // rows are read on several threads
        ASSERT_TRUE(t.build(
            100, 80,
            [&](int y, float* row) {
                ++calls;
                for (int x = 0; x < 100; ++x)
                    row[x] = hill(x, y);
            },
            {}, o));
        float lo = 1e9f, hi = -1e9f;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                lo = std::min(lo, hill(x, y)), hi = std::max(hi, hill(x, y));
        // A given range counts only when it holds every real height; otherwise the real span sets
        // the step. Heights are held in 16 bits, so -60 to 60 gives a step of 120 / 65535, about
        // 0.0018, and at most half that error.
        const double span = c.known && c.low <= lo && c.high >= hi ? c.high - c.low : hi - lo;
        double worst = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                worst = std::max(worst, std::abs(static_cast<double>(t.heightAt(x, y)) - hill(x, y)));
        EXPECT_LE(worst, span / 65535 * 0.5 + 1e-4) << c.low << " .. " << c.high;
        // A right range reads the grid once.
        if (c.known && c.low <= lo && c.high >= hi) EXPECT_EQ(calls.load(), 80);
    }
}

TEST(TerrainLod, StoppedBuildLeavesNothing) {
    std::atomic<bool> stop{false};
    common::Progress p;
    p.stop = &stop;
    int reports = 0;
    p.report = [&](int v) {
        ++reports;
        // The build is asked to stop once progress reaches 25.
        if (v >= 25) stop = true;
    };
    LodTerrain t;
    EXPECT_FALSE(t.build(
        300, 300, [](int, float* row) { std::fill_n(row, 300, 1.0f); }, p));
    // The stopped build leaves the terrain empty.
    EXPECT_TRUE(t.empty());
    EXPECT_GT(reports, 0);
    // A flat grid builds: every error 0, one block drawn from afar.
    EXPECT_TRUE(t.build(300, 300, [](int, float* row) { std::fill_n(row, 300, 7.5f); }));
    EXPECT_EQ(t.heightAt(299, 299), 7.5f);
    LodView v;
    // From half a unit above the flat grid, every error is 0, so the root alone is drawn.
    v.eye[0] = v.eye[1] = 150, v.eye[2] = 8;
    v.planes = everywhere();
    LodSelection sel;
    t.select(v, sel);
    ASSERT_EQ(sel.draws.size(), 1u);
    EXPECT_EQ(t.node(sel.draws[0].node).depth, 0);
}
