#include "ui/previewimage.h"

#include <QMouseEvent>
#include <QPainter>

PreviewImage::PreviewImage(int width, int height, QWidget* parent) : QWidget(parent) {
    setFixedSize(width, height);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewImage::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void PreviewImage::clearPicture() {
    picture_ = QImage();
    update();
}

void PreviewImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!picture_.isNull()) p.drawImage(rect(), picture_);
}

void PreviewImage::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMoved(e->position().toPoint().x(), e->position().toPoint().y());
    QWidget::mouseMoveEvent(e);
}
