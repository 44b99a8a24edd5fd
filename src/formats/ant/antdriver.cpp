// The entry points the plug-in manager calls by these plain names.
#include "formats/ant/antfileinfo.h"
#include "formats/common/driverentry.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  FileTypeDescr d("ANT Neuro File", "CNT", "EepImport.QXD", 0x8001, "");
  // The ".cnt" of other systems are no RIFF containers.
  d.AddSignature("RIFF");
  d.AddSignature("RF64");
  return d;
}
FileInfo* MakeRecording() { return new ANTFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
