/*
 * Holds the project, the worker runner and the windows, and routes work and redraws between them.
 * createWindows makes the main, map, control, script, progress, about and timeline windows, which
 * the destructor deletes; the preview and graph windows are attached from outside and never
 * deleted here. Calls go construct, createWindows, then start, since start uses the main and map
 * windows. Long jobs go through RunWorker, which disables the windows and shows the progress
 * dialog until no worker is left, then calls the job's done callback. A project load reads the
 * file, refreshes every window through ProjectReplaced, then imports the terrain and renders the
 * map on workers.
 */
#include "ui/session.h"

#include "common/fileio.h"
#include "common/qt/helppages.h"
#include "common/qt/qtprompter.h"
#include "io/commandstore.h"
#include "io/projectfile.h"
#include "model/maprender.h"
#include "model/splines.h"
#include "ui/taboutform.h"
#include "ui/tcontrolform.h"
#include "ui/tmainform.h"
#include "ui/tmapform.h"
#include "ui/tokbottomdlg.h"
#include "ui/tprogressform.h"
#include "ui/ttimeform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace vistaglide::ui {

Session::Session(common::Prompter& p, std::string store, QString progDir)
    : prompter(p), storePath(std::move(store)), programDir(std::move(progDir)) {
    // The progress dialog does not exist until createWindows, so these callbacks check for it and
    // do nothing before then.
    runner.onProgress = [this](WorkerKind kind, int v) {
        if (progress) progress->WorkerProgress(kind, v);
    };
    runner.onLabel = [this](WorkerKind kind, const std::string& text) {
        if (progress) progress->WorkerLabel(kind, common::qs(text));
    };
    // The timeline is told when the project marks its timeline stale; a null timeline ignores it.
    pr.onTimelineStale = [this] {
        if (timeline) timeline->TimelineStaleChanged();
    };
}

Session::~Session() {
    // The filter comes off first, so a key press during teardown cannot reach a half-destroyed
    // session.
    qApp->removeEventFilter(this);
    // Workers end before anything they use is freed.
    runner.stopAllAndWait();
    // Cleared before the timeline is deleted, so the project can no longer call into a freed
    // window.
    pr.onTimelineStale = nullptr;
    delete timeline;
    delete about;
    delete progress;
    delete scriptDlg;
    delete control;
    delete map;
    delete main;
}

void Session::createWindows() {
    // Main window creation: defaults, the command list from the store, the
    // parameter list and an empty 257 x 257 map.
    InstallCommandStore();
    // The store is installed first, so the project's defaults and command list are read from the
    // installed copy.
    ResetProjectFromStore(pr, storePath, &prompter);
    main = new TMainForm(*this);
    map = new TMapForm(*this);
    control = new TControlForm(*this);
    scriptDlg = new TOKBottomDlg(*this);
    progress = new TProgressForm(*this);
    about = new TAboutForm(*this);
    timeline = new TTimeForm(*this);
    // Hiding the control panel or the timeline releases its toggle button.
    control->installEventFilter(main);
    timeline->installEventFilter(main);
    main->UpdateParamBox();
    // Installed last, so it sees F1 before the map window takes its keys.
    qApp->installEventFilter(this);
}

// Windows are matched by identity, and graph windows by object name. Any other window gives an
// empty page, which eventFilter treats as "not handled".
QString Session::HelpPageFor(const QWidget* w) const {
    if (!w) return {};
    if (w == map) return "tools.html";
    if (w == timeline) return "timeline.html";
    if (w == scriptDlg) return "script.html";
    if (w == control || (preview && w == preview->widget())) return "windows.html";
    if (w == main || w == progress || w == about) return "index.html";
    if (w->objectName() == "ParamForm") return "windows.html";
    return {};
}

bool Session::eventFilter(QObject* o, QEvent* e) {
    // Only key presses on widgets are examined. Every other event passes through untouched.
    if (e->type() != QEvent::KeyPress || !o->isWidgetType()) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    // Only a plain F1 counts. Shift+F1 and the like go on to the widget.
    if (k->key() != Qt::Key_F1 || k->modifiers() != Qt::NoModifier) return false;
    const QString page = HelpPageFor(static_cast<QWidget*>(o)->window());
    if (page.isEmpty()) return false;
    ShowHelp(page);
    // Consuming the event stops the focused window from also acting on F1.
    return true;
}

void Session::InstallCommandStore() {
    std::string error;
    if (!vistaglide::InstallCommandStore(storePath, bundledStorePath, &error))
        prompter.message("Vistaglide", error, common::Icon::Error);
}

void Session::attachPreview(PreviewWindow* p) {
    // Not owned. main is only told when it exists, so attaching before createWindows just stores
    // the pointer.
    preview = p;
    if (main) main->PreviewAttached();
}

void Session::attachGraphs(GraphWindows* g) {
    graphs = g;
    if (main) main->GraphsAttached();
}

// Needs createWindows first, because main and map are used without checks.
void Session::start(const std::vector<std::string>& args) {
    main->move(PlanWindows().main.topLeft());
    main->show();
    map->ShowBesideMain();
    // The first graph window after the map, so that a large map never hides it.
    if (graphs) graphs->CreateGraph();
    UpdateEdits();
    // A project is opened only for exactly one argument that is longer than four characters, ends
    // in ".tap" and names an existing file. For example, "a.TAP" is ignored.
    if (args.size() == 1) {
        const std::string& a = args[0];
        // The extension is compared with its case.
        if (a.size() > 4 && a.compare(a.size() - 4, 4, ".tap") == 0 && common::fileExists(a)) LoadProject(a);
    }
}

QRect Session::AvailableArea() const {
    // A set screenArea overrides the screen; with no primary screen a fixed 1366 x 768 area is
    // assumed.
    if (screenArea) return *screenArea;
    if (const QScreen* sc = QGuiApplication::primaryScreen()) return sc->availableGeometry();
    return QRect(0, 0, 1366, 768);
}

QSize Session::FrameSize(const QWidget* w) const {
    if (!w) return {};
    // A shown window's real frame size is used as it is.
    if (w->isVisible()) return w->frameGeometry().size();
    // Room for a title bar and borders: the main window's, once the window
    // manager has framed it, and never less than a usual frame (it may not
    // have been framed yet).
    QSize extra(8, 32);
    if (main && main->isVisible()) extra = extra.expandedTo(main->frameGeometry().size() - main->size());
    // Example: a hidden 400 x 300 window with a 420 x 200 minimum hint, while main is not shown,
    // gives 420 x 300 + 8 x 32 = 428 x 332.
    return w->size().expandedTo(w->minimumSizeHint()) + extra;
}

WindowSlots Session::PlanWindows() const {
    WindowFrames f;
    f.main = FrameSize(main);
    f.map = FrameSize(map);
    f.control = FrameSize(control);
    f.timeline = FrameSize(timeline);
    const QWidget* pw = preview ? preview->widget() : nullptr;
    f.preview = pw ? FrameSize(pw) : QSize();
    // Once the preview has been placed, its left edge limits the plan on the right.
    if (pw && pw->property("placed").toBool()) f.rightX = pw->frameGeometry().left();
    // The graph window has no widget here, so it gets the same frame allowance as main, at least 8
    // x 32.
    const QSize extra = (FrameSize(main) - (main ? main->size() : QSize())).expandedTo(QSize(8, 32));
    f.graph = graphs ? graphs->WindowSize() + extra : QSize();
    return ui::PlanWindows(AvailableArea(), f);
}

void Session::KeepWindowsApart() {
    if (!map || !map->isVisible() || !main) return;
    const QRect area = AvailableArea();
    const QRect m0 = main->frameGeometry();
    QRect m = map->frameGeometry();
    // A map overlapping the main window moves to just right of it, top edges aligned, then is
    // pulled back onto the area.
    if (m.intersects(m0)) m.moveTopLeft(QPoint(m0.right() + 1, m0.top()));
    m.moveTopLeft(KeepOnArea(m, area));
    if (m.topLeft() != map->frameGeometry().topLeft()) map->move(m.topLeft());
    QRect c = control && control->isVisible() ? control->frameGeometry() : QRect();
    // The control panel moves only if it overlaps the map's new place, and then goes just right of
    // the map.
    if (c.isValid() && c.intersects(m)) {
        c.moveTopLeft(KeepOnArea(QRect(QPoint(m.right() + 1, m.top()), c.size()), area));
        control->move(c.topLeft());
    }
    if (timeline && timeline->isVisible()) {
        QRect t = timeline->frameGeometry();
        if (t.intersects(m) || t.intersects(m0) || (c.isValid() && t.intersects(c))) {
            // The timeline goes to the area's left edge, below the lower of main and map. The
            // control panel also counts when it starts left of the timeline's right edge.
            int below = std::max(m0.bottom(), m.bottom());
            if (c.isValid() && c.left() < t.left() + t.width()) below = std::max(below, c.bottom());
            t.moveTopLeft(KeepOnArea(QRect(QPoint(area.left(), below + 1), t.size()), area));
            timeline->move(t.topLeft());
        }
    }
}

void Session::DialogClosed(const QRect& frame) {
    // The frame and time are kept for JustAfterDialog.
    closedDialog_ = frame;
    dialogClosed_.start();
}

bool Session::JustAfterDialog(const QPoint& global) const {
    // Only true within the double-click interval after DialogClosed and inside the closed dialog's
    // frame. It is false before any dialog closes, since the timer is invalid then.
    return dialogClosed_.isValid() && dialogClosed_.elapsed() <= QApplication::doubleClickInterval() &&
           closedDialog_.contains(global);
}

void Session::EnableForms(bool enable) {
    formsEnabled_ = enable;
    for (QWidget* w : std::initializer_list<QWidget*>{main, map, control, timeline})
        if (w) w->setEnabled(enable);
    if (preview && preview->widget()) preview->widget()->setEnabled(enable);
    if (graphs) graphs->SetEnabled(enable);
}

int Session::editedPath() const {
    // Without a map window the camera path counts as edited.
    return map ? map->editedPath() : kCameraPath;
}

void Session::UpdateEdits() {
    if (main) main->UpdateEdits(editedPath());
}

void Session::UpdateParamBox() {
    if (main) main->UpdateParamBox();
    if (graphs) graphs->ParamListChanged();
}

void Session::RedrawMap(bool rebuildCurves) {
    // Curves are rebuilt from the project before any window draws them. The timeline strip is
    // redrawn only while the timeline is visible.
    if (rebuildCurves) BuildCurves(pr);
    if (map) map->RedrawMap();
    if (graphs) graphs->RefreshAll();
    if (timeline && timeline->isVisible()) timeline->RedrawStrip();
}

void Session::RenderMap(std::function<void()> then) {
    // A scale whose picture would be too large gives way to the largest
    // listed scale that fits; both menus show it, and the user is told why
    // once for each terrain size and scale asked for.
    const std::optional<int> fitted = ScaleThatFits(pr);
    if (fitted) {
        const std::string notice = MapScaleNotice(pr, pr.MapZoom, *fitted);
        SetMapScale(pr, *fitted);
        CheckScale(*fitted);
        // The notice text names the terrain size and the scales. The same notice twice in a row is
        // shown only once.
        if (notice != toldScaleNotice_) {
            toldScaleNotice_ = notice;
            prompter.message("Vistaglide", notice, common::Icon::Information);
        }
    }
    SetStatus("Scaling Image...");
    RunWorker(std::make_unique<TScaleBitmap>(pr), [this, then, fitted](Worker&) {
        // The status shows the fitted scale when one was forced, and is cleared otherwise.
        SetStatus(fitted ? common::qs(MapScaleStatus(*fitted)) : QString());
        RedrawMap(false);
        if (then) then();
    });
}

void Session::ImportTerrain(const std::string& file) {
    pr.CurrentTerrain = file;
    SetStatus("Loading File...");
    // The terrain file is recorded before the import, and the map is rendered afterwards even when
    // the import failed.
    RunWorker(std::make_unique<TTerrainImport>(pr, file), [this](Worker& w) {
        const auto& r = static_cast<TTerrainImport&>(w).result();
        SetStatus({});
        if (!r.ok && !r.message.empty()) prompter.message("Vistaglide", r.message, common::Icon::Error);
        RenderMap([this] { RedrawMap(true); });
    });
}

void Session::LoadProject(const std::string& file) {
    common::IniFile ini;
    std::string error;
    if (!ini.load(file, &error)) {
        prompter.message("Vistaglide", error, common::Icon::Error);
        return;
    }
    const std::optional<int> scale = ReadProject(pr, ini, &error);
    // Any read error stops the load before projectFile changes, so the old file name stays.
    if (!error.empty()) {
        prompter.message("Vistaglide", CannotOpenProjectText(file, error), common::Icon::Error);
        return;
    }
    projectFile = file;
    CheckScale(scale);
    // The windows show the new project's settings before its terrain arrives.
    ProjectReplaced();
    const std::string terrain = ProjectTerrainPath(pr.CurrentTerrain, file);
    if (!terrain.empty()) {
        RunWorker(std::make_unique<TTerrainImport>(pr, terrain), [this](Worker& w) {
            const auto& r = static_cast<TTerrainImport&>(w).result();
            if (!r.ok && !r.message.empty()) prompter.message("Vistaglide", r.message, common::Icon::Error);
            RenderMap([this] { RedrawMap(true); });
            // The preview model is built only after the terrain is in, and only when the preview
            // is showing.
            if (previewShowing()) preview->BuildModel();
        });
    } else {
        // A project that never had a terrain has nothing to look for.
        if (!pr.CurrentTerrain.empty())
            prompter.message("Vistaglide", TerrainMovedText(pr.CurrentTerrain), common::Icon::Warning);
        RenderMap([this] { RedrawMap(true); });
    }
}

void Session::ProjectReplaced() {
    if (scriptDlg) scriptDlg->SetLocations(pr.ScriptLocation, pr.BitmapLocation);
    UpdateParamBox();
    if (control) {
        control->FillSettings();
        control->CommandsReplaced();
    }
    if (map) {
        map->ShowJoined();
        map->ClearReadout();
    }
    if (timeline) timeline->ProjectReplaced();
    if (preview) preview->ProjectReplaced();
    if (graphs) graphs->ProjectReplaced();
    if (main) main->ToggleEdits();
    UpdateEdits();
    // Last, so the map and graphs draw with every window already showing the new project.
    RedrawMap(true);
}

void Session::CheckScale(std::optional<int> index) {
    if (main) main->SetScaleChecked(index);
    if (map) map->SetScaleChecked(index);
}

void Session::ChooseScale(int index) {
    // Only indexes 0 to 4 are accepted.
    if (index < 0 || index > 4) return;
    const std::optional<int> now = ScaleIndexForZoom(pr.MapZoom);
    CheckScale(index);
    // When the scale already in use is chosen again with the same zoom and divisor, only the check
    // marks are set and no rendering starts.
    if (now && *now == index && pr.MapZoom == kMapScales[index].mapZoom &&
        pr.MapDiv == kMapScales[index].mapDiv)
        return;
    SetMapScale(pr, index);
    RenderMap();
}

void Session::SetStatus(const QString& text) {
    if (main) main->SetStatusText(text);
}

bool Session::previewShowing() const {
    return preview && preview->widget() && preview->widget()->isVisible();
}

void Session::PreviewRefresh(bool updateControls) {
    if (previewShowing()) preview->Refresh(updateControls);
}

void Session::RunWorker(std::unique_ptr<Worker> worker, std::function<void(Worker&)> done) {
    const WorkerKind kind = worker->kind();
    EnableForms(false);
    progress->ShowFor(kind);
    // The completion callback runs once for each worker. The windows come back only when it is the
    // last one running.
    runner.start(std::move(worker), [this, done](Worker& w, const std::string& error) {
        if (runner.running()) {
            // Another worker still reads the project (the map rendering
            // beside the model building after a project load): the windows
            // stay disabled, and the dialog and its Cancel turn to a worker
            // that is still running.
            if (!runner.running(runner.currentKind())) runner.setCurrentKind(runner.firstRunningKind());
            if (!runner.running(progress->shownKind())) progress->ShowFor(runner.firstRunningKind());
        } else {
            progress->CloseDialog();
            EnableForms(true);
        }
        // The error is reported before done runs, so done still runs for a failed worker.
        if (!error.empty()) prompter.message("Vistaglide", error, common::Icon::Error);
        if (done) done(w);
    });
}

QString Session::helpDir() const {
    // Beside the program in the build, under share/doc/vistaglide when installed.
    const QString beside = QDir(programDir).filePath("vistaglide-help");
    const QString installed = QDir(programDir).filePath("../share/doc/vistaglide");
    // The installed folder is used only when the build folder is missing and the installed one
    // exists. Otherwise the build path is returned even if absent.
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed)) return QDir::cleanPath(installed);
    return beside;
}

void Session::ShowHelp(const QString& page) {
    const QString file = QDir(helpDir()).filePath(page);
    if (!QFileInfo::exists(file)) {
        prompter.message("Vistaglide", "The help pages were not found in " + common::ss(helpDir()),
                         common::Icon::Warning);
        return;
    }
    // openUrl is an optional hook. Without it the common help-page opener is used.
    if (!openUrl) {
        // The desktop's opener; the user is told where the page is when no program can show it.
        common::openHelpPage(prompter, "Vistaglide", helpDir(), page);
        return;
    }
    // A failed open gives a warning that names the file.
    if (!openUrl(QUrl::fromLocalFile(file)))
        prompter.message("Vistaglide", "No web browser could be started to show " + common::ss(file),
                         common::Icon::Warning);
}

} // namespace vistaglide::ui
