#include "formkit/helpers/filename.h"

#include <cctype>
#include <cstring>

namespace {

// The length of the UTF-8 sequence that starts at text (a letter such as
// "ü" of a name typed on this system), or 0 when the bytes there are not one.
int Utf8Length(char const* text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const int n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (n == 0 || lead >= 0xF5) return 0;
  for (int i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  return n;
}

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
    // Letters beyond ASCII are file-name characters here: a whole UTF-8
    // sequence passes; a stray byte from 0x80 up is refused as a control.
    if (const int n = c < 0 ? Utf8Length(name + length) : 0; n > 0) {
      if (length + n >= kMaxLength) return -1;
      if (firstOther < 0) firstOther = length;
      length += n - 1;
      continue;
    }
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
