/*
 * Runs the noise, pixelize, stretch and posterize filters over the 257 x 257 heights and over 129
 * x 129 previews sampled at even grid points. Every point reads its setting through a clamp
 * helper, so out-of-range values are pulled into range before use. Applies go through store, which
 * sets the height and paints the preview pixel at half position; previews paint preview pixels
 * only and leave heights alone. Each apply ends with maxmin.
 */
#include "filters.h"

#include "common/rounding.h"

#include <algorithm>

namespace reliefbench {

namespace {

constexpr int kPreviewSize = 129; // preview pixels 0..128 from grid points 0..256

int clampSetting(int v, int lo, int hi) {
    return std::clamp(v, lo, hi);
}
int amountOf(const FilterSettings& s) {
    return clampSetting(s.noiseAmount(), 0, 100);
}
int rowsOf(const FilterSettings& s) {
    return clampSetting(s.pixelRows(), 1, 32);
}
int columnsOf(const FilterSettings& s) {
    return clampSetting(s.pixelColumns(), 1, 32);
}
int shiftOf(const FilterSettings& s) {
    // Depth 15 gives shift 1, depth 8 gives shift 8 and depth 1 gives shift 15: the number of low
    // bits posterize clears.
    return 16 - clampSetting(s.bitDepth(), 1, 15);
}

std::uint16_t toHeight(std::int64_t v) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
}

// Stores a new height, paints the main picture and the preview at half size.
void store(Heightfield& hf, PreviewId id, int x, int y, std::uint16_t v) {
    hf.setHeight(x, y, v);
    // Grid points 2k and 2k + 1 share preview pixel k, so the later point in loop order overwrites
    // the earlier.
    hf.paintPreview(id, x >> 1, y >> 1, static_cast<std::uint8_t>(v >> 8));
}

// The stretched value of a height, or of a preview grey (>> 8 by the caller).
int stretched(std::uint16_t h, std::uint16_t lo, std::uint16_t hi) {
    // The difference is taken modulo 65536 before the clamp; h = lo gives 0 and h = hi gives
    // exactly 65535.
    const int diff = static_cast<std::uint16_t>(h - lo);
    return std::clamp(common::mulDiv(diff, 65535, hi - lo), 0, 65535);
}

} // namespace

NoiseSpan noiseSpan(int amount, int full) {
    // With amount 40 and full 255 this gives range 102 and half 51. Callers subtract half from
    // nextInt(range), so the offset can go below zero.
    return {common::mulDiv(amount, full, 100), common::mulDiv(amount, full, 200)};
}

void previewNoise(Heightfield& hf, const FilterSettings& s, common::PlatformRandom& rng,
                  const common::Progress& progress) {
    for (int x = 0; x < kPreviewSize; ++x) {
        for (int y = 0; y < kPreviewSize; ++y) {
            // Recomputed per point, so an amount changed during the run takes effect at once.
            const NoiseSpan n = noiseSpan(amountOf(s), 255);
            const int g = (hf.height(2 * x, 2 * y) >> 8) + rng.nextInt(n.range) - n.half;
            hf.paintPreview(PreviewId::Noise, x, y, static_cast<std::uint8_t>(std::clamp(g, 0, 255)));
        }
        progress(common::mulDiv(x, 100, 128));
        if (progress.stopRequested()) return;
    }
}

void previewPixelize(Heightfield& hf, const FilterSettings& s, const common::Progress& progress) {
    for (int x = 0; x < kPreviewSize; ++x) {
        for (int y = 0; y < kPreviewSize; ++y) {
            const int h = columnsOf(s), v = rowsOf(s);
            // Rounds the even grid coordinate down to its block start: with h = 3, x = 2 gives 4 -
            // 1 = 3.
            const int sx = 2 * x - (2 * x) % h, sy = 2 * y - (2 * y) % v;
            // Copies from the main picture, not from the heights, and writes the preview pixel
            // directly.
            hf.preview(PreviewId::Pixelize).at(x, y) = hf.picture().at(sx, sy);
        }
        progress(common::mulDiv(x, 100, 128));
        if (progress.stopRequested()) return;
    }
}

bool previewStretch(Heightfield& hf, const common::Progress& progress) {
    const std::uint16_t hi = hf.highest(), lo = hf.lowest();
    // A flat field (hi == lo) would divide by zero in stretched, so nothing is painted.
    if (hi <= lo) return false;
    for (int x = 0; x < kPreviewSize; ++x) {
        for (int y = 0; y < kPreviewSize; ++y)
            hf.paintPreview(PreviewId::Stretch, x, y,
                            static_cast<std::uint8_t>(stretched(hf.height(2 * x, 2 * y), lo, hi) >> 8));
        progress(common::mulDiv(x, 100, 128));
        if (progress.stopRequested()) break;
    }
    return true;
}

void previewPosterize(Heightfield& hf, const FilterSettings& s, const common::Progress& progress) {
    for (int x = 0; x < kPreviewSize; ++x) {
        for (int y = 0; y < kPreviewSize; ++y) {
            const int shift = shiftOf(s);
            const int v = (hf.height(2 * x, 2 * y) >> shift) << shift;
            hf.paintPreview(PreviewId::Posterize, x, y, static_cast<std::uint8_t>(v >> 8));
        }
        progress(common::mulDiv(x, 100, 128));
        if (progress.stopRequested()) return;
    }
}

void applyNoise(Heightfield& hf, const FilterSettings& s, common::PlatformRandom& rng,
                const common::Progress& progress) {
    for (int x = 0; x < kGrid; ++x) {
        for (int y = 0; y < kGrid; ++y) {
            const NoiseSpan n = noiseSpan(amountOf(s), 65535);
            const std::int64_t v = static_cast<std::int64_t>(hf.height(x, y)) + rng.nextInt(n.range) - n.half;
            // toHeight clamps to 0 and 65535, so noise near either end saturates rather than
            // wrapping.
            store(hf, PreviewId::Noise, x, y, toHeight(v));
        }
        progress(common::mulDiv(x, 100, kGrid));
        if (progress.stopRequested()) break;
    }
    hf.maxmin();
    hf.setReplaceFlag();
}

void applyPixelize(Heightfield& hf, const FilterSettings& s, const common::Progress& progress) {
    // Row-major order matters: the block origin (x - x % h, y - y % v) maps to itself, so its
    // height is still unchanged when later points of its block read it.
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
            const int h = columnsOf(s), v = rowsOf(s);
            store(hf, PreviewId::Pixelize, x, y, hf.height(x - x % h, y - y % v));
        }
        progress(common::mulDiv(y, 100, kGrid));
        if (progress.stopRequested()) break;
    }
    hf.maxmin();
    hf.setReplaceFlag();
}

bool applyStretch(Heightfield& hf, const common::Progress& progress) {
    // hi and lo are read once before the loop, so points already stretched do not shift the range.
    const std::uint16_t hi = hf.highest(), lo = hf.lowest();
    if (hi <= lo) return false;
    for (int x = 0; x < kGrid; ++x) {
        for (int y = 0; y < kGrid; ++y)
            store(hf, PreviewId::Stretch, x, y,
                  static_cast<std::uint16_t>(stretched(hf.height(x, y), lo, hi)));
        progress(common::mulDiv(x, 100, kGrid));
        if (progress.stopRequested()) break;
    }
    hf.maxmin();
    return true;
}

void applyPosterize(Heightfield& hf, const FilterSettings& s, const common::Progress& progress) {
    for (int x = 0; x < kGrid; ++x) {
        for (int y = 0; y < kGrid; ++y) {
            const int shift = shiftOf(s);
            store(hf, PreviewId::Posterize, x, y,
                  static_cast<std::uint16_t>((hf.height(x, y) >> shift) << shift));
        }
        progress(common::mulDiv(x, 100, 256));
        if (progress.stopRequested()) break;
    }
    hf.maxmin();
}

} // namespace reliefbench
