// The preview, motion and small windows attached to the main window, driven
// through its menus and buttons (offscreen), and the program started without
// a display.
#include "baseform.h"
#include "common/prompter.h"
#include "common/testing/files.h"
#include "common/testing/process.h"
#include "common/testing/textroom.h"
#include "fixtures.h"
#include "heightform.h"
#include "liteform.h"
#include "mainform.h"
#include "mapform.h"
#include "pathform.h"
#include "routely/model3d.h"
#include "titlebar.h"
#include "ui/animform.h"
#include "ui/motionforms.h"
#include "ui/oglwindow.h"
#include "ui/smallforms.h"
#include "ui/views.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace routely;
using namespace routely::ui;

namespace {

// The program with a 129 x 129 terrain loaded; with openGL, its 3-D view
// too, at adaptive detail.
struct App {
    suitetest::TempDir dir;
    common::ScriptedPrompter prompter;
    MainForm form{prompter};
    Routely& r = form.engine();
    MainFormViews views;

    explicit App(bool openGL = false)
        : dir(openGL ? "routely-app3d" : "routely-app"), views{form, openGL, dir.file("routely.cfg")} {
        if (openGL) r.options.adaptive = true;
        suitetest::writeBytes(dir.file("t.ter"), fixtures::terrainFile(129, 129, 64, 0, [](int x, int y) {
                                  return (x * 53 + y * 17) % 900;
                              }));
        EXPECT_TRUE(form.ReadTerrain(dir.file("t.ter")));
    }
    QAction* action(const char* name) {
        QAction* a = form.action(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
};

// Lets the program run until `done` holds (at most 20 s); false if it
// never did.
bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 20000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The program with its 3-D view, adaptive detail, and a 129 x 129 terrain
// whose model is built; another terrain beside it.
struct App3D : App {
    App3D() : App(true) {
        suitetest::writeBytes(dir.file("other.ter"),
                              fixtures::terrainFile(65, 33, 64, 0, [](int x, int y) { return x * y; }));
        EXPECT_TRUE(waitUntil([this] { return !views.modelBuilding(); }));
    }
    const terrain::LodTerrain* levels() { return views.ogl()->view()->levels(); }
    buildform* progress() { return form.findChild<buildform*>("buildform"); }
    bool progressShown() { return progress() && progress()->isVisible(); }
};

// A build held on its worker until it is told to stop (20 s at most): it
// reports 40 % and then gives up.
struct HeldBuild {
    std::atomic<int> started{0};
    std::atomic<bool> sawStop{false};
    std::function<bool(const Terrain&, terrain::LodTerrain&, const common::Progress&)> fn() {
        return [this](const Terrain& t, terrain::LodTerrain& out, const common::Progress& p) {
            ++started;
            p(40);
            for (int i = 0; i < 2000 && !p.stopRequested(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sawStop = p.stopRequested();
            return sawStop ? false : buildTerrainLevels(t, out, p);
        };
    }
};

} // namespace

TEST(App, WithoutOpenGLTheProgramRunsWithTheMapPreviewOnly) {
    App a;
    EXPECT_EQ(a.form.findChild<QLabel*>("OpenGLLabel")->text(), "OpenGL Disabled");
    EXPECT_FALSE(a.action("mnuMovie")->isEnabled());
    EXPECT_TRUE(a.form.findChild<QPushButton*>("Command2")->isEnabled());
    EXPECT_FALSE(a.views.orientation().findChild<QCheckBox*>("Check1")->isVisibleTo(&a.views.orientation()));
    bool threeDOff = false;
    a.views.runDialog = [&](QDialog& d) {
        if (auto* f = d.findChild<QGroupBox*>("Frame2")) threeDOff = !f->isEnabled();
    };
    a.action("mnuVisualization")->trigger();
    EXPECT_TRUE(threeDOff);
}

TEST(App, VehicleCamMenuAndDialogStayInStep) {
    App a;
    QAction* menu = a.action("mnuVehicle");
    a.views.runDialog = [&](QDialog& d) {
        d.show();
        auto* box = d.findChild<QCheckBox*>("Check1");
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
        EXPECT_EQ(menu->isChecked(), box->isChecked());
        d.hide();
    };
    menu->trigger();
    EXPECT_TRUE(a.r.veca.enabled);
    EXPECT_TRUE(menu->isChecked());
    // A path file without vehicle cam clears the mark.
    suitetest::writeText(a.dir.file("p.cpf"), "ROUTELY3FILE\r\nIsATVEnabled\r\n 0 \r\nIsClouds\r\n 1 \r\n");
    a.prompter.files = {a.dir.file("p.cpf")};
    a.action("mnuOpenPath")->trigger();
    EXPECT_FALSE(a.r.veca.enabled);
    EXPECT_FALSE(menu->isChecked());
    EXPECT_TRUE(a.action("mnuClouds")->isChecked());
    // Opening and closing a dialog without a change keeps the mark.
    a.views.runDialog = [](QDialog&) {};
    a.action("mnuClouds")->trigger();
    EXPECT_TRUE(a.action("mnuClouds")->isChecked());
}

TEST(App, PreviewDrawsTheCameraOnTheMapAndLeavesItClean) {
    App a;
    for (auto [x, y] : {std::pair{10, 10}, {60, 40}, {110, 100}}) {
        a.r.addcampoint(x, y);
        a.r.cam[a.r.camCount].height = 40;
    }
    a.r.UpdateCurves();
    a.r.options.framesPerSecond = 200;
    const common::Image32 before = a.form.mapForm()->picture();
    animform& anim = a.views.orientation();
    int differing = 0;
    int pathPixelsBeforePlay = -1;
    bool mainHidden = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!anim.isVisible()) return;
        mainHidden = !a.form.isVisible();
        auto* play = anim.findChild<QPushButton*>("Command3");
        if (pathPixelsBeforePlay < 0) {
            // Waiting for ">": the map is bare, the paths are no part of the flight.
            const common::Image32& now = a.form.mapForm()->picture();
            pathPixelsBeforePlay =
                static_cast<int>(std::count(now.pixels.begin(), now.pixels.end(), mapcolour::kPath));
        }
        if (play->isEnabled()) QTest::mouseClick(play, Qt::LeftButton);
        if (anim.findChild<QLabel*>("framelabel")->text().toInt() >= 5) {
            const common::Image32& now = a.form.mapForm()->picture();
            for (std::size_t i = 0; i < now.pixels.size(); ++i)
                differing += now.pixels[i] != before.pixels[i];
            QTest::mouseClick(anim.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        }
    });
    poll.start(5);
    a.form.show();
    a.form.setStatus("X = 3, Y = 4, Z = 5.0");
    ASSERT_GT(std::count(before.pixels.begin(), before.pixels.end(), mapcolour::kPath), 0);
    QTest::mouseClick(a.form.findChild<QPushButton*>("Command2"), Qt::LeftButton);
    EXPECT_EQ(pathPixelsBeforePlay, 0);
    EXPECT_EQ(a.form.statusText().toStdString(), "Done.");
    EXPECT_TRUE(mainHidden);
    EXPECT_GT(differing, 50);
    EXPECT_TRUE(a.form.isVisible());
    EXPECT_FALSE(anim.isVisible());
    EXPECT_FALSE(a.r.animating);
    const common::Image32& after = a.form.mapForm()->picture();
    int changed = 0;
    for (std::size_t i = 0; i < after.pixels.size(); ++i)
        changed += after.pixels[i] != before.pixels[i];
    EXPECT_EQ(changed, 0); // the paths as before, nothing selected
}

// After the global change dialog the map and the height graph show the
// paths as they now are, without waiting for the next click.
TEST(App, GlobalChangeShowsTheChangedPathsAtOnce) {
    App a;
    a.form.show();
    for (auto [x, y] : {std::pair{10, 10}, {60, 40}, {110, 100}, {20, 110}})
        a.r.addcampoint(x, y);
    a.r.setUseLookAt(true);
    a.r.addtrackpoint(100, 20);
    a.r.UpdateCurves();
    a.form.action("mnuHeightGraph")->trigger();
    a.views.runDialog = [&](QDialog& d) {
        d.show();
        a.prompter.answers = {common::Answer::Yes, common::Answer::Yes};
        QTest::mouseClick(d.findChild<QPushButton*>("Command6"), Qt::LeftButton); // reverse the camera path
        QTest::mouseClick(d.findChild<QPushButton*>("Command5"), Qt::LeftButton); // camera path to LookAt
        QTest::mouseClick(d.findChild<QPushButton*>("Command7"), Qt::LeftButton); // "&Done"
    };
    a.action("mnuGlobalChange")->trigger();
    EXPECT_EQ(a.r.cam[1].x, 20);
    EXPECT_EQ(a.r.lookCount, 4);
    const common::Image32 map = a.form.mapForm()->picture();
    const common::Image32 graph = a.form.heightForm()->graph();
    // What a fresh drawing of the paths shows.
    a.r.UpdateCurves();
    EXPECT_TRUE(map.pixels == a.form.mapForm()->picture().pixels);
    EXPECT_TRUE(graph.pixels == a.form.heightForm()->graph().pixels);
}

// "&Preview Animation" with the map window closed brings the map back to
// watch the flight on.
TEST(App, PreviewShowsAClosedMap) {
    App a;
    for (auto [x, y] : {std::pair{10, 10}, {60, 40}})
        a.r.addcampoint(x, y);
    a.r.UpdateCurves();
    a.form.show();
    a.form.mapForm()->close();
    ASSERT_FALSE(a.form.mapForm()->isVisible());
    animform& anim = a.views.orientation();
    bool mapShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!anim.isVisible()) return;
        mapShown = a.form.mapForm()->isVisible();
        QTest::mouseClick(anim.findChild<QPushButton*>("Command1"), Qt::LeftButton);
    });
    poll.start(5);
    QTest::mouseClick(a.form.findChild<QPushButton*>("Command2"), Qt::LeftButton);
    EXPECT_TRUE(mapShown);
}

TEST(App, TheGlobalChangeMenuKeepsItsEntriesBetweenOpenings) {
    App a;
    a.views.runDialog = [](QDialog& d) {
        d.show();
        for (const char* name : {"Text1", "Text2", "Text3", "Text4"}) {
            auto* box = d.findChild<QLineEdit*>(name);
            box->selectAll();
            QTest::keyClicks(box, "2");
        }
        QTest::mouseClick(d.findChild<QRadioButton*>("Option2"), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QRadioButton*>("Option4"), Qt::LeftButton);
        auto* above = d.findChild<QCheckBox*>("Check1");
        QTest::mouseClick(above, Qt::LeftButton, Qt::NoModifier, QPoint(6, above->height() / 2));
        QTest::mouseClick(d.findChild<QPushButton*>("Command7"), Qt::LeftButton);
    };
    a.action("mnuGlobalChange")->trigger();
    bool opened = false;
    a.views.runDialog = [&](QDialog& d) {
        opened = true;
        for (const char* name : {"Text1", "Text2", "Text3", "Text4"})
            EXPECT_EQ(d.findChild<QLineEdit*>(name)->text().toStdString(), "2") << name;
        EXPECT_TRUE(d.findChild<QRadioButton*>("Option2")->isChecked());
        EXPECT_TRUE(d.findChild<QRadioButton*>("Option4")->isChecked());
        EXPECT_TRUE(d.findChild<QCheckBox*>("Check1")->isChecked());
    };
    a.action("mnuGlobalChange")->trigger();
    EXPECT_TRUE(opened);
}

TEST(App, EveryWindowIsWideEnoughForItsCaption) {
    App a;
    std::vector<std::unique_ptr<QWidget>> owned;
    owned.push_back(std::make_unique<HiQualForm>());
    owned.push_back(std::make_unique<vecaform>(a.r));
    owned.push_back(std::make_unique<sunform>(a.r));
    owned.push_back(std::make_unique<cloudform>(a.r));
    owned.push_back(std::make_unique<calcform>(a.r));
    owned.push_back(std::make_unique<optsform>(a.r, a.dir.file("routely.cfg")));
    owned.push_back(std::make_unique<modform>(a.r));
    owned.push_back(std::make_unique<prevform>(a.r, true));
    owned.push_back(std::make_unique<aboutform>(a.prompter));
    owned.push_back(std::make_unique<pgame>(a.prompter, 1u));
    owned.push_back(std::make_unique<pathform>("Choose the default directory for saving files.", a.prompter));
    owned.push_back(std::make_unique<baseform>(a.dir.file("flight.tgs"), "", true, a.prompter));
    std::vector<QWidget*> windows{&a.form, a.form.heightForm(), a.form.lightingControl(),
                                  &a.views.orientation()};
    for (const auto& w : owned)
        windows.push_back(w.get());
    for (QWidget* w : windows) {
        w->show();
        EXPECT_GE(w->width(), titleBarWidth(w->windowTitle(), w->font())) << w->windowTitle().toStdString();
        // The main window's dialogs are windows of their own, checked on their own.
        const QWidget& controls = w == &a.form ? *a.form.centralWidget() : *w;
        EXPECT_EQ(suitetest::clippedTexts(controls), std::vector<std::string>{})
            << w->windowTitle().toStdString();
        w->hide();
    }
}

// "Rebuild Terrain Model" builds the adaptive model on the model worker:
// its window shows the progress while the program goes on answering, and
// Cancel leaves the model held before as it was.
TEST(App3D, TheAdaptiveModelIsBuiltBehindItsProgressWithCancel) {
    App3D a;
    const terrain::LodTerrain* before = a.levels();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->width(), 129);
    EXPECT_EQ(a.form.statusText(), "Done.");
    HeldBuild held;
    a.views.buildLevels = held.fn();
    bool shown = false, answering = false, cancelled = false;
    a.views.runDialog = [&](QDialog& d) {
        d.show();
        auto* rebuild = d.findChild<QPushButton*>("Command1");
        ASSERT_NE(rebuild, nullptr);
        EXPECT_EQ(rebuild->text(), "Rebuild Terrain Model");
        QTest::mouseClick(rebuild, Qt::LeftButton);
        shown = waitUntil([&] { return a.progressShown() && a.progress()->percent() == 40; });
        ASSERT_TRUE(shown);
        EXPECT_EQ(a.progress()->windowTitle(), "Building OpenGL Model");
        EXPECT_TRUE(a.progress()->isModal());
        EXPECT_EQ(a.form.statusText(), "Building OpenGL Model...");
        // Events reach the windows while the worker builds.
        QTimer tick;
        int ticks = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(1);
        answering = waitUntil([&] { return ticks >= 3; });
        EXPECT_EQ(a.levels(), before);
        // Closing the progress window cancels as its button does.
        a.progress()->close();
        cancelled = waitUntil([&] { return !a.views.modelBuilding(); });
        d.hide();
    };
    a.action("mnuVisualization")->trigger();
    EXPECT_TRUE(answering);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(held.sawStop);
    EXPECT_FALSE(a.progress()->isVisible());
    EXPECT_EQ(a.levels(), before);
    EXPECT_EQ(a.form.statusText(), "Cancelled.");

    // The Cancel button, then a build let through: the new model takes the
    // old one's place.
    HeldBuild again;
    a.views.buildLevels = again.fn();
    a.views.RebuildTerrainModel();
    ASSERT_TRUE(waitUntil([&] { return a.progressShown(); }));
    QPushButton* cancel = a.progress()->findChild<QPushButton*>("Command1");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(cancel->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !a.views.modelBuilding(); }));
    EXPECT_TRUE(again.sawStop);
    EXPECT_EQ(a.levels(), before);
    a.views.buildLevels = [](const Terrain& t, terrain::LodTerrain& out, const common::Progress& p) {
        return buildTerrainLevels(t, out, p);
    };
    a.views.RebuildTerrainModel();
    ASSERT_TRUE(waitUntil([&] { return !a.views.modelBuilding(); }));
    ASSERT_NE(a.levels(), nullptr);
    EXPECT_NE(a.levels(), before);
    EXPECT_EQ(a.levels()->width(), 129);
    EXPECT_EQ(a.form.statusText(), "Done.");
}

// Another terrain opened while the model is built: the build stops before
// the terrain goes, and the new terrain gets its own model. Closing the
// program while a model is built stops the worker as well.
TEST(App3D, ANewTerrainOrTheEndOfTheProgramStopsABuild) {
    HeldBuild held, atExit;
    {
        auto a = std::make_unique<App3D>();
        a->views.buildLevels = held.fn();
        a->views.RebuildTerrainModel();
        ASSERT_TRUE(waitUntil([&] { return a->progressShown(); }));
        a->views.buildLevels = [](const Terrain& t, terrain::LodTerrain& out, const common::Progress& p) {
            return buildTerrainLevels(t, out, p);
        };
        ASSERT_TRUE(a->form.ReadTerrain(a->dir.file("other.ter")));
        EXPECT_TRUE(held.sawStop);
        ASSERT_TRUE(waitUntil([&] { return !a->views.modelBuilding(); }));
        ASSERT_NE(a->levels(), nullptr);
        EXPECT_EQ(a->levels()->width(), 65);
        EXPECT_EQ(a->levels()->height(), 33);
        EXPECT_EQ(a->levels()->heightAt(64, 0), a->r.terrain.atRow(64, 0));

        // A build cancelled for a new terrain leaves no model of the old one.
        HeldBuild forNew;
        a->views.buildLevels = forNew.fn();
        ASSERT_TRUE(a->form.ReadTerrain(a->dir.file("t.ter")));
        ASSERT_TRUE(waitUntil([&] { return a->progressShown(); }));
        EXPECT_EQ(a->levels(), nullptr);
        a->progress()->close();
        ASSERT_TRUE(waitUntil([&] { return !a->views.modelBuilding(); }));
        EXPECT_EQ(a->levels(), nullptr);

        a->views.buildLevels = atExit.fn();
        a->views.RebuildTerrainModel();
        ASSERT_TRUE(waitUntil([&] { return a->progressShown(); }));
        a->prompter.answers = {common::Answer::Yes};
        EXPECT_TRUE(a->form.close());
    }
    EXPECT_EQ(atExit.started, 1);
    EXPECT_TRUE(atExit.sawStop);
}

TEST(App, TheProgramStartsWithoutADisplay) {
    const std::string prog = suitetest::programPath("routely");
    if (!QFile::exists(QString::fromStdString(prog))) GTEST_SKIP() << "routely not built";
    suitetest::TempDir cfg{"routely-nodisplay"};
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(cfg.str()));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(prog), {});
    ASSERT_TRUE(p.waitForStarted());
    // Still running after the start-up: no crash, no refusal.
    EXPECT_FALSE(p.waitForFinished(2500)) << p.readAllStandardError().toStdString();
    p.kill();
    p.waitForFinished();
}
