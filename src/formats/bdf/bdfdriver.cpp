// The entry points of "BiosemiImport" (BioSemi BDF, read only).
#include "formats/bdf/bdffileinfo.h"
#include "formats/common/driverentry.h"
#include "tracecore/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  return FileTypeDescr("BDF File", "BDF", "BiosemiImport.QXD", 0x8001, "Biosemi Data Format File");
}
FileInfo* MakeRecording() { return new BDFFileInfoType(); }

}  // namespace

extern "C" {

QEX_DRIVER_EXPORT int CreateFileTypeDescr(FileTypeDescr* descriptor) {
  return qexdrv::AssignDescriptor(descriptor, MakeDescriptor);
}

QEX_DRIVER_EXPORT FileInfo* CreateFileInfo(GenericWindow const*) {
  return qexdrv::NewRecording(MakeRecording);
}

QEX_DRIVER_EXPORT int DeleteFileInfo(GenericWindow const*, FileInfo** object) {
  return qexdrv::DeleteRecording(object);
}
}
