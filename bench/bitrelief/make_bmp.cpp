// Writes a W x H 24-bit bitmap with a smooth colour pattern.
#include "common/bmp.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: bench_make_bmp SIZE OUT.bmp\n", stderr);
        return 2;
    }
    int n = std::atoi(argv[1]);
    common::Image32 img(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            img.at(x, y) = common::makeRgb(x * 255 / n, y * 255 / n, (x ^ y) & 255);
    std::string err;
    if (!common::writeBmp24(argv[2], img, &err)) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    return 0;
}
