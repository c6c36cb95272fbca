/*
 * Tests the noise, pixelize, histogram stretch and posterize filters, each with its apply and
 * preview functions, against a Heightfield filled with a known pattern or a flat level. Apply
 * functions rewrite the 16-bit heights and their statistics. Preview functions paint only the
 * matching 8-bit preview and leave the heights alone. Each run reports progress once per column
 * through a common::Progress callback and checks that object's stop flag between columns. The
 * checks also show that settings are read again for every point, so a slider moved during a run
 * takes effect in that run.
 */
#include "filters.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <set>

using namespace reliefbench;

namespace {

// Settings that change after a number of reads, as a slider moved mid-run.
struct MovingSettings : FilterSettings {
    // Read counter, bumped by the const now(), which is why it is mutable.
    mutable int reads = 0;
    int switchAfter = 0;
    FixedSettings before, after;
    // The first switchAfter reads return `before` and later reads return `after`. With switchAfter
    // = 257, reads 1 to 257 see `before` and read 258 is the first to see `after`.
    const FilterSettings& now() const { return ++reads > switchAfter ? after : before; }
    int noiseAmount() const override { return now().noiseAmount(); }
    int pixelRows() const override { return now().pixelRows(); }
    int pixelColumns() const override { return now().pixelColumns(); }
    int bitDepth() const override { return now().bitDepth(); }
};

// The callback captures `seen` by reference, so the vector must outlive every run that is given
// this Progress.
common::Progress recorder(std::vector<int>& seen) {
    return common::Progress{[&seen](int v) { seen.push_back(v); }};
}

// rbtest::fill also calls maxmin, so highest() and lowest() already match the pattern.
Heightfield patterned() {
    Heightfield hf;
    rbtest::fill(hf, rbtest::pattern);
    return hf;
}

} // namespace

TEST(Noise, AmountZeroChangesNothing) {
    Heightfield hf = patterned();
    const auto before = hf.heights();
    common::PlatformRandom rng(12345);
    // A default FixedSettings has noise amount 0, so every point gets a zero offset.
    applyNoise(hf, FixedSettings{}, rng, {});
    EXPECT_EQ(hf.heights(), before);
    // The replace flag is raised even though no height changed.
    EXPECT_TRUE(hf.replaceFlag());
}

TEST(Noise, OffsetsStayWithinTheSpanAndRepeatWithTheSeed) {
    // The span grows with the amount. At 50% of 65535 the range is 32768 and half of it is 16384,
    // and at 100% of 255 the half is 128.
    EXPECT_EQ(noiseSpan(50, 65535).range, 32768);
    EXPECT_EQ(noiseSpan(50, 65535).half, 16384);
    EXPECT_EQ(noiseSpan(100, 65535).half, 32768);
    EXPECT_EQ(noiseSpan(100, 255).half, 128);
    for (int amount : {50, 100}) {
        SCOPED_TRACE(amount);
        Heightfield hf;
        blankTerrain(hf, 32768);
        FixedSettings s;
        s.amount = amount;
        common::PlatformRandom rng(42);
        applyNoise(hf, s, rng, {});
        const NoiseSpan n = noiseSpan(amount, 65535);
        int lo = 65535, hi = 0;
        for (std::uint16_t v : hf.heights()) {
            lo = std::min<int>(lo, v);
            hi = std::max<int>(hi, v);
        }
        // Offsets run from -half to range-1-half around the start level. At amount 50 that is
        // 16384 to 49151.
        EXPECT_GE(lo, 32768 - n.half);
        EXPECT_LE(hi, 32768 + n.range - 1 - n.half);
        // At amount 50 this bound is 24576, so the lowest offset must reach past half of the
        // downward span.
        EXPECT_LT(lo, 32768 - n.half / 2); // the offsets really spread
        // applyNoise must leave the statistics equal to the true extremes of the new heights.
        EXPECT_EQ(hf.highest(), hi);
        EXPECT_EQ(hf.lowest(), lo);

        // The same seed on a fresh field must give an identical result, point for point.
        Heightfield again;
        blankTerrain(again, 32768);
        common::PlatformRandom rng2(42);
        applyNoise(again, s, rng2, {});
        EXPECT_EQ(again.heights(), hf.heights());
    }
}

// Every point but one starts at the maximum, and at amount 100 the offsets can be large in both
// directions.
TEST(Noise, ClampsAtTheEnds) {
    Heightfield hf;
    blankTerrain(hf, 65535);
    hf.setHeight(0, 0, 0);
    FixedSettings s;
    s.amount = 100;
    common::PlatformRandom rng(7);
    applyNoise(hf, s, rng, {});
    // If upward offsets from 65535 wrapped instead of saturating, the top could no longer be
    // exactly 65535.
    EXPECT_EQ(hf.highest(), 65535);
}

TEST(Noise, PreviewWorksOnGreyLevelsAndLeavesHeights) {
    Heightfield hf;
    // 128 * 256 = 32768, which the picture shows as grey level 128.
    blankTerrain(hf, 128 * 256);
    FixedSettings s;
    s.amount = 100;
    common::PlatformRandom rng(9);
    std::vector<int> seen;
    previewNoise(hf, s, rng, recorder(seen));
    std::set<int> greys;
    // Samples preview coordinates 0 to 128 on both axes.
    for (int x = 0; x <= 128; ++x)
        for (int y = 0; y <= 128; ++y)
            greys.insert(common::greenOf(hf.preview(PreviewId::Noise).at(x, y)));
    EXPECT_GE(*greys.begin(), 0);
    // The preview uses the 8-bit span, whose half is 128, so greys lie between 0 and 254.
    EXPECT_LE(*greys.rbegin(), 128 + 255 - 1 - 128);
    EXPECT_GT(greys.size(), 100u);
    EXPECT_EQ(hf.height(10, 10), 128 * 256);
    EXPECT_EQ(hf.highest(), 128 * 256);
    // One progress value per preview column, 129 in all. Column 64 gives muldiv(64, 100, 128) =
    // 50.
    ASSERT_EQ(seen.size(), 129u);
    EXPECT_EQ(seen[64], 50);
    EXPECT_EQ(seen.back(), 100);
}

TEST(Pixelize, OneByOneChangesNothing) {
    Heightfield hf = patterned();
    const auto before = hf.heights();
    // The default block is 1 x 1, so every point copies itself.
    applyPixelize(hf, FixedSettings{}, {});
    EXPECT_EQ(hf.heights(), before);
}

TEST(Pixelize, ThirtyTwoBlocksAndTheEdges) {
    Heightfield hf = patterned();
    FixedSettings s;
    s.rows = s.columns = 32;
    std::vector<int> seen;
    applyPixelize(hf, s, recorder(seen));
    // Each point takes the height of the top-left corner of its 32 x 32 block. For example (255,
    // 255) lies in the block that starts at (224, 224).
    struct Case {
        int x, y, fromX, fromY;
    } cases[] = {
        {0, 0, 0, 0},         {31, 31, 0, 0},    {32, 31, 32, 0},    {255, 255, 224, 224},
        {256, 0, 256, 0},     {256, 31, 256, 0}, {256, 32, 256, 32}, // one point wide at x = 256
        {0, 256, 0, 256},     {31, 256, 0, 256}, {40, 256, 32, 256}, // one point tall at y = 256
        {256, 256, 256, 256},                                        // the corner keeps its own height
    };
    for (const Case& c : cases)
        EXPECT_EQ(hf.height(c.x, c.y), rbtest::pattern(c.fromX, c.fromY)) << c.x << "," << c.y;
    // The picture shows the copied height's top byte as grey.
    EXPECT_EQ(hf.picture().at(31, 31), greyPixel(static_cast<std::uint8_t>(rbtest::pattern(0, 0) >> 8)));
    // The preview is half-size, so preview (15, 15) samples picture (30, 30), and that point lies
    // in the same block as (31, 31).
    EXPECT_EQ(hf.preview(PreviewId::Pixelize).at(15, 15), hf.picture().at(31, 31));
    EXPECT_TRUE(hf.replaceFlag());
    ASSERT_EQ(seen.size(), 257u);
    EXPECT_EQ(seen.back(), 100); // muldiv(256, 100, 257) = 99.6 -> 100
}

TEST(Pixelize, PreviewSamplesThePictureAtFullResolutionBlocks) {
    Heightfield hf = patterned();
    FixedSettings s;
    s.rows = 3;
    s.columns = 5;
    // Five columns wide and three rows tall.
    previewPixelize(hf, s, {});
    // Preview (3, 2) = picture (6 - 6 mod 5, 4 - 4 mod 3) = (5, 3).
    EXPECT_EQ(hf.preview(PreviewId::Pixelize).at(3, 2), hf.picture().at(5, 3));
    // Preview (128, 128) doubles to picture (256, 256). Snapping gives 256 - 256 mod 5 = 255 and
    // 256 - 256 mod 3 = 255.
    EXPECT_EQ(hf.preview(PreviewId::Pixelize).at(128, 128), hf.picture().at(255, 255));
    // The preview must leave the heights as they were.
    EXPECT_EQ(hf.height(6, 4), rbtest::pattern(6, 4));
}

TEST(Stretch, MapsLowestToZeroAndHighestToFull) {
    Heightfield hf;
    blankTerrain(hf, 1500);
    hf.setHeight(0, 0, 1000);
    hf.setHeight(1, 0, 2000);
    // setHeight alone does not refresh the statistics. Stretch maps from lowest (1000) to highest
    // (2000), so they are recomputed here.
    hf.maxmin();
    previewStretch(hf, {});
    EXPECT_EQ(common::greenOf(hf.preview(PreviewId::Stretch).at(0, 0)), 0);
    // Preview (1, 1) reads height 1500 at picture (2, 2), half-way through the range, which gives
    // 32768 and grey 128.
    EXPECT_EQ(common::greenOf(hf.preview(PreviewId::Stretch).at(1, 1)), 32768 >> 8);
    EXPECT_EQ(hf.height(0, 0), 1000);
    std::vector<int> seen;
    EXPECT_TRUE(applyStretch(hf, recorder(seen)));
    EXPECT_EQ(hf.height(0, 0), 0);
    EXPECT_EQ(hf.height(1, 0), 65535);
    EXPECT_EQ(hf.height(5, 5), 32768); // muldiv(500, 65535, 1000) = 32767.5 -> 32768
    EXPECT_EQ(hf.lowest(), 0);
    EXPECT_EQ(hf.highest(), 65535);
    // Unlike noise and pixelize, the stretch does not raise the replace flag.
    EXPECT_FALSE(hf.replaceFlag());
    ASSERT_EQ(seen.size(), 257u);
    EXPECT_EQ(seen.front(), 0);
}

TEST(Stretch, FlatFieldIsLeftAlone) {
    Heightfield hf;
    blankTerrain(hf, 4000);
    std::vector<int> seen;
    // With lowest equal to highest there is no range to divide by. Both calls return false without
    // reporting any progress.
    EXPECT_FALSE(previewStretch(hf, recorder(seen)));
    EXPECT_FALSE(applyStretch(hf, recorder(seen)));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(hf.height(3, 3), 4000);
    // The preview still shows the plain level, 4000 >> 8 = 15.
    EXPECT_EQ(hf.preview(PreviewId::Stretch).at(3, 3), greyPixel(4000 >> 8));
}

TEST(Posterize, KeepsTheTopBits) {
    struct Case {
        int depth;
        std::uint16_t in, out;
    } cases[] = {
        {1, 0x7FFF, 0},       {1, 0x8000, 0x8000},  {1, 0xFFFF, 0x8000},
        {15, 0xFFFF, 0xFFFE}, {15, 0x1235, 0x1234}, {8, 0x12FF, 0x1200},
    };
    for (const Case& c : cases) {
        Heightfield hf;
        blankTerrain(hf, c.in);
        FixedSettings s;
        s.depth = c.depth;
        applyPosterize(hf, s, {});
        EXPECT_EQ(hf.height(100, 200), c.out) << c.depth << " " << c.in;
        // Posterize recomputes the statistics, so highest() follows the new flat level.
        EXPECT_EQ(hf.highest(), c.out);
    }
    Heightfield hf = patterned();
    FixedSettings s;
    s.depth = 1;
    std::vector<int> seen;
    applyPosterize(hf, s, recorder(seen));
    for (std::uint16_t v : hf.heights())
        ASSERT_TRUE(v == 0 || v == 32768);
    EXPECT_FALSE(hf.replaceFlag());
    ASSERT_EQ(seen.size(), 257u);
    // Progress here is muldiv(x, 100, 256): 128 gives 50 and column 256 gives 100.
    EXPECT_EQ(seen[128], 50); // muldiv(x, 100, 256)
    EXPECT_EQ(seen.back(), 100);
}

TEST(Posterize, PreviewOfEightBitsOrMoreShowsTheSameGrey) {
    Heightfield hf = patterned();
    FixedSettings s;
    s.depth = 8;
    previewPosterize(hf, s, {});
    // The picture already holds only the top 8 bits, so depth 8 changes nothing. Preview (7, 9)
    // samples picture (14, 18).
    EXPECT_EQ(hf.preview(PreviewId::Posterize).at(7, 9), hf.picture().at(14, 18));
    s.depth = 2;
    previewPosterize(hf, s, {});
    // At depth 2 the height is masked to its top 2 bits, and its top byte becomes the grey.
    EXPECT_EQ(common::greenOf(hf.preview(PreviewId::Posterize).at(7, 9)),
              (rbtest::pattern(14, 18) >> 14 << 14) >> 8);
}

TEST(Filters, SettingsAreReadAfreshForEveryPoint) {
    // Posterize: the first column at 15 bits, the rest at 1 bit.
    Heightfield hf = patterned();
    MovingSettings s;
    // Posterize reads the depth once per point. The first 257 reads cover column x = 0, and every
    // later point sees depth 1.
    s.switchAfter = 257;
    s.before.depth = 15;
    s.after.depth = 1;
    applyPosterize(hf, s, {});
    EXPECT_EQ(hf.height(0, 100), rbtest::pattern(0, 100) & 0xFFFE);
    EXPECT_EQ(hf.height(1, 100), rbtest::pattern(1, 100) & 0x8000);

    // Pixelize: rows 0..1 with 1 x 1 blocks, then 2 x 2 blocks on the same pass.
    Heightfield p = patterned();
    MovingSettings ps;
    // Pixelize reads both block sizes for every point, so 1028 reads cover 514 points, enough for
    // columns 0 and 1 at 1 x 1.
    ps.switchAfter = 2 * 2 * 257; // two rows, block width and height read per point
    ps.after.rows = ps.after.columns = 2;
    applyPixelize(p, ps, {});
    EXPECT_EQ(p.height(1, 1), rbtest::pattern(1, 1));
    // From x = 2 onward the blocks are 2 x 2, so (3, 3) copies its block corner (2, 2).
    EXPECT_EQ(p.height(3, 3), rbtest::pattern(2, 2));
}

TEST(Filters, StopRequestEndsTheRunButKeepsStatisticsTrue) {
    Heightfield hf = patterned();
    // The stop flag is already set before the run starts. The filter still finishes column 0,
    // which shows that it checks the flag only after a column.
    std::atomic<bool> stop{true};
    FixedSettings s;
    s.depth = 1;
    applyPosterize(hf, s, common::Progress{{}, &stop});
    EXPECT_EQ(hf.height(0, 5), rbtest::pattern(0, 5) & 0x8000); // first column done
    EXPECT_EQ(hf.height(1, 5), rbtest::pattern(1, 5));          // the rest untouched
    // Even after an early stop, the statistics must match the heights that are actually stored.
    EXPECT_EQ(hf.highest(), *std::max_element(hf.heights().begin(), hf.heights().end()));
}
