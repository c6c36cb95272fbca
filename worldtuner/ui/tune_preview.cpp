// The preview side of the main window: the preview choice, the water
// slider, the View > Preview menu, "Big Preview" with its window and the 9 ms
// preview timer.
#include "common/numtext.h"
#include "common/qt/qtprompter.h"
#include "common/rounding.h"
#include "preview/terrapreview.h"
#include "terrain/terramap.h"
#include "ui/previewimage.h"
#include "ui/previewwindow.h"
#include "ui/terrainviewer.h"
#include "ui/tune.h"
#include "view/viewmodel.h"
#include <QSignalBlocker>
#include <QStatusBar>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <cmath>

using common::qs;

namespace worldtuner::ui {

namespace {

// The preview modes of the choices "Altitude vs Slope", "Altitude only",
// "Slope only" and "Selected Terrain".
constexpr int kChoiceModes[4] = {2, 0, 1, 4};
constexpr int kTimerInterval = 9;
constexpr int kResizeInterval = 50;

} // namespace

void TTune::setupPreviewSide() {
    PreviewWindow = new TPreviewWindow(this);
    PreviewWindow->OnResized = [this] {
        // A new size of the big window redraws it a little later, so that a
        // drag of its border does not start a drawing at every step.
        if (BigPreview->isChecked() && !PreviewTimer->isActive()) {
            PreviewTimer->setInterval(kResizeInterval);
            PreviewTimer->start();
        }
    };
    PreviewWindow->OnClosed = [this] { BigPreview->setChecked(false); };
    connect(PreviewChoice, &QComboBox::currentIndexChanged, this, &TTune::PreviewChoiceChange);
    connect(WaterSlider, &QSlider::valueChanged, this, &TTune::WaterSliderChange);
    connect(BigPreview, &QCheckBox::toggled, this, &TTune::BigPreviewClick);
    connect(TerraPreview1, &PreviewImage::mouseMoved, this, &TTune::PreviewMouseMove);
    for (QAction* a : {NoPreviewAction, FastPreviewAction, DetailedPreviewAction, QualityPreviewAction})
        connect(a, &QAction::triggered, this, &TTune::PreviewMenuClick);
    WaterSliderChange();
}

void TTune::PreviewChoiceChange() {
    static const char* const descriptions[4] = {
        "Layer preview graph.  Left to right represents increasing slope, vertical scale is altitude.",
        "Layer preview graph.  The vertical scale represents altitude.",
        "Layer preview graph.  The horizontal scale represents increasing slope.",
        "Selected terrain.  You need to load and select a terrain."};
    const int i = PreviewChoice->currentIndex();
    if (i >= 0 && i < 4) PreviewDescription->setText(descriptions[i]);
    // The layer shown so far is shown again in the new mode; without one,
    // "Selected Terrain" shows the terrain alone.
    if (PreviewLayer)
        PreviewSelection(PreviewLayer);
    else if (i == 3 && !NoPreviewAction->isChecked())
        PreviewTerrainChanged();
    else
        ClearPreviews();
}

void TTune::WaterSliderChange() {
    SetWaterLevel(worldtuner::WaterLevelAt(WaterSlider->value()));
}

void TTune::SetWaterLevel(double level) {
    WaterLevel = level;
    StatusPanels[1]->setText("Water: " + common::fixedText(level, 2));
    TerrainViewer->SetWaterLevel(static_cast<float>(level));
    PreviewTimer->start();
}

void TTune::BigPreviewClick() {
    if (BigPreview->isChecked()) {
        if (!PreviewWindow->isVisible()) {
            const int bar = PreviewWindow->StatusBar1->sizeHint().height();
            PreviewWindow->resize(800, 800 + bar);
            placeWindow(PreviewWindow, QSize(320, 320 + bar), true, bar);
        }
        PreviewWindow->show();
        PreviewWindow->raise();
    }
    PreviewTimer->start();
}

void TTune::PreviewMenuClick() {
    PreviewTimer->start();
}

void TTune::PreviewTimerTimer() {
    worldtuner::tTerraPreview& small = TerraPreview1->Preview;
    if (!small.Ready) return; // tried again at the next tick
    PreviewTimer->stop();
    PreviewTimer->setInterval(kTimerInterval);
    small.Quality = NoPreviewAction->isChecked()        ? 0
                    : FastPreviewAction->isChecked()    ? 1
                    : QualityPreviewAction->isChecked() ? 3
                                                        : 2;
    small.Shadow = ShadowAction->isChecked();
    small.WaterLevel = static_cast<float>(WaterLevel);
    // The big window's preview shows the same (the axes to ignore as well,
    // so that its graph is the small one's).
    worldtuner::tTerraPreview& big = PreviewWindow->TerraPreview->Preview;
    big.WaterLevel = small.WaterLevel;
    big.Shadow = small.Shadow;
    big.Quality = small.Quality;
    big.Mode = small.Mode;
    big.Surface = small.Surface;
    big.Terrain = small.Terrain;
    big.IgnoreSlope = small.IgnoreSlope;
    big.IgnoreAltitude = small.IgnoreAltitude;
    const bool toBig = BigPreview->isChecked();
    worldtuner::tTerraPreview& drawn = toBig ? big : small;
    guard([&] {
        if (toBig) {
            PreviewWindow->setWindowTitle("Preview Window - Updating");
            const std::int64_t before = big.DrawingNumber;
            try {
                PreviewWindow->TerraPreview->Draw();
            } catch (...) {
                PreviewWindow->setWindowTitle("Preview Window");
                throw;
            }
            PreviewWindow->setWindowTitle("Preview Window");
            // The small preview shows the same selection, not the one before,
            // unless a newer drawing overtook this one and drew both already.
            if (big.DrawingNumber <= before + 1 && small.Ready) TerraPreview1->Draw();
        } else {
            TerraPreview1->Draw();
        }
    });
    if (drawn.MapOfTerrain && drawn.Terrain && (drawn.Mode == 3 || drawn.Mode == 4)) {
        const worldtuner::tTerraMap& m = *drawn.MapOfTerrain;
        PreviewDescription->setText(qs(worldtuner::TerrainRangeText(m.MinHeight, m.MaxHeight)));
        const worldtuner::SliderRange range = worldtuner::WaterSliderRange(m.MinHeight, m.MaxHeight);
        // Only the slider is limited to the terrain: the level stays the user's.
        const QSignalBlocker quiet(WaterSlider);
        WaterSlider->setRange(range.Minimum, range.Maximum);
    }
}

void TTune::PreviewMouseMove(int x, int y) {
    worldtuner::tTerraPreview& p = TerraPreview1->Preview;
    if (!p.Terrain || !p.MapOfTerrain) return;
    StatusPanels[0]->setText("Alt: " + common::fixedText(worldtuner::HeightAt(p, x, y), 2));
}

void TTune::PreviewSelection(worldtuner::tTagTree* layer) {
    auto* surface = dynamic_cast<worldtuner::tSurfaceTree*>(layer);
    if (!surface) {
        ClearPreviews();
        return;
    }
    const int choice = std::clamp(PreviewChoice->currentIndex(), 0, 3);
    const int mode = kChoiceModes[choice];
    worldtuner::tMapTree* terrain = mode == 4 ? SelectedTerrain() : nullptr;
    if (mode == 4 && !terrain) {
        // "Selected Terrain" without a terrain shows nothing: the description
        // asks for one.
        ClearPreviews();
        PreviewLayer = surface;
        return;
    }
    PreviewLayer = surface;
    guard([&] { worldtuner::SetPreview(TerraPreview1->Preview, surface, terrain, mode); });
    PreviewTimer->start();
}

void TTune::ClearPreviews() {
    PreviewLayer = nullptr;
    for (PreviewImage* p : {TerraPreview1, PreviewWindow->TerraPreview}) {
        worldtuner::ClearPreview(p->Preview);
        p->clearPicture();
    }
}

void TTune::PreviewTerrainChanged() {
    worldtuner::tMapTree* terrain = SelectedTerrain();
    if (!terrain) return;
    worldtuner::tSurfaceTree* layer = PreviewLayer;
    if (PreviewChoice->currentIndex() == 3 && layer) {
        PreviewSelection(layer);
        return;
    }
    // The terrain alone.
    guard([&] { worldtuner::SetPreview(TerraPreview1->Preview, nullptr, terrain, 3); });
    PreviewTimer->start();
}

} // namespace worldtuner::ui
