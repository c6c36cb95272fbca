// The picture control of the layer and terrain previews. It shows the last
// picture handed to it and reports the mouse; the drawing itself is done
// by the preview renderer.
#pragma once
#include <QImage>
#include <QWidget>

class PreviewImage : public QWidget {
    Q_OBJECT
  public:
    PreviewImage(int width, int height, QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    void clearPicture();

  signals:
    void mouseMoved(int x, int y);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

  private:
    QImage picture_;
};
