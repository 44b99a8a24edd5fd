#pragma once
#include <string>
#include <vector>

namespace platform {

// Names (without folder) of the regular files in a folder whose names match a
// shell wildcard pattern ("*", "?", "[...]"), sorted by name so that "the first
// match" does not depend on the file system. Empty when the folder is missing
// or unreadable.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern);

}  // namespace platform
