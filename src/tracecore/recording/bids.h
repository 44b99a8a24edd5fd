#pragma once
// The tables of the Brain Imaging Data Structure (BIDS) that may lie beside a
// recording: tab-separated text, lines ended by a line feed (a carriage return
// before it belongs to the line end), the first line naming the columns, every
// further line one row. Column names match exactly; columns may stand in any
// order; others are skipped. These tables come from outside: every reader here
// takes any bytes and says what it could not use.

#include <string>
#include <string_view>
#include <vector>

namespace tracecore {

struct BIDSTable {
  std::vector<std::string> columns;
  // Rows as read: a row may hold fewer (or more) fields than there are columns.
  std::vector<std::vector<std::string>> rows;

  // Position of the column of that name; -1 when there is none.
  int Column(char const* name) const;
};

// Splits the text into the header and the rows. Empty lines (a final line feed
// included) are no rows; a UTF-8 byte-order mark before the header is dropped.
BIDSTable ParseBIDSTable(std::string_view text);

// What a reader made of a table: 0 when the table could be used (some rows may
// still have been skipped), negative when none of it was used; `why` says what
// was left out, empty when everything was used.
struct BIDSReadReport {
  int result = 0;
  unsigned long long rowsUsed = 0;
  unsigned long long rowsSkipped = 0;
  std::string why;
};

// Codes of the readers, beside 0.
constexpr int kBIDSNoPath = -10;           // the recording has no file name to build the path from
constexpr int kBIDSMissingColumn = -20;    // the header lacks a column the reader needs
constexpr int kBIDSNoRecordingTime = -30;  // the recording cannot hold events (no times, no events manager)

// One event of the events table: its first stored sample and its length in
// stored samples at the rate given to the reader, and the label of its type.
struct BIDSEventRow {
  unsigned int sample = 0;
  unsigned int length = 0;
  std::string value;
};

// The events of the table, from the columns "sample" (the first sample, a
// whole number), "duration" (seconds, converted with the rate to the nearest
// sample; "n/a" counts as 0) and "value" (the label). A table without one of
// the three columns gives kBIDSMissingColumn and no rows; rows too short for
// the columns, or whose sample or duration is not a usable number, are
// skipped and counted.
BIDSReadReport ReadBIDSEvents(BIDSTable const& table, unsigned int rate, std::vector<BIDSEventRow>& events);

struct BIDSChannelUnit {
  std::string name;
  std::string units;
};

// The units of the channels table, from the columns "name" (the first column
// when there is none) and "units". A table without a "units" column gives
// kBIDSMissingColumn and nothing.
BIDSReadReport ReadBIDSChannelUnits(BIDSTable const& table, std::vector<BIDSChannelUnit>& units);

// The whole file, or false when it cannot be read.
bool ReadTextFile(std::string const& path, std::string& text);

}  // namespace tracecore
