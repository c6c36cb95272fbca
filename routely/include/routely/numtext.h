// Number texts of Routely's files, scripts and labels. They follow the
// runtime Routely was first written for: '.' always, at most 7 significant
// digits for singles and 15 for doubles, exponents such as "1E-05".
#pragma once
#include <string>

namespace routely {

// Plain number text of a double ("12.5", "-1000", "1E-05").
std::string plainText(double v);
// Plain number text of a single-precision value (7 significant digits).
std::string plainTextSingle(float v);
// Fine number text: "0.0#####".
std::string fineText(double v);
// "0.0###" and "0.0#".
std::string format4(double v);
std::string format2(double v);
// A number written alone on a line of the path file: a blank before it when
// it is not negative, and one blank after it (" 1 ", "-1000 ").
std::string lineValue(double v);
std::string lineValueSingle(float v);

} // namespace routely
