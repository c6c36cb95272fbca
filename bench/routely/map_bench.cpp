// The map window's drawing: the 50% view of a 4097 x 4097 terrain with a
// 200-point path over it, against a plain pass that reads every terrain
// point once (the statistics' mean height); and one step of dragging a
// point over a 1025 x 1025 map at 1x (curves rebuilt, overlay redrawn).
#include "common/prompter.h"
#include "routely/mapview.h"
#include "routely/routely.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

using namespace routely;

namespace {

common::ScriptedPrompter prompter;

// A rolling terrain of n x n points with a 200-point closed loop over it.
Routely& engine(int n) {
    static std::unique_ptr<Routely> r;
    static int size = 0;
    if (size == n) return *r;
    r = std::make_unique<Routely>(prompter);
    size = n;
    Terrain& t = r->terrain;
    t.mapMaxX = t.mapMaxY = n - 1;
    t.heightScale = 64;
    const std::size_t points = static_cast<std::size_t>(n) * n;
    t.raw.reset(points);
    int lo = 32767, hi = -32768;
    for (int row = 0; row < n; ++row)
        for (int x = 0; x < n; ++x) {
            const double v =
                9000 * std::sin(x / 97.0) * std::cos(row / 131.0) + 3000 * std::sin((x + row) / 23.0);
            const auto e = static_cast<std::int16_t>(std::lround(v));
            t.raw[static_cast<std::size_t>(row) * n + x] = e;
            lo = std::min<int>(lo, e);
            hi = std::max<int>(hi, e);
        }
    t.rawLowest = static_cast<std::int16_t>(lo);
    t.rawHighest = static_cast<std::int16_t>(hi);
    r->terrainLoaded = true;
    r->waterLevel = 0; // some water, so both colourings run
    for (int i = 1; i <= 200; ++i) {
        const double a = 2 * kPi * i / 200;
        r->addcampoint(static_cast<int>(std::lround(n / 2.0 + n * 0.4 * std::cos(a))),
                       static_cast<int>(std::lround(n / 2.0 + n * 0.4 * std::sin(a))));
    }
    r->UpdateCurves();
    return *r;
}

OverlayStyle style(MapView v) {
    OverlayStyle s;
    s.marker = markerRadius(v);
    return s;
}

// The whole map drawing: terrain into the picture, the picture copied under
// the overlay, and the paths drawn over it.
void BM_DrawMapHalfView4097(benchmark::State& st) {
    Routely& r = engine(4097);
    const MapGeometry g = MapGeometry::of(r.terrain, MapView::Half);
    // The window keeps its pictures from one drawing to the next.
    static common::Image32 base, shown;
    for (auto _ : st) {
        paintTerrain(r.terrain, r.waterLevel, ReliefLight{}, g, base);
        shown = base;
        drawPathOverlay(shown, g, r, style(MapView::Half));
        benchmark::DoNotOptimize(shown.pixels.data());
    }
    st.counters["pixels"] = static_cast<double>(g.width) * g.height;
}
BENCHMARK(BM_DrawMapHalfView4097)->Unit(benchmark::kMillisecond);

// Reads every terrain point once: the mean elevation in single precision,
// as the terrain statistics sum it.
void BM_PlainPass4097(benchmark::State& st) {
    Routely& r = engine(4097);
    for (auto _ : st) {
        const std::string s = statisticsText(r.terrain);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_PlainPass4097)->Unit(benchmark::kMillisecond);

// One step of a drag: the selected point moves, the curves are rebuilt and
// the overlay is drawn again over the painted terrain.
void BM_DragStep1025(benchmark::State& st) {
    Routely& r = engine(1025);
    const MapGeometry g = MapGeometry::of(r.terrain, MapView::Normal);
    common::Image32 base, shown;
    paintTerrain(r.terrain, r.waterLevel, ReliefLight{}, g, base);
    shown = base;
    r.selectPoint(50);
    int step = 0;
    for (auto _ : st) {
        r.moveSelectedTo(400 + step % 40, 600 + step % 25);
        std::copy(base.pixels.begin(), base.pixels.end(), shown.pixels.begin());
        drawPathOverlay(shown, g, r, style(MapView::Normal));
        benchmark::DoNotOptimize(shown.pixels.data());
        ++step;
    }
}
BENCHMARK(BM_DragStep1025)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
