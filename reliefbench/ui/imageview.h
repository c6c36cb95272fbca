// An image control: shows the top-left part of a 32-bit picture unscaled,
// with the crosshair cursor, and reports the mouse in picture pixels.
#pragma once
#include "common/bmp.h"

#include <QWidget>

namespace reliefbench::ui {

class ImageView : public QWidget {
    Q_OBJECT
  public:
    ImageView(const common::Image32* image, QWidget* parent = nullptr);

    const common::Image32* image() const { return image_; }

  signals:
    void mouseMoved(int x, int y, Qt::MouseButtons buttons);
    void mousePressed(int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons);
    void mouseReleased(int x, int y, Qt::MouseButtons buttons);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    const common::Image32* image_;
};

} // namespace reliefbench::ui
