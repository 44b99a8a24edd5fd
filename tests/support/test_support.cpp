/*
 * Gives tests their folders, file access, checks for optional recordings and Python modules, and
 * helpers that run other processes. The folder lookups build on one another: macros set by the
 * build supply the defaults, an environment variable can override the shared folder, and a copy
 * among the fixtures wins over it. The Have functions answer false for something missing, and in
 * CI they also fail the running test. KilledWrite compares the target's folder before and after a
 * child process to find what was left behind.
 */
#include "support/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/os/atomicfile.h"
#include "platform/os/folders.h"

namespace qextest {

std::string SourceRoot() { return QEX_SOURCE_ROOT; }
std::string BuildRoot() { return QEX_BUILD_ROOT; }
std::string ProgramDir() { return QEX_BIN_ROOT; }
std::string ConfiguredSharedDataDir() { return QEX_SHARED_ROOT; }

std::string TestRoot() {
  const char* root = std::getenv("QEX_TEST_ROOT");
  return root ? std::string(root) : std::string("/tmp/");
}

// The counter sets calls within one process apart: the name "logs" gives /tmp/logs_1/ and then
// /tmp/logs_2/. TestRoot() is joined without a separator, so QEX_TEST_ROOT has to end in a slash.
std::string MakeTempDir(std::string_view name) {
  static int counter = 0;
  std::string path = TestRoot() + std::string(name) + "_" + std::to_string(++counter) + "/";
  if (!platform::MakeDirs(path)) throw std::runtime_error("cannot create " + path);
  return path;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {
// The shared folder asked for, whether or not it is there.
std::string WantedSharedDataDir() {
  std::string dir = QEX_SHARED_DATA_DIR;
  if (const char* env = std::getenv("QEX_SHARED_DATA_DIR"); env && *env) dir = env;
  return dir;
}
}  // namespace

std::string SharedDataDir() {
  std::string dir = WantedSharedDataDir();
  if (!platform::IsDirectory(dir)) return {};
  if (dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string TestDataDir() { return std::string(QEX_TEST_DATA_DIR) + "/"; }

std::string RealRecordingPath(std::string const& relative) {
  const std::string peer = TestDataDir() + "peer/" + relative;
  if (platform::FileExists(peer) || platform::IsDirectory(peer)) return peer;
  // Without the shared folder the path still names the file a test misses.
  std::string shared = WantedSharedDataDir();
  // back() needs a non-empty string, so the check for emptiness comes first.
  if (!shared.empty() && shared.back() != '/') shared.push_back('/');
  return shared + relative;
}

bool InCI() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

std::string MissingRealFileText(std::string const& path) {
  if (path.empty()) return "missing real recordings: no shared folder " + WantedSharedDataDir();
  return "missing real recording " + path;
}

bool HaveRealFile(std::string const& path) {
  if (platform::FileExists(path)) return true;
  if (InCI()) ADD_FAILURE() << MissingRealFileText(path);
  return false;
}

bool HavePythonModules(std::string const& modules) {
  std::string imports;
  std::istringstream names(modules);
  // "sklearn scipy" becomes "sklearn, scipy", which a single import statement takes.
  for (std::string name; names >> name;) imports += (imports.empty() ? "" : ", ") + name;
  if (std::system(("/usr/bin/python3 -c 'import " + imports + "' >/dev/null 2>&1").c_str()) == 0) return true;
  if (InCI()) ADD_FAILURE() << "python3 cannot import " << modules;
  return false;
}

CommaLocale::CommaLocale() {
  const char* cur = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, because a later setlocale call may overwrite the string returned.
  m_previous = cur ? cur : "C";
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "it_IT.UTF-8", "de_DE"}) {
    if (std::setlocale(LC_NUMERIC, name)) {
      // An installed locale may still use a dot, so the separator itself decides; if no name
      // brings a comma, the old locale is put back below.
      m_ok = std::localeconv()->decimal_point[0] == ',';
      if (m_ok) return;
    }
  }
  std::setlocale(LC_NUMERIC, m_previous.c_str());
}

CommaLocale::~CommaLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }

std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

int PdfPageCount(const std::string& path) {
  const std::string info = CommandOutput("pdfinfo '" + path + "'");
  const size_t at = info.find("Pages:");
  // atoi starts after the six characters of "Pages:" and skips the blanks before the number.
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string KilledWrite(const std::string& target) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(target).parent_path();
  auto names = [&] {
    std::set<std::string> out;
    std::error_code ec;
    for (auto const& entry : fs::directory_iterator(folder, ec)) out.insert(entry.path().string());
    return out;
  };
  const std::set<std::string> before = names();
  // Leaves no pending output in the stdio buffers that the child inherits.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    platform::AtomicFile f;
    if (!f.Open(target) || !f.Write(std::string(1 << 20, 'x'))) _exit(1);
    // _exit does not flush stdio, so the bytes are pushed to the file here; _exit also skips the
    // destructor of f, which therefore cannot tidy up.
    std::fflush(f.Stream());
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  for (std::string const& name : names())
    if (!before.count(name)) return name;
  return {};
}

}  // namespace qextest
