/*
 * Keeps a short most-recent-first list in a text file; each change loads the whole list, edits it
 * in memory and writes it all back, so no state stays between calls.
 */
#include "studio/recentfiles.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/os/atomicfile.h"
#include "platform/os/folders.h"

namespace studio {

std::string RecentFiles::StorePath() { return platform::ConfigHome() + "QexStudio/recent-files"; }

std::vector<RecentFile> RecentFiles::Load() {
  std::vector<RecentFile> files;
  std::ifstream in(StorePath());
  std::string line;
  while (files.size() < kMost && std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    // Splits at the first tab, so a later one stays in the path; a line with either side empty is
    // skipped and does not count towards kMost.
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
    files.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return files;
}

bool RecentFiles::Store(const std::vector<RecentFile>& files) {
  std::ostringstream text;
  for (const RecentFile& f : files) text << f.viewer << '\t' << f.path << '\n';
  platform::MakeDirs(platform::ConfigHome() + "QexStudio");
  return platform::WriteFileAtomic(StorePath(), text.str());
}

bool RecentFiles::Add(const std::string& viewer, const std::string& path) {
  std::vector<RecentFile> files = Load();
  files.erase(std::remove_if(files.begin(), files.end(), [&](const RecentFile& f) { return f.path == path; }),
              files.end());
  files.insert(files.begin(), {viewer, path});
  // With ten stored, a new path makes eleven and the oldest drops off; a known path only moves up.
  if (files.size() > kMost) files.resize(kMost);
  return Store(files);
}

bool RecentFiles::Remove(const std::string& path) {
  std::vector<RecentFile> files = Load();
  files.erase(std::remove_if(files.begin(), files.end(), [&](const RecentFile& f) { return f.path == path; }),
              files.end());
  // An unlisted path still rewrites the store: the result tells of the write, not of a match.
  return Store(files);
}

}  // namespace studio
