#include "common/testing/files.h"
#include "common/testing/terrainbuilder.h"
#include "fixtures.h"
#include "routely/numtext.h"
#include "routely/terrain.h"
#include "terrain/layout.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <tuple>
#include <utility>
#include <vector>

using namespace routely;
using suitetest::TempDir;

namespace {

// A file built chunk by chunk.
common::Bytes customFile(bool sizeOnly, bool extraChunks, int w, int h, std::int16_t scale,
                         const std::vector<std::int16_t>& elev) {
    suitetest::TerrainBuilder b;
    b.size(static_cast<std::uint16_t>(std::min(w, h) - 1));
    if (!sizeOnly) b.xpts(static_cast<std::uint16_t>(w)).ypts(static_cast<std::uint16_t>(h));
    if (extraChunks) b.scal(30, 30, 30).crad(6370).crvm(0);
    return b.altw(scale, 10, elev).eof().bytes();
}

} // namespace

TEST(TerrainRead, MarkersAreReadOneAfterAnother) {
    TempDir d;
    const std::vector<std::int16_t> elev = {0, 100, 200, 300, 400, 500, 600, 700, 800};
    Terrain ref;
    for (int variant = 0; variant < 3; ++variant) {
        suitetest::writeBytes(d.file("a.ter"), customFile(variant == 1, variant == 2, 3, 3, 655, elev));
        common::ScriptedPrompter p;
        Terrain t;
        ASSERT_TRUE(ReadFile(d.file("a.ter"), t, p)) << variant;
        EXPECT_TRUE(p.log.empty());
        EXPECT_EQ(t.mapMaxX, 2);
        EXPECT_EQ(t.mapMaxY, 2);
        if (variant == 0)
            ref = t;
        else
            EXPECT_EQ(t.raw, ref.raw) << variant;
    }
    // The first file row is y = 0, stored at the last grid row.
    EXPECT_FLOAT_EQ(ref.heightAt(0, 0), 10.0f);
    EXPECT_FLOAT_EQ(ref.heightAt(1, 2), static_cast<float>(700 * 655 / 65536.0 + 10));
    EXPECT_FLOAT_EQ(ref.atRow(1, 0), ref.heightAt(1, 2));
    EXPECT_EQ(ref.rawHighest, 800);
}

TEST(TerrainRead, RefusalsCarryTheirMessages) {
    TempDir d;
    auto good = fixtures::terrainFile(4, 3, 64, 0, [](int x, int y) { return x + y; });
    common::Bytes notTer = good;
    notTer[3] = 'X';
    common::Bytes noAltw(good.begin(), good.begin() + 40);
    common::Bytes cut(good.begin(), good.end() - 10);
    struct Case {
        const char* name;
        common::Bytes data;
        std::string first;
        std::string second;
    };
    const Case cases[] = {
        {"magic", notTer, "File is not a Terragen Terrain file.", ""},
        {"no ALTW", noAltw,
         "End of file reached without finding terrain data. Probably not a Terragen Terrain file.", ""},
        {"cut", cut,
         "Possible error while opening or reading file. File may be being used, have insufficient data, or "
         "be "
         "corrupt.",
         "Error = 62"},
    };
    for (const Case& c : cases) {
        suitetest::writeBytes(d.file("b.ter"), c.data);
        common::ScriptedPrompter p;
        Terrain t;
        EXPECT_FALSE(ReadFile(d.file("b.ter"), t, p)) << c.name;
        EXPECT_TRUE(t.empty());
        ASSERT_GE(p.log.size(), 1u) << c.name;
        EXPECT_EQ(p.log[0].text, c.first) << c.name;
        if (!c.second.empty()) {
            ASSERT_EQ(p.log.size(), 2u);
            EXPECT_EQ(p.log[1].text, c.second);
            EXPECT_EQ(p.log[1].title, "Error"); // every box has its title
        }
    }
    common::ScriptedPrompter p;
    Terrain t;
    EXPECT_FALSE(ReadFile(d.file("missing.ter"), t, p));
    EXPECT_EQ(p.log.back().text, "Error = 53");
    EXPECT_EQ(p.log.back().title, "Error");
}

TEST(TerrainRead, StatisticsTextLineByLine) {
    TempDir d;
    // Elevations -100 ... 200 at scale 6553.6-ish: pick 6554 and base 3.
    const std::vector<std::int16_t> elev = {-100, 0, 100, 200};
    suitetest::writeBytes(d.file("s.ter"), customFile(false, false, 2, 2, 6554, elev));
    common::ScriptedPrompter p;
    Terrain t;
    ASSERT_TRUE(ReadFile(d.file("s.ter"), t, p));
    const auto lines = fixtures::lines(statisticsText(t));
    const std::vector<std::string> expected = {
        "Width: 2",
        "Length: 2",
        "Total area: 4 units\xC2\xB2",
        "",
        "Maximum height: 30.0", // 200 * 6554 / 65536 + 10 = 30.0012
        "Minimum height: 0.0",  // -100 * 6554 / 65536 + 10 = -0.0006
        "Height range: 30.0",
        "Average height: 15.0", // raw (-100 + 200) div 2 = 50
        "Weighted average: 15.0",
        "(TG) Base height: 10",
        "(TG) Height scale: 6554",
        "",
        "(TG) = Values read from terrain file.",
    };
    EXPECT_EQ(lines, expected);
}

TEST(TerrainRead, NegativeScaleStillReportsTheGreatestHeightAsMaximum) {
    TempDir d;
    suitetest::writeBytes(d.file("n.ter"), customFile(false, false, 2, 1, -6554, {-100, 200}));
    common::ScriptedPrompter p;
    Terrain t;
    ASSERT_TRUE(ReadFile(d.file("n.ter"), t, p));
    EXPECT_GT(t.highest(), t.lowest());
    EXPECT_EQ(t.rawHighest, -100);
    const auto lines = fixtures::lines(statisticsText(t));
    EXPECT_EQ(lines[4], "Maximum height: 20.0");
    EXPECT_EQ(lines[5], "Minimum height: -10.0");
}

// GDAL writes a terrain of its own (with SCAL, CRAD and CRVM) from a grid we
// give it, and reports the heights it reads back; ours must agree.
TEST(TerrainRead, AgreesWithGdalOnItsOwnTerrain) {
    if (std::system("command -v gdal_translate >/dev/null 2>&1 && command -v gdalinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL is not installed";
    TempDir d;
    std::string grid = "ncols 5\nnrows 4\nxllcorner 0\nyllcorner 0\ncellsize 30\n";
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c)
            grid += std::to_string(10 * r + 3 * c) + " ";
        grid += "\n";
    }
    suitetest::writeText(d.file("g.asc"), grid);
    const std::string cmd =
        "gdal_translate -q -ot Float32 -of Terragen -co MINUSERPIXELVALUE=0 -co MAXUSERPIXELVALUE=42 " +
        d.file("g.asc") + " " + d.file("g.ter") + " >/dev/null 2>&1 && gdalinfo -mm " + d.file("g.ter") +
        " > " + d.file("info.txt") + " 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "GDAL cannot write Terragen files here";
    common::ScriptedPrompter p;
    Terrain t;
    ASSERT_TRUE(ReadFile(d.file("g.ter"), t, p));
    EXPECT_EQ(t.width(), 5);
    EXPECT_EQ(t.length(), 4);
    const std::string info = suitetest::readText(d.file("info.txt"));
    auto at = info.find("Computed Min/Max=");
    auto sc = info.find("Scale:");
    ASSERT_NE(at, std::string::npos) << info;
    ASSERT_NE(sc, std::string::npos) << info;
    // GDAL reports the raw elevations and the metres per raw step (SCAL 30 m
    // per terrain unit when the file has no SCAL).
    const double gmin = std::atof(info.c_str() + at + 17);
    const double gmax = std::atof(info.c_str() + info.find(',', at) + 1);
    const double metresPerStep = std::atof(info.c_str() + sc + 6);
    EXPECT_EQ(t.rawLowest, gmin);
    EXPECT_EQ(t.rawHighest, gmax);
    EXPECT_NEAR(t.highest() * 30, gmax * metresPerStep, 1e-3);
    const auto lines = fixtures::lines(statisticsText(t));
    EXPECT_EQ(lines[4], "Maximum height: " + format2(gmax * metresPerStep / 30));
    // The ASCII grid's first row is its northern edge, i.e. our grid row 0.
    EXPECT_NEAR(t.atRow(4, 0) * 30, 12, 1.0);
    EXPECT_NEAR(t.heightAt(4, 0) * 30, 42, 1.0);
}

// A terrain bigger than the reader's piece of the file, not square, with an
// odd point count: read row by row, it must give every height exactly as
// float(e x scale / 65536 + base), the file's first row as the grid's last,
// and the statistics and picture that the whole-file reader gave.
TEST(TerrainRead, BigNonSquareFileMatchesTheWholeFileReader) {
    TempDir d;
    const int w = 1201, h = 601;
    auto elevation = [](int x, int y) { return (x * 7919 + y * 104729 + x * y * 31) % 60001 - 30000; };
    const common::Bytes file = fixtures::terrainFile(w, h, 200, -3, elevation);
    suitetest::writeBytes(d.file("g.ter"), file);
    common::ScriptedPrompter p;
    Terrain t;
    ASSERT_TRUE(ReadFile(d.file("g.ter"), t, p));
    ASSERT_EQ(t.width(), w);
    ASSERT_EQ(t.length(), h);
    std::size_t wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int e = elevation(x, y);
            const std::size_t i = static_cast<std::size_t>(h - 1 - y) * w + x;
            wrong += t.raw[i] != e;
            wrong += t.heightAt(x, y) != static_cast<float>(static_cast<double>(e) * 200 / 65536.0 - 3);
        }
    EXPECT_EQ(wrong, 0u);
    const std::vector<std::string> stats = {
        "Width: 1201",
        "Length: 601",
        "Total area: 721801 units\xC2\xB2",
        "",
        "Maximum height: 88.55",
        "Minimum height: -94.55",
        "Height range: 183.11",
        "Average height: -3.0",
        "Weighted average: -2.96",
        "(TG) Base height: -3",
        "(TG) Height scale: 200",
        "",
        "(TG) = Values read from terrain file.",
    };
    EXPECT_EQ(fixtures::lines(statisticsText(t)), stats);

    // Cut inside the rows past the first piece, or stopped half-way: refused,
    // nothing kept.
    common::Bytes cut(file.begin(), file.begin() + 1200000);
    suitetest::writeBytes(d.file("cut.ter"), cut);
    common::ScriptedPrompter pc;
    int number = 0;
    EXPECT_FALSE(ReadFile(d.file("cut.ter"), t, pc, {}, &number));
    EXPECT_EQ(number, 62);
    EXPECT_TRUE(t.empty());
    std::atomic<bool> stop{false};
    common::Progress progress;
    progress.report = [&](int v) { stop = v >= 50; };
    progress.stop = &stop;
    EXPECT_FALSE(ReadFile(d.file("g.ter"), t, pc, progress, &number));
    EXPECT_TRUE(t.empty());
}

// Heights are worked out from the elevations when read; each must equal the
// single-precision height the reader used to store, for every elevation
// under extreme and ordinary scales and bases, point by point and by rows.
TEST(TerrainRead, HeightsReadAsTheReaderStoredThem) {
    const std::pair<std::int16_t, std::int16_t> cases[] = {
        {80, 0}, {-1, 7}, {32767, -32768}, {-32768, 32767}, {12345, -321}, {0, 5}, {200, -3}};
    TempDir d;
    for (auto [scale, base] : cases) {
        auto elevation = [](int x, int y) { return y * 256 + x - 32768; };
        suitetest::writeBytes(d.file("e.ter"), fixtures::terrainFile(256, 256, scale, base, elevation));
        common::ScriptedPrompter p;
        Terrain t;
        ASSERT_TRUE(ReadFile(d.file("e.ter"), t, p));
        EXPECT_EQ(t.raw.size() * sizeof(std::int16_t), 2u * 256 * 256); // nothing held beside the elevations
        const double perUnit = scale / 65536.0;
        std::vector<float> row(256);
        std::size_t wrong = 0;
        for (int r = 0; r < 256; ++r) {
            t.readRow(r, 0, 256, row.data());
            for (int x = 0; x < 256; ++x) {
                const int e = elevation(x, 255 - r);
                const auto stored =
                    static_cast<float>(static_cast<std::int16_t>(e) * perUnit + static_cast<double>(base));
                const float h = t.atRow(x, r);
                wrong += std::memcmp(&h, &stored, sizeof h) != 0;
                wrong += std::memcmp(&row[static_cast<std::size_t>(x)], &stored, sizeof h) != 0;
                wrong += t.toHeight(e) != stored;
            }
        }
        EXPECT_EQ(wrong, 0u) << scale << " " << base;
        // Rows and columns beyond the grid read its edge points, as atRow gives them.
        for (auto [r, c, n] : {std::tuple{-1, -3, 10}, {256, 250, 10}, {100, -300, 2}, {7, 255, 4}}) {
            std::vector<float> part(static_cast<std::size_t>(n));
            t.readRow(r, c, n, part.data());
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(part[static_cast<std::size_t>(k)], t.atRow(c + k, r)) << r << " " << c + k;
        }
    }
}
