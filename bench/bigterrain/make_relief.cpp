// Writes deterministic fractal relief, one row at a time (memory stays a few
// rows whatever the size), as a Terragen terrain or as a bitmap:
//   bench_make_relief ter   W H OUT.ter
//   bench_make_relief bmp24 W H OUT.bmp     24-bit, bottom-up
//   bench_make_relief top24 W H OUT.bmp     24-bit, top-down
//   bench_make_relief bmp8  W H OUT.bmp     8-bit palettised grey
//   bench_make_relief rle8  W H OUT.bmp     8-bit run-length encoded
#include "common/bytes.h"
#include "terrain/layout.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t octave) {
    // Each input is multiplied by its own constant and XORed in, then shift-XOR and multiply
    // rounds spread the bits over all 32; unsigned arithmetic wraps, so overflow is defined.
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ octave * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Lattice value in -1..1.
double lattice(std::uint32_t x, std::uint32_t y, std::uint32_t octave) {
    // The low 16 bits give 0..65535, and dividing by 32767.5 maps that to 0..2, so 0 becomes -1
    // and 65535 becomes 1.
    return static_cast<double>(hash(x, y, octave) & 0xFFFFu) / 32767.5 - 1.0;
}

// Sum of value-noise octaves at (x, y), roughly -1..1.
double relief(int x, int y) {
    // The amplitudes halve from 0.5 over eight octaves and sum to 1 - 1/256 = 0.99609375, which
    // keeps the total within -1..1.
    double sum = 0, amplitude = 0.5;
    int cell = 1024;
    // Cells go 1024, 512, ... 8 over the eight octaves, so the octave limit ends the loop before
    // cell >= 2 ever fails.
    for (std::uint32_t octave = 0; octave < 8 && cell >= 2; ++octave, cell /= 2, amplitude *= 0.5) {
        // Integer / and % assume non-negative coordinates, which reliefRow supplies; for x = 1500
        // and cell 1024, cx = 1 and fx = 476/1024, about 0.465.
        const int cx = x / cell, cy = y / cell;
        const double fx = static_cast<double>(x % cell) / cell, fy = static_cast<double>(y % cell) / cell;
        // The smoothstep 3f^2 - 2f^3 has zero slope at 0 and 1, so neighbouring cells meet without
        // creases.
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const auto ux = static_cast<std::uint32_t>(cx), uy = static_cast<std::uint32_t>(cy);
        // Adjacent cells share lattice corners, so the surface is continuous across cell edges.
        const double a = lattice(ux, uy, octave), b = lattice(ux + 1, uy, octave);
        const double c = lattice(ux, uy + 1, octave), d = lattice(ux + 1, uy + 1, octave);
        const double top = a + (b - a) * sx, bottom = c + (d - c) * sx;
        sum += amplitude * (top + (bottom - top) * sy);
    }
    return sum;
}

// The caller's vector is reused for every row, so only one row of reliefs is held at a time.
void reliefRow(int y, int width, std::vector<double>& out) {
    out.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        out[static_cast<std::size_t>(x)] = relief(x, y);
}

std::uint8_t toByte(double v) {
    // -1 maps to 0, 0 to 127 and 1 to 255; anything outside is clamped.
    int g = static_cast<int>((v + 1.0) * 127.5);
    return static_cast<std::uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
}

bool put(std::FILE* f, const void* data, std::size_t n) {
    // Any short write counts as failure.
    return std::fwrite(data, 1, n, f) == n;
}

bool writeTerrain(std::FILE* f, int w, int h) {
    terrain::Header48 hd;
    hd.xpts = static_cast<std::uint32_t>(w);
    hd.ypts = static_cast<std::uint32_t>(h);
    hd.heightScale = 80;
    hd.baseHeight = 0;
    std::uint8_t head[terrain::kHeader48];
    terrain::writeHeader48(head, hd);
    if (!put(f, head, sizeof head)) return false;
    std::vector<double> r;
    std::vector<std::uint8_t> row(2 * static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        reliefRow(y, w, r);
        for (int x = 0; x < w; ++x)
            common::storeLE16(&row[2 * static_cast<std::size_t>(x)],
                              static_cast<std::uint16_t>(
                                  static_cast<std::int16_t>(r[static_cast<std::size_t>(x)] * 30000)));
        if (!put(f, row.data(), row.size())) return false;
    }
    // The two leading zeros are padding that can go before the 4-byte marker.
    const std::uint8_t tail[6] = {0, 0, 'E', 'O', 'F', ' '};
    const std::size_t pad =
        terrain::paddingAfter(static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h));
    // The write starts pad bytes before 'E', so pad zeros come before "EOF "; pad = 1 writes from
    // tail + 1, one zero then the marker. Only pad from 0 to 2 stays inside tail.
    return put(f, tail + 2 - pad, pad + 4);
}

void bmpHeaders(common::ByteWriter& hw, int w, int h, int bpp, std::uint32_t compression,
                std::uint32_t entries, std::uint32_t imageBytes) {
    // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
    // palette entry; with 256 entries that is 1078.
    const std::uint32_t off = 14 + 40 + entries * 4;
    hw.text("BM");
    hw.u32(off + imageBytes);
    hw.u32(0);
    hw.u32(off);
    hw.u32(40);
    hw.i32(w);
    // A negative height, which writeBmp passes for top24, marks top-down row order.
    hw.i32(h);
    hw.u16(1);
    hw.u16(static_cast<std::uint16_t>(bpp));
    // writeBmp passes compression 0 and writeRle8 passes 1.
    hw.u32(compression);
    hw.u32(imageBytes);
    hw.i32(2835);
    hw.i32(2835);
    hw.u32(entries);
    hw.u32(0);
    // Palette entry i is grey level i, stored blue, green, red and a zero byte, so an 8-bit pixel
    // value is its own grey.
    for (std::uint32_t i = 0; i < entries; ++i) {
        hw.u8(static_cast<std::uint8_t>(i));
        hw.u8(static_cast<std::uint8_t>(i));
        hw.u8(static_cast<std::uint8_t>(i));
        hw.u8(0);
    }
}

// Stored row `s` of a picture `h` rows high: the bottom row first unless top-down.
int pictureRow(int s, int h, bool topDown) {
    // For h = 4 bottom-up, stored row 0 is picture row 3.
    return topDown ? s : h - 1 - s;
}

bool writeBmp(std::FILE* f, const std::string& kind, int w, int h) {
    const bool eight = kind == "bmp8";
    const bool topDown = kind == "top24";
    // Rows are padded to a multiple of 4 bytes; w = 5 at 24 bits is 15 bytes, giving a stride of
    // 16.
    const std::size_t stride = ((static_cast<std::size_t>(w) * (eight ? 1 : 3) + 3) / 4) * 4;
    common::ByteWriter hw;
    bmpHeaders(hw, w, topDown ? -h : h, eight ? 8 : 24, 0, eight ? 256 : 0,
               static_cast<std::uint32_t>(stride * static_cast<std::size_t>(h)));
    if (!put(f, hw.data().data(), hw.size())) return false;
    std::vector<double> r;
    // The buffer is zeroed once, and only pixel bytes are overwritten later, so the padding at
    // each row's end stays zero.
    std::vector<std::uint8_t> row(stride, 0);
    for (int s = 0; s < h; ++s) {
        const int y = pictureRow(s, h, topDown);
        reliefRow(y, w, r);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t g = toByte(r[static_cast<std::size_t>(x)]);
            if (eight) {
                row[static_cast<std::size_t>(x)] = g;
            } else {
                // Colours that differ per channel, so a reader mixing them up shows.
                row[3 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(g ^ 0x55);
                row[3 * static_cast<std::size_t>(x) + 1] = g;
                row[3 * static_cast<std::size_t>(x) + 2] = static_cast<std::uint8_t>(255 - g);
            }
        }
        if (!put(f, row.data(), row.size())) return false;
    }
    return true;
}

// RLE8 with grey levels quantised to 16 steps so runs form.
bool writeRle8(std::FILE* f, int w, int h) {
    // The whole encoded body is held in memory, because its size goes into the header, which is
    // written first.
    std::vector<std::uint8_t> body;
    std::vector<double> r;
    for (int s = 0; s < h; ++s) {
        reliefRow(h - 1 - s, w, r);
        int x = 0;
        while (x < w) {
            // Keeping only the top 4 bits leaves 16 grey levels, e.g. 0x7B and 0x74 both become
            // 0x70.
            const std::uint8_t g = static_cast<std::uint8_t>(toByte(r[static_cast<std::size_t>(x)]) & 0xF0);
            int n = 1;
            // A run stops at 255, the largest one-byte count, or at the row's end, so runs never
            // cross rows.
            while (x + n < w && n < 255 && (toByte(r[static_cast<std::size_t>(x + n)]) & 0xF0) == g)
                ++n;
            // Each run is a pair: count, then palette index.
            body.push_back(static_cast<std::uint8_t>(n));
            body.push_back(g);
            x += n;
        }
        // 0, 0 ends a line; the 0, 1 after the last row ends the bitmap.
        body.push_back(0);
        body.push_back(0);
    }
    body.push_back(0);
    body.push_back(1);
    common::ByteWriter hw;
    bmpHeaders(hw, w, h, 8, 1, 256, static_cast<std::uint32_t>(body.size()));
    return put(f, hw.data().data(), hw.size()) && put(f, body.data(), body.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: bench_make_relief ter|bmp24|top24|bmp8|rle8 WIDTH HEIGHT OUT\n", stderr);
        return 2;
    }
    const std::string kind = argv[1];
    // atoi gives 0 for non-numeric text, which the check below rejects.
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    if (w <= 0 || h <= 0) {
        std::fputs("bench_make_relief: width and height must be positive\n", stderr);
        return 2;
    }
    std::FILE* f = std::fopen(argv[4], "wb");
    if (!f) {
        std::perror(argv[4]);
        return 1;
    }
    bool ok = false;
    if (kind == "ter")
        ok = writeTerrain(f, w, h);
    else if (kind == "bmp24" || kind == "top24" || kind == "bmp8")
        ok = writeBmp(f, kind, w, h);
    else if (kind == "rle8")
        ok = writeRle8(f, w, h);
    else {
        std::fprintf(stderr, "bench_make_relief: unknown kind %s\n", argv[1]);
        std::fclose(f);
        return 2;
    }
    // fclose is evaluated before ok, so the file is closed even after a failed write, and a
    // failing close (e.g. unflushed data) also makes the run fail.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::perror(argv[4]);
        return 1;
    }
    return 0;
}
