/*
 * Holds the colour-to-grey rule, the height text formats and the heightfield's cached statistics.
 * It also holds two whole-field operations: blanking to one height and quantizing to the top byte.
 * Statistics are cached by maxmin, which each changing operation here calls at its end.
 */
#include "heightfield.h"

#include "common/numtext.h"
#include "common/rounding.h"

namespace reliefbench {

std::uint8_t colourToGrey(std::uint32_t pixel) {
    const int r = common::redOf(pixel), g = common::greenOf(pixel), b = common::blueOf(pixel);
    // Grey pixels keep their level exactly; others use integer weights 30/59/11, truncated, so
    // pure red (255, 0, 0) gives 76.
    if (r == g && g == b) return static_cast<std::uint8_t>(r);
    return static_cast<std::uint8_t>((30 * r + 59 * g + 11 * b) / 100);
}

int heightPercent(int value) {
    // 65535 maps to 100% and 0 to 0%.
    return common::mulDiv(value, 100, 65535);
}

std::string decimalText(std::uint16_t height) {
    return common::formatInt(height);
}

std::string hexText(std::uint16_t height) {
    return common::hexDigits(height, 4) + "H";
}

std::string percentText(std::uint16_t height) {
    return common::formatInt(heightPercent(height)) + "%";
}

std::string greyPercentText(int grey) {
    return common::formatInt(common::mulDiv(grey, 100, 255)) + "%";
}

Heightfield::Heightfield()
    : h_(static_cast<std::size_t>(kGrid) * kGrid, 0), pic_(kGrid, kGrid, greyPixel(0)) {
    for (auto& p : prev_)
        p = common::Image32(kGrid, kGrid, greyPixel(0));
    // Statistics are computed before blankTerrain, which recomputes them once the heights are set.
    maxmin();
    blankTerrain(*this, 0);
}

void Heightfield::maxmin() {
    std::uint16_t hi = 0, lo = 65535;
    for (std::uint16_t v : h_) {
        // Starting from hi = 0 and lo = 65535, a field of one height ends with hi == lo, the flat
        // case the stretch filter refuses.
        if (v >= hi) hi = v;
        if (v <= lo) lo = v;
    }
    hi_ = hi;
    lo_ = lo;
}

std::string Heightfield::maximumText() const {
    return common::formatInt(heightPercent(hi_)) + "%";
}
std::string Heightfield::minimumText() const {
    return common::formatInt(heightPercent(lo_)) + "%";
}
std::string Heightfield::rangeText() const {
    // hi_ >= lo_ after maxmin, so the difference is never negative.
    return "The heightfield takes up " + common::formatInt(heightPercent(hi_ - lo_)) +
           "% of the total dynamic range available";
}

void blankTerrain(Heightfield& hf, std::uint16_t height) {
    // Previews take the height's top byte, as the filters paint them.
    const std::uint8_t g = static_cast<std::uint8_t>(height >> 8);
    for (int x = 0; x < kGrid; ++x)
        for (int y = 0; y < kGrid; ++y)
            hf.setHeight(x, y, height);
    for (PreviewId id : {PreviewId::Noise, PreviewId::Pixelize, PreviewId::Stretch, PreviewId::Posterize})
        for (int y = 0; y < kPreviewVisible; ++y)
            for (int x = 0; x < kPreviewVisible; ++x)
                hf.paintPreview(id, x, y, g);
    hf.maxmin();
}

void quantize(Heightfield& hf) {
    for (int x = 0; x < kGrid; ++x)
        for (int y = 0; y < kGrid; ++y)
            hf.setActiveImageByte(x, y, static_cast<std::uint8_t>(hf.height(x, y) >> 8));
    hf.maxmin();
}

} // namespace reliefbench
