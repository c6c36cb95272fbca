/*
 * Plots one value column of a path against its arc length as pixel lines and handles, and reuses
 * that layout for the strip of point numbers and the mouse. DrawGraph fills the caller's
 * GraphLayout with each segment's left x and width. LayoutStrip and StripPosition then read only
 * that layout, so they must follow a DrawGraph call to match the screen. The zoom helpers keep a
 * first..last range in which last = 0 means the whole path. GraphHitTest sets the Hot flag that
 * DrawGraph later reads to enlarge a handle.
 */
#include "model/graph.h"
#include "common/numtext.h"
#include "model/splines.h"
#include <algorithm>
#include <cmath>

namespace vistaglide {

// A kind is an index into this list, so custom parameters get kinds 3, 4, … in command order.
// GraphColumn turns these kinds back into columns.
std::vector<std::string> GraphKinds(const Project& pr) {
    std::vector<std::string> kinds{"Height", "Velocity", kGraphSeparator};
    for (const TCommands& c : pr.Commands)
        for (const TParams& p : c.ParamList)
            kinds.push_back(c.Name + " (" + p.Name + ")");
    return kinds;
}

std::string GraphRangeLabel(double v) {
    const std::string fixed = common::formatFixed(v, 2);
    // Fixed form is kept unless it runs past 12 characters or a nonzero value is below 0.01. For
    // example, 0.004 would show as "0.00", so it switches to four significant digits in the
    // general style.
    if (fixed.size() <= 12 && (v == 0 || std::fabs(v) >= 0.01)) return fixed;
    common::GeneralStyle style;
    style.minFixedExponent = -2;
    return common::formatGeneral(v, 4, style);
}

int GraphColumn(int kind) {
    if (kind == kGraphHeightKind) return kColZ;
    if (kind == kGraphVelocityKind) return kColVelocity;
    // Kinds past the separator map to consecutive columns. Kind 3 gives kFirstParamColumn and kind
    // 5 gives kFirstParamColumn + 2. The separator, and any kind below 0, gives -1.
    if (kind > kGraphSeparatorKind) return kFirstParamColumn + kind - kGraphSeparatorKind - 1;
    return -1;
}

bool GraphKindUsable(const Project& pr, int path, int kind) {
    const int column = GraphColumn(kind);
    if (column < 0) return false;
    if (path == kTargetPath) return column == kColZ;
    // A custom kind whose column is at or past the camera path's column count refers to a
    // parameter that no longer exists.
    return column < pr.ColumnCount(kCameraPath);
}

GraphZoom GraphZoomIn(const Project& pr, int path) {
    const auto& pts = pr.Paths[path].Points;
    const int n = static_cast<int>(pts.size());
    int firstSel = -1, lastSel = -1;
    for (int i = 0; i < n; ++i)
        if (pts[static_cast<std::size_t>(i)].Selected) {
            if (firstSel < 0) firstSel = i;
            lastSel = i;
        }
    // With nothing selected, both indices stay -1 and clamp to 0, so this acts as a lone selection
    // at point 0.
    GraphZoom z{std::max(firstSel, 0), std::max(lastSel, 0)};
    // One selected point is widened to three. With n = 10, index 9 gives 7..9, index 4 gives 3..5
    // and index 0 gives 0..2. With n = 2, the result is 0..1; with n ≤ 1, last stays 0, which
    // means the whole path.
    if (z.first == z.last) {
        const int idx = z.first;
        if (idx > 0) {
            if (idx == n - 1)
                z.first = n <= 2 ? 0 : idx - 2;
            else {
                z.first = idx - 1;
                z.last = idx + 1;
            }
        } else {
            z.last = n <= 2 ? std::max(n - 1, 0) : 2;
        }
    }
    return z;
}

GraphZoom GraphScrollLeft(GraphZoom z) {
    // Only a zoomed range (last ≠ 0) that is not already at point 0 moves. Both ends shift so the
    // number of shown points stays the same.
    if (z.first > 0 && z.last != 0) {
        --z.first;
        --z.last;
    }
    return z;
}

GraphZoom GraphScrollRight(GraphZoom z, int pointCount) {
    if (z.last != 0 && z.first != pointCount - 1 && z.last != pointCount - 1) {
        ++z.first;
        ++z.last;
    }
    return z;
}

GraphZoom GraphValidZoom(GraphZoom z, int pointCount) {
    if (z.first == 0 && z.last == 0) return z;
    // The range must hold at least two points, with last within the path. For example, {3, 5}
    // survives 6 points but becomes {0, 0} once only 5 remain.
    if (z.first >= 0 && z.first < z.last && z.last <= pointCount - 1) return z;
    return {};
}

int GraphLayout::yOf(double v) const {
    double r = max - min;
    // A flat range would divide by zero.
    if (r == 0) r = 1;
    // Example: min 0, max 100, height 200. A value of 50 lands at y = 100, 0 at the bottom (200)
    // and 100 at the top (0).
    const double d = std::trunc((v - min) * height / r);
    // Values far outside the range stay representable.
    return height - static_cast<int>(std::clamp(d, -1e6, 1e6));
}

namespace {

constexpr std::uint32_t kSelectedFill = 0xAAAAFF;
constexpr std::uint32_t kLimeFill = 0x00FF00;
constexpr std::uint32_t kYellowFill = 0xFFFF00;
constexpr std::uint32_t kWhiteFill = 0xFFFFFF;

// The clamp comes first so huge or infinite x still converts to an int within range.
int px(double x) {
    return static_cast<int>(std::trunc(std::clamp(x, -1e6, 1e6)));
}

// Terrain height under a curve sample, when it lies on the terrain.
std::optional<double> terrainUnder(const Project& pr, int path, double t) {
    const double x = std::trunc(CurveValue(pr, path, kColX, t));
    const double y = std::trunc(CurveValue(pr, path, kColY, t));
    // Converting a non-finite double to an integer is undefined, so such samples have no terrain.
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    const auto ix = static_cast<long long>(x), iy = static_cast<long long>(y);
    if (!pr.Heights.contains(ix, iy)) return std::nullopt;
    return pr.HeightAt(ix, iy);
}

} // namespace

GraphPicture DrawGraph(Project& pr, int path, int kind, GraphZoom zoom, int width, int height,
                       bool scaleToTerrain, GraphLayout& range) {
    GraphPicture pic;
    // The size, point count and joined flag are refreshed before any early return. min and max are
    // only written at the end, so they persist across calls that draw nothing.
    range.width = width;
    range.height = height;
    range.segX.clear();
    range.segW.clear();
    const int n = pr.PointCount(path);
    range.pointCount = n;
    range.joined = pr.Paths[path].Joined;
    if (!GraphKindUsable(pr, path, kind)) {
        pic.layout = range;
        return pic;
    }
    // From here the picture counts as drawn, even when the next check returns it without lines.
    pic.drawn = true;
    const int column = GraphColumn(kind);
    const bool heightColumn = column == kColZ;
    // The checked zoom is stored so the strip and mouse use the same range.
    zoom = GraphValidZoom(zoom, n);
    range.zoom = zoom;
    // segX stays empty on this return, so the layout's valid() is false. Width 7 is the least that
    // leaves pixels between the 3-pixel margins on each side.
    if (n < 2 || pr.Coefs[path].size() != static_cast<std::size_t>(n) || width < 7 || height < 1) {
        pic.layout = range;
        return pic;
    }
    const int first = zoom.first, last = zoom.last;
    double length = ArcLength(pr, path, first, last);
    // A zero length would make every segment width a division by zero.
    if (length == 0) length = 1;
    range.length = length;
    const int rangeEnd = last >= 1 ? last : pr.End(path);
    range.rangeEnd = rangeEnd;
    const auto& pts = pr.Paths[path].Points;
    const double span = width - 6.0;
    double x = 3;
    for (int k = first; k < rangeEnd; ++k) {
        // A segment index at or past n has no point of its own and gets width 0.
        const double len = k < n ? pts[static_cast<std::size_t>(k)].Length : 0.0;
        // Widths share the span in proportion to each point's Length. Example: width 206 gives a
        // span of 200, and a segment of length 25 out of 100 becomes 50 pixels.
        const double w = span * len / length;
        range.segX.push_back(x);
        range.segW.push_back(w);
        x += w;
    }
    // This closing entry lets xAt(rangeEnd) return the right margin.
    range.segX.push_back(width - 3.0);
    range.segW.push_back(0.0);

    auto value = [&](double t) { return CurveValue(pr, path, column, t); };
    // Range: curve samples (and the terrain under them), the points, the
    // global terrain heights when asked, and the value at the right end.
    double lo = value(first), hi = lo;
    auto take = [&](double v) {
        // Non-finite values are skipped so one NaN cannot spoil the range.
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    auto sample = [&](double t) {
        take(value(t));
        if (heightColumn)
            if (auto h = terrainUnder(pr, path, t)) take(*h);
    };
    sample(first);
    for (double t = first;;) {
        t += 0.04;
        if (!(t < rangeEnd)) break;
        sample(t);
    }
    // The loop stops before rangeEnd, so the end is sampled on its own.
    sample(rangeEnd);
    const int lastShown = last > 0 ? last : n - 1;
    for (int k = first; k <= lastShown; ++k) {
        const auto& v = pts[static_cast<std::size_t>(k)].Values;
        if (static_cast<std::size_t>(column) < v.size()) take(v[static_cast<std::size_t>(column)]);
    }
    // Taking the global terrain extremes keeps the scale fixed while the path is edited.
    if (heightColumn && scaleToTerrain) {
        take(pr.MinHeight);
        take(pr.MaxHeight);
    }
    // The 2-unit margin also makes max - min at least 4, so yOf never meets a zero range here.
    range.min = lo - 2;
    range.max = hi + 2;
    pic.layout = range;
    const GraphLayout& L = pic.layout;

    // Reference line: the water level on the height graph, 0 on the others.
    if (heightColumn) {
        // The water line is drawn only when the water level lies above the graph's lowest value.
        if (L.min < pr.WaterLevel) {
            const int y = L.yOf(pr.WaterLevel);
            pic.lines.push_back({0, y, width, y, GraphInk::Blue});
        }
    } else {
        const int y = L.yOf(0);
        pic.lines.push_back({0, y, width, y, GraphInk::Lime});
    }

    // The curve, with the terrain profile under the height curve.
    const double s = zoom.zoomed() ? 0.04 * (last - first + 1) / n : 0.04;
    int prevX = px(L.segX.front()), prevY = L.yOf(value(first));
    std::optional<int> prevGround;
    if (heightColumn)
        if (auto h = terrainUnder(pr, path, first)) prevGround = L.yOf(*h);
    // A piece of curve is red where its value is at or below the terrain. The lime ground line
    // joins only consecutive samples that both lie on the terrain, because prevGround is cleared
    // off it.
    auto segmentTo = [&](int nx, double t) {
        const double v = value(t);
        const int ny = L.yOf(v);
        GraphInk ink = GraphInk::Black;
        if (heightColumn) {
            const auto h = terrainUnder(pr, path, t);
            std::optional<int> ground;
            if (h) {
                ground = L.yOf(*h);
                if (prevGround) pic.lines.push_back({prevX, *prevGround, nx, *ground, GraphInk::Lime});
                if (v <= *h) ink = GraphInk::Red;
            }
            prevGround = ground;
        }
        pic.lines.push_back({prevX, prevY, nx, ny, ink});
        prevX = nx;
        prevY = ny;
    };
    for (double t = first + s; t <= rangeEnd; t += s) {
        // t is placed in its segment. For example, t = 2.5 gives xAt(2) + 0.5 × widthOf(2). The
        // clamp sends t = rangeEnd to the closing entry.
        const int seg = std::clamp(static_cast<int>(std::trunc(t)), first, rangeEnd);
        segmentTo(px(L.xAt(seg) + (t - seg) * L.widthOf(seg)), t);
    }
    // Accumulated float steps can stop short of rangeEnd, so the curve is always finished at the
    // right margin.
    segmentTo(width - 3, rangeEnd);

    // Handles.
    for (int k = first; k <= lastShown; ++k) {
        const TControlPoint& p = pts[static_cast<std::size_t>(k)];
        const double v = static_cast<std::size_t>(column) < p.Values.size()
                             ? p.Values[static_cast<std::size_t>(column)]
                             : 0;
        // In a zoomed view the last shown point is not drawn as a circle, although point n - 1
        // keeps its white fill.
        const bool isFirst = k == 0, isLast = !zoom.zoomed() && k == n - 1;
        GraphHandle h;
        h.index = k;
        h.x = px(L.xAt(k));
        h.y = L.yOf(v);
        h.circle = isFirst || isLast;
        h.fill = p.Selected ? kSelectedFill : k == 0 ? kLimeFill : k == n - 1 ? kWhiteFill : kYellowFill;
        h.half = p.Hot == 1 ? 4 : 3;
        pic.handles.push_back(h);
    }
    return pic;
}

// A handle wins only if it lies strictly closer than 6 pixels. Indices past the current point
// count, left over from an older picture, are ignored.
bool GraphHitTest(Project& pr, int path, const GraphPicture& pic, int x, int y) {
    auto& pts = pr.Paths[path].Points;
    int best = -1;
    double bestDist = 6.0;
    for (const GraphHandle& h : pic.handles) {
        const double dx = h.x - x, dy = h.y - y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < bestDist && h.index < static_cast<int>(pts.size())) {
            bestDist = d;
            best = h.index;
        }
    }
    bool changed = false;
    // Every other point's Hot flag is cleared. The return value reports whether anything changed,
    // so the caller can skip a repaint.
    for (int i = 0; i < static_cast<int>(pts.size()); ++i) {
        const std::int32_t hot = i == best ? 1 : 0;
        if (pts[static_cast<std::size_t>(i)].Hot != hot) {
            pts[static_cast<std::size_t>(i)].Hot = hot;
            changed = true;
        }
    }
    return changed;
}

StripPicture LayoutStrip(const GraphLayout& L, double q) {
    StripPicture sp;
    if (!L.valid()) {
        // A single point has no segments: its number stands at the end.
        if (L.pointCount == 1 && L.width >= 7) {
            sp.marks.push_back({L.width - 3, "0"});
            if (q >= 0 && q < 1) sp.markerX = L.width - 3;
        }
        return sp;
    }
    const int first = L.zoom.first, end = L.rangeEnd;
    for (int k = first; k < end; ++k) {
        sp.marks.push_back({px(L.xAt(k)), std::to_string(k)});
        // The marker falls in the segment where k ≤ q < k + 1 and is interpolated across that
        // segment's width.
        if (q >= k && q < k + 1) sp.markerX = px(L.xAt(k) + (q - k) * L.widthOf(k));
    }
    // The right end: the last shown point, or the return to point 0.
    const int endLabel = L.zoom.zoomed() ? L.zoom.last : L.joined ? 0 : L.pointCount - 1;
    sp.marks.push_back({L.width - 3, std::to_string(endLabel)});
    // A q in the unit after rangeEnd is drawn at the right margin.
    if (q >= end && q < end + 1) sp.markerX = L.width - 3;
    return sp;
}

std::optional<double> StripPosition(const GraphLayout& L, int x) {
    if (!L.valid() || L.pointCount < 2 || x < 3 || x >= L.width - 3) return std::nullopt;
    // This inverts the layout by walking the segment widths. Example: widths 50 and 50 from point
    // 0, with x = 78, give d = 75 and a position of 1 + 25/50 = 1.5. Zero-width segments are
    // skipped.
    const double d = x - 3.0;
    double before = 0;
    for (int k = L.zoom.first; k < L.rangeEnd; ++k) {
        const double w = L.widthOf(k);
        if (w > 0 && before + w > d) return k + (d - before) / w;
        before += w;
    }
    // Reached only when rounding leaves d past the summed widths.
    return static_cast<double>(L.rangeEnd);
}

} // namespace vistaglide
