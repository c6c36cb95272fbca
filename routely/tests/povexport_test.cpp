#include "common/testing/files.h"
#include "fixtures.h"
#include "routely/povexport.h"

#include "common/fileio.h"

#include "common/testing/process.h"
#include <cctype>
#include <cmath>
#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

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
    fixtures::Engine e(1201, 601,
                       [](int x, int y) { return (x * 7919 + y * 104729 + x * y * 31) % 60001 - 30000; });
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
        " scale <256,256,-25.0>",
        " translate <128.0,128.0,0.0>",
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

namespace {

// POV-Ray from the PATH, or empty.
std::string povrayPath() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t pos = 0;
    while (pos <= dirs.size()) {
        std::size_t end = dirs.find(':', pos);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(pos, end - pos) + "/povray";
        if (end > pos && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        pos = end + 1;
    }
    return {};
}

// Flat colours, so the picture tells terrain, water and sky apart.
constexpr const char* kPlainMaterials =
    "#declare water_material = material { texture { pigment { color rgb <0,0,1> } finish { ambient 1 diffuse "
    "0 } } }\n"
    "#declare heightfield_material = material { texture { pigment { color rgb <0,1,0> } "
    "finish { ambient 0.5 } } }\n";

struct Picture {
    int width = 0, height = 0;
    common::Bytes rgb;
    enum Kind { Sky, Ground, Water, Other };
    Kind at(int x, int y) const {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
        const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        if (std::abs(r - 51) < 6 && std::abs(g - 204) < 6 && std::abs(b - 255) < 6) return Sky;
        if (g > r + 40 && g > b + 40) return Ground;
        if (b > r + 100 && b > g + 100) return Water;
        return Other;
    }
    // The share of a band of rows [from, to) that is of a kind.
    double share(int from, int to, Kind k) const {
        int n = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < width; ++x)
                n += at(x, y) == k;
        return static_cast<double>(n) / ((to - from) * width);
    }
};

// Renders RoutePOV.pov of `dir` (with the flat materials) at 80 x 60.
Picture renderScene(const suitetest::TempDir& dir) {
    Picture p;
    const std::string povray = povrayPath();
    EXPECT_FALSE(povray.empty());
    suitetest::writeText(dir.file("routepov.inc"), kPlainMaterials);
    suitetest::RunOptions opt;
    opt.workingDir = dir.str();
    const auto run = suitetest::runProgram(
        povray, {"+IRoutePOV.pov", "+Oout.ppm", "+FP8", "+W80", "+H60", "-D", "-GA", "+L."}, opt);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const common::Bytes img = suitetest::readBytes(dir.file("out.ppm"));
    // The header: magic, width, height and maximum value, each perhaps
    // after comment lines; then one blank and the pixels.
    std::size_t pos = 0;
    int fields[4] = {};
    for (int field = 0; field < 4 && pos < img.size();) {
        if (img[pos] == '#') {
            while (pos < img.size() && img[pos] != '\n')
                ++pos;
        } else if (std::isspace(img[pos])) {
            ++pos;
        } else {
            while (pos < img.size() && !std::isspace(img[pos])) {
                if (std::isdigit(img[pos])) fields[field] = fields[field] * 10 + (img[pos] - '0');
                ++pos;
            }
            ++field;
        }
    }
    ++pos;
    if (pos > img.size() || img.size() - pos != 80 * 60 * 3u) {
        ADD_FAILURE() << "no 80 x 60 picture: " << run.err;
        return p;
    }
    p.width = fields[1];
    p.height = fields[2];
    p.rgb.assign(img.begin() + static_cast<std::ptrdiff_t>(pos), img.end());
    return p;
}

// A terrain of the given scale and base, loaded into an engine.
void loadTerrain(fixtures::Engine& e, int w, int h, std::int16_t scale, std::int16_t base,
                 const std::function<int(int, int)>& elevation) {
    suitetest::writeBytes(e.dir.file("s.ter"), fixtures::terrainFile(w, h, scale, base, elevation));
    ASSERT_TRUE(e.r.loadTerrain(e.dir.file("s.ter")));
}

} // namespace

// POV-Ray renders the exported scene with a texture file of our own; the
// picture must show the terrain, not just the sky.
TEST(PovExport, PovRayRendersTheScene) {
    if (povrayPath().empty()) GTEST_SKIP() << "POV-Ray is not installed";
    fixtures::Engine e(65, 65, [](int x, int y) { return (x - 32) * (y - 32) * 20; });
    e.addCam(5, 5, 40);
    e.r.setUseLookAt(true);
    e.addLook(40, 40, 0);
    e.r.waterLevel = -5;
    e.prompter.defaultAnswer = common::Answer::Yes;
    ASSERT_TRUE(writePovScene(e.r, e.dir.str()));
    const Picture p = renderScene(e.dir);
    ASSERT_EQ(p.width, 80);
    EXPECT_LT(p.share(0, 60, Picture::Sky), 0.75);
    EXPECT_GT(p.share(0, 60, Picture::Ground), 0.1);
}

// A camera a few units above the ground, looking level, sees the sky in the
// upper part of the picture and the ground in the lower part, wherever the
// terrain lies: below, at or above height 0, on a terrain longer than wide,
// and over water at its own level.
TEST(PovExport, LowFlightSeesSkyAboveAndGroundBelow) {
    if (povrayPath().empty()) GTEST_SKIP() << "POV-Ray is not installed";
    struct Case {
        const char* name;
        int w, h;
        std::int16_t scale, base;
        int camX, camY;
        float water;
        Picture::Kind below;
    };
    // Gentle waves of about 1.5 units on every terrain.
    const auto waves = [](int x, int y) {
        return static_cast<int>(400 * std::sin(x * 0.2) * std::cos(y * 0.15));
    };
    const Case cases[] = {
        {"below 0", 65, 65, 256, -200, 32, 10, kNoWater, Picture::Ground},
        {"at 0", 65, 65, 256, 0, 32, 10, kNoWater, Picture::Ground},
        {"above 0", 65, 65, 256, 300, 32, 10, kNoWater, Picture::Ground},
        {"33 x 97, north part", 33, 97, 256, 20, 16, 70, kNoWater, Picture::Ground},
        {"97 x 33", 97, 33, 256, -20, 70, 16, kNoWater, Picture::Ground},
        {"water over the ground, below 0", 65, 65, 256, -60, 32, 10, -57, Picture::Water},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::Engine e(5, 5);
        loadTerrain(e, c.w, c.h, c.scale, c.base, waves);
        // Three units above the highest ground (or water) in sight, looking
        // level along the terrain's long side.
        float top = e.r.terrain.lowest();
        for (int y = 0; y <= e.r.terrain.mapMaxY; ++y)
            for (int x = 0; x <= e.r.terrain.mapMaxX; ++x)
                top = std::max(top, e.r.terrain.heightAt(x, y));
        top = std::max(top, c.water);
        const bool alongY = c.h >= c.w;
        e.addCam(c.camX, c.camY, top + 3);
        e.r.setUseLookAt(true);
        e.addLook(alongY ? c.camX : c.camX - 20, alongY ? c.camY + 20 : c.camY, top + 3);
        e.r.waterLevel = c.water;
        e.prompter.defaultAnswer = common::Answer::Yes;
        ASSERT_TRUE(writePovScene(e.r, e.dir.str()));
        const Picture p = renderScene(e.dir);
        ASSERT_EQ(p.height, 60);
        EXPECT_GT(p.share(0, 20, Picture::Sky), 0.95);
        EXPECT_GT(p.share(45, 60, c.below), 0.95);
    }
}

// POV-Ray's own ray test finds the exported height field at the terrain's
// heights under grid points across the terrain, and the water at its level.
TEST(PovExport, HeightFieldLiesAtTheTerrainHeights) {
    const std::string povray = povrayPath();
    if (povray.empty()) GTEST_SKIP() << "POV-Ray is not installed";
    struct Case {
        const char* name;
        int w, h;
        std::int16_t scale, base;
    };
    const Case cases[] = {
        {"below 0", 33, 33, 700, -500},
        {"above 0, longer than wide", 17, 41, 300, 250},
        {"wider than long, scale negative", 41, 9, -900, 10},
        {"flat", 9, 9, 64, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::Engine e(5, 5);
        const bool flat = std::string(c.name) == "flat";
        loadTerrain(e, c.w, c.h, c.scale, c.base, [&](int x, int y) {
            return flat ? 1000 : (x * 7919 + y * 104729 + x * y * 31) % 60001 - 30000;
        });
        const Terrain& t = e.r.terrain;
        e.addCam(0, 0, 0);
        e.r.setUseLookAt(true);
        e.addLook(1, 1, 0);
        e.prompter.defaultAnswer = common::Answer::No;
        ASSERT_TRUE(writePovScene(e.r, e.dir.str()));
        const std::string scene = suitetest::readText(e.dir.file("RoutePOV.pov"));
        const std::size_t field = scene.find("object {    // The heightfield");
        ASSERT_NE(field, std::string::npos);
        std::string probe = kPlainMaterials;
        probe += "#declare Field = " + scene.substr(field) + "\r\n";
        const int xs[] = {0, t.mapMaxX / 3, t.mapMaxX / 2, t.mapMaxX};
        const int ys[] = {0, t.mapMaxY / 4, t.mapMaxY - 1, t.mapMaxY};
        // Rays along the edges themselves may slip past the field: those
        // go down a hair inside it.
        const auto inside = [](int v, int max) {
            return std::to_string(v) + (v == 0 ? ".0001" : "") + (v == max && v > 0 ? "-0.0001" : "");
        };
        for (int x : xs)
            for (int y : ys)
                probe += "#declare N = <0,0,0>;\r\n#declare P = trace(Field, <" + inside(x, t.mapMaxX) + "," +
                         inside(y, t.mapMaxY) + ",100000>, <0,0,-1>, N);\r\n#debug concat(\"hit " +
                         std::to_string(x) + " " + std::to_string(y) +
                         " \", str(P.z, 0, 5), \" \", str(vlength(N), 0, 1), \"\\n\")\r\n";
        suitetest::writeText(e.dir.file("probe.pov"), probe);
        suitetest::RunOptions opt;
        opt.workingDir = e.dir.str();
        const auto run = suitetest::runProgram(povray, {"+Iprobe.pov", "-D", "+W8", "+H8", "-F"}, opt);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        int hits = 0;
        std::size_t pos = 0;
        while ((pos = run.err.find("hit ", pos)) != std::string::npos) {
            int x = 0, y = 0;
            double z = 0, n = 0;
            ASSERT_EQ(std::sscanf(run.err.c_str() + pos, "hit %d %d %lf %lf", &x, &y, &z, &n), 4);
            pos += 4;
            ++hits;
            const double span = t.highest() - t.lowest();
            EXPECT_EQ(n, 1.0) << "no ground under " << x << "," << y;
            // The corners of the picture hold the values exactly; a ray
            // between points may meet either triangle of the cell.
            EXPECT_NEAR(z, t.heightAt(x, y), 0.002 * span + 1e-3) << x << "," << y;
        }
        EXPECT_EQ(hits, 16);
    }
}
