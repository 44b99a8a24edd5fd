#include "tools/epochaverager/erptemplate.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/qex/qexaverage.h"
#include "tracecore/sensors.h"

namespace epochaverager {

namespace {

std::vector<std::string> Fields(std::string const& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string field;
  while (in >> field) out.push_back(field);
  return out;
}

// A number with a dot as decimal mark whatever the user's locale; false when
// the field is not wholly a number.
bool ParseNumber(std::string const& text, double& value) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> value;
  return !in.fail() && in.eof();
}

}  // namespace

TemplateRead ReadAsciiTemplate(std::string const& path, std::vector<std::string> const& sensors) {
  TemplateRead read;
  const std::string n = std::to_string(sensors.size());
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> labels = Fields(line);
  if (labels.size() != sensors.size()) {
    read.message = "Invalid sensors number";
    read.line = in ? 1 : 0;
    read.detail = in ? "Line 1 of " + path + " names " + std::to_string(labels.size()) +
                           " sensors; the recording has " + n + "."
                     : "The file " + path + " cannot be read.";
    return read;
  }
  for (size_t k = 0; k < labels.size(); ++k)
    if (labels[k] != sensors[k]) {
      read.message = "Invalid sensors label";
      read.line = 1;
      read.detail = "Line 1 of " + path + ": label " + std::to_string(k + 1) + " is \"" + labels[k] +
                    "\" where the recording's sensor " + std::to_string(k + 1) + " is \"" + sensors[k] +
                    "\" (same order, same case).";
      return read;
    }
  read.labels = labels;
  int number = 1;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields = Fields(line);
    if (fields.empty() && in.peek() == std::ifstream::traits_type::eof()) break;  // a closing blank line
    std::vector<double> row;
    bool numbers = fields.size() == sensors.size();
    std::string bad;
    for (size_t i = 0; numbers && i < fields.size(); ++i) {
      double v = 0;
      numbers = ParseNumber(fields[i], v);
      if (!numbers) bad = fields[i];
      row.push_back(v);
    }
    if (!numbers) {
      read.message = "Invalid values columns";
      read.line = number;
      read.detail = "Line " + std::to_string(number) + " of " + path +
                    (bad.empty() ? " holds " + std::to_string(fields.size()) + " values; the recording has " +
                                       n + " sensors."
                                 : " holds \"" + bad + "\", which is no number (a dot is the decimal mark).");
      return read;
    }
    read.rows.push_back(std::move(row));
  }
  // The sensor line alone is no template: there is nothing to add.
  if (read.rows.empty()) {
    read.message = "The template " + path + " names its sensors but holds no row of values.";
    return read;
  }
  read.complete = true;
  return read;
}

TemplateRead ReadAverageTemplate(std::string const& path) {
  TemplateRead read;
  QexAverageType average(path.c_str());
  auto const& sensors = average.GetSensorsList();
  if (sensors.empty()) return read;
  AvgBuffer const* first = average.GetBuffer(sensors.front());
  const size_t rows = first ? first->size() : 0;
  read.rows.assign(rows, std::vector<double>(sensors.size(), 0.0));
  size_t column = 0;
  for (SensorType const* sensor : sensors) {
    read.labels.push_back(sensor->GetName());
    if (AvgBuffer const* buffer = average.GetBuffer(sensor))
      for (size_t j = 0; j < buffer->size() && j < rows; ++j)
        read.rows[j][column] = static_cast<float>((*buffer)[j].GetMean());
    ++column;
  }
  read.complete = true;
  return read;
}

TemplateTable ToTable(TemplateRead const& read) {
  TemplateTable table;
  table.reserve(read.rows.size());
  for (auto const& row : read.rows) table.emplace_back(row.begin(), row.end());
  return table;
}

std::string OutputName(std::string const& recordingPath, std::string const& templatePath) {
  namespace fs = std::filesystem;
  fs::path out = fs::path(recordingPath).parent_path();
  out /= fs::path(recordingPath).stem().string() + "_" + fs::path(templatePath).stem().string() + ".qex";
  return out.string();
}

}  // namespace epochaverager
