#pragma once
#include <string>

namespace platform {

// The file version stamped into a program or plug-in when it was built
// ("a.b.c.d" after its marker), or empty when the file holds none or cannot
// be read.
std::string FileVersion(const std::string& path);

}  // namespace platform
