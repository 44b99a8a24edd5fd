/*
 * Scans the program folder for viewer and driver libraries, keeps their descriptors by value and
 * the usable drivers loaded, and decides which format should read a given file. The process-wide
 * registry is built by the first call of Registry(), so its flags must be set before that; the
 * list exports and the lookup by driver name all go through it. Choosing a file's owner works
 * instead on a list the caller passes, first by extension and then, if several formats claim it,
 * by content.
 */
#include "driverhub/driverregistry.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <list>
#include <mutex>

#include "driverhub/contentclaim.h"
#include "driverhub/foreignformat.h"
#include "platform/os/dirlist.h"
#include "syscore/filepath.h"
#include "syscore/msgbox.h"
#include "syscore/platformobject.h"
#include "syscore/window.h"
#include "tracecore/recording/nocase.h"

namespace {

// The attribute lets the compiler check the arguments against the format string.
std::string Format(char const* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(char const* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  // Output longer than 1023 characters is cut, not overrun.
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// A box without owner window, with an OK button and the warning icon.
void Warn(std::string const& caption, std::string const& text) {
  platform::BoxRequest box;
  box.caption = caption;
  box.text = text;
  box.buttons = platform::BoxButtons::Ok;
  box.icon = platform::BoxIcon::Warning;
  syscore::ShowBox(box);
}

// The loader has no error number of its own; its reason follows on a line.
std::string LoadFailure(char const* format, std::string const& path, int code, std::string const& reason) {
  // The callers' formats print the code with %lx, which needs an unsigned long.
  std::string text = Format(format, path.c_str(), static_cast<unsigned long>(code));
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

// A plug-in's descriptor call; whatever it throws counts as a failure.
template <typename F>
int Call(F&& f) {
  try {
    return f();
  } catch (...) {
    // Callers accept a descriptor only on 0, so a plug-in that throws is skipped and the scan goes
    // on.
    return -1;
  }
}

// "*.qxd" in any letter case.
std::string AnyCasePattern(char const* ext) {
  std::string pattern = "*.";
  for (char const* c = ext; *c; ++c) {
    const char lower = static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    const char upper = static_cast<char>(lower >= 'a' && lower <= 'z' ? lower - 'a' + 'A' : lower);
    // Each character becomes a two-letter set, so "qxd" gives "*.[qQ][xX][dD]"; a character that
    // is no letter is simply doubled and matches itself.
    pattern += std::string("[") + lower + upper + "]";
  }
  return pattern;
}

}  // namespace

// ---------------------------------------------------------------------------
// DriverModule

void DriverModule::Load(std::string const& path) {
  // Cleared first, so that a failed load leaves no entry points from an earlier one and IsValid is
  // false.
  m_pCreateFileInfo = nullptr;
  m_pDeleteFileInfo = nullptr;
  std::string reason;
  // Zeroed so that the box does not show an error number left by some earlier call.
  errno = 0;
  m_hModule = platform::LoadModule(path, &reason);
  if (!m_hModule) {
    Warn("Driver Error", LoadFailure("LoadLibrary %s Failed (%lx)", path, errno, reason));
    return;
  }
  auto create = reinterpret_cast<driverhub::CreateFileInfoProc>(
      platform::ModuleSymbol(m_hModule, driverhub::kCreateFileInfo));
  auto destroy = reinterpret_cast<driverhub::DeleteFileInfoProc>(
      platform::ModuleSymbol(m_hModule, driverhub::kDeleteFileInfo));
  // Both are required: an object that could be made but not given back, or the reverse, is of no
  // use to the registry.
  if (create && destroy) {
    m_pCreateFileInfo = create;
    m_pDeleteFileInfo = destroy;
    return;
  }
  platform::FreeModule(m_hModule);
  m_hModule = nullptr;
  Warn(path, "GetProcAddress -> Create/DeleteFileInfo Failed");
}

void DriverModule::Free() {
  if (m_hModule) platform::FreeModule(m_hModule);
  m_hModule = nullptr;
  m_pCreateFileInfo = nullptr;
  m_pDeleteFileInfo = nullptr;
}

FileInfo* DriverModule::CreateFileInfo(GenericWindow const* window) const {
  return m_pCreateFileInfo ? m_pCreateFileInfo(window) : nullptr;
}

int DriverModule::DeleteFileInfo(GenericWindow const* window, FileInfo** object) const {
  return m_pDeleteFileInfo ? m_pDeleteFileInfo(window, object) : 0;
}

// Only ASCII letters are folded, and bytes compare as unsigned. When one name is the start of the
// other the shorter comes first, so "edf" sorts before "EDF+". Names differing only in case are
// equivalent and count as one map key.
bool FileTypeDescrLess::operator()(FileTypeDescr const& a, FileTypeDescr const& b) const {
  std::string const& x = a.m_sName;
  std::string const& y = b.m_sName;
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    auto lower = [](char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    const unsigned char p = lower(x[i]);
    const unsigned char q = lower(y[i]);
    if (p != q) return p < q;
  }
  return x.size() < y.size();
}

// ---------------------------------------------------------------------------
// The registry

DriverRegistry::DriverRegistry(int flags) : m_flags(flags) { Scan(); }

DriverRegistry::~DriverRegistry() {
  m_formats.clear();
  m_viewers.clear();
  // Freed explicitly, because clearing the map runs only DriverModule's empty destructor and would
  // leave the libraries loaded.
  for (auto& [descr, module] : m_drivers)
    if (module.IsValid()) module.Free();
  m_drivers.clear();
  m_created.clear();
}

std::string DriverRegistry::Folder() const { return ModuleFilePath().GetFolder(); }

void DriverRegistry::Scan() {
  const std::string folder = Folder();
  m_formats.clear();
  m_viewers.clear();
  m_drivers.clear();
  if (m_flags & kViewers)
    for (std::string const& name : platform::ListFiles(folder, AnyCasePattern("qxv"))) LoadViewer(name);
  if (m_flags & kDrivers)
    for (std::string const& name : platform::ListFiles(folder, AnyCasePattern("qxd"))) LoadDriver(name);
}

void DriverRegistry::LoadViewer(std::string const& fileName) {
  const std::string path = Folder() + fileName;
  std::string reason;
  // Reset so that the number shown belongs to this load.
  errno = 0;
  platform::ModuleHandle module = platform::LoadModule(path, &reason);
  if (!module) {
    Warn("LFVD Error", LoadFailure("LoadLibrary %s returned 0x%lx", path, errno, reason));
    return;
  }
  auto describe = reinterpret_cast<driverhub::CreateFileViewerDescrProc>(
      platform::ModuleSymbol(module, driverhub::kCreateFileViewerDescr));
  if (!describe) {
    Warn(path, "GetProcAddress -> CreateFileViewerDescr Failed");
  } else {
    FileViewerDescr descriptor;
    // Filled in before the call, so the plug-in sees the path and anything it writes there stands.
    descriptor.m_sLibPath = path;
    if (Call([&] { return describe(&descriptor); }) == 0) m_viewers.push_back(descriptor);
  }
  // The list holds its own copy of the descriptor, so the library is released whether or not the
  // call succeeded.
  platform::FreeModule(module);
}

void DriverRegistry::LoadDriver(std::string const& fileName) {
  const std::string path = Folder() + fileName;
  std::string reason;
  errno = 0;
  platform::ModuleHandle first = platform::LoadModule(path, &reason);
  if (!first) {
    Warn("Error", LoadFailure("LFTD LoadLibrary %s returned 0x%lx", path, errno, reason));
    return;
  }
  FileTypeDescr descriptor;
  auto describe = reinterpret_cast<driverhub::CreateFileTypeDescrProc>(
      platform::ModuleSymbol(first, driverhub::kCreateFileTypeDescr));
  if (!describe) {
    Warn(path, "GetProcAddress -> CreateFileTypeDescr Failed");
  } else {
    // Set before the call as a default: the full path remains the driver file name unless the
    // library writes another.
    descriptor.m_sDriverFileName = path;
    if (Call([&] { return describe(&descriptor); }) == 0) {
      const std::string version = GetModuleVersionString(path.c_str(), "Version: ");
      // An empty version string leaves the one the descriptor call may have set.
      if (!version.empty()) descriptor.m_sVersion = version;
      // Native formats go to the front, so lists show them first and FindByDriverName meets them
      // first.
      if (descriptor.IsExtComp(driverhub::kNativeExtension))
        m_formats.push_front(descriptor);
      else
        m_formats.push_back(descriptor);
    }
  }
  // This load served only the descriptor; its handle is given back before the lasting load takes
  // its own.
  platform::FreeModule(first);

  // Loaded again to stay: whatever the descriptor call gave, a library with
  // both recording entry points gets its entry.
  DriverModule module;
  module.Load(path);
  // The key compares by name alone, ignoring case, so a name has one entry.
  if (module.IsValid()) m_drivers[descriptor] = module;
}

// The pointer refers to an element of the format list, so it stays good until Scan clears that
// list or the registry is destroyed.
FileTypeDescr const* DriverRegistry::FindByDriverName(char const* driverFileName) const {
  if (!driverFileName) return nullptr;
  for (FileTypeDescr const& f : m_formats)
    if (tracecore::EqualsNoCase(f.m_sDriverFileName, driverFileName)) return &f;
  return nullptr;
}

// ---------------------------------------------------------------------------
// The registry of the process and its list exports

namespace {

// Guards the two variables below, which Registry and SetRegistryFlags share.
std::mutex g_registryMutex;
int g_registryFlags = DriverRegistry::kDrivers | DriverRegistry::kViewers;
bool g_registryMade = false;

}  // namespace

namespace driverhub {

DriverRegistry& Registry() {
  // The static initialiser runs once even when several threads arrive together. The lock is held
  // through the whole scan, so a SetRegistryFlags on another thread waits and then returns false.
  static DriverRegistry* registry = [] {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_registryMade = true;
    // Destroyed at exit, after everything made later.
    static DriverRegistry instance(g_registryFlags);
    return &instance;
  }();
  return *registry;
}

bool SetRegistryFlags(int flags) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  // The flags have already been used by the scan, so a change now could have no effect; they are
  // left as they were.
  if (g_registryMade) return false;
  g_registryFlags = flags;
  return true;
}

}  // namespace driverhub

namespace driverhub {

namespace {

// A format not in the list would give the list's size; the callers pass only pointers taken from
// that same list.
int IndexOf(std::vector<FileTypeDescr const*> const& formats, FileTypeDescr const* format) {
  return static_cast<int>(std::find(formats.begin(), formats.end(), format) - formats.begin());
}

// The formats that claim the file's extension (any case), the preferred one first.
std::list<FileTypeDescr const*> Claimants(std::vector<FileTypeDescr const*> const& formats, int preferred,
                                          std::string const& path) {
  // Searching for either character keeps a dot in a folder name from counting: "run.1/data" stops
  // at the slash and has no extension, while "run.1/data.dat" gives "dat".
  const size_t dot = path.find_last_of("./");
  const std::string ext = dot != std::string::npos && path[dot] == '.' ? path.substr(dot + 1) : std::string();
  std::list<FileTypeDescr const*> claimants;
  for (size_t i = 0; i < formats.size(); ++i) {
    FileTypeDescr const* f = formats[i];
    if (!f || ext.empty() || !f->IsExtComp(ext.c_str())) continue;
    // Moving the preferred format to the front makes it win ties later. With claimants at 0, 2 and
    // 4 and 2 preferred, the order is 2, 0, 4.
    if (static_cast<int>(i) == preferred)
      claimants.push_front(f);
    else
      claimants.push_back(f);
  }
  return claimants;
}

}  // namespace

std::string NoOwnerOfFile(std::vector<FileTypeDescr const*> const& formats, std::string const& path) {
  // No position equals -1, so the claimants keep the order of the list.
  return NoReaderOfFile(Claimants(formats, -1, path), formats, path);
}

int OwnerOfFile(std::vector<FileTypeDescr const*> const& formats, int preferred, std::string const& path) {
  const std::list<FileTypeDescr const*> claimants = Claimants(formats, preferred, path);
  if (claimants.empty()) return preferred;
  // A lone claimant is taken without opening the file; content is read only to choose between
  // several.
  if (claimants.size() == 1) return IndexOf(formats, claimants.front());
  // Every format refusing the content: the first keeps the file, and its
  // driver says why it cannot read it.
  FileTypeDescr const* owner = FormatByContent(claimants, path);
  return IndexOf(formats, owner ? owner : claimants.front());
}

}  // namespace driverhub

int GetSupportedFilesList(std::list<FileTypeDescr>& formats) {
  // Appended to what the caller already holds, so the returned size counts those earlier entries
  // too.
  for (FileTypeDescr const& f : driverhub::Registry().GetFormats()) formats.push_back(f);
  return static_cast<int>(formats.size());
}

int GetSupportedViewersList(std::list<FileViewerDescr>& viewers) {
  // Assignment drops the caller's old entries, unlike the append in GetSupportedFilesList.
  viewers = driverhub::Registry().GetViewers();
  return static_cast<int>(viewers.size());
}

extern "C" FileTypeDescr const* GetFTDFromDriverFileName2(char const* driverFileName) {
  // The result points into the registry; on first use this call also triggers the scan.
  return driverhub::Registry().FindByDriverName(driverFileName);
}
