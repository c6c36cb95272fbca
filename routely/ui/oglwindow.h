// The "3-D View" window: the terrain model drawn from the camera's point of
// view with the water plane, the sun and its light, and the frames read back
// for the movie sequence.
#pragma once
#include "common/prompter.h"
#include "routely/model3d.h"
#include "routely/terrain.h"
#include "terrain/lod.h"

#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace routely::ui {

// What the start-up probe found.
enum class GLProbe {
    Ok,
    NoLibrary,         // no OpenGL on this platform: off without a message
    PixelFormatFailed, // no RGB colour of 24 bits with a depth buffer
    InitFailed,        // the rendering context cannot be created or made current
};

// The context the view asks for: a compatibility profile (the fixed
// pipeline and GLU), RGBA with 24 colour bits and a depth buffer.
QSurfaceFormat viewFormat();
// Creates a context of that format on an offscreen surface and clears it.
GLProbe probeOpenGL();
// Shows the message that belongs to a failed probe; true when OpenGL is on.
bool PreOpenGLInit(GLProbe probe, common::Prompter& prompter);

// One frame as the frame loop hands it over: the camera's y is already a
// picture row, the target's y is north.
struct GLFrame {
    Vec3 camera, target;
    double bank = 0, zoom = 1.414;
    double sunHeading = 0, sunAltitude = -180;
    double aspect = 1.3333;
};

// The drawing surface of the window.
class GLView : public QOpenGLWidget {
    Q_OBJECT
  public:
    explicit GLView(QWidget* parent = nullptr);
    ~GLView() override;

    void setTerrain(const Terrain* terrain, float waterLevel);
    void setWaterLevel(float level) { water_ = level; }
    void setModel(std::vector<Triangle> model);
    std::size_t triangleCount() const { return model_.size(); }
    // The adaptive model instead of the triangle list (null: none).
    void setLevels(std::shared_ptr<const terrain::LodTerrain> levels);
    const terrain::LodTerrain* levels() const { return levels_.get(); }
    // The error allowed on screen for the adaptive model, in pixels.
    std::function<double()> maxError = [] { return 1.0; };
    // The adaptive model's choice for the last frame.
    const terrain::LodSelection& lodSelection() const { return lodSel_; }
    // Draws a frame now; it stays in the view until the next one.
    void drawFrame(const GLFrame& f);
    // The frame last drawn: width x height RGB pixels, rows bottom-up.
    bool readFrame(std::vector<std::uint8_t>& rgb);
    // Whether a frame of this size fits the graphics library's limits.
    bool canHold(int width, int height);
    // Triangles drawn in the last frame (those facing the camera in the view;
    // of the adaptive model: those of its blocks in view).
    std::size_t lastDrawn() const { return drawn_; }
    bool ready() const { return ready_; }
    // The memory the model and its drawing arrays hold, in bytes.
    std::size_t heldBytes() const;

  protected:
    void initializeGL() override;
    void paintGL() override;

  private:
    void render();
    void drawLevels(const FrameView& v);
    bool current(); // makes the context current with the widget's framebuffer
    const Terrain* terrain_ = nullptr;
    float water_ = kNoWater;
    std::vector<Triangle> model_;
    std::vector<float> corners_; // normal and position of three corners per triangle
    std::vector<float> stream_;  // the corners drawn in a frame
    GLFrame frame_;
    bool haveFrame_ = false, fresh_ = false, ready_ = false;
    std::size_t drawn_ = 0;
    void* quadric_ = nullptr;
    std::shared_ptr<const terrain::LodTerrain> levels_;
    terrain::LodSelection lodSel_;
    struct LevelDrawer;
    std::unique_ptr<LevelDrawer> lod_;
    bool lodFresh_ = false; // the drawer must start over with the levels
};

class OGLWindow : public QWidget {
    Q_OBJECT
  public:
    explicit OGLWindow(QWidget* parent = nullptr);

    GLView* view() const { return view_; }
    // "Rebuild Terrain Model": the model with the given step, or the
    // adaptive one.
    void rebuildModel(const Terrain& t, int step, float waterLevel, bool adaptive = false);
    // The adaptive model built elsewhere takes the place of the model held.
    void setLevels(const Terrain& t, std::shared_ptr<const terrain::LodTerrain> levels, float waterLevel);
    // Lets go of the model (its terrain is going).
    void dropModel();
    // The drawing is width x height pixels.
    void setDrawingSize(int width, int height);
    // Movie: writes the frame last drawn as a 24-bit bitmap.
    bool saveFrame(const std::string& path, std::string* error);
    // The caption with the frame rate while frames are drawn one after
    // another; without one (nothing plays) the plain caption.
    void showFrameRate(std::optional<double> fps);

  signals:
    // The title bar's close button was pressed.
    void closeRequested();

  protected:
    // The window stays for the whole run of the program; the preview shows
    // and hides it. Its close button asks the preview to put the map back.
    void closeEvent(QCloseEvent* e) override;

  private:
    GLView* view_;
};

} // namespace routely::ui
