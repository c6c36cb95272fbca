#include "common/testing/files.h"
#include "common/testing/terrainbuilder.h"
#include "fixtures.h"
#include "io/terrainimport.h"
#include "model/maprender.h"
#include "model/splines.h"
#include "terrain/layout.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace vistaglide;
using suitetest::TerrainBuilder;
using vgtest::addPoint;

namespace {

ImportResult import(Project& pr, const std::vector<std::uint8_t>& bytes) {
    return ImportTerrainBytes(pr, bytes, {});
}

} // namespace

TEST(TerrainImport, ReadsSizesScaleAndElevations) {
    Project pr;
    TerrainBuilder b;
    b.size(1)
        .xpts(3)
        .ypts(2)
        .scal(25, 26, 27)
        .altw(256, 10, {0, 256, -256, 0x7fff, static_cast<std::int16_t>(0x8000), 1});
    b.eof();
    ImportResult r = import(pr, b.bytes());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(pr.MapWidth, 3);
    EXPECT_EQ(pr.MapHeight, 2);
    EXPECT_EQ(pr.TerrainScale, 25.0f);
    EXPECT_EQ(pr.Heights.width(), 3);
    // Row y = 0 first: HeightScale x e / 65536 + BaseHeight.
    EXPECT_DOUBLE_EQ(pr.Heights.at(0, 0), 10);
    EXPECT_DOUBLE_EQ(pr.Heights.at(1, 0), 11);
    EXPECT_DOUBLE_EQ(pr.Heights.at(2, 0), 9);
    EXPECT_DOUBLE_EQ(pr.Heights.at(0, 1), 10 + 256.0 * 32767 / 65536);
    EXPECT_DOUBLE_EQ(pr.Heights.at(1, 1), 10 - 128.0); // 0x8000 is -32768
}

TEST(TerrainImport, SizeOnlyAndTheFortyEightByteLayout) {
    Project pr;
    TerrainBuilder b;
    b.size(256).altw(0, 0, std::vector<std::int16_t>(257 * 257, 0)).eof();
    ASSERT_TRUE(import(pr, b.bytes()).ok);
    EXPECT_EQ(pr.MapWidth, 257);
    EXPECT_EQ(pr.MapHeight, 257);
    EXPECT_EQ(pr.TerrainScale, 0.0f);

    terrain::Header48 h;
    h.xpts = 5;
    h.ypts = 4;
    h.heightScale = 100;
    h.baseHeight = -3;
    std::vector<std::int16_t> e(20, 655);
    Project pr2;
    ASSERT_TRUE(import(pr2, terrain::buildFile48(h, e)).ok);
    EXPECT_EQ(pr2.MapWidth, 5);
    EXPECT_EQ(pr2.MapHeight, 4);
    EXPECT_DOUBLE_EQ(pr2.Heights.at(4, 3), 100.0 * 655 / 65536 - 3);
}

TEST(TerrainImport, RefusalsChangeNothing) {
    std::vector<std::uint8_t> badHeader =
        TerrainBuilder().size(2).altw(1, 1, std::vector<std::int16_t>(9, 5)).bytes();
    badHeader[0] = 'X';
    std::vector<std::uint8_t> noAltw = TerrainBuilder().xpts(3).ypts(3).eof().bytes();
    std::vector<std::uint8_t> shortData = TerrainBuilder().xpts(3).ypts(3).altw(1, 1, {1, 2, 3, 4}).bytes();
    std::vector<std::uint8_t> tiny = {'T', 'E', 'R'};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    for (const auto& c :
         {Case{"bad header", badHeader, kMsgNotTerrain}, Case{"too short for a header", tiny, kMsgNotTerrain},
          Case{"no ALTW", noAltw, kMsgNoTerrainData},
          Case{"elevations cut short", shortData, kMsgTruncated}}) {
        Project pr;
        pr.Heights.ref(7, 9) = 4.5;
        pr.TerrainScale = 2.0f;
        ImportResult r = import(pr, c.bytes);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(pr.MapWidth, 257) << c.name;
        EXPECT_EQ(pr.Heights.width(), 257) << c.name;
        EXPECT_EQ(pr.Heights.at(7, 9), 4.5) << c.name;
        EXPECT_EQ(pr.TerrainScale, 2.0f) << c.name;
    }
    Project pr;
    // Read from a file, every refusal names it.
    EXPECT_EQ(ImportTerrainFile(pr, "/nonexistent/x.ter", {}).message,
              std::string("\"/nonexistent/x.ter\": ") + kMsgCouldNotOpen);
    suitetest::TempDir dir;
    suitetest::writeBytes(dir.file("bad.ter"), badHeader);
    EXPECT_EQ(ImportTerrainFile(pr, dir.file("bad.ter"), {}).message,
              "\"" + dir.file("bad.ter") + "\": " + kMsgNotTerrain);
}

TEST(MapRender, GreysAndWaterBlues) {
    Project pr;
    pr.MapWidth = pr.MapHeight = 4;
    pr.Heights.resize(4, 4);
    ScaleBitmap(pr, {});
    ASSERT_EQ(pr.MapBitmap.width, 4);
    for (auto px : pr.MapBitmap.pixels)
        EXPECT_EQ(px, common::makeRgb(0, 0, 0)); // flat: black

    // Heights 0..15 along x + 4y; water at 4.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pr.Heights.ref(x, y) = x + 4 * y;
    pr.WaterLevel = 4;
    ScaleBitmap(pr, {});
    EXPECT_EQ(pr.MinHeight, 0);
    EXPECT_EQ(pr.MaxHeight, 15);
    // Row 0 of the picture is the last terrain row (y = 3).
    EXPECT_EQ(pr.MapBitmap.at(3, 0), common::makeRgb(255, 255, 255));
    EXPECT_EQ(pr.MapBitmap.at(1, 0), common::makeRgb(221, 221, 221)); // trunc(13/15 x 255)
    EXPECT_EQ(pr.MapBitmap.at(0, 3), common::makeRgb(32, 32, 128));   // deepest
    EXPECT_EQ(pr.MapBitmap.at(2, 3), common::makeRgb(32, 32, 160));   // half way down
    EXPECT_EQ(pr.MapBitmap.at(0, 2), common::makeRgb(68, 68, 68));    // at the water line: grey
}

TEST(MapRender, ScalesAndCoordinates) {
    Project pr;
    SetMapScale(pr, 4);
    ScaleBitmap(pr, {});
    EXPECT_EQ(pr.MapBitmap.width, 32);
    EXPECT_EQ(pr.MapBitmap.height, 32);
    EXPECT_EQ(MouseToGrid(pr, 1, 2).mx, 8);
    EXPECT_EQ(MouseToGrid(pr, 1, 2).my, 16);
    SetMapScale(pr, 0);
    EXPECT_EQ(MapPixelWidth(pr), 514);
    EXPECT_EQ(GridToScreen(pr, 10.7, 0).x, 21);
    EXPECT_EQ(GridToScreen(pr, 10.7, 0).y, 512);
    struct Z {
        double zoom;
        std::optional<int> index;
    };
    for (Z z : {Z{0.5, 0}, Z{1, 1}, Z{2, 2}, Z{4, 3}, Z{8, 4}, Z{3, std::nullopt}, Z{1.9, 1}})
        EXPECT_EQ(ScaleIndexForZoom(z.zoom), z.index) << z.zoom;
    pr.WaterLevel = 1;
    EXPECT_EQ(MapCaption(pr, 3, 256), "(x, y, z) = 3, 0, 1.000 (0.000)");
    pr.WaterLevel = -1;
    EXPECT_EQ(MapCaption(pr, 3, 256), "(x, y, z) = 3, 0, 0.000");
    EXPECT_EQ(MapCaption(pr, 300, 0), "");
}

TEST(MapRender, HitTestMakesTheNearestPointHot) {
    Project pr;
    addPoint(pr, kCameraPath, {10, 246, 0, 1});
    addPoint(pr, kCameraPath, {14, 246, 0, 1});
    EXPECT_TRUE(HitTest(pr, kCameraPath, 13, 10)); // grid y = 246
    EXPECT_EQ(HotIndex(pr, kCameraPath), 1);
    EXPECT_FALSE(HitTest(pr, kCameraPath, 14, 10)); // no change
    EXPECT_TRUE(HitTest(pr, kCameraPath, 30, 10));  // too far: none
    EXPECT_EQ(HotIndex(pr, kCameraPath), -1);
}

TEST(MapRender, OverlayColours) {
    Project pr;
    pr.MapBitmap = common::Image32(257, 257, common::makeRgb(0, 0, 0));
    addPoint(pr, kCameraPath, {20, 236, 0, 1});
    addPoint(pr, kCameraPath, {60, 236, 0, 1}, true);
    addPoint(pr, kCameraPath, {100, 236, 0, 1});
    addPoint(pr, kTargetPath, {20, 136, 0});
    addPoint(pr, kTargetPath, {100, 136, 0});
    BuildCurves(pr);
    auto img = RedrawMapImage(pr, kCameraPath);
    // Screen row of y = 236 is 20; of y = 136 it is 120.
    EXPECT_EQ(img.at(20, 20), common::makeRgb(0, 255, 0));      // first point: lime
    EXPECT_EQ(img.at(60, 20), common::makeRgb(170, 170, 255));  // selected
    EXPECT_EQ(img.at(100, 20), common::makeRgb(255, 255, 255)); // last: white
    EXPECT_EQ(img.at(60, 17), common::makeRgb(0, 0, 0));        // square outline
    EXPECT_EQ(img.at(40, 20), common::makeRgb(255, 255, 0));    // edited curve: yellow
    EXPECT_EQ(img.at(60, 120), common::makeRgb(64, 64, 64));    // other curve: dark grey
    EXPECT_EQ(img.at(20, 120), common::makeRgb(160, 160, 160)); // other path's point fill
    pr.Paths[0].Points[2].Hot = 1;
    img = RedrawMapImage(pr, kCameraPath);
    EXPECT_EQ(img.at(100, 24), common::makeRgb(0, 0, 0)); // hot: half-size 4
    EXPECT_EQ(img.at(100, 23), common::makeRgb(255, 255, 255));
}

// A file is read in pieces (the chunks before the elevations, then blocks of
// rows); the outcome must be that of the same bytes parsed whole.
TEST(TerrainImport, FileReadInPiecesGivesWhatTheBytesGive) {
    auto elevations = [](int w, int h) {
        std::vector<std::int16_t> e(static_cast<std::size_t>(w) * h);
        for (std::size_t i = 0; i < e.size(); ++i)
            e[i] = static_cast<std::int16_t>((i * 2654435761u) >> 16);
        return e;
    };
    // Rows over several blocks, an odd point count (padding), not square.
    TerrainBuilder wide;
    wide.xpts(701).ypts(999).altw(300, -7, elevations(701, 999)).eof();
    // SCAL's value across the end of the first piece read, ALTW after it.
    TerrainBuilder late;
    late.xpts(5).ypts(3).raw(std::string(65500, 'J')).scal(12, 13, 14).altw(64, 2, elevations(5, 3)).eof();
    common::Bytes cut = wide.bytes();
    cut.resize(cut.size() - 10);
    TerrainBuilder noData;
    noData.xpts(5).ypts(3).raw(std::string(70000, 'J'));
    struct Case {
        const char* name;
        common::Bytes data;
    };
    const Case cases[] = {
        {"wide", wide.bytes()}, {"late", late.bytes()}, {"cut", cut}, {"no data", noData.bytes()}};
    suitetest::TempDir dir;
    for (const Case& c : cases) {
        const std::string file = dir.file("t.ter");
        ASSERT_TRUE(suitetest::writeBytes(file, c.data));
        Project fromBytes, fromFile;
        fromFile.Heights.ref(3, 4) = 42; // a refusal leaves the grid as it was
        const ImportResult rb = ImportTerrainBytes(fromBytes, c.data, {});
        const ImportResult rf = ImportTerrainFile(fromFile, file, {});
        EXPECT_EQ(rf.ok, rb.ok) << c.name;
        if (!rb.ok) {
            EXPECT_NE(rf.message.find(rb.message), std::string::npos) << c.name << ": " << rf.message;
            EXPECT_EQ(fromFile.Heights.at(3, 4), 42) << c.name;
            EXPECT_EQ(fromFile.MapWidth, defaults::MapWidth) << c.name;
            continue;
        }
        EXPECT_EQ(fromFile.MapWidth, fromBytes.MapWidth) << c.name;
        EXPECT_EQ(fromFile.MapHeight, fromBytes.MapHeight) << c.name;
        EXPECT_EQ(fromFile.TerrainScale, fromBytes.TerrainScale) << c.name;
        EXPECT_TRUE(fromFile.Heights == fromBytes.Heights) << c.name;
    }
    // Spot checks of the layout: point (x, y) is element y x width + x of the file.
    Project pr;
    ASSERT_TRUE(ImportTerrainBytes(pr, wide.bytes(), {}).ok);
    const auto e = elevations(701, 999);
    for (auto [x, y] : {std::pair{0, 0}, {700, 0}, {0, 998}, {350, 500}, {700, 998}})
        EXPECT_EQ(pr.Heights.at(x, y), 300.0 * e[static_cast<std::size_t>(y) * 701 + x] / 65536 - 7)
            << x << "," << y;
    Project pr2;
    ASSERT_TRUE(suitetest::writeBytes(dir.file("late.ter"), late.bytes()));
    ASSERT_TRUE(ImportTerrainFile(pr2, dir.file("late.ter"), {}).ok);
    EXPECT_EQ(pr2.TerrainScale, 12.0f);
}

TEST(TerrainImport, StopKeepsTheRowsRead) {
    Project pr;
    std::vector<int> reported;
    std::atomic<bool> stop{true};
    common::Progress p;
    p.report = [&](int v) { reported.push_back(v); };
    p.stop = &stop;
    TerrainBuilder b;
    b.xpts(2).ypts(3).altw(65, 1, {6553, 6553, 6553, 6553, 6553, 6553}).eof();
    ImportResult r = ImportTerrainBytes(pr, b.bytes(), p);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(pr.MapHeight, 3);
    EXPECT_GT(pr.Heights.at(1, 0), 1.0);
    EXPECT_EQ(pr.Heights.at(1, 1), 0.0);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], 44 * 100 / 56); // offset after row 0 of the 56-byte file
}

TEST(HeightGrid, FlatUntilWritten) {
    HeightGrid g;
    g.resize(16385, 16385);
    EXPECT_TRUE(g.flat());
    EXPECT_EQ(g.bytes(), 0u); // nothing held for its 268 million points
    EXPECT_EQ(g.width(), 16385);
    EXPECT_TRUE(g.contains(16384, 16384));
    EXPECT_EQ(g.at(16384, 16384), 0.0);
    EXPECT_EQ(g.at(-1, 3), 0.0);

    // The first write gives the grid its zeros; a copy keeps them.
    g.resize(3, 2);
    g.ref(1, 1) = 5;
    g.row(0)[2] = -1;
    const HeightGrid copy = g;
    EXPECT_FALSE(copy.flat());
    std::vector<double> held(6);
    copy.readRow(0, 0, 3, held.data());
    copy.readRow(1, 0, 3, held.data() + 3);
    EXPECT_EQ(held, (std::vector<double>{0, 0, -1, 0, 5, 0}));
    EXPECT_EQ(copy.at(1, 1), 5.0);
    EXPECT_EQ(copy.at(3, 0), 0.0);
    // A new size is flat again, however much was held before.
    g.allocate(4, 4);
    g.resize(4, 4);
    EXPECT_TRUE(g.flat());
    EXPECT_EQ(g.at(2, 2), 0.0);
}

// Every elevation under extreme and ordinary scales and bases: each height
// read equals the one the import used to store as a double, which is also
// the exact value of scale x elevation / 65536 + base.
TEST(HeightGrid, ElevationsReadAsTheImportStoredThem) {
    const std::pair<std::int16_t, std::int16_t> cases[] = {
        {80, 0}, {-1, 7}, {32767, -32768}, {-32768, 32767}, {12345, -321}, {0, 5}, {1, 0}, {-3, -1}};
    for (auto [scale, base] : cases) {
        HeightGrid g;
        g.allocateElevations(256, 256, scale, base);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                g.elevationRow(y)[x] = static_cast<std::int16_t>(y * 256 + x - 32768);
        g.holdRows(256);
        const double perUnit = scale / 65536.0;
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        std::size_t wrong = 0;
        std::vector<double> row(256);
        std::vector<float> rowFloat(256);
        for (int y = 0; y < 256; ++y) {
            g.readRow(y, 0, 256, row.data());
            g.readRow(y, 0, 256, rowFloat.data());
            for (int x = 0; x < 256; ++x) {
                const std::int16_t e = g.elevationRow(y)[x];
                const double stored = e * perUnit + base;
                const auto exact = static_cast<double>(static_cast<long double>(scale) * e / 65536 + base);
                const double h = g.at(x, y);
                wrong += std::memcmp(&h, &stored, sizeof h) != 0;
                wrong += h != exact;
                wrong += std::memcmp(&row[static_cast<std::size_t>(x)], &h, sizeof h) != 0;
                wrong += rowFloat[static_cast<std::size_t>(x)] != static_cast<float>(h);
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        }
        EXPECT_EQ(wrong, 0u) << scale << " " << base;
        EXPECT_EQ(g.range(), std::pair(lo, hi)) << scale << " " << base;
        EXPECT_EQ(g.bytes(), 2u * 256 * 256);

        // A write turns the grid into doubles that keep every other height.
        HeightGrid written = g;
        written.ref(5, 6) = 0.25;
        EXPECT_FALSE(written.elevations());
        EXPECT_EQ(written.at(5, 6), 0.25);
        written.ref(5, 6) = g.at(5, 6);
        EXPECT_TRUE(written == g) << scale << " " << base;
    }
}

// Rows read as the points one by one, also where they leave the grid, for
// a grid of elevations with rows not held (a stopped import) and one of doubles.
TEST(HeightGrid, RowsReadLikeSinglePoints) {
    HeightGrid elevations;
    elevations.allocateElevations(7, 5, -300, 12);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            elevations.elevationRow(y)[x] = static_cast<std::int16_t>(x * 9000 - y * 7777);
    elevations.holdRows(3);
    HeightGrid doubles;
    doubles.resize(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            doubles.ref(x, y) = x * 1.5 - y / 3.0;
    struct Span {
        int y, x, count;
    } spans[] = {{0, 0, 7},  {2, -3, 12}, {1, 4, 6}, {3, 0, 7}, {4, -1, 3},
                 {-1, 0, 7}, {5, 2, 2},   {0, 7, 2}, {1, -9, 4}};
    for (const HeightGrid* g : {&elevations, &doubles})
        for (const Span& s : spans) {
            std::vector<double> row(static_cast<std::size_t>(s.count), -1);
            std::vector<float> rowFloat(row.size(), -1);
            g->readRow(s.y, s.x, s.count, row.data());
            g->readRow(s.y, s.x, s.count, rowFloat.data());
            for (int k = 0; k < s.count; ++k) {
                EXPECT_EQ(row[static_cast<std::size_t>(k)], g->at(s.x + k, s.y)) << s.y << " " << s.x + k;
                EXPECT_EQ(rowFloat[static_cast<std::size_t>(k)], static_cast<float>(g->at(s.x + k, s.y)));
            }
        }
    // The rows not held read 0, and count in the range as 0.
    EXPECT_EQ(elevations.at(3, 3), 0.0);
    EXPECT_NE(elevations.at(3, 2), 0.0);
    double lo = 0, hi = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            lo = std::min(lo, elevations.at(x, y));
            hi = std::max(hi, elevations.at(x, y));
        }
    EXPECT_EQ(elevations.range(), std::pair(lo, hi));
    HeightGrid none;
    none.allocateElevations(4, 4, 100, 50);
    EXPECT_EQ(none.range(), std::pair(0.0, 0.0)); // no row held: all read 0
}

TEST(TerrainImport, HoldsTheFileElevationsInTwoBytesAPoint) {
    std::vector<std::int16_t> e(701u * 99u);
    for (std::size_t i = 0; i < e.size(); ++i)
        e[i] = static_cast<std::int16_t>((i * 2654435761u) >> 16);
    TerrainBuilder b;
    b.xpts(701).ypts(99).altw(-300, 77, e).eof();
    suitetest::TempDir dir;
    ASSERT_TRUE(suitetest::writeBytes(dir.file("t.ter"), b.bytes()));
    Project pr;
    ASSERT_TRUE(ImportTerrainFile(pr, dir.file("t.ter"), {}).ok);
    EXPECT_TRUE(pr.Heights.elevations());
    EXPECT_EQ(pr.Heights.bytes(), 2 * e.size());
    EXPECT_EQ(pr.Heights.heightScale(), -300);
    EXPECT_EQ(pr.Heights.baseHeight(), 77);
    EXPECT_EQ(pr.Heights.at(700, 98), e.back() * (-300 / 65536.0) + 77);
}

TEST(MapRender, FlatGridDrawsLikeAGridOfZeros) {
    // A project without its terrain shows the same map whether or not its
    // zeros are held, over land and under water.
    for (double water : {-1000.0, 5.0}) {
        Project flat, zeros;
        flat.WaterLevel = zeros.WaterLevel = water;
        zeros.Heights.ref(0, 0) = 0;
        ASSERT_TRUE(flat.Heights.flat());
        ASSERT_FALSE(zeros.Heights.flat());
        ScaleBitmap(flat, {});
        ScaleBitmap(zeros, {});
        EXPECT_EQ(flat.MinHeight, 0.0);
        EXPECT_EQ(flat.MaxHeight, 0.0);
        EXPECT_EQ(flat.MapBitmap.width, 257);
        EXPECT_EQ(flat.MapBitmap.pixels, zeros.MapBitmap.pixels) << water;
    }
}

TEST(MapRender, ScaleFallsBackToTheLargestListedScaleWhosePictureFits) {
    // Sizes only: every project here is flat and holds no heights.
    struct Case {
        int width, height;
        double zoom;
        int cols, rows;           // the picture at that zoom, 0 x 0 when it does not fit
        std::optional<int> scale; // the listed scale drawn instead
    } cases[] = {
        {257, 257, 1.0, 257, 257, std::nullopt},
        {16384, 16384, 1.0, 16384, 16384, std::nullopt}, // exactly 2^28 pixels
        {16385, 16385, 1.0, 0, 0, 2},                    // 0.5x: 8192 x 8192
        {16385, 16385, 0.125, 0, 0, 2},                  // "8x" is not listed: same answer
        {16385, 16385, 8.0, 2048, 2048, std::nullopt},
        {8193, 8193, 0.5, 0, 0, 1}, // 2x gives way to 1x
        {65535, 4097, 1.0, 0, 0, 2},
        {32769, 2, 0.5, 0, 0, 1},     // a side over 65536 pixels
        {65535, 65535, 1.0, 0, 0, 3}, // 0.25x: 16383 x 16383
        {257, 257, -1.0, 0, 0, 0},    // an unusable zoom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " zoom " +
                     std::to_string(c.zoom));
        Project pr;
        pr.MapWidth = static_cast<std::uint16_t>(c.width);
        pr.MapHeight = static_cast<std::uint16_t>(c.height);
        pr.Heights.resize(c.width, c.height);
        pr.MapZoom = c.zoom;
        const MapPictureSize size = MapPictureAt(pr, c.zoom);
        EXPECT_EQ(size.fits, c.cols > 0);
        EXPECT_EQ(size.cols, c.cols);
        EXPECT_EQ(size.rows, c.rows);
        EXPECT_EQ(ScaleThatFits(pr), c.scale);
        if (!c.scale) continue;
        const MapScale& used = kMapScales[*c.scale];
        EXPECT_TRUE(MapPictureAt(pr, used.mapZoom).fits);
        if (*c.scale > 0) EXPECT_FALSE(MapPictureAt(pr, kMapScales[*c.scale - 1].mapZoom).fits);
    }
    Project big;
    big.MapWidth = big.MapHeight = 16385;
    EXPECT_EQ(MapScaleNotice(big, 0.125, 2),
              "The map of 16385 x 16385 points is too large to draw at 8x: its picture would have more than "
              "268435456 pixels. It is drawn at 0.5x instead.");
    EXPECT_EQ(MapScaleStatus(2), "Map drawn at 0.5x");
}

TEST(MapRender, APictureOverTheLimitIsNeverMade) {
    Project pr;
    pr.MapWidth = pr.MapHeight = 16385;
    pr.Heights.resize(16385, 16385);
    pr.MapBitmap = common::Image32(4, 4);
    int reported = -1;
    common::Progress progress;
    progress.report = [&](int v) { reported = v; };
    ScaleBitmap(pr, progress);
    EXPECT_TRUE(pr.MapBitmap.empty());
    EXPECT_TRUE(pr.MapBitmap.pixels.empty());
    EXPECT_EQ(reported, -1); // no rows walked
    EXPECT_TRUE(pr.Heights.flat());
    // The window's picture at that scale is refused alike.
    EXPECT_TRUE(RedrawMapImage(pr, kCameraPath).empty());
}
