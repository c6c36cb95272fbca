/*
 * Checks that PlatformRandom steps its seed by seed * 134775813 + 1, that nextInt and nextReal
 * stay within their ranges, and that clockSeed stays below one day's milliseconds.
 */
#include "common/lcg.h"

#include <gtest/gtest.h>

using namespace common;

TEST(PlatformRandom, SequenceFollowsTheRecurrence) {
    PlatformRandom r(0);
    // seed 0 -> 1 -> 134775814 -> ...
    EXPECT_EQ(r.nextInt(0), 0);
    EXPECT_EQ(r.seed(), 1u);
    // high 32 bits of 134775814 * 100
    EXPECT_EQ(r.nextInt(100), static_cast<std::int32_t>((134775814ull * 100) >> 32));
    EXPECT_EQ(r.seed(), 134775814u);
    // Unsigned arithmetic wraps this step modulo 2^32, and nextReal divides the new seed by 2^32.
    std::uint32_t next = 134775814u * 134775813u + 1u;
    EXPECT_DOUBLE_EQ(r.nextReal(), next / 4294967296.0);
}

TEST(PlatformRandom, DrawsStayInRange) {
    PlatformRandom r(12345);
    for (int i = 0; i < 10000; ++i) {
        int v = r.nextInt(7);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
        double d = r.nextReal();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    // A negative bound yields 0, as a bound of 0 did in the first test.
    EXPECT_EQ(r.nextInt(-5), 0);
}

TEST(PlatformRandom, ClockSeedIsMillisecondsOfTheDay) {
    std::uint32_t s = PlatformRandom::clockSeed();
    EXPECT_LT(s, 24u * 3600u * 1000u);
}
