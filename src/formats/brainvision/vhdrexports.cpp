// The entry points the plug-in manager calls by these plain names.
#include "formats/brainvision/bvafileinfo.h"
#include "formats/common/driverentry.h"
#include "tracecore/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  return FileTypeDescr("Brain Vision Analyser File", "VHDR", "VhdrImport.QXD", 0xC003, "");
}

FileInfo* MakeRecording() { return new BVAFileInfoType(); }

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
