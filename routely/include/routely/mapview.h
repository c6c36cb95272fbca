// The map picture and the height graph of Routely, drawn onto plain pixel
// buffers: the terrain in grey with relief light and water, the path
// overlay with its under-ground warnings, the height profile of the edited
// path, and the conversions between picture pixels and grid units.
#pragma once
#include "common/bmp.h"
#include "routely/terrain.h"

#include <cstdint>

namespace routely {

class Routely;

enum class MapView { Normal, Double, Half };

// Side factor of the picture: 1, sqrt(2) ("2x") or 1/sqrt(2) ("50%").
double viewFactor(MapView v);
// Point marker radius in grid units: 3, 2.1 or 4.29 (about 3 pixels).
double markerRadius(MapView v);
// "normal", "double" or "half", for "Drawing at ... size...".
const char* viewWord(MapView v);
// A terrain wider than 351 or taller than 601 points opens in the 50% view.
bool needsHalfView(const Terrain& t);

// The map picture: the inside of a box of (MapMaxX + 5) x (MapMaxY + 5)
// pixels times the view factor, less its border of two pixels on each side,
// whose drawing scale runs from (0, 0) to (MapMaxX + 1, MapMaxY + 1): at
// normal size one pixel per grid point. Grid column c and picture row r are
// drawn centred at (c * sx, r * sy).
struct MapGeometry {
    int mapMaxX = 0, mapMaxY = 0;
    int width = 0, height = 0; // pixels
    double sx = 1, sy = 1;     // pixels per grid unit

    static MapGeometry of(int mapMaxX, int mapMaxY, MapView v);
    static MapGeometry of(const Terrain& t, MapView v) { return of(t.mapMaxX, t.mapMaxY, v); }
    double pixelX(double x) const { return x * sx; }
    double pixelY(double row) const { return row * sy; }
    // Terrain position (y north) to picture pixels.
    double pixelOfY(double y) const { return (mapMaxY - y) * sy; }
    // The grid column and picture row under a pixel, rounded to whole grid
    // units and kept inside the grid (the picture's margin belongs to the
    // nearest edge point).
    int columnAt(double px) const;
    int rowAt(double py) const;
};

// The relief light: an offset to the neighbour that shades a point, in
// grid columns and picture rows (dy > 0 points south).
struct ReliefLight {
    bool on = true;
    int dx = 1, dy = -1;
};
// Offset of a direction button 0 ... 7 of the lighting control at an
// intensity 1 ... 4.
ReliefLight lightOffset(int direction, int intensity);

// Picture colour around the painted grid.
inline constexpr std::uint32_t kMapBackground = 0xFFC0C0C0u;

// Paints the terrain into `out` (resized to the geometry): every pixel
// shows the grid point it belongs to, in grey from 20 to 255 by height,
// shaded by the difference to its light neighbour, or in blue where the
// ground is at or below the water level.
void paintTerrain(const Terrain& t, float waterLevel, const ReliefLight& light, const MapGeometry& g,
                  common::Image32& out);

// Raster pieces in pixel coordinates, clipped to the picture.
// A line of `width` pixels; dotted lines set every other pixel.
void drawLine(common::Image32& img, double x0, double y0, double x1, double y1, std::uint32_t colour,
              int width = 1, bool dotted = false);
// A filled circle; radii below half a pixel still set the centre pixel.
void fillCircle(common::Image32& img, double cx, double cy, double r, std::uint32_t colour);

namespace mapcolour {
inline constexpr std::uint32_t kNormal = 0xFFFF00FFu;   // magenta
inline constexpr std::uint32_t kStart = 0xFF00EE00u;    // green
inline constexpr std::uint32_t kEnd = 0xFFFF0000u;      // red
inline constexpr std::uint32_t kSelected = 0xFFFFFF00u; // yellow
inline constexpr std::uint32_t kPath = 0xFF00AAFFu;     // path blue
inline constexpr std::uint32_t kUnder = 0xFFFF2200u;    // warning red
inline constexpr std::uint32_t kOther = 0xFFFFB800u;    // the other path, orange
inline constexpr std::uint32_t kGraphPath = 0xFF0000AAu;
inline constexpr std::uint32_t kGraphGround = 0xFF00BD8Cu;
} // namespace mapcolour

struct OverlayStyle {
    int pathWidth = 1;        // "Width of path lines", 1 ... 3
    bool overlayOther = true; // "Overlay Paths"
    double marker = 3;        // marker radius in grid units
};

// The path overlay: the other path in orange (when asked), the edited
// path's curve in path blue, or warning red where a sample touches the
// ground or the water, and its control points.
void drawPathOverlay(common::Image32& img, const MapGeometry& g, const Routely& r, const OverlayStyle& s);

struct CameraOverlay;
// The 2-D camera of a preview frame (lines in grid units and picture rows,
// the camera as a filled red circle) drawn over the map picture.
void drawCameraOverlay(common::Image32& img, const MapGeometry& g, const CameraOverlay& o);

// ---- height graph of the edited path

// The graph's height extent: from the lowest control point height - 10 to
// the highest + 10 (extremes starting from 1000 and -1000).
struct GraphExtent {
    double top = 0, bottom = 0;
    int samples = 0; // horizontal span: R x (count - 1), R x count when looping
    bool valid() const { return samples > 0; }
};
GraphExtent heightGraphExtent(const Routely& r);
// Paints the graph (white background) into `img` at its current size.
void paintHeightGraph(common::Image32& img, const Routely& r);
// The point list index (from 0) a click at pixel x of a graph `width`
// pixels wide chooses, or -1 when the path has fewer than two points.
int heightGraphListIndex(const Routely& r, int width, double px);

} // namespace routely
