// The adaptive model's detail levels built from an imported terrain, the
// preview's model build without the drawing:
//   vistaglide_lod_build_bench TERRAIN.ter [RUNS]
// prints
//   N x N terrain, detail levels: build B s (median of R), processor P s, levels FINGERPRINT
// The fingerprint covers every block (position, step, size, error and range
// of heights) and every height held, so two builds can be compared.
#include "io/terrainimport.h"
#include "model/maprender.h"
#include "model/terrainmodel.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

using namespace vistaglide;

namespace {

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void add(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T> void value(T v) { add(&v, sizeof v); }
};

std::uint64_t fingerprint(const terrain::LodTerrain& t) {
    Fnv f;
    f.value(t.width());
    f.value(t.height());
    f.value(t.leafDepth());
    for (std::uint32_t i = 0; i < t.nodeCount(); ++i) {
        const terrain::LodNode& n = t.node(i);
        f.value(n.x0), f.value(n.y0), f.value(n.step), f.value(n.cols), f.value(n.rows), f.value(n.depth);
        f.value(n.error), f.value(n.zmin), f.value(n.zmax);
    }
    std::vector<float> row(static_cast<std::size_t>(t.width()));
    for (int y = 0; y < t.height(); ++y) {
        for (int x = 0; x < t.width(); ++x)
            row[static_cast<std::size_t>(x)] = t.heightAt(x, y);
        f.add(row.data(), row.size() * sizeof(float));
    }
    return f.h;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TERRAIN.ter [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    Project pr;
    if (!ImportTerrainFile(pr, argv[1], {}).ok) {
        std::fprintf(stderr, "cannot import %s\n", argv[1]);
        return 1;
    }
    ScaleBitmap(pr, {}); // as the import does: the map and its range of heights
    std::vector<double> walls, cpus;
    terrain::LodTerrain levels;
    for (int r = 0; r < runs; ++r) {
        levels.clear();
        const double c0 = processSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        if (!ComputeTerrainLod(pr, levels, {})) {
            std::fprintf(stderr, "build stopped\n");
            return 1;
        }
        walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        cpus.push_back(processSeconds() - c0);
    }
    if (std::getenv("LOD_BENCH_EACH"))
        for (std::size_t k = 0; k < walls.size(); ++k)
            std::printf("run %zu: %.3f s, processor %.3f s\n", k + 1, walls[k], cpus[k]);
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    std::printf(
        "%d x %d terrain, detail levels: build %.3f s (median of %d), processor %.3f s, levels %016llx\n",
        pr.MapWidth, pr.MapHeight, walls[walls.size() / 2], runs, cpus[cpus.size() / 2],
        static_cast<unsigned long long>(fingerprint(levels)));
    return 0;
}
