#pragma once
// The plug-in registry of a process: the format drivers and viewer plug-ins
// found in the program folder, with their descriptors. Format drivers stay
// loaded until the process ends, so that the recording objects they made and
// the code of their virtual destructors stay valid; viewer libraries are
// loaded only to read their descriptors.
//
// The registry of the process is made on its first use (after the program has
// set up its folders and its Qt application), scans once, and is destroyed
// at exit. Scan failures are shown in message boxes without owner window and
// the scan goes on with the next file.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driverhub/plugincontracts.h"
#include "platform/os/modulehandle.h"
#include "tracecore/recording/descriptors.h"

class UserType;

// One loaded format-driver library: its two recording entry points and its
// handle. Copies share the one load; the destructor does nothing, so the
// library is unloaded only by Free.
class DriverModule {
 public:
  DriverModule() = default;
  DriverModule(DriverModule const&) = default;
  DriverModule& operator=(DriverModule const&) = default;
  ~DriverModule() = default;

  // All three set.
  bool IsValid() const { return m_pCreateFileInfo && m_pDeleteFileInfo && m_hModule; }
  // Loads the library and looks up both entry points; when one is missing the
  // library is freed again. A message box tells of either failure.
  void Load(std::string const& path);
  // Unloads the library (when loaded) and clears all three.
  void Free();
  // Through the entry points; null or 0 when they are not set.
  FileInfo* CreateFileInfo(GenericWindow const* window) const;
  int DeleteFileInfo(GenericWindow const* window, FileInfo** object) const;

 private:
  driverhub::CreateFileInfoProc m_pCreateFileInfo = nullptr;
  driverhub::DeleteFileInfoProc m_pDeleteFileInfo = nullptr;
  platform::ModuleHandle m_hModule = nullptr;
};

// Orders descriptors by name, letter case ignored.
struct FileTypeDescrLess {
  bool operator()(FileTypeDescr const& a, FileTypeDescr const& b) const;
};

class DriverRegistry {
 public:
  // Which plug-ins a registry scans.
  static constexpr int kDrivers = 1;
  static constexpr int kViewers = 2;

  // Empty lists, then the scan of the program folder.
  explicit DriverRegistry(int flags);
  // Unloads the driver libraries; the recording objects still out are not touched.
  ~DriverRegistry();
  DriverRegistry(DriverRegistry const&) = delete;
  DriverRegistry& operator=(DriverRegistry const&) = delete;

  // Viewers ("*.qxv") first, then drivers ("*.qxd"), each in name order;
  // extensions match in any letter case.
  void Scan();
  // One library of the program folder, by file name.
  void LoadViewer(std::string const& fileName);
  void LoadDriver(std::string const& fileName);

  // The first format whose driver file name equals the name (any case); null
  // when none. Valid as long as the registry.
  FileTypeDescr const* FindByDriverName(char const* driverFileName) const;

  // A new recording object of the format from its driver (see driverhub.h). Null on failure.
  FileInfo* CreateFileInfo(GenericWindow const* window, UserType* user, std::string const& mainFileName,
                           FileTypeDescr const& format, int mode);
  // Destroys the object through the driver used last and forgets it. 0; -10
  // when no creation has reached a driver yet (nothing is deleted then).
  int DeleteFileInfo(GenericWindow const* window, FileInfo** object);

  std::list<FileTypeDescr> const& GetFormats() const { return m_formats; }
  std::list<FileViewerDescr> const& GetViewers() const { return m_viewers; }
  std::list<FileInfo*> const& GetCreatedObjects() const { return m_created; }
  std::map<FileTypeDescr, DriverModule, FileTypeDescrLess> const& GetDrivers() const { return m_drivers; }
  int GetFlags() const { return m_flags; }

 private:
  std::string Folder() const;

  std::list<FileInfo*> m_created;  // bookkeeping only: the objects belong to their callers
  std::list<FileTypeDescr> m_formats;
  std::list<FileViewerDescr> m_viewers;
  std::map<FileTypeDescr, DriverModule, FileTypeDescrLess> m_drivers;
  DriverModule m_lastUsed;
  int m_flags;
};

namespace driverhub {

// The registry of the process, made on first use with the flags set before
// (both kinds by default; tool programs that list no viewers set 1).
DriverRegistry& Registry();
// Takes effect only before the registry is first used: false afterwards.
bool SetRegistryFlags(int flags);

}  // namespace driverhub

namespace driverhub {

// Which of the formats reads the file: of those that claim its extension (any
// case), the preferred one first, the first whose content rule takes the file
// (contentclaim.h); else the first without a rule; else, every one refusing
// the content, the preferred one when it claims the extension, else the first
// that does. The preferred one when no format claims the extension. Positions
// in the list; null entries claim nothing.
int OwnerOfFile(std::vector<FileTypeDescr const*> const& formats, int preferred, std::string const& path);
// Why none of the formats reads the file: one of a format the suite does not
// read that none of those claiming its extension takes by its content
// (ForeignFormat, the formats named as what the program reads), or several
// claiming its extension and every one refusing its content
// (NoFormatReadsIt); empty otherwise. The program then refuses the file in
// these words before any driver is asked.
std::string NoOwnerOfFile(std::vector<FileTypeDescr const*> const& formats, std::string const& path);

}  // namespace driverhub

// Appends a copy of every registered format, native first, to the caller's
// list (its entries stay): the list's size afterwards.
int GetSupportedFilesList(std::list<FileTypeDescr>& formats);
// Replaces the caller's list by the registered viewers: their number.
int GetSupportedViewersList(std::list<FileViewerDescr>& viewers);

extern "C" {
// The registered format of that driver file name (any case), or null; the
// caller must not free it.
FileTypeDescr const* GetFTDFromDriverFileName2(char const* driverFileName);
}
