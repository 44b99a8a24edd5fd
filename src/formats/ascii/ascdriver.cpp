// The entry points the plug-in manager calls by these plain names.
#include "formats/ascii/ascfileinfo.h"
#include "formats/common/driverentry.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  FileTypeDescr d("ASCII File", "ASC", "AsciiImport.QXD", 0x4003, "");
  d.AddExt("TXT");
  return d;
}

FileInfo* MakeRecording() { return new ASCFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
