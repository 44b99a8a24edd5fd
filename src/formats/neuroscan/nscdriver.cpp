// The entry points the plug-in manager calls by these plain names.
#include "formats/common/driverentry.h"
#include "formats/neuroscan/nscfileinfo.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  FileTypeDescr d("NeuroScan EEG File", "NSC", "ScanCntImport.QXD", 0x8001, "");
  d.AddExt("EEG");
  d.AddExt("CNT");
  return d;
}
FileInfo* MakeRecording() { return new NSCFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
