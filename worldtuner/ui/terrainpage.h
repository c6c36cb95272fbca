// The page "Terrain" of the main window: the group "Current Terrain" for the
// selected terrain (its size, base height, height scale and range, the flips,
// "Store path in world" and the viewer), or an invitation to load one.
#pragma once
#include "tagtree/tagtree.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

namespace worldtuner::ui {

class TTerrainPage : public QWidget {
    Q_OBJECT
  public:
    explicit TTerrainPage(QWidget* parent = nullptr);

    QGroupBox* CurrentTerrain;
    QLabel *TerrainSize, *BaseHeight, *HeightScale, *HeightRange;
    QLabel* NoTerrainLabel;
    QPushButton* LoadTerrainButton;
    QPushButton *FlipNSButton, *FlipEWButton, *FlipUDButton;
    QPushButton* StorePathButton;
    QPushButton* EditTerrainButton;

    // Shows the terrain's group, or the invitation without one. A terrain
    // whose map cannot be made shows empty values; its error passes on.
    void ShowTerrain(worldtuner::tMapTree* terrain);

  signals:
    // Mode 0 mirrors east-west, mode 1 north-south.
    void flipClicked(int mode);
    void storePathClicked();
    void editClicked();
    void loadClicked();
};

} // namespace worldtuner::ui
