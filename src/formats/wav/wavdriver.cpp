// The entry points the plug-in manager calls by these plain names.
#include "formats/common/driverentry.h"
#include "formats/wav/wavfileinfo.h"
#include "tracecore/recording/descriptors.h"

namespace {

FileTypeDescr MakeDescriptor() {
  return FileTypeDescr("WAV File", "WAV", "WaveImport.QXD", 0x8003, "Microsoft Wave File");
}

FileInfo* MakeRecording() { return new WAVFileInfoType(); }

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
