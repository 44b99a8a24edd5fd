// A viewer plug-in for the plug-in manager's tests.
#include <cstdio>

#include "tracecore/recording/descriptors.h"

extern "C" {

__attribute__((visibility("default"))) char const* GetProductName() { return "Fake Viewer"; }
__attribute__((visibility("default"))) char const* GetModuleName() { return "EEG"; }

#ifndef FAKE_NO_DESCR
__attribute__((visibility("default"))) int CreateFileViewerDescr(FileViewerDescr* d) {
  char menu[64];
  // The menu text comes out as "EEG Mode Open". snprintf writes at most 63 characters and the
  // terminator, so a longer module name would be cut short instead of overrunning the buffer.
  std::snprintf(menu, sizeof menu, "%s Mode Open", GetModuleName());
  d->SetName(GetModuleName());
  d->SetDescription(GetProductName());
  d->SetMenuOpen(menu);
  return 0;
}
#endif
}
