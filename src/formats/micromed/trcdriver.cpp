// The entry points the plug-in manager calls by these plain names.
#include "formats/common/driverentry.h"
#include "formats/micromed/trcfileinfo.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() { return FileTypeDescr("Micromed File", "TRC", "MicromedImport.QXD", 0x8001, ""); }
FileInfo* MakeRecording() { return new TRCFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
