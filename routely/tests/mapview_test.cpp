// The map picture, the path overlay and the height graph drawn by the core.
#include "common/rounding.h"
#include "fixtures.h"
#include "routely/mapview.h"
#include "routely/preview2d.h"

#include <gtest/gtest.h>

using namespace routely;

namespace {

int count(const common::Image32& img, std::uint32_t colour) {
    int n = 0;
    for (std::uint32_t p : img.pixels)
        n += p == colour;
    return n;
}

} // namespace

TEST(MapGeometry, PictureSizesAndTheHalfViewRule) {
    struct Case {
        MapView view;
        int width, height;
        double marker;
    } cases[] = {
        {MapView::Normal, 257, 201, 3}, {MapView::Double, 365, 286, 2.1}, {MapView::Half, 181, 141, 4.29}};
    for (const Case& c : cases) {
        const MapGeometry g = MapGeometry::of(256, 200, c.view);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_DOUBLE_EQ(g.sx, c.width / 257.0); // at normal size one pixel per grid point
        EXPECT_EQ(markerRadius(c.view), c.marker);
        // Every grid point is found again under its own pixel, and the
        // margin belongs to the edge.
        for (int x : {0, 1, 100, 256})
            EXPECT_EQ(g.columnAt(g.pixelX(x)), x);
        EXPECT_EQ(g.columnAt(g.width + 50), 256);
        EXPECT_EQ(g.rowAt(-3), 0);
    }
    Terrain t;
    struct Size {
        int w, h;
        bool half;
    } sizes[] = {{352, 200, true}, {351, 601, false}, {351, 602, true}, {257, 257, false}};
    for (const Size& s : sizes) {
        t.mapMaxX = s.w - 1;
        t.mapMaxY = s.h - 1;
        EXPECT_EQ(needsHalfView(t), s.half) << s.w << "x" << s.h;
    }
}

TEST(MapPainting, GreysReliefAndWater) {
    // Elevation = x * 1000; row y = 0 is the south.
    fixtures::Engine e(33, 17, [](int x, int) { return x * 1000; });
    const Terrain& t = e.r.terrain;
    const MapGeometry g = MapGeometry::of(t, MapView::Normal);
    common::Image32 img;
    ReliefLight flat;
    flat.on = false;
    paintTerrain(t, kNoWater, flat, g, img);
    ASSERT_EQ(img.width, g.width);
    auto pixelAt = [&](int x, int row) {
        return img.at(static_cast<int>(common::roundHalfEven(g.pixelX(x))),
                      static_cast<int>(common::roundHalfEven(g.pixelY(row))));
    };
    const double span = 32 * 1000;
    for (int x : {0, 7, 32}) {
        const int grey = static_cast<int>(common::roundHalfEven(x * 1000 * (235 / span) + 20));
        EXPECT_EQ(pixelAt(x, 5), common::makeRgb(grey, grey, grey)) << x;
    }
    // At normal size every grid point is one pixel: pixel column i shows
    // grid column i, none twice, none left out.
    ASSERT_EQ(img.width, 33);
    for (int i = 0; i < img.width; ++i) {
        const int grey = static_cast<int>(common::roundHalfEven(i * 1000 * (235 / span) + 20));
        EXPECT_EQ(img.at(i, 5), common::makeRgb(grey, grey, grey)) << i;
    }

    // With the light from the east neighbour (dx 1) every point is one step
    // lower than its light neighbour: darker by round(1000 * 20 / span * 50).
    paintTerrain(t, kNoWater, lightOffset(1, 1), g, img);
    const int shade = static_cast<int>(common::roundHalfEven(-1000 * (20 / span * 50)));
    const int grey7 = static_cast<int>(common::roundHalfEven(7 * 1000 * (235 / span) + 20)) + shade;
    EXPECT_EQ(pixelAt(7, 5), common::makeRgb(grey7, grey7, grey7));
    // The east edge has itself as neighbour.
    EXPECT_EQ(pixelAt(32, 5), common::makeRgb(255, 255, 255));

    // A height equal to the water level is water: v = min(o / 2, 80).
    paintTerrain(t, t.heightAt(7, 5), flat, g, img);
    const int o = static_cast<int>(common::roundHalfEven(7 * 1000 * (235 / span) + 20));
    const int v = std::min(o / 2, 80);
    EXPECT_EQ(pixelAt(7, 5), common::makeRgb(v, 2 * v, 153 + v));
    EXPECT_EQ(common::redOf(pixelAt(8, 5)), common::greenOf(pixelAt(8, 5)));
}

TEST(MapPainting, OneHeightAndANegativeScale) {
    fixtures::Engine flat(9, 9);
    common::Image32 img;
    const MapGeometry g = MapGeometry::of(flat.r.terrain, MapView::Half);
    paintTerrain(flat.r.terrain, kNoWater, lightOffset(2, 4), g, img);
    EXPECT_EQ(img.at(1, 1), common::makeRgb(128, 128, 128));

    // A negative scale: the greatest height is the smallest elevation, and it
    // is still painted brightest.
    suitetest::TempDir dir;
    suitetest::writeBytes(dir.file("n.ter"),
                          fixtures::terrainFile(9, 9, -64, 0, [](int x, int) { return x * 100; }));
    common::ScriptedPrompter p;
    Routely r(p);
    ASSERT_TRUE(r.loadTerrain(dir.file("n.ter")));
    ReliefLight off;
    off.on = false;
    const MapGeometry g2 = MapGeometry::of(r.terrain, MapView::Normal);
    paintTerrain(r.terrain, kNoWater, off, g2, img);
    EXPECT_EQ(img.at(0, 2), common::makeRgb(255, 255, 255));
    EXPECT_EQ(common::redOf(img.at(static_cast<int>(g2.pixelX(8)), 2)), 20);
}

TEST(PathOverlay, UnderGroundPiecesAreRedAndMarkersShowStartEndAndSelection) {
    fixtures::Engine e(65, 65);
    OverlayStyle s;
    const MapGeometry g = MapGeometry::of(e.r.terrain, MapView::Normal);
    common::Image32 base(g.width, g.height, 0xFF808080u);

    e.addCam(10, 10, 5);
    e.addCam(50, 10, 5);
    common::Image32 img = base;
    drawPathOverlay(img, g, e.r, s);
    EXPECT_GT(count(img, mapcolour::kPath), 20);
    EXPECT_EQ(count(img, mapcolour::kUnder), 0);
    EXPECT_EQ(img.at(static_cast<int>(g.pixelX(10)), static_cast<int>(g.pixelOfY(10))), mapcolour::kStart);
    EXPECT_EQ(img.at(static_cast<int>(g.pixelX(50)), static_cast<int>(g.pixelOfY(10))), mapcolour::kEnd);

    // Exactly at ground height already counts as under.
    e.r.cam[2].height = 0;
    e.r.selected = 1;
    e.r.UpdateCurves();
    img = base;
    drawPathOverlay(img, g, e.r, s);
    EXPECT_GT(count(img, mapcolour::kUnder), 0);
    EXPECT_EQ(img.at(static_cast<int>(g.pixelX(10)), static_cast<int>(g.pixelOfY(10))), mapcolour::kSelected);

    // The other path in orange, only while overlaying.
    e.r.useLookAt = true;
    e.addLook(30, 40, 3);
    img = base;
    drawPathOverlay(img, g, e.r, s);
    EXPECT_GT(count(img, mapcolour::kOther), 0);
    s.overlayOther = false;
    img = base;
    drawPathOverlay(img, g, e.r, s);
    EXPECT_EQ(count(img, mapcolour::kOther), 0);
}

TEST(HeightGraph, ExtentClickIndexAndDrawing) {
    fixtures::Engine e(65, 65);
    e.addCam(10, 10, 5);
    EXPECT_FALSE(heightGraphExtent(e.r).valid());
    EXPECT_EQ(heightGraphListIndex(e.r, 200, 50), -1);
    e.addCam(20, 20, 25);
    e.addCam(30, 10, 15);
    const GraphExtent x = heightGraphExtent(e.r);
    EXPECT_EQ(x.top, 35);
    EXPECT_EQ(x.bottom, -5);
    EXPECT_EQ(x.samples, 20);
    // 200 pixels for 20 samples: sample h at pixel 10 h.
    struct Click {
        double px;
        int index;
    } clicks[] = {{0, 0}, {50, 0}, {60, 1}, {150, 1}, {160, 2}, {199, 2}, {400, 2}};
    for (const Click& c : clicks)
        EXPECT_EQ(heightGraphListIndex(e.r, 200, c.px), c.index) << c.px;
    e.r.isLooping = true;
    e.r.UpdateCurves();
    EXPECT_EQ(heightGraphExtent(e.r).samples, 30);
    EXPECT_EQ(heightGraphListIndex(e.r, 300, 290), 0); // past the end: the first point

    common::Image32 img(300, 120);
    paintHeightGraph(img, e.r);
    EXPECT_GT(count(img, mapcolour::kGraphPath), 50);
    EXPECT_GT(count(img, mapcolour::kGraphGround), 50);
    EXPECT_GT(count(img, mapcolour::kNormal), 0);
}

// The first and last control points' markers are as whole as the ones
// between, also for the highest and the lowest point, at every graph size.
TEST(HeightGraph, EndMarkersAreDrawnWhole) {
    fixtures::Engine e(65, 65);
    e.addCam(10, 10, 60); // highest, first
    e.addCam(20, 20, 30);
    e.addCam(30, 30, 30);
    e.addCam(40, 10, 0); // lowest, last
    for (const auto& [w, h] : {std::pair{278, 120}, std::pair{160, 60}, std::pair{900, 500}}) {
        common::Image32 img(w, h);
        paintHeightGraph(img, e.r);
        // Marker pixels in the left, middle and right thirds of the picture.
        int left = 0, middle = 0, right = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (img.pixels[static_cast<std::size_t>(y) * w + x] != mapcolour::kNormal) continue;
                (x < w / 4 ? left : x > w - w / 4 ? right : middle)++;
            }
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        ASSERT_GT(middle, 0);
        // Two markers in the middle, one at each end.
        EXPECT_NEAR(left, middle / 2.0, middle / 8.0 + 1);
        EXPECT_NEAR(right, middle / 2.0, middle / 8.0 + 1);
    }
}

TEST(PathOverlay, PreviewCameraIsDrawnInGridUnits) {
    const MapGeometry g = MapGeometry::of(99, 99, MapView::Double);
    common::Image32 img(g.width, g.height, 0xFF808080u);
    CameraOverlay o;
    o.cameraX = 40;
    o.cameraRow = 60;
    o.iconRadius = 2;
    o.lines.push_back({40, 60, 40, 10, 0xFFFFFF00u, 1, false});
    drawCameraOverlay(img, g, o);
    EXPECT_EQ(img.at(static_cast<int>(g.pixelX(40)), static_cast<int>(g.pixelY(60))), 0xFFFF0000u);
    EXPECT_EQ(img.at(static_cast<int>(common::roundHalfEven(g.pixelX(40))), static_cast<int>(g.pixelY(20))),
              0xFFFFFF00u);
    EXPECT_GT(count(img, 0xFFFFFF00u), 60); // 50 grid units at 1.4 pixels each
}
