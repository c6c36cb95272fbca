// Number text that never depends on the user's locale: '.' is always the
// decimal separator. Use these for every number written to files, scripts
// and labels.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// Fixed decimals, exactly as "%.3f" writes them: formatFixed(1.5, 3) == "1.500",
// formatFixed(-0.0001, 3) == "-0.000". Rounds the exact binary value to
// nearest (ties to even). NaN/inf give "NAN"/"INF"/"-INF".
std::string formatFixed(double v, int decimals);

// Integer text (decimal, '-' for negatives).
std::string formatInt(std::int64_t v);

// The low `digits` hexadecimal digits of v, upper case, with leading zeros
// ("00FF" for 255 in four).
std::string hexDigits(std::uint64_t v, int digits);

// The general number-to-text form: at most `precision` significant digits,
// trailing zeros removed, no decimal point for whole numbers, and an
// exponent form for very small or large magnitudes.
struct GeneralStyle {
    // Scientific when the decimal exponent is >= precision, or when the
    // magnitude is below 10^minFixedExponent.
    int minFixedExponent = -5;   // 0.00001 stays fixed, 0.000001 -> "1E-6"
    int exponentMinDigits = 1;   // 2 gives "1E-06"
    bool plusInExponent = false; // "1E15" (true gives "1E+15")
    bool leadingZero = true;     // "0.5" (false gives ".5")
};
// Default style (the form-based programs' settings files): up to 15 digits,
// "0.00001", "1E-6", "1E15", "0.5". A runtime that writes "1E-05" and
// "1E+15" and switches at 0.0001 uses {-4, 2, true, true}.
std::string formatGeneral(double v, int precision = 15, const GeneralStyle& style = {});

// Pattern form of the kind "0.0#", "0.0###", "0.0#####", "0", "0.00", "#0.0":
// the count of '0' after the point is the minimum of decimals, '0' plus '#'
// the maximum; at least one digit before the point when the pattern has a '0'
// there. The value's shortest decimal form is rounded half away from zero
// (2.675 -> "2.68" with "0.0#"). "-0" is never produced.
std::string formatPattern(double v, std::string_view pattern);

// Strict parse for typed entries: optional blanks around, optional sign,
// digits with an optional '.' fraction and optional exponent. Nothing else.
std::optional<double> parseStrict(std::string_view text);
// Strict integer parse (optional blanks and sign, decimal digits only, fits int64).
std::optional<std::int64_t> parseStrictInt(std::string_view text);

// Lenient leading-number parse: leading blanks skipped, then the longest
// prefix that reads as a number (sign, digits, '.', exponent); anything
// that is not a number gives 0.
double parseLenient(std::string_view text);

} // namespace common
