#include "platform/os/dirlist.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

namespace platform {

namespace {

// The regular files of the folder whose names match the pattern (every name
// when null), sorted by name; names are matched before anything is asked of
// the file, so that a large folder costs a call per match.
std::vector<FolderFile> RegularFiles(const std::string& folder, const char* pattern) {
  std::vector<FolderFile> files;
  if (folder.empty()) return files;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return files;
  const std::string prefix = folder.back() == '/' ? folder : folder + '/';
  while (const dirent* entry = readdir(dir)) {
    if (pattern && fnmatch(pattern, entry->d_name, FNM_PERIOD) != 0) continue;
    struct stat info {};
    if (stat((prefix + entry->d_name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    files.push_back(
        {entry->d_name, static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtime)});
  }
  closedir(dir);
  std::sort(files.begin(), files.end(),
            [](FolderFile const& a, FolderFile const& b) { return a.name < b.name; });
  return files;
}

}  // namespace

std::vector<FolderFile> ListFolderFiles(const std::string& folder) { return RegularFiles(folder, nullptr); }

std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  for (FolderFile& file : RegularFiles(folder, pattern.c_str())) names.push_back(std::move(file.name));
  return names;
}

}  // namespace platform
