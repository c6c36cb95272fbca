/*
 * Formats numbers as text for the program. Doubles get general formatting at 15 significant digits
 * and floats at 7, both with a signed two-digit exponent. Fixed patterns give one to six, four or
 * two decimals, and line values are padded with blanks.
 */
#include "routely/numtext.h"

#include "common/numtext.h"

namespace routely {

namespace {

common::GeneralStyle runtimeStyle() {
    common::GeneralStyle s;
    s.minFixedExponent = -4; // 0.0001 stays fixed, 0.00001 gives "1E-05"
    s.exponentMinDigits = 2;
    s.plusInExponent = true;
    s.leadingZero = true;
    return s;
}

std::string withBlanks(const std::string& text) {
    // A non-negative value gets a leading blank where a minus sign would stand, so 2.5 gives " 2.5
    // " and -2.5 gives "-2.5 ", both the same width.
    if (!text.empty() && text[0] == '-') return text + " ";
    return " " + text + " ";
}

} // namespace

std::string plainText(double v) {
    return common::formatGeneral(v, 15, runtimeStyle());
}
std::string plainTextSingle(float v) {
    return common::formatGeneral(static_cast<double>(v), 7, runtimeStyle());
}
std::string fineText(double v) {
    return common::formatPattern(v, "0.0#####");
}
std::string format4(double v) {
    return common::formatPattern(v, "0.0###");
}
std::string format2(double v) {
    return common::formatPattern(v, "0.0#");
}
std::string lineValue(double v) {
    return withBlanks(plainText(v));
}
std::string lineValueSingle(float v) {
    return withBlanks(plainTextSingle(v));
}

} // namespace routely
