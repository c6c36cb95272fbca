#include "common/bmp.h"
#include "fixtures.h"
#include "routely/model3d.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace routely;

TEST(Model3d, TrianglesStepAndLabels) {
    fixtures::Engine e(257, 257);
    EXPECT_EQ(buildTerrainModel(e.r.terrain, 3).size(), 14450u);
    // The label rounds 1.433182 to four decimals.
    EXPECT_EQ(modelMemoryLabel(e.r.terrain, 3), "1.4332 Mb");
    EXPECT_EQ(modelStepLabel(1), "1: Very High");
    EXPECT_EQ(modelStepLabel(3), "3: Medium");
    EXPECT_EQ(modelStepLabel(4), "4: Medium-Low");
    EXPECT_EQ(modelStepLabel(7), "7: Low");
}

TEST(Model3d, StepIsRaisedUntilTheGridFitsTheModelLimit) {
    // Sizes only: no terrain of these sizes is made.
    struct Case {
        int width, length, step;
        std::int64_t points; // at the step asked for
        int used;
    } cases[] = {
        {4097, 4097, 1, 16785409, 2}, // 2049 x 2049 points at step 2
        {2049, 2049, 1, 4198401, 1},  // the largest square grid that stays at step 1
        {2050, 2050, 1, 4202500, 2},
        {4097, 4097, 3, 1865956, 3},       // a coarse enough setting is kept
        {65535, 65535, 1, 4294836225, 32}, // beyond the slider's 7
        {65535, 2, 1, 131070, 1},          // long and thin fits
        {1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length) + " step " +
                     std::to_string(c.step));
        EXPECT_EQ(modelVertexCount(c.width - 1, c.length - 1, c.step), c.points);
        const int used = modelStepUsed(c.width - 1, c.length - 1, c.step);
        EXPECT_EQ(used, c.used);
        EXPECT_LE(modelVertexCount(c.width - 1, c.length - 1, used), kMaxModelVertices);
        if (used > c.step) {
            EXPECT_GT(modelVertexCount(c.width - 1, c.length - 1, used - 1), kMaxModelVertices);
        }
    }
}

TEST(Model3d, ModelOverTheLimitIsBuiltAtTheRaisedStepAndSaysSo) {
    fixtures::Engine e(9, 9, [](int x, int y) { return x * 100 + y; });
    const Terrain& t = e.r.terrain;
    // 81 points at step 1, 25 at step 2.
    const auto bounded = buildTerrainModel(t, 1, 25);
    const auto atTwo = buildTerrainModel(t, 2);
    ASSERT_EQ(bounded.size(), 32u);
    ASSERT_EQ(atTwo.size(), bounded.size());
    for (std::size_t i = 0; i < bounded.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(bounded[i].v[k].x, atTwo[i].v[k].x);
            EXPECT_EQ(bounded[i].v[k].y, atTwo[i].v[k].y);
            EXPECT_EQ(bounded[i].v[k].z, atTwo[i].v[k].z);
        }
    EXPECT_EQ(buildTerrainModel(t, 1, 81).size(), 128u);

    EXPECT_EQ(modelStepNotice(t, 1, 25),
              "The terrain (9 x 9 points) is too big for a 3-D model at step 1: it would take 81 points, "
              "more than the 25 the 3-D view is built from. The model is built at step 2 instead; the "
              "setting stays 1.");
    EXPECT_EQ(modelStepNotice(t, 2, 25), "");
    EXPECT_EQ(modelStepNotice(t, 1), "");
    // The memory shown is that of the model built, not of the step asked for.
    EXPECT_EQ(modelMemoryLabel(t, 1, 25), modelMemoryLabel(t, 2));
    EXPECT_NE(modelMemoryLabel(t, 1, 25), modelMemoryLabel(t, 1));
}

TEST(Model3d, NormalsAndPlaneTest) {
    // A ramp rising toward larger picture rows (toward the south).
    fixtures::Engine e(5, 5, [](int, int y) { return (4 - y) * 1024; }); // height 4 - y = picture row
    const auto model = buildTerrainModel(e.r.terrain, 2);
    ASSERT_EQ(model.size(), 8u);
    for (const Triangle& t : model) {
        const double len =
            std::sqrt(t.normal.x * t.normal.x + t.normal.y * t.normal.y + t.normal.z * t.normal.z);
        EXPECT_NEAR(len, 1, 1e-12);
        EXPECT_NEAR(t.d, t.normal.x * t.v[0].x + t.normal.y * t.v[0].y + t.normal.z * t.v[0].z, 1e-12);
        // Both triangles of a cell face the same side.
        EXPECT_NEAR(t.normal.x, model[0].normal.x, 1e-12);
        EXPECT_NEAR(t.normal.z, model[0].normal.z, 1e-12);
    }
    // A viewer high above sees the front faces of one orientation only:
    // exactly one of two opposite eyes passes the test for a triangle.
    const Triangle& t = model[0];
    EXPECT_NE(facesViewer(t, {2, 2, 100}), facesViewer(t, {2, 2, -100}));
}

TEST(Model3d, FrameBitmapHeaderAndPadding) {
    std::vector<std::uint8_t> rgb(320 * 240 * 3, 0);
    rgb[0] = 10, rgb[1] = 20, rgb[2] = 30;
    const common::Bytes b = encodeFrameBitmap(320, 240, rgb);
    ASSERT_EQ(b.size(), 230454u);
    common::ByteReader r(b);
    EXPECT_TRUE(r.match("BM"));
    EXPECT_EQ(*r.u32(), 230454u);
    EXPECT_EQ(*r.u32(), 0u);
    EXPECT_EQ(*r.u32(), 54u);
    EXPECT_EQ(*r.u32(), 40u);
    EXPECT_EQ(*r.i32(), 320);
    EXPECT_EQ(*r.i32(), 240);
    EXPECT_EQ(*r.u16(), 1);
    EXPECT_EQ(*r.u16(), 24);
    EXPECT_EQ(*r.u32(), 0u);
    EXPECT_EQ(*r.u32(), 230400u);
    EXPECT_EQ(b[54], 30); // blue first
    EXPECT_EQ(b[56], 10);
    EXPECT_EQ(frameFileName("/tmp/anim/frame", 1), "/tmp/anim/frame0001.bmp");
    // A width whose rows need padding still gives a readable bitmap.
    std::vector<std::uint8_t> small(5 * 2 * 3, 200);
    const common::Bytes s = encodeFrameBitmap(5, 2, small);
    EXPECT_EQ(s.size(), 54u + 16 * 2);
    common::Image32 img;
    ASSERT_TRUE(common::decodeBmp(s, img));
    EXPECT_EQ(img.width, 5);
    EXPECT_EQ(common::redOf(img.at(4, 1)), 200);
}

TEST(Model3d, DetailLevelsHoldTheGridByPictureRows) {
    // Heights of a file with a negative scale (its highest point has the
    // lowest elevation) and one with a positive one: the levels hold every
    // point where the uniform model puts it, at its picture row.
    for (std::int16_t scale : {std::int16_t{-300}, std::int16_t{700}}) {
        suitetest::TempDir dir;
        suitetest::writeBytes(dir.file("t.ter"), fixtures::terrainFile(70, 45, scale, 12, [](int x, int y) {
                                  return static_cast<int>(9000 * std::sin(x / 7.0) + 150 * y);
                              }));
        common::ScriptedPrompter prompter;
        Routely r(prompter);
        ASSERT_TRUE(r.loadTerrain(dir.file("t.ter")));
        terrain::LodTerrain levels;
        ASSERT_TRUE(buildTerrainLevels(r.terrain, levels));
        ASSERT_EQ(levels.width(), 70);
        ASSERT_EQ(levels.height(), 45);
        const double quantum = (r.terrain.highest() - r.terrain.lowest()) / 65535.0;
        double worst = 0;
        for (int row = 0; row < 45; ++row)
            for (int c = 0; c < 70; ++c)
                worst = std::max(
                    worst, std::abs(static_cast<double>(levels.heightAt(c, row)) - r.terrain.atRow(c, row)));
        EXPECT_LE(worst, quantum * 0.5 + 1e-4) << scale;
    }
}
