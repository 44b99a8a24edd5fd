#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "platform/os/atomicfile.h"
#include "platform/os/folders.h"
#include "platform/os/random.h"
#include "support/test_support.h"

namespace {

TEST(Folders, FollowXdgVariablesAndEndWithSlash) {
  const std::string config = qextest::TestRoot() + "config/";
  EXPECT_EQ(platform::ConfigHome(), config);
  EXPECT_EQ(platform::SystemIniPath(), config + "QexStudio.ini");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(platform::DataHome(), platform::HomeFolder() + "/.local/share/");
  EXPECT_FALSE(platform::ProgramPath().empty());
  EXPECT_EQ(platform::ProgramFolder().back(), '/');
}

TEST(Folders, MakeDirsCreatesEveryLevel) {
  const std::string deep = qextest::TestRoot() + "a/b/c/";
  EXPECT_TRUE(platform::MakeDirs(deep));
  EXPECT_TRUE(platform::IsDirectory(deep));
  EXPECT_TRUE(platform::MakeDirs(deep));  // already there
}

TEST(AtomicFile, ReplacesOnlyOnCommit) {
  const std::string path = qextest::MakeTempDir() + "settings.xml";
  qextest::WriteFile(path, "good");
  {
    platform::AtomicFile f;
    ASSERT_TRUE(f.Open(path));
    f.Write("half-writ");
    // destroyed without Commit: the old file stays, no temporary is left
  }
  EXPECT_EQ(qextest::ReadFile(path), "good");
  ASSERT_TRUE(platform::WriteFileAtomic(path, "new"));
  EXPECT_EQ(qextest::ReadFile(path), "new");
}

TEST(AtomicFile, FailsWhenTheFolderIsMissing) {
  EXPECT_FALSE(platform::WriteFileAtomic(qextest::TestRoot() + "no/such/folder/x", "data"));
}

TEST(Random, RepeatsFromTheFixedSeedAndStaysIn15Bits) {
  platform::Random a, b;
  std::vector<int> first;
  for (int i = 0; i < 1000; ++i) {
    int v = a.Next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, platform::QEX_RAND_MAX);
    first.push_back(v);
  }
  for (int v : first) EXPECT_EQ(b.Next(), v);
  std::vector<int> x{1, 2, 3, 4, 5, 6, 7, 8}, y = x;
  platform::Random s1(7), s2(7);
  s1.Shuffle(x.begin(), x.end());
  s2.Shuffle(y.begin(), y.end());
  EXPECT_EQ(x, y);
}

}  // namespace
