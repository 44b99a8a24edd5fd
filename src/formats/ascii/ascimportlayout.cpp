/*
 * Works out the layout of a delimited text file from its first lines and hands it to the
 * recording. Open looks for a line feed, then has ReadPreview fetch the raw lines and Refresh
 * derive the rest: NormalizeRows turns them into rows, which EstimateSensors, FillHeader and
 * EstimateRate split into fields. A changed choice needs Refresh again, after ReadPreview if it
 * alters which lines are read. Apply comes last and copies the fields as they stand, recomputing
 * nothing.
 */
#include <algorithm>
#include <fstream>

#include "formats/ascii/ascforms.h"
#include "platform/os/numconv.h"

namespace qexdrv::ascii {

// Any index outside 0 to 3 means the custom text, of which the first character counts; an empty
// text gives '\0'.
char ImportLayout::Separator() const {
  switch (separator) {
    case 0:
      return ' ';
    case 1:
      return '\t';
    case 2:
      return ';';
    case 3:
      return ',';
    default:
      return custom.empty() ? '\0' : custom[0];
  }
}

void ImportLayout::Open(std::string const& path) {
  fileName = path;
  std::ifstream in(path, std::ios::binary);
  hasEol = false;
  char c;
  for (int i = 0; i < 100000 && in.get(c); ++i)
    if (c == '\n') {
      hasEol = true;
      break;
    }
  // Without line feeds ReadPreview cuts rows to the sensor count, so estimating that count from a
  // row would only return it. A file that cannot be opened also ends up here.
  if (!hasEol) {
    selfEstimate = false;
    noLabels = true;
  }
  ReadPreview();
  if (firstSignalRow < 2) noLabels = true;
  Refresh();
}

void ImportLayout::ReadPreview() {
  preview.clear();
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return;
  const int wanted = std::clamp(previewRows, 1, 4096);
  if (hasEol) {
    std::string line;
    while (static_cast<int>(preview.size()) < wanted && std::getline(in, line)) {
      // Lines ending in CR LF keep their CR after getline, and it would otherwise stick to the
      // last field.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      preview.push_back(line);
    }
    return;
  }
  // No line feeds: rows of `sensors` plus leading fields.
  const int per = std::max(1, sensors + LeadingColumns(static_cast<uint32_t>(columnsMode)).count);
  const char sep = Separator();
  std::string field;
  while (static_cast<int>(preview.size()) < wanted) {
    std::string row;
    int n = 0;
    while (n < per && in >> field) {
      row += field + sep;
      ++n;
    }
    if (n == 0) break;
    preview.push_back(row);
  }
}

// Prepares the rows for Split. With a blank separator, "  1   2" becomes "1 2 ". Empty lines stay
// as empty rows, so row numbers still match the file.
void ImportLayout::NormalizeRows() {
  rows.clear();
  for (std::string const& line : preview) {
    if (Separator() != ' ') {
      rows.push_back(line);
      continue;
    }
    // Runs of white space become one blank after each field.
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      const size_t b = i;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      if (i > b) out += line.substr(b, i - b) + ' ';
    }
    rows.push_back(out);
  }
}

std::vector<std::string> ImportLayout::Split(std::string const& row) const {
  std::vector<std::string> fields;
  const char sep = Separator();
  size_t b = 0;
  // Running up to and including the row's end lets an empty row give one empty field. "1;;2" gives
  // three fields, the middle one empty.
  while (b <= row.size()) {
    size_t e = row.find(sep, b);
    if (e == std::string::npos) e = row.size();
    fields.push_back(row.substr(b, e - b));
    b = e + 1;
  }
  // A separator after the last field (as the writer ends its lines) opens no field.
  if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
  return fields;
}

int ImportLayout::EstimateSensors() const {
  if (rows.empty()) return 0;
  // The last previewed data row (the label rows may have other counts).
  const int count = static_cast<int>(Split(rows.back()).size());
  const int leading = LeadingColumns(static_cast<uint32_t>(columnsMode)).count;
  // A last row of 10 fields with 2 leading columns means 8 sensors.
  return std::max(1, count - leading);
}

void ImportLayout::FillHeader() {
  const Leading lead = LeadingColumns(static_cast<uint32_t>(columnsMode));
  names.assign(static_cast<size_t>(std::max(sensors, 0)), std::string());
  types.assign(names.size(), noLabels ? "Other" : "EEG");
  std::vector<std::string> labels;
  if (!noLabels && labelRow >= 1 && static_cast<size_t>(labelRow - 1) < rows.size())
    labels = Split(rows[static_cast<size_t>(labelRow - 1)]);
  for (size_t j = 0; j < names.size(); ++j) {
    // The label's position counts the leading columns, so with one of them the first sensor takes
    // the second label, or is named S1 without labels. Sensors beyond the label row get empty
    // names.
    const size_t k = static_cast<size_t>(lead.count) + j;
    if (noLabels)
      names[j] = "S" + std::to_string(k);
    else if (k < labels.size())
      names[j] = labels[k];
    if (trimSpaces)
      while (!names[j].empty() && names[j].back() == ' ') names[j].pop_back();
  }
}

// Divides the steps between the first and last data rows by the time they span; a failure leaves
// rate unchanged.
bool ImportLayout::EstimateRate() {
  const Leading lead = LeadingColumns(static_cast<uint32_t>(columnsMode));
  const size_t first = static_cast<size_t>(std::max(firstSignalRow, 1) - 1);
  if (lead.time < 0 || timeMode == 0 || rows.size() < first + 2) return false;
  const std::vector<std::string> a = Split(rows[first]), b = Split(rows.back());
  const size_t t = static_cast<size_t>(lead.time);
  double t0 = 0, t1 = 0;
  if (t >= a.size() || t >= b.size() || !platform::ParseDouble(a[t], t0) ||
      !platform::ParseDouble(b[t], t1) || !(t1 > t0))
    return false;
  const double perStep = (timeMode == 1 ? 1000.0 : 1.0) / (t1 - t0);
  // With 20 rows, data from row 2 and times 0 to 72 ms, 18 steps * 1000 / 72 = 250. Adding 0.5
  // makes the cast round to the nearest whole rate.
  const double estimate = static_cast<double>(rows.size() - first - 1) * perStep + 0.5;
  if (!(estimate >= 1) || estimate > 32767) return false;
  rate = static_cast<unsigned int>(estimate);
  return true;
}

// The order matters: the estimates split the rows prepared first, and FillHeader sizes the names
// by the sensor count.
void ImportLayout::Refresh() {
  NormalizeRows();
  if (selfEstimate) sensors = std::clamp(EstimateSensors(), 1, 1024);
  FillHeader();
  // A layout with a time column states the rate: taken at once, not only when
  // the time unit is chosen again.
  EstimateRate();
}

void ImportLayout::Apply(ASCFileInfoType& recording) const {
  recording.SetHasEOL(hasEol);
  ASCMoreFileInfo& o = recording.Options();
  o.m_Separator = Separator();
  o.m_InColumnsMode = static_cast<uint32_t>(columnsMode);
  o.m_InEventsMode = static_cast<uint32_t>(eventsMode);
  o.m_TimeMode = static_cast<uint32_t>(timeMode);
  recording.SetSR(rate, true);
  recording.SetIgnoreEvent(ignoreEvent.c_str());
  recording.SetFirstSignalRow(firstSignalRow);
  recording.SetNumSignalColumns(sensors);
  recording.SetPatientFirstName(firstName.c_str());
  recording.SetPatientLastName(lastName.c_str());
  recording.SetPatientName((firstName + " " + lastName).c_str());
  std::vector<ASCSensInfo> info;
  for (size_t j = 0; j < names.size(); ++j) {
    ASCSensInfo s;
    s.m_Name = names[j];
    s.m_TypeName = j < types.size() ? types[j] : std::string();
    // The type code is derived here from the text, so a type edited in the form takes effect.
    s.m_Type = ASCSensInfo::TypeOf(s.m_TypeName);
    info.push_back(s);
  }
  recording.SetSensInfo(info);
}

}  // namespace qexdrv::ascii
