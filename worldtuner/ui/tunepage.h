// The page "Tune" of the main window: for the selection, one of the groups
// "Surface Layer", "World Settings" and "Atmosphere/Light Settings", or what
// the page offers when none of them fits.
#pragma once
#include "view/viewmodel.h"

#include <QGroupBox>
#include <QWidget>
#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace worldtuner::ui {

// "Atmosphere/Light Settings": the three haze panels drawn in their colours,
// their half-heights and densities, and the cloud offset with "Store".
class TAtmosphereGroup : public QGroupBox {
    Q_OBJECT
  public:
    explicit TAtmosphereGroup(QWidget* parent = nullptr);

    std::array<QFrame*, 3> HazePanels{};
    std::array<QLabel*, 3> HalfHeightLabels{};
    std::array<QLabel*, 3> DensityLabels{};
    QWidget* HazeArea;
    QLineEdit* CloudXBox;
    QLineEdit* CloudYBox;
    QPushButton* StoreCloudButton;

    void ShowAtmosphere(const worldtuner::AtmosphereView& a);

  signals:
    void storeClicked();
};

class TTunePage : public QWidget {
    Q_OBJECT
  public:
    explicit TTunePage(QWidget* parent = nullptr);

    QStackedWidget* TuneGroups;
    QLabel* TuneHint; // what the page offers, when the selection has no group
    QGroupBox* SurfaceGroup;
    QPushButton* RescaleButton;
    QGroupBox* WorldGroup;
    QPushButton* HalveScaleButton;
    QPushButton* DoubleScaleButton;
    QPushButton* LoadInTerragenButton;
    TAtmosphereGroup* AtmosGroup;
    QLabel* ContactLabel;

    void ShowGroup(worldtuner::TuneGroup group);

  signals:
    void rescaleClicked();
    // The factor: 0.5 for "Halve Scale", 2 for "Double Scale".
    void scaleClicked(double factor);
    void loadInTerragenClicked();
};

} // namespace worldtuner::ui
