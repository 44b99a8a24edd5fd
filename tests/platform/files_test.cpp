#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

TEST(AtomicFile, KeepsTheSystemsReasonOfAFailure) {
  platform::AtomicFile missing;
  EXPECT_FALSE(missing.Open(qextest::TestRoot() + "no/such/folder/x"));
  EXPECT_EQ(missing.Error(), ENOENT);
  // A write the system refuses (no file may grow past 4 kB here, as a full
  // disk would stop it) keeps its reason through the commit.
  const std::string path = qextest::MakeTempDir("limit") + "big.bin";
  platform::AtomicFile f;
  ASSERT_TRUE(f.Open(path));
  bool committed = true;
  {
    qextest::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Set());
    f.Write(std::string(64 << 10, 'x'));
    committed = f.Commit();
  }
  EXPECT_FALSE(committed);
  EXPECT_EQ(f.Error(), EFBIG);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// What a writer killed in the middle leaves beside its target (its marked
// work folder) goes when anything is next written into that folder; the work
// of a live writer stays, and so do a user's folders and files whose names
// only look like ours.
TEST(AtomicFile, NextWriteRemovesWhatAKilledWriterLeftAndNothingElse) {
  const std::string dir = qextest::MakeTempDir("killed");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::AtomicFile f;
    if (!f.Open(dir + "joined.bin") || !f.Write(std::string(1 << 20, 'x'))) _exit(1);
    std::fflush(f.Stream());
    _exit(0);  // as kill -9 would: no destructor, no clean-up
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto entries = [&] {
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_EQ(entries().size(), 1u);
  const std::string killed = entries()[0];
  EXPECT_EQ(killed.rfind(".write-", 0), 0u) << killed;
  // A user's own things of similar names.
  for (const char* own : {".write-backup", ".transcode-backup"}) {
    std::filesystem::create_directory(dir + own);
    qextest::WriteFile(dir + own + "/kept.txt", "mine");
  }
  qextest::WriteFile(dir + "joined.bin.tmpAbC123", "mine");

  platform::AtomicFile running;  // a live writer
  ASSERT_TRUE(running.Open(dir + "other.bin"));
  const std::string live = std::filesystem::path(running.TempPath()).parent_path().filename().string();
  std::vector<std::string> expected{".transcode-backup", live, ".write-backup", "joined.bin.tmpAbC123"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected) << "the killed writer's folder went, under another target's name";
  ASSERT_TRUE(platform::WriteFileAtomic(dir + "third.bin", "next"));
  EXPECT_EQ(qextest::ReadFile(dir + "third.bin"), "next");
  running.Abort();
  EXPECT_EQ(entries(), (std::vector<std::string>{".transcode-backup", ".write-backup", "joined.bin.tmpAbC123",
                                                 "third.bin"}));
  EXPECT_EQ(qextest::ReadFile(dir + ".write-backup/kept.txt"), "mine");
  EXPECT_EQ(qextest::ReadFile(dir + ".transcode-backup/kept.txt"), "mine");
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
