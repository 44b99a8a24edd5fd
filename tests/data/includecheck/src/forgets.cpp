// Uses a vector with no include of <vector>: a precompiled header that holds it would hide this.
#include <string>

int Count(std::string const& s) {
  std::vector<char> v(s.begin(), s.end());
  return static_cast<int>(v.size());
}
