/*
 * Loads the encoder and matrix files of one folder and works out a matrix's error shares. Both
 * scans take a sorted path list from FilesOf and read each file into a new object, which the
 * returned list then owns. A file that fails to read is reported by name and skipped, so one bad
 * file does not end the scan.
 */
#include "spellerkit/folderscan.h"

#include <algorithm>
#include <filesystem>

namespace speller {

namespace {

// Errors go to ec instead of being thrown: a folder that cannot be opened gives an empty list, and
// a failed step ends the walk with the files found so far. The extension must match exactly,
// including case.
std::vector<std::filesystem::path> FilesOf(const std::string& folder, const char* extension) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == extension) files.push_back(it->path());
  // Directory iteration has no defined order; sorting makes the result repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<Loaded<Vx::TEncoder>> ScanEncoders(const std::string& folder,
                                               const std::function<void(const std::string&)>& onError) {
  std::vector<Loaded<Vx::TEncoder>> out;
  for (const auto& path : FilesOf(folder, ".enc")) {
    auto encoder = std::make_unique<Vx::TEncoder>("");
    // Read reports success as 0 here, while the matrix's Read below returns true.
    if (encoder->Read(path.string().c_str()) != 0) {
      if (onError) onError(path.filename().string());
      continue;
    }
    out.push_back({std::move(encoder), path.filename().string()});
  }
  return out;
}

std::vector<Loaded<Vx::ConfusionMatrix>> ScanMatrices(
    const std::string& folder, const std::function<void(const std::string&)>& onError) {
  std::vector<Loaded<Vx::ConfusionMatrix>> out;
  for (const auto& path : FilesOf(folder, ".cm")) {
    auto matrix = std::make_unique<Vx::ConfusionMatrix>("", "");
    if (!matrix->Read(path.string().c_str())) {
      if (onError) onError(path.filename().string());
      continue;
    }
    out.push_back({std::move(matrix), path.filename().string()});
  }
  return out;
}

// Both shares are of all asked trials: 15 wrong and 5 abstentions of 200 give 7.5 and 2.5. Without
// trials the two outputs keep their old values.
bool ErrorShares(const Vx::ConfusionMatrix& cm, double& errorPercent, double& abstentionPercent) {
  const long long asked = cm.GetAskedCount();
  if (asked == 0) return false;
  errorPercent = static_cast<double>(cm.GetWrongCount()) * 100.0 / static_cast<double>(asked);
  abstentionPercent = static_cast<double>(cm.GetAbstCount()) * 100.0 / static_cast<double>(asked);
  return true;
}

}  // namespace speller
