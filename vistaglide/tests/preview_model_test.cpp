#include "fixtures.h"
#include "model/preview.h"
#include "model/terrainmodel.h"
#include "workers/workers.h"
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <tuple>

using namespace vistaglide;
using vgtest::addPoint;
using vgtest::cameraPath;

namespace {

// Heights that differ in every direction, so that a normal shows which
// neighbours went into it.
void bumpyTerrain(Project& pr) {
    for (int x = 0; x < pr.MapWidth; ++x)
        for (int y = 0; y < pr.MapHeight; ++y)
            pr.Heights.ref(x, y) = 0.05 * x * x - 0.3 * y + 0.01 * x * y;
}

std::array<double, 3> normalized(double x, double y, double z) {
    const double l = std::sqrt(x * x + y * y + z * z);
    return {x / l, y / l, z / l};
}

void expectNormal(const TerrainMesh& m, int j, int i, std::array<double, 3> want) {
    const auto n = m.normal(j, i);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(n[c], want[c], 1e-6) << "vertex (" << j << ", " << i << ") component " << c;
}

} // namespace

TEST(PreviewModel, VertexGridFollowsPolySize) {
    Project pr;
    bumpyTerrain(pr);
    struct Case {
        std::int32_t polySize;
        int step, count, lastGrid;
    };
    // 257 points: PolySize 3 gives 86 vertices covering 0..255, the last
    // grid row and column being left out; values outside 1..8 are clamped.
    for (const Case c : {Case{3, 3, 86, 255}, Case{1, 1, 257, 256}, Case{4, 4, 65, 256}, Case{8, 8, 33, 256},
                         Case{0, 1, 257, 256}, Case{-1, 1, 257, 256}, Case{99, 8, 33, 256}}) {
        TerrainMesh m;
        ASSERT_TRUE(ComputeTerrainMesh(pr, c.polySize, m, {}));
        EXPECT_EQ(m.polySize, c.step) << c.polySize;
        EXPECT_EQ(m.cols, c.count) << c.polySize;
        EXPECT_EQ(m.rows, c.count) << c.polySize;
        const auto last = m.vertex(m.cols - 1, m.rows - 1);
        EXPECT_EQ(last[0], c.lastGrid);
        EXPECT_EQ(last[1], c.lastGrid);
        EXPECT_FLOAT_EQ(last[2], static_cast<float>(pr.HeightAt(c.lastGrid, c.lastGrid)));
        const auto v = m.vertex(2, 1);
        EXPECT_EQ(v[0], 2 * c.step);
        EXPECT_EQ(v[1], c.step);
        EXPECT_FLOAT_EQ(v[2], static_cast<float>(pr.HeightAt(2 * c.step, c.step)));
    }
    // A terrain that is not square.
    pr.MapWidth = 10;
    pr.MapHeight = 7;
    pr.Heights.resize(10, 7);
    TerrainMesh m;
    ASSERT_TRUE(ComputeTerrainMesh(pr, 3, m, {}));
    EXPECT_EQ(m.cols, 4); // x 0, 3, 6, 9
    EXPECT_EQ(m.rows, 3); // y 0, 3, 6
}

TEST(PreviewModel, NormalsComeFromTheQuadrantsOnTheTerrain) {
    Project pr;
    bumpyTerrain(pr);
    const int p = 3;
    TerrainMesh m;
    ASSERT_TRUE(ComputeTerrainMesh(pr, p, m, {}));
    auto h = [&](int j, int i) { return pr.HeightAt(j * p, i * p); };
    // Each quadrant adds a cross product whose z is P^2.
    const double pp = p * p;
    // Corner (0, 0): only E x N.
    {
        const double dE = h(1, 0) - h(0, 0), dN = h(0, 1) - h(0, 0);
        expectNormal(m, 0, 0, normalized(-p * dE, -p * dN, pp));
    }
    // South border (5, 0): E x N and N x W.
    {
        const double h0 = h(5, 0), dE = h(6, 0) - h0, dN = h(5, 1) - h0, dW = h(4, 0) - h0;
        expectNormal(m, 5, 0, normalized(-p * dE + p * dW, -2 * p * dN, 2 * pp));
    }
    // Far corner (85, 85): only W x S.
    {
        const double h0 = h(85, 85), dW = h(84, 85) - h0, dS = h(85, 84) - h0;
        expectNormal(m, 85, 85, normalized(p * dW, p * dS, pp));
    }
    // East border (85, 40): N x W and W x S.
    {
        const double h0 = h(85, 40), dN = h(85, 41) - h0, dW = h(84, 40) - h0, dS = h(85, 39) - h0;
        expectNormal(m, 85, 40, normalized(2 * p * dW, -p * dN + p * dS, 2 * pp));
    }
    // Interior: all four.
    {
        const double h0 = h(10, 20), dE = h(11, 20) - h0, dN = h(10, 21) - h0, dW = h(9, 20) - h0,
                     dS = h(10, 19) - h0;
        expectNormal(m, 10, 20, normalized(2 * p * (dW - dE), 2 * p * (dS - dN), 4 * pp));
    }
    // A one-point terrain has no neighbours: the normal stays 0.
    pr.MapWidth = pr.MapHeight = 1;
    pr.Heights.resize(1, 1);
    ASSERT_TRUE(ComputeTerrainMesh(pr, 4, m, {}));
    EXPECT_EQ(m.cols, 1);
    expectNormal(m, 0, 0, {0, 0, 0});
}

TEST(PreviewModel, SkyCapAndWater) {
    Project pr;
    PreviewModel model;
    ComputeWaterAndSky(pr, model);
    EXPECT_EQ(model.waterWidth, 256);
    EXPECT_EQ(model.waterHeight, 256);
    const double s = 2048.0 / 15, r = 256.0 * 32;
    EXPECT_DOUBLE_EQ(model.sky.spacing, s);
    const auto top = model.sky.corner(0, 0);
    EXPECT_EQ(top[2], 0.0);
    const auto rim = model.sky.corner(15, -15);
    EXPECT_DOUBLE_EQ(rim[0], 15 * s);
    EXPECT_DOUBLE_EQ(rim[1], -15 * s);
    EXPECT_DOUBLE_EQ(rim[2], std::sqrt(r * r - 2 * (15 * s) * (15 * s)) - r);
    // A sky wider than the sphere keeps finite corners.
    pr.SkySize = 1000000;
    ComputeWaterAndSky(pr, model);
    for (double c : model.sky.corners)
        EXPECT_TRUE(std::isfinite(c));
}

TEST(PreviewModel, BlocksHoldTheSameVerticesAndNormals) {
    Project pr;
    bumpyTerrain(pr);
    // Grids that fill the blocks exactly and grids that leave partial blocks.
    for (const auto& [w, h, p] : {std::tuple{257, 257, 1}, std::tuple{257, 257, 3}, std::tuple{70, 40, 1},
                                  std::tuple{65, 33, 2}, std::tuple{2, 2, 1}}) {
        pr.MapWidth = static_cast<std::uint16_t>(w);
        pr.MapHeight = static_cast<std::uint16_t>(h);
        pr.Heights.resize(w, h);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                pr.Heights.ref(x, y) = 0.05 * x * x - 0.3 * y + 0.01 * x * y;
        TerrainMesh mesh;
        TerrainBlocks blocks;
        ASSERT_TRUE(ComputeTerrainMesh(pr, p, mesh, {}));
        ASSERT_TRUE(ComputeTerrainBlocks(pr, p, blocks, {}));
        ASSERT_EQ(blocks.cols, mesh.cols);
        ASSERT_EQ(blocks.rows, mesh.rows);
        for (int i = 0; i < mesh.rows; ++i)
            for (int j = 0; j < mesh.cols; ++j) {
                const auto b = blocks.at(j, i);
                const auto n = mesh.normal(j, i), v = mesh.vertex(j, i);
                ASSERT_EQ((std::array<float, 6>{n[0], n[1], n[2], v[0], v[1], v[2]}), b) << j << "," << i;
            }
        // Every quad is drawn once, and every box holds its block.
        std::size_t triangles = 0;
        for (const TerrainBlock& b : blocks.blocks) {
            const BlockShape& s = blocks.shapes[static_cast<std::size_t>(b.shape)];
            EXPECT_EQ(s.cols, b.cols);
            EXPECT_EQ(s.rows, b.rows);
            EXPECT_LE(b.cols, kBlockQuads + 1);
            triangles += s.indices.size() / 3;
            for (int i = 0; i < b.rows; ++i)
                for (int j = 0; j < b.cols; ++j) {
                    const auto v = blocks.at(b.j0 + j, b.i0 + i);
                    for (int c = 0; c < 3; ++c) {
                        EXPECT_GE(v[3 + c], b.min[c]);
                        EXPECT_LE(v[3 + c], b.max[c]);
                    }
                }
        }
        EXPECT_EQ(triangles, static_cast<std::size_t>(mesh.cols - 1) * (mesh.rows - 1) * 2) << w << "x" << h;
    }
}

TEST(PreviewModel, TrianglesFaceUpAndEndOnTheStripsCorner) {
    Project pr;
    TerrainBlocks blocks;
    ASSERT_TRUE(ComputeTerrainBlocks(pr, 4, blocks, {}));
    const TerrainBlock& b = blocks.blocks[0];
    const auto& idx = blocks.shapes[0].indices;
    auto pos = [&](std::uint16_t k) {
        const std::size_t at = b.first + k * 6u + 3;
        return std::array<float, 2>{blocks.data[at], blocks.data[at + 1]};
    };
    for (std::size_t t = 0; t < idx.size(); t += 3) {
        const auto a = pos(idx[t]), c = pos(idx[t + 1]), d = pos(idx[t + 2]);
        // Counter-clockwise seen from above.
        EXPECT_GT((c[0] - a[0]) * (d[1] - a[1]) - (c[1] - a[1]) * (d[0] - a[0]), 0) << t;
        // The last vertex is the quad's lower right corner (flat shading
        // takes its normal from there, as a quad strip does).
        const auto first = pos(idx[t - t % 6]);
        EXPECT_EQ(d[0], first[0] + 4);
        EXPECT_EQ(d[1], first[1] - 4);
    }
}

TEST(PreviewModel, FrustumKeepsTheBoxesInView) {
    // An orthographic-like clip matrix: the unit cube around the origin.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const FrustumPlanes f = PlanesFromClipMatrix(identity);
    const float in[3] = {-0.5f, -0.5f, -0.5f}, inMax[3] = {0.5f, 0.5f, 0.5f};
    const float across[3] = {0.9f, -3, -3}, acrossMax[3] = {5, 3, 3};
    const float out[3] = {1.5f, -0.5f, -0.5f}, outMax[3] = {2, 0.5f, 0.5f};
    const float behind[3] = {-0.5f, -0.5f, -4}, behindMax[3] = {0.5f, 0.5f, -1.1f};
    EXPECT_TRUE(BoxInFrustum(f, in, inMax));
    EXPECT_TRUE(BoxInFrustum(f, across, acrossMax));
    EXPECT_FALSE(BoxInFrustum(f, out, outMax));
    EXPECT_FALSE(BoxInFrustum(f, behind, behindMax));
}

TEST(PreviewModel, WorkerReportsStagesAndLeavesNoModelWhenStopped) {
    Project pr;
    bumpyTerrain(pr);
    pr.PolySize = 4;
    {
        TCreateModel w(pr);
        std::vector<std::string> labels;
        std::vector<int> reports;
        w.label = [&](const std::string& s) { labels.push_back(s); };
        common::Progress progress;
        progress.report = [&](int v) { reports.push_back(v); };
        w.run(progress);
        EXPECT_EQ(labels, (std::vector<std::string>{"Creating Water and Sky...", "Calculating Normals...",
                                                    "Constructing Model..."}));
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front(), 0);
        EXPECT_EQ(reports.back(), 100);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_LE(reports.size(), 102u); // only when the percentage changes
        auto model = w.takeModel();
        ASSERT_TRUE(model);
        EXPECT_EQ(model->terrain.cols, 65);
        EXPECT_FALSE(w.stopped());
    }
    // A stop in the middle of the normals, and a stop before they start.
    for (int stopAt : {30, 0}) {
        TCreateModel w(pr);
        std::atomic<bool> stop{false};
        common::Progress progress;
        progress.stop = &stop;
        progress.report = [&](int v) {
            if (v >= stopAt) stop = true;
        };
        w.run(progress);
        EXPECT_TRUE(w.stopped()) << stopAt;
        EXPECT_FALSE(w.takeModel()) << stopAt;
    }
}

TEST(PreviewModel, PolySizeIsRaisedUntilTheVerticesFitTheLimit) {
    // Sizes only: no terrain of these sizes is made.
    struct Case {
        int width, height;
        std::int32_t polySize;
        std::int64_t vertices; // at PolySize as set (brought into 1..8)
        int used;
    } cases[] = {
        {16385, 16385, 1, 268468225, 4}, // 4097 x 4097 vertices at 4
        {16385, 16385, 4, 16785409, 4},  // the default fits exactly
        {16385, 16385, 6, 7458361, 6},     {8193, 8193, 1, 67125249, 2},
        {4097, 4097, 1, 16785409, 1},                                      // the largest square terrain at 1
        {4098, 4098, 1, 16793604, 2},      {65535, 4097, 1, 268496895, 5}, // long terrains too
        {65535, 65535, 1, 4294836225, 16},                                 // past the spin box's 8
        {257, 257, 0, 66049, 1},           {1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                     std::to_string(c.polySize));
        EXPECT_EQ(ModelVertexCount(c.width, c.height, EffectivePolySize(c.polySize)), c.vertices);
        const int used = ModelPolySize(c.width, c.height, c.polySize);
        EXPECT_EQ(used, c.used);
        EXPECT_LE(ModelVertexCount(c.width, c.height, used), kMaxModelVertices);
        if (used > EffectivePolySize(c.polySize)) {
            EXPECT_GT(ModelVertexCount(c.width, c.height, used - 1), kMaxModelVertices);
        }
    }
}

TEST(PreviewModel, ATerrainOverTheLimitIsBuiltAtTheRaisedStepAndSaysSo) {
    Project pr;
    bumpyTerrain(pr);
    pr.PolySize = 1;
    // 257 x 257 vertices at 1; 86 x 86 (7396) at 3, 129 x 129 at 2.
    const std::int64_t limit = 86 * 86;
    TerrainBlocks bounded, atThree;
    ASSERT_TRUE(ComputeTerrainBlocks(pr, 1, bounded, {}, limit));
    ASSERT_TRUE(ComputeTerrainBlocks(pr, 3, atThree, {}));
    EXPECT_EQ(bounded.polySize, 3);
    EXPECT_EQ(bounded.cols, 86);
    EXPECT_EQ(bounded.data, atThree.data);
    TerrainMesh mesh;
    ASSERT_TRUE(ComputeTerrainMesh(pr, 1, mesh, {}, limit));
    EXPECT_EQ(mesh.polySize, 3);

    TCreateModel w(pr, limit);
    w.run({});
    const auto model = w.takeModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->terrain.cols, 86);
    EXPECT_EQ(pr.PolySize, 1);

    EXPECT_EQ(
        ModelPolySizeNotice(pr, limit),
        "The terrain (257 x 257 points) is too big for a 3-D model at polygon size 1: it would take 66049 "
        "vertices, more than the 7396 the preview is built from. The model is built at polygon size 3 "
        "instead; the setting stays 1.");
    pr.PolySize = 3;
    EXPECT_EQ(ModelPolySizeNotice(pr, limit), "");
    pr.PolySize = 1;
    EXPECT_EQ(ModelPolySizeNotice(pr), "");
}

TEST(PreviewView, CameraTargetBankAndZoom) {
    Project pr;
    pr.Heights.ref(128, 128) = 7;
    // Nothing to show without camera points.
    EXPECT_FALSE(ComputePreviewView(pr, 0).valid);
    // One point: it is the camera, looking at the middle of the terrain.
    addPoint(pr, kCameraPath, {10, 20, 30, 5});
    BuildCurves(pr);
    PreviewView v = ComputePreviewView(pr, 0);
    ASSERT_TRUE(v.valid);
    EXPECT_EQ(v.eye.x, 10);
    EXPECT_EQ(v.eye.z, 30);
    EXPECT_DOUBLE_EQ(v.target.x, 128.5);
    EXPECT_EQ(v.target.z, 7);
    EXPECT_EQ(v.bank, 0);
    EXPECT_DOUBLE_EQ(v.zoom, 1.414);

    // A path with the zoom and camb commands, each with one parameter.
    pr.Paths[0].Points.clear();
    AddCommand(pr, "Zoom");
    pr.Commands[0].ScriptName = "ZOOM";
    AddParam(pr, 0, "Factor", 2.0);
    AddCommand(pr, "Bank");
    pr.Commands[1].ScriptName = "camb";
    AddParam(pr, 1, "Degrees", 0.0);
    // A right-angled turn, so that the automatic bank is not 0.
    addPoint(pr, kCameraPath, {10, 10, 20, 5, 2.0, 30});
    addPoint(pr, kCameraPath, {100, 10, 20, 5, 3.0, 30});
    addPoint(pr, kCameraPath, {100, 100, 20, 5, 4.0, 30});
    BuildCurves(pr);
    const double q = 1.0;
    struct Case {
        bool autoBank, zoomUsed, cambUsed;
        double wantZoom;
        bool wantCamb;
    };
    for (const Case c :
         {Case{true, true, true, CurveValue(pr, 0, 4, q), false},
          Case{false, true, true, CurveValue(pr, 0, 4, q), true}, Case{false, false, false, 1.414, false}}) {
        pr.AutoBank = c.autoBank;
        pr.Commands[0].Used = c.zoomUsed;
        pr.Commands[1].Used = c.cambUsed;
        v = ComputePreviewView(pr, q);
        EXPECT_DOUBLE_EQ(v.zoom, c.wantZoom);
        if (c.wantCamb)
            EXPECT_DOUBLE_EQ(v.bank, 30.0);
        else
            EXPECT_DOUBLE_EQ(v.bank, BankAngle(pr, kCameraPath, q));
        EXPECT_DOUBLE_EQ(v.eye.x, CurveValue(pr, 0, kColX, q));
        EXPECT_DOUBLE_EQ(v.target.x, TargetAt(pr, q).x);
    }
    pr.AutoBank = true;
    EXPECT_NE(ComputePreviewView(pr, q).bank, 0.0);
}

TEST(PreviewView, FrustumAndPositions) {
    const Frustum f = PreviewFrustum(1.0, 2.0);
    EXPECT_DOUBLE_EQ(f.left, -0.1);
    EXPECT_DOUBLE_EQ(f.right, 0.1);
    EXPECT_DOUBLE_EQ(f.bottom, -0.05);
    EXPECT_DOUBLE_EQ(f.top, 0.05);
    EXPECT_DOUBLE_EQ(f.nearPlane, 0.1);
    EXPECT_DOUBLE_EQ(f.farPlane, 1000);
    EXPECT_FALSE(UsableZoom(0.0));
    EXPECT_FALSE(UsableZoom(HUGE_VAL));
    EXPECT_TRUE(UsableZoom(-1.0));

    struct Move {
        double q;
        double rewind, forward;
    };
    for (const Move m : {Move{2.0, 1.0, 3.0}, Move{2.5, 2.0, 3.0}, Move{0.0, 0.0, 1.0}, Move{0.3, 0.0, 1.0},
                         Move{3.6, 3.0, 4.0}, Move{4.0, 3.0, 4.0}}) {
        EXPECT_EQ(RewindPosition(m.q), m.rewind) << m.q;
        EXPECT_EQ(ForwardPosition(m.q, 4), m.forward) << m.q;
    }
    EXPECT_EQ(TrackPosition(2.0, 4), 500);
    EXPECT_EQ(TrackPosition(4.0, 4), 1000);
    EXPECT_EQ(TrackPosition(1.0, 0), 0);
    EXPECT_DOUBLE_EQ(TrackToPosition(250, 4), 1.0);
}

TEST(PreviewPlayback, AdvancesByTheFlightSpeed) {
    Project pr;
    // A straight level line 100 units long at velocity 10.
    cameraPath(pr, {{0, 0}, {100, 0}}, 5, 10);
    BuildCurves(pr);
    // 0.5 s at 10 units/s is 5 units, 0.05 of the segment.
    PlaybackStepResult r = PlaybackStep(pr, 0.2, 0.5);
    EXPECT_FALSE(r.atEnd);
    EXPECT_NEAR(r.q, 0.25, 1e-5);
    // Past the end the walk stops at End.
    r = PlaybackStep(pr, 0.98, 1.0);
    EXPECT_TRUE(r.atEnd);
    EXPECT_EQ(r.q, 1.0);
    r = PlaybackStep(pr, 1.0, 0.1);
    EXPECT_TRUE(r.atEnd);
    // Doubling the velocity doubles the distance.
    for (auto& p : pr.Paths[0].Points)
        p.Values[kColVelocity] = 20;
    BuildCurves(pr);
    EXPECT_NEAR(PlaybackStep(pr, 0.2, 0.5).q, 0.3, 1e-5);
    // A zero velocity never stalls the walk: it moves by one sample.
    for (auto& p : pr.Paths[0].Points)
        p.Values[kColVelocity] = 0;
    BuildCurves(pr);
    EXPECT_NEAR(PlaybackStep(pr, 0.2, 0.5).q, 0.2, 1e-5);
}
