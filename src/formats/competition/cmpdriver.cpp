// The entry points the plug-in manager calls by these plain names.
#include "formats/common/driverentry.h"
#include "formats/competition/cmpfileinfo.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  FileTypeDescr d("BCI Competition File", "CMP", "CompetitionImport.QXD", 0x4001, "");
  d.AddExt("DAT");
  return d;
}
FileInfo* MakeRecording() { return new CMPFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
