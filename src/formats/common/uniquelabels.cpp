/*
 * Counts the labels first, then numbers the repeated ones in a second pass, in input order.
 */
#include "formats/common/uniquelabels.h"

#include <map>
#include <set>

namespace formats {

std::vector<std::string> UniqueLabels(std::vector<std::string> const& labels) {
  std::map<std::string, int> count;
  for (std::string const& label : labels) ++count[label];
  // Starting from every input label keeps a new number off labels that come later: "A", "A", "A_1"
  // becomes "A_2", "A_3", "A_1".
  std::set<std::string> taken(labels.begin(), labels.end());
  std::map<std::string, int> next;
  std::vector<std::string> out;
  out.reserve(labels.size());
  for (std::string const& label : labels) {
    if (count[label] < 2) {
      out.push_back(label);
      continue;
    }
    std::string numbered;
    do numbered = label + "_" + std::to_string(++next[label]);
    while (taken.count(numbered));
    taken.insert(numbered);
    out.push_back(numbered);
  }
  return out;
}

}  // namespace formats
