/*
 * Tests the number text helpers: fixed, hex, general and pattern formatting, and strict and
 * lenient parsing. Most tests run a table of cases through one function and print the input on
 * failure. The last two tests check that a German locale changes nothing and that formatFixed
 * matches snprintf's "%.*f" over random magnitudes.
 */
#include "common/numtext.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

using namespace common;

TEST(NumText, FixedDecimals) {
    struct Case {
        double v;
        int d;
        const char* out;
    } cases[] = {{1.5, 3, "1.500"},
                 {-1.5, 3, "-1.500"},
                 {0.0005, 3, "0.001"}, // 0.0005 is above half
                 {0.125, 2, "0.12"},
                 {0.375, 2, "0.38"},
                 {-0.0001, 3, "-0.000"},
                 {-0.0, 2, "-0.00"},
                 {128.5, 12, "128.500000000000"},
                 {1e20, 1, "100000000000000000000.0"},
                 {7, 0, "7"}};
    // Ties that are exact in binary round to the even digit (0.125 gives 0.12, 0.375 gives 0.38).
    // A negative value that rounds to zero keeps its minus sign.
    for (const auto& c : cases)
        EXPECT_EQ(formatFixed(c.v, c.d), c.out) << c.v;
}

TEST(NumText, HexDigitsKeepTheLowDigitsWithLeadingZeros) {
    struct Case {
        std::uint64_t v;
        int digits;
        const char* out;
    } cases[] = {{0, 2, "00"},
                 {0xAB, 2, "AB"},
                 {0x1FF, 2, "FF"},
                 {0x12, 4, "0012"},
                 {0xFFFF, 4, "FFFF"},
                 {5, 0, ""},
                 {0xDEADBEEFCAFEF00Dull, 16, "DEADBEEFCAFEF00D"}};
    // Only the lowest digits are kept: 0x1FF with 2 digits gives FF, and 0 digits gives an empty
    // string.
    for (const auto& c : cases)
        EXPECT_EQ(hexDigits(c.v, c.digits), c.out) << c.v;
}

TEST(NumText, GeneralFormBothStyles) {
    // With this style, the cases show signed exponents of at least two digits and exponent form
    // already at 0.00001, which the default writes out in full.
    GeneralStyle vb{-4, 2, true, true};
    struct Case {
        double v;
        int p;
        bool vbStyle;
        const char* out;
    } cases[] = {
        {0, 15, false, "0"},
        {1, 15, false, "1"},
        {-2.5, 15, false, "-2.5"},
        {0.1, 15, false, "0.1"},
        {1.0 / 3, 15, false, "0.333333333333333"},
        {123456789012345, 15, false, "123456789012345"},
        {1e15, 15, false, "1E15"},
        {0.00001, 15, false, "0.00001"},
        {0.000001, 15, false, "1E-6"},
        {1234.5678, 15, false, "1234.5678"},
        {0.1f, 7, false, "0.1"},
        {0.0001, 15, true, "0.0001"},
        {0.00001, 15, true, "1E-05"},
        {1e15, 15, true, "1E+15"},
        {1e7, 7, true, "1E+07"},
        {1234567, 7, true, "1234567"},
        {2.5e-10, 15, true, "2.5E-10"},
    };
    // At precision 15, 123456789012345 fits in full, but 1e15 needs 16 digits and so takes
    // exponent form.
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.v, c.p, c.vbStyle ? vb : GeneralStyle{}), c.out) << c.v;
    GeneralStyle noZero;
    noZero.leadingZero = false;
    EXPECT_EQ(formatGeneral(0.5, 15, noZero), ".5");
}

TEST(NumText, Patterns) {
    struct Case {
        double v;
        const char* pattern;
        const char* out;
    } cases[] = {
        {3, "0.0#", "3.0"},        {3.14159, "0.0#", "3.14"},
        {3.1, "0.0#", "3.1"},      {2.675, "0.0#", "2.68"},
        {-2.675, "0.0#", "-2.68"}, {0.004, "0.0#", "0.0"},
        {-0.004, "0.0#", "0.0"},   {9.999, "0.0#", "10.0"},
        {0.5, "0.0###", "0.5"},    {1.23456789, "0.0#####", "1.234568"},
        {1e-7, "0.0#####", "0.0"}, {12.5, "0", "13"},
        {0.25, "#.##", ".25"},     {123456.5, "0.0#", "123456.5"},
        {1e-300, "0.0#", "0.0"},
    };
    // The pattern gives 2.68 for 2.675 even though that double lies just below 2.675, and -0.004
    // drops its sign when it rounds to zero.
    for (const auto& c : cases)
        EXPECT_EQ(formatPattern(c.v, c.pattern), c.out) << c.v << " " << c.pattern;
}

TEST(NumText, StrictParse) {
    EXPECT_EQ(parseStrict("1.5"), 1.5);
    EXPECT_EQ(parseStrict("  -2 "), -2.0);
    EXPECT_EQ(parseStrict("+3e2"), 300.0);
    EXPECT_EQ(parseStrict(".5"), 0.5);
    EXPECT_EQ(parseStrict("5."), 5.0);
    // Blanks, a sign and a bare point are accepted, while junk, commas, hex, incomplete exponents
    // and the overflowing 1e400 are rejected.
    for (const char* bad : {"", " ", "1,5", "1.5x", "abc", "--1", "+", ".", "1e", "1e+", "0x10", "1e400"})
        EXPECT_FALSE(parseStrict(bad).has_value()) << bad;
    EXPECT_EQ(parseStrictInt(" 42 "), 42);
    EXPECT_EQ(parseStrictInt("-7"), -7);
    for (const char* bad : {"", "4.2", "+-1", "99999999999999999999", "1 2"})
        EXPECT_FALSE(parseStrictInt(bad).has_value()) << bad;
}

TEST(NumText, LenientParseTakesTheLeadingNumber) {
    struct Case {
        const char* in;
        double out;
    } cases[] = {{"12.5abc", 12.5}, {"  -3", -3},  {"abc", 0}, {"", 0},   {"1e3x", 1000},
                 {"1e", 1},         {".5.5", 0.5}, {"-", 0},   {"7,5", 7}};
    // Parsing reads the leading number and gives 0 if there is none. For example, "1e" reads as 1
    // and ".5.5" stops at the second point.
    for (const auto& c : cases)
        EXPECT_EQ(parseLenient(c.in), c.out) << c.in;
}

TEST(NumText, IndependentOfTheLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    // The old locale name is copied first, because a later setlocale call may overwrite the string
    // it returns.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(formatFixed(1.5, 1), "1.5");
    EXPECT_EQ(formatGeneral(0.25), "0.25");
    EXPECT_EQ(parseStrict("0.25"), 0.25);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(NumText, FixedAgreesWithTheCFormatterInTheCLocale) {
    // The C formatter is the reference for "%.Nf"; compare over many magnitudes.
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Values range from -1000 to 1000 in steps of 0.001, scaled by 10^-8 up to 10^4, and are
        // formatted with 0 to 12 decimals.
        double mant = static_cast<double>(x % 2000001) / 1000.0 - 1000.0;
        double v = mant * std::pow(10.0, static_cast<int>(x % 13) - 8);
        int d = static_cast<int>((x >> 20) % 13);
        char buf[128];
        std::snprintf(buf, sizeof buf, "%.*f", d, v);
        ASSERT_EQ(formatFixed(v, d), buf) << v << " " << d;
    }
}
