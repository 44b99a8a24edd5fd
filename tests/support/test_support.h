#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/msgsink.h"

namespace qextest {

// A fresh folder under the test's own temporary folder, removed with the test's.
std::string MakeTempDir(std::string_view name = "tmp");
// The per-test temporary root (also holds the fresh XDG folders).
std::string TestRoot();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);

// Folder of recordings written by other programs; empty when it is not there.
std::string SharedDataDir();
// Folder of this repository's small test fixtures.
std::string TestDataDir();
// A recording of another program by its path under ../shared/data
// ("edf/test.edf"): the copy shipped in tests/data/peer when there is one,
// else the shared file (which need not exist, nor its folder).
std::string RealRecordingPath(std::string const& relative);
// True when CI=true: a missing real recording is then a failure, not a skip.
bool InCI();
// True when the real recording (a file or folder) at path is there. Otherwise
// false, after failing the running test in CI with the missing file's name: on
// a developer's machine the caller may skip, but CI must not pass without it.
// An empty path (no shared folder) is reported as the missing shared folder.
bool HaveRealFile(std::string const& path);
// What HaveRealFile reports missing for path.
std::string MissingRealFileText(std::string const& path);
// True when the system's python3 imports every module named (blank-separated,
// e.g. "mne" or "sklearn scipy"), the peers some tests compare against.
// Otherwise false, after failing the running test in CI as HaveRealFile does.
bool HavePythonModules(std::string const& modules);

// Makes a locale with a decimal comma the process's numeric locale for the
// scope (de_DE.UTF-8 or another comma locale found on the machine); Available()
// is false when the machine has none.
class CommaLocale {
 public:
  CommaLocale();
  ~CommaLocale();
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  bool Available() const { return m_ok; }

 private:
  std::string m_previous;
  bool m_ok = false;
};

// The boxes shown while it lives (answered with their default button).
class BoxRecorder {
 public:
  BoxRecorder() {
    m_previous = platform::SetBoxSink([this](platform::BoxRequest const& r) {
      boxes.push_back(r);
      return r.defaultAnswer;
    });
  }
  ~BoxRecorder() { platform::SetBoxSink(m_previous); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;
  std::vector<platform::BoxRequest> boxes;

 private:
  platform::BoxSink m_previous;
};

}  // namespace qextest

namespace qextest {

// While it lives, no file of the process may grow past `bytes`, as a full disk
// stops a write; the limit and the signal the kernel sends go back as they were.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = m_old;
    small.rlim_cur = bytes;
    m_set = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_previous);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Set() const { return m_set; }

 private:
  rlimit m_old{};
  void (*m_previous)(int) = nullptr;
  bool m_set = false;
};

// Writes part of `target` through the suite's writer in a child process that
// then ends as kill -9 would end it (no destructor, no clean-up), and returns
// the path of what it left in the target's folder; empty when it left nothing
// or could not run.
std::string KilledWrite(const std::string& target);

// What a command prints on standard output and standard error (run by the shell).
std::string CommandOutput(const std::string& command);
// The page count pdfinfo reports for a PDF file; -1 when it cannot tell.
int PdfPageCount(const std::string& path);

}  // namespace qextest

// The one way a test does without a real recording: skips the test when the
// file at path is missing, or fails it naming the file in CI.
#define QEX_SKIP_OR_FAIL_WITHOUT(path) \
  if (::qextest::HaveRealFile(path)) { \
  } else                               \
    GTEST_SKIP() << ::qextest::MissingRealFileText(path)

// The same for a peer the test compares against: python3 with its modules.
#define QEX_SKIP_OR_FAIL_WITHOUT_PYTHON(modules) \
  if (::qextest::HavePythonModules(modules)) {   \
  } else                                         \
    GTEST_SKIP() << "python3 cannot import " << (modules)
