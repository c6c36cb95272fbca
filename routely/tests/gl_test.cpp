// The 3-D view on a real X display (llvmpipe under Xvfb): frames of a
// flight, and a movie of bitmaps read back from the view.
#include "fixtures.h"
#include "ui/animform.h"
#include "ui/oglwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

using namespace routely;
using namespace routely::ui;

namespace {

bool haveGL() {
    static const bool ok = probeOpenGL() == GLProbe::Ok;
    return ok;
}

// Hills around a valley whose floor lies under the water.
int hills(int x, int y) {
    return static_cast<int>(6000 * std::sin(x / 12.0) * std::cos(y / 15.0) + 4000);
}

struct Flight {
    suitetest::TempDir dir;
    common::ScriptedPrompter prompter;
    Routely r{prompter};
    Flight() {
        suitetest::writeBytes(dir.file("hills.ter"), fixtures::terrainFile(129, 129, 512, 0, hills));
        EXPECT_TRUE(r.loadTerrain(dir.file("hills.ter")));
        r.change_water_level(30);
        for (auto [x, y] : {std::pair{10, 20}, {60, 40}, {110, 90}}) {
            r.addcampoint(x, y);
            r.cam[r.camCount].height = 110;
            r.cam[r.camCount].speed = 300;
        }
        r.UpdateCurves();
    }
};

struct Colours {
    int sky = 0, water = 0, ground = 0;
};

// Pixels of an RGB read-back by kind.
Colours classify(const std::vector<std::uint8_t>& rgb) {
    Colours c;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        if (std::abs(r - 128) <= 1 && std::abs(g - 204) <= 1 && b == 255)
            ++c.sky;
        else if (std::abs(r - 25) <= 2 && std::abs(g - 25) <= 2 && std::abs(b - 153) <= 2)
            ++c.water;
        else if (r > 20 && std::abs(r - g) < 40 && std::abs(r - b) < 60 && b < 250)
            ++c.ground;
    }
    return c;
}

} // namespace

TEST(GL, FramesOfAFlightShowSkyLitTerrainAndWater) {
    if (!haveGL()) GTEST_SKIP() << "no OpenGL display";
    Flight f;
    OGLWindow w;
    w.rebuildModel(f.r.terrain, 3, f.r.waterLevel);
    EXPECT_EQ(w.view()->triangleCount(), 2u * 42 * 42);
    w.setDrawingSize(320, 240);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.view()->ready());

    // The frames the preview would show, from the frame loop itself.
    struct Collect : AnimationView {
        Routely* r;
        std::vector<FrameInfo> frames;
        void beginPass(bool, bool) override {}
        void waitStep() override { r->tick(); }
        void showFrame(const FrameInfo& fi) override {
            frames.push_back(fi);
            if (frames.size() >= 40) r->PlayState = -2;
        }
        bool saveFrame(const std::string&) override { return true; }
        void endRun(bool) override {}
    } collect;
    collect.r = &f.r;
    f.r.view = &collect;
    f.r.RenderAnimation(RenderMode::Preview, 40);
    ASSERT_GE(collect.frames.size(), 20u);

    auto draw = [&](const FrameInfo& fi) {
        GLFrame g;
        g.camera = {fi.camera.x, f.r.terrain.mapMaxY - fi.camera.y, fi.camera.z};
        g.target = fi.target;
        g.bank = fi.bank;
        g.zoom = fi.zoom;
        g.aspect = 320.0 / 240;
        w.view()->drawFrame(g);
        std::vector<std::uint8_t> rgb;
        EXPECT_TRUE(w.view()->readFrame(rgb));
        EXPECT_EQ(rgb.size(), 320u * 240 * 3);
        return rgb;
    };
    const auto first = draw(collect.frames[0]);
    const Colours c = classify(first);
    EXPECT_GT(c.sky, 320 * 10) << "sky";
    EXPECT_GT(c.water, 100) << "water";
    EXPECT_GT(c.ground, 320 * 20) << "terrain";
    EXPECT_GT(w.view()->lastDrawn(), 0u);
    EXPECT_LT(w.view()->lastDrawn(), w.view()->triangleCount()); // back faces left out
    const auto later = draw(collect.frames[15]);
    EXPECT_NE(first, later);
    // The same frame drawn again gives the same picture.
    EXPECT_EQ(draw(collect.frames[0]), first);
    // Terrain faces are shaded by the light: not all ground pixels alike.
    std::set<int> shades;
    for (std::size_t i = 0; i + 2 < first.size(); i += 3)
        if (std::abs(first[i] - first[i + 1]) < 40 && first[i + 2] < 250) shades.insert(first[i]);
    EXPECT_GT(shades.size(), 5u);
    EXPECT_FALSE(w.view()->canHold(100000, 100));
    EXPECT_TRUE(w.view()->canHold(640, 480));
}

TEST(GL, AdaptiveFrameNearTheGroundMatchesTheFullModel) {
    if (!haveGL()) GTEST_SKIP() << "no OpenGL display";
    Flight f;
    const Terrain& t = f.r.terrain;
    OGLWindow w;
    w.setDrawingSize(320, 240);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.view()->ready());
    // Two units over the ground, looking along it across the terrain.
    GLFrame g;
    g.camera = {20, static_cast<double>(t.mapMaxY - 30), t.heightAt(20, 30) + 2.0};
    g.target = {110, 100, t.heightAt(110, 100) + 60.0};
    g.aspect = 320.0 / 240;
    auto draw = [&] {
        w.view()->drawFrame(g);
        std::vector<std::uint8_t> rgb;
        EXPECT_TRUE(w.view()->readFrame(rgb));
        return rgb;
    };
    w.rebuildModel(t, 1, kNoWater, true);
    ASSERT_NE(w.view()->levels(), nullptr);
    EXPECT_EQ(w.view()->triangleCount(), 0u);
    const auto adaptive = draw();
    if (std::getenv("RT_DUMP"))
        QImage(adaptive.data(), 320, 240, 320 * 3, QImage::Format_RGB888)
            .mirrored()
            .save("/tmp/rt_adaptive.png");
    const terrain::LodTerrain& lod = *w.view()->levels();
    const terrain::LodSelection& sel = w.view()->lodSelection();
    ASSERT_FALSE(sel.draws.empty());
    EXPECT_LE(sel.screenError, 1.0);
    EXPECT_EQ(w.view()->lastDrawn(), sel.triangles);
    // Full detail under the camera (its row: y is a picture row here).
    int under = -1;
    for (const terrain::LodDraw& d : sel.draws) {
        const terrain::LodNode& n = lod.node(d.node);
        if (g.camera.x >= n.x0 && g.camera.x <= lod.vertexX(n, n.cols - 1) && g.camera.y >= n.y0 &&
            g.camera.y <= lod.vertexY(n, n.rows - 1))
            under = n.depth;
    }
    EXPECT_EQ(under, lod.leafDepth());
    const Colours c = classify(adaptive);
    EXPECT_GT(c.ground, 320 * 40);
    EXPECT_GT(c.sky, 320 * 10);

    // The full model at step 1 from the same place has the same outline:
    // the sky shows in the same pixels.
    w.rebuildModel(t, 1, kNoWater, false);
    ASSERT_EQ(w.view()->levels(), nullptr);
    const auto uniform = draw();
    if (std::getenv("RT_DUMP"))
        QImage(uniform.data(), 320, 240, 320 * 3, QImage::Format_RGB888)
            .mirrored()
            .save("/tmp/rt_uniform.png");
    ASSERT_EQ(uniform.size(), adaptive.size());
    auto sky = [](const std::vector<std::uint8_t>& rgb, std::size_t i) {
        return std::abs(rgb[i] - 128) <= 1 && std::abs(rgb[i + 1] - 204) <= 1 && rgb[i + 2] == 255;
    };
    int differ = 0;
    for (std::size_t i = 0; i + 2 < uniform.size(); i += 3)
        differ += sky(uniform, i) != sky(adaptive, i);
    EXPECT_LT(differ, 320 * 240 / 100);
}

// A flight with the orientation window and the 3-D view of a movie run.
struct MovieRun : Flight {
    QWidget main;
    OGLWindow w;
    animform form{r};
    MovieRun(int width, int height) {
        r.options.framesPerSecond = 200;
        main.show();
        w.rebuildModel(r.terrain, 3, r.waterLevel);
        w.setDrawingSize(width, height);
        form.mainWindow = &main;
        form.ogl = &w;
        form.setOpenGL(true);
        r.view = &form;
    }
};

// Runs a preview of the flight and calls `step` every few milliseconds
// while the orientation window shows, as a user acting on the windows would.
void previewWithSteps(MovieRun& f, const std::function<void()>& step) {
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (f.form.isVisible()) step();
    });
    steps.start(10);
    f.r.previewAnimation();
}

void clickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

TEST(GL, MovieWritesFramesThatAnotherReaderOpens) {
    if (!haveGL()) GTEST_SKIP() << "no OpenGL display";
    MovieRun f(320, 240);
    OGLWindow& w = f.w;
    const std::string base = f.dir.file("frames/frame");
    std::filesystem::create_directories(f.dir.dir() / "frames");
    const int made = f.r.makeMovie(320, 240, base);
    ASSERT_GT(made, 10);
    EXPECT_FALSE(w.isVisible());
    for (int i = 1; i <= made; ++i) {
        const std::string path = frameFileName(base, i);
        ASSERT_EQ(std::filesystem::file_size(path), 230454u) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(frameFileName(base, made + 1)));
    QImage one(QString::fromStdString(frameFileName(base, 1)));
    QImage last(QString::fromStdString(frameFileName(base, made)));
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.size(), QSize(320, 240));
    EXPECT_NE(one, last);
    // Sky at the top, in the clear colour.
    const QColor top = one.pixelColor(160, 2);
    EXPECT_NEAR(top.red(), 128, 1);
    EXPECT_NEAR(top.green(), 204, 1);
    EXPECT_EQ(top.blue(), 255);
}

TEST(GL, AMovieStoppedHalfwayKeepsTheFramesWritten) {
    if (!haveGL()) GTEST_SKIP() << "no OpenGL display";
    MovieRun f(160, 120);
    const std::string base = f.dir.file("stop");
    QTimer halt;
    QObject::connect(&halt, &QTimer::timeout, [&] {
        if (std::filesystem::exists(frameFileName(base, 3))) f.r.PlayState = -2;
    });
    halt.start(1);
    const int made = f.r.makeMovie(160, 120, base);
    EXPECT_GE(made, 3);
    for (int i = 1; i <= made; ++i)
        EXPECT_EQ(std::filesystem::file_size(frameFileName(base, i)), 54u + 160 * 120 * 3);
    EXPECT_FALSE(std::filesystem::exists(frameFileName(base, made + 1)));
}

// The 3-D view's close button puts the map back during a preview, and
// closes the view outside one.
TEST(GL, TheThreeDViewsCloseButtonPutsTheMapBack) {
    if (!haveGL()) GTEST_SKIP() << "no OpenGL display";
    MovieRun f(160, 120);
    QWidget map;
    f.form.mapWindow = &map;
    QObject::connect(&f.w, &OGLWindow::closeRequested, &f.form, &animform::threeDClosed);
    auto* view3d = f.form.findChild<QCheckBox*>("Check1");
    ASSERT_NE(view3d, nullptr);
    bool shown = false, closed = false;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (!f.form.isVisible()) return;
        if (!shown) {
            QTest::mouseClick(view3d, Qt::LeftButton, Qt::NoModifier, QPoint(6, view3d->height() / 2));
            shown = f.w.isVisible() && !map.isVisible();
        } else if (!closed) {
            f.w.close();
            closed = !f.w.isVisible() && map.isVisible() && !view3d->isChecked();
            f.r.PlayState = -2;
        }
    });
    steps.start(10);
    f.r.previewAnimation();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(closed);
    f.w.show();
    f.w.close();
    EXPECT_FALSE(f.w.isVisible());
}

// Switching between the map and the 3-D view while the preview is paused
// shows the paused frame in the view switched to: the 3-D view draws the
// terrain at once, and the map gets the camera where the 3-D view left it.
TEST(GL, SwitchingViewsWhilePausedShowsThePausedFrame) {
    if (!haveGL()) GTEST_SKIP() << "no OpenGL display";
    MovieRun f(160, 120);
    f.r.options.framesPerSecond = 50;
    QWidget map;
    f.form.mapWindow = &map;
    std::vector<std::optional<CameraOverlay>> drawn;
    f.form.drawOverlay = [&](const CameraOverlay* o) {
        drawn.push_back(o ? std::optional<CameraOverlay>(*o) : std::nullopt);
    };
    auto* view3d = f.form.findChild<QCheckBox*>("Check1");
    auto* play = f.form.findChild<QPushButton*>("Command3");
    auto* pause = f.form.findChild<QPushButton*>("Command2");
    auto* frame = f.form.findChild<QLabel*>("framelabel");
    ASSERT_TRUE(view3d && play && pause && frame);
    int step = 0, pausedAt = 0;
    std::size_t onMap = 0;
    std::optional<CameraOverlay> before;
    bool drewTerrain = false, mapGotTheFrame = false;
    QElapsedTimer waited;
    previewWithSteps(f, [&] {
        switch (step) {
        case 0: // play a few frames on the map, then pause
            QTest::mouseClick(play, Qt::LeftButton);
            ++step;
            break;
        case 1:
            if (frame->text().toInt() < 4) return;
            QTest::mouseClick(pause, Qt::LeftButton);
            before = drawn.empty() ? std::nullopt : drawn.back();
            clickBox(view3d);
            waited.start();
            ++step;
            break;
        case 2: // the paused frame in the 3-D view, not just the sky
            drewTerrain = f.w.view()->lastDrawn() > 0;
            if (!drewTerrain && waited.elapsed() < 3000) return;
            QTest::mouseClick(play, Qt::LeftButton);
            pausedAt = frame->text().toInt();
            ++step;
            break;
        case 3: // play on in the 3-D view, pause, and go back to the map
            if (frame->text().toInt() < pausedAt + 5) return;
            QTest::mouseClick(pause, Qt::LeftButton);
            onMap = drawn.size();
            clickBox(view3d);
            mapGotTheFrame =
                map.isVisible() && drawn.size() == onMap + 1 && drawn.back() && before &&
                (drawn.back()->cameraX != before->cameraX || drawn.back()->cameraRow != before->cameraRow);
            f.r.PlayState = -2;
            ++step;
            break;
        }
    });
    EXPECT_EQ(step, 4);
    EXPECT_TRUE(before.has_value());
    EXPECT_TRUE(drewTerrain);
    EXPECT_TRUE(mapGotTheFrame);
}

// While the flight plays in the 3-D view its caption carries the frame
// rate; paused, and after the run, the caption is the plain one again.
TEST(GL, TheThreeDViewsCaptionShowsTheFrameRateWhilePlaying) {
    if (!haveGL()) GTEST_SKIP() << "no OpenGL display";
    MovieRun f(160, 120);
    for (int i = 1; i <= f.r.camCount; ++i)
        f.r.cam[i].speed = 20; // frames enough for several counts
    f.r.UpdateCurves();
    auto* view3d = f.form.findChild<QCheckBox*>("Check1");
    auto* play = f.form.findChild<QPushButton*>("Command3");
    auto* pause = f.form.findChild<QPushButton*>("Command2");
    auto* frame = f.form.findChild<QLabel*>("framelabel");
    ASSERT_TRUE(view3d && play && pause && frame);
    const QRegularExpression withRate("^3-D View - [0-9]+\\.[0-9] fps$");
    int step = 0, startedAt = 0;
    QString playing, paused;
    previewWithSteps(f, [&] {
        switch (step) {
        case 0: // into the 3-D view, nothing playing yet
            clickBox(view3d);
            if (!f.w.isVisible()) return;
            EXPECT_EQ(f.w.windowTitle(), "3-D View");
            QTest::mouseClick(play, Qt::LeftButton);
            startedAt = frame->text().toInt();
            ++step;
            break;
        case 1: // play until the caption has a rate (or far more frames than it takes)
            if (!withRate.match(f.w.windowTitle()).hasMatch() && frame->text().toInt() < startedAt + 60)
                return;
            playing = f.w.windowTitle();
            QTest::mouseClick(pause, Qt::LeftButton);
            paused = f.w.windowTitle();
            f.r.PlayState = -2;
            ++step;
            break;
        }
    });
    EXPECT_EQ(step, 2);
    EXPECT_TRUE(withRate.match(playing).hasMatch()) << playing.toStdString();
    EXPECT_EQ(paused.toStdString(), "3-D View");
    EXPECT_EQ(f.w.windowTitle().toStdString(), "3-D View");
}

// The 3-D view opens left of the orientation window inside the screen's
// free area, clear of the orientation window where the area has room.
TEST(GL, TheThreeDViewOpensInsideTheFreeArea) {
    if (!haveGL()) GTEST_SKIP() << "no OpenGL display";
    struct Case {
        QRect area;
        QPoint mainAt;
        bool room; // for the view beside the orientation window
    };
    const Case cases[] = {
        {QRect(0, 0, 1366, 768), {683, 80}, true},
        {QRect(0, 0, 1920, 1080), {960, 240}, true},
        {QRect(0, 24, 1366, 744), {200, 24}, true},   // no room on the left: on the right
        {QRect(48, 0, 1318, 768), {300, 300}, false}, // a panel on the left, a low window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area.x()) + "," + std::to_string(c.area.y()) + " " +
                     std::to_string(c.area.width()) + "x" + std::to_string(c.area.height()));
        MovieRun f(640, 480);
        f.main.move(c.mainAt);
        f.form.screenArea = [c] { return c.area; };
        auto* view3d = f.form.findChild<QCheckBox*>("Check1");
        ASSERT_NE(view3d, nullptr);
        QRect view, orientation;
        previewWithSteps(f, [&] {
            if (!f.w.isVisible()) {
                clickBox(view3d);
                return;
            }
            view = f.w.frameGeometry();
            orientation = f.form.frameGeometry();
            f.r.PlayState = -2;
        });
        ASSERT_FALSE(view.isEmpty());
        EXPECT_TRUE(c.area.contains(view))
            << view.x() << "," << view.y() << " " << view.width() << "x" << view.height();
        EXPECT_TRUE(c.area.contains(orientation)) << orientation.x() << "," << orientation.y();
        EXPECT_GE(f.w.view()->width(), 640);
        if (c.room) EXPECT_FALSE(view.intersects(orientation));
    }
}
