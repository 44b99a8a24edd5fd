// The entry points the plug-in manager calls by these plain names.
#include "formats/common/driverentry.h"
#include "formats/loreta/lorfileinfo.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  FileTypeDescr d("LORETA TXT File", "txt", "LoretaExport.QXD", 0x0002, "");
  d.AddExt("TXT");
  return d;
}

FileInfo* MakeRecording() { return new LORFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
