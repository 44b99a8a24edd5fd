// The entry points of "BiosemiImport" (BioSemi BDF, read only).
#include "formats/bdf/bdffileinfo.h"
#include "formats/common/driverentry.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  return FileTypeDescr("BDF File", "BDF", "BiosemiImport.QXD", 0x8001, "Biosemi Data Format File");
}
FileInfo* MakeRecording() { return new BDFFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
