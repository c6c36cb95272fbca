// Times the core's file and tree work on sizes a user meets: a 2049 x 2049
// terrain (read, unpacked into heights, flipped, packed and written), a
// world with a deep surface map (read, written, complicated, blended), and
// the big preview of a 20-layer surface map over a 1025 x 1025 terrain.
#include "batch/tunescript.h"
#include "layers/layerops.h"
#include "preview/terrapreview.h"
#include "tagbytes.h"
#include "tagfile/tagfile.h"
#include "terrain/terramap.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

void put16(std::string& s, int v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

int patterned(int x, int y, int n) {
    const long i = static_cast<long>(y) * n + x;
    return static_cast<int>((i * 37) % 60000) - 30000;
}

// Rolling hills with a valley, about 0 to 600 units high.
int hills(int x, int y, int n) {
    const double u = static_cast<double>(x) / n, v = static_cast<double>(y) / n;
    const double h = 280 + 170 * std::sin(u * 9.0) * std::cos(v * 7.0) + 120 * std::sin((u + v) * 23.0) -
                     200 * std::exp(-std::pow((u - 0.5) * 5, 2));
    return static_cast<int>(h * 32); // scale word 2048: 1/32 unit a step
}

common::Bytes terrain(int n, int (*elevation)(int x, int y, int n) = patterned, int scaleWord = 256) {
    std::string s = "TERRAGENTERRAIN ";
    s += "SIZE";
    put16(s, n - 1);
    put16(s, 0);
    for (const char* m : {"XPTS", "YPTS"}) {
        s += m;
        put16(s, n);
        put16(s, 0);
    }
    s += "ALTW";
    put16(s, scaleWord);
    put16(s, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            put16(s, elevation(x, y, n));
    if ((static_cast<long>(n) * n) % 2) put16(s, 0);
    s += "EOF ";
    return common::Bytes(s.begin(), s.end());
}

using benchbytes::f32;
using benchbytes::tag;

std::string pair(float a, float b) {
    return f32(a) + f32(b);
}

// An SRFL tag: the child layers, then NAME, TERM and DENS.
struct Layer {
    int r = 100, g = 100, b = 100;
    float covr = 1;
    float alte[2] = {10, 90}, altl[2] = {10, 90}, altf[2] = {10, 90};
    float slpe[2] = {10, 90}, slpl[2] = {10, 90}, slpf[2] = {10, 90};
};
std::string surfaceLayer(const Layer& l, const std::string& children) {
    std::string body = children;
    body += tag("NAME", std::string("Layer\0", 6));
    std::string rgb;
    for (int c : {l.r, l.g, l.b}) {
        rgb += static_cast<char>(c);
        rgb += '\0';
    }
    body += tag("TERM", tag("DIFC", rgb) + tag("BMAM", f32(0.2f)) + tag("MTER", f32(0.5f)));
    body +=
        tag("DENS", tag("COVR", f32(l.covr)) + tag("VARI", f32(0.5f)) + tag("SMSZ", f32(1)) +
                        tag("ALTE", pair(l.alte[0], l.alte[1])) + tag("ALTL", pair(l.altl[0], l.altl[1])) +
                        tag("ALTF", pair(l.altf[0], l.altf[1])) + tag("SLPE", pair(l.slpe[0], l.slpe[1])) +
                        tag("SLPL", pair(l.slpl[0], l.slpl[1])) + tag("SLPF", pair(l.slpf[0], l.slpf[1])));
    return tag("SRFL", body);
}

std::string layer(int depth) {
    std::string children;
    if (depth > 0)
        for (int k = 0; k < 3; ++k)
            children += layer(depth - 1);
    return surfaceLayer(Layer{}, children);
}

// A base layer and 19 bands of altitude and slope with fuzzy edges and
// partial coverage, the way a tuned surface map looks.
common::Bytes twentyLayers() {
    std::string children;
    for (int k = 0; k < 19; ++k) {
        Layer l;
        l.r = 40 + k * 10, l.g = 200 - k * 8, l.b = 60 + (k * 37) % 120;
        l.covr = 0.55f + 0.02f * static_cast<float>(k);
        l.alte[0] = k % 3 != 0 ? 1.0f : 0.0f;
        l.alte[1] = k % 4 != 1 ? 1.0f : 0.0f;
        l.altl[0] = static_cast<float>(k * 28);
        l.altl[1] = static_cast<float>(k * 28 + 160);
        l.altf[0] = l.altf[1] = 2.5f;
        l.slpe[0] = k % 2 ? 1.0f : 0.0f;
        l.slpe[1] = k % 5 != 2 ? 1.0f : 0.0f;
        l.slpl[0] = static_cast<float>(k % 4) * 0.4f;
        l.slpl[1] = 1.0f + static_cast<float>(k % 6) * 0.5f;
        l.slpf[0] = l.slpf[1] = 0.3f;
        children += surfaceLayer(l, "");
    }
    Layer base;
    base.alte[0] = base.alte[1] = base.slpe[0] = base.slpe[1] = 0;
    std::string s = "TERRAGENSURFMAP2" + surfaceLayer(base, children);
    return common::Bytes(s.begin(), s.end());
}

common::Bytes world() {
    std::string s = "TERRAGENWORLD2  " + tag("WATR", tag("LEVL", f32(0))) + layer(5);
    return common::Bytes(s.begin(), s.end());
}

void TerrainRoundTrip(benchmark::State& state) {
    const common::Bytes image = terrain(2049);
    for (auto _ : state) {
        worldtuner::tTagFile f;
        f.FileName = "bench.ter";
        f.LoadFromBytes(image);
        auto* tree = static_cast<worldtuner::tMapTree*>(f.Root.get());
        worldtuner::tTerraMap* map = worldtuner::GetMap(tree);
        worldtuner::Flip(map, 1);
        worldtuner::StoreMap(tree);
        benchmark::DoNotOptimize(f.Image());
    }
}
BENCHMARK(TerrainRoundTrip)->Unit(benchmark::kMillisecond);

void WorldReadWrite(benchmark::State& state) {
    const common::Bytes image = world(); // 364 nested layers
    for (auto _ : state) {
        worldtuner::tTagFile f;
        f.FileName = "bench.tgw";
        f.LoadFromBytes(image);
        benchmark::DoNotOptimize(f.Image());
    }
}
BENCHMARK(WorldReadWrite)->Unit(benchmark::kMillisecond);

void ComplicateAndBlend(benchmark::State& state) {
    const common::Bytes image = world();
    for (auto _ : state) {
        worldtuner::tTagFile f;
        f.FileName = "bench.tgw";
        f.LoadFromBytes(image);
        worldtuner::tTagTree* top = f.Root->Find("SRFL");
        common::PlatformRandom rng(1);
        worldtuner::ComplicateSettings s;
        s.count = 2;
        worldtuner::Complicate(top->Find("SRFL1.SRFL1"), s, rng);
        worldtuner::Blend(top->Find("SRFL1"), 5, false);
        benchmark::DoNotOptimize(top->MaxOf("DENS.ALTL", 1, "DENS.ALTE"));
    }
}
BENCHMARK(ComplicateAndBlend)->Unit(benchmark::kMillisecond);

// One level of n sibling tags (distinct names), read and compared with
// itself: the time grows in proportion to n.
void WideLevelReadAndCompare(benchmark::State& state) {
    std::string body;
    for (long k = 0; k < state.range(0); ++k) {
        std::string name; // lower case: a leaf whatever the letters
        for (long v = k, d = 0; d < 4; ++d, v /= 26)
            name += static_cast<char>('a' + v % 26);
        body += tag(name, f32(static_cast<float>(k)));
    }
    const std::string s = "TERRAGENWORLD2  " + tag("WLDG", body);
    const common::Bytes image(s.begin(), s.end());
    for (auto _ : state) {
        worldtuner::tTagFile a, b;
        a.FileName = b.FileName = "bench.tgw";
        a.LoadFromBytes(image);
        b.LoadFromBytes(image);
        benchmark::DoNotOptimize(worldtuner::CompareText("a", a.Root.get(), "b", b.Root.get()));
    }
}
BENCHMARK(WideLevelReadAndCompare)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The big preview in detailed quality: an 800 x 800 picture of a 20-layer
// surface map over a 1025 x 1025 terrain. Each round times the first pass
// (from the start of the drawing, layer cache included), the whole nine
// passes, and one plain pass that computes every pixel once in row order;
// the three are interleaved so that the machine's load falls on all alike.
void PreviewSurfaceOverTerrain(benchmark::State& state) {
    worldtuner::tTagFile ter, srf;
    ter.FileName = "bench.ter";
    ter.LoadFromBytes(terrain(1025, hills, 2048));
    srf.FileName = "bench.srf";
    srf.LoadFromBytes(twentyLayers());
    auto* tree = static_cast<worldtuner::tMapTree*>(ter.Root.get());
    auto* surface = static_cast<worldtuner::tSurfaceTree*>(srf.Root.get());
    worldtuner::GetMap(tree); // the map is made once, when the terrain is first shown
    worldtuner::tTerraPreview p(800, 800);
    worldtuner::SetPreview(p, surface, tree, 4);
    p.WaterLevel = 60;
    // Wall time, and the thread's processor time (what the drawing costs on
    // a busy machine).
    struct Stamp {
        std::chrono::steady_clock::time_point wall;
        double cpu = 0;
        static Stamp now() {
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            return {std::chrono::steady_clock::now(), ts.tv_sec * 1e3 + ts.tv_nsec / 1e6};
        }
        double wallMsSince(const Stamp& s) const {
            return std::chrono::duration<double, std::milli>(wall - s.wall).count();
        }
    };
    std::vector<double> first, nine, plain, firstCpu, nineCpu, plainCpu;
    for (auto _ : state) {
        const Stamp t0 = Stamp::now();
        Stamp firstDone{};
        bool seen = false;
        p.ProcessMessages = [&] {
            if (!seen) firstDone = Stamp::now();
            seen = true;
        };
        p.Draw();
        const Stamp t1 = Stamp::now();
        p.ProcessMessages = nullptr;
        p.DrawPlain();
        const Stamp t2 = Stamp::now();
        benchmark::DoNotOptimize(p.Picture.pixels.data());
        first.push_back(firstDone.wallMsSince(t0));
        nine.push_back(t1.wallMsSince(t0));
        plain.push_back(t2.wallMsSince(t1));
        firstCpu.push_back(firstDone.cpu - t0.cpu);
        nineCpu.push_back(t1.cpu - t0.cpu);
        plainCpu.push_back(t2.cpu - t1.cpu);
        state.SetIterationTime(nine.back() / 1e3);
    }
    state.counters["first_pass_ms"] = median(first);
    state.counters["nine_passes_ms"] = median(nine);
    state.counters["plain_pass_ms"] = median(plain);
    state.counters["nine_vs_plain"] = median(nine) / median(plain);
    state.counters["first_pass_cpu_ms"] = median(firstCpu);
    state.counters["nine_passes_cpu_ms"] = median(nineCpu);
    state.counters["plain_pass_cpu_ms"] = median(plainCpu);
    state.counters["nine_vs_plain_cpu"] = median(nineCpu) / median(plainCpu);
}
BENCHMARK(PreviewSurfaceOverTerrain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

} // namespace

BENCHMARK_MAIN();
