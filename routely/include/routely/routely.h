// The engine of Routely: terrain, the camera and LookAt paths, their curves,
// the frame loop and the effects, without any window. The windows drive it
// and receive its messages and questions through the prompter.
#pragma once
#include "common/progress.h"
#include "common/prompter.h"
#include "routely/curves.h"
#include "routely/options.h"
#include "routely/terrain.h"

#include <functional>
#include <string>
#include <vector>

namespace routely {

inline constexpr int kMaxPoints = 1000;

enum class RenderMode { Preview = 0, Script = 1, Count = 2, Seek = 3, Movie = 4 };

struct VehicleCam {
    bool enabled = false;
    bool hover = false; // false: real vehicle (terrain-based banking)
    std::string wheelBase = "2";
    std::string heightAboveTerrain = "0.5";
    std::string length = "3";
    std::string bankSmoothing = "5.8";
    std::string pitchSmoothing = "0.8";
};

struct SunSettings {
    bool moves = false;
    std::string startHeading = "0", startAltitude = "0", endHeading = "0", endAltitude = "0";
    bool opposite = false;
};

struct CloudSettings {
    bool moves = false;
    int speed = 50;    // slider 1 ... 100
    int direction = 0; // slider 0 ... 359
};

struct VisOptions {
    int cameraIcon = 0; // -1 ... 3
    int fovLines = 0;   // -30 ... 60
    int cone = 2;       // -2 ... 7
    int pathWidth = 1;  // 1 ... 3
    bool showFovLines = true;
    bool showLookatTarget = true;
    std::string aspect = "1.3333";
    int windowSize = 250; // 100 ... 400
    // The model step and the detail are options (they outlive a run).
};

// The texts of the "Point Data" boxes.
struct PointFields {
    std::string x, y, bank, speed, zoom, absHeight, relHeight;
};

// What the frame loop hands to a preview for every frame. Positions are in
// terrain coordinates (y north); the map and the 3-D view turn y into
// picture rows (MapMaxY - y) themselves.
struct FrameInfo {
    int frameCounter = 0; // frames before this one
    Vec3 camera, target;
    double heading = 0; // radians, Bearing - pi/2
    double bank = 0;    // radians
    double zoom = 1;
    double pitch = 0; // radians
    double speed = 0;
    double fraction = 0;
    double sunHeading = 0, sunAltitude = -180; // degrees; -180: no sun movement
    double aspect = 1.3333;
    bool movie = false;
    // Label texts: heading "123°", elevation "0.0#", speed, frame number.
    std::string headingLabel, elevationLabel, speedLabel, frameLabel;
};

// The window side of a preview or movie run.
class AnimationView {
  public:
    virtual ~AnimationView() = default;
    // Each playing of the flight; autoPlay: start the timer (looping or movie).
    virtual void beginPass(bool autoPlay, bool movie) = 0;
    // Called while the play state is -1: keep the user interface alive.
    virtual void waitStep() = 0;
    virtual void showFrame(const FrameInfo& frame) = 0;
    // Movie: save the frame just drawn; false stops the run.
    virtual bool saveFrame(const std::string& path) = 0;
    virtual void endRun(bool movie) = 0;
};

class Routely {
  public:
    explicit Routely(common::Prompter& prompter);

    common::Prompter& prompter() { return *prompter_; }

    // ---- terrain
    Terrain terrain;
    bool terrainLoaded = false;
    float waterLevel = kNoWater;
    // Reads a terrain; on success the paths are emptied as after "Open".
    bool loadTerrain(const std::string& path, const common::Progress& progress = {});
    // -1001 asks the user; any other value is taken directly.
    void change_water_level(double value);
    std::string waterButtonCaption() const;
    // Ground under a point, optionally lifted to the water level.
    float groundAt(double x, double y, bool clampToWater) const;

    // ---- paths (index 1 ... count)
    std::vector<PathPoint> cam, look;
    int camCount = 0, lookCount = 0;
    bool editLookAt = false; // "LookAt Path" chosen
    int selected = 0;        // 0 = none
    bool isLooping = false, useLookAt = false, autoBank = false, animating = false;
    bool addMode = true; // map clicks add points
    PointFields fields;

    std::vector<PathPoint>& editedPath() { return editLookAt ? look : cam; }
    int& editedCount() { return editLookAt ? lookCount : camCount; }

    bool addcampoint(int x, int y);
    bool addtrackpoint(int x, int y);
    void killpoint(int i);
    // "Insert Point...": asks after which point.
    bool insertPoint();
    // "Delete Point": asks for confirmation.
    bool deletePoint();
    std::vector<std::string> pointListLines() const;
    void selectPoint(int index); // a click on the list (index from 1)
    void ClearPointFields();
    void ShowCamValues(int i);
    void ShowTrackValues(int i);
    // Field edits: the rules when a box loses focus.
    void editX(const std::string& text);
    void editY(const std::string& text);
    void editBank(const std::string& text);
    void editSpeed(const std::string& text);
    void editAbsHeight(const std::string& text);
    void editRelHeight(const std::string& text);
    void editZoom(const std::string& text);
    void savedata();
    // Check boxes and path choice, with their messages.
    void setUseLookAt(bool on);
    void setAutoBank(bool on) { autoBank = on; }
    void setLooping(bool on);
    void selectPath(bool lookAt);
    void empty_memory();
    bool newPath();
    bool canrender();

    // ---- map and height graph
    // A mouse button released over the map at grid position (x, y), y north:
    // adds a point, selects the nearest one or moves the selected one,
    // depending on the click mode and the button.
    void mapRelease(int x, int y, bool rightButton);
    // The point of the edited path nearest to (x, y); the lower index wins
    // on equal (rounded) distance. 0 when the path is empty.
    int nearestPoint(int x, int y) const;
    // Moves the selected point, keeping its height above the terrain when
    // the options ask for that.
    void moveSelectedTo(int x, int y);
    // Arrow keys: moves the selected point by (dx, dy), kept in the grid;
    // the height stays.
    bool nudgeSelected(int dx, int dy);
    // Up and Down in the height graph: 1/100 (1/25 when big) of the graph's
    // height range.
    bool heightGraphKey(bool up, bool big);

    // ---- curves
    CurveTable camTable, lookTable;
    std::vector<double> camSeg, lookSeg;
    // Rebuilds both curve tables and segment lengths and tells the windows.
    void UpdateCurves();
    std::function<void()> onCurvesUpdated;

    // Called when a terrain just read is about to take the place of the one
    // held: whatever still reads the old one must let go of it first.
    std::function<void()> onTerrainReplacing;

    // ---- settings
    Options options;
    VisOptions vis;
    VehicleCam veca;
    SunSettings sun;
    CloudSettings cloud;
    void setClouds(bool on);
    void setSun(bool on);

    // ---- animation
    // Returns the frame count, or -1 when the run was refused.
    int RenderAnimation(RenderMode mode, int totalFrames, int width = 0, int height = 0,
                        const std::string& base = {});
    AnimationView* view = nullptr;
    // Called in a script run with every frame and its number (from 1), as
    // the frame blocks are written.
    std::function<void(const FrameInfo&, int)> onScriptFrame;
    short PlayState = -1;
    bool timerRunning = false;
    int frameSliderMax = 0;
    void tick() {
        if (PlayState == -1) PlayState = -3;
    }
    // "Preview Animation": a counting run, then the preview with the camera
    // path's lengths measured finely. `counted` runs between the two (the
    // windows make room for the preview).
    int previewAnimation(const std::function<void()>& counted = {});
    // "Make Movie Sequence" once its dialogs are answered. `counted` runs
    // after the counting run; false from it stops before any frame.
    int makeMovie(int width, int height, const std::string& base, const std::function<bool()>& counted = {});
    // "Go to...": asks for a frame number; returns the frame slider's new
    // value, or -1 when nothing is to change.
    int goToFrame();
    std::string frameCountText(int frames) const;
    std::string movieSummaryText(int frames) const;
    // "Compute Number of Frames": counting run, then the "Frame Count" box.
    int computeFrameCount();
    float cameraDistance() const;

    // ---- files
    // Writes the Terragen script (counting run, then the frames). The base
    // is the folder and base name of the rendered pictures. `checked`: the
    // caller has already asked canrender.
    bool saveScript(const std::string& path, const std::string& base, bool checked = false);
    std::string cpfText() const;
    bool saveCpf(const std::string& path);
    bool loadCpf(const std::string& path);
    bool loadCpfText(const std::string& text);

    // ---- global changes
    void universalSpeedChange(const std::string& value, bool percentage);
    void universalZoomChange(const std::string& value);
    void universalHeightChange(bool lookAt, const std::string& value, bool aboveTerrain);
    void setRunTime(const std::string& seconds);
    void copyCameraToLookat();
    void reversePath();

  private:
    struct RunState;
    bool startPass(RunState& rs);
    void computeFrame(RunState& rs, FrameInfo& f);
    void vehicleFrame(RunState& rs, FrameInfo& f);
    std::string frameBlock(const FrameInfo& f, int k) const;
    void storeHeightFields(double height, int x, int y);
    // savedata without the curve update; false when nothing is selected.
    bool storeEdit();
    // Text that is not a number: true, and (when `tell`) the user is told
    // that the value stays.
    bool refusedAsNoNumber(const std::string& text, bool tell);
    // The same for a point data box: told only while a point is selected.
    bool keepsOldValue(const std::string& text);
    int editX_, editY_, editBank_, editSpeed_;
    float editHeight_ = 0, editZoom_ = 1.414f;
    std::string* scriptOut_ = nullptr;
    common::Prompter* prompter_;
};

// Field-of-view calculator: zoom, focal length (mm, 35 mm film) and the
// horizontal field of view in degrees.
double focalFromZoom(double zoom);
double fovFromZoom(double zoom);
double zoomFromFocal(double focal);
double zoomFromFov(double fovDegrees);
double focalFromFov(double fovDegrees);

// A chosen file name without any '.' gets the extension (".tgs", ".cpf").
std::string addDefaultExtension(const std::string& path, const std::string& ext);

// Number parsing of typed boxes: ',' counts as '.'.
double boxNumber(const std::string& text);
int wholeNumber(const std::string& text);

} // namespace routely
