// Curve building for open and looping paths, the linear solver against the
// full elimination, and counting the frames of a long flight over a
// 4097 x 4097 terrain.
#include "common/prompter.h"
#include "routely/curves.h"
#include "routely/routely.h"
#include "terrain/layout.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <fstream>

using namespace routely;

namespace {

std::vector<PathPoint> wigglyPath(int n, double span) {
    std::vector<PathPoint> pts(n + 1);
    for (int i = 1; i <= n; ++i) {
        const double a = 2 * kPi * i / n;
        pts[i].x = std::round(span / 2 + span * 0.45 * std::cos(a) + 7 * std::sin(i * 1.3));
        pts[i].y = std::round(span / 2 + span * 0.45 * std::sin(a) + 5 * std::cos(i * 0.7));
        pts[i].height = 100 + 20 * std::sin(i * 0.4);
    }
    return pts;
}

void BM_CurveBuildOpen(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const auto pts = wigglyPath(n, 4096);
    CurveTable t;
    for (auto _ : st) {
        BuildCurveTable(pts, n, false, t);
        benchmark::DoNotOptimize(t.nodes.data());
    }
    // Gives the oN fit below the path size of each run.
    st.SetComplexityN(n);
}
BENCHMARK(BM_CurveBuildOpen)->RangeMultiplier(2)->Range(100, 1000)->Complexity(benchmark::oN);

void BM_CurveBuildLooping(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const auto pts = wigglyPath(n, 4096);
    CurveTable t;
    for (auto _ : st) {
        BuildCurveTable(pts, n, true, t);
        benchmark::DoNotOptimize(t.nodes.data());
    }
}
// The same path built with the looping flag set, at two sizes only.
BENCHMARK(BM_CurveBuildLooping)->Arg(333)->Arg(1000);

// The same vertices by elimination on the full matrix, for comparison.
void BM_FullElimination(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const auto pts = wigglyPath(n, 4096);
    CurveTable t;
    // The table is built once before the loop, so only the solve on the full matrix is timed.
    BuildCurveTable(pts, n, false, t);
    for (auto _ : st) {
        SolveControlVerticesFull(t);
        benchmark::DoNotOptimize(t.nodes.data());
    }
    st.SetComplexityN(n);
}
// Kept to 400 points at most and timed in milliseconds, since the cubic fit grows fast.
BENCHMARK(BM_FullElimination)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Complexity(benchmark::oNCubed)
    ->Unit(benchmark::kMillisecond);

// The segment lengths that every change of a point recomputes.
void BM_UpdateCurves(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const auto pts = wigglyPath(n, 4096);
    CurveTable t;
    for (auto _ : st) {
        BuildCurveTable(pts, n, false, t);
        // Each iteration rebuilds the table too, so this time includes the curve build.
        auto len = SegmentLengths(t, n, false, 10);
        benchmark::DoNotOptimize(len.data());
    }
}
BENCHMARK(BM_UpdateCurves)->Arg(1000);

class Quiet : public common::ScriptedPrompter {};

// A long flight: 1000 points around a 4097 x 4097 terrain, one unit per frame.
void BM_CountFramesLongFlight(benchmark::State& st) {
    Quiet prompter;
    Routely r(prompter);
    // A maximum of 4096 gives 4097 points a side, matching the buffer size below.
    r.terrain.mapMaxX = r.terrain.mapMaxY = 4096;
    r.terrain.heightScale = 64;
    const std::size_t points = 4097u * 4097u;
    r.terrain.raw.reset(points);
    // Heights 0 ... 9.4 at a height scale of 64.
    for (std::size_t i = 0; i < points; ++i)
        r.terrain.raw[i] = static_cast<std::int16_t>((i * 2654435761u) % 97 * 100);
    r.terrainLoaded = true;
    const auto pts = wigglyPath(1000, 4096);
    // The points are copied from index 1, the same indexing wigglyPath uses.
    for (int i = 1; i <= 1000; ++i)
        r.cam[i] = pts[i];
    r.camCount = 1000;
    // The argument named vehicle switches veca on for 1 and off for 0.
    r.veca.enabled = st.range(0) != 0;
    // The curves are built once, so the loop times only the frame count.
    r.UpdateCurves();
    int frames = 0;
    for (auto _ : st) {
        frames = r.RenderAnimation(RenderMode::Count, 0);
        benchmark::DoNotOptimize(frames);
    }
    st.counters["frames"] = frames;
    // The count is the same each iteration, so the rate reports frames counted per second of run
    // time.
    st.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CountFramesLongFlight)->Arg(0)->Arg(1)->ArgName("vehicle")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
