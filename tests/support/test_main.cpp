// Test entry point shared by every test program: each test runs with fresh,
// empty XDG folders, no display and boxes that answer themselves, and the
// program folder pointed at the build's program folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <clocale>
#include <filesystem>
#include <string>

#include "platform/os/folders.h"
#include "syscore/platform.h"

namespace {

class FreshFolders : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    char pattern[] = "/tmp/qextest.XXXXXX";
    const char* root = mkdtemp(pattern);
    ASSERT_NE(root, nullptr);
    m_root = root;
    std::filesystem::create_directories(m_root + "/config");
    std::filesystem::create_directories(m_root + "/data");
    std::filesystem::create_directories(m_root + "/cache");
    setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_root + "/cache").c_str(), 1);
    setenv("QEX_TEST_ROOT", (m_root + "/").c_str(), 1);
  }
  void OnTestEnd(const testing::TestInfo&) override {
    std::error_code ec;
    if (!m_root.empty() && !std::getenv("QEX_KEEP_TEST_FILES")) std::filesystem::remove_all(m_root, ec);
    m_root.clear();
  }

 private:
  std::string m_root;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QEX_NONINTERACTIVE", "1", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  syscore::InitProcessLocale();
  platform::SetProgramFolder(QEX_PROGRAM_DIR);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshFolders);
  return RUN_ALL_TESTS();
}
