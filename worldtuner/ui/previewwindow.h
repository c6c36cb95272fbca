// The big preview window: the layer or terrain preview at up to 800 x 800
// pixels, kept square, over a status bar.
#pragma once
#include <QWidget>
#include <functional>

class QStatusBar;

namespace worldtuner::ui {

class PreviewImage;

class TPreviewWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMaxSide = 800;

    explicit TPreviewWindow(QWidget* parent = nullptr);

    PreviewImage* TerraPreview;
    QStatusBar* StatusBar1;

    // Told when the picture's size really changed.
    std::function<void()> OnResized;
    // Told when the user closes the window.
    std::function<void()> OnClosed;

    // The side of the square picture.
    int Side() const;

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    int side_ = kMaxSide;
};

} // namespace worldtuner::ui
