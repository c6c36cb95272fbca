// The preview window: the terrain as a lit 3-D model seen from the camera at
// a position of the camera path, real-time playback, the track bar and the
// model build. Drawing uses OpenGL 1.1 and GLU in a compatibility context;
// without a usable OpenGL the window shows a message in place of the view
// and everything else goes on working.
#pragma once
#include "model/preview.h"
#include "model/terrainmodel.h"
#include "ui/viewlinks.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;

namespace vistaglide::ui {

class PreviewGLView;

class TPreviewForm : public QWidget {
    Q_OBJECT
  public:
    explicit TPreviewForm(ViewLinks& links, QWidget* parent = nullptr);
    ~TPreviewForm() override;

    // Whether this display gives an OpenGL context with the fixed-function
    // pipeline (probed once).
    static bool OpenGLAvailable();

    QWidget* widget() { return this; }
    // Draws one frame; with updateControls also moves the track bar and the
    // graph windows' position markers.
    void Refresh(bool updateControls);
    // Builds the terrain model on a worker behind the progress dialog.
    void BuildModel();
    // Another project replaced the one shown: playing stops, the position
    // goes back to the start and the terrain model of the old one goes.
    void DropModel();
    // SmoothShading changed: runs the resize handler.
    void ShadingChanged();
    // Sets the position (from a graph's strip) and redraws.
    void SetPosition(double q);

    double position() const { return q_; }
    bool playing() const;
    bool hasModel() const { return model_ != nullptr; }
    const PreviewModel* model() const { return model_.get(); }
    // Whether the view draws with OpenGL (false: the message is shown).
    bool hasView() const { return view_ != nullptr; }
    // The last frame as drawn (empty without OpenGL).
    QImage grabFrame();
    // The view of the last frame.
    const PreviewView& lastView() const { return lastView_; }
    // Frames per second shown by the last caption update (0 before).
    double lastFps() const { return lastFps_; }
    // Terrain blocks that the last frame drew (the others were out of view).
    int blocksDrawn() const;
    // The adaptive model's choice of blocks for the last frame (null for a
    // uniform model), and the bytes of block vertices the view holds.
    const terrain::LodSelection* lodSelection() const;
    std::size_t lodHeldBytes() const;
    // "Detail": how the next model is built, and the error allowed on
    // screen for the adaptive one (pixels).
    DetailMode detail() const;
    double detailError() const;
    // Frames drawn since playback last started.
    int framesPlayed() const { return framesPlayed_; }
    // The most vertices a model is built from; a coarser step than
    // PolySize is taken when the terrain needs more.
    std::int64_t maxModelVertices = kMaxModelVertices;

    // Button handlers.
    void RewindButtonClick();
    void PlayButtonClick();
    void StopButtonClick();
    void ForwardButtonClick();
    void CreateModelButtonClick() { BuildModel(); }

    QToolButton* RewindButton = nullptr;
    QToolButton* PlayButton = nullptr;
    QToolButton* StopButton = nullptr;
    QToolButton* ForwardButton = nullptr;
    QSlider* PreviewTrack = nullptr;
    QComboBox* DetailCombo = nullptr;
    QSpinBox* PolySizeEdit = nullptr;
    QDoubleSpinBox* ErrorEdit = nullptr;
    QToolButton* CreateModelButton = nullptr;
    QTimer* PreviewTimer = nullptr;

  signals:
    // The window was shown or hidden (the main window's toggle button follows).
    void visibilityChanged(bool visible);

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    void FormResize();
    void PreviewTimerTimer();
    void PreviewTrackChange(int position);
    void startPlaying();
    void stopPlaying(bool captionToo);
    void showPlayImage(bool play);
    // The step and detail controls show the project's settings.
    void syncSettings();
    void syncDetail();
    double aspect() const;

    ViewLinks& links_;
    PreviewGLView* view_ = nullptr;
    QLabel* noGL_ = nullptr;
    QLabel* noModel_ = nullptr;
    std::shared_ptr<const PreviewModel> model_;
    double q_ = 0;
    PreviewView lastView_;
    double zoomInUse_ = 1.414;
    bool smooth_ = false;
    bool programTrackChange_ = false;
    bool settingFromProject_ = false;
    // Playback.
    QElapsedTimer clock_;
    qint64 prevTick_ = 0;
    int frameCount_ = 0;
    double frameTimeSum_ = 0;
    double lastFps_ = 0;
    int framesPlayed_ = 0;
    // The last notice of a model built coarser than PolySize.
    std::string toldPolyNotice_;
};

} // namespace vistaglide::ui
