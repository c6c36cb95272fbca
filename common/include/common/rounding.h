// Whole-number rounding rules used across the suite.
#pragma once
#include <cstdint>

namespace common {

// Nearest integer, ties to the even one (the default rounding of the suite).
// Values outside the int64 range are clamped.
std::int64_t roundHalfEven(double v);

// roundHalfEven for many values: the floating-point environment's rounding
// mode is looked at once, when the rounder is made.
class HalfEvenRounder {
  public:
    HalfEvenRounder();
    std::int64_t operator()(double v) const;

  private:
    bool nearest_;
};

// The same, clamped to the int range: a real value from outside (a file, a
// box) becomes a grid position or a count without overflow. NaN gives 0.
int roundToInt(double v);

// Truncation toward zero, clamped to the int64 range; NaN gives 0.
std::int64_t truncate(double v);

// a * b / c computed in 64 bits and rounded half away from zero, as the
// platform's MulDiv does. Returns -1 when c is 0 or the result does not fit
// into 32 bits (the platform's failure value).
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

} // namespace common
