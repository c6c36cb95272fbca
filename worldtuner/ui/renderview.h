// The window of one render: waits for Terragen's bitmap and shows it.
#pragma once
#include "common/prompter.h"
#include "render/terragen.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

namespace worldtuner::ui {

class TRenderView : public QWidget {
    Q_OBJECT
  public:
    TRenderView(worldtuner::RenderEnvironment& env, const worldtuner::WtOptions& options,
                common::Prompter& prompter, QWidget* parent = nullptr);
    ~TRenderView() override;

    worldtuner::TTerragen Renderer;
    QTimer* RenderTimer; // 200 ms: polls the renderer
    QTimer* DelayTimer;  // 500 ms: loads the bitmap once it is reported
    QPushButton* CloseButton;
    QPushButton* SaveButton;
    QCheckBox* KeepImage;
    QCheckBox* StretchImage;
    QGroupBox* RenderingGroup;
    QLabel* WorldLabel;
    QLabel* OutputLabel;
    QLabel* TerrainLabel;
    QScrollArea* ScrollBox;
    QLabel* Picture;
    std::array<QLabel*, 7>
        Panels{}; // "Image size:", value, "Display size:", value, "Elapsed time:", value, spare

    // The bitmap reported by the renderer (empty while waiting).
    const std::string& Bitmap() const { return bitmap_; }
    bool PictureShown() const { return shown_; }

    void RenderTimerTimer();
    void DelayTimerTimer();
    void StretchImageClick();
    void SaveAsClick();

  signals:
    void closed(TRenderView* view);

  protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void Rendered(const std::string& bitmap);
    void showDisplaySize();

    worldtuner::RenderEnvironment& env_;
    const worldtuner::WtOptions& options_;
    common::Prompter& prompter_;
    std::string bitmap_;
    bool shown_ = false;
    QPixmap pixmap_;
};

} // namespace worldtuner::ui
