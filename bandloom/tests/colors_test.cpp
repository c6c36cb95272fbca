/*
 * Tests the colour model. It covers conversion between packed RGB colours and hue, saturation and
 * lightness in 0..1, random scattering of a colour by hue, saturation and lightness amounts,
 * blending and eased mixing of two colours, grey values, gamma and hex text. Results that land
 * exactly on .5 are expected to round to the even neighbour. The scatter tests seed a
 * PlatformRandom and compare its seed afterwards, which tells whether a call drew numbers and
 * whether two calls drew the same ones.
 */
#include "colors.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace bandloom;

namespace {
// Checks the three channels one by one, so a failure names the channel that differs.
void expectRgb(Color c, int r, int g, int b) {
    EXPECT_EQ(red(c), r);
    EXPECT_EQ(green(c), g);
    EXPECT_EQ(blue(c), b);
}
} // namespace

TEST(ColorModel, HslOfKnownColours) {
    struct Case {
        Color c;
        double h, s, l;
    };
    // Hue is a fraction of the full circle: blue is 2/3 and magenta 5/6. Grey and white have
    // saturation 0 and hue 0.
    const Case cases[] = {
        {rgb(255, 0, 0), 0, 1, 0.5},       {rgb(128, 128, 128), 0, 0, 128 / 255.0},
        {rgb(0, 0, 255), 2 / 3.0, 1, 0.5}, {rgb(255, 0, 255), 5 / 6.0, 1, 0.5}, // negative hue wraps
        {rgb(255, 255, 255), 0, 0, 1},
    };
    for (const auto& k : cases) {
        HSL x = ColorToHSL(k.c);
        EXPECT_NEAR(x.h, k.h, 1e-12) << ColorToHex(k.c);
        EXPECT_NEAR(x.s, k.s, 1e-12) << ColorToHex(k.c);
        EXPECT_NEAR(x.l, k.l, 1e-12) << ColorToHex(k.c);
    }
    // 128 / 255 is about 0.502, checked once more with a loose tolerance as a readable figure.
    EXPECT_NEAR(ColorToHSL(rgb(128, 128, 128)).l, 0.502, 5e-4);
}

TEST(ColorModel, HslToColour) {
    expectRgb(HSLToColor(0, 0, 0.5), 128, 128, 128); // 127.5 rounds to the even 128
    expectRgb(HSLToColor(2 / 3.0, 1, 0.5), 0, 0, 255);
    expectRgb(HSLToColor(0, 1, 0.5), 255, 0, 0);
    // Lightness 0.25 at full saturation gives green at half intensity, 127.5, which also rounds to
    // 128.
    expectRgb(HSLToColor(1 / 3.0, 1, 0.25), 0, 128, 0);
}

// The steps 15, 17 and 51 all divide 255, so every channel's grid includes both 0 and 255 and the
// extremes are round-tripped too.
TEST(ColorModel, HslRoundTripKeepsEveryColourOfAGrid) {
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 51) {
                const Color c = rgb(r, g, b);
                HSL x = ColorToHSL(c);
                EXPECT_EQ(HSLToColor(x.h, x.s, x.l), c) << ColorToHex(c);
            }
}

TEST(ColorModel, ScatterWithoutAmountsDrawsNothingAndKeepsTheColour) {
    common::PlatformRandom rng(1234);
    for (Color c : {rgb(255, 128, 0), rgb(12, 200, 99), rgb(0, 0, 0), rgb(77, 77, 77)}) {
        EXPECT_EQ(ScatterColor(rng, c, 0, 0, 0), c);
    }
    // The seed is unchanged, so zero amounts make ScatterColor draw no random number at all.
    EXPECT_EQ(rng.seed(), 1234u);
}

TEST(ColorModel, ScatterOfAGreyWithHueOnlyStaysGrey) {
    common::PlatformRandom rng(7);
    // A grey has saturation 0, so turning its hue changes nothing over all 200 draws.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(ScatterColor(rng, rgb(90, 90, 90), 25, 0, 0), rgb(90, 90, 90));
}

TEST(ColorModel, ScatterRedrawsOutOfRangeValuesInsteadOfClipping) {
    // White has L = 1; lightness 25 draws from 0.75 up to just below 1.25.
    // Clipping would turn about half the draws into pure white.
    common::PlatformRandom rng(99);
    int white = 0;
    int darkest = 255;
    for (int i = 0; i < 2000; ++i) {
        const Color c = ScatterColor(rng, rgb(255, 255, 255), 0, 0, 25);
        ASSERT_EQ(red(c), green(c));
        ASSERT_EQ(red(c), blue(c));
        if (c == rgb(255, 255, 255)) ++white;
        darkest = std::min(darkest, red(c));
    }
    // Out of 2000 draws far fewer than the roughly 1000 a clipping scatter would give may end up
    // white.
    EXPECT_LT(white, 60);
    EXPECT_GE(darkest, 191); // round(0.75 * 255)
    EXPECT_LE(darkest, 195);
}

TEST(ColorModel, MutateDrawsLightnessThenSaturationThenHueAmounts) {
    // Colours and seeds as the scatter buttons meet them; the same seed must
    // give the same palette, so the order of the draws is fixed.
    for (std::uint32_t seed : {1u, 77u, 123456789u, 0xFFFFFFFFu})
        for (Color c : {rgb(40, 90, 160), rgb(200, 50, 50), rgb(255, 255, 255), rgb(0, 0, 0)}) {
            common::PlatformRandom a(seed), b(seed);
            // The amounts are drawn as nextInt(25), nextInt(10) and nextInt(5), lightness first.
            // mutateColor must draw them in the same order and then scatter with them.
            const int vl = b.nextInt(25), vs = b.nextInt(10), vh = b.nextInt(5);
            EXPECT_EQ(mutateColor(a, c), ScatterColor(b, c, vh, vs, vl)) << seed << " " << ColorToHex(c);
            // Equal seeds afterwards show that both paths consumed the same draws.
            EXPECT_EQ(a.seed(), b.seed()) << seed;
        }
    // Amounts of at most 24, 9 and 4 hundredths: lightness moves by less than a quarter.
    common::PlatformRandom rng(5);
    for (int i = 0; i < 500; ++i) {
        const HSL x = ColorToHSL(mutateColor(rng, rgb(128, 64, 32)));
        ASSERT_LT(std::abs(x.l - ColorToHSL(rgb(128, 64, 32)).l), 0.25 + 1e-9);
    }
}

TEST(ColorModel, BlendDividesByTheCount) {
    const Color black = rgb(0, 0, 0), white = rgb(255, 255, 255);
    // The first index gives the first colour and index n - 1 the second, as both the n = 2 and the
    // n = 4 cases show.
    EXPECT_EQ(BlendColor(rgb(1, 2, 3), rgb(4, 5, 6), 2, 0), rgb(1, 2, 3));
    EXPECT_EQ(BlendColor(rgb(1, 2, 3), rgb(4, 5, 6), 2, 1), rgb(4, 5, 6));
    // n = 4: c1, 3/4 c1 + 1/4 c2, half-way (127.5 -> 128), c2.
    const int expected[] = {0, 64, 128, 255};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(BlendColor(black, white, 4, i), rgb(expected[i], expected[i], expected[i]));
}

TEST(ColorModel, EasedMixIsSlowAtBothEnds) {
    const Color a = rgb(200, 0, 100), b = rgb(0, 200, 100);
    EXPECT_EQ(EasedMix(a, b, 1.0), a);
    EXPECT_EQ(EasedMix(a, b, 0.0), b);
    EXPECT_EQ(EasedMix(a, b, 0.5), rgb(100, 100, 100));
    EXPECT_EQ(EasedMix(a, b, 0.25), rgb(25, 175, 100)); // w = 2 * 0.25^2 = 0.125
    EXPECT_EQ(EasedMix(a, b, 0.75), rgb(175, 25, 100)); // w = 1 - 2 * 0.25^2
}

TEST(ColorModel, GreyAndGamma) {
    // The expected values show red weighed 0.3 and blue 0.1 (255 x 0.3 = 76.5, 255 x 0.1 = 25.5),
    // and equal channels keep their value.
    EXPECT_EQ(GrayOf(rgb(255, 0, 0)), 76); // 76.5 to the even 76
    EXPECT_EQ(GrayOf(rgb(0, 0, 255)), 26); // 25.5 to the even 26
    EXPECT_EQ(GrayOf(rgb(100, 100, 100)), 100);
    // Gamma 1 must return every channel unchanged across the full range.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(GammaColor(rgb(c, 255 - c, c / 2), 1.0), rgb(c, 255 - c, c / 2));
    // Gamma 0.5 here squares the normalised channel: 128 x 128 / 255 is about 64, while 0 and 255
    // stay fixed.
    EXPECT_EQ(GammaColor(rgb(128, 0, 255), 0.5), rgb(64, 0, 255));
}

TEST(ColorModel, HexText) {
    EXPECT_EQ(ColorToHex(rgb(255, 0, 0)), "#FF0000");
    EXPECT_EQ(ColorToHex(rgb(255, 128, 0)), "#FF8000");
    EXPECT_EQ(ColorToHex(rgb(1, 171, 205)), "#01ABCD");
    struct Case {
        const char* text;
        Color c;
    };
    // Lower-case hex digits are accepted as well as upper case.
    for (const Case& k : {Case{"#FFFFFF", rgb(255, 255, 255)}, Case{"#80FF00", rgb(128, 255, 0)},
                          Case{"#80ff0a", rgb(128, 255, 10)}})
        EXPECT_EQ(HexToColor(k.text), k.c) << k.text;
    // Anything other than '#' followed by exactly six hex digits, with no spaces, must throw
    // ColorTextError.
    for (const char* bad :
         {"#80FFZZ", "#80FF", "", "#", "#G00000", "# 00000", "80FF00", "#12345", "#80FF0012", "x80FF00"})
        EXPECT_THROW(HexToColor(bad), ColorTextError) << bad;
}
