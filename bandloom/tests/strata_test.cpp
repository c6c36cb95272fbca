/*
 * Tests the TBandloom engine through its public calls: band and gradient generation, the stop
 * positions and repeat limit of gradients, the edit operations, undo, the preview picture, saving,
 * loading and pasting. Each test seeds its own PlatformRandom and hands it to the engine, so
 * generated strata are repeatable. A test can also reset the seed to match a standalone
 * GradientStops call. Where exact rows are needed, a strata is built with rowsOf and set directly
 * through setStrata.
 */
#include "strata.h"

#include "common/bmp.h"
#include "common/fileio.h"
#include "common/testing/files.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace bandloom;

namespace {
// Pure colours whose conversions are easy to check by hand.
const Color kRed = rgb(255, 0, 0), kBlue = rgb(0, 0, 255), kWhite = rgb(255, 255, 255), kBlack = rgb(0, 0, 0);

// Builds a strata directly, without the generator or any random numbers.
Strata rowsOf(int width, std::vector<Color> rows) {
    Strata s;
    s.width = width;
    s.rows = std::move(rows);
    return s;
}
} // namespace

TEST(Strata, BandsFollowTheThickness) {
    struct Case {
        int height, thickness;
        std::vector<int> bandStarts;
    };
    // Bands start every thickness rows and the last one is cut at the height. 12 rows with
    // thickness 5 give bands at 0, 5 and 10, thickness 1 gives one band per row, and a thickness
    // equal to the height gives a single band.
    const Case cases[] = {{12, 5, {0, 5, 10}}, {7, 1, {0, 1, 2, 3, 4, 5, 6}}, {10, 10, {0}}};
    for (const auto& k : cases) {
        common::PlatformRandom rng(5);
        TBandloom e(rng);
        // The arguments are height, width 3, thickness and repeat 1, then zero hue, saturation and
        // lightness amounts.
        e.GenerateStrata(k.height, 3, k.thickness, 1, 0, 0, 0, {kRed, kBlue});
        ASSERT_EQ(e.StrataHeight(), k.height);
        ASSERT_EQ(e.StrataWidth(), 3);
        const auto& rows = e.strata().rows;
        for (int y = 1; y < k.height; ++y) {
            const bool starts = std::find(k.bandStarts.begin(), k.bandStarts.end(), y) != k.bandStarts.end();
            // With repeat 1 and two colours each band differs from the one before.
            EXPECT_EQ(rows[y] != rows[y - 1], starts) << "height " << k.height << " row " << y;
        }
    }
}

TEST(Strata, RepeatLimitsEqualBandsInARow) {
    for (int repeat : {1, 2, 3}) {
        common::PlatformRandom rng(77);
        TBandloom e(rng);
        // 3000 one-row bands of two colours give enough runs for the longest one to reach the
        // repeat limit; it must never exceed it.
        e.GenerateStrata(3000, 1, 1, repeat, 0, 0, 0, {kRed, kBlue});
        int run = 1, longest = 1;
        const auto& rows = e.strata().rows;
        for (std::size_t y = 1; y < rows.size(); ++y) {
            run = rows[y] == rows[y - 1] ? run + 1 : 1;
            longest = std::max(longest, run);
        }
        EXPECT_EQ(longest, repeat);
    }
}

TEST(Strata, RefusesAPaletteOfEqualColours) {
    common::PlatformRandom rng(1);
    TBandloom e(rng);
    EXPECT_THROW(e.GenerateStrata(100, 1, 1, 20, 0, 0, 0, {kRed, kRed}), std::invalid_argument);
    // The refused call leaves no undo entry behind.
    EXPECT_EQ(e.undoDepth(), 0u);
}

TEST(Gradient, TwoColoursOverHundredRows) {
    common::PlatformRandom rng(3);
    // With two colours the stops are just row 0 and the height, so random distances have no inner
    // stop to move.
    EXPECT_EQ(GradientStops(rng, 100, 2, true), (std::vector<int>{0, 100}));
    TBandloom e(rng);
    // Repeat 1, fixed order, random distances on: black to white over 100 rows.
    e.GenerateGradient(100, 4, 1, 0, 0, 0, false, true, {kBlack, kWhite});
    const auto& rows = e.strata().rows;
    EXPECT_EQ(rows[0], kBlack);
    EXPECT_EQ(rows[50], rgb(128, 128, 128)); // 127.5 to the even 128
    EXPECT_LE(red(rows[3]), 1);              // slow start: 255 * 2 * 0.03^2 = 0.46
    EXPECT_EQ(rows[99], rgb(255, 255, 255)); // 254.95
    // The eased mix from black to white never gets darker from one row to the next.
    for (std::size_t y = 1; y < rows.size(); ++y)
        EXPECT_GE(red(rows[y]), red(rows[y - 1]));
}

TEST(Gradient, StopsOfTwentyColours) {
    common::PlatformRandom rng(11);
    const std::vector<int> even = GradientStops(rng, 100, 20, false);
    // Even stops are the index times height / (count - 1), rounded, so they are 100 / 19 apart and
    // the last is exactly 100.
    for (int j = 0; j < 20; ++j)
        EXPECT_EQ(even[j], static_cast<int>(std::nearbyint(100.0 / 19 * j))) << j;
    EXPECT_EQ(even[19], 100);
    // For every seed the random stops keep both ends fixed and stay at least two rows apart. Each
    // inner stop also lies no later than the next even stop.
    for (std::uint32_t seed = 1; seed < 200; ++seed) {
        rng.setSeed(seed);
        const std::vector<int> p = GradientStops(rng, 100, 20, true);
        EXPECT_EQ(p.front(), 0);
        EXPECT_EQ(p.back(), 100);
        for (int i = 1; i < 19; ++i) {
            EXPECT_GE(p[i], p[i - 1] + 2) << "seed " << seed << " stop " << i;
            EXPECT_LE(p[i], even[i + 1]) << "seed " << seed << " stop " << i;
        }
    }
}

TEST(Gradient, LastInnerStopMayLandOnTheFinalRow) {
    // Three stops at 0, 50 and 100: seed 191 draws Random(99) = 98, so the
    // middle stop moves to row 100 and the first mix runs over all 100 rows.
    common::PlatformRandom rng(191);
    EXPECT_EQ(GradientStops(rng, 100, 3, true), (std::vector<int>{0, 100, 100}));
    // The engine must draw the same numbers as the standalone call above, so the seed is reset
    // first.
    rng.setSeed(191);
    TBandloom e(rng);
    e.GenerateGradient(100, 1, 1, 0, 0, 0, false, true, {kBlack, kWhite, kRed});
    const auto& rows = e.strata().rows;
    EXPECT_EQ(rows[7], rgb(2, 2, 2));        // 255 * 2 * 0.07^2 = 2.499
    EXPECT_EQ(rows[50], rgb(128, 128, 128)); // the half-way mix, 127.5 to even
    EXPECT_EQ(rows[99], kWhite);
}

TEST(Gradient, StopsOneRowApartStayStrictlyOrdered) {
    // 54 stops over 100 rows: rounding puts some stops one row apart.
    for (std::uint32_t seed = 1; seed < 300; ++seed) {
        common::PlatformRandom rng(seed);
        // 101 stops over 100 rows must be exactly 0, 1, ..., 100, so the strict order fixes every
        // position.
        for (int count : {54, 80, 101}) {
            const std::vector<int> p = GradientStops(rng, 100, count, true);
            ASSERT_EQ(p.back(), 100);
            for (int i = 1; i < count; ++i)
                ASSERT_GT(p[i], p[i - 1]) << "seed " << seed << " count " << count;
        }
    }
}

TEST(Gradient, MoreStopsThanRowsStillPaintsInRange) {
    // 10 colours x 2500 repeats over 100 rows: every row is one of the mixes.
    common::PlatformRandom rng(21);
    TBandloom e(rng);
    std::vector<Color> palette;
    for (int i = 0; i < 10; ++i)
        palette.push_back(rgb(i * 25, 0, 0));
    // 2500 is the largest repeat, and random order and random distances are both on. Every palette
    // red is at most 225 and every green is 0, so any mix of them stays within those bounds.
    e.GenerateGradient(100, 2, 2500, 0, 0, 0, true, true, palette);
    ASSERT_EQ(e.StrataHeight(), 100);
    for (Color c : e.strata().rows) {
        EXPECT_LE(red(c), 225);
        EXPECT_EQ(green(c), 0);
    }
}

TEST(Gradient, RandomOrderKeepsTheStopColours) {
    // With evenly spread stops each stop row shows one stop colour exactly.
    common::PlatformRandom rng(8);
    TBandloom e(rng);
    const std::vector<Color> palette = {kRed, kBlue, kWhite, kBlack};
    // Random order on and random distances off put the four stops at rows 0, 100, 200 and 300.
    e.GenerateGradient(300, 1, 1, 0, 0, 0, true, false, palette);
    std::vector<Color> atStops = {e.strata().rows[0], e.strata().rows[100], e.strata().rows[200]};
    for (Color c : atStops)
        EXPECT_NE(std::find(palette.begin(), palette.end(), c), palette.end());
}

TEST(Strata, SmoothReadsRowsAlreadySmoothed) {
    common::PlatformRandom rng(1);
    TBandloom e(rng);
    e.setStrata(rowsOf(2, {kWhite, kBlack, kWhite}));
    e.SmoothStrata(1);
    // The expected values fit a three-row average in which rows beyond the edges count as black
    // and the result is cut down, using rows already smoothed: row 0 is 255 / 3 = 85, row 1 is (85
    // + 0 + 255) / 3 = 113, and row 2 is (113 + 255 + 0) / 3 = 122.
    EXPECT_EQ(e.strata().rows, (std::vector<Color>{rgb(85, 85, 85), rgb(113, 113, 113), rgb(122, 122, 122)}));
    // Radius 0 changes nothing but is still an undoable step.
    e.SmoothStrata(0);
    EXPECT_EQ(e.strata().rows[0], rgb(85, 85, 85));
    // Two smoothing calls leave two undo entries, one of them for radius 0.
    EXPECT_EQ(e.undoDepth(), 2u);
}

TEST(Gradient, RepeatIsLimitedSoThatStopsStayApart) {
    struct Case {
        int repeat, colors, height, expected;
    };
    const Case cases[] = {
        {20, 10, 300, 15},      // 400 rows of stops for 300: round(300 / 10 / 2)
        {5, 4, 100, 5},         // 40 < 100: kept
        {1, 10, 100, 1},        // kept
        {25, 2, 100, 25},       // exactly the height is limited too, to the same value
        {3, 2, 10, 2},          // 2.5 to the even 2
        {4, 2, 14, 4},          // 3.5 to the even 4
        {2500, 10, 10000, 500}, // the largest fields
    };
    for (const Case& c : cases)
        EXPECT_EQ(gradientRepeat(c.repeat, c.colors, c.height), c.expected)
            << c.repeat << " x " << c.colors << " over " << c.height;
}

TEST(Strata, GammaDialogValues) {
    struct Case {
        double value, gamma;
    };
    // The dialog's start value 2,00 darkens; 0,88 leaves the strata almost as it is.
    const Case cases[] = {{2.0, 0.365}, {1.0, 0.865}, {3.0, 1 / 3.0 - 0.135}, {0.01, 99.865}};
    // For example, the value 2 gives 1 / 2 - 0.135 = 0.365, and the smallest value 0.01 gives
    // 99.865.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(gammaOfDialogValue(c.value), c.gamma) << c.value;
    // At 0.88 the gamma is about 1.0014, so every grey channel stays within one step.
    for (int ch = 0; ch < 256; ch += 5) {
        const Color g = GammaColor(rgb(ch, ch, ch), gammaOfDialogValue(0.88));
        EXPECT_LE(std::abs(red(g) - ch), 1) << ch;
    }
    EXPECT_LT(red(GammaColor(rgb(128, 128, 128), gammaOfDialogValue(2.0))), 128);
}

TEST(Strata, InvertGrayAndGamma) {
    common::PlatformRandom rng(1);
    TBandloom e(rng);
    e.setStrata(rowsOf(3, {rgb(255, 0, 0), rgb(10, 20, 30), rgb(128, 128, 128)}));
    e.InvertStrata();
    // Inverting takes each channel from 255: 10, 20 and 30 become 245, 235 and 225.
    EXPECT_EQ(e.strata().rows,
              (std::vector<Color>{rgb(0, 255, 255), rgb(245, 235, 225), rgb(127, 127, 127)}));
    e.GrayStrata();
    EXPECT_EQ(e.strata().rows[0], rgb(178, 178, 178)); // 178.5 to the even 178
    e.setStrata(rowsOf(1, {rgb(128, 64, 255)}));
    e.GammaStrata(0.5);
    // Gamma 0.5 turns 128, 64, 255 into 64, 16, 255, since 64 x 64 / 255 is about 16.
    EXPECT_EQ(e.strata().rows[0], rgb(64, 16, 255));
    // Gamma 0 is refused with invalid_argument.
    EXPECT_THROW(e.GammaStrata(0), std::invalid_argument);
}

TEST(Strata, RandomStripes) {
    common::PlatformRandom rng(4);
    TBandloom e(rng);
    e.setStrata(rowsOf(1, std::vector<Color>(400, kBlack)));
    // At 100 percent every row is replaced by a palette colour.
    e.AddRandomStripes(100, 0, 0, 0, {kRed, kBlue});
    for (Color c : e.strata().rows)
        EXPECT_TRUE(c == kRed || c == kBlue);
    e.setStrata(rowsOf(1, std::vector<Color>(4000, kBlack)));
    // At 25 percent about a quarter of the 4000 rows, 1000, turn red; the bounds allow 150 either
    // way.
    e.AddRandomStripes(25, 0, 0, 0, {kRed});
    const auto striped = std::count(e.strata().rows.begin(), e.strata().rows.end(), kRed);
    EXPECT_GT(striped, 850);
    EXPECT_LT(striped, 1150);
}

TEST(Strata, UndoIsEnabledFromTheSecondEditOn) {
    common::PlatformRandom rng(2);
    std::vector<bool> calls;
    TBandloom e(rng, [&](bool on) { calls.push_back(on); });
    // The first edit saves the empty starting strata, but Undo stays disabled, because that oldest
    // state is never restored.
    e.GenerateStrata(100, 5, 1, 1, 0, 0, 0, {kRed, kBlue});
    EXPECT_FALSE(e.undoEnabled());
    const Strata first = e.strata();
    e.InvertStrata();
    EXPECT_TRUE(e.undoEnabled());
    e.Undo();
    EXPECT_EQ(e.strata(), first);
    EXPECT_FALSE(e.undoEnabled());
    // The oldest saved state, the empty strata, is never restored.
    e.Undo();
    EXPECT_EQ(e.strata(), first);
    // The callback was called just twice: on at the second edit and off after the first undo.
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST(Strata, Preview) {
    common::PlatformRandom rng(2);
    TBandloom e(rng);
    // With no strata the preview is hidden and cannot scroll.
    Preview none = e.DrawPreview(0);
    EXPECT_FALSE(none.visible);
    EXPECT_FALSE(none.scrollEnabled);

    // 30 wide: copies at 0, 30, 60 and a cut one at 90; a red line at x = 30.
    std::vector<Color> rows;
    for (int y = 0; y < 300; ++y)
        rows.push_back(rgb(0, y % 200, 10));
    e.setStrata(rowsOf(30, rows));
    Preview p = e.DrawPreview(0);
    ASSERT_EQ(p.image.width, 100);
    ASSERT_EQ(p.image.height, 249);
    EXPECT_TRUE(p.visible);
    // 300 rows are taller than the 249-row view, so scrolling is enabled.
    EXPECT_TRUE(p.scrollEnabled);
    for (int y : {0, 100, 248}) {
        // Column 30, the strata width, is red on every shown row, while the columns of the copies
        // on either side show the row colour.
        EXPECT_EQ(p.image.at(30, y), toPixel(rgb(255, 0, 0))) << y;
        for (int x : {0, 29, 31, 59, 60, 89, 90, 99})
            EXPECT_EQ(p.image.at(x, y), toPixel(rows[y])) << x << "," << y;
    }
    // Scrolled: the view starts at row 51.
    Preview q = e.DrawPreview(-51);
    // A negative offset moves the strata up, so with -51 the first shown row is strata row 51.
    EXPECT_EQ(q.image.at(0, 0), toPixel(rows[51]));

    // Short and wide: no line, blank below.
    e.setStrata(rowsOf(120, std::vector<Color>(249, kBlue)));
    Preview r = e.DrawPreview(0);
    // 249 rows fit the view exactly, so there is no scrolling. A strata 120 wide fills all 100
    // columns, leaving no room for a red line.
    EXPECT_FALSE(r.scrollEnabled);
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(r.image.at(x, 10), toPixel(kBlue));
    e.setStrata(rowsOf(120, std::vector<Color>(10, kBlue)));
    // With only 10 rows, row 20 of the view shows the white background.
    EXPECT_EQ(e.DrawPreview(0).image.at(5, 20), toPixel(kBackgroundColor));

    // Short and narrow: the red line ends with the strata, the blank field
    // below it stays blank.
    e.setStrata(rowsOf(30, std::vector<Color>(50, kBlue)));
    Preview s = e.DrawPreview(0);
    EXPECT_EQ(s.image.at(30, 49), toPixel(rgb(255, 0, 0)));
    EXPECT_EQ(s.image.at(30, 50), toPixel(kBackgroundColor));
    EXPECT_EQ(s.image.at(30, 248), toPixel(kBackgroundColor));
}

TEST(Strata, SaveEightBitLeavesTheStrataGrey) {
    suitetest::TempDir dir("bandloom-strata");
    common::PlatformRandom rng(2);
    TBandloom e(rng);
    e.setStrata(rowsOf(4, {rgb(255, 0, 0), rgb(0, 0, 255), rgb(10, 200, 30)}));
    const std::string path = dir.file("grey8.bmp");
    std::string error;
    ASSERT_TRUE(e.SaveStrata8(path, &error)) << error;
    // SaveStrata8 turns the strata itself grey with the GrayOf values: 76 for red, 26 for blue,
    // and 3 + 120 + 3 = 126 for rgb(10, 200, 30).
    EXPECT_EQ(e.strata().rows, (std::vector<Color>{rgb(76, 76, 76), rgb(26, 26, 26), rgb(126, 126, 126)}));
    common::Bytes bytes;
    ASSERT_TRUE(common::readFile(path, bytes));
    EXPECT_EQ(bytes[28], 8); // bits per pixel
    common::Image32 img;
    ASSERT_TRUE(common::readBmp(path, img));
    ASSERT_EQ(img.width, 4);
    ASSERT_EQ(img.height, 3);
    // The file reads back as 4 x 3, with the last pixel at grey level 126 on all three channels.
    EXPECT_EQ(img.at(3, 2), common::makeRgb(126, 126, 126));

    const std::string path24 = dir.file("colour24.bmp");
    e.setStrata(rowsOf(2, {rgb(1, 2, 3), rgb(250, 128, 0)}));
    ASSERT_TRUE(e.SaveStrata24(path24, &error)) << error;
    ASSERT_TRUE(common::readBmp(path24, img));
    EXPECT_EQ(img.at(1, 1), common::makeRgb(250, 128, 0));
    // Saving into a missing folder fails, and the error names the file.
    EXPECT_FALSE(e.SaveStrata24("/nonexistent-dir/x.bmp", &error));
    EXPECT_NE(error.find("x.bmp"), std::string::npos);
}

TEST(Strata, LoadKeepsTheWidthAndTakesTheLeftmostPixel) {
    suitetest::TempDir dir("bandloom-strata");
    // Every pixel is rgb(9, 9, 9) except column 0, whose colour changes with the row, so the test
    // can see which pixel each row was taken from.
    common::Image32 pic(7, 50, common::makeRgb(9, 9, 9));
    for (int y = 0; y < 50; ++y)
        pic.at(0, y) = common::makeRgb(y, 100, 200);
    const std::string path = dir.file("fifty.bmp");
    ASSERT_TRUE(common::writeBmp24(path, pic));
    common::PlatformRandom rng(2);
    TBandloom e(rng);
    int h = 0, w = 0;
    ASSERT_TRUE(e.LoadStrata(path, h, w));
    EXPECT_EQ(h, 50);
    EXPECT_EQ(w, 20); // no strata before
    EXPECT_EQ(e.StrataWidth(), 20);
    EXPECT_EQ(e.strata().rows[49], rgb(49, 100, 200));
    // With a strata 5 wide already present, the load keeps that width.
    e.setStrata(rowsOf(5, {kRed}));
    ASSERT_TRUE(e.LoadStrata(path, h, w));
    EXPECT_EQ(w, 5);
    const Strata before = e.strata();
    std::string error;
    // A failed load reports an error and leaves the strata as it was.
    EXPECT_FALSE(e.LoadStrata(dir.file("missing.bmp"), h, w, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(e.strata(), before);
}

TEST(Strata, PasteIsCutOrExtendedToTheStrataSize) {
    common::PlatformRandom rng(2);
    TBandloom e(rng);
    common::Image32 pic(3, 4, common::makeRgb(0, 0, 0));
    for (int y = 0; y < 4; ++y)
        pic.at(0, y) = common::makeRgb(10 * y, 0, 0);
    e.PasteStrata(pic);
    // With no strata there is no size to cut to, so the paste leaves it empty.
    EXPECT_TRUE(e.strata().empty()); // nothing to take the size from
    e.setStrata(rowsOf(8, std::vector<Color>(6, kWhite)));
    // A 3 x 4 picture pasted into an 8 x 6 strata keeps the width 8. It takes the leftmost pixel
    // of each of the four rows and fills the two extra rows with black.
    e.PasteStrata(pic);
    EXPECT_EQ(e.StrataWidth(), 8);
    EXPECT_EQ(e.strata().rows, (std::vector<Color>{rgb(0, 0, 0), rgb(10, 0, 0), rgb(20, 0, 0), rgb(30, 0, 0),
                                                   kBlack, kBlack}));
    e.setStrata(rowsOf(8, std::vector<Color>(2, kWhite)));
    e.PasteStrata(pic);
    // Pasting into a strata two rows tall takes only the first two picture rows.
    EXPECT_EQ(e.strata().rows, (std::vector<Color>{rgb(0, 0, 0), rgb(10, 0, 0)}));
    // CopyStrata gives the full 8-pixel width, so column 7 shows the row colour.
    EXPECT_EQ(e.CopyStrata().at(7, 1), common::makeRgb(10, 0, 0));
}
