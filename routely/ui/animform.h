// The orientation window of a preview or movie run: heading, elevation,
// speed and frame labels, the pitch and bank dials, play, pause, go to
// frame, halt, and the frame slider. It is the window side of the frame loop.
#pragma once
#include "routely/framerate.h"
#include "routely/preview2d.h"
#include "routely/routely.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace routely::ui {

class OGLWindow;

class animform : public QWidget, public AnimationView {
    Q_OBJECT
  public:
    explicit animform(Routely& r, QWidget* parent = nullptr);

    // What the main window lends the preview.
    QWidget* mainWindow = nullptr;
    QWidget* mapWindow = nullptr;
    OGLWindow* ogl = nullptr; // null while OpenGL is off
    // Draws the camera over the map in place of the previous frame's; null
    // removes the preview overlay.
    std::function<void(const CameraOverlay*)> drawOverlay;
    // Shows the bare map, without paths or camera, until the first frame.
    std::function<void()> clearOverlay;
    std::function<void()> coordinateWindows;
    // The screen's free area the windows open in (that of the main
    // window's screen unless set; tests set other screens).
    std::function<QRect()> screenArea;

    // With OpenGL the "3-D View" box is offered.
    void setOpenGL(bool on);
    // "&Preview Animation" clears the labels and puts the slider at 1.
    void resetForPreview();
    QTimer* timer() const { return timer_; } // Timer1: the preview timer
    QScrollBar* frameSlider() const { return slider_; }

    // AnimationView
    void beginPass(bool autoPlay, bool movie) override;
    void waitStep() override;
    void showFrame(const FrameInfo& frame) override;
    bool saveFrame(const std::string& path) override;
    void endRun(bool movie) override;
    // The 3-D view's close button: a preview goes back to the map; a movie
    // stops.
    void threeDClosed();

  protected:
    // The title bar's close button halts the preview as "&Halt && Close" does.
    void closeEvent(QCloseEvent* e) override;

  private:
    void play();
    void pause();
    void goTo();
    void sliderMoved(int value);
    void show3D(bool on);
    QRect area() const;
    void drawDials(double pitch, double bank, bool lines);
    void setTimerRunning(bool on);
    // The 3-D view's frame rate: measured while the frames play, gone
    // from its caption when they stop.
    void frameRateFrame();
    void frameRateStop();
    Routely& r_;
    QLabel *heading_, *elevation_, *speed_, *frame_;
    QLabel *pitchDial_, *bankDial_;
    QPushButton *play_, *pause_, *halt_, *goto_;
    QCheckBox* view3d_;
    QScrollBar* slider_;
    QTimer* timer_;
    bool settingSlider_ = false;
    // The frame on show, drawn again in the view switched to.
    std::optional<FrameInfo> shown_;
    FrameRate rate_;
    QElapsedTimer clock_;
};

} // namespace routely::ui
