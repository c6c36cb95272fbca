/*
 * Converts text between Windows-1252 and UTF-8 and checks whether bytes are valid UTF-8. One table
 * of the 0x80..0x9F code page slots serves both directions. decodeText drops a UTF-8 byte order
 * mark and keeps valid UTF-8 as it is; otherwise it treats the bytes as Windows-1252. encodeText
 * either copies UTF-8 or maps it back to single bytes. The encoder accepts any input: what it
 * cannot map becomes '?'.
 */
#include "common/textenc.h"

#include <cstdint>

namespace common {

namespace {
// Windows-1252 bytes 0x80..0x9F; 0 where the code page leaves a hole.
constexpr std::uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A code point becomes one to four bytes with no range checks; for example, 0xE9 gives 0xC3 0xA9.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
} // namespace

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int n;
        std::uint32_t cp;
        // The lead byte's high bits give the number of continuation bytes; a lone continuation
        // byte, or a byte from 0xF8 up, is rejected.
        if ((c & 0xE0) == 0xC0)
            n = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            n = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            n = 3, cp = c & 0x07;
        else
            return false;
        for (int k = 1; k <= n; ++k) {
            // A sequence cut short by the end of the text is invalid.
            if (i + k >= s.size()) return false;
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            appendUtf8(out, kHigh[c - 0x80] ? kHigh[c - 0x80] : c);
        else
            appendUtf8(out, c);
    }
    return out;
}

std::string utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = c;
        int n = 0;
        // The sequence is not checked. A continuation byte met as a lead keeps its own value, and
        // a sequence cut off at the end uses only the bytes present.
        if (c >= 0xF0)
            n = 3, cp = c & 0x07;
        else if (c >= 0xE0)
            n = 2, cp = c & 0x0F;
        else if (c >= 0xC0)
            n = 1, cp = c & 0x1F;
        for (int k = 1; k <= n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        // i may step past the end, and that ends the loop.
        i += static_cast<std::size_t>(n) + 1;
        // ASCII and U+00A0..U+00FF pass through as one byte of the same value.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        // Code points that neither the table nor the range above covers become '?'.
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] == cp && cp != 0) mapped = static_cast<char>(0x80 + k);
        if (cp >= 0x80 && cp < 0xA0) {
            // A C1 control that the code page leaves undefined maps to itself.
            if (kHigh[cp - 0x80] == 0) mapped = static_cast<char>(cp);
        }
        out += mapped;
    }
    return out;
}

std::string decodeText(std::string_view bytes, TextEncoding* detected) {
    // The mark is dropped, and encodeText never writes one back.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // Pure ASCII is valid UTF-8, so it is reported as Utf8.
    if (isValidUtf8(bytes)) {
        if (detected) *detected = TextEncoding::Utf8;
        return std::string(bytes);
    }
    if (detected) *detected = TextEncoding::Windows1252;
    return cp1252ToUtf8(bytes);
}

std::string encodeText(std::string_view utf8, TextEncoding enc) {
    return enc == TextEncoding::Utf8 ? std::string(utf8) : utf8ToCp1252(utf8);
}

} // namespace common
