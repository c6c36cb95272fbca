#include "common/testing/files.h"
#include "fixtures.h"
#include "routely/povexport.h"

#include "common/fileio.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace routely;

TEST(PovExport, TargaHeaderSizeAndPixels) {
    fixtures::Engine e(
        257, 257, [](int x, int y) { return x == 0 && y == 0 ? 1000 : (x == 256 && y == 256 ? -1000 : 0); });
    const common::Bytes t = targaBytes(e.r.terrain);
    ASSERT_EQ(t.size(), 18 + 3 * 66049u);
    const common::Bytes head(t.begin(), t.begin() + 18);
    EXPECT_EQ(head, (common::Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 24, 0x20}));
    // First pixel: the north-west corner (x 0, y 256) at raw 0: v = 1000 * 65536 / 2000 = 32768.
    EXPECT_EQ(t[18], 0);
    EXPECT_EQ(t[19], 0x00);
    EXPECT_EQ(t[20], 0x80);
    // The highest point (south-west, last row) is clamped to 65535; the lowest
    // (north-east, first row, last pixel) is 0.
    const std::size_t sw = 18 + 3 * (256 * 257u);
    EXPECT_EQ(t[sw + 1], 0xFF);
    EXPECT_EQ(t[sw + 2], 0xFF);
    const std::size_t ne = 18 + 3 * 256u;
    EXPECT_EQ(t[ne + 1], 0);
    EXPECT_EQ(t[ne + 2], 0);
}

// The picture of a big, non-square terrain with elevations all over the
// range, written row by row: the same bytes as held whole, and the same as
// the program wrote before it wrote rows (its FNV-1a hash).
TEST(PovExport, TargaWrittenByRowsKeepsItsBytes) {
    fixtures::Engine e(1201, 601, [](int x, int y) { return (x * 7919 + y * 104729 + x * y * 31) % 60001 - 30000; });
    const std::string path = e.dir.file("RouteTerrain.tga");
    std::string error;
    ASSERT_TRUE(writeTarga(e.r.terrain, path, &error)) << error;
    const common::Bytes file = suitetest::readBytes(path);
    EXPECT_EQ(file, targaBytes(e.r.terrain));
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::uint8_t b : file)
        hash = (hash ^ b) * 0x100000001b3u;
    EXPECT_EQ(file.size(), 2165421u);
    EXPECT_EQ(hash, 0x1138aaedf7f5d2f2u);
}

TEST(PovExport, SkyVectorIsStraightUpForEqualHeightsWithoutBank) {
    for (double tx : {50.0, -30.0, 0.0}) {
        PathPoint c, l;
        c.x = 10, c.y = 10, c.height = 40;
        l.x = 10 + tx, l.y = 10 + 20, l.height = 40;
        const Vec3 s = skyVector(c, l);
        EXPECT_NEAR(s.x, 0, 1e-15);
        EXPECT_NEAR(s.y, 0, 1e-15);
        EXPECT_DOUBLE_EQ(s.z, 1);
    }
    // Looking north and down 45 degrees: the sky leans north.
    PathPoint c, l;
    c.height = 10;
    l.y = 10;
    const Vec3 s = skyVector(c, l);
    EXPECT_NEAR(s.y, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(s.z, std::sqrt(0.5), 1e-12);
    // Banked 90 degrees while looking north: the sky points east or west.
    PathPoint b = c;
    b.height = 0;
    b.bank = 90;
    const Vec3 k = skyVector(b, l);
    EXPECT_NEAR(std::fabs(k.x), 1, 1e-12);
    EXPECT_NEAR(k.z, 0, 1e-12);
}

TEST(PovExport, SceneFileLineByLine) {
    fixtures::Engine e(257, 257, [](int x, int) { return x * 100; }); // heights 0 ... 25
    e.addCam(10, 20, 30, 50, 0, 1.0f);
    e.r.setUseLookAt(true);
    e.addLook(100, 20, 30);
    const auto l = fixtures::lines(povText(e.r, false));
    const std::vector<std::string> expected = {
        "// POV file created by the Routely, v3.23",
        "",
        "// Include file describes textures to be used.",
        "#include \"routepov.inc\"",
        "",
        "global_settings {",
        " ambient_light rgb <0.9,0.9,0.9>",
        " max_trace_level 10",
        "}",
        "",
        "background { color <0.2,0.8,1> }",
        "",
        "camera {",
        " location <10.0,20.0,30.0>",
        " right <-1.333333,0.0,0.0>",
        " sky <0.0,0.0,1.0>",
        " look_at <100.0,20.0,30.0>",
        " angle 90.0",
        "}",
        "",
        "light_source {",
        " <0,10000,0>,",
        " color rgb <1,1,0.9>*1.5",
        " rotate 90.0*x",
        " rotate 0.0*z",
        " translate <128.0,128.0,0>",
        "}",
        "",
        "object {    // The heightfield",
        " height_field {",
        "  tga \"RouteTerrain.tga\"",
        "  water_level 0.0",
        " }",
        " rotate <-90,0,0>",
        " translate <-0.5,-0.5,0>",
        " material { heightfield_material }",
        " scale <1,1,-0.097656> * 257", // 25 / 256
        " translate <0.5,0.5,0.0> * 257",
        "}",
    };
    ASSERT_EQ(l.size(), expected.size());
    for (std::size_t i = 0; i < l.size(); ++i)
        EXPECT_EQ(l[i], expected[i]) << i;

    e.r.waterLevel = 5;
    e.r.sun = {true, "45", "30", "0", "0", false};
    const auto w = fixtures::lines(povText(e.r, true));
    EXPECT_EQ(w[23], " rotate 30.0*x");
    EXPECT_EQ(w[24], " rotate -45.0*z");
    const std::vector<std::string> water = {"object {     // Water",
                                            " plane { z,0",
                                            "  translate 5.0*z",
                                            " }",
                                            " material { water_material }",
                                            "}",
                                            ""};
    EXPECT_EQ(std::vector<std::string>(w.begin() + 28, w.begin() + 35), water);
    EXPECT_EQ(w[38], "  water_level 0.2"); // 5 / 24.91
    EXPECT_EQ(w[39], "  smooth");
}

TEST(PovExport, RefusalsAndFiles) {
    fixtures::Engine e(33, 33, [](int x, int y) { return (x * y) * 20; });
    EXPECT_FALSE(writePovScene(e.r, e.dir.str()));
    EXPECT_EQ(e.prompter.log.back().text, "Need at least one camera point and one lookat point to do this.");
    e.addCam(2, 2, 40);
    e.r.setUseLookAt(true);
    e.addLook(30, 30, 5);
    e.prompter.defaultAnswer = common::Answer::No;
    ASSERT_TRUE(writePovScene(e.r, e.dir.str() + "/"));
    EXPECT_EQ(e.prompter.log.back().text, "POV Output Complete");
    EXPECT_TRUE(common::fileExists(e.dir.file("RouteTerrain.tga")));
    EXPECT_TRUE(common::fileExists(e.dir.file("RoutePOV.pov")));
}

// POV-Ray renders the exported scene with a texture file of our own; the
// picture must show the terrain, not just the sky.
TEST(PovExport, PovRayRendersTheScene) {
    if (std::system("command -v povray >/dev/null 2>&1") != 0) GTEST_SKIP() << "POV-Ray is not installed";
    fixtures::Engine e(65, 65, [](int x, int y) { return (x - 32) * (y - 32) * 20; });
    e.addCam(5, 5, 40);
    e.r.setUseLookAt(true);
    e.addLook(40, 40, 0);
    e.r.waterLevel = -5;
    e.prompter.defaultAnswer = common::Answer::Yes;
    ASSERT_TRUE(writePovScene(e.r, e.dir.str()));
    suitetest::writeText(e.dir.file("routepov.inc"),
                         "#declare water_material = material { texture { pigment { color rgb <0,0,1> } } }\n"
                         "#declare heightfield_material = material { texture { pigment { color rgb <0,1,0> } "
                         "finish { ambient 0.5 } } }\n");
    const std::string cmd = "cd " + e.dir.str() +
                            " && povray +IRoutePOV.pov +Oout.ppm +FP8 +W80 +H60 -D -GA +L. >povray.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << suitetest::readText(e.dir.file("povray.log"));
    common::Bytes img;
    ASSERT_TRUE(common::readFile(e.dir.file("out.ppm"), img));
    // The header: magic, width, height and maximum value, each perhaps
    // after comment lines; then one blank and the pixels.
    std::size_t pos = 0;
    for (int field = 0; field < 4 && pos < img.size();) {
        if (img[pos] == '#') {
            while (pos < img.size() && img[pos] != '\n')
                ++pos;
        } else if (std::isspace(img[pos])) {
            ++pos;
        } else {
            while (pos < img.size() && !std::isspace(img[pos]))
                ++pos;
            ++field;
        }
    }
    ++pos;
    ASSERT_EQ(img.size() - pos, 80 * 60 * 3u);
    int notSky = 0, greenish = 0;
    for (std::size_t i = pos; i + 2 < img.size(); i += 3) {
        const int r = img[i], g = img[i + 1], b = img[i + 2];
        const bool sky = std::abs(r - 51) < 6 && std::abs(g - 204) < 6 && std::abs(b - 255) < 6;
        notSky += !sky;
        greenish += g > r + 40 && g > b + 40;
    }
    EXPECT_GT(notSky, 80 * 60 / 4);
    EXPECT_GT(greenish, 80 * 60 / 10);
}
