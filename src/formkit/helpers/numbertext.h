#pragma once
// Numbers as the dialogs of the library show them and read them back: in the
// user's notation (QLocale), with the fixed, grouped and general formats the
// forms share, and a reader that says whether the text was a number at all.

#include <QString>

class QWidget;

namespace formkit {

// The value rounded to `precision` significant digits and written with exactly
// `digits` decimals, no grouping; a value with more than `precision` digits
// before the point is written in exponent notation.
QString FixedText(double value, int precision, int digits);
// As FixedText, with the thousands grouped.
QString GroupedText(double value, int precision, int digits);
// The shortest text of up to 15 significant digits.
QString GeneralText(double value);
// The whole text (blanks around it aside) read in the user's notation; false,
// and value untouched, when it is not a number.
bool ParseNumber(QString const& text, double& value);
// The box a form shows for a typed text that is not a number; the caption and
// the text come from the library's message table (section "Global").
void ShowNotANumber(QWidget* owner, QString const& text);

}  // namespace formkit
