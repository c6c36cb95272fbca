// The terrain viewer ("Prototype for Terrain Editor"): the terrain drawn
// from above, with a cursor layer for its tools.
#pragma once
#include "common/prompter.h"
#include "tagtree/tagtree.h"

#include <QMainWindow>

class QAction;
class QActionGroup;
class QScrollArea;

namespace worldtuner::ui {

class PreviewImage;

// The transparent layer over the picture that shows the tool's cursor.
class CursorLayer : public QWidget {
    Q_OBJECT
  public:
    explicit CursorLayer(QWidget* parent);
    enum Tool { Pointer, Paint, RectSelect };
    Tool tool = Pointer;
    QPoint pos{-1, -1};

  protected:
    void paintEvent(QPaintEvent* e) override;
};

class TTerrainViewer : public QMainWindow {
    Q_OBJECT
  public:
    TTerrainViewer(common::Prompter& prompter, QWidget* parent = nullptr);

    PreviewImage* TerraPreview;
    CursorLayer* Cursor;
    QScrollArea* ScrollBox;
    QAction *PointerAction, *PaintAction, *RectSelectAction, *SaveAsAction;
    QActionGroup* Tools;

    // Opens the viewer on a terrain and draws it.
    void ShowTerrain(worldtuner::tMapTree* terrain);
    worldtuner::tMapTree* Terrain() const { return terrain_; }
    // The terrain's tree was replaced (an undo or redo): the viewer shows the
    // new one, drawn again while the viewer is shown.
    void ReplaceTerrain(worldtuner::tMapTree* terrain);
    // The terrain's tree goes: the viewer shows nothing.
    void ForgetTerrain();
    void SaveAsClick();
    // Draws the terrain into the picture (the preview renderer's part), with
    // water up to the water level.
    void DrawTerrain();
    // The water level the terrain is drawn with, as the main window's
    // preview shows it; a shown terrain is drawn again.
    void SetWaterLevel(float level);
    float WaterLevel() const { return waterLevel_; }
    void MouseOver(int x, int y);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void updateTools();
    common::Prompter& prompter_;
    worldtuner::tMapTree* terrain_ = nullptr;
    float waterLevel_ = 0;
};

} // namespace worldtuner::ui
