// The entry points the plug-in manager calls by these plain names.
#include "formats/ant/antfileinfo.h"
#include "formats/common/driverentry.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() { return FileTypeDescr("ANT Neuro File", "CNT", "EepImport.QXD", 0x8001, ""); }
FileInfo* MakeRecording() { return new ANTFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
