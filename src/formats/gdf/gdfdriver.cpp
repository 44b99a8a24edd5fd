// The entry points the plug-in manager calls by these plain names.
#include "formats/common/driverentry.h"
#include "formats/gdf/gdffileinfo.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  return FileTypeDescr("GDF File", "GDF", "GeneralDataImport.QXD", 0x0001, "General Data Format File");
}

FileInfo* MakeRecording() { return new GDFFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
