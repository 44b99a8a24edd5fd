#pragma once
#include <string>
#include <string_view>

namespace platform {

// Numbers in files always carry a dot, whatever locale the process runs under:
// these conversions never consult the C locale.

// As printf "%.*g" with the given significant digits (17 round-trips a double).
std::string FormatDouble(double value, int significantDigits = 17);
// As printf "%.*f".
std::string FormatFixed(double value, int decimals);

// As strtod on the leading part of the text (leading blanks skipped, an optional
// sign, digits with a dot, an exponent): true and the value when a number was
// read, with the count of characters consumed in *used when asked for.
bool ParseDouble(std::string_view text, double& value, size_t* used = nullptr);
// As atof: the leading number, or 0 when the text does not start with one.
double ToDouble(std::string_view text);
// As atoi/strtol base 10 on the leading part, saturating at the int range.
bool ParseInt(std::string_view text, long long& value, size_t* used = nullptr);
int ToInt(std::string_view text);

}  // namespace platform
