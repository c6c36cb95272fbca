/*
 * Shows a 32-bit picture unscaled at the widget's top-left and re-emits mouse moves, presses and
 * releases as signals with integer widget coordinates. Only a pointer to the picture is kept, so
 * its owner must outlive the widget and call update() after changing it.
 */
#include "imageview.h"
#include "common/qt/imageview.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace reliefbench::ui {

ImageView::ImageView(const common::Image32* image, QWidget* parent) : QWidget(parent), image_(image) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    // Opaque painting skips Qt's background clear, so both paint branches must fill the whole
    // rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!image_ || image_->empty()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.fillRect(rect(), palette().window());
    p.drawImage(0, 0, common::imageView(*image_));
}

void ImageView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    emit mouseMoved(pt.x(), pt.y(), e->buttons());
}

void ImageView::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    emit mousePressed(pt.x(), pt.y(), e->button(), e->buttons());
}

void ImageView::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    emit mouseReleased(pt.x(), pt.y(), e->buttons());
}

} // namespace reliefbench::ui
