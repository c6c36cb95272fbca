/*
 * Wraps a tTerraPreview renderer in a fixed-size widget. Draw runs the renderer, whose
 * ProcessMessages hook marks the picture as drawn, repaints at once and runs pending events after
 * each pass. paintEvent always fills the background and draws the renderer's picture over it only
 * once drawn_ is set. A resize to a new size passes that size to the renderer and forgets the
 * picture.
 */
#include "ui/previewimage.h"
#include "common/qt/imageview.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

namespace worldtuner::ui {

PreviewImage::PreviewImage(int width, int height, QWidget* parent) : QWidget(parent), Preview(width, height) {
    setFixedSize(width, height);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // After each pass: show the picture and let the window's events run. A
    // drawing begun meanwhile on this control stops the older one.
    Preview.ProcessMessages = [this] {
        // Set before the repaint, so the first pass is already shown.
        drawn_ = true;
        repaint();
        QCoreApplication::processEvents();
    };
}

void PreviewImage::Draw() {
    Preview.Draw();
}

QImage PreviewImage::view() const {
    return common::imageView(Preview.Picture);
}

QImage PreviewImage::picture() const {
    // The copy holds pixels of its own, so later passes do not change what the caller keeps.
    return drawn_ ? view().copy() : QImage();
}

void PreviewImage::clearPicture() {
    drawn_ = false;
    update();
}

void PreviewImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (drawn_) p.drawImage(0, 0, view());
}

void PreviewImage::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMoved(e->position().toPoint().x(), e->position().toPoint().y());
    QWidget::mouseMoveEvent(e);
}

void PreviewImage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (width() != Preview.Width() || height() != Preview.Height()) {
        Preview.SetSize(width(), height());
        // The renderer's old picture no longer fits, so it stays hidden until the next drawing.
        drawn_ = false;
    }
}

} // namespace worldtuner::ui
