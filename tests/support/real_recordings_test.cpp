// How a test does without a real recording: a skip on a developer's machine,
// a failure naming the file in CI; a copy shipped with the tests is always used.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "support/test_support.h"

namespace {

// CI set to the value (or unset) for the scope.
class CiSetting {
 public:
  // A null value unsets CI, so a case can stand for a developer's machine even when the tests run
  // in CI. The old value is copied first because changing the environment may invalidate the
  // pointer getenv gave.
  explicit CiSetting(char const* value) {
    if (char const* old = std::getenv("CI")) m_old = old;
    if (value)
      setenv("CI", value, 1);
    else
      unsetenv("CI");
  }
  ~CiSetting() {
    if (m_old)
      setenv("CI", m_old->c_str(), 1);
    else
      unsetenv("CI");
  }
  CiSetting(CiSetting const&) = delete;
  CiSetting& operator=(CiSetting const&) = delete;

 private:
  // Holds nothing when CI was not set, which differs from set to an empty text: the destructor
  // then unsets it again.
  std::optional<std::string> m_old;
};

// The shared folder pointed at an empty folder for the scope.
class EmptySharedFolder {
 public:
  EmptySharedFolder() : dir(qextest::MakeTempDir("shared")) {
    if (char const* old = std::getenv("QEX_SHARED_DATA_DIR")) m_old = old;
    setenv("QEX_SHARED_DATA_DIR", dir.c_str(), 1);
  }
  ~EmptySharedFolder() {
    if (m_old)
      setenv("QEX_SHARED_DATA_DIR", m_old->c_str(), 1);
    else
      unsetenv("QEX_SHARED_DATA_DIR");
  }
  EmptySharedFolder(EmptySharedFolder const&) = delete;
  EmptySharedFolder& operator=(EmptySharedFolder const&) = delete;
  const std::string dir;

 private:
  std::optional<std::string> m_old;
};

bool g_reached = false;

// The macro leaves the function it stands in when the file is missing, so it gets one of its own:
// the flag then stays false and RunWith carries on.
void NeedsRecording(std::string const& path) {
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  g_reached = true;
}

struct Outcome {
  bool reached = false;
  int failures = 0;
  int skips = 0;
  std::string text;
};

Outcome RunWith(std::string const& path) {
  Outcome out;
  testing::TestPartResultArray results;
  {
    // While this reporter lives, failures and skips raised on this thread go into the array
    // instead of the running test. The inner block ends it before the results are read.
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    g_reached = false;
    NeedsRecording(path);
    out.reached = g_reached;
  }
  for (int i = 0; i < results.size(); ++i) {
    testing::TestPartResult const& r = results.GetTestPartResult(i);
    out.failures += r.failed() ? 1 : 0;
    out.skips += r.skipped() ? 1 : 0;
    out.text += std::string(r.message()) + "\n";
  }
  return out;
}

TEST(RealRecordings, MissingFileSkipsHereAndFailsInCiNamingIt) {
  EmptySharedFolder shared;
  const std::string shipped = qextest::RealRecordingPath("edf/test.edf");
  const std::string missing = qextest::RealRecordingPath("gdf/test_1ch.gdf");
  // The temporary folder's path ends in a slash here, so the relative path follows it directly.
  ASSERT_EQ(missing, shared.dir + "gdf/test_1ch.gdf");
  struct Case {
    char const* ci;
    std::string path;
    bool reached;
    int failures;
    int skips;
  };
  // In CI a missing file gives two results, one failure and one skip; CI set to "false" counts as
  // not in CI.
  const Case cases[] = {
      {nullptr, shipped, true, 0, 0},  {"true", shipped, true, 0, 0},  {nullptr, missing, false, 0, 1},
      {"false", missing, false, 0, 1}, {"true", missing, false, 1, 1}, {"true", "", false, 1, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string("CI=") + (c.ci ? c.ci : "(unset)") + " path=" + c.path);
    CiSetting ci(c.ci);
    const Outcome out = RunWith(c.path);
    EXPECT_EQ(out.reached, c.reached);
    EXPECT_EQ(out.failures, c.failures) << out.text;
    EXPECT_EQ(out.skips, c.skips) << out.text;
    if (!c.reached) {
      // The file, or without any path the shared folder, is named.
      EXPECT_NE(out.text.find(c.path.empty() ? std::string("no shared folder") : c.path), std::string::npos)
          << out.text;
    }
  }
}

TEST(RealRecordings, ShippedCopyWinsAndWithoutTheFolderTheFileIsStillNamed) {
  EmptySharedFolder shared;
  const std::string gone = shared.dir + "gone";
  // The guard saved the earlier value before this change, so its destructor still restores that
  // one. This path has no closing slash, so the lookup has to add it.
  setenv("QEX_SHARED_DATA_DIR", gone.c_str(), 1);
  EXPECT_EQ(qextest::RealRecordingPath("brainvision/test.vhdr"),
            qextest::TestDataDir() + "peer/brainvision/test.vhdr");
  EXPECT_EQ(qextest::RealRecordingPath("ctf/x.ds"), gone + "/ctf/x.ds");
  CiSetting ci("true");
  const Outcome out = RunWith(qextest::RealRecordingPath("ctf/x.ds"));
  EXPECT_EQ(out.failures, 1);
  EXPECT_NE(out.text.find(gone + "/ctf/x.ds"), std::string::npos) << out.text;
}

TEST(RealRecordings, HaveRealFileReportsOnlyInCi) {
  EmptySharedFolder shared;
  const std::string missing = shared.dir + "ant/none.cnt";
  {
    CiSetting ci(nullptr);
    EXPECT_FALSE(qextest::HaveRealFile(missing));
    // A folder counts: a CTF data set is one.
    EXPECT_TRUE(qextest::HaveRealFile(shared.dir));
  }
  CiSetting ci("true");
  // Passes when exactly one non-fatal failure naming the file is raised. The inner check must hold
  // too: a true result would add a second failure.
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(qextest::HaveRealFile(missing)), "ant/none.cnt");
}

}  // namespace
