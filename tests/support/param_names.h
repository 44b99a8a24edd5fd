#pragma once
// Names for the cases of a parameterised test, so that CTest lists each under a name that stays
// the same from build to build and can be chosen with ctest -R.
#include <cctype>
#include <cstddef>
#include <string>

namespace qextest {

// The text's letters and digits, every other run of characters one '_', at most 48 of them,
// after the case's number (which keeps cases whose texts read alike apart).
inline std::string CaseName(std::size_t index, std::string const& text) {
  std::string name = "c" + std::to_string(index);
  bool gap = true;
  for (char c : text) {
    if (name.size() >= 48) break;
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

}  // namespace qextest
