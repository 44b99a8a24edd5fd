#pragma once
// The names of average files: the average viewer saves an average as
// "<recording's name>-<average's name>.qav" (or "<recording's name>.qav")
// beside the recording, and finds a recording's averages, and the recording
// of an average, by that rule.

#include <string>
#include <vector>

namespace tracecore {

constexpr char kAverageExtension[] = ".qav";

// Whether a file name (no folder) is an average of the recording whose base
// name is given: "<base>.qav" or "<base>-<anything>.qav", compared literally
// and in any case, so that "rec1" does not take "rec10-X.qav".
bool IsAverageFileOf(std::string const& fileName, std::string const& base);

// The averages stored beside the recording, as full paths in name order.
std::vector<std::string> FindAverageFiles(std::string const& recordingPath);

// Where a modified average is proposed to be saved:
// "<folder><base>-<name>.qav", the name stripped of path separators and
// drive colons so that it cannot leave the recording's folder.
std::string ProposedAverageName(std::string const& recordingPath, std::string const& averageName);

}  // namespace tracecore
