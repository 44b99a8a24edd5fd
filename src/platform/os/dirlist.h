#pragma once
#include <string>
#include <vector>

namespace platform {

// Names (without folder) of the regular files in a folder whose names match a
// shell wildcard pattern ("*", "?", "[...]"), sorted by name so that "the first
// match" does not depend on the file system. Empty when the folder is missing
// or unreadable.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern);

// A regular file of a folder as the folder holds it: the name's bytes as they
// are, whatever their encoding, with the file's size and last change.
struct FolderFile {
  std::string name;
  long long size = 0;
  long long modified = 0;  // seconds since 1970-01-01 UTC
};
// Every regular file of the folder (a symbolic link to one counts, with the
// size and time of the file it leads to), sorted by name. Empty when the
// folder is missing or unreadable.
std::vector<FolderFile> ListFolderFiles(const std::string& folder);

}  // namespace platform
