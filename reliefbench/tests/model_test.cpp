/*
 * Tests the Heightfield model on its own: its empty starting state, colour-to-grey conversion,
 * blanking to a level, and the rounding of the percent and range labels. It also checks the hex
 * and decimal mouse readout strings and quantize, which drops the low byte and refreshes the
 * statistics.
 */
#include "heightfield.h"
#include "testutil.h"

#include <gtest/gtest.h>

using namespace reliefbench;

TEST(Heightfield, StartsBlackAndFlatWithStatistics) {
    Heightfield hf;
    EXPECT_EQ(hf.height(0, 0), 0);
    EXPECT_EQ(hf.height(256, 256), 0);
    EXPECT_EQ(hf.picture().at(128, 128), greyPixel(0));
    EXPECT_EQ(hf.highest(), 0);
    EXPECT_EQ(hf.lowest(), 0);
    EXPECT_FALSE(hf.replaceFlag());
    // A flat field has zero spread, so the range label reads 0%.
    EXPECT_EQ(hf.rangeText(), "The heightfield takes up 0% of the total dynamic range available");
}

TEST(Heightfield, ColourToGrey) {
    struct Case {
        int r, g, b, grey;
    } cases[] = {
        {200, 100, 50, 124},                        // (6000 + 5900 + 550) / 100, integer division
        {77, 77, 77, 77},                           // grey pixels keep their level
        {255, 255, 255, 255}, {255, 255, 254, 254}, // (7650 + 15045 + 2794) / 100 = 254.89 truncated
        {0, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colourToGrey(common::makeRgb(c.r, c.g, c.b)), c.grey) << c.r << "," << c.g << "," << c.b;
}

TEST(Heightfield, BlankAtHalfHeight) {
    Heightfield hf;
    rbtest::fill(hf, rbtest::pattern);
    blankTerrain(hf, 32768);
    for (int x = 0; x < kGrid; x += 16)
        for (int y = 0; y < kGrid; y += 16)
            ASSERT_EQ(hf.height(x, y), 32768);
    // The picture shows each height's top byte: 32768 >> 8 = 128.
    EXPECT_EQ(hf.picture().at(256, 256), greyPixel(128));
    // The visible part of every preview is painted, the hidden part is not.
    for (PreviewId id : {PreviewId::Noise, PreviewId::Pixelize, PreviewId::Stretch, PreviewId::Posterize}) {
        EXPECT_EQ(hf.preview(id).at(127, 127), greyPixel(128));
        // Each preview bitmap is larger than the part that is shown. Pixels outside the visible
        // 128 x 128 stay black.
        EXPECT_EQ(hf.preview(id).at(128, 0), greyPixel(0));
    }
    EXPECT_EQ(hf.maximumText(), "50%");
    EXPECT_EQ(hf.minimumText(), "50%");
    EXPECT_EQ(hf.rangeText(), "The heightfield takes up 0% of the total dynamic range available");
    EXPECT_FALSE(hf.replaceFlag());
}

TEST(Heightfield, StatisticLabelsRoundLikeMulDiv) {
    struct Case {
        std::uint16_t lo, hi;
        const char* max;
        const char* min;
        const char* range;
    } cases[] = {
        {0, 65535, "100%", "0%", "100"},
        {327, 328, "1%", "0%", "0"},   // 32700/65535 = 0.499 -> 0, 32800/65535 = 0.5005 -> 1
        {1000, 2000, "3%", "2%", "2"}, // 1.53 -> 2, 3.05 -> 3, 1.53 -> 2
    };
    for (const Case& c : cases) {
        Heightfield hf;
        blankTerrain(hf, c.lo);
        hf.setHeight(7, 9, c.hi);
        hf.maxmin();
        EXPECT_EQ(hf.maximumText(), c.max);
        EXPECT_EQ(hf.minimumText(), c.min);
        EXPECT_EQ(hf.rangeText(), std::string("The heightfield takes up ") + c.range +
                                      "% of the total dynamic range available");
    }
}

TEST(Heightfield, MouseReadoutTexts) {
    EXPECT_EQ(decimalText(4660), "4660");
    // Hex readouts are four uppercase digits, zero-padded, followed by H.
    EXPECT_EQ(hexText(4660), "1234H");
    EXPECT_EQ(hexText(0xABCD), "ABCDH");
    EXPECT_EQ(hexText(5), "0005H");
    // 4660 * 100 / 65535 = 7.1, which gives 7%. Grey percentages divide by 255, so 128 gives 50.2,
    // shown as 50%.
    EXPECT_EQ(percentText(4660), "7%");
    EXPECT_EQ(percentText(65535), "100%");
    EXPECT_EQ(greyPercentText(128), "50%");
    EXPECT_EQ(greyPercentText(255), "100%");
}

TEST(Heightfield, QuantizeDropsTheLowByteAndRecomputes) {
    Heightfield hf;
    blankTerrain(hf, 0x1234);
    hf.setHeight(3, 4, 0x12FF);
    hf.maxmin();
    // Both heights become 0x1200, so highest and lowest must be recomputed to the same value.
    quantize(hf);
    EXPECT_EQ(hf.height(0, 0), 0x1200);
    EXPECT_EQ(hf.height(3, 4), 0x1200);
    EXPECT_EQ(hf.highest(), 0x1200);
    EXPECT_EQ(hf.lowest(), 0x1200);
}
