#pragma once
// The entry points of the native format driver: the plug-in manager loads
// "QexFormat.qxd" and calls them by these plain names.

class FileInfo;
class FileTypeDescr;
class GenericWindow;

extern "C" {

// The descriptor of the native file type ("Qex File", extension "QEX", driver
// "QexFormat.QXD", read and write, "Native Qex File") replaces every field of
// the caller's. 0; -10 for a null descriptor.
int CreateFileTypeDescr(FileTypeDescr* descriptor);
// A new native recording object, released only through DeleteFileInfo; null
// when none could be made. The window is not used.
FileInfo* CreateFileInfo(GenericWindow const* window);
// Destroys the recording object (of any driver) through its virtual destructor
// and clears the caller's pointer: 0; a null object is accepted; -10 for a
// null pointer-to-pointer.
int DeleteFileInfo(GenericWindow const* window, FileInfo** object);
}
