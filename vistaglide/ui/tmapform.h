// The map window: the shaded terrain with both paths, five tools to lay and
// edit control points, the join button and the choice of the edited path.
#pragma once
#include "common/bmp.h"
#include "model/maprender.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <array>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;

namespace vistaglide::ui {
class Session;
class TMapForm;

// The picture of the map; its mouse goes to the map window.
class MapView : public QWidget {
    Q_OBJECT
  public:
    MapView(TMapForm& form, QWidget* parent);
    void setPicture(const common::Image32& img);
    const QImage& image() const { return image_; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

  private:
    TMapForm& form_;
    QImage image_;
    // The last press on the map: the second click of a double click counts
    // only when the first one was on the map too.
    QElapsedTimer lastPress_;
};

// A map scale's menu item text (both menus).
QString MapScaleMenuText(int index);

class TMapForm : public QWidget {
    Q_OBJECT
  public:
    enum Tool { AddTool = 0, InsertTool, MoveTool, SelectTool, DeleteTool };
    explicit TMapForm(Session& s);
    ~TMapForm() override;

    int editedPath() const;
    int tool() const { return tool_; }
    void SetTool(int tool);
    // Copies the map bitmap and draws the overlays (the curves must be built).
    void RedrawMap();
    void SetScaleChecked(std::optional<int> index);
    // The edited path's joined state on the join button.
    void ShowJoined();
    void SelectCameraPath();
    // The caption's readout of the terrain under the pointer is cleared.
    void ClearReadout();
    // Placed right of the main window with the same top.
    void ShowBesideMain();
    const common::Image32& picture() const { return canvas_; }
    MapView* view() const { return view_; }

    // Mouse on the map, in map pixels.
    void MapMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint at);
    void MapMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint at);
    void MapMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint at);
    void PopupAt(const QPoint& global);

    // Pop-up commands (also the main window's).
    void SelectAllClick();
    void DeleteSelectedClick();
    void TargetModeClick();
    void WaterLevelClick();
    void JoinButtonClick(bool down);
    void PathBoxChange();

    QToolButton* AddButton = nullptr;
    QToolButton* InsertButton = nullptr;
    QToolButton* MoveButton = nullptr;
    QToolButton* SelectButton = nullptr;
    QToolButton* DeleteButton = nullptr;
    QToolButton* JoinButton = nullptr;
    QComboBox* PathBox = nullptr;
    // The readout of the terrain under the pointer, whole, under the map
    // (the narrow caption may cut it).
    QLabel* ReadoutLine = nullptr;
    QMenu* PopupMenu = nullptr;
    std::array<QAction*, 5> ToolItems{};
    std::array<QAction*, 5> ScaleItems{};

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void fitToPicture();
    // The width the readout line needs for the longest readout of this terrain.
    int readoutWidth() const;
    void setJoinLook(bool down);
    Session& s_;
    MapView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* bar_ = nullptr;
    common::Image32 canvas_;
    int tool_ = AddTool;
    bool pressed_ = false;
    bool dragging_ = false;
    GridPos press_, prev_;
    QElapsedTimer lastMove_;
};

} // namespace vistaglide::ui
