/*
 * Turns a terrain and the paths of a Routely object into pixels. MapGeometry::of sizes the map for
 * a view and gives the scale from grid points to pixels, and paintTerrain fills the image with
 * shaded elevations and water. The path overlays are then drawn on top with the clipped line and
 * circle routines. The edited path is drawn as straight pieces between curve samples, coloured by
 * whether they touch the ground. The height graph uses one scale, built by graphScale from
 * heightGraphExtent, both for painting and for mapping a click back to a control point.
 */
#include "routely/mapview.h"

#include "common/rounding.h"
#include "routely/preview2d.h"
#include "routely/routely.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace routely {

// This factor multiplies the grid size plus five in MapGeometry::of; markerRadius and viewWord go
// by the same three views, and anything else counts as normal.
double viewFactor(MapView v) {
    switch (v) {
    case MapView::Double:
        return 1.4142135623731;
    case MapView::Half:
        return 0.707106781186548;
    default:
        return 1;
    }
}

double markerRadius(MapView v) {
    switch (v) {
    case MapView::Double:
        return 2.1;
    case MapView::Half:
        return 4.29;
    default:
        return 3;
    }
}

const char* viewWord(MapView v) {
    switch (v) {
    case MapView::Double:
        return "double";
    case MapView::Half:
        return "half";
    default:
        return "normal";
    }
}

bool needsHalfView(const Terrain& t) {
    return t.mapMaxX > 350 || t.mapMaxY > 600;
}

MapGeometry MapGeometry::of(int mapMaxX, int mapMaxY, MapView v) {
    MapGeometry g;
    g.mapMaxX = std::max(mapMaxX, 0);
    g.mapMaxY = std::max(mapMaxY, 0);
    // The picture box is (grid + 4) points at the view's scale; its sunken
    // border takes two pixels on each side, and the grid fills the inside:
    // one pixel per grid point at normal size.
    const double f = viewFactor(v);
    // Worked through: mapMaxX 256 at normal size gives 261 - 4 = 257 pixels and sx = 257 / 257 =
    // 1, while the double view gives 369 - 4 = 365 pixels and sx ≈ 1.42. An empty grid still gets
    // a size of 1.
    g.width = std::max(1, static_cast<int>(common::roundHalfEven((g.mapMaxX + 5) * f)) - 4);
    g.height = std::max(1, static_cast<int>(common::roundHalfEven((g.mapMaxY + 5) * f)) - 4);
    g.sx = g.width / static_cast<double>(g.mapMaxX + 1);
    g.sy = g.height / static_cast<double>(g.mapMaxY + 1);
    return g;
}

int MapGeometry::columnAt(double px) const {
    // Maps a pixel back to the nearest grid column, clamped to the grid, so a click beyond the
    // edge picks the last column.
    return static_cast<int>(std::clamp<std::int64_t>(common::roundHalfEven(px / sx), 0, mapMaxX));
}

int MapGeometry::rowAt(double py) const {
    return static_cast<int>(std::clamp<std::int64_t>(common::roundHalfEven(py / sy), 0, mapMaxY));
}

// Direction picks one of eight neighbour offsets and intensity scales it, both clamped first:
// direction 2 with intensity 3 gives (3, 3), and direction 9 is read as 7.
ReliefLight lightOffset(int direction, int intensity) {
    static constexpr int kDx[8] = {1, 1, 1, 0, -1, -1, -1, 0};
    static constexpr int kDy[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    const int d = std::clamp(direction, 0, 7);
    const int k = std::clamp(intensity, 1, 4);
    return ReliefLight{true, kDx[d] * k, kDy[d] * k};
}

// ---------------------------------------------------------------- terrain

void paintTerrain(const Terrain& t, float waterLevel, const ReliefLight& light, const MapGeometry& g,
                  common::Image32& out) {
    if (out.width != g.width || out.height != g.height)
        out = common::Image32(g.width, g.height, kMapBackground);
    // A raw array that does not match the grid size gives a blank map instead of reads past its
    // end.
    if (t.empty() ||
        t.raw.size() != static_cast<std::size_t>(t.width()) * static_cast<std::size_t>(t.length())) {
        std::fill(out.pixels.begin(), out.pixels.end(), kMapBackground);
        return;
    }
    const int lo = t.rawLowest, hi = t.rawHighest;
    const int span = hi - lo; // negative for a negative height scale: heights still grow brighter
    const int minRaw = std::min(lo, hi), maxRaw = std::max(lo, hi);
    const int levels = maxRaw - minRaw + 1;

    // Everything that depends on one elevation or on one difference of two
    // comes from tables, so each pixel is two reads, three look-ups and a
    // store. The colours of every sum of grey and relief are already clamped
    // to 0 ... 255; water colours sit one palette length further on, so an
    // elevation's entry holds its grey plus that offset when it is water.
    constexpr int kLow = -1100, kHigh = 1400, kWaterOffset = kHigh - kLow + 1;
    std::vector<std::int16_t> entry(static_cast<std::size_t>(levels));
    for (int e = minRaw; e <= maxRaw; ++e) {
        // A terrain of one height has no span: it is shown in a middle grey.
        const int grey =
            span == 0 ? 128 : static_cast<int>(common::roundHalfEven((e - lo) * (235.0 / span) + 20));
        const bool water = !(t.toHeight(e) > waterLevel);
        entry[static_cast<std::size_t>(e - minRaw)] =
            static_cast<std::int16_t>(grey + (water ? kWaterOffset : 0));
    }
    const int maxDiff = levels - 1;
    std::vector<std::int16_t> relief(static_cast<std::size_t>(2 * maxDiff + 1), 0);
    if (light.on && span != 0) {
        // Relief is the raw difference to the lit neighbour times 1000 / span, so it reaches at
        // most ±1000; with grey at 20 ... 255, every sum stays inside kLow ... kHigh, and a flat
        // terrain adds nothing.
        const double k = 20.0 / span * 50;
        for (int d = -maxDiff; d <= maxDiff; ++d)
            relief[static_cast<std::size_t>(d + maxDiff)] =
                static_cast<std::int16_t>(common::roundHalfEven(d * k));
    }
    // Static storage per thread, refilled on each call; the water half uses (v, 2v, 153 + v),
    // where v is half the clamped grey and at most 80.
    static thread_local std::array<std::uint32_t, 2 * kWaterOffset> palette{};
    for (int o = kLow; o <= kHigh; ++o) {
        const int c = std::clamp(o, 0, 255);
        const int v = std::min(c / 2, 80);
        palette[static_cast<std::size_t>(o - kLow)] = common::makeRgb(c, c, c);
        palette[static_cast<std::size_t>(o - kLow + kWaterOffset)] = common::makeRgb(v, 2 * v, 153 + v);
    }

    const int w = t.width();
    std::vector<int> col(static_cast<std::size_t>(g.width));
    int painted = 0; // columns right of the grid show the background
    // Columns rise with px, so the first pixel past mapMaxX ends the painted part.
    for (int px = 0; px < g.width; ++px) {
        const std::int64_t c = common::roundHalfEven(px / g.sx);
        if (c > t.mapMaxX) break;
        col[static_cast<std::size_t>(px)] = static_cast<int>(c);
        painted = px + 1;
    }
    // Between `inFrom` and `inTo` the light neighbour's column is inside the
    // grid; only the pixels at the edges need it brought back.
    int inFrom = 0, inTo = painted;
    while (inFrom < painted && col[static_cast<std::size_t>(inFrom)] + light.dx < 0)
        ++inFrom;
    while (inTo > inFrom && col[static_cast<std::size_t>(inTo) - 1] + light.dx > t.mapMaxX)
        --inTo;
    const std::int16_t* raw = t.raw.data();
    // These pointers are shifted so that a raw elevation, a signed difference and a palette index
    // each address their table directly; this relies on every raw value lying between rawLowest
    // and rawHighest.
    const std::int16_t* entryAt = entry.data() - minRaw;
    const std::int16_t* reliefAt = relief.data() + maxDiff;
    const std::uint32_t* pal = palette.data() - kLow;
    const int* cols = col.data();
    for (int py = 0; py < g.height; ++py) {
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(py) * g.width;
        // Rows below the grid are filled with background; the light neighbour's row is clamped to
        // the grid, while its column is clamped only in edge().
        const std::int64_t r = common::roundHalfEven(py / g.sy);
        if (r > t.mapMaxY) {
            std::fill(dst, dst + g.width, kMapBackground);
            continue;
        }
        const std::int16_t* rowG = raw + static_cast<std::size_t>(r) * w;
        const std::int16_t* rowH =
            raw + static_cast<std::size_t>(std::clamp(static_cast<int>(r) + light.dy, 0, t.mapMaxY)) * w;
        auto edge = [&](int px) {
            const int c = cols[px];
            const int gv = rowG[c];
            dst[px] = pal[entryAt[gv] + reliefAt[gv - rowH[std::clamp(c + light.dx, 0, t.mapMaxX)]]];
        };
        for (int px = 0; px < inFrom; ++px)
            edge(px);
        // The middle run reads the neighbour straight from rowL with no clamp, which the inFrom
        // and inTo bounds make possible.
        const std::int16_t* rowL = rowH + light.dx;
        for (int px = inFrom; px < inTo; ++px) {
            const int c = cols[px];
            const int gv = rowG[c];
            dst[px] = pal[entryAt[gv] + reliefAt[gv - rowL[c]]];
        }
        for (int px = inTo; px < painted; ++px)
            edge(px);
        std::fill(dst + painted, dst + g.width, kMapBackground);
    }
}

// ---------------------------------------------------------------- raster

namespace {

void plot(common::Image32& img, int x, int y, std::uint32_t c) {
    if (x >= 0 && y >= 0 && x < img.width && y < img.height) img.at(x, y) = c;
}

// Stamps a square of width pixels; for even widths it reaches one pixel further right and down, so
// width 4 covers -1 ... 2.
void stamp(common::Image32& img, int x, int y, int width, std::uint32_t c) {
    if (width <= 1) {
        plot(img, x, y, c);
        return;
    }
    const int a = -(width - 1) / 2;
    for (int dy = a; dy < a + width; ++dy)
        for (int dx = a; dx < a + width; ++dx)
            plot(img, x + dx, y + dy, c);
}

int toPixel(double v) {
    // Far-off coordinates are kept finite; lines to them are clipped below.
    return static_cast<int>(std::clamp<std::int64_t>(common::roundHalfEven(v), -(1 << 24), 1 << 24));
}

// Clips the segment to the rectangle [lo, hi] (Liang-Barsky); false when
// nothing of it is inside.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double lo, double hiX, double hiY) {
    // t0 and t1 bound the visible part as fractions of the segment; an edge that the segment runs
    // parallel to (p = 0) rejects it only when it lies outside that edge.
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - lo, hiX - x0, y0 - lo, hiY - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

} // namespace

void drawLine(common::Image32& img, double fx0, double fy0, double fx1, double fy1, std::uint32_t colour,
              int width, bool dotted) {
    if (!std::isfinite(fx0) || !std::isfinite(fy0) || !std::isfinite(fx1) || !std::isfinite(fy1)) return;
    // Clipping uses a rectangle four pixels larger than the image on every side, so wide stamps
    // from just outside still reach the border; stepping then runs on whole pixels, with one stamp
    // per step.
    if (!clipSegment(fx0, fy0, fx1, fy1, -4, img.width + 4.0, img.height + 4.0)) return;
    int x0 = toPixel(fx0), y0 = toPixel(fy0);
    const int x1 = toPixel(fx1), y1 = toPixel(fy1);
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (int step = 0;; ++step) {
        if (!dotted || step % 2 == 0) stamp(img, x0, y0, width, colour);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void fillCircle(common::Image32& img, double cx, double cy, double r, std::uint32_t colour) {
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) return;
    const int x = toPixel(cx), y = toPixel(cy);
    // Radii below half a pixel plot one pixel; otherwise every pixel within r of the centre is
    // set, so r = 2.1 scans -3 ... 3 but keeps only offsets with dx² + dy² ≤ 4.41.
    if (r < 0.5) {
        plot(img, x, y, colour);
        return;
    }
    const int ri = static_cast<int>(std::ceil(r));
    const double r2 = r * r;
    for (int dy = -ri; dy <= ri; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= img.height) continue;
        for (int dx = -ri; dx <= ri; ++dx)
            if (dx * dx + dy * dy <= r2) plot(img, x + dx, yy, colour);
    }
}

// ---------------------------------------------------------------- overlay

namespace {

// A non-owning view of one of the two paths held by Routely, valid while the Routely object and
// its vectors stay in place.
struct PathView {
    const std::vector<PathPoint>* points;
    int count;
    const CurveTable* table;
};

PathView edited(const Routely& r) {
    return r.editLookAt ? PathView{&r.look, r.lookCount, &r.lookTable}
                        : PathView{&r.cam, r.camCount, &r.camTable};
}

PathView other(const Routely& r) {
    return r.editLookAt ? PathView{&r.cam, r.camCount, &r.camTable}
                        : PathView{&r.look, r.lookCount, &r.lookTable};
}

// A looping path closes with one more segment: four points give four segments instead of three.
int segmentCount(int count, bool looping) {
    return looping ? count : count - 1;
}

int resolutionOf(const Routely& r) {
    return std::max(1, r.options.pathResolution);
}

// The samples of segment m: R + 1 curve points from m to m + 1.
void segmentSamples(const PathView& p, int m, int res, bool looping, std::vector<Vec3>& out) {
    // Segment m is sampled at m, m + 1/res, ..., m + 1: with res 4 and m 2, at 2, 2.25, 2.5, 2.75
    // and 3.
    out.resize(static_cast<std::size_t>(res) + 1);
    for (int i = 0; i <= res; ++i)
        out[static_cast<std::size_t>(i)] =
            EvalCurve(*p.table, p.count, static_cast<float>(m + static_cast<double>(i) / res), looping);
}

// One straight piece of the edited path's curve: its two samples, the
// ground under them (lifted to the water level) and the sample index of
// its start counted along the whole path.
struct Piece {
    // These are references into the caller's sample vector, valid only during the callback.
    const Vec3& p1;
    const Vec3& p2;
    float g1, g2;
    int sample;
};

template <class Fn> void forEachPiece(const Routely& r, const PathView& p, Fn fn) {
    const int res = resolutionOf(r);
    std::vector<Vec3> samples;
    for (int m = 1; m <= segmentCount(p.count, r.isLooping); ++m) {
        segmentSamples(p, m, res, r.isLooping, samples);
        // Each sample's ground is looked up once and carried over as the next piece's start; the
        // sample index runs on across segments, so res 10, segment 3, piece 4 gives 24.
        float g1 = r.groundAt(samples[0].x, samples[0].y, true);
        for (int i = 0; i < res; ++i) {
            const Vec3& p2 = samples[static_cast<std::size_t>(i) + 1];
            const float g2 = r.groundAt(p2.x, p2.y, true);
            fn(Piece{samples[static_cast<std::size_t>(i)], p2, g1, g2, i + res * (m - 1)});
            g1 = g2;
        }
    }
}

// Selection wins over the start and end colours; a one-point path shows its point in the start
// colour.
std::uint32_t markerColour(int i, int count, int selected) {
    if (i == selected) return mapcolour::kSelected;
    if (i == 1) return mapcolour::kStart;
    if (i == count) return mapcolour::kEnd;
    return mapcolour::kNormal;
}

} // namespace

void drawPathOverlay(common::Image32& img, const MapGeometry& g, const Routely& r, const OverlayStyle& s) {
    if (!r.terrainLoaded) return;
    const int res = resolutionOf(r);
    const bool looping = r.isLooping;
    std::vector<Vec3> samples;
    auto px = [&](double x) { return g.pixelX(x); };
    auto py = [&](double y) { return g.pixelOfY(y); };

    const PathView o = other(r);
    // The other path goes first so that the edited one is drawn over it; its inner samples get
    // small dots and its control points larger ones.
    if (s.overlayOther && o.count > 0) {
        for (int i = 1; i <= o.count; ++i)
            fillCircle(img, px((*o.points)[i].x), py((*o.points)[i].y), 2 * g.sx, mapcolour::kOther);
        for (int m = 1; m <= segmentCount(o.count, looping); ++m) {
            segmentSamples(o, m, res, looping, samples);
            for (int i = 1; i < res; ++i)
                fillCircle(img, px(samples[i].x), py(samples[i].y), 1 * g.sx, mapcolour::kOther);
        }
    }

    const PathView e = edited(r);
    // Lines need two points; markers are drawn for any count, and last, so they sit on top.
    if (e.count >= 2) {
        forEachPiece(r, e, [&](const Piece& c) {
            // Touching the ground or the water already counts as under.
            const bool under = c.g2 >= c.p2.z || c.g1 >= c.p1.z;
            drawLine(img, px(c.p1.x), py(c.p1.y), px(c.p2.x), py(c.p2.y),
                     under ? mapcolour::kUnder : mapcolour::kPath, s.pathWidth);
        });
    }
    for (int i = 1; i <= e.count; ++i)
        fillCircle(img, px((*e.points)[i].x), py((*e.points)[i].y), s.marker * g.sx,
                   markerColour(i, e.count, r.selected));
}

void drawCameraOverlay(common::Image32& img, const MapGeometry& g, const CameraOverlay& o) {
    for (const OverlayLine& l : o.lines)
        drawLine(img, g.pixelX(l.x1), g.pixelY(l.y1), g.pixelX(l.x2), g.pixelY(l.y2), l.colour, l.width,
                 l.dotted);
    fillCircle(img, g.pixelX(o.cameraX), g.pixelY(o.cameraRow), o.iconRadius * g.sx, 0xFFFF0000u);
}

// ---------------------------------------------------------------- height graph

GraphExtent heightGraphExtent(const Routely& r) {
    GraphExtent x;
    const PathView e = edited(r);
    if (e.count < 2) return x;
    // Ten height units of headroom are added above the highest and below the lowest control point;
    // samples is res × segments, so 10 × 4 = 40 for five points that do not loop.
    double hi = -1000, lo = 1000;
    for (int i = 1; i <= e.count; ++i) {
        hi = std::max(hi, (*e.points)[i].height);
        lo = std::min(lo, (*e.points)[i].height);
    }
    x.top = hi + 10;
    x.bottom = lo - 10;
    x.samples = resolutionOf(r) * segmentCount(e.count, r.isLooping);
    return x;
}

namespace {

// Sample and height to graph pixels. The control point markers sit inside
// the picture: the samples span the width less a marker radius (and a
// pixel) on either side, the heights the height less the same.
struct GraphScale {
    double kx = 0, x0 = 0, ky = 0, y0 = 0, top = 0, radius = 0;
    double x(double sample) const { return x0 + sample * kx; }
    double y(double z) const { return y0 + (top - z) * ky; }
};

GraphScale graphScale(const Routely& r, const GraphExtent& ext, int width, int height) {
    GraphScale g;
    // The marker radius, in samples, grows with resolution and point count. With width 402, 40
    // samples, res 10 and 5 points: markers ≈ 0.385, kx = 400 / 40.77 ≈ 9.81, radius ≈ 3.8 pixels
    // and x0 ≈ 4.8.
    const double markers = (resolutionOf(r) - 10) * 0.06 + edited(r).count / 13.0; // in samples
    g.kx = std::max(width - 2.0, 1.0) / (ext.samples + 2 * std::max(markers, 0.0));
    g.radius = std::max(markers, 0.0) * g.kx;
    g.x0 = g.radius + 1;
    // The vertical margin is the same radius plus a pixel, but never more than a third of the
    // height.
    const double margin = std::min(g.radius + 1, height / 3.0);
    g.ky = std::max(height - 2 * margin, 1.0) / (ext.top - ext.bottom);
    g.y0 = margin;
    g.top = ext.top;
    return g;
}

} // namespace

void paintHeightGraph(common::Image32& img, const Routely& r) {
    // The white fill comes first, so an empty path, an empty image or a missing terrain leaves a
    // blank graph.
    std::fill(img.pixels.begin(), img.pixels.end(), 0xFFFFFFFFu);
    const GraphExtent ext = heightGraphExtent(r);
    if (!ext.valid() || img.empty() || !r.terrainLoaded) return;
    const PathView e = edited(r);
    const int res = resolutionOf(r);
    const bool looping = r.isLooping;
    const GraphScale g = graphScale(r, ext, img.width, img.height);
    auto gx = [&](double s) { return g.x(s); };
    auto gy = [&](double z) { return g.y(z); };
    const bool vehicle = r.veca.enabled;
    const double vehicleHeight = boxNumber(r.veca.heightAboveTerrain);

    forEachPiece(r, e, [&](const Piece& c) {
        const double s1 = c.sample, s2 = s1 + 1;
        // With the vehicle enabled, the path line follows the ground plus its height above terrain
        // instead of the curve's own height.
        const double h1 = vehicle ? c.g1 + vehicleHeight : c.p1.z;
        const double h2 = vehicle ? c.g2 + vehicleHeight : c.p2.z;
        drawLine(img, gx(s1), gy(h1), gx(s2), gy(h2), mapcolour::kGraphPath);
        drawLine(img, gx(s1), gy(c.g1), gx(s2), gy(c.g2), mapcolour::kGraphGround);
    });
    for (int i = 1; i <= e.count; ++i)
        fillCircle(img, gx(res * (i - 1)), gy((*e.points)[i].height), g.radius,
                   i == r.selected ? mapcolour::kSelected : mapcolour::kNormal);
    // A looping graph ends with point 1 again, at the closing sample, so that marker is
    // highlighted together with point 1.
    if (looping)
        fillCircle(img, gx(res * e.count), gy((*e.points)[1].height), g.radius,
                   r.selected == 1 ? mapcolour::kSelected : mapcolour::kNormal);
}

int heightGraphListIndex(const Routely& r, int width, double px) {
    const GraphExtent ext = heightGraphExtent(r);
    if (!ext.valid() || width <= 0) return -1;
    const int res = resolutionOf(r);
    const int count = edited(r).count;
    const GraphScale g = graphScale(r, ext, width, 100);
    const std::int64_t h = std::max<std::int64_t>(0, common::roundHalfEven((px - g.x0) / g.kx));
    // Rounds to the nearest control point, with an exact half going down: with res 10, sample 26
    // gives 3 and sample 25 gives 2. The result counts from 0.
    std::int64_t index = h / res + (h % res > res / 2 ? 1 : 0);
    // The closing marker of a looping path is point 1, so it maps to index 0; otherwise, past the
    // end means the last point.
    if (index >= count) index = r.isLooping ? 0 : count - 1;
    return static_cast<int>(index);
}

} // namespace routely
