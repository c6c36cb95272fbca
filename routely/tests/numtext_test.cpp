/*
 * Pins the exact text each number formatter gives for chosen values, so any change in rounding,
 * exponent or padding rules fails here.
 */
#include "routely/numtext.h"

#include <gtest/gtest.h>

using namespace routely;

TEST(NumText, PlainFineAndLineValueTexts) {
    struct Case {
        double v;
        const char* plain;
        const char* fine;
        const char* line;
    };
    // The plain form switches to exponent notation between 0.0001 and 0.00001, and the fine form
    // rounds -4E-07 to 0.0 with no sign. A line value puts a space before a value that is not
    // negative, where the minus sign would go, and always ends in one space.
    const Case cases[] = {
        {1, "1", "1.0", " 1 "},
        {0, "0", "0.0", " 0 "},
        {-1000, "-1000", "-1000.0", "-1000 "},
        {12.5, "12.5", "12.5", " 12.5 "},
        {0.5, "0.5", "0.5", " 0.5 "},
        {0.00001, "1E-05", "0.00001", " 1E-05 "},
        {0.0001, "0.0001", "0.0001", " 0.0001 "},
        {1.0 / 3, "0.333333333333333", "0.333333", " 0.333333333333333 "},
        {1e15, "1E+15", "1000000000000000.0", " 1E+15 "},
        {-0.0000004, "-4E-07", "0.0", "-4E-07 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plainText(c.v), c.plain) << c.v;
        EXPECT_EQ(fineText(c.v), c.fine) << c.v;
        EXPECT_EQ(lineValue(c.v), c.line) << c.v;
    }
}

// Singles give at most seven significant digits, so 12345678 becomes 1.234568E+07.
TEST(NumText, SinglesKeepSevenDigits) {
    EXPECT_EQ(plainTextSingle(1.414f), "1.414");
    EXPECT_EQ(plainTextSingle(-15.0f), "-15");
    EXPECT_EQ(plainTextSingle(1234567.0f), "1234567");
    EXPECT_EQ(plainTextSingle(12345678.0f), "1.234568E+07");
    EXPECT_EQ(lineValueSingle(-1000.0f), "-1000 ");
    EXPECT_EQ(format4(2.0), "2.0");
    EXPECT_EQ(format4(1.43318), "1.4332");
    EXPECT_EQ(format2(-0.001), "0.0");
}
