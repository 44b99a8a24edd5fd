// The entry points the plug-in manager calls by these plain names.
#include "formats/common/driverentry.h"
#include "formats/ctf/ctffileinfo.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  FileTypeDescr d("CTF MEG File", "Ctf", "MegDsImport.QXD", 0x4001, "");
  d.AddExt("meg4");
  return d;
}
FileInfo* MakeRecording() { return new CtfFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
