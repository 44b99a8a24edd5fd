#pragma once
// Saving a cleaning as two native recordings: the cleaned samples under the
// chosen name, and beside the loaded recording "<name>_removed" with exactly
// what the cleaning took out. Both headers are copies of the loaded header
// (the cleaned one records the template settings in its history); the
// samples files hold 4-byte floats sample after sample behind a fixed
// 1040-byte head. Every file goes through a temporary file, renamed only when
// all four are written.
#include <string>

#include "tools/patterncleaner/cleanerengine.h"

namespace patterncleaner {

// "<folder>/<name>_removed.<ext>" for "<folder>/<name>.<ext>".
std::string RemovedPath(std::string const& header);
// The samples file of a native header: its name with the extension ".bin".
std::string SamplesPath(std::string const& header);

struct SaveRequest {
  std::string loaded;  // the loaded header
  std::string target;  // the cleaned recording's header
  CleanerSettings settings;
  FloatMatrix const* raw = nullptr;
  FloatMatrix const* clean = nullptr;
};

// Empty on success, else which step failed; nothing is left of a failed save.
std::string SaveCleaned(SaveRequest const& request);

}  // namespace patterncleaner
