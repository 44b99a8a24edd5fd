/*
 * Turns whatever a driver's maker throws into a return value, -20 or null.
 */
#include "formats/common/driverentry.h"

#include "tracecore/fileinfo.h"
#include "tracecore/recording/descriptors.h"

namespace qexdrv {

int AssignDescriptor(FileTypeDescr* out, FileTypeDescr (*make)()) {
  if (!out) return -10;
  try {
    *out = make();
  } catch (...) {
    return -20;
  }
  return 0;
}

FileInfo* NewRecording(FileInfo* (*make)()) {
  try {
    return make();
  } catch (...) {
    return nullptr;
  }
}

int DeleteRecording(FileInfo** object) {
  if (!object) return -10;
  // Deleting null does nothing, so a repeated call on the cleared pointer returns 0.
  delete *object;
  *object = nullptr;
  return 0;
}

}  // namespace qexdrv
