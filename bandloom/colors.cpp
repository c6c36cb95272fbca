/*
 * Implements the colour arithmetic on packed 0x00BBGGRR values: HSL conversion with every
 * component in 0..1, random and scattered colours drawn from a PlatformRandom, linear and eased
 * blends, grey, gamma and the #RRGGBB text. The results built from computed channel values pass
 * through toChannel, so they round half to even and stay within 0..255. ScatterColor converts to
 * HSL, moves each component with scatterComponent and converts back; mutateColor only draws the
 * three amounts first.
 */
#include "colors.h"

#include "common/numtext.h"
#include "common/rounding.h"
#include <algorithm>
#include <cmath>

namespace bandloom {

int toChannel(double v) {
    // Ties go to the even value: 127.5 gives 128, 126.5 gives 126.
    std::int64_t r = common::roundHalfEven(v);
    return static_cast<int>(std::clamp<std::int64_t>(r, 0, 255));
}

HSL ColorToHSL(Color c) {
    const double r = red(c) / 255.0, g = green(c) / 255.0, b = blue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    HSL out;
    out.l = (mx + mn) / 2;
    // A grey has hue and saturation 0, as the HSL defaults already hold.
    if (mx == mn) return out;
    const double d = mx - mn;
    out.s = out.l >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h;
    if (mx == r)
        h = (g - b) / d;
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    // The hue comes out in sixths of a turn; dividing by 6 maps it onto 0..1. Magenta (255,0,255)
    // gives (0-1)/1 = -1, so -1/6, wrapped to 5/6.
    out.h = h / 6;
    if (out.h < 0) out.h += 1;
    return out;
}

int HueToChannel(double m1, double m2, double h) {
    // One wrap is enough: HSLToColor passes h-1/3 .. h+1/3 with h in 0..1.
    if (h < 0)
        h += 1;
    else if (h > 1)
        h -= 1;
    double v;
    if (6 * h < 1)
        v = m1 + (m2 - m1) * 6 * h;
    else if (2 * h < 1)
        v = m2;
    else if (3 * h < 2)
        v = m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6;
    else
        v = m1;
    return toChannel(v * 255);
}

Color HSLToColor(double h, double s, double l) {
    if (s == 0) {
        int v = toChannel(l * 255);
        return rgb(v, v, v);
    }
    // m2 is the upper and m1 the lower channel level. Example l = 0.5, s = 1: m2 = 0.5*2 = 1, m1 =
    // 0, so hue 0 gives red 255, green 0, blue 0.
    const double m2 = l > 0.5 ? l + s - l * s : l * (1 + s);
    const double m1 = 2 * l - m2;
    return rgb(HueToChannel(m1, m2, h + 1.0 / 3.0), HueToChannel(m1, m2, h),
               HueToChannel(m1, m2, h - 1.0 / 3.0));
}

Color RandomColor(common::PlatformRandom& rng) {
    const double h = rng.nextReal();
    const double s = rng.nextReal();
    const double l = rng.nextReal();
    return HSLToColor(h, s, l);
}

namespace {
// With nextInt(m) in 0..m-1 the candidate lies in old-v/100 .. old+v/100 minus 1/5000; e.g. v = 5,
// old = 0.5 gives 0.45 .. 0.5498. Candidates outside 0..1 are drawn again until one fits.
double scatterComponent(common::PlatformRandom& rng, double old, int v) {
    if (v == 0) return old;
    for (;;) {
        const double n = old - v / 100.0 + rng.nextInt(100 * v) / 5000.0;
        if (n >= 0 && n <= 1) return n;
    }
}
} // namespace

Color mutateColor(common::PlatformRandom& rng, Color c) {
    // The three amounts are drawn before any scatter draw, so for a given seed both the amounts
    // and the moves come in a fixed order.
    const int vl = rng.nextInt(25);
    const int vs = rng.nextInt(10);
    const int vh = rng.nextInt(5);
    return ScatterColor(rng, c, vh, vs, vl);
}

Color ScatterColor(common::PlatformRandom& rng, Color c, int vh, int vs, int vl) {
    HSL x = ColorToHSL(c);
    x.h = scatterComponent(rng, x.h, vh);
    x.s = scatterComponent(rng, x.s, vs);
    x.l = scatterComponent(rng, x.l, vl);
    return HSLToColor(x.h, x.s, x.l);
}

Color BlendColor(Color c1, Color c2, int n, int i) {
    // The ends are returned exactly; between them, e.g. n = 4, i = 1, each channel is (3a + b)/4.
    if (i <= 0) return c1;
    if (i >= n - 1) return c2;
    auto mix = [&](int a, int b) { return toChannel(static_cast<double>((n - i) * a + i * b) / n); };
    return rgb(mix(red(c1), red(c2)), mix(green(c1), green(c2)), mix(blue(c1), blue(c2)));
}

// w weighs `a`: t = 0.25 gives w = 2*0.0625 = 0.125, t = 0.75 gives u = -0.5 and w = (2-0.25)/2 =
// 0.875.
Color EasedMix(Color a, Color b, double t) {
    double w;
    if (t < 0.5)
        w = 2 * t * t;
    else {
        const double u = 2 * t - 2;
        w = (2 - u * u) / 2;
    }
    auto mix = [&](int ca, int cb) { return toChannel(w * ca + (1 - w) * cb); };
    return rgb(mix(red(a), red(b)), mix(green(a), green(b)), mix(blue(a), blue(b)));
}

int GrayOf(Color c) {
    // The weights add up to 1, so white stays 255 and black stays 0.
    return toChannel(0.3 * red(c) + 0.6 * green(c) + 0.1 * blue(c));
}

Color GammaColor(Color c, double g) {
    // Each channel is raised to 1/g: g = 2 turns 64 into 255*sqrt(64/255) = 127.75, so 128, while
    // 0 and 255 stay put.
    auto f = [&](int ch) { return toChannel(255 * std::pow(ch / 255.0, 1 / g)); };
    return rgb(f(red(c)), f(green(c)), f(blue(c)));
}

std::string ColorToHex(Color c) {
    std::string s = "#";
    for (int ch : {red(c), green(c), blue(c)})
        s += common::hexDigits(static_cast<std::uint64_t>(ch), 2);
    return s;
}

Color HexToColor(std::string_view text) {
    // Exactly "#" and six hexadecimal digits: a text without the "#", or one
    // digit short, would otherwise shift into other channels unnoticed.
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    bool ok = text.size() == 7 && text[0] == '#';
    for (std::size_t i = 1; ok && i < 7; ++i)
        ok = digit(text[i]) >= 0;
    if (!ok) throw ColorTextError("\"" + std::string(text) + "\" is not a valid colour (expected #RRGGBB)");
    // Each channel is two digits, high one first: "#1A..." gives red 1*16 + 10 = 26.
    auto pair = [&](std::size_t i) { return digit(text[i]) * 16 + digit(text[i + 1]); };
    return rgb(pair(1), pair(3), pair(5));
}

} // namespace bandloom
