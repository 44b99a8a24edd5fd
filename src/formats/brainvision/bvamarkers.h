#pragma once
// The text rules of BrainVision marker files and channel entries, apart from
// the recording object so that they can be checked on their own.

#include <string>
#include <string_view>
#include <vector>

// One marker line while the marker file is read. The size is stored as the
// size read minus 1 when that is positive.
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

// The lines kept of a marker file: without line ends, empty lines and lines
// beginning with ";".
std::vector<std::string> KeptMarkerLines(std::string_view text);

// The markers of the "[Marker Infos]" section in file order; each "New Segment"
// marker is counted in *segments instead.
std::vector<BVAMarkerInfo> ParseMarkers(std::vector<std::string> const& lines, int* segments);

}  // namespace bva
