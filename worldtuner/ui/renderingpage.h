// The page "Rendering" of the main window: the size of terrain and
// cloudscape renders, and for each kind of render (image, terrain,
// cloudscape) the overrides of the world's atmosphere and water, which the
// options keep.
#pragma once
#include "render/options.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QTabBar;

namespace worldtuner::ui {

class TRenderingPage : public QWidget {
    Q_OBJECT
  public:
    explicit TRenderingPage(QWidget* parent = nullptr);

    QRadioButton* UseTerrainSize;
    QRadioButton* UseLandscapeSize;
    QLineEdit* LandscapeSizeBox;
    QTabBar* RenderKindTabs;
    QCheckBox* OverrideAtmos;
    QLabel* AccuracyLabel;
    QSlider* AccuracySlider;
    QLabel* ShadingLabel;
    QSlider* ShadingSlider;
    QCheckBox* SimpleWater;
    QCheckBox* NoWater;

    // The options whose overrides the page shows and changes.
    worldtuner::WtOptions* Options = nullptr;
    // Shows the stored values of the chosen kind, storing nothing back.
    void ShowOverrideValues();
    // A tab chosen: that kind's values.
    void RenderingTabChange(int kind);
    // A control changed: all five go into the values of the chosen kind.
    void RenderingControlsChange();

  private:
    bool showing_ = false;
    int kind_ = 0;
};

} // namespace worldtuner::ui
