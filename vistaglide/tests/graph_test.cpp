#include "fixtures.h"
#include "model/graph.h"
#include "model/splines.h"
#include <algorithm>
#include <gtest/gtest.h>

using namespace vistaglide;
using vgtest::addPoint;

namespace {

constexpr int W = 406, H = 200;

// Five camera points along x with rising velocity.
void fivePoints(Project& pr) {
    for (int k = 0; k < 5; ++k)
        addPoint(pr, kCameraPath, {20.0 + 40 * k, 50, 10.0 + 5 * k, 4.0 + k});
    BuildCurves(pr);
}

} // namespace

TEST(ParamGraph, KindsAndColumns) {
    Project pr;
    AddCommand(pr, "Zoom");
    AddParam(pr, 0, "Factor", 1.4);
    AddCommand(pr, "Fog");
    AddParam(pr, 1, "Near", 0);
    AddParam(pr, 1, "Far", 0);
    EXPECT_EQ(GraphKinds(pr), (std::vector<std::string>{"Height", "Velocity", kGraphSeparator,
                                                        "Zoom (Factor)", "Fog (Near)", "Fog (Far)"}));
    EXPECT_EQ(GraphColumn(0), kColZ);
    EXPECT_EQ(GraphColumn(1), kColVelocity);
    EXPECT_EQ(GraphColumn(2), -1);
    EXPECT_EQ(GraphColumn(5), 6);
    EXPECT_TRUE(GraphKindUsable(pr, kCameraPath, 5));
    EXPECT_FALSE(GraphKindUsable(pr, kCameraPath, 6)); // no such parameter any more
    EXPECT_FALSE(GraphKindUsable(pr, kCameraPath, 2));
    EXPECT_TRUE(GraphKindUsable(pr, kTargetPath, 0));
    EXPECT_FALSE(GraphKindUsable(pr, kTargetPath, 1));
    EXPECT_FALSE(GraphKindUsable(pr, kTargetPath, 3));
}

TEST(ParamGraph, ZoomButtons) {
    Project pr;
    fivePoints(pr);
    auto select = [&](std::vector<int> idx) {
        for (auto& p : pr.Paths[0].Points)
            p.Selected = false;
        for (int i : idx)
            pr.Paths[0].Points[static_cast<std::size_t>(i)].Selected = true;
    };
    struct Case {
        std::vector<int> selected;
        GraphZoom want;
    };
    for (const Case& c : {Case{{1, 3}, {1, 3}}, Case{{2}, {1, 3}}, Case{{4}, {2, 4}}, Case{{0}, {0, 2}},
                          Case{{}, {0, 2}}, Case{{0, 4}, {0, 4}}}) {
        select(c.selected);
        EXPECT_EQ(GraphZoomIn(pr, kCameraPath), c.want) << c.selected.size();
    }
    // Two points: the last point frames the whole path.
    Project two;
    addPoint(two, kCameraPath, {0, 0, 0, 1}, true);
    addPoint(two, kCameraPath, {9, 0, 0, 1});
    EXPECT_EQ(GraphZoomIn(two, kCameraPath), (GraphZoom{0, 1}));
    two.Paths[0].Points[0].Selected = false;
    two.Paths[0].Points[1].Selected = true;
    EXPECT_EQ(GraphZoomIn(two, kCameraPath), (GraphZoom{0, 1}));

    EXPECT_EQ(GraphScrollLeft({1, 3}), (GraphZoom{0, 2}));
    EXPECT_EQ(GraphScrollLeft({0, 2}), (GraphZoom{0, 2}));
    EXPECT_EQ(GraphScrollLeft({0, 0}), (GraphZoom{0, 0}));
    EXPECT_EQ(GraphScrollRight({1, 3}, 5), (GraphZoom{2, 4}));
    EXPECT_EQ(GraphScrollRight({2, 4}, 5), (GraphZoom{2, 4}));
    EXPECT_EQ(GraphScrollRight({0, 0}, 5), (GraphZoom{0, 0}));
    // A range left behind by deleted points shows the whole path.
    EXPECT_EQ(GraphValidZoom({2, 4}, 4), (GraphZoom{0, 0}));
    EXPECT_EQ(GraphValidZoom({2, 4}, 5), (GraphZoom{2, 4}));
}

TEST(ParamGraph, LayoutRangeAndHandles) {
    Project pr;
    fivePoints(pr);
    GraphLayout range;
    GraphPicture pic = DrawGraph(pr, kCameraPath, kGraphVelocityKind, {}, W, H, true, range);
    ASSERT_TRUE(pic.drawn);
    const GraphLayout& L = pic.layout;
    // The velocity runs 4 .. 8 along the points; margins of 2.
    EXPECT_DOUBLE_EQ(L.min, 2.0);
    EXPECT_DOUBLE_EQ(L.max, 10.0);
    EXPECT_EQ(L.yOf(L.min), H);
    EXPECT_EQ(L.yOf(L.max), 0);
    ASSERT_EQ(pic.handles.size(), 5u);
    EXPECT_EQ(pic.handles.front().x, 3);
    EXPECT_EQ(pic.handles.back().x, W - 3);
    EXPECT_TRUE(pic.handles.front().circle);
    EXPECT_TRUE(pic.handles.back().circle);
    EXPECT_FALSE(pic.handles[2].circle);
    // Evenly spaced points lie evenly along the width.
    EXPECT_NEAR(pic.handles[2].x, W / 2, 2);
    EXPECT_EQ(pic.handles[1].y, L.yOf(5.0));
    EXPECT_EQ(pic.handles.front().fill, 0x00FF00u);
    EXPECT_EQ(pic.handles[1].fill, 0xFFFF00u);
    EXPECT_EQ(pic.handles.back().fill, 0xFFFFFFu);
    // The zero line is lime; the curve ends at the right end.
    EXPECT_EQ(std::count_if(pic.lines.begin(), pic.lines.end(),
                            [](const GraphLine& l) { return l.ink == GraphInk::Lime; }),
              1);
    EXPECT_EQ(pic.lines.back().x1, W - 3);
    // Every drawn point of the curve lies inside the graph.
    for (const GraphLine& l : pic.lines) {
        if (l.ink != GraphInk::Black) continue;
        EXPECT_GE(l.y1, 0);
        EXPECT_LE(l.y1, H);
    }

    // A hot, selected point.
    pr.Paths[0].Points[1].Selected = true;
    EXPECT_TRUE(GraphHitTest(pr, kCameraPath, pic, pic.handles[1].x + 3, pic.handles[1].y - 2));
    EXPECT_EQ(pr.Paths[0].Points[1].Hot, 1);
    EXPECT_FALSE(GraphHitTest(pr, kCameraPath, pic, pic.handles[1].x + 3, pic.handles[1].y - 2));
    pic = DrawGraph(pr, kCameraPath, kGraphVelocityKind, {}, W, H, true, range);
    EXPECT_EQ(pic.handles[1].fill, 0xAAAAFFu);
    EXPECT_EQ(pic.handles[1].half, 4);
    // Six pixels away is too far: nothing is hot.
    EXPECT_TRUE(GraphHitTest(pr, kCameraPath, pic, pic.handles[1].x + 6, pic.handles[1].y));
    EXPECT_EQ(pr.Paths[0].Points[1].Hot, 0);
}

TEST(ParamGraph, HeightGraphTakesTheTerrainAndWater) {
    Project pr;
    fivePoints(pr);
    for (int x = 0; x < 257; ++x)
        pr.Heights.ref(x, 50) = x < 100 ? 0 : 40; // a cliff under the path from x = 100
    pr.MinHeight = -30;
    pr.MaxHeight = 90;
    pr.WaterLevel = 5;
    GraphLayout range;
    GraphPicture pic = DrawGraph(pr, kCameraPath, kGraphHeightKind, {}, W, H, false, range);
    // Path heights 10 .. 30, terrain 0 .. 40.
    EXPECT_DOUBLE_EQ(pic.layout.min, -2);
    EXPECT_DOUBLE_EQ(pic.layout.max, 42);
    auto count = [&](GraphInk ink) {
        return std::count_if(pic.lines.begin(), pic.lines.end(),
                             [&](const GraphLine& l) { return l.ink == ink; });
    };
    EXPECT_EQ(count(GraphInk::Blue), 1); // water above the bottom of the range
    EXPECT_GT(count(GraphInk::Lime), 10);
    EXPECT_GT(count(GraphInk::Red), 0); // the path runs into the cliff
    EXPECT_GT(count(GraphInk::Black), 0);
    // Scaled to the whole terrain.
    pic = DrawGraph(pr, kCameraPath, kGraphHeightKind, {}, W, H, true, range);
    EXPECT_DOUBLE_EQ(pic.layout.min, -32);
    EXPECT_DOUBLE_EQ(pic.layout.max, 92);
    EXPECT_EQ(count(GraphInk::Blue), 1);
    pr.WaterLevel = -1000;
    pic = DrawGraph(pr, kCameraPath, kGraphHeightKind, {}, W, H, true, range);
    EXPECT_EQ(count(GraphInk::Blue), 0);
}

TEST(ParamGraph, EmptyTargetKindsAndShortPaths) {
    Project pr;
    fivePoints(pr);
    addPoint(pr, kTargetPath, {5, 5, 5});
    addPoint(pr, kTargetPath, {50, 5, 8});
    BuildCurves(pr);
    GraphLayout range;
    // The target path has no velocity.
    GraphPicture pic = DrawGraph(pr, kTargetPath, kGraphVelocityKind, {}, W, H, true, range);
    EXPECT_FALSE(pic.drawn);
    EXPECT_TRUE(pic.lines.empty());
    EXPECT_TRUE(pic.handles.empty());
    pic = DrawGraph(pr, kTargetPath, kGraphHeightKind, {}, W, H, false, range);
    EXPECT_TRUE(pic.drawn);
    EXPECT_EQ(pic.handles.size(), 2u);
    // One point: the range stays as it was, nothing is drawn.
    const double min = pic.layout.min, max = pic.layout.max;
    pr.Paths[1].Points.pop_back();
    BuildCurves(pr);
    pic = DrawGraph(pr, kTargetPath, kGraphHeightKind, {}, W, H, false, range);
    EXPECT_TRUE(pic.drawn);
    EXPECT_TRUE(pic.handles.empty());
    EXPECT_EQ(pic.layout.min, min);
    EXPECT_EQ(pic.layout.max, max);
    // Its strip still numbers the point, at the end, with the preview marker.
    StripPicture strip = LayoutStrip(pic.layout, 0.0);
    ASSERT_EQ(strip.marks.size(), 1u);
    EXPECT_EQ(strip.marks[0].label, "0");
    EXPECT_EQ(strip.marks[0].x, W - 3);
    EXPECT_EQ(strip.markerX, W - 3);
    // No point, no numbers.
    pr.Paths[1].Points.clear();
    pic = DrawGraph(pr, kTargetPath, kGraphHeightKind, {}, W, H, false, range);
    EXPECT_TRUE(LayoutStrip(pic.layout, 0.0).marks.empty());
}

TEST(ParamGraph, ZoomedJoinedPathEndsAtItsLastShownPoint) {
    Project pr;
    fivePoints(pr);
    pr.Paths[0].Joined = true;
    pr.Paths[0].Points[2].Values[kColVelocity] = 40;
    BuildCurves(pr);
    GraphLayout range;
    GraphPicture pic = DrawGraph(pr, kCameraPath, kGraphVelocityKind, {2, 4}, W, H, false, range);
    const GraphLayout& L = pic.layout;
    EXPECT_EQ(L.rangeEnd, 4);
    EXPECT_EQ(pic.lines.back().x1, W - 3);
    EXPECT_EQ(pic.lines.back().y1, L.yOf(CurveValue(pr, 0, kColVelocity, 4.0)));
    EXPECT_NE(pic.lines.back().y1, L.yOf(CurveValue(pr, 0, kColVelocity, 0.0)));
    ASSERT_EQ(pic.handles.size(), 3u);
    EXPECT_EQ(pic.handles.front().index, 2);
    EXPECT_FALSE(pic.handles.front().circle);
    EXPECT_FALSE(pic.handles.back().circle); // zoomed: the last point is a square

    // The strip of the zoomed graph: 2, 3 and 4 at the end.
    StripPicture strip = LayoutStrip(L, 3.5);
    ASSERT_EQ(strip.marks.size(), 3u);
    EXPECT_EQ(strip.marks[0].label, "2");
    EXPECT_EQ(strip.marks[0].x, 3);
    EXPECT_EQ(strip.marks[2].label, "4");
    EXPECT_EQ(strip.marks[2].x, W - 3);
    ASSERT_TRUE(strip.markerX);
    EXPECT_GT(*strip.markerX, strip.marks[1].x);
    EXPECT_LT(*strip.markerX, W - 3);
    EXPECT_FALSE(LayoutStrip(L, 1.5).markerX); // left of the zoom range

    // The whole joined path: its right end is the return to point 0.
    pic = DrawGraph(pr, kCameraPath, kGraphVelocityKind, {}, W, H, false, range);
    strip = LayoutStrip(pic.layout, 4.5);
    ASSERT_EQ(strip.marks.size(), 6u);
    EXPECT_EQ(strip.marks[4].label, "4");
    EXPECT_EQ(strip.marks[5].label, "0");
    ASSERT_TRUE(strip.markerX);
    EXPECT_GT(*strip.markerX, strip.marks[4].x);
}

TEST(ParamGraph, StripPressGivesThePreviewPosition) {
    Project pr;
    fivePoints(pr);
    GraphLayout range;
    GraphPicture pic = DrawGraph(pr, kCameraPath, kGraphHeightKind, {}, W, H, false, range);
    const GraphLayout& L = pic.layout;
    EXPECT_FALSE(StripPosition(L, 2));
    EXPECT_FALSE(StripPosition(L, W - 3));
    EXPECT_DOUBLE_EQ(*StripPosition(L, 3), 0.0);
    // Pressing where the strip shows a position gives that position back.
    for (double q : {0.5, 1.0, 2.25, 3.9}) {
        const StripPicture s = LayoutStrip(L, q);
        ASSERT_TRUE(s.markerX) << q;
        EXPECT_NEAR(*StripPosition(L, *s.markerX), q, 0.02) << q;
    }
    // The open path's end: the last point's number and the marker at q = End.
    const StripPicture s = LayoutStrip(L, 4.0);
    EXPECT_EQ(s.marks.back().label, "4");
    EXPECT_EQ(s.markerX, W - 3);
}

TEST(GraphLabels, RangeLabelsStayShort) {
    struct Case {
        double v;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "0.00"}, Case{-21.5, "-21.50"}, Case{123456.789, "123456.79"}, Case{1e300, "1E300"},
          Case{-2.5e12, "-2.5E12"}, Case{0.001, "1E-3"}, Case{-1e-300, "-1E-300"}}) {
        EXPECT_EQ(GraphRangeLabel(c.v), c.text) << c.v;
        EXPECT_LE(GraphRangeLabel(c.v).size(), 12u) << c.v;
    }
}
