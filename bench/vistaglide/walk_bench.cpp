// The frame walk: nanoseconds per sample on a 100-point path against a loop
// that holds only the walk's loop-carried recurrences (the parameter step,
// the running mean of the velocity and the distance sum), and the timeline
// recalculation of a 50-point path with the normal and the full search.
#include "model/project.h"
#include "model/splines.h"
#include "model/timing.h"
#include "workers/workers.h"
#include <benchmark/benchmark.h>
#include <cmath>

using namespace vistaglide;

namespace {

Project makePath(int points) {
    Project pr;
    for (int i = 0; i < points; ++i) {
        TControlPoint p;
        const double a = i * 0.7;
        p.Values = {128 + 100 * std::cos(a) * (0.5 + 0.005 * i), 128 + 100 * std::sin(a) * (0.5 + 0.005 * i),
                    40 + 10 * std::sin(i * 0.3), 6 + 3 * std::sin(i * 1.3)};
        pr.Paths[kCameraPath].Points.push_back(p);
    }
    BuildCurves(pr);
    return pr;
}

constexpr int kSegments = 10; // walked per iteration: ten million samples

void BM_FrameWalk(benchmark::State& state) {
    Project pr = makePath(100);
    std::int64_t samples = 0;
    for (auto _ : state) {
        FrameWalker walker(pr, pr.FrameRate);
        WalkState s = walker.start(40.0);
        benchmark::DoNotOptimize(walker.count(s, 40.0 + kSegments));
        samples += static_cast<std::int64_t>(kSegments / kWalkStep);
    }
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWalk)->Unit(benchmark::kMillisecond);

// Only the recurrences: t += step; m = (c m + v) / (c + 1); a += distance;
// with the frame boundary's reset.
void BM_RecurrenceFloor(benchmark::State& state) {
    std::int64_t samples = 0;
    const double rate = 0.04;
    for (auto _ : state) {
        double t = 40.0 + kWalkStep, m = 6.0, c = 1, a = 0;
        std::int32_t f = 0;
        const double t1 = 40.0 + kSegments;
        while (t <= t1) {
            const double v = t; // stands for the velocity sample
            m = (c * m + v) / (c + 1);
            c = c + 1;
            a += 0.0004; // stands for the distance of one sample
            if (a >= rate * m) {
                ++f;
                m = v;
                c = 1;
                a = 0;
            }
            t += kWalkStep;
        }
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(m);
        samples += static_cast<std::int64_t>(kSegments / kWalkStep);
    }
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecurrenceFloor)->Unit(benchmark::kMillisecond);

// Recalculation of a 50-point path after marks were dragged, as a user does
// on the timeline: every fifth point 4 frames later. One pass, at most 10
// adjustments a point.
void BM_Recalculate(benchmark::State& state) {
    const bool full = state.range(0) != 0;
    long long counts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Project pr = makePath(50);
        TCalcPathLength calc(pr);
        calc.run({});
        for (std::size_t i = 5; i + 1 < pr.Frames.size(); i += 5)
            pr.Frames[i] += 4;
        RecalcSettings s;
        s.iterations = 1;
        s.maxIterPerPoint = 10;
        s.fullSearch = full;
        TRecalculatePath w(pr, s);
        state.ResumeTiming();
        w.run({});
        counts += w.counts();
    }
    state.counters["frame_counts"] =
        benchmark::Counter(static_cast<double>(counts), benchmark::Counter::kAvgIterations);
    state.SetLabel(full ? "full search" : "normal search");
}
BENCHMARK(BM_Recalculate)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
