// The parameter graph: one value column of a path plotted along the path's
// arc length, with the control points as handles, and the strip under it
// that shows the point numbers and the preview position. Everything here is
// geometry in the graph's pixels; the window only paints it.
#pragma once
#include "model/project.h"
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vistaglide {

// Entries of the graph's parameter box: "Height", "Velocity", the
// separator, then one per custom parameter ("Name (Param)").
inline constexpr const char* kGraphSeparator = "-------------------------------------------------------";
inline constexpr int kGraphHeightKind = 0;
inline constexpr int kGraphVelocityKind = 1;
inline constexpr int kGraphSeparatorKind = 2;
std::vector<std::string> GraphKinds(const Project& pr);
// The text of a graph's range label: two decimals, or a compact form with
// an exponent ("1E300", "-2.5E-7") for a value that would need more than
// 12 characters so.
std::string GraphRangeLabel(double v);
// Value column of a kind (-1 for the separator).
int GraphColumn(int kind);
// Whether a kind can be plotted for a path: the target path has only the
// height, and a custom kind must still exist.
bool GraphKindUsable(const Project& pr, int path, int kind);

// Zoom range: the first and last control point shown; last = 0 shows the
// whole path from first.
struct GraphZoom {
    int first = 0;
    int last = 0;
    bool zoomed() const { return last != 0; }
    bool operator==(const GraphZoom&) const = default;
};
// The zoom buttons. ZoomIn frames the selected points.
GraphZoom GraphZoomIn(const Project& pr, int path);
GraphZoom GraphScrollLeft(GraphZoom z);
GraphZoom GraphScrollRight(GraphZoom z, int pointCount);
// A zoom range that no longer fits the path (points were deleted) becomes
// the whole path.
GraphZoom GraphValidZoom(GraphZoom z, int pointCount);

enum class GraphInk { Black, Red, Lime, Blue };
struct GraphLine {
    int x0, y0, x1, y1;
    GraphInk ink;
};
struct GraphHandle {
    int index; // control point
    int x, y;
    bool circle;
    std::uint32_t fill; // 0xRRGGBB
    int half;           // half size: 3, or 4 while hot
};

// The horizontal layout of the shown range, kept by the window so that the
// strip and the mouse use the picture that is on the screen.
struct GraphLayout {
    int width = 0, height = 0;
    GraphZoom zoom;
    int rangeEnd = 0; // curve parameter at the right end
    double length = 1.0;
    double min = 0, max = 0;
    bool joined = false;
    int pointCount = 0;
    // Left x of the segments first .. rangeEnd (the last entry is the right
    // end) and their widths, as reals.
    std::vector<double> segX, segW;
    bool valid() const { return !segX.empty(); }
    double xAt(int k) const { return segX[static_cast<std::size_t>(k - zoom.first)]; }
    double widthOf(int k) const { return segW[static_cast<std::size_t>(k - zoom.first)]; }
    // y of a value: H - trunc((v - min) x H / r), r = max - min (1 when 0).
    int yOf(double v) const;
};

struct GraphPicture {
    bool drawn = false; // false: nothing but the background (labels included)
    GraphLayout layout;
    std::vector<GraphLine> lines;
    std::vector<GraphHandle> handles;
};

// Lays out and draws the graph of `kind` over the edited path at the
// window's graph size. `range` keeps min and max between calls: with fewer
// than 2 points it stays as it was. The curves must be built; the segment
// lengths of the path are measured again.
GraphPicture DrawGraph(Project& pr, int path, int kind, GraphZoom zoom, int width, int height,
                       bool scaleToTerrain, GraphLayout& range);

// Makes the shown point nearest to (x, y) within 6 pixels hot (and no other
// point of the path); true when a hot flag changed.
bool GraphHitTest(Project& pr, int path, const GraphPicture& pic, int x, int y);

// The strip under the graph at the preview position q.
struct StripMark {
    int x;
    std::string label;
};
struct StripPicture {
    std::vector<StripMark> marks;
    std::optional<int> markerX; // the red preview position line
};
StripPicture LayoutStrip(const GraphLayout& layout, double q);
// The preview position for a press in the strip at x, when x lies on the
// graph's range (3 <= x < W - 3) and the path has at least 2 points.
std::optional<double> StripPosition(const GraphLayout& layout, int x);

} // namespace vistaglide
