/*
 * Connects the main form's view commands to their dialogs, the animation form and the optional 3-D
 * window, and builds the terrain model shown there. A plain model is built at once on the UI
 * thread; the adaptive model is built on a worker thread that reports progress and completion
 * through queued calls tagged with the build's id, so calls from a build that was stopped or
 * replaced find no match and do nothing. The constructor chains itself into the engine's
 * onTerrainReplacing and onCurvesUpdated hooks. The destructor stops any build before restoring
 * onTerrainReplacing.
 */
#include "ui/views.h"

#include "heightform.h"
#include "mainform.h"
#include "mapform.h"
#include "routely/dialogs.h"
#include "routely/mapview.h"
#include "routely/model3d.h"
#include "ui/animform.h"
#include "ui/motionforms.h"
#include "ui/oglwindow.h"
#include "ui/smallforms.h"

#include "common/numtext.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

namespace routely::ui {

using common::Icon;

// A build of the adaptive model on its worker.
struct MainFormViews::LevelBuild {
    // Matches queued progress and finish calls to the build now held in build_; a call carrying
    // any other id is ignored.
    std::uint64_t id = 0;
    // Set on the UI thread by Cancel or stopLevelBuild and read by the worker through
    // Progress::stop; it also turns a finished build into a failed one.
    std::atomic<bool> stop{false};
    // The last percent reported, swapped atomically so that an unchanged value posts no update.
    std::atomic<int> percent{0};
    // Moved into the 3-D view only when the build succeeds; otherwise it is discarded with the
    // LevelBuild.
    std::shared_ptr<terrain::LodTerrain> levels = std::make_shared<terrain::LodTerrain>();
    std::mutex m;
    std::condition_variable cv;
    bool done = false;     // under m
    bool ok = false;       // under m: built and not cancelled
    bool noMemory = false; // under m
    // Always joined in finishLevelBuild or stopLevelBuild before the LevelBuild is freed, because
    // the thread holds a raw pointer to it.
    std::thread worker;
};

MainFormViews::MainFormViews(MainForm& main, bool openGL, std::string cfgPath)
    : m_(main), r_(main.engine()), cfgPath_(std::move(cfgPath)) {
    // Defaults: each dialog runs modally, and levels are built by buildTerrainLevels.
    runDialog = [](QDialog& d) { d.exec(); };
    buildLevels = [](const Terrain& t, terrain::LodTerrain& out, const common::Progress& p) {
        return buildTerrainLevels(t, out, p);
    };
    // A build reads the terrain held: it stops before another takes its
    // place, and the model of the old terrain goes.
    terrainReplacing_ = r_.onTerrainReplacing;
    r_.onTerrainReplacing = [this] {
        if (terrainReplacing_) terrainReplacing_();
        stopLevelBuild();
        if (ogl_) ogl_->dropModel();
    };
    // Yields nullopt when the resolution dialog is not accepted.
    chooseResolution = [this]() -> std::optional<std::pair<int, int>> {
        HiQualForm f(&m_);
        runDialog(f);
        if (f.result() != QDialog::Accepted) return std::nullopt;
        return f.resolution();
    };

    m_.setOpenGLStatus(openGL);
    if (openGL) {
        ogl_ = std::make_unique<OGLWindow>();
        ogl_->view()->maxError = [this] { return r_.options.maxError; };
        // The 3-D window starts 250 pixels wide, with its height taken from the aspect text.
        r_.vis.windowSize = 250;
        setViewSize(250, viewHeight(250, boxNumber(r_.vis.aspect)));
    }
    anim_ = std::make_unique<animform>(r_);
    anim_->mainWindow = &m_;
    anim_->mapWindow = m_.mapForm();
    anim_->ogl = ogl_.get();
    if (ogl_) connect(ogl_.get(), &OGLWindow::closeRequested, anim_.get(), &animform::threeDClosed);
    anim_->setOpenGL(openGL);
    anim_->coordinateWindows = [this] { m_.CoordinateWindows(); };
    // A null overlay clears the map's preview overlay. Otherwise the overlay is copied into the
    // drawer so it outlives the caller's object: its lines, then a red dot at the camera with the
    // icon radius scaled by the map's x scale.
    anim_->drawOverlay = [this](const CameraOverlay* o) {
        MapForm* map = m_.mapForm();
        if (!o) {
            map->setPreviewOverlay({});
        } else {
            map->setPreviewOverlay(
                [ov = *o](common::Image32& img, const MapGeometry& g) {
                    for (const OverlayLine& l : ov.lines)
                        drawLine(img, g.pixelX(l.x1), g.pixelY(l.y1), g.pixelX(l.x2), g.pixelY(l.y2),
                                 l.colour, l.width, l.dotted);
                    fillCircle(img, g.pixelX(ov.cameraX), g.pixelY(ov.cameraRow), ov.iconRadius * g.sx,
                               common::makeRgb(255, 0, 0));
                },
                false);
        }
        map->redrawOverlay();
    };
    // Installs a drawer that draws nothing, rather than the empty function used above.
    anim_->clearOverlay = [this] {
        m_.mapForm()->setPreviewOverlay([](common::Image32&, const MapGeometry&) {}, false);
    };
    // The engine drives this animation form; the destructor clears the pointer only while it still
    // points here.
    r_.view = anim_.get();

    veca_ = std::make_unique<vecaform>(r_, &m_);
    sun_ = std::make_unique<sunform>(r_, &m_);
    cloud_ = std::make_unique<cloudform>(r_, &m_);
    calc_ = std::make_unique<calcform>(r_, &m_);
    mod_ = std::make_unique<modform>(r_, &m_);
    calc_->copyZoom = [this](const std::string& zoom) {
        r_.fields.zoom = zoom;
        m_.refresh();
    };

    // A path file sets the effects too: the check marks follow every update.
    auto curves = r_.onCurvesUpdated;
    // Runs any earlier curves hook, then refreshes the check marks.
    r_.onCurvesUpdated = [this, curves] {
        if (curves) curves();
        syncMenuChecks();
    };
    connect(&m_, &MainForm::terrainLoaded, this, &MainFormViews::RebuildTerrainModel);

    using C = MainForm::Command;
    m_.attachCommand(C::PreviewAnimation, [this] { PreviewAnimation(); });
    // Movies need the 3-D window, so this command is attached only with OpenGL.
    if (openGL) m_.attachCommand(C::MakeMovie, [this] { MakeMovie(); });
    m_.attachCommand(C::VisualizationOptions, [this] { VisualizationOptions(); });
    m_.attachCommand(C::CloudMovement, [this] { CloudMovement(); });
    m_.attachCommand(C::SunMovement, [this] { SunMovement(); });
    m_.attachCommand(C::VehicleCam, [this] { VehicleCam(); });
    m_.attachCommand(C::GeneralOptions, [this] { GeneralOptions(); });
    m_.attachCommand(C::GlobalChange, [this] { GlobalChange(); });
    m_.attachCommand(C::FovCalculator, [this] { FovCalculator(); });
    m_.attachCommand(C::Help, [this] { showHelp(m_.prompter(), openHelp); });
    m_.attachCommand(C::About, [this] {
        aboutform f(m_.prompter(), &m_);
        runDialog(f);
    });
    m_.attachCommand(C::HiddenGame, [this] { askFavouriteGame(m_.prompter(), &m_); });
    syncMenuChecks();
}

MainFormViews::~MainFormViews() {
    // Stopped first because the worker and its queued calls capture this.
    stopLevelBuild();
    delete buildForm_.data();
    r_.onTerrainReplacing = terrainReplacing_;
    if (r_.view == anim_.get()) r_.view = nullptr;
}

void MainFormViews::syncMenuChecks() {
    using C = MainForm::Command;
    const std::pair<C, bool> marks[] = {
        {C::CloudMovement, r_.cloud.moves}, {C::SunMovement, r_.sun.moves}, {C::VehicleCam, r_.veca.enabled}};
    // Commands that have no menu action are skipped.
    for (const auto& [c, on] : marks)
        if (QAction* a = m_.commandAction(c)) a->setChecked(on);
}

void MainFormViews::setViewSize(int width, int height) {
    if (ogl_) ogl_->setDrawingSize(width, height);
}

// The view draws once it is shown and its context is made.
bool MainFormViews::waitForView() {
    // Pumps events in 50 ms slices for up to 3 seconds; false without a 3-D window or when the
    // view is still not ready.
    if (!ogl_) return false;
    QElapsedTimer t;
    t.start();
    while (!ogl_->view()->ready() && t.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return ogl_->view()->ready();
}

void MainFormViews::PreviewAnimation() {
    // The flight is watched on the map: a map the user closed comes back.
    if (r_.terrainLoaded && !anim_->isVisible()) m_.mapForm()->show();
    anim_->resetForPreview();
    heightform* graph = m_.heightForm();
    // The callback hides the height graph once the preview starts; a negative result leaves the
    // status unchanged.
    const int shown = r_.previewAnimation([&] {
        if (m_.heightGraphChecked()) graph->hide();
    });
    if (m_.heightGraphChecked()) graph->show();
    if (shown >= 0) m_.setStatus("Done.");
    m_.refresh();
}

void MainFormViews::MakeMovie() {
    if (!ogl_) return;
    // Cancelling the resolution or the image base ends the command before anything is drawn.
    const auto res = chooseResolution();
    if (!res) return;
    const auto base = m_.chooseImageBase("", false);
    if (!base || base->empty()) return;
    const auto [w, h] = *res;
    heightform* graph = m_.heightForm();
    const int made = r_.makeMovie(w, h, *base, [&] {
        setViewSize(w, h);
        ogl_->show();
        // A frame size the view cannot hold is refused before any frame is written.
        if (!waitForView() || !ogl_->view()->canHold(w, h) || ogl_->view()->width() != w ||
            ogl_->view()->height() != h) {
            m_.prompter().message("Error",
                                  "The 3-D view cannot draw frames of " + std::to_string(w) + "x" +
                                      std::to_string(h) + " pixels on this system. No frames were written.",
                                  Icon::Error);
            return false;
        }
        if (m_.heightGraphChecked()) graph->hide();
        return true;
    });
    if (made >= 0) m_.setStatus("Done.");
    // The window size from the options is restored whatever the movie's outcome.
    setViewSize(r_.vis.windowSize, viewHeight(r_.vis.windowSize, boxNumber(r_.vis.aspect)));
    ogl_->hide();
    if (m_.heightGraphChecked()) graph->show();
    m_.refresh();
}

void MainFormViews::RebuildTerrainModel() {
    if (!ogl_ || !r_.terrainLoaded) return;
    m_.setStatus("Building OpenGL Model...");
    // User input is excluded, so the status text is painted without new commands running
    // mid-rebuild.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (r_.options.adaptive) {
        startLevelBuild();
        return;
    }
    stopLevelBuild();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int step = r_.options.modelStep;
    ogl_->rebuildModel(r_.terrain, step, r_.waterLevel, false);
    QApplication::restoreOverrideCursor();
    // A grid too big for the step set is built coarser (the setting is kept);
    // the user is told so once for each terrain size and step.
    const int used = modelStepUsed(r_.terrain.mapMaxX, r_.terrain.mapMaxY, step);
    if (used == step) {
        m_.setStatus("Done.");
        return;
    }
    m_.setStatus(QString::fromStdString("Done. Model step " + common::formatInt(used) + " used."));
    const std::string notice = modelStepNotice(r_.terrain, step);
    // The notice text identifies the terrain size and step, so the same notice is shown only once
    // in a row.
    if (notice == toldStepNotice_) return;
    toldStepNotice_ = notice;
    m_.prompter().message("3-D View", notice, Icon::Information);
}

void MainFormViews::startLevelBuild() {
    stopLevelBuild();
    auto b = std::make_unique<LevelBuild>();
    // builds_ only grows, so each build gets a new id.
    b->id = ++builds_;
    LevelBuild* build = b.get();
    const std::uint64_t id = b->id;
    // The worker copies buildLevels, so reassigning it later does not touch this build, but it
    // reads r_.terrain by reference; this is why a terrain replacement stops the build first.
    b->worker = std::thread([this, build, id, levels = buildLevels, &t = r_.terrain] {
        common::Progress progress;
        progress.stop = &build->stop;
        progress.report = [this, build, id](int percent) {
            // Example: reports of 40, 40, 41 post two updates, because the second 40 matches the
            // value it swaps out.
            if (build->percent.exchange(percent) == percent) return;
            QMetaObject::invokeMethod(
                this, [this, id] { levelBuildProgress(id); }, Qt::QueuedConnection);
        };
        bool ok = false, noMemory = false;
        try {
            ok = levels(t, *build->levels, progress);
        } catch (const std::bad_alloc&) {
            noMemory = true;
        }
        {
            std::lock_guard lock(build->m);
            // A build stopped while running counts as failed even if the builder returned true.
            build->ok = ok && !build->stop;
            build->noMemory = noMemory;
            build->done = true;
        }
        build->cv.notify_all();
        // Posted on every finish; if the UI thread already took the result below, build_ no longer
        // matches and the call is ignored.
        QMetaObject::invokeMethod(
            this, [this, id] { finishLevelBuild(id); }, Qt::QueuedConnection);
    });
    build_ = std::move(b);
    // A build that ends at once (a small terrain) is taken without showing
    // its window.
    bool done = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::unique_lock lock(build->m);
        // Waits up to 150 ms under a wait cursor; only a build still running after that shows the
        // progress window.
        done = build->cv.wait_for(lock, std::chrono::milliseconds(150), [build] { return build->done; });
        lock.unlock();
        QApplication::restoreOverrideCursor();
    }
    if (done) {
        finishLevelBuild(id);
        return;
    }
    // The window is made once; its Cancel flags whichever build is current at that moment.
    if (!buildForm_) {
        buildForm_ = new buildform(&m_);
        connect(buildForm_, &buildform::cancelRequested, this, [this] {
            if (build_) build_->stop = true;
        });
    }
    buildForm_->start();
    // Starts the bar at whatever percent the worker has already reached.
    buildForm_->setPercent(build->percent);
    buildForm_->show();
    buildForm_->raise();
}

void MainFormViews::levelBuildProgress(std::uint64_t id) {
    // Ignores stale ids and a window that does not exist.
    if (!build_ || build_->id != id || !buildForm_) return;
    buildForm_->setPercent(build_->percent);
}

void MainFormViews::finishLevelBuild(std::uint64_t id) {
    if (!build_ || build_->id != id) return;
    std::unique_ptr<LevelBuild> b = std::move(build_);
    // The worker has set done or is about to return, so this join waits at most briefly.
    b->worker.join();
    if (buildForm_) buildForm_->hide();
    if (b->ok) {
        ogl_->setLevels(r_.terrain, std::move(b->levels), r_.waterLevel);
        m_.setStatus("Done.");
        return;
    }
    // The model held before stays as it was.
    if (!b->noMemory) {
        m_.setStatus("Cancelled.");
        return;
    }
    m_.setStatus("Not enough memory.");
    m_.prompter().message("3-D View",
                          "There is not enough memory for the 3-D model of this terrain. The model held "
                          "before stays.",
                          Icon::Error);
}

// Ends a build without reporting: the worker's pending finish call then finds no matching build.
void MainFormViews::stopLevelBuild() {
    if (!build_) return;
    std::unique_ptr<LevelBuild> b = std::move(build_);
    b->stop = true;
    b->worker.join();
    if (buildForm_) buildForm_->hide();
}

void MainFormViews::VisualizationOptions() {
    prevform f(r_, ogl_ != nullptr, &m_);
    f.onRebuild = [this] { RebuildTerrainModel(); };
    f.onViewSize = [this](int w, int h) { setViewSize(w, h); };
    runDialog(f);
    m_.refresh();
}

void MainFormViews::CloudMovement() {
    // The dialog's own changes update the menu while it is open; the marks are synced again after
    // it closes.
    cloud_->onMovesChanged = [this](bool) { syncMenuChecks(); };
    runDialog(*cloud_);
    syncMenuChecks();
}

void MainFormViews::SunMovement() {
    sun_->onMovesChanged = [this](bool) { syncMenuChecks(); };
    runDialog(*sun_);
    syncMenuChecks();
}

void MainFormViews::VehicleCam() {
    veca_->onEnabledChanged = [this](bool) { syncMenuChecks(); };
    runDialog(*veca_);
    syncMenuChecks();
    m_.refresh();
}

void MainFormViews::GeneralOptions() {
    optsform f(r_, cfgPath_, &m_);
    // The start folder is ignored; a cancelled choice gives an empty text.
    f.chooseFolder = [this](const std::string& text, const std::string&) {
        return m_.chooseFolder(text).value_or(std::string());
    };
    runDialog(f);
    m_.refresh();
}

void MainFormViews::GlobalChange() {
    // The selection and point fields are cleared and the curves updated before the dialog changes
    // every path.
    r_.selected = 0;
    r_.ClearPointFields();
    r_.UpdateCurves();
    runDialog(*mod_);
    // The changed paths are drawn anew at once.
    r_.UpdateCurves();
    m_.refresh();
}

void MainFormViews::FovCalculator() {
    runDialog(*calc_);
}

} // namespace routely::ui
