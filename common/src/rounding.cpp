/*
 * Turns doubles into int64 or int by rounding half to even, or by truncation, saturating at the
 * type's limits and sending NaN to 0. mulDiv computes a * b / c in 64 bits, rounding halves away
 * from zero.
 */
#include "common/rounding.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace common {

namespace {
std::int64_t clampToInt64(double r) {
    if (std::isnan(r)) return 0;
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}
} // namespace

// The rounding mode is read once, when the object is built.
HalfEvenRounder::HalfEvenRounder() : nearest_(std::fegetround() == FE_TONEAREST) {}

std::int64_t HalfEvenRounder::operator()(double v) const {
    // nearbyint follows the current rounding mode; the suite never changes
    // it from the default round-to-nearest-even, but be explicit anyway.
    double r;
    if (nearest_) {
        r = std::nearbyint(v);
    } else {
        r = std::round(v);
        // Exact halves take the even neighbour: 2.5 gives 2 * round(1.25) = 2, and 3.5 gives 2 *
        // round(1.75) = 4.
        if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
    }
    return clampToInt64(r);
}

std::int64_t roundHalfEven(double v) {
    return HalfEvenRounder()(v);
}

int roundToInt(double v) {
    const std::int64_t r = roundHalfEven(v);
    if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

std::int64_t truncate(double v) {
    return clampToInt64(std::trunc(v));
}

std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    // -1 marks both a zero divisor and an overflow, but it is also a real result, as in mulDiv(-1,
    // 1, 1).
    if (c == 0) return -1;
    std::int64_t num = static_cast<std::int64_t>(a) * b;
    bool negative = (num < 0) != (c < 0);
    std::uint64_t n = num < 0 ? static_cast<std::uint64_t>(-num) : static_cast<std::uint64_t>(num);
    std::uint64_t d =
        c < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(c)) : static_cast<std::uint64_t>(c);
    // Adding half the divisor before dividing rounds magnitudes half up; for example, (7, 1, 2)
    // gives (7 + 1) / 2 = 4, and (-7, 1, 2) gives -4.
    std::uint64_t q = (n + d / 2) / d; // halves away from zero
    if (q > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return -1;
    return negative ? -static_cast<std::int32_t>(q) : static_cast<std::int32_t>(q);
}

} // namespace common
