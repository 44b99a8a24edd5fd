/*
 * Ties average files to a recording by name alone, without opening them: the folder search puts
 * regular files through the name test, and proposed names follow the same pattern.
 */
#include "tracecore/averaging/averagefiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tracecore {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values, which a plain char may hold for
           // non-ASCII bytes.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool IsAverageFileOf(std::string const& fileName, std::string const& base) {
  const std::string_view ext = kAverageExtension;
  // This length check keeps the subtractions below from wrapping and the stem at least as long as
  // the base.
  if (base.empty() || fileName.size() < base.size() + ext.size()) return false;
  const std::string_view name = fileName;
  if (!EqualNoCase(name.substr(name.size() - ext.size()), ext)) return false;
  const std::string_view stem = name.substr(0, name.size() - ext.size());
  if (!EqualNoCase(stem.substr(0, base.size()), base)) return false;
  return stem.size() == base.size() || stem[base.size()] == '-';
}

std::vector<std::string> FindAverageFiles(std::string const& recordingPath) {
  namespace fs = std::filesystem;
  const fs::path recording(recordingPath);
  const std::string base = recording.stem().string();
  fs::path folder = recording.parent_path();
  if (folder.empty()) folder = ".";
  std::vector<std::string> found;
  std::error_code ec;
  // A folder that cannot be opened gives an empty list; a failed increment ends the search with
  // what was found.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // An error here skips just this entry, since the next successful increment clears ec.
    if (!it->is_regular_file(ec)) continue;
    if (IsAverageFileOf(it->path().filename().string(), base)) found.push_back(it->path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string ProposedAverageName(std::string const& recordingPath, std::string const& averageName) {
  namespace fs = std::filesystem;
  const fs::path recording(recordingPath);
  std::string name;
  for (char c : averageName)
    if (c != '/' && c != '\\' && c != ':') name += c;
  // What is left of ".." after the separators went is only dots: no folder step.
  if (name.find_first_not_of('.') == std::string::npos) name = "Average";
  // Appending the extension keeps dots in the name: "rec.eeg" with "v1.2" gives "rec-v1.2.qav".
  fs::path target = recording.parent_path() / (recording.stem().string() + "-" + name + kAverageExtension);
  return target.string();
}

}  // namespace tracecore
