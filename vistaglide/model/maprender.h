// The shaded terrain map, the map's coordinate conversions and hit test, and
// the path overlays drawn onto a plain pixel buffer.
#pragma once
#include "common/bmp.h"
#include "common/progress.h"
#include "model/project.h"
#include <cstdint>
#include <optional>
#include <string>

namespace vistaglide {

// The five map scales, in menu order: "2x", "1x", "0.5x", "0.25x", "0.125x".
struct MapScale {
    const char* caption;
    double mapZoom;
    double mapDiv;
};
inline constexpr MapScale kMapScales[5] = {
    {"2x", 0.5, 2.0}, {"1x", 1.0, 1.0}, {"0.5x", 2.0, 0.5}, {"0.25x", 4.0, 0.25}, {"0.125x", 8.0, 0.125}};
// Menu index checked for a map zoom: by trunc(MapZoom) 0, 1, 2, 4, 8; other
// values check nothing (nullopt).
std::optional<int> ScaleIndexForZoom(double mapZoom);
// Sets MapZoom and MapDiv from a menu index.
void SetMapScale(Project& pr, int index);

// The most pixels a map picture may have: 2^28, 1 GiB at four bytes a
// pixel. Neither the shaded map nor the window's picture is made larger.
inline constexpr std::uint64_t kMaxMapPixels = std::uint64_t{1} << 28;
// Columns and rows of the shaded map at a zoom (grid steps per pixel);
// 0 x 0 for a zoom that gives no picture or a picture over kMaxMapPixels.
struct MapPictureSize {
    int cols = 0;
    int rows = 0;
    bool fits = false; // false when the picture would be too large or the zoom is unusable
};
MapPictureSize MapPictureAt(const Project& pr, double mapZoom);
// The scale the map must be drawn at instead of the current one: nullopt
// when the current scale's picture fits, else the menu index of the largest
// listed scale whose picture fits (0.125x fits every terrain a project can
// hold).
std::optional<int> ScaleThatFits(const Project& pr);
// What the user is told when the map of this project cannot be drawn at
// `askedZoom` and is drawn at the listed scale `usedIndex` instead.
std::string MapScaleNotice(const Project& pr, double askedZoom, int usedIndex);
// The short status bar text for the same.
std::string MapScaleStatus(int usedIndex);

// Renders MapBitmap from the heights (greys above the water, blues below)
// and finds MinHeight and MaxHeight. A scale whose picture would have more
// than kMaxMapPixels gives an empty MapBitmap, and nothing is allocated.
void ScaleBitmap(Project& pr, const common::Progress& progress);
// Finds MinHeight and MaxHeight only (0 and 0 without heights).
void FindHeightRange(Project& pr);

// Grid position of a mouse pixel; my counts from the top.
struct GridPos {
    int mx = 0;
    int my = 0;
};
GridPos MouseToGrid(const Project& pr, int px, int py);
// Model Y of a grid row counted from the top.
inline int GridRowToY(const Project& pr, int my) {
    return pr.MapHeight - my - 1;
}
struct ScreenPos {
    int x = 0;
    int y = 0;
};
ScreenPos GridToScreen(const Project& pr, double x, double y);
// Size of the map picture at the current scale.
int MapPixelWidth(const Project& pr);
int MapPixelHeight(const Project& pr);

// Makes the point of the edited path nearest to the mouse's grid position
// hot when it is closer than 6 pixels; true when a hot flag changed.
bool HitTest(Project& pr, int path, int mx, int my);

// Copies MapBitmap and draws the curves and points over it. The curves
// must be built. `editedPath` is the path chosen in the map window.
common::Image32 RedrawMapImage(const Project& pr, int editedPath);
// The same into a picture that is kept between redraws: it is resized only
// when the map's size changed, so a redraw allocates nothing.
void RedrawMapInto(common::Image32& img, const Project& pr, int editedPath);
void DrawOverlays(common::Image32& img, const Project& pr, int editedPath);

// Caption text for the mouse at a grid position, or empty off the terrain.
std::string MapCaption(const Project& pr, int mx, int my);

} // namespace vistaglide
