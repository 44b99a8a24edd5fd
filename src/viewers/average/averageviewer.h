#pragma once
// The average viewer: the plug-in that opens a recording together with the
// averages (evoked responses) computed from it. This header holds the pieces
// of its open and close that work on names and files alone, so that they can
// be used and tested apart from the windows.

#include <string>
#include <vector>

namespace averageviewer {

constexpr char kModuleName[] = "ERP";
constexpr char kProductTitle[] = "Orlesk Vx++::ERP 2023";
constexpr char kMenuOpenFormat[] = "%s Mode Open";
// The viewer's message module (and message table).
constexpr char kMessageModule[] = "AverageViewer";
// Trials with these discard bits stay out of an average recomputed at open.
constexpr int kExcludeMask = 6;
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

}  // namespace averageviewer
