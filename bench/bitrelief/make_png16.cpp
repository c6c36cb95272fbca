// Writes a W x W 16-bit grayscale PNG of rolling hills with fine detail, so
// that it compresses about as well as a real terrain.
#include "common/heightmap.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: bench_make_png16 SIZE OUT.png\n", stderr);
        return 2;
    }
    const int n = std::atoi(argv[1]);
    common::Heightmap16 map;
    map.width = map.height = n;
    map.levels.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    unsigned noise = 12345;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            noise = noise * 1103515245u + 12345u;
            const double hills = std::sin(x * 0.004) * std::cos(y * 0.003) + 0.5 * std::sin((x + y) * 0.011);
            const double v = 32768 + 20000 * hills + static_cast<double>((noise >> 16) & 63);
            map.levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(n) +
                       static_cast<std::size_t>(x)] =
                static_cast<std::uint16_t>(std::lround(std::fmin(65535.0, std::fmax(0.0, v))));
        }
    std::string err;
    if (!common::writeHeightmap(argv[2], common::HeightmapKind::Png16, map, {}, &err)) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    return 0;
}
