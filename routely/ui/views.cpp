#include "ui/views.h"

#include "mainform.h"
#include "mapform.h"
#include "heightform.h"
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

namespace routely {

using common::Icon;

MainFormViews::MainFormViews(MainForm& main, bool openGL, std::string cfgPath)
    : m_(main), r_(main.engine()), cfgPath_(std::move(cfgPath)) {
    runDialog = [](QDialog& d) { d.exec(); };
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
    anim_->drawOverlay = [this](const CameraOverlay* o) {
        MapForm* map = m_.mapForm();
        if (!o) {
            map->setPreviewOverlay({});
        } else {
            map->setPreviewOverlay(
                [ov = *o](common::Image32& img, const MapGeometry& g) {
                    for (const OverlayLine& l : ov.lines)
                        drawLine(img, g.pixelX(l.x1), g.pixelY(l.y1), g.pixelX(l.x2), g.pixelY(l.y2), l.colour,
                                 l.width, l.dotted);
                    fillCircle(img, g.pixelX(ov.cameraX), g.pixelY(ov.cameraRow), ov.iconRadius * g.sx,
                               common::makeRgb(255, 0, 0));
                },
                false);
        }
        map->redrawOverlay();
    };
    anim_->clearOverlay = [this] {
        m_.mapForm()->setPreviewOverlay([](common::Image32&, const MapGeometry&) {}, false);
    };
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
    r_.onCurvesUpdated = [this, curves] {
        if (curves) curves();
        syncMenuChecks();
    };
    connect(&m_, &MainForm::terrainLoaded, this, &MainFormViews::RebuildTerrainModel);

    using C = MainForm::Command;
    m_.attachCommand(C::PreviewAnimation, [this] { PreviewAnimation(); });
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
    if (r_.view == anim_.get()) r_.view = nullptr;
}

void MainFormViews::syncMenuChecks() {
    using C = MainForm::Command;
    const std::pair<C, bool> marks[] = {
        {C::CloudMovement, r_.cloud.moves}, {C::SunMovement, r_.sun.moves}, {C::VehicleCam, r_.veca.enabled}};
    for (const auto& [c, on] : marks)
        if (QAction* a = m_.commandAction(c)) a->setChecked(on);
}

void MainFormViews::setViewSize(int width, int height) {
    if (ogl_) ogl_->setDrawingSize(width, height);
}

// The view draws once it is shown and its context is made.
bool MainFormViews::waitForView() {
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
    const int shown = r_.previewAnimation([&] {
        if (m_.heightGraphChecked()) graph->hide();
    });
    if (m_.heightGraphChecked()) graph->show();
    if (shown >= 0) m_.setStatus("Done.");
    m_.refresh();
}

void MainFormViews::MakeMovie() {
    if (!ogl_) return;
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
    setViewSize(r_.vis.windowSize, viewHeight(r_.vis.windowSize, boxNumber(r_.vis.aspect)));
    ogl_->hide();
    if (m_.heightGraphChecked()) graph->show();
    m_.refresh();
}

void MainFormViews::RebuildTerrainModel() {
    if (!ogl_ || !r_.terrainLoaded) return;
    const QString before = m_.statusText();
    m_.setStatus("Building OpenGL Model...");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const int step = r_.options.modelStep;
    ogl_->rebuildModel(r_.terrain, step, r_.waterLevel, r_.options.adaptive);
    QApplication::restoreOverrideCursor();
    (void)before;
    if (r_.options.adaptive) {
        m_.setStatus("Done.");
        return;
    }
    // A grid too big for the step set is built coarser (the setting is kept);
    // the user is told so once for each terrain size and step.
    const int used = modelStepUsed(r_.terrain.mapMaxX, r_.terrain.mapMaxY, step);
    if (used == step) {
        m_.setStatus("Done.");
        return;
    }
    m_.setStatus(QString::fromStdString("Done. Model step " + common::formatInt(used) + " used."));
    const std::string notice = modelStepNotice(r_.terrain, step);
    if (notice == toldStepNotice_) return;
    toldStepNotice_ = notice;
    m_.prompter().message("3-D View", notice, Icon::Information);
}

void MainFormViews::VisualizationOptions() {
    prevform f(r_, ogl_ != nullptr, &m_);
    f.onRebuild = [this] { RebuildTerrainModel(); };
    f.onViewSize = [this](int w, int h) { setViewSize(w, h); };
    runDialog(f);
    m_.refresh();
}

void MainFormViews::CloudMovement() {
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
    f.chooseFolder = [this](const std::string& text, const std::string&) {
        return m_.chooseFolder(text).value_or(std::string());
    };
    runDialog(f);
    m_.refresh();
}

void MainFormViews::GlobalChange() {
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

} // namespace routely
