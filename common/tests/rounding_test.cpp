/*
 * Checks the rounding helpers. roundHalfEven sends exact halves to the even integer, clamps values
 * beyond the int64 range to its limits and turns NaN into 0. truncate cuts toward zero. mulDiv
 * rounds halves away from zero and returns -1 when the divisor is zero or the quotient does not
 * fit in 32 bits.
 */
#include "common/rounding.h"

#include <gtest/gtest.h>
#include <limits>

using namespace common;

TEST(Rounding, HalfEvenTiesGoToTheEvenNeighbour) {
    struct Case {
        double in;
        std::int64_t out;
    } cases[] = {{0.5, 0},       {1.5, 2},       {2.5, 2},     {-0.5, 0},    {-1.5, -2}, {-2.5, -2},
                 {2.4999999, 2}, {2.5000001, 3}, {127.5, 128}, {128.5, 128}, {-7.2, -7}};
    // 2.4999999 and 2.5000001 sit just off the tie, so they go to the nearer integer, while 127.5
    // and 128.5 are exact ties and both land on 128.
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(Rounding, OutOfRangeAndNaNAreClamped) {
    EXPECT_EQ(roundHalfEven(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(roundHalfEven(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(roundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(truncate(-2.9), -2);
    EXPECT_EQ(truncate(2.9), 2);
}

TEST(Rounding, MulDivRoundsHalvesAwayFromZeroWithoutOverflow) {
    struct Case {
        std::int32_t a, b, c, out;
    } cases[] = {
        {5, 1, 2, 3},   // 2.5 -> 3
        {-5, 1, 2, -3}, // -2.5 -> -3
        {5, -1, 2, -3},
        {7, 1, 2, 4}, // 3.5 -> 4 (not even)
        {65535, 100, 65535, 100},
        {32768, 100, 65535, 50},        // 50.0007 -> 50
        {2000000000, 3, 4, 1500000000}, // product overflows 32 bits, result fits
        {1, 1, 0, -1},                  // division by zero
        {2000000000, 2, 1, -1},         // result does not fit
    };
    // 32768 * 100 / 65535 is 3276800 / 65535, a little over 50, so it stays at 50; only exact
    // halves move away from zero.
    for (const auto& c : cases)
        EXPECT_EQ(mulDiv(c.a, c.b, c.c), c.out) << c.a << "*" << c.b << "/" << c.c;
}
