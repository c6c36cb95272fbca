/*
 * Checks text decoding. Input that is valid UTF-8 is kept as it is; anything else is read as
 * Windows-1252 and converted, with the chosen encoding reported through the pointer. Malformed
 * sequences fail validation. Converting to Windows-1252 and back is lossless for bytes of that
 * code page.
 */
#include "common/textenc.h"

#include <gtest/gtest.h>

using namespace common;

TEST(TextEncoding, DetectsUtf8ElseWindows1252) {
    TextEncoding e;
    EXPECT_EQ(decodeText("Gr\xC3\xBC\xC3\x9F"
                         "e",
                         &e),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    EXPECT_EQ(e, TextEncoding::Utf8);
    EXPECT_EQ(decodeText("Gr\xFC\xDF"
                         "e \x80",
                         &e),
              "Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x82\xAC");
    EXPECT_EQ(e, TextEncoding::Windows1252);
    // The three leading bytes are dropped from the result, leaving only "ok".
    EXPECT_EQ(decodeText("\xEF\xBB\xBFok", &e), "ok");
}

TEST(TextEncoding, RejectsMalformedUtf8) {
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
    EXPECT_TRUE(isValidUtf8("plain \xE2\x82\xAC"));
}

TEST(TextEncoding, RoundTripsThroughWindows1252) {
    std::string cp = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF \x80 \x9F";
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(cp)), cp);
    // A character with no place in the code page comes out as a single '?'.
    EXPECT_EQ(utf8ToCp1252("\xE4\xB8\xAD"), "?"); // not in the code page
}
