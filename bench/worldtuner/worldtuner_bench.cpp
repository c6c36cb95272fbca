// Times the core's file and tree work on sizes a user meets: a 2049 x 2049
// terrain (read, unpacked into heights, flipped, packed and written) and a
// world with a deep surface map (read, written, complicated, blended).
#include "batch/tunescript.h"
#include "layers/layerops.h"
#include "tagfile/tagfile.h"
#include "terrain/terramap.h"
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

void put16(std::string& s, int v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

common::Bytes terrain(int n) {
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
    put16(s, 256);
    put16(s, 0);
    for (long i = 0; i < static_cast<long>(n) * n; ++i)
        put16(s, static_cast<int>((i * 37) % 60000) - 30000);
    if ((static_cast<long>(n) * n) % 2) put16(s, 0);
    s += "EOF ";
    return common::Bytes(s.begin(), s.end());
}

std::string tag(const std::string& name, const std::string& data) {
    std::string s = name;
    auto n = static_cast<std::uint32_t>(data.size());
    for (int k = 0; k < 4; ++k)
        s += static_cast<char>((n >> (8 * k)) & 0xFF);
    s += data;
    while (s.size() % 4)
        s += '\0';
    return s;
}

std::string f32(float v) {
    char b[4];
    std::memcpy(b, &v, 4);
    return std::string(b, 4);
}

std::string layer(int depth) {
    std::string body;
    if (depth > 0)
        for (int k = 0; k < 3; ++k)
            body += layer(depth - 1);
    body += tag("NAME", std::string("Layer\0", 6));
    body += tag("TERM", tag("DIFC", std::string("\x64\0\x64\0\x64\0", 6)) + tag("BMAM", f32(0.2f)) +
                            tag("MTER", f32(0.5f)));
    std::string two = f32(10) + f32(90);
    body += tag("DENS", tag("COVR", f32(1)) + tag("VARI", f32(0.5f)) + tag("ALTE", two) + tag("ALTL", two) +
                            tag("ALTF", two) + tag("SLPE", two) + tag("SLPL", two) + tag("SLPF", two));
    return tag("SRFL", body);
}

common::Bytes world() {
    std::string s = "TERRAGENWORLD2  " + tag("WATR", tag("LEVL", f32(0))) + layer(5);
    return common::Bytes(s.begin(), s.end());
}

void TerrainRoundTrip(benchmark::State& state) {
    const common::Bytes image = terrain(2049);
    for (auto _ : state) {
        wt::tTagFile f;
        f.FileName = "bench.ter";
        f.LoadFromBytes(image);
        auto* tree = static_cast<wt::tMapTree*>(f.Root.get());
        wt::tTerraMap* map = wt::GetMap(tree);
        wt::Flip(map, 1);
        wt::StoreMap(tree);
        benchmark::DoNotOptimize(f.Image());
    }
}
BENCHMARK(TerrainRoundTrip)->Unit(benchmark::kMillisecond);

void WorldReadWrite(benchmark::State& state) {
    const common::Bytes image = world(); // 364 nested layers
    for (auto _ : state) {
        wt::tTagFile f;
        f.FileName = "bench.tgw";
        f.LoadFromBytes(image);
        benchmark::DoNotOptimize(f.Image());
    }
}
BENCHMARK(WorldReadWrite)->Unit(benchmark::kMillisecond);

void ComplicateAndBlend(benchmark::State& state) {
    const common::Bytes image = world();
    for (auto _ : state) {
        wt::tTagFile f;
        f.FileName = "bench.tgw";
        f.LoadFromBytes(image);
        wt::tTagTree* top = f.Root->Find("SRFL");
        common::PlatformRandom rng(1);
        wt::ComplicateSettings s;
        s.count = 2;
        wt::Complicate(top->Find("SRFL1.SRFL1"), s, rng);
        wt::Blend(top->Find("SRFL1"), 5, false);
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
        wt::tTagFile a, b;
        a.FileName = b.FileName = "bench.tgw";
        a.LoadFromBytes(image);
        b.LoadFromBytes(image);
        benchmark::DoNotOptimize(wt::CompareText("a", a.Root.get(), "b", b.Root.get()));
    }
}
BENCHMARK(WideLevelReadAndCompare)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
