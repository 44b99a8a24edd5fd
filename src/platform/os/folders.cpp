/*
 * Answers where settings, data, cache and the running program live, and offers small checks on
 * paths. The per-user folders come from an environment variable or from a folder below the home
 * folder, worked out anew on each call. The program's own path is read once and kept; the program
 * folder is derived from it unless an override is set, and that override is guarded by a mutex.
 */
#include "platform/os/folders.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {
namespace {

std::string WithSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s.push_back('/');
  return s;
}

std::string XdgFolder(const char* variable, const char* fallbackBelowHome) {
  const char* v = std::getenv(variable);
  // The XDG rules ignore relative values.
  if (v && *v == '/') return WithSlash(v);
  // The fallback brings its own leading slash because HomeFolder() does not promise a trailing
  // one: "/home/u" gives "/home/u/.config/".
  return WithSlash(HomeFolder() + fallbackBelowHome);
}

std::mutex g_programFolderMutex;
std::string g_programFolder;

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string ConfigHome() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }
std::string DataHome() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }
std::string CacheHome() { return XdgFolder("XDG_CACHE_HOME", "/.cache"); }

std::string ProgramPath() {
  // The running program's file is the same all its life: asked once, and kept
  // to the very end (destructors at exit still ask for it).
  static std::string const* const path = [] {
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    // readlink does not end its result with a null, so the string is built from the returned
    // length.
    return new std::string(n <= 0 ? std::string() : std::string(buf.data(), static_cast<size_t>(n)));
  }();
  return *path;
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (address && dladdr(address, &info) && info.dli_fname && *info.dli_fname) {
    std::string p = info.dli_fname;
    // The main program reports the name it was started with; use the real path.
    if (p.find('/') == std::string::npos) return ProgramPath();
    // realpath allocates its result, hence the free; when it fails, the name from the loader is
    // returned as it is.
    char* real = realpath(p.c_str(), nullptr);
    if (real) {
      p = real;
      std::free(real);
    }
    return p;
  }
  return ProgramPath();
}

std::string ProgramFolder() {
  {
    std::lock_guard<std::mutex> lock(g_programFolderMutex);
    if (!g_programFolder.empty()) return g_programFolder;
  }
  std::string p = ProgramPath();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

void SetProgramFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_programFolderMutex);
  // An empty folder drops the override, and ProgramFolder() goes back to the executable's own
  // folder.
  g_programFolder = folder.empty() ? std::string() : WithSlash(folder);
}

std::string SystemIniPath() { return ConfigHome() + "QexStudio.ini"; }

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  // A folder that is there already (the common case) is asked about once.
  if (IsDirectory(path)) return true;
  std::string partial;
  size_t pos = 0;
  // The search starts one past the last slash found, so for "/a/b" the steps are "/a" and then
  // "/a/b".
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so the end result is checked.
  return IsDirectory(path);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

long long FileSize(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

bool IsReadable(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }
bool IsWritable(const std::string& path) { return !path.empty() && access(path.c_str(), W_OK) == 0; }

std::string UnreadableReason(const std::string& path) {
  if (path.empty()) return std::strerror(ENOENT);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  // Opening a folder read-only can succeed, so the open below would not reveal it.
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return {};
}

}  // namespace platform
