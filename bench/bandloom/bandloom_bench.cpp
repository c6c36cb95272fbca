// Every strata operation should feel instant on the tallest strata the window
// allows (10000 rows, 100 wide, ten colours, full variation).
#include "strata.h"
#include <benchmark/benchmark.h>

using namespace bandloom;

namespace {
std::vector<Color> palette() {
    std::vector<Color> p;
    for (int i = 0; i < 10; ++i)
        p.push_back(rgb(20 * i, 255 - 20 * i, (70 * i) % 256));
    return p;
}

void BM_GenerateStrata(benchmark::State& state) {
    // Every benchmark seeds its generator with 1.
    common::PlatformRandom rng(1);
    TBandloom e(rng);
    for (auto _ : state)
        e.GenerateStrata(10000, 100, 1, 1, 25, 25, 25, palette());
}
BENCHMARK(BM_GenerateStrata)->Unit(benchmark::kMillisecond);

void BM_GenerateGradient(benchmark::State& state) {
    common::PlatformRandom rng(1);
    TBandloom e(rng);
    // 10 colours x 500 repeats: 5000 stops, shuffled 500000 times.
    for (auto _ : state)
        e.GenerateGradient(10000, 100, 500, 25, 25, 25, true, true, palette());
}
BENCHMARK(BM_GenerateGradient)->Unit(benchmark::kMillisecond);

void BM_SmoothRadius20(benchmark::State& state) {
    common::PlatformRandom rng(1);
    TBandloom e(rng);
    // The strata are generated once before the timed loop, so only the SmoothStrata calls are
    // measured.
    e.GenerateStrata(10000, 100, 1, 1, 25, 25, 25, palette());
    for (auto _ : state)
        e.SmoothStrata(20);
}
BENCHMARK(BM_SmoothRadius20)->Unit(benchmark::kMillisecond);

void BM_Preview(benchmark::State& state) {
    common::PlatformRandom rng(1);
    TBandloom e(rng);
    // This one uses only 7 columns and zero variation, unlike the other benchmarks.
    e.GenerateStrata(10000, 7, 1, 1, 0, 0, 0, palette());
    // offset % 9000 makes the preview argument run from 0 down to -8999 and then wrap, so
    // successive calls move over most of the 10000 rows; DoNotOptimize keeps each returned preview
    // from being discarded.
    int offset = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(e.DrawPreview(-(offset++ % 9000)));
}
BENCHMARK(BM_Preview)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
