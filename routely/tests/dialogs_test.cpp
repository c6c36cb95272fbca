/*
 * Exercises the dialog box handlers. Entry functions accept a comma as the decimal point, wrap or
 * clamp their values, and report warnings through a ScriptedPrompter whose log records the title
 * and text of each message. The field-of-view boxes convert between zoom, focal length and angle.
 * The sun is placed over a fixtures terrain from a heading and an altitude.
 */
#include "fixtures.h"
#include "routely/dialogs.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace routely;

TEST(Dialogs, VehicleCamWarningsKeepTheValue) {
    common::ScriptedPrompter p;
    EXPECT_EQ(vecaWheelBaseEntry("1", p), "1");
    EXPECT_EQ(p.log.back().text,
              "Using wheel base sizes smaller than 2 may lead to errors or incorrect banking computation.");
    EXPECT_EQ(vecaHeightEntry("0,25", p), "0.25");
    EXPECT_EQ(p.log.back().title, "Warning");
    EXPECT_EQ(vecaLengthEntry("1", p), "1");
    EXPECT_EQ(p.log.back().text, "A length less than 2 may lead to incorrect pitch computation.");
    // Values in range add nothing to the log, which the saved size shows.
    const auto n = p.log.size();
    EXPECT_EQ(vecaWheelBaseEntry("3", p), "3");
    EXPECT_EQ(vecaHeightEntry("0.5", p), "0.5");
    EXPECT_EQ(p.log.size(), n);
    EXPECT_EQ(vecaSmoothingEntry("5,80"), "5.8");
}

TEST(Dialogs, SunCloudAndCalculatorBoxes) {
    // Heading wraps into 0 to 360, so -10 becomes 350. Altitude clamps to the range -90 to 90.
    EXPECT_EQ(sunHeadingEntry("-10"), "350");
    EXPECT_EQ(sunHeadingEntry("370"), "10");
    EXPECT_EQ(sunHeadingEntry("359,5"), "359.5");
    EXPECT_EQ(sunAltitudeEntry("120"), "90");
    EXPECT_EQ(sunAltitudeEntry("-95"), "-90");
    EXPECT_EQ(sunPreviewInterval(), 92);
    EXPECT_EQ(cloudSpeedLabel(50), "50% of maximum");
    EXPECT_EQ(cloudDirectionLabel(270), "270 degrees");
    // The line starts at (50, 50) and reaches half the length argument. Heading 0 points up to
    // (50, 0), and heading 90 points right to (70, 50).
    EXPECT_EQ(cloudDirectionLineEnd(0, 100), std::make_pair(50, 0)); // up
    EXPECT_EQ(cloudDirectionLineEnd(90, 40), std::make_pair(70, 50));

    FovBoxes b;
    fovFromZoomBox(b);
    // These numbers follow fov = 2 atan(18 / focal) and zoom = focal / 18. For example, focal 36
    // gives 53.1301 degrees and zoom 2.
    EXPECT_EQ(b.focal, "25.452");
    EXPECT_EQ(b.fov, "70.5369"); // four decimals, as the scene's camera angle
    b.focal = "36";
    fovLeaveFocal(b);
    EXPECT_EQ(b.fov, "53.1301");
    b.fov = "200";
    fovLeaveFov(b);
    // The angle is capped at 179, and zoom has a floor of 0.001.
    EXPECT_EQ(b.fov, "179");
    b.focal = "36";
    fovLeaveFocal(b);
    zoomFromFocalBox(b);
    EXPECT_EQ(b.zoom, "2");
    b.zoom = "0";
    fovLeaveZoom(b);
    EXPECT_EQ(b.zoom, "0.001");
}

TEST(Dialogs, ViewSizeAndSun) {
    common::ScriptedPrompter p;
    // Each out-of-range aspect ratio is clamped with one message, so the two bad entries leave two
    // messages.
    EXPECT_EQ(aspectEntry("7", p), 5);
    EXPECT_EQ(p.log.back().text, "Aspect ratio must be between 0.5 and 5!");
    EXPECT_EQ(aspectEntry("0.2", p), 0.5);
    EXPECT_EQ(aspectEntry("1,3333", p), 1.3333);
    EXPECT_EQ(p.log.size(), 2u);
    // 250 / 1.3333 = 187.5, which is rounded to 188.
    EXPECT_EQ(viewSizeLabel(250, 1.3333), "250x188");
    fixtures::Engine e(101, 51);
    const double d = farDistance(e.r.terrain);
    // The far distance is twice the map's diagonal.
    EXPECT_NEAR(d, 2 * std::hypot(101, 51), 1e-12);
    // Altitude 90: straight above the middle of the map.
    const Vec3 top = sunLightPosition(0, 90, e.r.terrain);
    EXPECT_NEAR(top.x, 50, 1e-9);
    EXPECT_NEAR(top.y, 25, 1e-9);
    EXPECT_NEAR(top.z, d - 100, 1e-9);
    // On the horizon at heading 0 the sun stands at the smaller picture rows (north).
    const Vec3 north = sunLightPosition(0, 0, e.r.terrain);
    EXPECT_NEAR(north.y, 25 - (d - 100), 1e-9);
    EXPECT_NEAR(north.z, 0, 1e-9);
}
