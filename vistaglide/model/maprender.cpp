/*
 * Turns the terrain heights into the map picture and draws the paths over a copy of it.
 * ScaleBitmap renders MapBitmap with MapZoom grid points per pixel, grey by height and blue below
 * the water level. RedrawMapInto copies that picture into a window image sized by MapDiv and then
 * calls DrawOverlays. SetMapScale sets MapZoom and MapDiv together from one kMapScales row.
 * MapPictureAt, ScaleThatFits and the map-side checks keep every allocation within kMaxMapPixels.
 * ScaleBitmap must run after the heights or the scale change, because the redraw only copies
 * MapBitmap.
 */
#include "model/maprender.h"
#include "common/numtext.h"
#include "model/splines.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace vistaglide {

std::optional<int> ScaleIndexForZoom(double mapZoom) {
    // NaN and infinity are rejected before the cast, where converting them would be undefined.
    if (!std::isfinite(mapZoom)) return std::nullopt;
    // The zoom is truncated first, so a fractional zoom such as 0.5 or 0.25 falls into case 0 and
    // gets menu index 0. Any zoom not in 0, 1, 2, 4, 8 has no menu entry.
    switch (static_cast<long long>(mapZoom)) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    case 8:
        return 4;
    default:
        return std::nullopt;
    }
}

void SetMapScale(Project& pr, int index) {
    // An index outside the five table rows is ignored. Both factors come from the same row so they
    // stay consistent.
    if (index < 0 || index > 4) return;
    pr.MapZoom = kMapScales[index].mapZoom;
    pr.MapDiv = kMapScales[index].mapDiv;
}

void FindHeightRange(Project& pr) {
    std::tie(pr.MinHeight, pr.MaxHeight) = pr.Heights.range();
}

MapPictureSize MapPictureAt(const Project& pr, double mapZoom) {
    // A damaged project may carry a zoom that gives no usable picture.
    const double wantCols = pr.MapWidth / mapZoom, wantRows = pr.MapHeight / mapZoom;
    // A zero zoom gives infinity, and a negative or NaN zoom fails the checks. Each side is capped
    // at 65536 before the int cast.
    if (!(std::isfinite(wantCols) && std::isfinite(wantRows) && wantCols >= 0 && wantRows >= 0 &&
          wantCols <= 65536 && wantRows <= 65536))
        return {};
    const int cols = static_cast<int>(wantCols), rows = static_cast<int>(wantRows);
    // The product is taken in 64 bits because 65536 × 65536 overflows an int.
    if (static_cast<std::uint64_t>(cols) * static_cast<std::uint64_t>(rows) > kMaxMapPixels) return {};
    return {cols, rows, true};
}

std::optional<int> ScaleThatFits(const Project& pr) {
    // Nothing is returned while the current scale fits; otherwise the answer is the first fitting
    // table row.
    if (MapPictureAt(pr, pr.MapZoom).fits) return std::nullopt;
    // Menu order runs from the finest scale to the coarsest.
    for (int i = 0; i < 5; ++i)
        if (MapPictureAt(pr, kMapScales[i].mapZoom).fits) return i;
    // When no scale fits, the coarsest is returned anyway.
    return 4;
}

namespace {
std::string scaleName(double mapZoom) {
    for (const MapScale& s : kMapScales)
        if (s.mapZoom == mapZoom) return s.caption;
    // A zoom that is not in the table is named by its reciprocal, with four significant digits.
    return common::formatGeneral(1 / mapZoom, 4) + "x";
}
} // namespace

std::string MapScaleNotice(const Project& pr, double askedZoom, int usedIndex) {
    using common::formatInt;
    // usedIndex is clamped so a bad index cannot read past the five table rows.
    return "The map of " + formatInt(pr.MapWidth) + " x " + formatInt(pr.MapHeight) +
           " points is too large to draw at " + scaleName(askedZoom) + ": its picture would have more than " +
           formatInt(static_cast<std::int64_t>(kMaxMapPixels)) + " pixels. It is drawn at " +
           kMapScales[std::clamp(usedIndex, 0, 4)].caption + " instead.";
}

std::string MapScaleStatus(int usedIndex) {
    return std::string("Map drawn at ") + kMapScales[std::clamp(usedIndex, 0, 4)].caption;
}

void ScaleBitmap(Project& pr, const common::Progress& progress) {
    FindHeightRange(pr);
    const double range = pr.MaxHeight - pr.MinHeight;
    // On flat terrain f is 0, so every pixel above water is black.
    const double f = range > 0 ? 1 / range : 0;
    // The size is checked before anything is allocated, and the old picture
    // goes before the new one is made, so that two are never held.
    const MapPictureSize size = MapPictureAt(pr, pr.MapZoom);
    const int cols = size.cols, rows = size.rows;
    pr.MapBitmap = common::Image32();
    pr.MapBitmap = common::Image32(cols, rows);
    const double water = pr.WaterLevel;
    for (int r = 0; r < rows; ++r) {
        // Pixel rows run from the top of the grid downward. With MapZoom 2 and MapHeight 100, row
        // 0 samples y = 99 and row 1 samples y = 97.
        const long long y = pr.MapHeight - static_cast<long long>(pr.MapZoom * r) - 1;
        for (int c = 0; c < cols; ++c) {
            const auto x = static_cast<long long>(c * pr.MapZoom);
            const double h = pr.HeightAt(x, y);
            std::uint32_t px;
            if (h >= water) {
                // Grey runs from 0 at MinHeight to 255 at MaxHeight. With min 0, max 200 and h =
                // 100, g = 127.
                const int g = static_cast<int>(f * (h - pr.MinHeight) * 255);
                px = common::makeRgb(g, g, g);
            } else {
                // Blue runs from 128 at MinHeight to 192 at the water level. With min 0, water 10
                // and h = 5, b = 160. Since h is at least MinHeight here, the divisor is positive.
                const int b = static_cast<int>((1 - (water - h) / (water - pr.MinHeight)) * 64 + 128);
                px = common::makeRgb(32, 32, b);
            }
            pr.MapBitmap.at(c, r) = px;
        }
        // Progress is given as a percentage of rows done. A single row reports 100.
        progress(rows > 1 ? static_cast<int>(static_cast<long long>(r) * 100 / (rows - 1)) : 100);
        // A stop leaves the remaining rows as the new Image32 made them.
        if (progress.stopRequested()) return;
    }
}

GridPos MouseToGrid(const Project& pr, int px, int py) {
    // Only scales by MapZoom; the rows are not flipped here.
    return {static_cast<int>(px * pr.MapZoom), static_cast<int>(py * pr.MapZoom)};
}

ScreenPos GridToScreen(const Project& pr, double x, double y) {
    // Grid y is flipped to a screen row. With MapHeight 100 and MapDiv 2, y = 0 lands on row 198.
    return {static_cast<int>(x * pr.MapDiv), static_cast<int>((pr.MapHeight - y - 1) * pr.MapDiv)};
}

namespace {
// A map side in pixels; 0 for a scale that gives no usable picture (a
// damaged project's MapDiv), so no absurd picture is ever allocated.
int mapSide(double points, double div) {
    const double v = points * div;
    return std::isfinite(v) && v >= 0 && v <= 65536 ? static_cast<int>(v) : 0;
}
} // namespace

int MapPixelWidth(const Project& pr) {
    return mapSide(pr.MapWidth, pr.MapDiv);
}
int MapPixelHeight(const Project& pr) {
    return mapSide(pr.MapHeight, pr.MapDiv);
}

bool HitTest(Project& pr, int path, int mx, int my) {
    auto& pts = pr.Paths[path].Points;
    // The old flags are kept to report whether the hover actually changed.
    std::vector<std::int32_t> before;
    before.reserve(pts.size());
    for (auto& p : pts) {
        before.push_back(p.Hot);
        p.Hot = 0;
    }
    const double gx = mx, gy = GridRowToY(pr, my);
    int best = -1;
    // The 6-pixel pick radius is converted into grid units.
    double bestDist = 6 * pr.MapZoom;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double dx = pts[i].Values[kColX] - gx, dy = pts[i].Values[kColY] - gy;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    // At most one point ends up hot, and all the others were cleared above.
    if (best >= 0) pts[static_cast<std::size_t>(best)].Hot = 1;
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (pts[i].Hot != before[i]) return true;
    return false;
}

namespace {

const std::uint32_t kYellow = common::makeRgb(255, 255, 0);
const std::uint32_t kDarkGrey = common::makeRgb(64, 64, 64);
const std::uint32_t kOtherFill = common::makeRgb(160, 160, 160);
const std::uint32_t kLineToCurve = common::makeRgb(0, 136, 136);
const std::uint32_t kBlack = common::makeRgb(0, 0, 0);
const std::uint32_t kSelectedFill = common::makeRgb(170, 170, 255);
const std::uint32_t kLime = common::makeRgb(0, 255, 0);
const std::uint32_t kWhite = common::makeRgb(255, 255, 255);

void plot(common::Image32& img, int x, int y, std::uint32_t c) {
    if (x >= 0 && y >= 0 && x < img.width && y < img.height) img.at(x, y) = c;
}

// A pen line from (x0, y0) up to, not including, (x1, y1).
void line(common::Image32& img, int x0, int y0, int x1, int y1, std::uint32_t c) {
    // Keep absurd coordinates (points far off the map) from spinning.
    const long long lim = 1 << 20;
    // The limit also keeps the coordinate differences and err well within int range.
    if (std::llabs(x0) > lim || std::llabs(y0) > lim || std::llabs(x1) > lim || std::llabs(y1) > lim) return;
    // Integer Bresenham stepping: err balances the x and y steps. A zero-length line plots
    // nothing, so joined lines never plot a shared end twice.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
    while (!(x == x1 && y == y1)) {
        plot(img, x, y, c);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void square(common::Image32& img, int cx, int cy, int s, std::uint32_t pen, std::uint32_t fill) {
    // Draws a (2s+1)-pixel box: the border in pen and the interior in fill. s = 2 gives 5 × 5.
    for (int y = cy - s; y <= cy + s; ++y)
        for (int x = cx - s; x <= cx + s; ++x) {
            const bool edge = x == cx - s || x == cx + s || y == cy - s || y == cy + s;
            plot(img, x, y, edge ? pen : fill);
        }
}

void circle(common::Image32& img, int cx, int cy, int s, std::uint32_t pen, std::uint32_t fill) {
    // Pixels within s + 0.5 of the centre are drawn. Those beyond s - 0.5 form the pen ring.
    const double r = s + 0.5, ri = s - 0.5;
    for (int y = cy - s; y <= cy + s; ++y)
        for (int x = cx - s; x <= cx + s; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > r) continue;
            plot(img, x, y, d > ri ? pen : fill);
        }
}

void drawCurve(common::Image32& img, const Project& pr, int path, std::uint32_t pen) {
    const int end = pr.End(path);
    auto at = [&](double t) {
        return GridToScreen(pr, CurveValue(pr, path, kColX, t), CurveValue(pr, path, kColY, t));
    };
    ScreenPos prev = at(0);
    // The curve is drawn in 0.04 steps, which is 25 chords per segment.
    for (double t = 0.04; t <= end; t += 0.04) {
        const ScreenPos p = at(t);
        line(img, prev.x, prev.y, p.x, p.y, pen);
        prev = p;
    }
    // A joined path closes back to its start at t = 0.
    const ScreenPos last = at(pr.Paths[path].Joined ? 0.0 : static_cast<double>(end));
    line(img, prev.x, prev.y, last.x, last.y, pen);
}

ScreenPos pointScreen(const Project& pr, const TControlPoint& p) {
    // Handles are placed on whole grid cells. The lines to the curve use the untruncated values.
    return GridToScreen(pr, std::trunc(p.Values[kColX]), std::trunc(p.Values[kColY]));
}

} // namespace

void DrawOverlays(common::Image32& img, const Project& pr, int editedPath) {
    // The two paths are indices 0 and 1, so the other one is 1 - editedPath.
    const int other = 1 - editedPath;
    const auto& edited = pr.Paths[editedPath].Points;
    const bool editedCurve = edited.size() >= 2 && !pr.Coefs[editedPath].empty();
    // Teal lines join each edited control point to the curve at parameter k. They are drawn first,
    // so the curves and handles cover them.
    if (editedCurve) {
        for (std::size_t k = 0; k < edited.size(); ++k) {
            const ScreenPos a = GridToScreen(pr, edited[k].Values[kColX], edited[k].Values[kColY]);
            const double t = static_cast<double>(k);
            const ScreenPos b =
                GridToScreen(pr, CurveValue(pr, editedPath, kColX, t), CurveValue(pr, editedPath, kColY, t));
            line(img, a.x, a.y, b.x, b.y, kLineToCurve);
        }
    }
    // Curves are drawn in fixed path order, so the edited yellow curve is not always on top.
    for (int p : {kTargetPath, kCameraPath}) {
        if (pr.PointCount(p) >= 2 && !pr.Coefs[p].empty())
            drawCurve(img, pr, p, p == editedPath ? kYellow : kDarkGrey);
    }
    const auto& others = pr.Paths[other].Points;
    for (std::size_t k = 0; k < others.size(); ++k) {
        const ScreenPos s = pointScreen(pr, others[k]);
        if (k == 0 || k + 1 == others.size())
            circle(img, s.x, s.y, 2, kDarkGrey, kOtherFill);
        else
            square(img, s.x, s.y, 2, kDarkGrey, kOtherFill);
    }
    // The edited handles are drawn last so they sit above everything else. The fill precedence is
    // selected, then first, then last.
    for (std::size_t k = 0; k < edited.size(); ++k) {
        const auto& p = edited[k];
        const ScreenPos s = pointScreen(pr, p);
        const int half = p.Hot == 1 ? 4 : 3;
        const bool first = k == 0, last = k + 1 == edited.size();
        const std::uint32_t fill = p.Selected ? kSelectedFill : first ? kLime : last ? kWhite : kYellow;
        if (first || last)
            circle(img, s.x, s.y, half, kBlack, fill);
        else
            square(img, s.x, s.y, half, kBlack, fill);
    }
}

void RedrawMapInto(common::Image32& img, const Project& pr, int editedPath) {
    const common::Image32& src = pr.MapBitmap;
    int w = MapPixelWidth(pr), h = MapPixelHeight(pr);
    // A picture over the pixel limit becomes empty.
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxMapPixels) w = h = 0;
    // The image is reallocated only when its size changes.
    if (img.width != w || img.height != h) {
        img = common::Image32(); // the old picture goes first
        img = common::Image32(w, h);
    }
    // Only the overlap with MapBitmap is copied, since the two can differ in size. The rest is
    // filled opaque black.
    const int cw = std::min(w, src.width), ch = std::min(h, src.height);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* dst = img.pixels.data() + static_cast<std::size_t>(y) * w;
        if (y < ch) {
            std::copy_n(src.pixels.data() + static_cast<std::size_t>(y) * src.width, cw, dst);
            std::fill(dst + cw, dst + w, 0xFF000000u);
        } else {
            std::fill(dst, dst + w, 0xFF000000u);
        }
    }
    DrawOverlays(img, pr, editedPath);
}

common::Image32 RedrawMapImage(const Project& pr, int editedPath) {
    common::Image32 img;
    RedrawMapInto(img, pr, editedPath);
    return img;
}

std::string MapCaption(const Project& pr, int mx, int my) {
    const int y = GridRowToY(pr, my);
    // Outside the grid the caption is empty.
    if (!pr.Heights.contains(mx, y)) return {};
    const double h = pr.HeightAt(mx, y);
    std::string s = "(x, y, z) = " + std::to_string(mx) + ", " + std::to_string(y) + ", ";
    // Under water, the caption shows the water level with the ground height in brackets.
    if (h < pr.WaterLevel)
        return s + common::formatFixed(pr.WaterLevel, 3) + " (" + common::formatFixed(h, 3) + ")";
    return s + common::formatFixed(h, 3);
}

} // namespace vistaglide
