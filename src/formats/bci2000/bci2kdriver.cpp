// The entry points the plug-in manager calls by these plain names.
#include "formats/bci2000/bci2kfileinfo.h"
#include "formats/common/driverentry.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  return FileTypeDescr("BCI 2000 File", "DAT", "Bci2000Import.QXD", 0x4001, "");
}

FileInfo* MakeRecording() { return new BCI2KFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
