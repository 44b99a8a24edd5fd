#include "formkit/helpers/filename.h"

#include <cctype>
#include <cstring>

namespace {

bool SameNoCase(char const* a, char const* b, int n) {
  for (int i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

int IsValidFileName(char const* name) {
  if (!name || !*name) return -1;
  constexpr int kMaxLength = 256;
  int firstDot = -1;
  int firstOther = -1;
  int length = 0;
  for (; length < kMaxLength && name[length]; ++length) {
    const auto c = static_cast<signed char>(name[length]);
    if (c == '.') {
      if (firstDot < 0) firstDot = length;
    } else {
      if (firstOther < 0) firstOther = length;
      if (c < 32 || std::strchr("\"*/:<>?\\|", c)) return c;
    }
    if (length == kMaxLength - 1) return -1;
  }
  if (firstOther < 0) return '.';
  if (firstDot == 0) return 0;
  const int base = firstDot < 0 ? length : firstDot;
  if (base == 6 && SameNoCase(name, "CLOCK", 5) && name[5] == '$') return -2;
  if (base == 4 && SameNoCase(name, "COM", 3)) return 42 - static_cast<signed char>(name[3]);
  if (base == 4 && SameNoCase(name, "LPT", 3)) return 33 - static_cast<signed char>(name[3]);
  if (base == 3) {
    if (SameNoCase(name, "AUX", 3)) return -3;
    if (SameNoCase(name, "CON", 3)) return -4;
    if (SameNoCase(name, "NUL", 3)) return -5;
    if (SameNoCase(name, "PRN", 3)) return -6;
  }
  return 0;
}
