#pragma once
// Names of sensors, channels and processors compare without regard to the case
// of the ASCII letters; other bytes (UTF-8 sequences) must match exactly, so the
// result never depends on the process locale.

#include <string_view>

namespace tracecore {

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace tracecore
