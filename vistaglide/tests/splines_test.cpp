/*
 * Tests the spline model. BuildCurves fits per-segment curves from the point values of each path,
 * and CurveValue, ArcLength, NearestSample, TargetAt, BankAngle, AdvanceByTime and
 * VelocityDropsToZero all read the result. The tests rebuild after every edit to the points or
 * heights, because a later edit is not seen until the curves are built again.
 */
#include "fixtures.h"
#include "model/splines.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace vistaglide;
using vgtest::addPoint;
using vgtest::cameraPath;

TEST(Splines, TwoPointsMakeTheStraightSegment) {
    Project pr;
    cameraPath(pr, {{10, 20}, {40, 60}}, 5, 3);
    BuildCurves(pr);
    ASSERT_EQ(pr.Coefs[kCameraPath].size(), 2u);
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        EXPECT_NEAR(CurveValue(pr, kCameraPath, kColX, t), 10 + 30 * t, 1e-12);
        EXPECT_NEAR(CurveValue(pr, kCameraPath, kColY, t), 20 + 40 * t, 1e-12);
        EXPECT_NEAR(CurveValue(pr, kCameraPath, kColZ, t), 5, 1e-12);
    }
    // Past the end the last segment's polynomial goes on along the line.
    EXPECT_NEAR(CurveValue(pr, kCameraPath, kColX, 1.001), 10 + 30 * 1.001, 1e-9);
    EXPECT_NEAR(CurveValue(pr, kCameraPath, kColX, -0.001), 10 - 30 * 0.001, 1e-9);
    // ArcLength over the whole path is hypot(30, 40) = 50, and BuildCurves also stores it as the
    // first point's Length.
    EXPECT_NEAR(ArcLength(pr, kCameraPath, 0, 0), 50.0, 1e-9);
    EXPECT_NEAR(pr.Paths[0].Points[0].Length, 50.0, 1e-9);
    // A parameter added after the curves were built has no curve yet.
    AddCommand(pr, "Zoom");
    AddParam(pr, 0, "Factor", 1.4);
    // Columns with no built curve read 0 until BuildCurves runs again.
    EXPECT_EQ(CurveValue(pr, kCameraPath, kFirstParamColumn, 0.5), 0.0);
}

TEST(Splines, CollinearPointsStayOnTheirLine) {
    Project pr;
    cameraPath(pr, {{0, 0}, {10, 5}, {14, 7}, {30, 15}}, 1, 1);
    BuildCurves(pr);
    // Samples run past both ends, from -0.2 to 3.2, so extrapolation must stay on the line y = x /
    // 2 too.
    for (double t = -0.2; t <= 3.2; t += 0.05)
        EXPECT_NEAR(CurveValue(pr, kCameraPath, kColY, t), CurveValue(pr, kCameraPath, kColX, t) / 2, 1e-9)
            << t;
    EXPECT_NEAR(CurveValue(pr, kCameraPath, kColX, 0), 0, 1e-12);
    EXPECT_NEAR(CurveValue(pr, kCameraPath, kColX, 3), 30, 1e-12);
}

TEST(Splines, JoinedTriangleIsAClosedLoopThroughNoPoint) {
    Project pr;
    cameraPath(pr, {{0, 0}, {30, 0}, {0, 30}}, 2, 1);
    pr.Paths[0].Joined = true;
    BuildCurves(pr);
    // Joining adds a segment back to the start, so End is 3, one per point.
    EXPECT_EQ(pr.End(kCameraPath), 3);
    for (int c : {kColX, kColY, kColZ})
        EXPECT_NEAR(CurveValue(pr, kCameraPath, c, 3.0), CurveValue(pr, kCameraPath, c, 0.0), 1e-12);
    for (int k = 0; k < 3; ++k) {
        const auto& v = pr.Paths[0].Points[k].Values;
        const double dx = CurveValue(pr, kCameraPath, kColX, k) - v[0];
        const double dy = CurveValue(pr, kCameraPath, kColY, k) - v[1];
        // Each point is missed by more than a unit, so the joined loop is smoothed rather than
        // passing through its points.
        EXPECT_GT(std::hypot(dx, dy), 1.0);
    }
    // The joined length runs back to the start; the segment lengths add up.
    const double total = ArcLength(pr, kCameraPath, 0, 0);
    double sum = 0;
    for (const auto& p : pr.Paths[0].Points)
        sum += p.Length;
    EXPECT_NEAR(total, sum, 1e-9);
    EXPECT_GT(total, 40);
}

TEST(Splines, NearestSampleWithinSixUnits) {
    Project pr;
    cameraPath(pr, {{0, 10}, {100, 10}}, 0, 1);
    BuildCurves(pr);
    auto t = NearestSample(pr, kCameraPath, 51.1, 14);
    ASSERT_TRUE(t);
    // 0.52 rather than 0.511 means the answer is a sample of t: x = 52 is 0.9 from 51.1, while x =
    // 50 is 1.1 away. The point is 4 units from the line, within six.
    EXPECT_NEAR(*t, 0.52, 1e-9);
    // A point 6.5 units from the line is beyond the six-unit reach.
    EXPECT_FALSE(NearestSample(pr, kCameraPath, 50, 16.5));
    Project one;
    cameraPath(one, {{0, 10}}, 0, 1);
    // A single point has no curve, so there is nothing to sample.
    EXPECT_FALSE(NearestSample(one, kCameraPath, 0, 10));
}

TEST(Splines, TargetModes) {
    Project pr;
    cameraPath(pr, {{10, 10}, {20, 10}, {30, 10}}, 4, 1);
    pr.Heights.ref(128, 128) = 42;
    BuildCurves(pr);
    pr.TargetMode = 0;
    // Mode 0 looks ahead to t + 0.001, and mode 1 looks behind to t - 0.001. At t = 0, mode 1
    // extrapolates to 9.99.
    EXPECT_NEAR(TargetAt(pr, 1).x, CurveValue(pr, kCameraPath, kColX, 1.001), 1e-12);
    pr.TargetMode = 1;
    EXPECT_NEAR(TargetAt(pr, 0).x, 10 - 10 * 0.001, 1e-9); // look behind at the start extrapolates
    pr.TargetMode = 2;
    Vec3 c = TargetAt(pr, 1);
    EXPECT_EQ(c.x, 128.5);
    EXPECT_EQ(c.y, 128.5);
    EXPECT_EQ(c.z, 42);
    // One target point overrides the map centre, and its values are used as given.
    addPoint(pr, kTargetPath, {5, 6, 7});
    c = TargetAt(pr, 1);
    EXPECT_EQ(c.x, 5);
    EXPECT_EQ(c.z, 7);
    addPoint(pr, kTargetPath, {5, 106, 7});
    addPoint(pr, kTargetPath, {5, 206, 7});
    addPoint(pr, kTargetPath, {5, 226, 7});
    BuildCurves(pr);
    // Camera t = 1 of End 2 maps to target t = 1.5 of End 3.
    EXPECT_NEAR(TargetAt(pr, 1).y, CurveValue(pr, kTargetPath, kColY, 1.5), 1e-12);
}

TEST(Splines, BankFollowsTheTurn) {
    Project straight;
    cameraPath(straight, {{10, 10}, {50, 10}, {90, 10}}, 4, 5);
    BuildCurves(straight);
    EXPECT_EQ(BankAngle(straight, kCameraPath, 1.0), 0.0);

    Project turn;
    cameraPath(turn, {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, 4, 5);
    BuildCurves(turn);
    const double bank = BankAngle(turn, kCameraPath, 1.5);
    EXPECT_LT(bank, 0); // a left turn banks negative
    turn.Gravity *= 2;
    // Doubling the gravity makes this bank more negative.
    EXPECT_LT(BankAngle(turn, kCameraPath, 1.5), bank);
    turn.AutoBank = false;
    EXPECT_EQ(BankAngle(turn, kCameraPath, 1.5), 0.0);
    // With a terrain scale the gravity is divided by it instead of 30.
    turn.AutoBank = true;
    turn.Gravity = 9.80665;
    turn.TerrainScale = 30.0f;
    EXPECT_DOUBLE_EQ(BankAngle(turn, kCameraPath, 1.5), bank);
}

TEST(Splines, AdvanceByTimeTravelsAtTheCurveVelocity) {
    Project pr;
    cameraPath(pr, {{0, 0}, {100, 0}}, 0, 4); // 100 units per parameter unit
    BuildCurves(pr);
    // Velocity 4 for 0.5 seconds covers 2 units, which is 0.02 of t at 100 units per parameter
    // unit. A negative time moves back.
    EXPECT_NEAR(AdvanceByTime(pr, kCameraPath, 0.5, 0.2), 0.22, 1e-4);  // 2 units ahead
    EXPECT_NEAR(AdvanceByTime(pr, kCameraPath, -0.5, 0.2), 0.18, 1e-4); // 2 units behind
    // Paths that never move in X and Y (all points in one place, or a climb
    // straight up) must not hang.
    for (double z1 : {0.0, 30.0}) {
        Project still;
        cameraPath(still, {{5, 5}, {5, 5}}, 0, 4);
        still.Paths[0].Points[1].Values[kColZ] = z1;
        BuildCurves(still);
        // Neither a path with all points in one place nor a straight climb turns in X and Y, so
        // both must give a bank of 0.
        EXPECT_EQ(BankAngle(still, kCameraPath, 0.5), 0.0);
    }
}

TEST(Splines, VelocityDropsToZero) {
    Project pr;
    cameraPath(pr, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 0, 2);
    pr.Paths[0].Points[2].Values[kColVelocity] = 0.1;
    BuildCurves(pr);
    // A velocity of 0.1 at point 2 stays above zero, while -3 makes the check report a drop to
    // zero. The curves are rebuilt before each check.
    EXPECT_FALSE(VelocityDropsToZero(pr, 2));
    pr.Paths[0].Points[2].Values[kColVelocity] = -3;
    BuildCurves(pr);
    EXPECT_TRUE(VelocityDropsToZero(pr, 2));
}
