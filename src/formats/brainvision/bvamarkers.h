#pragma once
// The text rules of BrainVision marker files and channel entries, apart from
// the recording object so that they can be checked on their own.

#include <string>
#include <string_view>
#include <vector>

// One marker line while the marker file is read. The size is the number of
// samples the marker covers, as read: 0 or 1 marks a single sample.
struct BVAMarkerInfo {
  std::string type;
  std::string description;
  int position = 0;  // counted from 1, as in the file
  int size = 0;
  int channel = 0;
};

namespace bva {

// Commas cannot stand in a field: the format codes them as "\1".
std::string EncodeCommas(std::string_view text);
std::string DecodeCommas(std::string_view text);

// Splits at commas (an empty text gives one empty field).
std::vector<std::string_view> SplitFields(std::string_view text);

// The unit field of a channel entry (the 4th): the unit the channel is read in
// and the factor its resolution takes. Voltages (V, mV, µV or uV, nV; an empty
// field means µV) are read in microvolts; any other unit (µS, C, ARU, and
// "n/a", the format's spelling of a channel without a unit, as state channels
// are read) is kept as written, factor 1.
// Units are UTF-8; a Latin-1 µ is converted.
struct ChannelUnit {
  std::string unit;
  double factor = 1.0;
};
ChannelUnit ReadChannelUnit(std::string_view field);
// The unit field a channel entry is written with for a sensor's unit and
// whether the sensor holds a voltage: a voltage without a unit is in µV; any
// other sensor without one gets "n/a", which readers of the format take as
// no unit and leave unscaled (an empty field would mean µV); a unit is
// written as it is, in UTF-8.
std::string WrittenUnit(std::string_view unit, bool voltage);

// Whether a marker file's text begins as the format's marker files do:
// "Brain Vision Data Exchange Marker File" (or "BrainVision ...", "... Core
// ..." of newer writers) on its first line, blanks and case aside.
bool BeginsAsMarkerFile(std::string_view text);

// The lines kept of a marker file: without line ends, empty lines and lines
// beginning with ";".
std::vector<std::string> KeptMarkerLines(std::string_view text);

// A "New Segment" marker: its position (counted from 1) and date field.
struct SegmentMarker {
  int position = 0;
  std::string date;
};

// The markers of the "[Marker Infos]" section in file order; each "New Segment"
// marker is counted in *segments instead, the first one's date field (the
// 6th) is kept in *segmentDate, and every one in order in *all.
std::vector<BVAMarkerInfo> ParseMarkers(std::vector<std::string> const& lines, int* segments,
                                        std::string* segmentDate = nullptr,
                                        std::vector<SegmentMarker>* all = nullptr);

// The date of a "New Segment" marker: 20 digits, year (4), month, day, hour,
// minute, second (2 each) and microseconds (6). False for any other text, for
// all zeros (the writer's "no date") and for parts out of their range.
struct SegmentDate {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, microsecond = 0;
};
bool ParseSegmentDate(std::string_view text, SegmentDate& date);
// Microseconds from 1970-01-01 00:00 to the date.
long long SegmentMicroseconds(SegmentDate const& date);

}  // namespace bva
