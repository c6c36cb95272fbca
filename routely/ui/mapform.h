// The map window: the painted terrain with the path overlay, mouse clicks
// that add, select and move points, and the arrow keys that nudge them.
#pragma once
#include "common/bmp.h"
#include "routely/mapview.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QScrollArea;

namespace routely {
class Routely;
}

namespace routely::ui {

// The picture box `imagebox`: shows a pixel buffer and reports the mouse in
// picture pixels.
class MapPicture : public QWidget {
    Q_OBJECT
  public:
    explicit MapPicture(QWidget* parent = nullptr);
    void setImage(const common::Image32* img);
    QSize sizeHint() const override;

  signals:
    void moved(QPointF at);
    void released(QPointF at, Qt::MouseButton button);
    void keyPressed(QKeyEvent* e);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    const common::Image32* img_ = nullptr;
};

class MapForm : public QWidget {
    Q_OBJECT
  public:
    explicit MapForm(routely::Routely& engine, QWidget* parent = nullptr);

    routely::MapView view() const { return view_; }
    void setView(routely::MapView v);
    routely::MapGeometry mapGeometry() const;
    void setLight(const routely::ReliefLight& light) { light_ = light; }
    routely::ReliefLight light() const { return light_; }
    void setOverlayOther(bool on) { overlayOther_ = on; }
    bool overlayOther() const { return overlayOther_; }

    // Paints the terrain into the map picture, then the overlay.
    void DrawMap();
    // Erases the previous overlay and draws the paths (and the preview
    // overlay, when one is set) over the painted terrain.
    void redrawOverlay();

    // A drawing made over the map after the paths, in picture pixels (the
    // 2-D camera of a preview). With showPaths false the path overlay is
    // left out while it is set. An empty function removes it.
    using Overlay = std::function<void(common::Image32& img, const routely::MapGeometry& g)>;
    void setPreviewOverlay(Overlay overlay, bool showPaths = false);
    // The 2-D camera of a preview frame in place of the paths; null
    // removes it and shows the paths again.
    void showCamera(const routely::CameraOverlay* camera);

    // The map picture as shown (terrain and overlay).
    const common::Image32& picture() const { return shown_; }
    const common::Image32& terrainPicture() const { return base_; }
    MapPicture* imagebox() const { return imagebox_; }
    QCheckBox* alwaysOnTop() const { return Check1; }
    // Window size for the picture: picture + 12 x 10 pixels + the margins.
    QSize fittingSize() const;

  protected:
    // Whenever the window is active its picture has the keys.
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // A frame around the picture while it has the keys.
    void paintEvent(QPaintEvent* e) override;

  signals:
    // "X = .., Y = .., Z = .." and the drawing messages for the status bar.
    void status(const QString& text);
    // Delete key on the map.
    void deleteRequested();
    // A character typed on the map, for the main window.
    void characterTyped(QKeyEvent* e);

  private:
    void pictureMoved(QPointF at);
    void pictureReleased(QPointF at, Qt::MouseButton button);
    void pictureKey(QKeyEvent* e);
    void setTopmost(bool on);

    routely::Routely& r_;
    routely::MapView view_ = routely::MapView::Normal;
    routely::ReliefLight light_;
    bool overlayOther_ = true;
    Overlay preview_;
    bool previewShowsPaths_ = false;
    common::Image32 base_, shown_;
    QScrollArea* scroll_ = nullptr;
    MapPicture* imagebox_ = nullptr;
    QCheckBox* Check1 = nullptr;
};

} // namespace routely::ui
