// The in-memory project: terrain grid, the camera and target paths, the
// custom script commands, the timeline and the global settings, with the
// editing operations every window applies to the paths.
#pragma once
#include "common/bigarray.h"
#include "common/bmp.h"
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace common {
class Prompter;
}

namespace vistaglide {

inline constexpr int kCameraPath = 0;
inline constexpr int kTargetPath = 1;

// Columns of a control point's value vector.
inline constexpr int kColX = 0;
inline constexpr int kColY = 1;
inline constexpr int kColZ = 2;
inline constexpr int kColVelocity = 3;
inline constexpr int kFirstParamColumn = 4;

// Defaults of the global settings.
namespace defaults {
inline constexpr std::uint16_t MapWidth = 257;
inline constexpr std::uint16_t MapHeight = 257;
inline constexpr double Zoom = 1.414;
inline constexpr double SkyAlt = 64.0;
inline constexpr std::int32_t SkySize = 4096;
inline constexpr bool SmoothShading = false;
inline constexpr std::int32_t PolySize = 4;
inline constexpr double MapZoom = 1.0;
inline constexpr double MapDiv = 1.0;
inline constexpr double WaterLevel = -1000.0;
inline constexpr bool AutoBank = true;
inline constexpr double Gravity = 9.80665;
inline constexpr double FrameRate = 0.04;
inline constexpr std::uint8_t TargetMode = 0;
inline constexpr double DefaultHeight = 2.0;
inline constexpr double DefaultVelocity = 5.0;
// The preview's detail: 0 one grid step everywhere (PolySize), 1 adaptive
// within DetailError pixels on screen.
inline constexpr std::int32_t Detail = 1;
inline constexpr double DetailError = 1.0;
inline constexpr double MinDetailError = 0.25;
inline constexpr double MaxDetailError = 16.0;
// In the folder "anim" of the user's home folder ("~"), made when a script
// is first written there.
inline constexpr const char* ScriptLocation = "~/anim/anim.tgs";
inline constexpr const char* BitmapLocation = "~/anim/anim";
} // namespace defaults

// Heights[x][y], MapWidth x MapHeight; reads outside the grid give 0. Kept
// row by row (y after y), as terrain files and the map walk it.
//
// An imported terrain keeps the file's own 16-bit elevations with its height
// scale and base, two bytes a point, and each height is worked out when it
// is read, with the expression the import always used:
// elevation x (HeightScale / 65536) + BaseHeight. That is exact in doubles
// (HeightScale / 65536 only moves the binary point, the product has at most
// 31 bits and the sum stays far inside 53), so it equals
// HeightScale x elevation / 65536 + BaseHeight to the bit.
//
// Heights that come from no file (set one by one through ref(), as tests and
// made-up terrains do) are held as doubles, eight bytes a point; the first
// such write turns a grid of elevations into doubles with the same values.
//
// A grid made by resize() is flat: it has its size but holds no memory and
// reads 0 everywhere, so a project that asks for a large terrain costs
// nothing until one is imported. The first write through ref() or row()
// gives it its zeros.
class HeightGrid {
  public:
    // A grid of zeros (flat until written).
    void resize(int width, int height) {
        d_.clear();
        e_.clear();
        w_ = width < 0 ? 0 : width;
        h_ = height < 0 ? 0 : height;
        held_ = 0;
    }
    // A grid of doubles whose values are left unset; the caller writes every one.
    void allocate(int width, int height) {
        resize(width, height);
        d_.reset(points());
        held_ = h_;
    }
    // A grid of a terrain file's elevations, left unset: the caller fills
    // the rows from elevationRow(0) on and says how many with holdRows.
    // Rows past those read 0.
    void allocateElevations(int width, int height, std::int16_t heightScale, std::int16_t baseHeight) {
        resize(width, height);
        e_.reset(points());
        scale_ = heightScale;
        base_ = baseHeight;
        perUnit_ = heightScale / 65536.0;
        baseValue_ = baseHeight;
    }
    std::int16_t* elevationRow(int y) { return e_.data() + index(0, y); }
    void holdRows(int rows) { held_ = std::clamp(rows, 0, h_); }

    int width() const { return w_; }
    int height() const { return h_; }
    // No heights held: every point reads 0.
    bool flat() const { return d_.empty() && e_.empty(); }
    // The heights are a terrain file's elevations with their scale and base.
    bool elevations() const { return !e_.empty(); }
    std::int16_t heightScale() const { return scale_; }
    std::int16_t baseHeight() const { return base_; }
    // Bytes held for the heights.
    std::size_t bytes() const { return d_.size() * sizeof(double) + e_.size() * sizeof(std::int16_t); }

    bool contains(long long x, long long y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    double at(long long x, long long y) const {
        // Rows past held_ (and every row of a flat grid) read 0.
        if (x < 0 || y < 0 || x >= w_ || y >= held_) return 0.0;
        const std::size_t i = index(x, y);
        return e_.empty() ? d_[i] : height(e_[i]);
    }
    // The heights of `count` points of row y from x on, into `out`; points
    // outside the grid read 0, as at() gives them.
    void readRow(int y, int x, int count, double* out) const { readRowAs(y, x, count, out); }
    void readRow(int y, int x, int count, float* out) const;

    double& ref(int x, int y) { return held()[index(x, y)]; }
    // The points of row y, x = 0 first, as doubles.
    double* row(int y) { return held() + index(0, y); }

    // The lowest and highest height; 0 and 0 for a grid of no points.
    std::pair<double, double> range() const;

    // Same size and the same height at every point.
    friend bool operator==(const HeightGrid& a, const HeightGrid& b);

  private:
    double height(std::int16_t e) const { return e * perUnit_ + baseValue_; }
    template <class T> void readRowAs(int y, int x, int count, T* out) const {
        int k = 0;
        if (y < 0 || y >= held_) x = w_; // the whole row reads 0
        for (; k < count && x + k < 0; ++k)
            out[k] = 0;
        const int end = std::min(count, w_ - x);
        if (k < end) {
            if (!e_.empty()) {
                const std::int16_t* e = e_.data() + index(0, y);
                for (; k < end; ++k)
                    out[k] = static_cast<T>(height(e[x + k]));
            } else {
                const double* d = d_.data() + index(0, y);
                for (; k < end; ++k)
                    out[k] = static_cast<T>(d[x + k]);
            }
        }
        for (; k < count; ++k)
            out[k] = 0;
    }
    std::size_t points() const { return static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_); }
    std::size_t index(long long x, long long y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x);
    }
    // The heights as doubles, made from the elevations (or zeros) first.
    double* held();
    int w_ = 0, h_ = 0;
    int held_ = 0; // rows that hold heights; the rest read 0
    common::BigArray<double> d_;
    common::BigArray<std::int16_t> e_;
    std::int16_t scale_ = 0, base_ = 0;
    double perUnit_ = 0, baseValue_ = 0;
};

struct TControlPoint {
    std::vector<double> Values;
    bool Selected = false;
    std::int32_t Hot = 0;
    double Length = 0.0;
};

struct TCoefficients {
    std::vector<double> A, B, C, D;
};

struct TParams {
    std::string Name;
    double Default = 0.0;
};

struct TCommands {
    std::string Name;
    std::string ScriptName;
    std::int32_t ParamNum = 0; // kept equal to ParamList.size()
    std::vector<TParams> ParamList;
    bool Used = false;
    bool UsedDefault = false;
};

struct TPath {
    std::vector<TControlPoint> Points;
    bool Joined = false;
};

class Project {
  public:
    Project();

    // Terrain state.
    std::uint16_t MapWidth = defaults::MapWidth;
    std::uint16_t MapHeight = defaults::MapHeight;
    HeightGrid Heights;
    float TerrainScale = 0.0f;
    double MinHeight = 0.0, MaxHeight = 0.0;
    std::string CurrentTerrain;
    common::Image32 MapBitmap; // shaded map, rows top to bottom

    // Global settings.
    double Zoom = defaults::Zoom;
    double SkyAlt = defaults::SkyAlt;
    std::int32_t SkySize = defaults::SkySize;
    bool SmoothShading = defaults::SmoothShading;
    std::int32_t PolySize = defaults::PolySize;
    double MapZoom = defaults::MapZoom;
    double MapDiv = defaults::MapDiv;
    double WaterLevel = defaults::WaterLevel;
    bool AutoBank = defaults::AutoBank;
    double Gravity = defaults::Gravity;
    double FrameRate = defaults::FrameRate;
    std::uint8_t TargetMode = defaults::TargetMode;
    double DefaultHeight = defaults::DefaultHeight;
    double DefaultVelocity = defaults::DefaultVelocity;
    std::int32_t Detail = defaults::Detail;
    double DetailError = defaults::DetailError;

    // Texts of the script dialog, stored with the project.
    std::string ScriptLocation = defaults::ScriptLocation;
    std::string BitmapLocation = defaults::BitmapLocation;

    TPath Paths[2];
    std::vector<TCommands> Commands;
    std::int32_t ParamTotal = 0;
    std::vector<TCoefficients> Coefs[2];

    // Timeline.
    std::vector<std::int32_t> Frames;
    std::int32_t TotalFrames = 0;
    bool TimelineCalculated = false;
    bool TimelineStale = true;

    // Called when the timeline turns stale (the timeline window disables
    // its editing controls).
    std::function<void()> onTimelineStale;

    int CommandCount() const { return static_cast<int>(Commands.size()); }
    int ColumnCount(int path) const { return path == kCameraPath ? ParamTotal + 4 : 3; }
    int PointCount(int path) const { return static_cast<int>(Paths[path].Points.size()); }
    // Highest curve parameter of a path: the point count when joined, one
    // less when open.
    int End(int path) const {
        int n = PointCount(path);
        return Paths[path].Joined ? n : n - 1;
    }
    // Terrain height at a grid point, 0 off the grid.
    double HeightAt(long long x, long long y) const { return Heights.at(x, y); }
    // Recomputes ParamTotal from the command list.
    void RecountParams();
};

// Sets every setting and terrain value to its default and clears both paths.
// Given a command list, the project's becomes it; without one the project
// keeps its own (ResetProjectFromStore reads the store's).
void ResetProject(Project& pr, std::optional<std::vector<TCommands>> commands = std::nullopt);

std::vector<double> NewPointValues(const Project& pr, int path, double x, double y);
void AddPoint(Project& pr, int path, int mx, int my);
// Returns true when a point was inserted.
bool InsertPoint(Project& pr, int path, int mx, int my);
// Asks for confirmation through the prompter; true when a point was removed.
bool DeleteHotPoint(Project& pr, int path, common::Prompter& prompter);
// Removes every selected point; true when any was removed.
bool DeleteSelected(Project& pr, int path);
void SelectAll(Project& pr, int path);
void DeselectAll(Project& pr, int path);

// Key states for PickPoints.
struct ShiftState {
    bool shift = false;
    bool ctrl = false;
};
void PickPoints(Project& pr, ShiftState shift, int path, bool pressOnPoint);
bool MoveSelected(Project& pr, int path, double dScreenY, double dX);
bool NudgeColumn(Project& pr, int path, int column, double graphHeight, double graphMax, double graphMin,
                 double dPixels);
// Applies an edit box entry to the selected points; false when invalid.
bool ProcessEdit(Project& pr, int path, int column, const std::string& text);
void MarkTimelineStale(Project& pr);

// Text of a point edit box: the column's value as "%.3f" when every selected
// point holds exactly the same value, else empty (also with no selection).
std::string SelectionValueText(const Project& pr, int path, int column);

// Index of the first hot point, or -1.
int HotIndex(const Project& pr, int path);
int SelectedCount(const Project& pr, int path);

// Command list editing. Every camera point keeps ParamTotal + 4 values in
// command and parameter order: a new parameter inserts its default at its
// column, a deleted one removes its column.
void AddCommand(Project& pr, const std::string& name = "NewCommand");
void DeleteCommand(Project& pr, int command);
void AddParam(Project& pr, int command, const std::string& name = "NewParam", double def = 0.0);
void DeleteParam(Project& pr, int command, int param);
// Replaces the command list (a restore from the store) and re-maps the
// custom values of the camera points by command and parameter name; new
// parameters take their defaults.
void ReplaceCommands(Project& pr, std::vector<TCommands> commands);
// First value column of a command's parameters.
int CommandColumn(const Project& pr, int command);

} // namespace vistaglide
