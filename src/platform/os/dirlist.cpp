#include "platform/os/dirlist.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/os/folders.h"

namespace platform {

std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  const std::string prefix = folder.back() == '/' ? folder : folder + '/';
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (fnmatch(pattern.c_str(), name, FNM_PERIOD) != 0) continue;
    // Symbolic links count when they lead to a regular file.
    if (IsRegularFile(prefix + name)) names.emplace_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<FolderFile> ListFolderFiles(const std::string& folder) {
  std::vector<FolderFile> files;
  if (folder.empty()) return files;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return files;
  const std::string prefix = folder.back() == '/' ? folder : folder + '/';
  while (const dirent* entry = readdir(dir)) {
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

}  // namespace platform
