#pragma once
#include <string>

namespace platform {

// The folders the suite keeps its files in, after the XDG base-directory rules:
// the read-only "QexStudio.ini" and the per-user settings live under
// ConfigHome(), the shared application data under DataHome(). All returned
// folders end with '/'.
std::string ConfigHome();
std::string DataHome();
// Files that may be fetched again ($XDG_CACHE_HOME, default ~/.cache).
std::string CacheHome();
// The user's home folder ($HOME, else the password database).
std::string HomeFolder();

// Full path of the running executable, and of the shared object that holds the
// given address (the executable's path when the address is in the executable).
std::string ProgramPath();
std::string ModulePathOf(const void* address);
// Folder of the running executable, ending with '/'. Tests that run outside the
// program folder point it at the program folder with SetProgramFolder().
std::string ProgramFolder();
void SetProgramFolder(const std::string& folder);

// The read-only system ini file ("QexStudio.ini" in ConfigHome()).
std::string SystemIniPath();

// Creates every missing folder along the path; true when the folder exists after.
bool MakeDirs(const std::string& path);
bool FileExists(const std::string& path);
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
long long FileSize(const std::string& path);  // -1 when missing
bool IsReadable(const std::string& path);
bool IsWritable(const std::string& path);
// Why the file cannot be opened for reading, in the system's words ("No such
// file or directory", "Permission denied", "Is a directory"); empty when it can.
std::string UnreadableReason(const std::string& path);

}  // namespace platform
