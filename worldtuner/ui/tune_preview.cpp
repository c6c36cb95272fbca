// The preview side of the main window: the preview choice, the water
// slider, the View > Preview menu, "Big Preview", the 9 ms preview timer and
// the terrain viewer's drawing. The pictures themselves come from the
// preview renderer; until it is connected here the controls draw nothing.
#include "common/numtext.h"
#include "common/qt/qtprompter.h"
#include "ui/previewimage.h"
#include "ui/terrainviewer.h"
#include "ui/tune.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTimer>

using common::qs;

void TTune::setupPreviewSide() {
    connect(PreviewChoice, &QComboBox::currentIndexChanged, this, &TTune::PreviewChoiceChange);
    connect(WaterSlider, &QSlider::valueChanged, this, &TTune::WaterSliderChange);
    connect(BigPreview, &QCheckBox::toggled, this, &TTune::BigPreviewClick);
    connect(TerraPreview1, &PreviewImage::mouseMoved, this, &TTune::PreviewMouseMove);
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
    PreviewTimer->start();
}

void TTune::WaterSliderChange() {
    const double level = -WaterSlider->value() / 10.0;
    StatusPanels[1]->setText("Water: " + qs(common::formatFixed(level, 2)));
    PreviewTimer->start();
}

void TTune::BigPreviewClick() {
    PreviewTimer->start();
}

void TTune::PreviewMenuClick() {
    PreviewTimer->start();
}

void TTune::PreviewTimerTimer() {
    PreviewTimer->stop();
}

void TTune::PreviewMouseMove(int, int) {}

void TTune::PreviewSelection(wt::tTagTree*) {
    PreviewTimer->start();
}

void TTune::ClearPreviews() {
    TerraPreview1->clearPicture();
}

void TTune::PreviewTerrainChanged() {
    PreviewTimer->start();
}

void TTerrainViewer::DrawTerrain() {}
