#pragma once
// The three plain-named entry points of a format-driver plug-in, and the
// helpers that make them the same in every driver. The plug-in manager loads
// each "*.qxd" of the program folder, lists it through CreateFileTypeDescr and
// makes and destroys recording objects through the other two; an object is
// always destroyed by the plug-in that made it.

class FileInfo;
class FileTypeDescr;
class GenericWindow;

extern "C" {
// Replaces every field of the caller's descriptor with the driver's. 0; -10
// for a null descriptor.
int CreateFileTypeDescr(FileTypeDescr* descriptor);
// A new recording object of the driver's class; null when none could be made.
// The window is not used.
FileInfo* CreateFileInfo(GenericWindow const* window);
// Destroys the object through its virtual destructor and clears the caller's
// pointer: 0; a null object is accepted; -10 for a null pointer-to-pointer.
int DeleteFileInfo(GenericWindow const* window, FileInfo** object);
}

// Marks a driver's definitions of the entry points for export.
#define QEX_DRIVER_EXPORT __attribute__((visibility("default")))

namespace qexdrv {

// The bodies of the entry points; nothing thrown inside a plug-in reaches its
// caller.
int AssignDescriptor(FileTypeDescr* out, FileTypeDescr (*make)());
FileInfo* NewRecording(FileInfo* (*make)());
int DeleteRecording(FileInfo** object);

}  // namespace qexdrv

// Defines the three entry points of a driver from its descriptor maker and its
// recording maker (two functions of the driver: FileTypeDescr() and FileInfo*()).
#define QEX_DEFINE_DRIVER_ENTRY_POINTS(makeDescriptor, makeRecording)                  \
  extern "C" {                                                                         \
  QEX_DRIVER_EXPORT int CreateFileTypeDescr(FileTypeDescr* descriptor) {               \
    return qexdrv::AssignDescriptor(descriptor, makeDescriptor);                       \
  }                                                                                    \
  QEX_DRIVER_EXPORT FileInfo* CreateFileInfo(GenericWindow const*) {                   \
    return qexdrv::NewRecording(makeRecording);                                        \
  }                                                                                    \
  QEX_DRIVER_EXPORT int DeleteFileInfo(GenericWindow const*, FileInfo** object) {      \
    return qexdrv::DeleteRecording(object);                                            \
  }                                                                                    \
  }
