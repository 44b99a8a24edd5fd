// The entry points the plug-in manager calls by these plain names.
#include "formats/brainvision/bvafileinfo.h"
#include "formats/common/driverentry.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  return FileTypeDescr("Brain Vision Analyser File", "VHDR", "VhdrImport.QXD", 0xC003, "");
}

FileInfo* MakeRecording() { return new BVAFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
