/*
 * Tests the terrain map against in-memory terrain images. GetMap turns elevation words into float
 * heights and returns the same map on a second call. StoreMap writes the heights back as a scale,
 * a base and elevation words, and Flip mirrors the grid. Saving is checked on a round trip through
 * a temporary folder. ScaleWorld multiplies water level, surface altitudes and camera height by a
 * factor, and refuses a world with no surface layer before changing any value.
 */
#include "common/numtext.h"
#include "common/testing/files.h"
#include "fixtures.h"
#include "tagfile/tagfile.h"
#include "terrain/terramap.h"
#include <gtest/gtest.h>

using namespace fx;
using namespace worldtuner;

namespace {

// Each image is parsed under the one name "mem.ter".
tTagFile load(const std::string& image) {
    return loadImage(image, "mem.ter");
}

// dynamic_cast gives null when the root is not a tMapTree.
tMapTree* mapTree(tTagFile& f) {
    return dynamic_cast<tMapTree*>(f.Root.get());
}

} // namespace

TEST(TerraMap, HeightsFromElevations) {
    std::vector<int> e(257 * 257);
    // The 66049 cells wrap i % 65536, so every elevation from -32768 to 32767 occurs. With scale
    // 64 a height is elevation x 64 / 65536: -32 at the bottom and 32767 x 64 / 65536 ≈ 31.999 at
    // the top, just under 32.
    for (std::size_t i = 0; i < e.size(); ++i)
        e[i] = static_cast<int>(i % 65536) - 32768;
    // GetHeight(5, 0) reads elevation 0 x 257 + 5, so this cell gets a known value.
    e[5] = 32767;
    tTagFile f = load(terrainFile(257, 257, e, 64, 0));
    tTerraMap* m = GetMap(mapTree(f));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetMap(mapTree(f)), m); // made once
    EXPECT_EQ(m->Rows, 257);
    EXPECT_EQ(m->Cols, 257);
    EXPECT_FLOAT_EQ(m->MinHeight, -32.0f);
    EXPECT_LT(m->MaxHeight, 32.0f);
    EXPECT_GT(m->MaxHeight, 31.99f);
    // Heights[a][b] is elevation b x Rows + a.
    EXPECT_FLOAT_EQ(m->GetHeight(5, 0), 32767 * 64 / 65536.0f);
    // For (1, 2) the elevation read is 2 x 257 + 1 = 515, whose stored value is 515 - 32768.
    EXPECT_FLOAT_EQ(m->GetHeight(1, 2), (2 * 257 + 1 - 32768) * 64 / 65536.0f);
}

TEST(TerraMap, FlatTerrainStoresScaleTwo) {
    // Nine zero elevations over base 7 make a grid with no range.
    tTagFile f = load(terrainFile(3, 3, std::vector<int>(9, 0), 256, 7));
    tTerraMap* m = GetMap(mapTree(f));
    const float h = 7;
    EXPECT_FLOAT_EQ(m->MinHeight, h);
    // With no range, MaxHeight is kept 0.00001 above MinHeight instead of equal to it.
    EXPECT_FLOAT_EQ(m->MaxHeight, static_cast<float>(h + 0.00001));
    StoreMap(mapTree(f));
    auto ints = f.Root->FindInts("ALTW")->GetInts();
    EXPECT_EQ(ints[0], 2);
    EXPECT_EQ(ints[1], 7);
    // ALTW holds the scale 2, the base 7, the nine elevations and one more word.
    EXPECT_EQ(ints.size(), 2u + 9u + 1u); // the trailing zero word stays
}

TEST(TerraMap, FlipTwiceRestoresAndKeepsTheMiddle) {
    std::vector<int> e(25);
    for (int i = 0; i < 25; ++i)
        e[static_cast<std::size_t>(i)] = i * 100;
    for (int mode = 0; mode < 2; ++mode) {
        tTagFile f = load(terrainFile(5, 5, e, 65536 / 100, 0));
        tTerraMap* m = GetMap(mapTree(f));
        std::vector<float> before = m->Heights;
        Flip(m, mode);
        for (int a = 0; a < 5; ++a)
            for (int b = 0; b < 5; ++b) {
                // Mode 0 mirrors the first index and mode 1 the second, and index 2 of five maps
                // onto itself. For example, in mode 0 cell (0, 3) shows the old (4, 3).
                int a2 = mode == 0 ? 4 - a : a, b2 = mode == 1 ? 4 - b : b;
                EXPECT_EQ(m->GetHeight(a, b), before[static_cast<std::size_t>(a2 * 5 + b2)])
                    << mode << a << b;
            }
        Flip(m, mode);
        // Exact equality: a double flip restores every float bit for bit.
        EXPECT_EQ(m->Heights, before);
    }
}

TEST(TerraMap, SaveRewritesScaleAndKeepsHeightsAndChunks) {
    std::vector<int> e = {-30000, -10, 0, 5, 12000, 31000, 7, 8, 9};
    std::string image = terrainFile(3, 3, e, 300, -20, true, true);
    suitetest::TempDir dir;
    suitetest::writeText(dir.file("in.ter"), image);
    tTagFile f(dir.file("in.ter"));
    tTerraMap* m = GetMap(mapTree(f));
    std::vector<float> before = m->Heights;
    StoreMap(mapTree(f));
    f.FileName = dir.file("out.ter");
    f.Save();
    std::string out = suitetest::readText(dir.file("out.ter"));
    // Equal length means storing the map rewrote ALTW's words without changing their count.
    ASSERT_EQ(out.size(), image.size());
    EXPECT_EQ(out.substr(0, 64), image.substr(0, 64)); // header, SIZE, XPTS, YPTS, SCAL, CRAD, CRVM
    EXPECT_EQ(out.substr(out.size() - 6), std::string("\0\0EOF ", 6));
    tTagFile back(dir.file("out.ter"));
    TerrainInfo info = DescribeTerrain(*GetMap(mapTree(back)));
    EXPECT_EQ(info.TerrainSize, "3 by 3");
    EXPECT_EQ(info.HeightScale, common::formatFixed(back.Root->GetInt("ALTW", 0), 2));
    // " to " lies ten characters from the end, so the upper bound is printed in six characters.
    EXPECT_EQ(info.HeightRange.find(" to "), info.HeightRange.size() - 10);
    SaveTerrain(back, dir.file("again.ter"));
    EXPECT_EQ(suitetest::readText(dir.file("again.ter")), out); // a stored scale stays as it is
    tTerraMap* m2 = GetMap(mapTree(back));
    // Each height may move by half a scale step plus a little: the rounding of storing
    // whole-number elevations.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(m2->Heights[i], before[i], m2->HeightScale / 2 + 1e-4) << i;
}

TEST(TerraMap, InconsistentSizesFail) {
    std::string image = terrainFile(3, 3, std::vector<int>(9, 1), 64, 0);
    // Six more bytes of elevations than the grid needs.
    std::string longer = image.substr(0, image.size() - 4) + std::string(6, '\0') + "EOF ";
    // Loading still succeeds; only GetMap, which checks the elevations against the grid, throws.
    tTagFile f = load(longer);
    try {
        GetMap(mapTree(f));
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "Map height/width inconsistent on TerraMap.Create - broken map or broken Worldtuner.");
    }
    // Without XPTS the size comes from SIZE.
    std::string noXpts = "TERRAGENTERRAIN SIZE" + i16(1) + i16(0) + "ALTW" + i16(64) + i16(0) + i16(1) +
                         i16(2) + i16(3) + i16(4) + "EOF ";
    // SIZE 1 gives a 2 x 2 grid, which matches the four elevations 1 to 4 after scale 64 and base
    // 0.
    tTagFile g = load(noXpts);
    EXPECT_EQ(GetMap(mapTree(g))->Rows, 2);
}

TEST(TerraMap, WorldScaleAndTerrainPath) {
    Layer l;
    l.altl0 = 10;
    l.altl1 = 40;
    l.altf0 = 2;
    l.children = {Layer{}};
    l.children[0].altl1 = 100;
    World w;
    w.levl = 6;
    w.layer = l;
    tTagFile f = load(worldFile(w));
    // Halving gives 6 → 3, 40 → 20, 2 → 1, and the child layer's 100 → 50, so nested surfaces are
    // scaled too.
    ScaleWorld(f.Root.get(), 0.5);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("WATR.LEVL", 0), 3);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("SRFL.DENS.ALTL", 1), 20);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("SRFL.DENS.ALTF", 0), 1);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("SRFL.SRFL.DENS.ALTL", 1), 50);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("WLDG.CAMY", 0), 100);
    // GFSZ moves by steps, not products: it reads 6 after halving, and doubling below raises it by
    // one to 7.
    EXPECT_EQ(f.Root->GetInt("ATLI.CLDL.GFSZ", 0), 6);
    ScaleWorld(f.Root.get(), 2);
    EXPECT_EQ(f.Root->GetInt("ATLI.CLDL.GFSZ", 0), 7);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("WLDG.CAMY", 0), 200);

    StorePathInWorld(f.Root.get(), "/maps/hills.ter");
    EXPECT_EQ(f.Root->GetText("WLDG._TER"), "/maps/hills.ter");

    // A world without a surface layer is refused as it is, untouched.
    tTagFile noSurface = load("TERRAGENWORLD2  " + tag("WATR", tag("LEVL", f32(4))) + tag("WLDG", ""));
    try {
        // The error comes before any value changes, as LEVL still reading 4 below shows.
        ScaleWorld(noSurface.Root.get(), 2);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("no surface layer"), std::string::npos) << e.what();
    }
    EXPECT_FLOAT_EQ(noSurface.Root->GetSingle("WATR.LEVL", 0), 4);
}

TEST(TerraMap, WorldScaleTakesEveryTopLevelSurface) {
    Layer a, b;
    a.altl1 = 40;
    b.altl1 = 80;
    b.altf0 = 6;
    World w;
    w.levl = 10;
    w.layer = a;
    // Surface a goes in through the world body and b follows as a second top-level surface. They
    // become SRFL1 and SRFL2, and both are scaled.
    std::string body = worldBody(w) + surface(b);
    tTagFile f = load("TERRAGENWORLD2  " + body);
    ScaleWorld(f.Root.get(), 0.5);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("WATR.LEVL", 0), 5);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("SRFL1.DENS.ALTL", 1), 20);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("SRFL2.DENS.ALTL", 1), 40);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("SRFL2.DENS.ALTF", 0), 3);
}
