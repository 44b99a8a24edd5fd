// The entry points the plug-in manager calls by these plain names.
#include "formats/common/driverentry.h"
#include "formats/egi/egifileinfo.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() { return FileTypeDescr("EGI File", "RAW", "GeodesicImport.QXD", 0x0001, "Electrical Geodesics File"); }
FileInfo* MakeRecording() { return new EGIFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
