#pragma once
#include <string>

namespace platform {

// True when path names an existing file that must not be replaced: it carries
// no write permission bit (the "read-only" mark, which also holds for root), or
// this process may not write it. False for a missing file.
bool IsMarkedReadOnly(const std::string& path);

}  // namespace platform
