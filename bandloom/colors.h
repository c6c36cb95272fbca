// Colour arithmetic shared by the strata engine and the window: RGB <-> HSL,
// random colours, the random scatter of a colour, blends, grey, gamma and the
// "#RRGGBB" text form used by the settings files.
#pragma once
#include "common/lcg.h"
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace bandloom {

// 0x00BBGGRR: red in the lowest byte, then green, then blue.
using Color = std::uint32_t;

inline Color rgb(int r, int g, int b) {
    return static_cast<Color>(r & 255) | (static_cast<Color>(g & 255) << 8) |
           (static_cast<Color>(b & 255) << 16);
}
inline int red(Color c) {
    return static_cast<int>(c & 255);
}
inline int green(Color c) {
    return static_cast<int>((c >> 8) & 255);
}
inline int blue(Color c) {
    return static_cast<int>((c >> 16) & 255);
}

// 0x00BBGGRR <-> the 0xAARRGGBB pixels of common::Image32.
inline std::uint32_t toPixel(Color c) {
    return 0xFF000000u | (static_cast<std::uint32_t>(red(c)) << 16) |
           (static_cast<std::uint32_t>(green(c)) << 8) | static_cast<std::uint32_t>(blue(c));
}
inline Color fromPixel(std::uint32_t p) {
    return rgb(static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
               static_cast<int>(p & 255));
}

struct HSL {
    double h = 0, s = 0, l = 0;
};

HSL ColorToHSL(Color c);
Color HSLToColor(double h, double s, double l);
int HueToChannel(double m1, double m2, double h);

// Hue, saturation and lightness each uniform in [0, 1) (three real draws).
Color RandomColor(common::PlatformRandom& rng);
// Moves each component with a non-zero amount v (0..25) by up to v/100;
// draws that leave 0..1 are drawn again, never clipped.
Color ScatterColor(common::PlatformRandom& rng, Color c, int vh, int vs, int vl);
// The colour the scatter buttons give: c scattered by random amounts, drawn
// in the order lightness (0..24), saturation (0..9), hue (0..4).
Color mutateColor(common::PlatformRandom& rng, Color c);
// Index 0 gives c1, index n-1 gives c2, the rest weigh (n-i) : i over n.
Color BlendColor(Color c1, Color c2, int n, int i);
// t = 1 gives a, t = 0 gives b, eased at both ends.
Color EasedMix(Color a, Color b, double t);
int GrayOf(Color c);
Color GammaColor(Color c, double g);

std::string ColorToHex(Color c);
// "#RRGGBB". Throws ColorTextError for any other text (no "#", digits that
// are not hexadecimal, too few or too many).
Color HexToColor(std::string_view text);

struct ColorTextError : std::exception {
    std::string msg;
    explicit ColorTextError(std::string m) : msg(std::move(m)) {}
    const char* what() const noexcept override { return msg.c_str(); }
};

// Round to the nearest channel value, ties to even, kept to 0..255.
int toChannel(double v);

} // namespace bandloom
