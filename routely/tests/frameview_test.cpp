// What a frame of the 3-D view looks at, and the camera of the 2-D preview.
#include "common/bmp.h"
#include "fixtures.h"
#include "routely/framerate.h"
#include "routely/model3d.h"
#include "routely/preview2d.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace routely;

TEST(FrameView, CameraTargetPerspectiveAndLight) {
    fixtures::Engine e(65, 65);
    const Terrain& t = e.r.terrain;
    // Camera at terrain (10, 20) = row 44, looking east at the same height.
    FrameView v = frameView({10, 44, 5}, {30, 20, 5}, 0, 1, 0, -180, 1.3333, t);
    EXPECT_DOUBLE_EQ(v.centre.y, 44);
    EXPECT_NEAR(v.up.x, 0, 1e-12);
    EXPECT_NEAR(v.up.y, 0, 1e-12);
    EXPECT_NEAR(v.up.z, 1, 1e-12);
    EXPECT_NEAR(v.fovy, 90, 1e-9);
    EXPECT_DOUBLE_EQ(v.aspect, -1.3333);
    EXPECT_DOUBLE_EQ(v.zNear, 0.4);
    EXPECT_NEAR(v.zFar, 2 * std::hypot(65.0, 65.0), 1e-9);
    EXPECT_FALSE(v.sun);
    EXPECT_EQ(v.light, (std::array<double, 4>{32, 32, 1000, 0}));
    // A bank tilts the up vector sideways; a target below pitches it.
    FrameView banked = frameView({10, 44, 5}, {30, 20, 5}, 0.3, 1, 0, -180, 1, t);
    EXPECT_GT(std::abs(banked.up.y), 0.2);
    FrameView down = frameView({10, 44, 20}, {30, 20, 0}, 0, 1, 0, -180, 1, t);
    EXPECT_GT(std::abs(down.up.x), 0.3);
    // With sun movement the light is the sun's direction, and the sun is drawn.
    FrameView sun = frameView({10, 44, 5}, {30, 20, 5}, 0, 1.414, 90, 30, 1, t);
    EXPECT_TRUE(sun.sun);
    EXPECT_GT(sun.sunPos.z, 0);
    EXPECT_EQ(sun.light[3], 0);
    EXPECT_DOUBLE_EQ(sun.light[0], sun.sunPos.x);
}

TEST(FrameView, PreviewOverlayFollowsTheVisualisationOptions) {
    FrameInfo f;
    f.camera = {50, 30, 10};
    f.target = {60.4, 30.6, 10};
    f.heading = 0; // east
    f.zoom = 1;    // half field of view 45 degrees
    VisOptions vis;
    CameraOverlay o = previewOverlay(f, vis, 100, true);
    EXPECT_DOUBLE_EQ(o.cameraX, 50);
    EXPECT_DOUBLE_EQ(o.cameraRow, 70);
    EXPECT_EQ(o.iconRadius, 2);
    // Three dotted lines of 60, the cone's two sides of 14 and its base, the cross.
    ASSERT_EQ(o.lines.size(), 8u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(o.lines[i].dotted);
        EXPECT_NEAR(std::hypot(o.lines[i].x2 - 50, o.lines[i].y2 - 70), 60, 1e-9);
    }
    EXPECT_EQ(o.lines[2].colour, common::makeRgb(255, 255, 0));
    EXPECT_NEAR(o.lines[2].x2, 110, 1e-9); // the heading line points east
    EXPECT_NEAR(std::hypot(o.lines[3].x2 - 50, o.lines[3].y2 - 70), 14, 1e-9);
    EXPECT_NEAR(o.lines[3].y2, 70 - 14 * std::sqrt(0.5), 1e-9);
    EXPECT_EQ(o.lines[3].width, 2);
    // The target cross sits at the rounded target, in rows.
    EXPECT_DOUBLE_EQ(o.lines[6].y1, 100 - 31);
    EXPECT_DOUBLE_EQ(o.lines[6].x1, 60 - 5);
    EXPECT_DOUBLE_EQ(o.lines[7].x1, 60);

    vis.showFovLines = false;
    vis.cameraIcon = 3;
    vis.cone = 7;
    o = previewOverlay(f, vis, 100, false);
    ASSERT_EQ(o.lines.size(), 3u);
    EXPECT_EQ(o.iconRadius, 5);
    EXPECT_NEAR(std::hypot(o.lines[0].x2 - 50, o.lines[0].y2 - 70), 19, 1e-9);
}

TEST(FrameView, FrameBitmapGoesThroughTheCommonWriter) {
    suitetest::TempDir dir;
    std::vector<std::uint8_t> rgb(4 * 3 * 3);
    rgb[0] = 200; // bottom-left red
    const std::string path = frameFileName(dir.file("frame"), 7);
    EXPECT_EQ(path, dir.file("frame0007.bmp"));
    ASSERT_TRUE(writeFrameBitmap(path, 4, 3, rgb));
    common::Image32 img;
    ASSERT_TRUE(common::readBmp(path, img));
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(common::redOf(img.at(0, 2)), 200);
    std::string error;
    EXPECT_FALSE(writeFrameBitmap(dir.file("missing/frame0001.bmp"), 4, 3, rgb, &error));
    EXPECT_NE(error.find("frame0001.bmp"), std::string::npos);
}

TEST(FrameView, TheViewVolumeDropsOnlyTrianglesWhollyOutside) {
    fixtures::Engine e(65, 65);
    // At (10, row 44, height 5) looking east (+x), 90 degrees wide.
    const FrameView v = frameView({10, 44, 5}, {30, 20, 5}, 0, 1, 0, -180, 1, e.r.terrain);
    const Frustum f = viewFrustum(v);
    auto tri = [](Vec3 a, Vec3 b, Vec3 c) {
        Triangle t;
        t.v[0] = a, t.v[1] = b, t.v[2] = c;
        return t;
    };
    EXPECT_FALSE(outsideFrustum(f, tri({20, 44, 5}, {21, 44, 5}, {20, 45, 5})));   // ahead
    EXPECT_TRUE(outsideFrustum(f, tri({0, 44, 5}, {1, 44, 5}, {0, 45, 5})));       // behind
    EXPECT_TRUE(outsideFrustum(f, tri({12, 60, 5}, {13, 60, 5}, {12, 61, 5})));    // far to the side
    EXPECT_FALSE(outsideFrustum(f, tri({20, 30, 5}, {20, 60, 5}, {21, 60, 5})));   // across the view
    EXPECT_TRUE(outsideFrustum(f, tri({20, 44, 50}, {21, 44, 50}, {20, 45, 50}))); // far above
    EXPECT_FALSE(outsideFrustum(f, tri({5, 44, 5}, {40, 44, 5}, {5, 45, 5})));     // from behind to ahead
}

// The rate over every ten frames is ten over the time they took, however
// the time falls between them; a stop starts a new count.
TEST(FrameRateMeter, TellsTheRateOfEveryTenFrames) {
    struct Case {
        std::vector<double> steps; // seconds between frames
        double fps;
    };
    const Case cases[] = {
        {std::vector<double>(10, 0.02), 50},
        {std::vector<double>(10, 0.1), 10},
        {{0.01, 0.01, 0.01, 0.01, 0.01, 0.03, 0.03, 0.03, 0.03, 0.03}, 50},
        {std::vector<double>(10, 0.0), 0}, // a clock that did not move
    };
    for (const Case& c : cases) {
        FrameRate rate;
        double t = 1000;
        EXPECT_FALSE(rate.frameAt(t)); // the first frame only starts the count
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i + 1 < c.steps.size(); ++i)
                EXPECT_FALSE(rate.frameAt(t += c.steps[i]));
            const std::optional<double> fps = rate.frameAt(t += c.steps.back());
            ASSERT_TRUE(fps.has_value());
            EXPECT_NEAR(*fps, c.fps, 1e-6);
        }
    }
    // The time of a pause counts for nothing.
    FrameRate rate;
    rate.frameAt(0);
    for (int i = 1; i <= 5; ++i)
        rate.frameAt(i * 0.1);
    rate.reset();
    EXPECT_FALSE(rate.frameAt(100));
    std::optional<double> fps;
    for (int i = 1; i <= 10; ++i)
        fps = rate.frameAt(100 + i * 0.04);
    ASSERT_TRUE(fps.has_value());
    EXPECT_NEAR(*fps, 25, 1e-6);
    EXPECT_EQ(captionWithRate("3-D View", 45.46), "3-D View - 45.5 fps");
    EXPECT_EQ(captionWithRate("3-D View", 7), "3-D View - 7.0 fps");
}
