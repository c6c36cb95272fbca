// The windows driven through their real controls (offscreen).
#include "common/prompter.h"
#include "common/suite_version.h"
#include "common/testing/files.h"
#include "common/testing/standinopener.h"
#include "common/testing/terrainbuilder.h"
#include "fixtures.h"
#include "io/commandstore.h"
#include "io/projectfile.h"
#include "io/script.h"
#include "io/terrainimport.h"
#include "model/splines.h"
#include "ui/session.h"
#include "ui/taboutform.h"
#include "ui/tcontrolform.h"
#include "ui/tmainform.h"
#include "ui/tmapform.h"
#include "ui/tokbottomdlg.h"
#include "ui/tprogressform.h"
#include "ui/ttimeform.h"
#ifdef VISTAGLIDE_VIEWS
#include "ui/paramform.h"
#include "ui/previewform.h"
#include "ui/viewglue.h"
#endif

#include "common/fileio.h"
#include "common/numtext.h"
#include "common/qt/qtprompter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace vistaglide;
using namespace vistaglide::ui;

namespace {

// How long a test waits for a worker or a helper program before it gives
// up: long enough for a sanitizer build on a loaded machine. A passing test
// never waits for it to run out.
constexpr qint64 kWaitMs = 120000;

// Returns the running application as a QApplication; the cast presumes one was created as a
// QApplication before any test runs.
QApplication& app() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// A worker that runs until it is asked to stop.
class EndlessWorker : public Worker {
  public:
    // Reporting the RecalculatePath kind gives the progress dialog that worker's caption,
    // "Recalculating Path...".
    WorkerKind kind() const override { return WorkerKind::RecalculatePath; }
    // Spins until a stop is requested, reporting progress 0 to 99 in a cycle and a new "Iteration
    // n" label about every millisecond, so the dialog has something to show before Cancel.
    void run(const common::Progress& progress) override {
        int i = 0;
        while (!progress.stopRequested()) {
            progress(i++ % 100);
            setLabel("Iteration " + std::to_string(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// A worker of a chosen kind that runs until its gate opens or it is stopped.
class GateWorker : public Worker {
  public:
    // Keeps a reference to the caller's atomic, which must outlive the worker; the test opens it
    // to end this worker alone.
    GateWorker(WorkerKind kind, const std::atomic<bool>& gate) : kind_(kind), gate_(gate) {}
    WorkerKind kind() const override { return kind_; }
    // Polls every millisecond, and either the gate or a stop request ends it, so Cancel still
    // works while it waits.
    void run(const common::Progress& progress) override {
        while (!gate_.load() && !progress.stopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

  private:
    WorkerKind kind_;
    // A reference, not a copy, so stores the test makes after RunWorker are seen by the worker
    // thread.
    const std::atomic<bool>& gate_;
};

// Sets an environment variable for one test.
struct ScopedEnv {
    // Saves any earlier value before overwriting it; a variable that was unset leaves old_ empty.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        ::setenv(name, value.c_str(), 1);
    }
    // Puts back the earlier value, or unsets the variable if it had none, so later tests see the
    // environment as before.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

// Each test gets a fresh temporary folder, a store with no custom commands, and a prompter that
// records every message and supplies scripted answers and file names. It also gets a Session whose
// windows are created and started.
struct VistaglideWindows : ::testing::Test {
    suitetest::TempDir dir{"vistaglide-ui"};
    common::ScriptedPrompter prompter;
    std::unique_ptr<Session> s;

    // start may launch workers, so SetUp waits for the runner to go idle before the test begins.
    void SetUp() override {
        app();
        suitetest::writeText(dir.file("Vistaglide.ini"), "[Main]\r\nCommandNum=0\r\n");
        s = std::make_unique<Session>(prompter, dir.file("Vistaglide.ini"), QString());
        s->createWindows();
        s->start({});
        waitIdle();
    }
    // Yes as the default answer lets any question asked while the session closes end without a
    // scripted list. reset destroys the session and its windows before the fixture's other
    // members.
    void TearDown() override {
        prompter.defaultAnswer = common::Answer::Yes;
        s.reset();
    }

    Project& pr() { return s->pr; }
    // Pumps events in 10 ms slices while the runner reports a worker, for at most kWaitMs. The
    // last processEvents delivers what a finished worker posted, such as its done handler and the
    // re-enabling of the windows.
    void waitIdle() {
        QElapsedTimer t;
        t.start();
        while (s->runner.running() && t.elapsed() < kWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        ASSERT_FALSE(s->runner.running());
    }
    // The four windows the session always has; the views of the optional build are not counted.
    bool allEnabled() {
        return s->main->isEnabled() && s->map->isEnabled() && s->control->isEnabled() &&
               s->timeline->isEnabled();
    }
    bool allDisabled() {
        return !s->main->isEnabled() && !s->map->isEnabled() && !s->control->isEnabled() &&
               !s->timeline->isEnabled();
    }
    // Sends the event straight to the widget with its global position, so button, held buttons and
    // modifiers arrive exactly as given and are handled before the call returns.
    static void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, mods);
        QApplication::sendEvent(w, &e);
    }
    // Moves the pointer, past the window's move throttle.
    static void moveTo(QWidget* w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton,
                       Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::qWait(25);
        mouse(w, QEvent::MouseMove, at, Qt::NoButton, buttons, mods);
    }
    // A press and release at one point with no move between, as the tools see a plain click.
    static void click(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
        mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
    }
    // Screen position of a grid position at the map's 1x scale.
    QPoint mapPos(double x, double y) {
        // Rows grow downward while grid Y grows upward: with MapHeight 257, grid (40, 100) is
        // pixel (40, 156).
        return {static_cast<int>(x), static_cast<int>(pr().MapHeight - 1 - y)};
    }
    // Types an entry over a box's text and confirms it with Enter.
    void enter(QLineEdit* e, const QString& text) {
        // Focus and select-all make the keys replace the shown text rather than add to it. Delete
        // clears the box when the entry is empty, and Return confirms.
        e->setFocus();
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Indexes of the selected points of a path, in order.
    std::vector<int> selected(int path = kCameraPath) {
        std::vector<int> v;
        for (int k = 0; k < pr().PointCount(path); ++k)
            if (pr().Paths[path].Points[k].Selected) v.push_back(k);
        return v;
    }
    // Adds n camera points along row y at x0, x0 + step, and so on, each at Z 10 and velocity 5.
    // It then redraws the map so clicks and colours see them.
    void cameraLine(int n, double x0, double step, double y) {
        for (int k = 0; k < n; ++k)
            vgtest::addPoint(pr(), kCameraPath, {x0 + k * step, y, 10, 5});
        s->RedrawMap(true);
    }
    // True when the prompter has shown exactly this text among the messages it has recorded.
    bool said(const std::string& text) {
        auto t = prompter.texts();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
};

// The Add tool is the map's tool at start; each click lays a point at the grid position under the
// pointer.
TEST_F(VistaglideWindows, PointsLaidWithTheAddToolAndTheMapShowsThem) {
    QWidget* view = s->map->view();
    ASSERT_EQ(s->map->tool(), TMapForm::AddTool);
    click(view, mapPos(40, 100));
    click(view, mapPos(80, 120));
    ASSERT_EQ(pr().PointCount(kCameraPath), 2);
    EXPECT_EQ(pr().Paths[kCameraPath].Points[1].Values[kColX], 80);
    EXPECT_EQ(pr().Paths[kCameraPath].Points[1].Values[kColY], 120);
    // The first point is drawn filled lime, the last white.
    const auto& pic = s->map->picture();
    const QPoint a = mapPos(40, 100), b = mapPos(80, 120);
    // The highest byte is masked off so only the colour is compared.
    EXPECT_EQ(pic.at(a.x(), a.y()) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(pic.at(b.x(), b.y()) & 0xFFFFFF, 0xFFFFFFu);
    // The caption reads out the terrain under the pointer.
    moveTo(view, mapPos(12, 34));
    // The terrain at start is flat at 0, so the readout's z is 0.000.
    EXPECT_EQ(s->map->windowTitle(), "(x, y, z) = 12, 34, 0.000");
}

TEST_F(VistaglideWindows, DragMovesTheWholeSelectionAndStopsAtTheTerrainEdge) {
    // F3 picks the Move tool; SelectAllClick then selects all three points.
    cameraLine(3, 200, 20, 100); // x 200, 220, 240
    QTest::keyClick(s->map, Qt::Key_F3);
    ASSERT_EQ(s->map->tool(), TMapForm::MoveTool);
    EXPECT_TRUE(s->map->MoveButton->isChecked());
    s->map->SelectAllClick();
    QWidget* view = s->map->view();
    // Ctrl keeps the selection on the press, so the drag moves all points.
    const QPoint start = mapPos(220, 100);
    moveTo(view, start);
    mouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    moveTo(view, start + QPoint(2, 0), Qt::LeftButton); // within 3 grid steps: no drag yet
    EXPECT_EQ(pr().Paths[kCameraPath].Points[0].Values[kColX], 200);
    // Moving 10 right and 5 up on screen moves each point by +10 in X and +5 in grid Y.
    moveTo(view, start + QPoint(10, -5), Qt::LeftButton);
    EXPECT_EQ(pr().Paths[kCameraPath].Points[0].Values[kColX], 210);
    EXPECT_EQ(pr().Paths[kCameraPath].Points[0].Values[kColY], 105);
    moveTo(view, start + QPoint(100, -5), Qt::LeftButton); // far past the east edge
    mouse(view, QEvent::MouseButtonRelease, start + QPoint(100, -5), Qt::LeftButton, Qt::NoButton);
    const auto& pts = pr().Paths[kCameraPath].Points;
    // The easternmost point stops at X 256, the last column of the 257-wide grid, and the others
    // keep their 20-step spacing, so the move ends as a whole at the edge.
    EXPECT_EQ(pts[2].Values[kColX], 256);
    EXPECT_EQ(pts[1].Values[kColX], 236);
    EXPECT_EQ(pts[0].Values[kColX], 216);
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));
    // Moving points makes the timeline stale.
    EXPECT_TRUE(pr().TimelineStale);
    // All three selected hold different X: the box stays empty; Y is shared.
    EXPECT_EQ(s->main->XEdit->text(), "");
    EXPECT_EQ(s->main->YEdit->text(), "105.000");
}

TEST_F(VistaglideWindows, ShiftClickSelectsTheRunBetweenTwoPoints) {
    // Points at x 20, 50, 80, 110 and 140, so x 110 is point 3 and x 50 is point 1. F4 changes the
    // tool the clicks below select with.
    cameraLine(5, 20, 30, 50);
    QTest::keyClick(s->map, Qt::Key_F4);
    QWidget* view = s->map->view();
    moveTo(view, mapPos(110, 50));
    click(view, mapPos(110, 50)); // point 3
    EXPECT_EQ(selected(), std::vector<int>{3});
    moveTo(view, mapPos(50, 50));
    click(view, mapPos(50, 50), Qt::ShiftModifier); // point 1
    // Shift-click selects every point from the earlier selection to the clicked one, here 1
    // through 3.
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s->main->YEdit->text(), "50.000");
}

TEST_F(VistaglideWindows, InvalidPointEntriesAreRefusedAndChangeNothing) {
    cameraLine(2, 10, 10, 10);
    pr().Paths[kCameraPath].Points[1].Selected = true;
    s->UpdateEdits();
    ASSERT_EQ(s->main->XEdit->text(), "20.000");
    // Each bad entry is refused with a message: text that is no number, an X beyond the map, and a
    // division by zero.
    for (const char* bad : {"abc", "300", "/=0"}) {
        prompter.log.clear();
        enter(s->main->XEdit, bad);
        EXPECT_TRUE(said("Invalid Entry")) << bad;
        EXPECT_EQ(pr().Paths[kCameraPath].Points[1].Values[kColX], 20) << bad;
        // After the refusal, the box shows the old value again.
        EXPECT_EQ(s->main->XEdit->text(), "20.000") << bad;
    }
    prompter.log.clear();
    // Multiplying the velocity by −1 would make it negative, so the entry is refused.
    enter(s->main->VEdit, "*=-1");
    EXPECT_TRUE(said("Invalid Entry"));
    EXPECT_EQ(pr().Paths[kCameraPath].Points[1].Values[kColVelocity], 5);
    // A valid operation applies to the selection and the boxes follow.
    prompter.log.clear();
    // A relative entry changes only the selected point 1: 20 + 5 = 25.
    enter(s->main->XEdit, "+=5");
    EXPECT_TRUE(prompter.log.empty());
    EXPECT_EQ(pr().Paths[kCameraPath].Points[1].Values[kColX], 25);
    EXPECT_EQ(s->main->XEdit->text(), "25.000");
    EXPECT_EQ(pr().Paths[kCameraPath].Points[0].Values[kColX], 10);
}

TEST_F(VistaglideWindows, FramesPerSecondEntries) {
    s->main->ControlButton->click();
    ASSERT_TRUE(s->control->isVisible());
    QLineEdit* fps = s->control->FPSEdit;
    // The rate is stored as seconds per frame and shown as frames per second.
    EXPECT_EQ(fps->text(), "25.000");
    pr().TimelineStale = false;
    // A negative entry is taken by its size: −30 gives 30 fps, a rate of 1/30.
    enter(fps, "-30");
    EXPECT_DOUBLE_EQ(pr().FrameRate, 1.0 / 30);
    EXPECT_EQ(fps->text(), "30.000");
    EXPECT_TRUE(pr().TimelineStale);
    // Zero falls back to 25 fps, a rate of 0.04.
    enter(fps, "0");
    EXPECT_DOUBLE_EQ(pr().FrameRate, 0.04);
    EXPECT_EQ(fps->text(), "25.000");
    // An unparsable entry keeps the rate and still makes the timeline stale.
    pr().TimelineStale = false;
    enter(fps, "fast");
    EXPECT_TRUE(said("Invalid Entry"));
    EXPECT_DOUBLE_EQ(pr().FrameRate, 0.04);
    EXPECT_TRUE(pr().TimelineStale);
    // Hiding the panel releases the main window's button.
    s->control->hide();
    // The panel's visibility and the main window's toggle stay in step.
    EXPECT_FALSE(s->main->ControlButton->isChecked());
}

TEST_F(VistaglideWindows, TheSameWaterLevelTwiceRendersTheMapOnce) {
    s->map->WaterLevelClick();
    ASSERT_TRUE(s->control->isVisible());
    ASSERT_EQ(s->control->PageControl->currentIndex(), TControlForm::MiscPage);
    // runner.starts() counts worker launches; a new water level launches one map rendering.
    const int before = s->runner.starts();
    enter(s->control->WaterLevelEdit, "10");
    waitIdle();
    EXPECT_EQ(s->runner.starts(), before + 1);
    EXPECT_EQ(pr().WaterLevel, 10);
    // The flat terrain lies below the water now: the map is blue.
    EXPECT_EQ(s->map->picture().at(5, 5) & 0xFFFF00, 0x202000u);
    // 10.000 is the same level as 10, so no rendering starts and the box keeps its formatted text.
    enter(s->control->WaterLevelEdit, "10.000");
    waitIdle();
    EXPECT_EQ(s->runner.starts(), before + 1);
    EXPECT_EQ(s->control->WaterLevelEdit->text(), "10.000");
}

TEST_F(VistaglideWindows, TimelineDragRefusedPastANeighbourAndRelativeEntries) {
    // Four points 40 apart; the strip takes input only once a timeline has been calculated.
    cameraLine(4, 20, 40, 100);
    s->main->TimeLineButton->click();
    TTimeForm* tl = s->timeline;
    ASSERT_TRUE(tl->isVisible());
    EXPECT_FALSE(tl->Strip->isEnabled());
    tl->CalcButton->click();
    waitIdle();
    ASSERT_FALSE(pr().TimelineStale);
    EXPECT_TRUE(tl->Strip->isEnabled());
    const std::vector<std::int32_t> frames = pr().Frames;
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(tl->TotalFramesEdit->text(), QString::number(pr().TotalFrames));
    // Drag point 2's mark past point 3's: refused as a whole.
    const QPoint p2(tl->MarkX(frames[2]), 35), p3(tl->MarkX(frames[3]), 35);
    // MarkX gives the strip x of a frame; pressing on a mark selects its point.
    moveTo(tl->Strip, p2);
    mouse(tl->Strip, QEvent::MouseButtonPress, p2, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(selected(), std::vector<int>{2});
    moveTo(tl->Strip, p3 + QPoint(10, 0), Qt::LeftButton);
    mouse(tl->Strip, QEvent::MouseButtonRelease, p3 + QPoint(10, 0), Qt::LeftButton, Qt::NoButton);
    // Released past point 3's mark, the drag is refused and every mark stays as calculated.
    EXPECT_EQ(pr().Frames, frames);
    // A small drag moves it.
    moveTo(tl->Strip, p2);
    mouse(tl->Strip, QEvent::MouseButtonPress, p2, Qt::LeftButton, Qt::LeftButton);
    moveTo(tl->Strip, p2 + QPoint(-20, 0), Qt::LeftButton);
    mouse(tl->Strip, QEvent::MouseButtonRelease, p2 + QPoint(-20, 0), Qt::LeftButton, Qt::NoButton);
    // A 20-pixel drag to the left moves point 2 earlier but not onto point 1, and the frame box
    // follows.
    EXPECT_LT(pr().Frames[2], frames[2]);
    EXPECT_GT(pr().Frames[2], frames[1]);
    EXPECT_EQ(tl->FrameEdit->text(), QString::number(pr().Frames[2]));
    // "+=10" on point 1 moves it and every later mark by 10 frames.
    tl->UndoButton->click();
    ASSERT_EQ(pr().Frames, frames);
    const std::int32_t total = pr().TotalFrames;
    moveTo(tl->Strip, QPoint(tl->MarkX(frames[1]), 35));
    click(tl->Strip, QPoint(tl->MarkX(frames[1]), 35));
    ASSERT_EQ(selected(), std::vector<int>{1});
    enter(tl->FrameEdit, "+=10");
    // The relative entry shifts the selected mark, every later one and the total by 10.
    EXPECT_EQ(pr().Frames, (std::vector<std::int32_t>{0, frames[1] + 10, frames[2] + 10, frames[3] + 10}));
    EXPECT_EQ(pr().TotalFrames, total + 10);
    EXPECT_EQ(tl->TotalFramesEdit->text(), QString::number(total + 10));
    // An absolute entry beyond the next mark is refused with its message.
    enter(tl->FrameEdit, QString::number(pr().Frames[2] + 1));
    EXPECT_TRUE(said("Invalid Entry - Cannot move point 1 beyond point 2"));
    // Any point edit makes the timeline stale and disables its controls.
    enter(s->main->ZEdit, "+=1");
    // A point edit leaves only Calculate enabled on the timeline until it is run again.
    EXPECT_TRUE(pr().TimelineStale);
    EXPECT_FALSE(tl->FrameEdit->isEnabled());
    EXPECT_FALSE(tl->RecalcGroup->isEnabled());
    EXPECT_TRUE(tl->CalcButton->isEnabled());
}

TEST_F(VistaglideWindows, CancelTwiceStopsTheWorkerOnceAndTheWindowsComeBack) {
    bool doneRan = false;
    // While the worker runs, the four windows are disabled and the progress dialog shows the
    // worker's caption.
    s->RunWorker(std::make_unique<EndlessWorker>(), [&](Worker&) { doneRan = true; });
    EXPECT_TRUE(allDisabled());
    ASSERT_TRUE(s->progress->isVisible());
    EXPECT_EQ(s->progress->windowTitle(), "Recalculating Path...");
    // Progress and labels reach the dialog while the worker runs.
    QElapsedTimer t;
    t.start();
    // Waits until the worker's first label has reached the dialog.
    while (s->progress->ProgressLabel->text().isEmpty() && t.elapsed() < kWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(s->progress->ProgressLabel->text().startsWith("Iteration "));
    EXPECT_TRUE(s->progress->CancelButton->isEnabled());
    // Two clicks in a row: the runner must count one stop request, and the done handler still runs
    // after the worker ends.
    s->progress->CancelButton->click();
    s->progress->CancelButton->click();
    waitIdle();
    EXPECT_EQ(s->runner.stopRequests(), 1);
    EXPECT_TRUE(doneRan);
    EXPECT_FALSE(s->progress->isVisible());
    EXPECT_TRUE(allEnabled());
}

TEST_F(VistaglideWindows, TwoWorkersTogetherEnableTheWindowsOnlyWhenBothHaveEnded) {
    // After a project load the map rendering and the model building run
    // together; either may end first.
    for (const bool modelFirst : {true, false}) {
        SCOPED_TRACE(modelFirst ? "model build ends first" : "map rendering ends first");
        std::atomic<bool> mapGate{false}, modelGate{false};
        bool mapDone = false, modelDone = false;
        // Two gated workers of the kinds a project load starts; the dialog shows the caption of
        // the later one, CreateModel.
        s->RunWorker(std::make_unique<GateWorker>(WorkerKind::ScaleBitmap, mapGate),
                     [&](Worker&) { mapDone = true; });
        s->RunWorker(std::make_unique<GateWorker>(WorkerKind::CreateModel, modelGate),
                     [&](Worker&) { modelDone = true; });
        EXPECT_EQ(s->progress->windowTitle(), WorkerCaption(WorkerKind::CreateModel));
        (modelFirst ? modelGate : mapGate).store(true);
        // The opened gate ends that worker, and the loop waits for its done handler.
        bool& firstDone = modelFirst ? modelDone : mapDone;
        QElapsedTimer t;
        t.start();
        while (!firstDone && t.elapsed() < kWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(firstDone);
        // The other still reads the height grid: nothing may change it yet.
        EXPECT_TRUE(allDisabled());
        EXPECT_FALSE(s->formsEnabled());
        ASSERT_TRUE(s->progress->isVisible());
        // The caption switches to the worker still running.
        const WorkerKind left = modelFirst ? WorkerKind::ScaleBitmap : WorkerKind::CreateModel;
        EXPECT_EQ(s->progress->windowTitle(), WorkerCaption(left));
        // Cancel reaches the worker still running.
        const int stops = s->runner.stopRequests();
        s->progress->CancelButton->click();
        waitIdle();
        // One more stop request, and both done handlers have now run.
        EXPECT_EQ(s->runner.stopRequests(), stops + 1);
        EXPECT_TRUE(mapDone && modelDone);
        EXPECT_FALSE(s->progress->isVisible());
        EXPECT_TRUE(allEnabled());
    }
}

TEST_F(VistaglideWindows, AFailingScriptWriteLeavesEveryWindowEnabled) {
    cameraLine(3, 20, 40, 100);
    // The script dialog disables the other windows while it stays usable itself.
    s->main->CreateScriptButton->click();
    TOKBottomDlg* dlg = s->scriptDlg;
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_TRUE(allDisabled());
    EXPECT_TRUE(dlg->isEnabled());
    // A folder that exists but cannot hold files.
    dlg->FileNameEdit->setText("/proc/vistaglide-ui-test.tgs");
    dlg->OutputEdit->setText(common::qs(dir.file("frame")));
    // The write fails, the dialog closes, the windows are enabled again and the failure is shown
    // as a message.
    dlg->OKBtn->click();
    waitIdle();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(allEnabled());
    EXPECT_FALSE(prompter.log.empty());
    EXPECT_EQ(prompter.log.back().kind, "message");
    // A good location writes the script.
    s->main->CreateScriptButton->click();
    dlg->FileNameEdit->setText(common::qs(dir.file("out.tgs")));
    dlg->OKBtn->click();
    waitIdle();
    EXPECT_TRUE(allEnabled());
    // The script holds the frame-number line for frame 0, and the project remembers where the
    // script went.
    EXPECT_NE(suitetest::readText(dir.file("out.tgs")).find(";framenum,0"), std::string::npos);
    EXPECT_EQ(pr().ScriptLocation, dir.file("out.tgs"));
}

TEST_F(VistaglideWindows, ExitQuestionAnsweredNoKeepsTheWindow) {
    // No keeps the main window open and close() returns false; Yes closes it, and the map with it.
    prompter.answers = {common::Answer::No};
    EXPECT_FALSE(s->main->close());
    EXPECT_TRUE(s->main->isVisible());
    EXPECT_TRUE(said("Are you sure you want to exit? Any unsaved data will be lost!"));
    prompter.answers = {common::Answer::Yes};
    EXPECT_TRUE(s->main->close());
    EXPECT_FALSE(s->map->isVisible());
}

TEST_F(VistaglideWindows, TheTimelineOpensClearOfTheControlPanel) {
    // Whichever of the two the user opens first, neither covers the other.
    for (bool controlFirst : {true, false}) {
        if (!controlFirst) {
            // The second round starts from a fresh session, so the windows open in the other
            // order.
            TearDown();
            SetUp();
        }
        // On the smallest screen the windows are made for (the offscreen
        // test screen is smaller, and would push the panel onto the map).
        s->screenArea = QRect(0, 0, 1366, 768);
        QToolButton* first = controlFirst ? s->main->ControlButton : s->main->TimeLineButton;
        QToolButton* second = controlFirst ? s->main->TimeLineButton : s->main->ControlButton;
        QTest::mouseClick(first, Qt::LeftButton);
        QTest::mouseClick(second, Qt::LeftButton);
        ASSERT_TRUE(s->control->isVisible() && s->timeline->isVisible());
        // Frame geometries include the title bars, so the windows must not overlap even by their
        // frames.
        EXPECT_FALSE(s->control->frameGeometry().intersects(s->timeline->frameGeometry())) << controlFirst;
        // and neither covers the main window or the map
        for (QWidget* w : {static_cast<QWidget*>(s->control), static_cast<QWidget*>(s->timeline)}) {
            EXPECT_FALSE(w->frameGeometry().intersects(s->main->frameGeometry())) << controlFirst;
            EXPECT_FALSE(w->frameGeometry().intersects(s->map->frameGeometry())) << controlFirst;
        }
    }
}

TEST_F(VistaglideWindows, ClosingWhileAWorkerRunsStopsItFirst) {
    // Closing with a worker running asks once, stops the worker with a single request and runs its
    // done handler before close returns.
    bool doneRan = false;
    s->RunWorker(std::make_unique<EndlessWorker>(), [&](Worker&) { doneRan = true; });
    ASSERT_TRUE(s->runner.running());
    prompter.answers = {common::Answer::Yes};
    EXPECT_TRUE(s->main->close());
    EXPECT_FALSE(s->runner.running());
    EXPECT_TRUE(doneRan);
    EXPECT_EQ(s->runner.stopRequests(), 1);
}

TEST_F(VistaglideWindows, TerrainsDroppedOnTheMap) {
    // Sends a drag-enter and then a drop carrying the file's URL, as a desktop drag does, and
    // waits for any import it starts.
    auto drop = [&](const std::string& file) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(common::qs(file))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s->map, &enter);
        QDropEvent e(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s->map, &e);
        waitIdle();
    };
    // A broken file is refused with its message; the old heights stay.
    suitetest::writeText(dir.file("broken.ter"), "NOT A TERRAIN FILE AT ALL");
    drop(dir.file("broken.ter"));
    EXPECT_TRUE(said("\"" + dir.file("broken.ter") + "\": " + kMsgNotTerrain));
    // The old map width of 257 stays after the refusal.
    EXPECT_EQ(pr().MapWidth, 257);
    EXPECT_TRUE(allEnabled());
    // Another extension (also in capitals) is ignored.
    const int starts = s->runner.starts();
    // A 65 × 65 grid whose heights rise by 100 per column along each row, from 0 to 6400.
    std::vector<std::int16_t> elev(65 * 65);
    for (std::size_t i = 0; i < elev.size(); ++i)
        elev[i] = static_cast<std::int16_t>(i % 65 * 100);
    const auto bytes =
        suitetest::TerrainBuilder().size(64).xpts(65).ypts(65).altw(65536 / 4, 0, elev).eof().bytes();
    suitetest::writeBytes(dir.file("small.TER"), bytes);
    drop(dir.file("small.TER"));
    // No worker starts for the capitalised extension.
    EXPECT_EQ(s->runner.starts(), starts);
    // A terrain is imported and the map takes its size.
    suitetest::writeBytes(dir.file("small.ter"), bytes);
    drop(dir.file("small.ter"));
    EXPECT_EQ(pr().MapWidth, 65);
    EXPECT_EQ(pr().CurrentTerrain, dir.file("small.ter"));
    // At 1x the map picture is as wide as the terrain.
    EXPECT_EQ(s->map->picture().width, 65);
    EXPECT_GT(pr().MaxHeight, pr().MinHeight);
    EXPECT_TRUE(allEnabled());
    // A normal import leaves no status text.
    EXPECT_EQ(s->main->StatusText(), "");
}

TEST_F(VistaglideWindows, ProjectSavedNewAndOpenedAgain) {
    cameraLine(3, 20, 40, 100);
    vgtest::addPoint(pr(), kTargetPath, {100, 100, 5});
    s->map->JoinButton->click();
    ASSERT_TRUE(pr().Paths[kCameraPath].Joined);
    // After joining, the join button's tooltip names the opposite action.
    EXPECT_EQ(s->map->JoinButton->toolTip(), "Unjoin the ends of the path");
    // The scale chosen in the map's menu shows in the main window's menu too.
    s->map->ScaleItems[4]->trigger();
    waitIdle();
    EXPECT_EQ(pr().MapZoom, 8);
    EXPECT_TRUE(s->main->ScaleItems[4]->isChecked());
    // At zoom 8 a 257-point map is 257 / 8 = 32 pixels wide, truncated.
    EXPECT_EQ(s->map->picture().width, 32);
    const std::string file = dir.file("p.tap");
    // A terrain file that does not exist, so the reopened project reports it as moved.
    pr().CurrentTerrain = dir.file("gone.ter");
    prompter.files = {file};
    s->main->SaveButton->click();
    ASSERT_TRUE(common::qs(suitetest::readText(file)).contains("MapZoom=8"));
    // Saving over it asks first; No keeps the file.
    suitetest::writeText(file, "kept");
    prompter.files = {file};
    prompter.answers = {common::Answer::No};
    s->main->SaveButton->click();
    EXPECT_EQ(suitetest::readText(file), "kept");
    prompter.files = {file};
    s->main->SaveButton->click();

    prompter.answers = {common::Answer::Yes};
    // New asks first; Yes clears the points and the join and sets the scale back to 1x in both
    // menus.
    s->main->NewButton->click();
    waitIdle();
    EXPECT_TRUE(said("This will erase all current project data. Continue?"));
    EXPECT_EQ(pr().PointCount(kCameraPath), 0);
    EXPECT_TRUE(s->main->ScaleItems[1]->isChecked());
    EXPECT_TRUE(s->map->ScaleItems[1]->isChecked());
    EXPECT_FALSE(s->map->JoinButton->isChecked());

    prompter.files = {file};
    // Opening the saved file brings back the points, the join and the scale in both windows'
    // menus.
    s->main->OpenButton->click();
    waitIdle();
    // The terrain it names is gone: the message says which file.
    EXPECT_TRUE(said("\"" + dir.file("gone.ter") + "\": " + kMsgTerrainMoved));
    EXPECT_EQ(pr().PointCount(kCameraPath), 3);
    EXPECT_EQ(pr().PointCount(kTargetPath), 1);
    EXPECT_TRUE(s->map->JoinButton->isChecked());
    EXPECT_TRUE(s->main->ScaleItems[4]->isChecked());
    EXPECT_TRUE(s->map->ScaleItems[4]->isChecked());
    EXPECT_EQ(s->map->picture().width, 32);
    EXPECT_TRUE(allEnabled());
}

// Two projects whose settings differ everywhere; the second is opened over
// the first with the control panel showing.
TEST_F(VistaglideWindows, OpenAndNewShowTheNewProjectAndLeavingABoxWritesNothing) {
    // Saves a three-point project whose point 1 is selected. Zoom and DefaultHeight are derived
    // from the other arguments, so every setting differs between the two projects.
    auto project = [&](const char* name, double skyAlt, double water, std::uint8_t mode, double rate,
                       double z) {
        Project p;
        p.SkyAlt = skyAlt;
        p.WaterLevel = water;
        p.TargetMode = mode;
        p.FrameRate = rate;
        p.Zoom = skyAlt / 100;
        p.DefaultHeight = water / 10;
        for (int k = 0; k < 3; ++k)
            vgtest::addPoint(p, kCameraPath, {20.0 + 30 * k, 40, z, 5}, k == 1);
        const std::string file = dir.file(name);
        EXPECT_TRUE(SaveProject(p, file));
        return file;
    };
    const std::string a = project("a.tap", 111.5, -5, 1, 0.04, 30.12345);
    const std::string b = project("b.tap", 222.25, -700, 2, 0.02, 60.98765);
    prompter.files = {a};
    s->main->OpenButton->click();
    waitIdle();
    s->main->ControlButton->click();
    ASSERT_TRUE(s->control->isVisible());
    // Values are shown with three decimals.
    EXPECT_EQ(s->control->SkyAltEdit->text(), "111.500");
    // A timeline calculated for the first project, and the pointer over its map.
    s->timeline->show();
    s->timeline->CalcButton->click();
    waitIdle();
    // A calculated timeline and a map readout of the first project, both of which opening the
    // second must clear.
    ASSERT_FALSE(s->timeline->TotalFramesEdit->text().isEmpty());
    moveTo(s->map->view(), mapPos(12, 34));
    ASSERT_NE(s->map->windowTitle(), " ");

    prompter.files = {b};
    s->main->OpenButton->click();
    waitIdle();
    TControlForm* c = s->control;
    // 222.25 / 100 = 2.2225 shows as 2.223, a rate of 0.02 as 50 fps, and Z 60.98765 as 60.988.
    EXPECT_EQ(c->SkyAltEdit->text(), "222.250");
    EXPECT_EQ(c->ZoomEdit->text(), "2.223");
    EXPECT_EQ(c->FPSEdit->text(), "50.000");
    EXPECT_EQ(c->TargetModeBox->currentIndex(), 2);
    EXPECT_EQ(c->WaterLevelEdit->text(), "-700.000");
    EXPECT_EQ(c->DefaultHEdit->text(), "-70.000");
    EXPECT_EQ(s->main->ZEdit->text(), "60.988");
    EXPECT_EQ(s->timeline->TotalFramesEdit->text(), "");
    EXPECT_EQ(s->timeline->TotalTimeEdit->text(), "");
    EXPECT_EQ(s->map->windowTitle(), " ");

    // Every box confirmed or left as it was shown changes nothing: not the
    // settings, not the rounded Z, not the timeline.
    const int renders = s->runner.starts();
    pr().TimelineStale = false;
    // Return in each box, then focus moved to YEdit, confirms and leaves the box just as it was
    // shown; the rounded text must not be written back.
    for (QLineEdit* e : {c->FPSEdit, c->GravityEdit, c->ZoomEdit, c->SkyAltEdit, c->WaterLevelEdit,
                         c->DefaultHEdit, c->DefaultVEdit, s->main->XEdit, s->main->ZEdit, s->main->VEdit}) {
        e->window()->show();
        e->window()->activateWindow();
        e->setFocus();
        QTest::keyClick(e, Qt::Key_Return);
        s->main->YEdit->setFocus();
        QApplication::processEvents();
    }
    // Zoom stays at 2.2225 and Z at 60.98765, not at their three-decimal texts.
    EXPECT_EQ(pr().SkyAlt, 222.25);
    EXPECT_EQ(pr().Zoom, 2.2225);
    EXPECT_EQ(pr().WaterLevel, -700);
    EXPECT_EQ(pr().DefaultHeight, -70);
    EXPECT_EQ(pr().FrameRate, 0.02);
    EXPECT_EQ(pr().Paths[kCameraPath].Points[1].Values[kColZ], 60.98765);
    EXPECT_FALSE(pr().TimelineStale);
    // No rendering starts, since the water level did not change.
    EXPECT_EQ(s->runner.starts(), renders);
    EXPECT_FALSE(said("Invalid Entry"));
    // What the user types still applies.
    enter(c->SkyAltEdit, "99");
    EXPECT_EQ(pr().SkyAlt, 99);

    // New shows the defaults everywhere, and the script dialog its default places.
    prompter.answers = {common::Answer::Yes};
    s->main->NewButton->click();
    waitIdle();
    // New shows SkyAlt 64, water level −1000 and the first target mode; ZEdit is empty with no
    // points left.
    EXPECT_EQ(c->SkyAltEdit->text(), "64.000");
    EXPECT_EQ(c->WaterLevelEdit->text(), "-1000.000");
    EXPECT_EQ(c->TargetModeBox->currentIndex(), 0);
    EXPECT_EQ(s->main->ZEdit->text(), "");
    // The script dialog shows the new project's script location.
    EXPECT_EQ(s->scriptDlg->FileNameEdit->text().toStdString(), pr().ScriptLocation);
}

TEST_F(VistaglideWindows, ScriptWithTheDefaultsGoesToAFolderOfTheUser) {
    const std::string home = dir.file("home");
    std::filesystem::create_directories(home);
    // HOME points into the temporary folder, so the default script place "~/anim" lands there.
    ScopedEnv env("HOME", home);
    // The working folder at the start, used to check later that no file was made there under a
    // literal "~" or a Windows path.
    const std::string workBefore = std::filesystem::current_path();
    prompter.answers = {common::Answer::Yes};
    s->main->NewButton->click();
    TOKBottomDlg* dlg = s->scriptDlg;
    // A script refused (too few points) leaves no folder behind.
    cameraLine(1, 20, 40, 100);
    s->main->CreateScriptButton->click();
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    waitIdle();
    EXPECT_TRUE(said(kMsgNotEnoughForScript));
    EXPECT_FALSE(std::filesystem::exists(home + "/anim"));
    dlg->CancelBtn->click();
    cameraLine(2, 60, 40, 100);
    s->main->CreateScriptButton->click();
    ASSERT_TRUE(dlg->isVisible());
    // The default places are shown with "~" and expanded only when the script is written.
    EXPECT_EQ(dlg->FileNameEdit->text(), "~/anim/anim.tgs");
    EXPECT_EQ(dlg->OutputEdit->text(), "~/anim/anim");
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    waitIdle();
    const std::string script = home + "/anim/anim.tgs";
    ASSERT_TRUE(common::fileExists(script)) << prompter.texts().size();
    const std::string text = suitetest::readText(script);
    // The script's first line names the output in full under HOME.
    EXPECT_EQ(text.substr(0, text.find('\r')), "initanim,\"" + home + "/anim/anim\",0");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(workBefore) / "c:\\anim\\anim.tgs"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(workBefore) / "~"));

    // A relative place in an opened project is taken from the project's folder.
    std::filesystem::create_directories(dir.file("sub"));
    {
        Project p;
        for (int k = 0; k < 3; ++k)
            vgtest::addPoint(p, kCameraPath, {20.0 + 30 * k, 40, 10, 5});
        // Locations relative to the project file.
        p.ScriptLocation = "rel.tgs";
        p.BitmapLocation = "frame";
        ASSERT_TRUE(SaveProject(p, dir.file("sub/p.tap")));
    }
    prompter.files = {dir.file("sub/p.tap")};
    s->main->OpenButton->click();
    waitIdle();
    s->main->CreateScriptButton->click();
    EXPECT_EQ(dlg->FileNameEdit->text(), "rel.tgs");
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    waitIdle();
    ASSERT_TRUE(common::fileExists(dir.file("sub/rel.tgs")));
    // The output is resolved against the project's folder too: the first line starts with
    // sub/frame in full.
    EXPECT_EQ(
        suitetest::readText(dir.file("sub/rel.tgs")).rfind("initanim,\"" + dir.file("sub/frame") + "\",0", 0),
        0u);

    // A Windows drive typed in the box is refused by name; no file is made.
    s->main->CreateScriptButton->click();
    prompter.log.clear();
    dlg->FileNameEdit->clear();
    // A path with a drive letter, typed as a user would type it.
    QTest::keyClicks(dlg->FileNameEdit, "d:\\renders\\x.tgs");
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    waitIdle();
    // Exactly one message, naming the path; the dialog stays open and no file is written.
    ASSERT_EQ(prompter.log.size(), 1u);
    EXPECT_NE(prompter.log[0].text.find("\"d:\\renders\\x.tgs\" is a Windows path"), std::string::npos);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(workBefore) / "d:\\renders\\x.tgs"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("sub/d:\\renders\\x.tgs")));
    QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
    EXPECT_TRUE(allEnabled());
}

// A missing store is filled from the bundled copy without a word, and a missing bundled copy gives
// no commands, also silently. Only a store that exists but cannot be read is reported.
TEST(VistaglideFirstStart, TheBundledCommandsAreCopiedAndNothingIsSaidUnlessTheStoreIsUnreadable) {
    app();
    suitetest::TempDir dir{"vistaglide-first"};
    const std::string bundled = dir.file("bundled.ini");
    suitetest::writeText(bundled, "[Main]\r\nCommandNum=1\r\n[Command0]\r\nName=Zoom\r\nScriptName=zoom\r\n"
                                  "ParamNum=1\r\nParam0=Factor\r\nDefault0=1.414\r\nUsedDefault=1\r\n");
    struct Case {
        const char* name;
        std::string store, bundled;
        std::size_t commands;
        bool told;
    };
    // A folder named like the store file: it exists but cannot be read as one.
    std::filesystem::create_directories(dir.file("folder.ini"));
    const std::vector<Case> cases = {
        {"first start, bundled store", dir.file("cfg/Vistaglide.ini"), bundled, 1, false},
        {"first start, nothing bundled", dir.file("none/Vistaglide.ini"), "", 0, false},
        {"a store that cannot be read", dir.file("folder.ini"), bundled, 0, true},
    };
    std::filesystem::create_directories(dir.file("cfg"));
    std::filesystem::create_directories(dir.file("none"));
    for (const Case& c : cases) {
        common::ScriptedPrompter prompter;
        prompter.defaultAnswer = common::Answer::Yes;
        {
            // Each session closes at the end of its block, so all its messages are logged before
            // they are checked.
            Session s(prompter, c.store, QString());
            s.bundledStorePath = c.bundled;
            s.createWindows();
            s.start({});
            EXPECT_EQ(s.pr.Commands.size(), c.commands) << c.name;
            EXPECT_EQ(s.main->ParamBox->count(), static_cast<int>(c.commands)) << c.name;
            // New loads the store again, as quietly.
            s.main->NewButton->click();
            EXPECT_EQ(s.pr.Commands.size(), c.commands) << c.name;
        }
        const auto texts = prompter.texts();
        const bool told = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find("could not be read from " + c.store) != std::string::npos;
        });
        EXPECT_EQ(told, c.told) << c.name;
        // The missing-store message appears in none of the cases.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(kStoreMissingMessage)), 0) << c.name;
        // Where the bundled store was copied, the new store matches it text for text.
        if (!c.bundled.empty() && !c.told)
            EXPECT_EQ(suitetest::readText(c.store), suitetest::readText(c.bundled)) << c.name;
    }
}

// Each .tap file among the samples must open with only the file prompt logged, a terrain with
// relief and at least two camera points.
TEST_F(VistaglideWindows, EveryBundledSampleOpensInTheWindows) {
    int projects = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VG_SAMPLES_DIR)) {
        if (entry.path().extension() != ".tap") continue;
        ++projects;
        prompter.log.clear();
        prompter.files = {entry.path().string()};
        s->main->OpenButton->click();
        waitIdle();
        EXPECT_TRUE(prompter.log.size() == 1 && prompter.log[0].kind == "open") << entry.path();
        EXPECT_GT(pr().MaxHeight, pr().MinHeight) << entry.path();
        EXPECT_GE(pr().PointCount(kCameraPath), 2) << entry.path();
        EXPECT_TRUE(allEnabled());
    }
    EXPECT_GT(projects, 0);
}

// The progress dialog is placed so its Cancel button sits over a map point. The second click of a
// double click on Cancel must not reach the map as an edit.
TEST_F(VistaglideWindows, ADoubleClickOnCancelNeverEditsTheMap) {
    QWidget* view = s->map->view();
    const QPoint at(100, 120);
    for (bool asDoubleClick : {true, false}) {
        s->RunWorker(std::make_unique<EndlessWorker>());
        ASSERT_TRUE(s->progress->isVisible());
        // The dialog's Cancel lies over the map, as on a small screen.
        QPushButton* cancel = s->progress->CancelButton;
        // Cancel's centre within the dialog.
        const QPoint offset = cancel->mapTo(s->progress, cancel->rect().center());
        // geometry().topLeft() − pos() is the frame's offset, so subtracting it puts Cancel's
        // centre on the map pixel, as the next line checks.
        s->progress->move(view->mapToGlobal(at) - offset -
                          (s->progress->geometry().topLeft() - s->progress->pos()));
        ASSERT_EQ(cancel->mapToGlobal(cancel->rect().center()), view->mapToGlobal(at));
        QTest::mouseClick(cancel, Qt::LeftButton);
        waitIdle();
        ASSERT_FALSE(s->progress->isVisible());
        ASSERT_TRUE(allEnabled());
        // The second click lands on the map, now under the pointer.
        mouse(view, asDoubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at,
              Qt::LeftButton, Qt::LeftButton);
        mouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        // Neither a double click nor a plain press right after Cancel adds a point.
        EXPECT_EQ(pr().PointCount(kCameraPath), 0) << asDoubleClick;
    }
    // A click of its own still adds a point there.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // After the double-click interval has passed, a click adds a point again.
    click(view, at);
    EXPECT_EQ(pr().PointCount(kCameraPath), 1);
}

TEST_F(VistaglideWindows, AFrameRateChangeShowsTheTimelineOutOfDate) {
    cameraLine(3, 20, 40, 100);
    s->main->TimeLineButton->click();
    s->timeline->CalcButton->click();
    waitIdle();
    ASSERT_FALSE(pr().TimelineStale);
    const QImage fresh = s->timeline->Strip->picture();
    const int mid = fresh.width() / 2;
    // A fresh strip draws its marks black at mid width, row 27.
    ASSERT_EQ(fresh.pixelColor(mid, 27), QColor(Qt::black));
    const QString total = s->timeline->TotalTimeEdit->text();
    s->main->ControlButton->click();
    enter(s->control->FPSEdit, "50");
    ASSERT_TRUE(pr().TimelineStale);
    // The old marks keep the times they were calculated with, drawn grey,
    // and the window says they are out of date.
    EXPECT_EQ(s->timeline->StripFrameRate(), 0.04);
    EXPECT_EQ(s->timeline->TotalTimeEdit->text(), total);
    EXPECT_TRUE(s->timeline->windowTitle().contains("out of date"));
    EXPECT_NE(s->timeline->Strip->picture().pixelColor(mid, 27), QColor(Qt::black));
    s->timeline->CalcButton->click();
    waitIdle();
    // Calculating again takes the new rate of 0.02 and draws the marks black again.
    EXPECT_EQ(s->timeline->StripFrameRate(), 0.02);
    EXPECT_EQ(s->timeline->windowTitle(), "Timeline Window");
    EXPECT_EQ(s->timeline->Strip->picture().pixelColor(mid, 27), QColor(Qt::black));
}

TEST_F(VistaglideWindows, StartArgumentOpensOnlyALowerCaseTapFile) {
    cameraLine(2, 20, 40, 100);
    // A project passed at start opens only if its extension is exactly .tap; b.TAP holds the same
    // text and is ignored.
    const std::string lower = dir.file("a.tap"), upper = dir.file("b.TAP");
    prompter.files = {lower};
    s->main->SaveButton->click();
    suitetest::writeText(upper, suitetest::readText(lower));
    prompter.answers = {common::Answer::Yes};
    s->main->NewButton->click();
    s->start({upper});
    waitIdle();
    EXPECT_EQ(pr().PointCount(kCameraPath), 0);
    s->start({lower});
    waitIdle();
    EXPECT_EQ(pr().PointCount(kCameraPath), 2);
}

TEST_F(VistaglideWindows, CustomCommandsEditedOnTheControlPanel) {
    cameraLine(2, 20, 40, 100);
    s->main->ControlButton->click();
    TControlForm* c = s->control;
    c->PageControl->setCurrentIndex(TControlForm::CustomPage);
    c->CAddButton->click();
    ASSERT_EQ(c->CommandBox->count(), 1);
    // A new command is named NewCommand until renamed, and names change once confirmed.
    EXPECT_EQ(c->CommandBox->item(0)->text(), "NewCommand");
    c->CommandBox->setCurrentRow(0);
    c->CommandBoxClick();
    enter(c->CCNameEdit, "Zoom");
    enter(c->CCCommEdit, "zoom");
    EXPECT_EQ(c->CommandBox->item(0)->text(), "Zoom");
    c->PAddButton->click();
    // ParamTotal counts the parameters over all commands.
    EXPECT_EQ(pr().ParamTotal, 1);
    ASSERT_EQ(c->ParamBox->count(), 1);
    c->ParamBox->setCurrentRow(0);
    c->ParamBoxClick();
    enter(c->CPNameEdit, "Factor");
    enter(c->CPDefaultEdit, "x");
    EXPECT_TRUE(said("Invalid Entry"));
    enter(c->CPDefaultEdit, "1.5");
    // The default is stored as 1.5 and shown with three decimals.
    EXPECT_EQ(c->CPDefaultEdit->text(), "1.500");
    EXPECT_EQ(pr().Commands[0].ParamList[0].Default, 1.5);
    // The main window lists the parameter; every camera point has its column.
    ASSERT_EQ(s->main->ParamBox->count(), 1);
    EXPECT_EQ(s->main->ParamBox->itemText(0), "Zoom (Factor)");
    for (const auto& p : pr().Paths[kCameraPath].Points)
        EXPECT_EQ(p.Values.size(), 5u);
    // Each point holds X, Y, Z, velocity and then the one parameter column. Select-all makes the
    // entry below write the parameter to every camera point, and point 1 is checked.
    s->map->SelectAllClick();
    enter(s->main->PEdit, "2");
    EXPECT_EQ(pr().Paths[kCameraPath].Points[1].Values[kFirstParamColumn], 2);
    s->main->UsedCheckBox->click();
    EXPECT_TRUE(pr().Commands[0].Used);
    // The target path has no parameters: its boxes are disabled.
    s->map->PathBox->setCurrentIndex(1);
    EXPECT_FALSE(s->main->PEdit->isEnabled());
    EXPECT_FALSE(s->main->VEdit->isEnabled());
    s->map->PathBox->setCurrentIndex(0);
    // The store is written only on request, and read back by Restore.
    c->SaveINIButton->click();
    EXPECT_NE(suitetest::readText(dir.file("Vistaglide.ini")).find("ScriptName=zoom"), std::string::npos);
    c->CommandBox->setCurrentRow(0);
    prompter.answers = {common::Answer::Yes};
    // Deleting the command asks first, and its parameter leaves both lists.
    c->CDelButton->click();
    EXPECT_EQ(pr().ParamTotal, 0);
    EXPECT_EQ(s->main->ParamBox->count(), 0);
    prompter.answers = {common::Answer::Yes};
    // Restore asks first and reads back the store that Save wrote.
    c->RestoreINIButton->click();
    EXPECT_EQ(pr().CommandCount(), 1);
    EXPECT_EQ(s->main->ParamBox->itemText(0), "Zoom (Factor)");
}

TEST_F(VistaglideWindows, HelpAboutAndLengthMessages) {
    std::vector<QUrl> opened;
    // openUrl is replaced by a recorder, so no browser opens.
    s->openUrl = [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    // Without the pages beside the program the user is told where they were looked for.
    s->main->HelpClick();
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(prompter.log.empty());
    // A session whose program folder holds the help pages opens index.html through openUrl.
    Session withHelp(prompter, dir.file("Vistaglide.ini"), QString(SUITE_BIN_DIR_DEFAULT));
    withHelp.openUrl = s->openUrl;
    withHelp.ShowHelp();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("vistaglide-help/index.html"));
    // With the desktop's own opener, a machine where no program can show the page (xdg-open ends
    // with 3) gets told where the page is.
    {
        suitetest::TempDir bin;
        suitetest::StandInOpener opener(bin, 3);
        Session desktop(prompter, dir.file("Vistaglide.ini"), QString(SUITE_BIN_DIR_DEFAULT));
        prompter.log.clear();
        desktop.ShowHelp();
        QElapsedTimer waited;
        waited.start();
        // The opener runs apart from the test, so both its call and the message are waited for.
        while ((prompter.log.empty() || opener.opened().empty()) && waited.elapsed() < kWaitMs)
            QTest::qWait(20);
        EXPECT_TRUE(QUrl(QString::fromStdString(opener.opened()))
                        .toLocalFile()
                        .endsWith("vistaglide-help/index.html"));
        ASSERT_EQ(prompter.log.size(), 1u);
        EXPECT_NE(prompter.log[0].text.find("vistaglide-help/index.html"), std::string::npos);
    }
    // The about box disables the other windows until "Ok".
    s->about->ShowAbout();
    EXPECT_TRUE(allDisabled());
    // The program's own version text with the package's version beside it,
    // as --version says it.
    EXPECT_EQ(s->about->VersionLabel->text().toStdString(),
              std::string("v2.1.4 Beta (landscape-toolkit ") + common::kSuiteVersion + ")");
    s->about->OkButton->click();
    EXPECT_TRUE(allEnabled());
    // Animation length.
    prompter.log.clear();
    // With no points, the length is refused at once; with two, a worker computes it and the result
    // comes as a message.
    s->main->CalcLengthClick();
    EXPECT_TRUE(said("Not enough control points to calculate length"));
    cameraLine(2, 20, 100, 100);
    s->main->CalcLengthClick();
    waitIdle();
    ASSERT_FALSE(prompter.log.empty());
    EXPECT_TRUE(common::qs(prompter.log.back().text).startsWith("Animation length is "));
}

TEST_F(VistaglideWindows, AProjectWithAnAbsurdMapScaleOpensWithAnEmptyMap) {
    const std::string file = dir.file("odd.tap");
    // MapDiv 100000 gives no map picture, yet the project opens with its point and with the
    // windows enabled.
    suitetest::writeText(file, "[Globals]\r\nMapZoom=1\r\nMapDiv=100000\r\n[Main]\r\nCNumber0=1\r\n"
                               "[CPoint0-0]\r\nParam0=10\r\nParam1=10\r\nParam2=5\r\nParam3=5\r\n");
    s->start({file});
    waitIdle();
    EXPECT_EQ(pr().PointCount(kCameraPath), 1);
    EXPECT_TRUE(s->map->picture().empty());
    EXPECT_TRUE(allEnabled());
    // Choosing a scale gives the map back.
    s->map->ScaleItems[1]->trigger();
    waitIdle();
    // Picking 1x draws the 257-wide map again and checks that item in both menus.
    EXPECT_EQ(s->map->picture().width, 257);
    EXPECT_TRUE(s->main->ScaleItems[1]->isChecked());
}

TEST_F(VistaglideWindows, OpeningAProjectTooLargeToReadKeepsTheOneShowing) {
    cameraLine(2, 20, 100, 100);
    const std::string file = dir.file("huge.tap");
    // A header naming a square terrain of 16386 points, one more than the largest allowed, is
    // refused before anything is replaced.
    suitetest::writeText(file, "[Globals]\r\nMapWidth=16386\r\nMapHeight=16386\r\n");
    prompter.files = {file};
    s->main->OpenButton->click();
    waitIdle();
    EXPECT_TRUE(said("Cannot open project file \"" + file +
                     "\": its terrain of 16386 x 16386 points is larger than 16385 x 16385 points"));
    EXPECT_EQ(pr().PointCount(kCameraPath), 2);
    EXPECT_EQ(pr().MapWidth, 257);
    EXPECT_TRUE(allEnabled());
}

TEST_F(VistaglideWindows, AMapTooLargeForItsScaleIsDrawnAtTheLargestScaleThatFits) {
    // A project of the largest terrain, not imported: a flat grid that
    // holds nothing. At 1x its map would have 16385 x 16385 pixels, more
    // than a map picture may have; at 0.5x it has 8192 x 8192.
    const std::string file = dir.file("big.tap");
    // 16385² = 268468225 pixels, above the 268435456 the notice states, while 8192² = 67108864
    // fits.
    suitetest::writeText(file, "[Globals]\r\nMapWidth=16385\r\nMapHeight=16385\r\nMapZoom=1\r\nMapDiv=1\r\n");
    const std::string notice =
        "The map of 16385 x 16385 points is too large to draw at 1x: its picture would "
        "have more than 268435456 pixels. It is drawn at 0.5x instead.";
    // How often the notice has been shown.
    auto told = [&] {
        const auto t = prompter.texts();
        return std::count(t.begin(), t.end(), notice);
    };
    auto expectHalfScale = [&] {
        // Half scale means MapZoom 2 and MapDiv 0.5, item 2 of both scale menus checked, and a
        // status line saying so.
        EXPECT_EQ(pr().MapZoom, 2.0);
        EXPECT_EQ(pr().MapDiv, 0.5);
        EXPECT_EQ(pr().MapBitmap.width, 8192);
        EXPECT_EQ(s->map->picture().width, 8192);
        EXPECT_EQ(s->map->picture().height, 8192);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(s->main->ScaleItems[i]->isChecked(), i == 2) << i;
            EXPECT_EQ(s->map->ScaleItems[i]->isChecked(), i == 2) << i;
        }
        EXPECT_EQ(s->main->StatusText(), "Map drawn at 0.5x");
        EXPECT_TRUE(allEnabled());
    };
    prompter.files = {file};
    s->main->OpenButton->click();
    waitIdle();
    // A project that never had a terrain looks for none.
    EXPECT_TRUE(pr().CurrentTerrain.empty());
    EXPECT_FALSE(said(TerrainMovedText(pr().CurrentTerrain)));
    EXPECT_EQ(told(), 1);
    expectHalfScale();
    // A flat terrain draws black.
    EXPECT_EQ(s->map->picture().at(4000, 4000) & 0xFFFFFF, 0u);

    // Points go where the pointer is at 0.5x: one pixel is two grid steps.
    QWidget* view = s->map->view();
    // At 0.5x, pixel (100, 8091) is grid X 200 and Y 16384 − 2 × 8091 = 202, and pixel x 3000 is
    // grid X 6000.
    click(view, {100, 8191 - 100});
    click(view, {3000, 8191 - 2000});
    ASSERT_EQ(pr().PointCount(kCameraPath), 2);
    EXPECT_EQ(pr().Paths[kCameraPath].Points[0].Values[kColX], 200);
    EXPECT_EQ(pr().Paths[kCameraPath].Points[0].Values[kColY], 16384 - 2 * (8191 - 100));
    EXPECT_EQ(pr().Paths[kCameraPath].Points[1].Values[kColX], 6000);
    EXPECT_EQ(s->map->picture().at(100, 8191 - 100) & 0xFFFFFF, 0x00FF00u);
    s->main->CalcLengthClick();
    waitIdle();
    ASSERT_FALSE(prompter.log.empty());
    EXPECT_TRUE(common::qs(prompter.log.back().text).startsWith("Animation length is "));

    // Asking for 1x again draws at 0.5x again, without a second message;
    // 0.25x is drawn as asked.
    s->map->ScaleItems[1]->trigger();
    waitIdle();
    EXPECT_EQ(told(), 1);
    expectHalfScale();
    // 0.25x fits, so it is drawn as asked and the status line clears.
    s->main->ScaleItems[3]->trigger();
    waitIdle();
    EXPECT_EQ(s->map->picture().width, 4096);
    EXPECT_TRUE(s->map->ScaleItems[3]->isChecked());
    EXPECT_EQ(s->main->StatusText(), "");
}

TEST_F(VistaglideWindows, ApplyTimelineSlowsThePathAndCalculatesAgain) {
    // Three points 60 apart are timed; then point 1 is asked to come 20 frames later.
    cameraLine(3, 20, 60, 100);
    s->main->TimeLineButton->click();
    TTimeForm* tl = s->timeline;
    tl->CalcButton->click();
    waitIdle();
    const std::vector<std::int32_t> frames = pr().Frames;
    // Point 1 wanted 20 frames later: its velocity must drop.
    pr().Paths[kCameraPath].Points[1].Selected = true;
    s->UpdateEdits();
    enter(tl->FrameEdit, QString::number(frames[1] + 20));
    ASSERT_EQ(pr().Frames[1], frames[1] + 20);
    tl->IterationEdit->setValue(1);
    tl->IterPerPointEdit->setValue(10);
    // Apply recalculates the velocities and times the path again; the windows stay disabled until
    // it ends.
    tl->ApplyButton->click();
    EXPECT_TRUE(allDisabled());
    waitIdle();
    EXPECT_TRUE(allEnabled());
    // A later mark needs more frames over the same path, so point 1's velocity drops below 5 and
    // the box shows the new value.
    EXPECT_LT(pr().Paths[kCameraPath].Points[1].Values[kColVelocity], 5);
    EXPECT_GT(pr().Frames[1], frames[1]);
    EXPECT_FALSE(pr().TimelineStale);
    EXPECT_EQ(tl->TotalFramesEdit->text(), QString::number(pr().TotalFrames));
    EXPECT_EQ(s->main->VEdit->text().toStdString(),
              common::formatFixed(pr().Paths[kCameraPath].Points[1].Values[kColVelocity], 3));
}

TEST_F(VistaglideWindows, AScriptPastItsFrameBoundAsksFirst) {
    cameraLine(3, 20, 60, 100);
    // A bound of 5 frames lies below the path's frame count, so creating the script asks first.
    s->maxScriptFrames = 5;
    TOKBottomDlg* dlg = s->scriptDlg;
    const std::string file = dir.file("long.tgs");
    // No: nothing is kept and the windows come back.
    s->main->CreateScriptButton->click();
    dlg->FileNameEdit->setText(common::qs(file));
    dlg->OutputEdit->setText(common::qs(dir.file("frame")));
    prompter.answers = {common::Answer::No};
    dlg->OKBtn->click();
    waitIdle();
    EXPECT_TRUE(said(FrameLimitQuestion(5, pr().FrameRate)));
    // No leaves nothing written.
    EXPECT_TRUE(suitetest::readText(file).empty());
    EXPECT_TRUE(allEnabled());
    EXPECT_FALSE(dlg->isVisible());
    // Yes: the whole script is written.
    prompter.log.clear();
    s->main->CreateScriptButton->click();
    prompter.answers = {common::Answer::Yes};
    dlg->OKBtn->click();
    waitIdle();
    EXPECT_TRUE(said(FrameLimitQuestion(5, pr().FrameRate)));
    // Yes writes every frame past the bound, frame 6 included.
    EXPECT_NE(suitetest::readText(file).find(";framenum,6"), std::string::npos);
    EXPECT_TRUE(allEnabled());
}

} // namespace

#ifdef VISTAGLIDE_VIEWS
// Views attached before start give one graph window at first; the graph button adds more, each
// wholly on screen and apart from the others.
TEST(VistaglideViews, PreviewAndGraphWindowsWorkWithTheOtherWindows) {
    app();
    suitetest::TempDir dir{"vistaglide-views"};
    suitetest::writeText(dir.file("Vistaglide.ini"), "[Main]\r\nCommandNum=0\r\n");
    common::ScriptedPrompter prompter;
    // Started as the program starts: the views attached before the windows show.
    Session s(prompter, dir.file("Vistaglide.ini"), QString());
    s.createWindows();
    std::unique_ptr<SessionViews> views = AttachViews(s);
    s.start({});
    // Like the fixture's waitIdle, but it does not fail the test when a worker is still running.
    auto waitIdle = [&] {
        QElapsedTimer t;
        t.start();
        while (s.runner.running() && t.elapsed() < kWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
    };
    TParamForms* graphs = views->graphs();
    TPreviewForm* preview = views->preview();

    // One graph window at start, more from the main window's button, each
    // wholly on the screen and none on top of another.
    ASSERT_EQ(graphs->count(), 1);
    ASSERT_TRUE(s.main->GraphButton->isEnabled());
    s.main->GraphButton->click();
    ASSERT_EQ(graphs->count(), 2);
    // The second graph window is titled #1.
    EXPECT_EQ(graphs->forms()[1]->windowTitle(), "Camera Parameter Graph #1");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (TParamForm* f : graphs->forms())
        EXPECT_TRUE(screen.contains(f->geometry())) << f->windowTitle().toStdString();
    EXPECT_NE(graphs->forms()[0]->pos(), graphs->forms()[1]->pos());

    // The toggle button shows and hides the preview; closing it releases the button.
    ASSERT_TRUE(s.main->PreviewButton->isEnabled());
    s.main->PreviewButton->click();
    ASSERT_TRUE(preview->isVisible());
    EXPECT_TRUE(s.main->PreviewButton->isChecked());
    // Closing the preview releases the main window's toggle.
    preview->close();
    EXPECT_FALSE(s.main->PreviewButton->isChecked());
    s.main->PreviewButton->click();
    ASSERT_TRUE(preview->isVisible());

    // A project opened with the preview showing: the terrain import, then
    // the map rendering beside the model building; the windows come back
    // once every worker has ended, with the new model.
    std::vector<std::int16_t> elev(65 * 65);
    for (std::size_t i = 0; i < elev.size(); ++i)
        elev[i] = static_cast<std::int16_t>(i % 65 * 100);
    suitetest::writeBytes(
        dir.file("small.ter"),
        suitetest::TerrainBuilder().size(64).xpts(65).ypts(65).altw(65536 / 4, 0, elev).eof().bytes());
    Project saved;
    for (int k = 0; k < 3; ++k)
        vgtest::addPoint(saved, kCameraPath, {10.0 + 20 * k, 30, 40, 5});
    saved.CurrentTerrain = dir.file("small.ter");
    saved.MapWidth = saved.MapHeight = 65;
    ASSERT_TRUE(SaveProject(saved, dir.file("p.tap")));
    const int starts = s.runner.starts();
    s.LoadProject(dir.file("p.tap"));
    // The forms are disabled as soon as loading starts; three workers run before they return.
    EXPECT_FALSE(s.formsEnabled());
    waitIdle();
    ASSERT_FALSE(s.runner.running());
    EXPECT_EQ(s.runner.starts(), starts + 3);
    ASSERT_TRUE(preview->hasModel());
    // The adaptive model, the preview's default: the detail levels of the grid.
    ASSERT_NE(preview->model()->lod, nullptr);
    EXPECT_EQ(preview->model()->lod->width(), 65);
    EXPECT_TRUE(s.formsEnabled());
    EXPECT_TRUE(s.main->isEnabled() && s.map->isEnabled() && preview->isEnabled());
    for (TParamForm* f : graphs->forms())
        EXPECT_TRUE(f->isEnabled());
    // A worker disables the preview and the graphs with the rest.
    s.EnableForms(false);
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_FALSE(graphs->forms()[1]->isEnabled());
    s.EnableForms(true);

    // An arrow key in a graph raises the selected point; the main window's
    // boxes and the other graph follow.
    Project& pr = s.pr;
    pr.Paths[kCameraPath].Points[1].Selected = true;
    s.UpdateEdits();
    TParamForm* g0 = graphs->forms()[0];
    TParamForm* g1 = graphs->forms()[1];
    // The y of a point's handle in a graph picture, or −1 when no handle has that index.
    auto handleY = [](TParamForm* f, int index) {
        for (const GraphHandle& h : f->picture().handles)
            if (h.index == index) return h.y;
        return -1;
    };
    const double z = pr.Paths[kCameraPath].Points[1].Values[kColZ];
    const int otherY = handleY(g1, 1);
    QTest::keyClick(g0->graphView(), Qt::Key_Up);
    const double raised = pr.Paths[kCameraPath].Points[1].Values[kColZ];
    EXPECT_GT(raised, z);
    EXPECT_EQ(s.main->ZEdit->text(), common::qs(common::formatFixed(raised, 3)));
    // The raised value is drawn higher, at a smaller y, in the other graph too.
    EXPECT_LT(handleY(g1, 1), otherY);

    // Pressing in a graph's strip moves the preview, its track bar and the
    // other graph's marker.
    QWidget* strip = g0->stripView();
    // The strip's middle, leaving 3 pixels at each side; on a three-point open path that is
    // parameter 1, point 1.
    const int x = 3 + (strip->width() - 6) / 2;
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(x, 7));
    EXPECT_NEAR(preview->position(), 1.0, 0.1);
    // The track bar holds position × 1000 / 2, so a position of 1.0 is 500.
    EXPECT_EQ(preview->PreviewTrack->value(), static_cast<int>(preview->position() * 1000 / 2));
    // The other graph's strip marks the position in red at the same x.
    EXPECT_EQ(g1->stripImage().pixelColor(x, 12), QColor(255, 0, 0));

    // A graph zoomed in on the old project's point 1, its range labels those
    // of the old heights.
    QTest::mouseClick(g0->ZoomInButton, Qt::LeftButton);
    ASSERT_TRUE(g0->zoom().zoomed());
    ASSERT_NE(g0->picture().layout.max, 0);

    // New: the preview shows no model of the old terrain and starts over;
    // the graphs show neither the old range nor the old zoom.
    prompter.answers = {common::Answer::Yes};
    // New empties the preview, sets its position to 0 and returns graph 0 to the height parameter,
    // clearing each graph's range and zoom.
    s.main->NewButton->click();
    EXPECT_FALSE(preview->hasModel());
    EXPECT_EQ(preview->position(), 0);
    EXPECT_EQ(g0->ParamBox->currentIndex(), kGraphHeightKind);
    for (TParamForm* f : graphs->forms()) {
        EXPECT_FALSE(f->zoom().zoomed()) << f->windowTitle().toStdString();
        EXPECT_EQ(f->picture().layout.min, 0) << f->windowTitle().toStdString();
        EXPECT_EQ(f->picture().layout.max, 0) << f->windowTitle().toStdString();
    }

    views.reset();
    // Without the views, the preview button is disabled.
    EXPECT_FALSE(s.main->PreviewButton->isEnabled());
    prompter.defaultAnswer = common::Answer::Yes;
}

// All windows open on a 1366 x 768 screen with a 4097 x 4097 terrain, and
// again after a small project: none covers another, all lie on the screen.
TEST(VistaglideViews, AllWindowsFitBesideEachOtherOnASmallScreen) {
    // All windows are placed on a 1366 × 768 screen after a 4097-point terrain is imported, and
    // again after a 65-point project opens.
    app();
    suitetest::TempDir dir{"vistaglide-place"};
    suitetest::writeText(dir.file("Vistaglide.ini"), "[Main]\r\nCommandNum=0\r\n");
    common::ScriptedPrompter prompter;
    prompter.defaultAnswer = common::Answer::Yes;
    const QRect screen(0, 0, 1366, 768);
    Session s(prompter, dir.file("Vistaglide.ini"), QString());
    s.screenArea = screen;
    s.createWindows();
    std::unique_ptr<SessionViews> views = AttachViews(s);
    s.start({});
    auto waitIdle = [&] {
        QElapsedTimer t;
        t.start();
        while (s.runner.running() && t.elapsed() < kWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
    };
    // Each window must be visible, lie wholly on the screen and overlap none of the windows after
    // it in the list, so every pair is checked once.
    auto check = [&](const char* when) {
        std::vector<std::pair<const char*, QWidget*>> windows = {{"main", s.main},
                                                                 {"map", s.map},
                                                                 {"control", s.control},
                                                                 {"timeline", s.timeline},
                                                                 {"preview", views->preview()},
                                                                 {"graph", views->graphs()->forms()[0]}};
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const QRect a = windows[i].second->frameGeometry();
            EXPECT_TRUE(windows[i].second->isVisible()) << when << " " << windows[i].first;
            EXPECT_TRUE(screen.contains(a)) << when << " " << windows[i].first;
            for (std::size_t j = i + 1; j < windows.size(); ++j)
                EXPECT_FALSE(a.intersects(windows[j].second->frameGeometry()))
                    << when << ": " << windows[i].first << " and " << windows[j].first;
        }
    };
    const int n = 4097;
    std::vector<std::int16_t> elev(static_cast<std::size_t>(n) * n);
    // Heights rise by 7 per column.
    for (std::size_t i = 0; i < elev.size(); ++i)
        elev[i] = static_cast<std::int16_t>((i % n) * 7);
    suitetest::writeBytes(
        dir.file("big.ter"),
        suitetest::TerrainBuilder().size(n - 1).xpts(n).ypts(n).altw(65536 / 4, 0, elev).eof().bytes());
    // Frees the 4097 × 4097 heights, about 33 MB, once they are written.
    elev = {};
    prompter.files = {dir.file("big.ter")};
    s.main->ImportButton->click();
    waitIdle();
    ASSERT_EQ(s.pr.MapWidth, n);
    s.main->ControlButton->click();
    s.main->TimeLineButton->click();
    s.main->PreviewButton->click();
    QCoreApplication::processEvents();
    check("big terrain");
    // The big map scrolls inside its window.
    EXPECT_LT(s.map->width(), s.map->picture().width);
    // The readout of the terrain under the pointer shows whole under the map.
    s.pr.WaterLevel = 20000;
    QTest::qWait(25);
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 60), s.map->view()->mapToGlobal(QPointF(60, 60)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(s.map->view(), &move);
    // The readout line under the map shows the same text as the caption and is wide enough for all
    // of it.
    const QString readout = s.map->ReadoutLine->text();
    EXPECT_TRUE(readout.startsWith("(x, y, z) = ")) << readout.toStdString();
    EXPECT_TRUE(readout.endsWith(")")) << readout.toStdString();
    EXPECT_EQ(readout, s.map->windowTitle());
    EXPECT_GE(s.map->ReadoutLine->contentsRect().width(),
              s.map->ReadoutLine->fontMetrics().horizontalAdvance(readout));

    // Then a small project: the map shrinks, and still nothing overlaps.
    std::vector<std::int16_t> small(65 * 65, 100);
    suitetest::writeBytes(
        dir.file("small.ter"),
        suitetest::TerrainBuilder().size(64).xpts(65).ypts(65).altw(65536 / 4, 0, small).eof().bytes());
    Project p;
    p.CurrentTerrain = dir.file("small.ter");
    p.MapWidth = p.MapHeight = 65;
    ASSERT_TRUE(SaveProject(p, dir.file("small.tap")));
    prompter.files = {dir.file("small.tap")};
    s.main->OpenButton->click();
    waitIdle();
    check("small project");
    views.reset();
}

// The access letters of a menu's items: one each, none twice.
void ExpectUniqueLetters(const QMenu* menu, const std::string& where) {
    // Takes each item's letter after its first '&', lower-cased, and fails on a letter used twice
    // in one menu. Each submenu is checked with its own list.
    std::vector<QChar> seen;
    for (const QAction* a : menu->actions()) {
        // Separators and untitled items carry no letter.
        if (a->isSeparator() || a->text().isEmpty()) continue;
        const QString t = a->text();
        const int amp = t.indexOf('&');
        ASSERT_TRUE(amp >= 0 && amp + 1 < t.size()) << where << ": no letter in " << t.toStdString();
        const QChar c = t.at(amp + 1).toLower();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 0) << where << ": " << t.toStdString();
        seen.push_back(c);
        if (a->menu()) ExpectUniqueLetters(a->menu(), where + " > " + t.toStdString());
    }
}

TEST(VistaglideViews, KeyboardLettersHelpKeyAndTheGraphParameterList) {
    app();
    suitetest::TempDir dir{"vistaglide-keys"};
    // A store with one command, so the graph's parameter list holds an entry after its separator.
    suitetest::writeText(dir.file("Vistaglide.ini"), "[Main]\r\nCommandNum=1\r\n[Command0]\r\nName=Zoom\r\n"
                                                     "ScriptName=zoom\r\nParamNum=1\r\nParam0=Factor\r\n");
    // Help pages in the folder given to the session, one for each page name checked below.
    std::filesystem::create_directories(dir.file("vistaglide-help"));
    for (const char* page : {"index.html", "tools.html", "windows.html", "timeline.html", "script.html"})
        suitetest::writeText(dir.file(std::string("vistaglide-help/") + page), "<html></html>");
    common::ScriptedPrompter prompter;
    prompter.defaultAnswer = common::Answer::Yes;
    Session s(prompter, dir.file("Vistaglide.ini"), QString::fromStdString(dir.str()));
    s.createWindows();
    std::unique_ptr<SessionViews> views = AttachViews(s);
    s.start({});
    std::vector<QString> opened;
    s.openUrl = [&](const QUrl& u) {
        opened.push_back(u.fileName());
        return true;
    };
    TParamForm* graph = views->graphs()->forms()[0];

    // Every menu: the menu bar, its menus, the map's and the graph's pop-ups.
    {
        // The menu bar's top-level actions are gathered into a QMenu, so the same check covers
        // them.
        QMenu bar;
        for (QAction* a : s.main->menuBar()->actions())
            bar.addAction(a);
        ExpectUniqueLetters(&bar, "menu bar");
    }
    ExpectUniqueLetters(s.map->PopupMenu, "map pop-up");
    ExpectUniqueLetters(graph->PopupMenu, "graph pop-up");

    // F1 is Help in every window; the map keeps its tool.
    QTest::keyClick(s.map, Qt::Key_F3);
    ASSERT_EQ(s.map->tool(), TMapForm::MoveTool);
    s.control->show();
    s.timeline->show();
    views->preview()->show();
    s.scriptDlg->show();
    // Each window, or a box in it, paired with the help page F1 should open there.
    const std::vector<std::pair<QWidget*, QString>> windows = {{s.main, "index.html"},
                                                               {s.map->view(), "tools.html"},
                                                               {s.control->SkyAltEdit, "windows.html"},
                                                               {s.timeline, "timeline.html"},
                                                               {s.scriptDlg->FileNameEdit, "script.html"},
                                                               {views->preview(), "windows.html"},
                                                               {graph->graphView(), "windows.html"}};
    for (const auto& [w, page] : windows) {
        opened.clear();
        QTest::keyClick(w, Qt::Key_F1);
        ASSERT_EQ(opened.size(), 1u) << w->window()->objectName().toStdString();
        EXPECT_EQ(opened[0], page) << w->window()->objectName().toStdString();
    }
    EXPECT_EQ(s.map->tool(), TMapForm::MoveTool);
    s.scriptDlg->CancelBtn->click();

    // The graph's parameter list by keyboard: Page Down and Page Up pass
    // over the separator, and Tab reaches the list itself.
    ASSERT_EQ(graph->ParamBox->currentIndex(), kGraphHeightKind);
    // Page Down goes from height to velocity; the next Page Down skips the separator.
    QTest::keyClick(graph->graphView(), Qt::Key_PageDown);
    EXPECT_EQ(graph->ParamBox->currentIndex(), kGraphVelocityKind);
    QTest::keyClick(graph->graphView(), Qt::Key_PageDown);
    EXPECT_EQ(graph->ParamBox->currentIndex(), kGraphSeparatorKind + 1);
    QTest::keyClick(graph->graphView(), Qt::Key_PageUp);
    EXPECT_EQ(graph->ParamBox->currentIndex(), kGraphVelocityKind);
    // Tab focus reaches the list.
    EXPECT_NE(graph->ParamBox->focusPolicy() & Qt::TabFocus, 0);
    views.reset();
}
#endif
