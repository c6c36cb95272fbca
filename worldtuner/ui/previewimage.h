// The picture control of the layer and terrain previews: the preview
// renderer's state and picture behind a widget that shows the picture and
// reports the mouse. A drawing lets the window's pending events run between
// its passes, and the picture is shown after every pass.
#pragma once
#include "preview/terrapreview.h"

#include <QImage>
#include <QWidget>

namespace worldtuner::ui {

class PreviewImage : public QWidget {
    Q_OBJECT
  public:
    PreviewImage(int width, int height, QWidget* parent = nullptr);

    // The renderer behind the control.
    worldtuner::tTerraPreview Preview;

    // Draws the picture (errors go up to the caller, Ready restored).
    void Draw();
    // The picture shown, or a null picture while nothing was drawn.
    QImage picture() const;
    // Forgets the picture: the control shows its background again.
    void clearPicture();

  signals:
    void mouseMoved(int x, int y);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    QImage view() const;
    bool drawn_ = false;
};

} // namespace worldtuner::ui
