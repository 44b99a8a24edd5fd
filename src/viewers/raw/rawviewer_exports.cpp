// The plain (extern "C") entry points the workbench resolves by name.
#include <cstdio>
#include <exception>

#include "syscore/errors.h"
#include "tracecore/recording/descriptors.h"
#include "viewers/raw/navigator.h"
#include "viewers/raw/rawviewer.h"
#include "viewers/raw/rawviewer_session.h"

// Keeps the name visible to a lookup in the loaded library even when the rest is built with hidden
// symbols.
#define QEX_EXPORT __attribute__((visibility("default")))

extern "C" {

QEX_EXPORT char const* GetProductName() { return rawviewer::kProductTitle; }
QEX_EXPORT char const* GetModuleName() { return rawviewer::kModuleName; }

QEX_EXPORT int CreateFileViewerDescr(FileViewerDescr* descriptor) {
  if (!descriptor) return -1;
  char menu[64];
  // Gives "EEG Mode Open", 13 characters; a longer name would be cut to fit the 64 bytes,
  // terminator included.
  std::snprintf(menu, sizeof menu, rawviewer::kMenuOpenFormat, rawviewer::kModuleName);
  descriptor->SetName(rawviewer::kModuleName);
  descriptor->SetDescription(rawviewer::kProductTitle);
  descriptor->SetMenuOpen(menu);
  return 0;
}

QEX_EXPORT int OpenEEG(QWidget* client, GlobalWindow* gw, FileTypeDescr const* type, DataRecord* data,
                       PatientRecord* patient) {
  // Standard exceptions are reported and turned into a return code here, because the caller on the
  // other side of a plain C interface cannot be expected to handle them.
  try {
    return rawviewer::Session::Get().Open(client, gw, type, data, patient);
  } catch (const std::exception& e) {
    NotifyException("", 3, 4, nullptr, "%s", e.what());
    // TearDown and not Close: the open may have failed before m_bDataOpen was set, and Close would
    // then return without removing the half-made windows.
    if (gw) rawviewer::Session::Get().TearDown(client, gw);
    return -1;
  }
}

QEX_EXPORT int MayCloseEEG(QWidget*, GlobalWindow* gw) {
  try {
    return rawviewer::Session::Get().MayClose(gw);
  } catch (const std::exception& e) {
    NotifyException("", 3, 4, nullptr, "%s", e.what());
    // An error while asking must not keep the recording open for good, so the close may go on.
    return 1;
  }
}

QEX_EXPORT int CloseEEG(QWidget* client, GlobalWindow* gw) {
  try {
    return rawviewer::Session::Get().Close(client, gw);
  } catch (const std::exception& e) {
    NotifyException("", 3, 4, nullptr, "%s", e.what());
    return -1;
  }
}
}

// The navigator's "Show/Hide ..." dialog over a map of event-type attributes.
extern "C" QEX_EXPORT bool NavigatorCfg(QWidget* window, DrawAttrMap* attributes) {
  try {
    return NavigatorConfigure(window, attributes);
  } catch (const std::exception& e) {
    NotifyException("", 3, 4, nullptr, "%s", e.what());
    return false;
  }
}
