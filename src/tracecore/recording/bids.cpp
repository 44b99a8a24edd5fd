/*
 * Turns tab-separated text into a header and rows, then picks typed records out of them by column
 * name. Text loaded by ReadTextFile goes through ParseBIDSTable, whose table feeds ReadBIDSEvents
 * or ReadBIDSChannelUnits. Parsing rejects nothing; the two readers check the columns first,
 * giving up before any row when a needed one is absent, and then judge each row on its own. Both
 * append to the caller's vector without clearing it, so earlier entries stay.
 */
#include "tracecore/recording/bids.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>

#include "platform/os/numconv.h"
#include "syscore/textconv.h"

namespace tracecore {

namespace {

// Gives at least one field: an empty line yields one empty string, and a tab at the end yields an
// empty last field.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.emplace_back(line.substr(start));
      return fields;
    }
    fields.emplace_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A field of the table as it may stand in a reason: quoted, and cut short.
std::string Quoted(std::string text) {
  constexpr size_t kMax = 40;
  if (text.size() > kMax) {
    syscore::CutUtf8(text, kMax);
    text += "...";
  }
  return "\"" + text + "\"";
}

void Note(BIDSReadReport& report, std::string const& what) {
  // The first reason is kept; later rows only add to the count.
  if (report.why.empty()) report.why = what;
}

}  // namespace

// When a name stands twice in the header, the first column wins.
int BIDSTable::Column(char const* name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == name) return static_cast<int>(i);
  return -1;
}

BIDSTable ParseBIDSTable(std::string_view text) {
  BIDSTable table;
  // Left in place, the mark would become part of the first column's name and Column would not find
  // it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool header = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a last line feed the rest is taken whole; end + 1 would wrap to 0 there, remove
    // nothing and loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (header) {
      table.columns = SplitFields(line);
      header = false;
      continue;
    }
    // Tested only after the header, so a blank first line still becomes a header with one empty
    // name.
    if (line.empty()) continue;
    table.rows.push_back(SplitFields(line));
  }
  return table;
}

BIDSReadReport ReadBIDSEvents(BIDSTable const& table, unsigned int rate, std::vector<BIDSEventRow>& events) {
  BIDSReadReport report;
  // No columns means there was no text; a single empty name means the first line was blank.
  if (table.columns.empty() || (table.columns.size() == 1 && table.columns[0].empty())) {
    report.result = kBIDSMissingColumn;
    report.why = "the events table is empty";
    return report;
  }
  const int cSample = table.Column("sample");
  const int cDuration = table.Column("duration");
  const int cValue = table.Column("value");
  const std::pair<int, char const*> required[] = {
      {cSample, "sample"}, {cDuration, "duration"}, {cValue, "value"}};
  for (auto const& [column, name] : required) {
    if (column < 0) {
      report.result = kBIDSMissingColumn;
      report.why = std::string("the events table has no column \"") + name + "\"";
      return report;
    }
  }
  // Only the columns used must be present: with them at 0, 1 and 4 a row needs 5 fields, however
  // many the header names.
  const size_t needed = static_cast<size_t>(std::max({cSample, cDuration, cValue})) + 1;
  for (std::vector<std::string> const& row : table.rows) {
    if (row.size() < needed) {
      ++report.rowsSkipped;
      Note(report, "a row has fewer fields than the header");
      continue;
    }
    long long sample = 0;
    size_t used = 0;
    // The upper bound keeps the later cast to unsigned int from losing anything.
    if (!platform::ParseInt(row[cSample], sample, &used) || sample < 0 ||
        sample > std::numeric_limits<unsigned int>::max()) {
      ++report.rowsSkipped;
      Note(report, "a row's sample is not a sample of the recording: " + Quoted(row[cSample]));
      continue;
    }
    const std::string_view durationText = TrimBlanks(row[cDuration]);
    double seconds = 0.0;
    if (durationText != "n/a" && !durationText.empty()) {
      if (!platform::ParseDouble(durationText, seconds, &used) || !std::isfinite(seconds) || seconds < 0.0) {
        ++report.rowsSkipped;
        Note(report, "a row's duration is not a length in seconds: " + Quoted(row[cDuration]));
        continue;
      }
    }
    // Halves round up: 0.25 s at a rate of 250 is 62.5, stored as 63.
    const double samples = std::round(seconds * static_cast<double>(rate));
    // Compared as a double before the cast, which is undefined for values out of range; an
    // infinite product fails here too. The limit is the room left after the start: sample
    // 4294967290 allows a length of at most 5.
    if (!(samples <= static_cast<double>(std::numeric_limits<unsigned int>::max() - sample))) {
      ++report.rowsSkipped;
      Note(report,
           "a row's duration reaches beyond the samples a recording can hold: " + Quoted(row[cDuration]));
      continue;
    }
    events.push_back({static_cast<unsigned int>(sample), static_cast<unsigned int>(samples), row[cValue]});
    ++report.rowsUsed;
  }
  return report;
}

BIDSReadReport ReadBIDSChannelUnits(BIDSTable const& table, std::vector<BIDSChannelUnit>& units) {
  BIDSReadReport report;
  int cName = table.Column("name");
  if (cName < 0) cName = 0;
  const int cUnits = table.Column("units");
  if (cUnits < 0) {
    report.result = kBIDSMissingColumn;
    report.why = "the channels table has no column \"units\"";
    return report;
  }
  const size_t needed = static_cast<size_t>(std::max(cName, cUnits)) + 1;
  for (std::vector<std::string> const& row : table.rows) {
    if (row.size() < needed) {
      ++report.rowsSkipped;
      Note(report, "a row has fewer fields than the header");
      continue;
    }
    // Both texts are passed on as read, blanks and "n/a" included, and repeated names are kept.
    units.push_back({row[cName], row[cUnits]});
    ++report.rowsUsed;
  }
  return report;
}

bool ReadTextFile(std::string const& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  // On this path the caller's text is left as it was.
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace tracecore
