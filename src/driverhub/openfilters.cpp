/*
 * Builds the filter list of an open dialog and maps the user's choice back to a format. The list
 * has one entry for all recordings, then the formats' entries in their given order, then one for
 * all files. Entry numbers count from 1 and format numbers from 0, so the functions here depend on
 * that layout together.
 */
#include "driverhub/openfilters.h"

#include <strings.h>

namespace driverhub {

std::vector<std::string> RecordingOpenFilters(std::vector<std::string> const& formatEntries) {
  std::vector<std::string> every;
  for (std::string const& entry : formatEntries) {
    // The last pair of brackets counts, so "EEG (old) (*.cnt)" yields "*.cnt". An entry without
    // such a pair adds no pattern but is still listed.
    const auto open = entry.rfind('('), close = entry.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    const std::string patterns = entry.substr(open + 1, close - open - 1);
    std::string::size_type at = 0;
    while (at < patterns.size()) {
      auto end = patterns.find_first_of(" ;", at);
      if (end == std::string::npos) end = patterns.size();
      const std::string mask = patterns.substr(at, end - at);
      at = end + 1;
      if (mask.empty()) continue;
      bool known = false;
      // Compared without case: "*.CNT" after "*.cnt" is dropped and the first spelling stays.
      for (std::string const& m : every) known = known || strcasecmp(m.c_str(), mask.c_str()) == 0;
      if (!known) every.push_back(mask);
    }
  }
  std::string all = "All recordings (";
  for (size_t i = 0; i < every.size(); ++i) all += (i ? " " : "") + every[i];
  std::vector<std::string> filters{all + ")"};
  filters.insert(filters.end(), formatEntries.begin(), formatEntries.end());
  filters.emplace_back("All files (*)");
  return filters;
}

std::string FilterLabel(std::string const& entry) {
  const auto open = entry.rfind(" (");
  return open == std::string::npos ? entry : entry.substr(0, open);
}

int FormatOfOpenFilter(int chosen, size_t formats) {
  // With 3 formats, entries 2 to 4 give 0 to 2; entry 1 gives -1 and entry 5 gives 3, both
  // answered with -1.
  const int index = chosen - 2;
  return index >= 0 && index < static_cast<int>(formats) ? index : -1;
}

int OpenFilterByLabel(std::vector<std::string> const& filters, std::string const& label) {
  for (size_t i = 0; i < filters.size(); ++i)
    if (FilterLabel(filters[i]) == label) return static_cast<int>(i) + 1;
  return 1;
}

}  // namespace driverhub
