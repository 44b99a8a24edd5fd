#pragma once
// What the plug-ins of the program folder export, under plain (extern "C")
// names, and what each entry point receives, returns and owns.
//
// Format drivers ("*.qxd", one a recording format):
//   int CreateFileTypeDescr(FileTypeDescr* descriptor)
//     Fills the caller's descriptor (default-made, its driver file name preset
//     to the library's full path); 0 = the library offers a format.
//   FileInfo* CreateFileInfo(GenericWindow const* window)
//     A new object of the driver's recording class, or null. The caller owns it
//     and gives it back only through DeleteFileInfo.
//   int DeleteFileInfo(GenericWindow const* window, FileInfo** object)
//     -10 for a null pointer-to-pointer; 0 for a pointer to null; otherwise
//     destroys the object through its virtual destructor (whichever driver
//     made it), clears the caller's pointer and returns 0.
//
// Viewers ("*.qxv", one a viewing module, "EEG" or "ERP"):
//   int CreateFileViewerDescr(FileViewerDescr* descriptor)
//     Sets name (the module name), description (the product title) and the
//     open-menu text ("%s Mode Open" with the module name); 0 = success.
//   const char* GetProductName(), const char* GetModuleName()
//   int Open<module>(...), int Close<module>(...) ("Open%s", "Close%s")
//
// Descriptors carry no pointer into the plug-in's memory, so a viewer library
// can be unloaded right after its descriptor was read. Every library
// allocates from the one heap of the shared run-time library.

class DataRecord;
class FileInfo;
class FileTypeDescr;
class FileViewerDescr;
class GenericWindow;
class GlobalWindow;
class PatientRecord;
class QWidget;

namespace driverhub {

using CreateFileTypeDescrProc = int (*)(FileTypeDescr* descriptor);
using CreateFileInfoProc = FileInfo* (*)(GenericWindow const* window);
using DeleteFileInfoProc = int (*)(GenericWindow const* window, FileInfo** object);

using CreateFileViewerDescrProc = int (*)(FileViewerDescr* descriptor);
using GetProductNameProc = char const* (*)();
using GetModuleNameProc = char const* (*)();
// The workbench's MDI client, the shared window registry, the file type the
// user chose (valid only during the call), the data and the patient.
using OpenModuleProc = int (*)(QWidget* client, GlobalWindow* registry, FileTypeDescr const* type,
                               DataRecord* data, PatientRecord* patient);
// What Open (and Prepare) return when the user cancelled what the viewer asked
// (the averages to make): no failure, so the workbench says nothing of it.
constexpr int kOpenCancelled = -2;
using CloseModuleProc = int (*)(QWidget* client, GlobalWindow* registry);
// Optional: asked before the module closes for another recording; 0 when the
// user keeps what is shown (nothing is closed then), 1 when it may close.
using MayCloseModuleProc = int (*)(QWidget* client, GlobalWindow* registry);
// Optional: called with Open's arguments while another module is still shown,
// before it closes, so that the viewer asks the user now what its open would
// ask after the close (the file itself waits opened in the registry, the file
// shown too: that one is given back before the close, its path kept). Negative
// when the user gave up: nothing is closed or opened then, and the viewer has
// said why where there is anything to say. 0 or more: the open goes on.
using PrepareModuleProc = int (*)(QWidget* client, GlobalWindow* registry, FileTypeDescr const* type,
                                  DataRecord* data, PatientRecord* patient);

constexpr char const* kCreateFileTypeDescr = "CreateFileTypeDescr";
constexpr char const* kCreateFileInfo = "CreateFileInfo";
constexpr char const* kDeleteFileInfo = "DeleteFileInfo";
constexpr char const* kCreateFileViewerDescr = "CreateFileViewerDescr";
constexpr char const* kGetProductName = "GetProductName";
constexpr char const* kGetModuleName = "GetModuleName";
// Formats of the entry names of a viewer module and of its library file in
// the program folder (folder, module name); the second name is tried when the
// first file cannot be read.
constexpr char const* kOpenModuleFormat = "Open%s";
constexpr char const* kCloseModuleFormat = "Close%s";
constexpr char const* kMayCloseModuleFormat = "MayClose%s";
constexpr char const* kPrepareModuleFormat = "Prepare%s";
constexpr char const* kViewerFileFormat = "%s%s64.QXV";
constexpr char const* kViewerFileFormatR = "%s%sR64.QXV";
constexpr char const* kMenuOpenFormat = "%s Mode Open";

// The native format's extension, whose driver is listed first.
constexpr char const* kNativeExtension = "qex";

}  // namespace driverhub
