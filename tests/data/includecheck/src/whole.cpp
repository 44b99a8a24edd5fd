/*
 * Counts a string's characters by copying them into a vector first.
 */
#include <string>
#include <vector>

int Count(std::string const& s) {
  std::vector<char> v(s.begin(), s.end());
  return static_cast<int>(v.size());
}
