/*
 * Checks the B-spline camera curve. BuildCurveTable turns a 1-based point list into control
 * vertices, and EvalCurve samples the curve at a parameter whose whole values fall on the points.
 * The fast vertex solve must equal, bit for bit, SolveControlVerticesFull followed by
 * AddEndVertices on a copy of the same table. SegmentLengths, Bearing and BSpline_Blend are
 * checked against hand-worked values.
 */
#include "routely/curves.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace routely;

namespace {

// Slot 0 stays default-constructed, so element i of v lands at index i + 1, the layout the curve
// functions read. z becomes the height.
std::vector<PathPoint> path(const std::vector<Vec3>& v) {
    std::vector<PathPoint> pts(v.size() + 1);
    for (std::size_t i = 0; i < v.size(); ++i) {
        pts[i + 1].x = v[i].x;
        pts[i + 1].y = v[i].y;
        pts[i + 1].height = v[i].z;
    }
    return pts;
}

// Gives repeatable, irregular points: x = 7i mod 50, y = 13i mod 37, and z between 5 and 15.
std::vector<Vec3> wiggle(int n) {
    std::vector<Vec3> v;
    for (int i = 0; i < n; ++i)
        v.push_back({double(i * 7 % 50), double((i * 13) % 37), 10 + 5 * std::sin(i * 0.7)});
    return v;
}

} // namespace

TEST(Curves, TwoPointPathIsAStraightLineWithLinearHeights) {
    auto pts = path({{0, 0, 10}, {10, 20, 30}});
    for (bool looping : {false, true}) {
        CurveTable t;
        BuildCurveTable(pts, 2, looping, t);
        for (float u : {1.0f, 1.25f, 1.5f, 2.0f}) {
            Vec3 p = EvalCurve(t, 2, u, looping);
            // A looping two-point path closes back on point 1, so u = 2 gives the start. Otherwise
            // u = 1.25 gives d = 0.25, which is the point (2.5, 5, 15).
            const double d = looping && u == 2.0f ? 0.0 : u - 1.0;
            EXPECT_DOUBLE_EQ(p.x, 10 * d);
            EXPECT_DOUBLE_EQ(p.y, 20 * d);
            EXPECT_DOUBLE_EQ(p.z, 10 + 20 * d);
        }
    }
}

TEST(Curves, ThreeEqualPointsHoldTheirVerticesWithoutOvershoot) {
    // Points 3, 4 and 5 coincide at (20, 0, 50).
    auto pts = path({{0, 0, 0}, {10, 0, 50}, {20, 0, 50}, {20, 0, 50}, {20, 0, 50}, {30, 0, 0}});
    CurveTable t;
    BuildCurveTable(pts, 6, false, t);
    // Identity rows: the three vertices are the point itself.
    for (int i = 3; i <= 5; ++i) {
        EXPECT_EQ(t.nodes[i].ctrl.x, 20) << i;
        EXPECT_EQ(t.nodes[i].ctrl.z, 50) << i;
    }
    for (int i = 3; i <= 5; ++i)
        EXPECT_EQ(EvalCurve(t, 6, float(i), false).x, 20);
    // The approach does not fly past the resting place, and between the
    // equal points the curve stays close to them.
    for (float u = 1.0f; u <= 4.0f; u += 0.0625f)
        EXPECT_LE(EvalCurve(t, 6, u, false).x, 20 + 1e-9) << u;
    // The bound is one sixth of the distance from node 2's vertex to the resting point.
    const double pull = std::hypot(t.nodes[2].ctrl.x - 20, t.nodes[2].ctrl.z - 50) / 6;
    for (float u = 3.0f; u <= 4.0f; u += 0.0625f) {
        const Vec3 p = EvalCurve(t, 6, u, false);
        EXPECT_LE(std::hypot(p.x - 20, p.z - 50), pull + 1e-9) << u;
    }
}

TEST(Curves, WholeParametersGiveTheControlPointsExactly) {
    const auto v = wiggle(12);
    auto pts = path(v);
    for (bool looping : {false, true}) {
        CurveTable t;
        BuildCurveTable(pts, 12, looping, t);
        for (int i = 1; i <= 12; ++i) {
            Vec3 p = EvalCurve(t, 12, float(i), looping);
            // The check is exact equality: whole parameters must reproduce the input values with
            // no rounding.
            EXPECT_EQ(p.x, v[i - 1].x);
            EXPECT_EQ(p.y, v[i - 1].y);
            EXPECT_EQ(p.z, v[i - 1].z);
        }
        // Just off a whole parameter the spline passes close to the point.
        Vec3 q = EvalCurve(t, 12, 5.0001f, looping);
        EXPECT_NEAR(q.x, v[4].x, 0.01);
        EXPECT_NEAR(q.z, v[4].z, 0.01);
    }
    // A looping path closes: the last segment ends at point 1 again.
    CurveTable t;
    BuildCurveTable(pts, 12, true, t);
    Vec3 end = EvalCurve(t, 12, 12.9999f, true);
    EXPECT_NEAR(end.x, v[0].x, 0.01);
}

TEST(Curves, LinearSolverGivesTheVerticesOfTheFullElimination) {
    for (int n : {3, 4, 17, 60}) {
        for (bool looping : {false, true}) {
            auto v = wiggle(n);
            // v[8] to v[10] are path points 9 to 11; making them equal gives identity rows in the
            // middle.
            if (n >= 17) v[8] = v[9] = v[10]; // identity rows in the middle
            auto pts = path(v);
            CurveTable fast, full;
            BuildCurveTable(pts, n, looping, fast);
            // full starts from a copy of fast's table, so only the solve and the end vertices can
            // differ. The comparison covers nodes 0 to n + 1.
            full = fast;
            SolveControlVerticesFull(full);
            AddEndVertices(full);
            for (int i = 0; i <= fast.n + 1; ++i) {
                EXPECT_EQ(fast.nodes[i].ctrl.x, full.nodes[i].ctrl.x) << n << " " << i;
                EXPECT_EQ(fast.nodes[i].ctrl.y, full.nodes[i].ctrl.y) << n << " " << i;
                EXPECT_EQ(fast.nodes[i].ctrl.z, full.nodes[i].ctrl.z) << n << " " << i;
            }
        }
    }
}

TEST(Curves, LoopingPathsBeyond333PointsAreHandled) {
    auto pts = path(wiggle(1000));
    CurveTable t;
    BuildCurveTable(pts, 1000, true, t);
    // A looping table of 1000 points holds 3000 nodes. SegmentLengths gives 1002 entries, and the
    // closing segment at index 1000 has a positive length.
    EXPECT_EQ(t.n, 3000);
    Vec3 p = EvalCurve(t, 1000, 500.5f, true);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
    auto len = SegmentLengths(t, 1000, true, 10);
    EXPECT_EQ(len.size(), 1002u);
    EXPECT_GT(len[1000], 0);
}

TEST(Curves, SegmentLengthsOfAStraightPath) {
    auto pts = path({{0, 0, 0}, {3, 4, 0}, {6, 8, 0}, {9, 12, 0}});
    CurveTable t;
    BuildCurveTable(pts, 4, false, t);
    // Each step is a 3-4-5 triangle, so every segment measures 5.
    auto len = SegmentLengths(t, 4, false, 10);
    for (int m = 1; m <= 3; ++m)
        EXPECT_NEAR(len[m], 5, 1e-9);
}

TEST(Curves, BearingIsClockwiseFromNorth) {
    struct Case {
        double dx, dy, expected;
    };
    const Case cases[] = {{0, 1, 0},    {1, 1, kPi / 4},       {1, 0, kPi / 2},      {1, -1, 3 * kPi / 4},
                          {0, -1, kPi}, {-1, -1, 5 * kPi / 4}, {-1, 0, 3 * kPi / 2}, {-1, 1, 7 * kPi / 4},
                          {0, 0, 0}};
    // Bearing is 0 along +y and grows clockwise, reaching π/2 at +x. A zero displacement gives 0.
    for (const Case& c : cases)
        EXPECT_NEAR(Bearing(5, 5, 5 + c.dx, 5 + c.dy), c.expected, 1e-12) << c.dx << "," << c.dy;
}

TEST(Curves, BlendWeightsSumToOne) {
    for (double t : {0.0, 0.3, 0.5, 0.9}) {
        const double o = 1 - t;
        EXPECT_NEAR(BSpline_Blend(1, 1, 1, 1, t, t * t, t * t * t, o * o * o), 1, 1e-15);
    }
    // At t = 0 the second vertex carries four sixths of the weight, so a 6 there alone yields 4.
    EXPECT_NEAR(BSpline_Blend(0, 6, 0, 0, 0, 0, 0, 1), 4, 1e-15);
}
