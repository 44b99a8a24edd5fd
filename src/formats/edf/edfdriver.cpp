// The entry points of "EuroDataImport" (EDF) and, built with QEX_EDF_PLUS,
// "EuroAnnotImport" (EDF+): the same driver with its own descriptor and the
// format a new recording object writes.
#include "formats/common/driverentry.h"
#include "formats/edf/edffileinfo.h"
#include "tracecore/recording/descriptors.h"

namespace {

#if QEX_EDF_PLUS
FileTypeDescr MakeDescriptor() {
  return FileTypeDescr("EDF+ File", "EDF", "EuroAnnotImport.QXD", 0x0003,
                       "EDF+ (European Data Format Plus) File");
}
FileInfo* MakeRecording() { return new EDFFileInfoType(EDFFileInfoType::etEDFPlusC); }
#else
FileTypeDescr MakeDescriptor() {
  return FileTypeDescr("EDF File", "EDF", "EuroDataImport.QXD", 0x0003, "EDF (European Data Format) File");
}
FileInfo* MakeRecording() { return new EDFFileInfoType(EDFFileInfoType::etEDF); }
#endif

}  // namespace

QEX_DEFINE_DRIVER_ENTRY_POINTS(MakeDescriptor, MakeRecording)
