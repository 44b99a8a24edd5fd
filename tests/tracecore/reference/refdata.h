#pragma once
// Reads the reference files written by the numpy/scipy scripts beside this
// header: one record a line, a name followed by numbers separated by blanks;
// lines starting with '#' are comments.

#include <string>
#include <vector>

#include "platform/os/numconv.h"
#include "support/test_support.h"

namespace qextest {

struct RefRecord {
  std::string name;
  std::vector<double> values;
};

inline std::vector<RefRecord> ReadReference(const std::string& fileName) {
  const std::string text = ReadFile(std::string(QEX_TEST_SOURCE_DIR) + "/reference/" + fileName);
  std::vector<RefRecord> records;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    RefRecord r;
    size_t p = line.find(' ');
    r.name = line.substr(0, p);
    while (p != std::string::npos && p < line.size()) {
      double v = 0.0;
      size_t used = 0;
      if (!platform::ParseDouble(std::string_view(line).substr(p), v, &used) || used == 0) break;
      r.values.push_back(v);
      p += used;
    }
    records.push_back(std::move(r));
  }
  return records;
}

// The values of the one record with this name (empty when there is none).
inline std::vector<double> RefValues(const std::vector<RefRecord>& records, const std::string& name) {
  for (const RefRecord& r : records)
    if (r.name == name) return r.values;
  return {};
}

}  // namespace qextest
