#pragma once
// Number texts as the tool windows show them, with the user's decimal mark.
#include <string>

namespace toolkit {

enum class NumberFormat { Fixed, General };

// Fixed: `digits` decimals, unless the integer part needs more than
// `precision` digits, when the scientific form is used. General: the shortest
// text of at most `precision` significant digits, scientific when the
// exponent is below -5 or at least `precision`, with at least `digits`
// exponent digits. NaN and infinities read "NAN", "INF" and "-INF".
std::string FloatToStrF(double value, NumberFormat format, int precision, int digits);
// The same with the given decimal mark in place of the user's.
std::string FloatToStrF(double value, NumberFormat format, int precision, int digits, char mark);

// The user's decimal mark.
char UserDecimalMark();

}  // namespace toolkit

namespace toolkit {

// A number the user typed: the whole text (blanks around it allowed) with the
// user's decimal mark or a dot; false when it is not a number.
bool ReadUserNumber(const std::string& text, double& value);

}  // namespace toolkit
