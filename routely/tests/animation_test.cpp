#include "common/testing/files.h"
#include "fixtures.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace routely;
using common::Answer;

namespace {

struct Frame {
    double cam[3] = {}, tar[3] = {}, bank = 0, zoom = 0, sun[2] = {};
    bool hasSun = false;
};

void parse3(const std::string& s, double* out) {
    const char* p = s.c_str();
    for (int i = 0; i < 3; ++i) {
        out[i] = std::strtod(p, const_cast<char**>(&p));
        if (*p == ',') ++p;
    }
}

// The frame blocks of a written script.
std::vector<Frame> scriptFrames(fixtures::Engine& e) {
    const std::string path = e.dir.file("f.tgs");
    EXPECT_TRUE(e.r.saveScript(path, "/tmp/frame"));
    std::vector<Frame> frames;
    for (const std::string& l : fixtures::lines(suitetest::readText(path))) {
        if (l.rfind("; Frame #", 0) == 0) frames.emplace_back();
        if (frames.empty()) continue;
        Frame& f = frames.back();
        if (l.rfind("CamPos ", 0) == 0) parse3(l.substr(7), f.cam);
        if (l.rfind("TarPos ", 0) == 0) parse3(l.substr(7), f.tar);
        if (l.rfind("CamB ", 0) == 0) f.bank = std::atof(l.c_str() + 5);
        if (l.rfind("Zoom ", 0) == 0) f.zoom = std::atof(l.c_str() + 5);
        if (l.rfind("SunDir ", 0) == 0) {
            double v[3];
            parse3(l.substr(7), v);
            f.sun[0] = v[0];
            f.sun[1] = v[1];
            f.hasSun = true;
        }
    }
    return frames;
}

// A preview view that ticks on every wait and can halt or seek.
struct FakeView : AnimationView {
    Routely* r = nullptr;
    std::vector<int> shown;
    std::vector<std::string> saved;
    int passes = 0;
    int haltAfter = 1000000;
    int seekAt = -1, seekTo = 0;
    bool ended = false;
    void beginPass(bool, bool) override { ++passes; }
    void waitStep() override {
        if (static_cast<int>(shown.size()) >= haltAfter) {
            r->PlayState = -2;
        } else if (seekAt >= 0 && static_cast<int>(shown.size()) == seekAt) {
            seekAt = -1;
            r->PlayState = static_cast<short>(seekTo);
        } else {
            r->tick();
        }
    }
    void showFrame(const FrameInfo& f) override { shown.push_back(f.frameCounter); }
    bool saveFrame(const std::string& path) override {
        saved.push_back(path);
        return true;
    }
    void endRun(bool) override { ended = true; }
};

} // namespace

TEST(Animation, OpenPathFramesRunFromUStartToUEnd) {
    fixtures::Engine e;
    e.addCam(10, 10, 20);
    e.addCam(30, 10, 20);
    e.addCam(50, 10, 20);
    const int n = e.r.RenderAnimation(RenderMode::Count, 0);
    // A straight 40-unit flight at one unit per frame: from u = 1.05 to
    // u_end = 2.95 in steps of 1/20 of a segment; in single precision the
    // parameter reaches 2.95 one frame late.
    EXPECT_EQ(n, 39);
    auto frames = scriptFrames(e);
    ASSERT_EQ(static_cast<int>(frames.size()), n);
    EXPECT_NEAR(frames[0].cam[0], 11, 1e-4);
    EXPECT_NEAR(frames[1].cam[0] - frames[0].cam[0], 1, 1e-4);
    // The target is where the camera will be next frame.
    EXPECT_NEAR(frames[0].tar[0], frames[1].cam[0], 1e-4);
    EXPECT_NEAR(frames.back().cam[0], 49, 1e-3);
    EXPECT_EQ(frames[0].zoom, 1.414);
    EXPECT_EQ(e.prompter.log.back().title, "Movie Preview");
    EXPECT_EQ(e.prompter.log.back().text, "Total frames: 39\r\nLength of animation at 24 fps: 1.63 seconds");
    EXPECT_EQ(fixtures::lines(e.r.frameCountText(n)),
              (std::vector<std::string>{"Total frames: 39", "Length of animation at 24 fps: 1.63 seconds",
                                        "Distance travelled by camera: 40.0 units", "",
                                        "Use the Global Change Menu (Ctrl-M) to change the length of the "
                                        "animation."}));
}

TEST(Animation, FirstStepPastPointTwoIsRefused) {
    fixtures::Engine e;
    e.addCam(10, 10, 20, 200); // 4 units in the first step
    e.addCam(13, 10, 20);
    e.addCam(30, 10, 20);
    EXPECT_EQ(e.r.RenderAnimation(RenderMode::Count, 0), -1);
    ASSERT_FALSE(e.prompter.log.empty());
    EXPECT_NE(e.prompter.log.back().text.find("\"Known Bugs\" segment of the documentation"),
              std::string::npos);
}

TEST(Animation, CoincidentPointsAndZeroBankSmoothingAreRefused) {
    fixtures::Engine e;
    e.addCam(10, 10, 20);
    e.addCam(10, 10, 20);
    EXPECT_EQ(e.r.camSeg[1], 0);
    EXPECT_EQ(e.r.RenderAnimation(RenderMode::Count, 0), -1);
    EXPECT_NE(e.prompter.log.back().text.find("Camera points 1 and 2 are at the same place"),
              std::string::npos);
    // Nothing is written that could carry NaN: the script keeps "Total: -1".
    EXPECT_FALSE(e.r.saveScript(e.dir.file("z.tgs"), "b"));
    EXPECT_EQ(fixtures::lines(suitetest::readText(e.dir.file("z.tgs"))).back(),
              "; Individual frames follow. Total: -1");

    fixtures::Engine v;
    v.addCam(10, 10, 20);
    v.addCam(30, 10, 20);
    v.r.veca.enabled = true;
    v.r.veca.bankSmoothing = "0";
    EXPECT_EQ(v.r.RenderAnimation(RenderMode::Count, 0), -1);
    v.r.veca.hover = true; // no banking, so no division
    EXPECT_GT(v.r.RenderAnimation(RenderMode::Count, 0), 0);
}

TEST(Animation, AutoBankingIsZeroOnAStraightPathAndPositiveTurningRight) {
    fixtures::Engine e;
    e.addCam(10, 10, 20);
    e.addCam(30, 10, 20);
    e.addCam(50, 10, 20);
    e.r.setAutoBank(true);
    for (const Frame& f : scriptFrames(e))
        EXPECT_EQ(f.bank, 0);

    // Heading east, then turning south: clockwise seen from above.
    fixtures::Engine t;
    t.addCam(10, 50, 20);
    t.addCam(30, 50, 20);
    t.addCam(45, 40, 20);
    t.addCam(50, 20, 20);
    t.r.setAutoBank(true);
    auto frames = scriptFrames(t);
    ASSERT_GT(frames.size(), 10u);
    int positive = 0;
    for (const Frame& f : frames) {
        EXPECT_GE(f.bank, -1e-6);
        positive += f.bank > 0.1;
    }
    EXPECT_GT(positive, static_cast<int>(frames.size()) / 2);
    // Mirrored, the turn is counter-clockwise and the bank negative.
    fixtures::Engine m;
    m.addCam(50, 50, 20);
    m.addCam(30, 50, 20);
    m.addCam(15, 40, 20);
    m.addCam(10, 20, 20);
    m.r.setAutoBank(true);
    for (const Frame& f : scriptFrames(m))
        EXPECT_LE(f.bank, 1e-6);
}

TEST(Animation, PointBankAndZoomBlendBySmoothstep) {
    fixtures::Engine e;
    e.addCam(10, 10, 20, 50, 0, 1.0f);
    e.addCam(30, 10, 20, 50, 30, 3.0f);
    auto frames = scriptFrames(e);
    ASSERT_FALSE(frames.empty());
    // The frame whose next parameter is u' = 1.5 sits halfway: bank 15, zoom 2.
    const Frame& mid = frames[8]; // u' = 1.05 + 9 / 20
    EXPECT_NEAR(mid.bank, 15, 1e-4);
    EXPECT_NEAR(mid.zoom, 2, 1e-4);
    const Frame& first = frames[0]; // u' = 1.1: w = 0.1, smoothstep 0.028
    EXPECT_NEAR(first.bank, 30 * 0.028, 1e-4);
}

TEST(Animation, OneCameraPointAsksForTheFrameCount) {
    fixtures::Engine e;
    e.addCam(10, 10, 20);
    e.r.setUseLookAt(true);
    e.addLook(40, 10, 20);
    e.addLook(40, 40, 20);
    e.prompter.inputs = {std::string("4")};
    EXPECT_EQ(e.r.RenderAnimation(RenderMode::Count, 0), -1);
    EXPECT_EQ(e.prompter.log.back().text, "Too few frames or Cancel clicked. Aborting animation.");
    e.prompter.inputs = {std::nullopt};
    EXPECT_EQ(e.r.RenderAnimation(RenderMode::Count, 0), -1);
    e.prompter.inputs = {std::string("40"), std::string("40")};
    EXPECT_EQ(e.r.RenderAnimation(RenderMode::Count, 0), 40);
    auto frames = scriptFrames(e);
    ASSERT_EQ(frames.size(), 40u);
    // A fixed camera turning from the first LookAt point toward the second.
    EXPECT_EQ(frames[0].cam[0], 10);
    EXPECT_EQ(frames[39].cam[0], 10);
    EXPECT_EQ(frames[0].tar[1], 10);
    EXPECT_NEAR(frames[20].tar[1], 25, 1e-9);
    EXPECT_NEAR(frames[39].tar[1], 10 + 30 * 39 / 40.0, 1e-4);
}

TEST(Animation, SunMovesFromItsFirstStepToTheEnd) {
    struct Case {
        const char *h0, *a0, *h1, *a1;
        bool opposite;
        double middleHeading; // roughly, halfway through the flight
    };
    const Case cases[] = {
        {"90", "10", "180", "50", false, 135},
        {"350", "0", "10", "0", false, 180}, // backwards through 180
        {"350", "0", "10", "0", true, 0},    // forwards through north
    };
    for (const Case& c : cases) {
        fixtures::Engine e;
        e.addCam(10, 10, 20);
        e.addCam(30, 10, 20);
        e.addCam(50, 10, 20); // 39 frames
        e.r.sun = {true, c.h0, c.a0, c.h1, c.a1, c.opposite};
        auto frames = scriptFrames(e);
        ASSERT_EQ(frames.size(), 39u);
        const double h0 = std::atof(c.h0), h1 = std::atof(c.h1), a0 = std::atof(c.a0), a1 = std::atof(c.a1);
        const double start = c.opposite ? h0 - 360 : h0;
        for (int k = 0; k < 39; ++k) {
            ASSERT_TRUE(frames[k].hasSun);
            const double share = (k + 1) / 39.0; // the first frame is already one step on
            EXPECT_NEAR(frames[k].sun[0], std::fmod(start + share * (h1 - start) + 720, 360), 1e-4) << k;
            EXPECT_NEAR(frames[k].sun[1], a0 + share * (a1 - a0), 1e-4) << k;
        }
        EXPECT_NEAR(frames[38].sun[0], h1, 1e-4);
        const double mid = frames[19].sun[0];
        EXPECT_LT(std::fabs(std::remainder(mid - c.middleHeading, 360)), 10) << c.h0 << " " << c.opposite;
    }
}

TEST(Animation, VehicleCamOnFlatGroundIsLevel) {
    fixtures::Engine e;
    e.addCam(10, 10, 20);
    e.addCam(30, 20, 25);
    e.addCam(50, 10, 20);
    e.r.veca.enabled = true;
    for (const Frame& f : scriptFrames(e)) {
        EXPECT_EQ(f.bank, 0);
        EXPECT_NEAR(f.cam[2], 0.5, 1e-9);
        EXPECT_NEAR(f.tar[2], 0.5, 1e-9);
        EXPECT_NEAR(std::hypot(f.tar[0] - f.cam[0], f.tar[1] - f.cam[1]), 3, 1e-4);
    }
    // A slope falling to the east, driven north: the right wheel is lower,
    // the vehicle leans right (positive bank).
    fixtures::Engine s(65, 65, [](int x, int) { return -x * 512; }); // height -x / 2
    s.addCam(30, 10, 0);
    s.addCam(30, 50, 0);
    s.r.veca.enabled = true;
    auto frames = scriptFrames(s);
    ASSERT_FALSE(frames.empty());
    EXPECT_NEAR(frames[5].bank, (1.0 / 5.8) * kRadToDeg, 1e-3); // 2 units east is 1 lower
}

TEST(Animation, HugeVehicleSizesStayOnTheGrid) {
    // Sizes from a path file far beyond the grid (4e38 is near the float
    // limit) are looked up at the grid's edge instead of overflowing.
    for (const char* size : {"4e38", "-4e38", "3e9", "1e300"}) {
        SCOPED_TRACE(size);
        fixtures::Engine e(33, 33, [](int x, int y) { return (x + y) * 100; });
        e.addCam(10, 10, 20);
        e.addCam(20, 20, 25);
        e.r.veca.enabled = true;
        e.r.veca.length = size;
        e.r.veca.wheelBase = size;
        const auto frames = scriptFrames(e);
        ASSERT_FALSE(frames.empty());
        for (const Frame& f : frames)
            EXPECT_TRUE(std::isfinite(f.cam[2]));
    }
}

TEST(Animation, PreviewPlaysHaltsAndSeeks) {
    fixtures::Engine e;
    e.addCam(10, 10, 20);
    e.addCam(30, 10, 20);
    e.addCam(50, 10, 20);
    FakeView v;
    v.r = &e.r;
    e.r.view = &v;
    v.haltAfter = 5;
    EXPECT_EQ(e.r.RenderAnimation(RenderMode::Preview, 39), 5);
    EXPECT_EQ(v.shown, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(v.ended);

    // Seeking to the last frame (slider = total) lands on total - 1.
    FakeView s;
    s.r = &e.r;
    e.r.view = &s;
    s.seekAt = 2;
    s.seekTo = 39;
    s.haltAfter = 4;
    // After the last frame the flight plays again from the start.
    EXPECT_EQ(e.r.RenderAnimation(RenderMode::Preview, 39), 1);
    EXPECT_EQ(s.shown, (std::vector<int>{0, 1, 38, 0}));
    EXPECT_EQ(s.passes, 3);

    // A movie runs one pass without waiting and saves every frame.
    FakeView m;
    m.r = &e.r;
    e.r.view = &m;
    EXPECT_EQ(e.r.RenderAnimation(RenderMode::Movie, 39, 320, 240, "/tmp/anim/frame"), 39);
    ASSERT_EQ(m.saved.size(), 39u);
    EXPECT_EQ(m.saved[0], "/tmp/anim/frame0001.bmp");
    EXPECT_EQ(m.passes, 1);
}

// A view whose every pass is counted; a seek that never reaches its frame
// would start passes for ever without waiting, so it is stopped here.
struct BoundedView : FakeView {
    int haltOnPass = 0; // halt when this pass begins to play
    void beginPass(bool a, bool b) override {
        FakeView::beginPass(a, b);
        if (passes > 20) throw std::runtime_error("the seek never reaches its frame");
    }
    void waitStep() override {
        if (haltOnPass > 0 && passes >= haltOnPass)
            r->PlayState = -2;
        else
            FakeView::waitStep();
    }
};

TEST(Animation, SeekingToTheSliderEndOfAShorterPreviewShowsItsLastFrame) {
    // Measured finely for the preview, this flight is one frame shorter
    // than the count that sets the frame slider's maximum.
    fixtures::Engine e;
    e.addCam(40, 39, 20, 73);
    e.addCam(38, 61, 0, 86);
    e.addCam(24, 0, 3, 108);
    e.r.UpdateCurves();
    const int counted = e.r.RenderAnimation(RenderMode::Count, 0);
    e.r.options.pathResolution = 255;
    e.r.UpdateCurves();
    e.r.options.pathResolution = 10;
    BoundedView plain;
    plain.r = &e.r;
    plain.haltOnPass = 2;
    e.r.view = &plain;
    e.r.RenderAnimation(RenderMode::Preview, counted);
    const int previewFrames = static_cast<int>(plain.shown.size());
    ASSERT_LT(previewFrames, counted) << "the fixture no longer shows a shorter preview";

    // The slider dragged to its end while paused.
    BoundedView v;
    v.r = &e.r;
    e.r.view = &v;
    v.seekAt = 2;
    v.seekTo = counted;
    v.haltAfter = 4;
    ASSERT_NO_THROW(e.r.previewAnimation());
    EXPECT_EQ(e.r.frameSliderMax, counted);
    EXPECT_EQ(v.shown, (std::vector<int>{0, 1, previewFrames - 1, 0}));
}

TEST(Animation, FieldOfViewCalculator) {
    EXPECT_NEAR(fovFromZoom(1), 90, 1e-12);
    EXPECT_NEAR(focalFromZoom(1.414), 25.452, 1e-12);
    EXPECT_NEAR(zoomFromFov(90), 1, 1e-12);
    EXPECT_NEAR(focalFromFov(fovFromZoom(2.5)), 45, 1e-9);
    EXPECT_NEAR(zoomFromFocal(45), 2.5, 1e-12);
}

TEST(Animation, PreviewCommandMeasuresFinelyAndRestoresTheResolution) {
    fixtures::Engine e;
    e.addCam(10, 10, 20);
    e.addCam(30, 30, 25);
    e.addCam(50, 10, 20);
    e.r.setUseLookAt(true);
    e.addLook(30, 60, 10);
    e.r.selectPath(true);
    FakeView v;
    v.r = &e.r;
    v.haltAfter = 3;
    e.r.view = &v;
    std::vector<double> during;
    EXPECT_EQ(e.r.previewAnimation(), 3);
    EXPECT_EQ(e.r.frameSliderMax, e.r.RenderAnimation(RenderMode::Count, 0));
    EXPECT_FALSE(e.r.editLookAt); // the camera path is chosen for the preview
    EXPECT_EQ(e.r.options.pathResolution, 10);
    EXPECT_FALSE(e.r.animating);
    // Afterwards the lengths are those of the usual resolution again.
    const auto coarse = SegmentLengths(e.r.camTable, 3, false, 10);
    EXPECT_EQ(e.r.camSeg, coarse);
    EXPECT_EQ(e.prompter.log.back().title, "Movie Preview");
}

TEST(Animation, GoToFrameQuestion) {
    fixtures::Engine e;
    e.r.frameSliderMax = 40;
    e.prompter.inputs = {std::string("41"), std::string(""), std::string("1"), std::string("40")};
    EXPECT_EQ(e.r.goToFrame(), -1);
    EXPECT_EQ(e.prompter.log.back().text, "Out of range of current animation.");
    EXPECT_EQ(e.r.goToFrame(), -1);
    EXPECT_EQ(e.r.goToFrame(), 1);
    EXPECT_EQ(e.r.goToFrame(), 39);
    EXPECT_EQ(e.prompter.log.back().text,
              "Go to which frame number? (There are 40 frames in the current animation.)");
}
