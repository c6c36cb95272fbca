// Time of each whole-field operation on a 257 x 257 heightfield, without the
// window (which adds its repaints and event handling per column or row).
#include "files.h"
#include "filters.h"

#include <benchmark/benchmark.h>

using namespace reliefbench;

namespace {

Heightfield patterned() {
    // Heights are x*251 + y*7919 truncated to 16 bits, so they wrap and vary over the whole grid;
    // (1, 1) gives 8170.
    Heightfield hf;
    for (int x = 0; x < kGrid; ++x)
        for (int y = 0; y < kGrid; ++y)
            hf.setHeight(x, y, static_cast<std::uint16_t>(x * 251 + y * 7919));
    // maxmin is called only after every height is set.
    hf.maxmin();
    return hf;
}

void BM_TerrainLoad(benchmark::State& state) {
    // The file bytes are built once before the loop, so only loadTerrainBytes is timed, into the
    // same hf every time.
    const common::Bytes data = buildTerrainFile(patterned());
    Heightfield hf;
    for (auto _ : state)
        benchmark::DoNotOptimize(loadTerrainBytes(hf, data, "bench.ter", {}, nullptr));
}
BENCHMARK(BM_TerrainLoad);

void BM_TerrainBuild(benchmark::State& state) {
    const Heightfield hf = patterned();
    for (auto _ : state)
        benchmark::DoNotOptimize(buildTerrainFile(hf));
}
BENCHMARK(BM_TerrainBuild);

void BM_StretchDrawBitmap(benchmark::State& state) {
    // A 1024 x 768 picture of one colour is loaded into the field on each iteration.
    common::Image32 src(1024, 768, common::makeRgb(10, 20, 30));
    Heightfield hf;
    for (auto _ : state)
        loadPicture(hf, src, {});
}
BENCHMARK(BM_StretchDrawBitmap);

void BM_ApplyNoise(benchmark::State& state) {
    Heightfield hf = patterned();
    FixedSettings s;
    s.amount = 25;
    // Seeded with 1, as in BM_PreviewNoise, so the two noise benchmarks start from the same seed.
    common::PlatformRandom rng(1);
    for (auto _ : state)
        applyNoise(hf, s, rng, {});
}
BENCHMARK(BM_ApplyNoise);

void BM_ApplyPixelize(benchmark::State& state) {
    FixedSettings s;
    s.rows = 8;
    s.columns = 8;
    for (auto _ : state) {
        // A fresh patterned field is built with timing paused, so each timed pixelize starts from
        // the same heights.
        state.PauseTiming();
        Heightfield hf = patterned();
        state.ResumeTiming();
        applyPixelize(hf, s, {});
    }
}
BENCHMARK(BM_ApplyPixelize);

void BM_ApplyStretch(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Heightfield hf;
        // A field of 1000 with one cell raised to 2000 gives applyStretch a range of 1000..2000 to
        // work on, rebuilt each iteration with timing paused.
        blankTerrain(hf, 1000);
        hf.setHeight(0, 0, 2000);
        hf.maxmin();
        state.ResumeTiming();
        applyStretch(hf, {});
    }
}
BENCHMARK(BM_ApplyStretch);

void BM_ApplyPosterize(benchmark::State& state) {
    Heightfield hf = patterned();
    FixedSettings s;
    s.depth = 6;
    for (auto _ : state)
        applyPosterize(hf, s, {});
}
BENCHMARK(BM_ApplyPosterize);

void BM_PreviewNoise(benchmark::State& state) {
    Heightfield hf = patterned();
    FixedSettings s;
    s.amount = 25;
    common::PlatformRandom rng(1);
    // The preview variant, with the same field, amount and seed as BM_ApplyNoise, so their times
    // can be compared.
    for (auto _ : state)
        previewNoise(hf, s, rng, {});
}
BENCHMARK(BM_PreviewNoise);

} // namespace

BENCHMARK_MAIN();
