// The plain (extern "C") entry points the workbench resolves by name.
#include <cstdio>
#include <exception>

#include "syscore/errors.h"
#include "tracecore/recording/descriptors.h"
#include "viewers/average/averageviewer.h"
#include "viewers/average/averageviewer_session.h"

// Keeps these names visible to a lookup at run time even if the library is built with hidden
// symbols.
#define QEX_EXPORT __attribute__((visibility("default")))

extern "C" {

QEX_EXPORT char const* GetProductName() { return averageviewer::kProductTitle; }
QEX_EXPORT char const* GetModuleName() { return averageviewer::kModuleName; }

// The menu text is made from the module name: "%s Mode Open" with "ERP" gives "ERP Mode Open",
// well within the 64 bytes.
QEX_EXPORT int CreateFileViewerDescr(FileViewerDescr* descriptor) {
  if (!descriptor) return -1;
  char menu[64];
  std::snprintf(menu, sizeof menu, averageviewer::kMenuOpenFormat, averageviewer::kModuleName);
  descriptor->SetName(averageviewer::kModuleName);
  descriptor->SetDescription(averageviewer::kProductTitle);
  descriptor->SetMenuOpen(menu);
  return 0;
}

// Exceptions stop here, as they must not cross the C interface. TearDown is called directly
// because Close refuses until the document is marked open, which happens near the end of Open.
QEX_EXPORT int OpenERP(QWidget* client, GlobalWindow* gw, FileTypeDescr const* type, DataRecord* data,
                       PatientRecord* patient) {
  try {
    return averageviewer::Session::Get().Open(client, gw, type, data, patient);
  } catch (const std::exception& e) {
    NotifyException("", 3, 4, nullptr, "%s", e.what());
    if (gw) averageviewer::Session::Get().TearDown(client, gw);
    return -1;
  }
}

// A failure counts as nothing prepared: 0 lets the opening go on, and Open asks for the trials
// itself.
QEX_EXPORT int PrepareERP(QWidget* client, GlobalWindow* gw, FileTypeDescr const*, DataRecord* data,
                          PatientRecord*) {
  try {
    return averageviewer::Session::Get().Prepare(client, gw, data);
  } catch (const std::exception& e) {
    NotifyException("", 3, 4, nullptr, "%s", e.what());
    return 0;
  }
}

// An error does not block closing. MayClose sets its flag only at its end, so an interrupted round
// of questions does not count as answered.
QEX_EXPORT int MayCloseERP(QWidget*, GlobalWindow* gw) {
  try {
    return averageviewer::Session::Get().MayClose(gw);
  } catch (const std::exception& e) {
    NotifyException("", 3, 4, nullptr, "%s", e.what());
    return 1;
  }
}

// The result -1 stands both for a failure and for nothing having been open.
QEX_EXPORT int CloseERP(QWidget* client, GlobalWindow* gw) {
  try {
    return averageviewer::Session::Get().Close(client, gw);
  } catch (const std::exception& e) {
    NotifyException("", 3, 4, nullptr, "%s", e.what());
    return -1;
  }
}
}
