/*
 * Exports the C functions through which a host learns of the native file type and creates and
 * destroys recordings, so that objects are allocated and freed on the driver's side.
 */
#include "formats/qex/qexdriver.h"

#include <new>

#include "formats/qex/qexfileinfo.h"
#include "tracecore/recording/descriptors.h"

extern "C" {

__attribute__((visibility("default"))) int CreateFileTypeDescr(FileTypeDescr* descriptor) {
  if (!descriptor) return -10;
  try {
    *descriptor = FileTypeDescr("Qex File", "QEX", "QexFormat.QXD",
                                FileTypeDescr::Read | FileTypeDescr::Write, "Native Qex File");
  } catch (...) {
    return -20;
  }
  return 0;
}

__attribute__((visibility("default"))) FileInfo* CreateFileInfo(GenericWindow const*) {
  // Nothing thrown inside a plug-in may reach its caller.
  try {
    return new QexFileInfoType();
  } catch (...) {
    return nullptr;
  }
}

__attribute__((visibility("default"))) int DeleteFileInfo(GenericWindow const*, FileInfo** object) {
  if (!object) return -10;
  // Deleting null does nothing, so only the outer pointer needs a check.
  delete *object;
  *object = nullptr;
  return 0;
}
}
