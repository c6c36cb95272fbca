// The four filters of the heightfield: add noise, pixelize, histogram stretch
// and posterize, each with a half-resolution preview and an apply.
//
// Settings come from a source that is read afresh for every point, so a
// setting changed while a filter runs (a slider moved while the window lets
// its events run between columns) applies to the rest of that run. After each
// column (or row) the progress value is reported; a stop request ends the run
// early, keeping what was already changed.
#pragma once
#include "common/lcg.h"
#include "common/progress.h"
#include "heightfield.h"

namespace reliefbench {

class FilterSettings {
  public:
    virtual ~FilterSettings() = default;
    virtual int noiseAmount() const = 0;  // 0..100 (percent)
    virtual int pixelRows() const = 0;    // 1..32, vertical block size
    virtual int pixelColumns() const = 0; // 1..32, horizontal block size
    virtual int bitDepth() const = 0;     // 1..15
};

struct FixedSettings : FilterSettings {
    int amount = 0, rows = 1, columns = 1, depth = 15;
    int noiseAmount() const override { return amount; }
    int pixelRows() const override { return rows; }
    int pixelColumns() const override { return columns; }
    int bitDepth() const override { return depth; }
};

// Offsets of the noise filter, muldiv(A, full, 100) and muldiv(A, full, 200).
struct NoiseSpan {
    int range;
    int half;
};
NoiseSpan noiseSpan(int amount, int full);

// Previews paint the filter's preview picture from grid point (2x, 2y) for x,
// y = 0..128 and report muldiv(x, 100, 128) after column x. The noise filter
// draws from `rng` as it is: callers seed it (from the clock, or a fixed seed).
void previewNoise(Heightfield& hf, const FilterSettings& s, common::PlatformRandom& rng,
                  const common::Progress& progress);
void previewPixelize(Heightfield& hf, const FilterSettings& s, const common::Progress& progress);
// Return false (painting nothing) for a flat heightfield.
bool previewStretch(Heightfield& hf, const common::Progress& progress);
void previewPosterize(Heightfield& hf, const FilterSettings& s, const common::Progress& progress);

// Applies change every point, paint the main picture and the preview at half
// size, and recompute the statistics. Noise and pixelize set the replace flag.
void applyNoise(Heightfield& hf, const FilterSettings& s, common::PlatformRandom& rng,
                const common::Progress& progress);
void applyPixelize(Heightfield& hf, const FilterSettings& s, const common::Progress& progress);
// Stretches lowest..highest of the statistics to 0..65535; false (and no
// change) when they are equal.
bool applyStretch(Heightfield& hf, const common::Progress& progress);
void applyPosterize(Heightfield& hf, const FilterSettings& s, const common::Progress& progress);

} // namespace reliefbench
