/*
 * Turns doubles into text in fixed, general and pattern styles, and reads numbers from text either
 * strictly or leniently. General and pattern formatting both start from decimalOf, which takes the
 * digit string and decimal exponent of |v| from std::to_chars scientific output. The formatters
 * then place those digits themselves. On the reading side, parseStrict and parseLenient share the
 * same blank trimming, the numberPrefix scanner and convert, which wraps std::from_chars. Each
 * formatter sends NaN and infinities to nonFinite before doing anything else.
 */
#include "common/numtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace common {

namespace {

std::string nonFinite(double v) {
    // NaN reads as NAN whatever its sign bit; every other value passed here gives INF with the
    // sign of v.
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

// Decimal digits (no leading zeros, at least one digit) and exponent of |v|:
// |v| = 0.d1d2d3... x 10^(exp10 + 1), i.e. d1 is the digit of 10^exp10.
struct Decimal {
    std::string digits;
    int exp10 = 0;
};

// `sig` significant digits, correctly rounded (ties to even on exact ties);
// sig <= 0 gives the shortest form that reads back to the same double.
Decimal decimalOf(double a, int sig) {
    char buf[64];
    std::to_chars_result r =
        sig > 0 ? std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, sig - 1)
                : std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    Decimal d;
    auto e = s.find('e');
    // Callers pass fabs values, so the mantissa holds no sign, and dropping the point leaves only
    // digits.
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.') d.digits += s[i];
    // atoi reads the signed exponent after 'e', so "+03" gives 3 and "-05" gives -5.
    d.exp10 = std::atoi(s.c_str() + e + 1);
    return d;
}

void stripTrailingZeros(std::string& digits) {
    // At least one digit always remains, so a lone "0" survives.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
}

} // namespace

std::string formatFixed(double v, int decimals) {
    if (!std::isfinite(v)) return nonFinite(v);
    // A negative count is treated as zero decimals.
    if (decimals < 0) decimals = 0;
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return nonFinite(v);
    // Exactly what "%.Nf" writes, sign of negative zero included.
    return std::string(buf, r.ptr);
}

std::string formatInt(std::int64_t v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string hexDigits(std::uint64_t v, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Only the low `digits` nibbles are written, and any higher bits of v are dropped; for
    // example, v 0x1F3 with digits 2 gives "F3". digits <= 0 gives "".
    std::string s(static_cast<std::size_t>(std::max(digits, 0)), '0');
    // The string is filled from the right, shifting v by one nibble per character.
    for (std::size_t i = s.size(); i-- > 0; v >>= 4)
        s[i] = kDigits[v & 15];
    return s;
}

std::string formatGeneral(double v, int precision, const GeneralStyle& style) {
    if (!std::isfinite(v)) return nonFinite(v);
    // Both zeros give "0", without a sign or an exponent.
    if (v == 0) return "0";
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    // Precision is clamped to 1..17 before rounding.
    Decimal d = decimalOf(std::fabs(v), precision);
    // Zeros that rounding leaves at the end are dropped, so 1.50 at three digits prints as 1.5.
    stripTrailingZeros(d.digits);
    std::string out = v < 0 ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    // Scientific form is used when the leading digit's exponent reaches the precision or falls
    // below style.minFixedExponent; for example, 123456 at precision 4 has digits "1235" and exp10
    // 5 >= 4, so it prints as 1.235E5 before the style's sign and padding are added.
    if (d.exp10 >= precision || d.exp10 < style.minFixedExponent) {
        out += d.digits[0];
        if (n > 1) {
            out += '.';
            out.append(d.digits, 1);
        }
        out += 'E';
        int e = d.exp10;
        if (e < 0) {
            out += '-';
            e = -e;
        } else if (style.plusInExponent) {
            out += '+';
        }
        std::string ed = std::to_string(e);
        // The exponent is padded with leading zeros up to style.exponentMinDigits.
        while (static_cast<int>(ed.size()) < style.exponentMinDigits)
            ed.insert(ed.begin(), '0');
        out += ed;
        return out;
    }
    // When |v| < 1, -exp10 - 1 zeros follow the point; for example, 0.00123 at precision 3 has
    // exp10 -3, which gives ".00123", with a "0" in front when style.leadingZero is set.
    if (d.exp10 < 0) {
        if (style.leadingZero) out += '0';
        out += '.';
        out.append(static_cast<std::size_t>(-d.exp10 - 1), '0');
        out += d.digits;
    } else if (n <= d.exp10 + 1) {
        out += d.digits;
        out.append(static_cast<std::size_t>(d.exp10 + 1 - n), '0');
    } else {
        out.append(d.digits, 0, static_cast<std::size_t>(d.exp10 + 1));
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(d.exp10 + 1));
    }
    return out;
}

std::string formatPattern(double v, std::string_view pattern) {
    if (!std::isfinite(v)) return nonFinite(v);
    int minInt = 0, minFrac = 0, maxFrac = 0;
    bool inFrac = false;
    // Only '.', '0' and '#' are counted, and '#' counts only after the point; for example,
    // "#,##0.0#" gives minInt 1, minFrac 1 and maxFrac 2.
    for (char c : pattern) {
        if (c == '.') {
            inFrac = true;
        } else if (c == '0') {
            if (inFrac) {
                ++minFrac;
                ++maxFrac;
            } else {
                ++minInt;
            }
        } else if (c == '#') {
            if (inFrac) ++maxFrac;
        }
    }
    // Digits of the shortest decimal form, as a fixed string with maxFrac
    // decimals, rounded half away from zero.
    std::string intPart = "0", fracPart(static_cast<std::size_t>(maxFrac), '0');
    bool negative = v < 0;
    if (v != 0) {
        // Rounding works on the shortest round-trip digits, not on the exact binary value.
        Decimal d = decimalOf(std::fabs(v), 0);
        // Place the digits: position p (0-based) has weight 10^(exp10 - p).
        // Keep digits with weight >= 10^-maxFrac.
        int keep = d.exp10 + 1 + maxFrac; // number of digits kept
        std::string kept;
        bool roundUp = false;
        // keep < 0 means even the first digit lies below the rounding digit, so the value rounds
        // to 0; keep == 0 still checks the first digit, so 0.006 with maxFrac 2 rounds up to 0.01.
        if (keep < 0) {
            kept = "";
        } else {
            if (keep < static_cast<int>(d.digits.size())) {
                roundUp = d.digits[static_cast<std::size_t>(keep)] >= '5';
                kept = d.digits.substr(0, static_cast<std::size_t>(keep));
            } else {
                kept = d.digits + std::string(static_cast<std::size_t>(keep) - d.digits.size(), '0');
            }
        }
        // kept holds the value x 10^maxFrac as an integer string (may be empty = 0).
        if (kept.empty()) kept = "0";
        if (roundUp) {
            int i = static_cast<int>(kept.size()) - 1;
            while (i >= 0) {
                if (kept[static_cast<std::size_t>(i)] == '9') {
                    kept[static_cast<std::size_t>(i)] = '0';
                    --i;
                } else {
                    ++kept[static_cast<std::size_t>(i)];
                    break;
                }
            }
            // A carry out of the top digit adds a new one, so "99" becomes "100".
            if (i < 0) kept.insert(kept.begin(), '1');
        }
        if (static_cast<int>(kept.size()) <= maxFrac)
            kept.insert(kept.begin(), static_cast<std::size_t>(maxFrac + 1) - kept.size(), '0');
        intPart = kept.substr(0, kept.size() - static_cast<std::size_t>(maxFrac));
        fracPart = kept.substr(kept.size() - static_cast<std::size_t>(maxFrac));
        auto nz = intPart.find_first_not_of('0');
        intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    }
    // Fraction zeros are trimmed only down to the count of '0's after the point.
    while (static_cast<int>(fracPart.size()) > minFrac && fracPart.back() == '0')
        fracPart.pop_back();
    // Without a required integer digit, the lone integer 0 is dropped, so 0.5 with "#.#" gives
    // ".5".
    if (intPart == "0" && minInt == 0 && !fracPart.empty()) intPart.clear();
    while (static_cast<int>(intPart.size()) < minInt)
        intPart.insert(intPart.begin(), '0');
    // When every printed digit is zero, the minus sign is dropped, so -0.001 with "0.0" gives
    // "0.0".
    bool isZero = intPart.find_first_not_of('0') == std::string::npos &&
                  fracPart.find_first_not_of('0') == std::string::npos;
    std::string out = (negative && !isZero) ? "-" : "";
    out += intPart;
    if (!fracPart.empty()) out += "." + fracPart;
    // An empty result, such as 0 with the pattern "#", gives "0".
    if (out.empty() || out == "-") out = "0";
    return out;
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && isBlank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back()))
        t.remove_suffix(1);
    return t;
}

// Length of the longest prefix of t that is a decimal number (sign, digits,
// optional fraction, optional exponent); 0 when there is none.
std::size_t numberPrefix(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0) return 0;
    // An exponent counts only when at least one digit follows it, so for "1e" and "1e+" the prefix
    // stays at 1; "12.5e3x" gives 6, and "." alone gives 0.
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        std::size_t k = j;
        while (k < t.size() && t[k] >= '0' && t[k] <= '9')
            ++k;
        if (k > j) i = k;
    }
    return i;
}

std::optional<double> convert(std::string_view num) {
    // std::from_chars rejects a leading '+', so one is removed here.
    if (!num.empty() && num.front() == '+') num.remove_prefix(1);
    double v = 0;
    auto r = std::from_chars(num.data(), num.data() + num.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as 0; overflow is not a number we can hold.
        bool neg = !num.empty() && num.front() == '-';
        auto e = num.find_first_of("eE");
        // Out of range with a minus after the exponent mark is taken as underflow and gives a zero
        // with the number's sign; any other out-of-range result is refused.
        if (e != std::string_view::npos && num.find('-', e) != std::string_view::npos)
            return neg ? -0.0 : 0.0;
        return std::nullopt;
    }
    // The whole number must be consumed.
    if (r.ec != std::errc() || r.ptr != num.data() + num.size()) return std::nullopt;
    return v;
}

} // namespace

std::optional<double> parseStrict(std::string_view text) {
    std::string_view t = trimmed(text);
    if (t.empty()) return std::nullopt;
    // The whole trimmed text must be one number, so "1e", "inf" and "1 2" are all refused.
    if (numberPrefix(t) != t.size()) return std::nullopt;
    return convert(t);
}

std::optional<std::int64_t> parseStrictInt(std::string_view text) {
    std::string_view t = trimmed(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    // Only one sign is allowed: a second '+' is refused, and so is a '-' anywhere in text that
    // also holds a '+', such as "+-5".
    if (t.empty() || t.front() == '+' || (t.front() == '-' && text.find('+') != std::string_view::npos))
        return std::nullopt;
    std::int64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // Fractions, trailing text and values outside int64 all give no result.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

// Leading blanks are skipped, the longest number prefix is read, and anything after it is ignored;
// for example, "  42abc" gives 42, and text with no number, or an overflowing one such as "1e999",
// gives 0.
double parseLenient(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    std::size_t n = numberPrefix(text);
    if (n == 0) return 0;
    auto v = convert(text.substr(0, n));
    return v ? *v : 0;
}

} // namespace common
