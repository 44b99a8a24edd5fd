#pragma once
// The standard table of GDF event codes the reader names events by: the
// codes of artifacts, sleep, trials, cues and ECG marks, each with its name,
// the name GDF 1 gives it where that differs, and the class GDF 1 gives it.

#include <cstddef>

namespace qexdrv::gdf {

struct CodeName {
  unsigned int code;
  char const* name;
  char const* v1Name;  // where GDF 1 names it otherwise
  bool state;          // the class GDF 1 gives it
};

constexpr size_t kCodeCount = 42;
extern const CodeName kCodes[kCodeCount];

// The name of a code of the table (GDF 1 names when `version1`); null for
// another code. `state` receives the table's class.
char const* EventCodeName(unsigned int code, bool version1, bool* state = nullptr);

}  // namespace qexdrv::gdf
