/*
 * Checks the error reporter through its two outputs, the log file and the message box, and through
 * its return values. A report carries flags that choose the outputs and a level that is compared
 * with DisplayLevel in the system ini file; the cases rewrite that file between calls to move the
 * threshold. Each case logs into its own folder, and BoxRecorder collects boxes in place of
 * showing them. The exact lengths expected are the limits at which the reporter cuts long texts.
 */
#include "syscore/errors.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "support/test_support.h"
#include "syscore/filepath.h"

namespace {

using qextest::BoxRecorder;

// Replaces the whole ini file, so a level set earlier in the same test does not linger. FileSize
// is in kilobytes.
void WriteErrorsIni(int displayLevel, int fileSizeKb = 150) {
  qextest::WriteFile(platform::SystemIniPath(), "[Errors]\nDisplayLevel=" + std::to_string(displayLevel) +
                                                    "\nFileSize=" + std::to_string(fileSizeKb) + "\n");
}

// The ctime stamp, 24 characters: "Wed Jun  5 09:03:01 2024".
bool IsStamp(const std::string& s) {
  // A and a stand for an upper and a lower case letter, 9 for a digit, and _ for the first place
  // of the day, which ctime pads with a blank: " 5" or "15". Other characters must match as they
  // are.
  static const char kShape[] = "Aaa Aaa _9 99:99:99 9999";
  if (s.size() != 24) return false;
  for (size_t i = 0; i < 24; ++i) {
    const char c = s[i], k = kShape[i];
    const bool ok = k == 'A'   ? (c >= 'A' && c <= 'Z')
                    : k == 'a' ? (c >= 'a' && c <= 'z')
                    : k == '9' ? (c >= '0' && c <= '9')
                    : k == '_' ? (c == ' ' || (c >= '1' && c <= '3'))
                               : c == k;
    if (!ok) return false;
  }
  return true;
}

// The log holds exactly these texts, each on a stamped line of its own.
void ExpectLines(const std::string& path, const std::vector<std::string>& texts) {
  // Walks the file line by line: 24 characters of stamp, then a blank and the text, as in " Error:
  // shown 5". The final position must be the end of the file, so extra lines fail as well.
  const std::string content = qextest::ReadFile(path);
  size_t pos = 0;
  for (const std::string& text : texts) {
    const size_t end = content.find('\n', pos);
    ASSERT_NE(end, std::string::npos) << "missing line \"" << text << "\" in:\n" << content;
    const std::string line = content.substr(pos, end - pos);
    EXPECT_TRUE(IsStamp(line.substr(0, 24))) << line;
    // substr throws when it starts past the end, so the start is held to the length of a short
    // line.
    EXPECT_EQ(line.substr(std::min<size_t>(24, line.size())), " " + text);
    pos = end + 1;
  }
  EXPECT_EQ(pos, content.size()) << "more lines than expected in:\n" << content;
}

// Gives each test a folder of its own and a log path in it. The log is not created here, so its
// absence shows that nothing was logged.
class ErrorsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Captions are the built-in ones unless a test sets others.
    syscore::SetReporterCaptions("Error", "Exception");
    m_dir = qextest::MakeTempDir("logs");
    m_log = m_dir + "app.log";
  }
  std::string m_dir;
  std::string m_log;
};

// With no ini setting the level is 5, so the report of level 7 is dropped. Once the ini says 7,
// the same kind of call is logged without a restart, and at that level without the "Error: "
// prefix.
TEST_F(ErrorsTest, DisplayLevelComesFromTheIniAtEachCall) {
  EXPECT_EQ(GetErrorLevel(), 5);
  NotifyError(m_log.c_str(), 1, 5, nullptr, "shown %d", 5);
  NotifyError(m_log.c_str(), 1, 7, nullptr, "trace");
  ExpectLines(m_log, {"Error: shown 5"});

  WriteErrorsIni(7);
  EXPECT_EQ(GetErrorLevel(), 7);
  NotifyError(m_log.c_str(), 1, 7, nullptr, "trace %s", "now");
  ExpectLines(m_log, {"Error: shown 5", "trace now"});
}

// A bare file name is placed in the user's folder. The line gives module, number and function
// ahead of the text.
TEST_F(ErrorsTest, DebugTracesGoToARelativeLogInTheUsersFolder) {
  WriteErrorsIni(7);
  NotifyNewError("pmodule", 42, "PModule", "_debug.txt", 1, 7, nullptr, "Loading %s", "Mod");
  ExpectLines(std::string(QexUserFolder("").GetFolder()) + "_debug.txt",
              {"pmodule[42](PModule): Loading Mod"});
}

// Flag 1 writes the log and flag 2 shows the box, so 0 does neither and 3 does both. The levels
// used here lie below the default of 5, which leaves the flags alone to decide.
TEST_F(ErrorsTest, FlagsChooseLogAndBox) {
  BoxRecorder rec;
  NotifyError(m_log.c_str(), 0, 3, nullptr, "nothing");
  EXPECT_FALSE(platform::FileExists(m_log));
  EXPECT_TRUE(rec.boxes.empty());

  NotifyError(m_log.c_str(), 2, 4, nullptr, "boxed %s", "only");
  EXPECT_FALSE(platform::FileExists(m_log));
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "Error");
  EXPECT_EQ(rec.boxes[0].text, "boxed only");  // no prefix in the box
  EXPECT_EQ(rec.boxes[0].icon, platform::BoxIcon::Warning);
  EXPECT_EQ(rec.boxes[0].buttons, platform::BoxButtons::Ok);

  NotifyError(m_log.c_str(), 3, 4, nullptr, "both");
  EXPECT_EQ(rec.boxes.size(), 2u);
  ExpectLines(m_log, {"Error: both"});
}

// The flags are 2 and 0, neither of which asks for the log, yet all three exceptions are logged.
// The box does obey the level: 9 is above 5 and shows none, 4 shows one.
TEST_F(ErrorsTest, ExceptionsAreLoggedWhateverTheLevel) {
  BoxRecorder rec;
  NotifyException(m_log.c_str(), 2, 9, nullptr, "bad_alloc in %s", "Load");
  EXPECT_TRUE(rec.boxes.empty());  // 9 exceeds the display level 5
  NotifyException(m_log.c_str(), 2, 4, nullptr, "range");
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "Exception");
  EXPECT_EQ(rec.boxes[0].text, "range");
  NotifyNewException("fileinfo", 7, "Open", m_log.c_str(), 0, 4, nullptr, "x");
  ExpectLines(m_log, {"Exception: bad_alloc in Load", "Exception: range", "fileinfo[7](Open) Exception: x"});
}

TEST_F(ErrorsTest, SourceLocatedFormsAndPlainLog) {
  NotifyNewError("trace", 10, "Draw", m_log.c_str(), 1, 4, nullptr, "code %d", -2);
  NotifyNewError("trace", 11, "Draw", m_log.c_str(), 1, 6, nullptr, "dropped");  // above level 5
  WriteErrorsIni(6);
  NotifyNewError("trace", 12, "Draw", m_log.c_str(), 1, 6, nullptr, "note");
  // The return value counts the text alone: "Cap: text" has 9 characters, without the stamp and
  // the "child[3](LogMsg): " prefix.
  EXPECT_EQ(LogNewMessage("child", 3, "LogMsg", m_log.c_str(), nullptr, "%s: %s", "Cap", "text"), 9);
  EXPECT_EQ(LogMessage(m_log.c_str(), nullptr, "plain %d%%", 50), 9);
  ExpectLines(m_log, {"trace[10](Draw) Error: code -2", "trace[12](Draw): note",
                      "child[3](LogMsg): Cap: text", "plain 50%"});
}

// The size is checked before the new line is added. A log of 1024 bytes is not over 1 KB and grows
// past it, while one of 1025 bytes is moved away first.
TEST_F(ErrorsTest, LogIsMovedToBakOnceOverTheSizeLimit) {
  WriteErrorsIni(5, 1);  // 1 KB
  qextest::WriteFile(m_log, std::string(1024, 'x'));
  LogMessage(m_log.c_str(), nullptr, "fits");
  EXPECT_FALSE(platform::FileExists(m_dir + "app.bak"));  // exactly the limit stays
  EXPECT_EQ(qextest::ReadFile(m_log).substr(0, 1024), std::string(1024, 'x'));

  qextest::WriteFile(m_log, std::string(1025, 'y'));
  qextest::WriteFile(m_dir + "app.bak", "older backup");
  LogMessage(m_log.c_str(), nullptr, "first of the new file");
  // The earlier backup is overwritten, so one old log is kept at a time.
  EXPECT_EQ(qextest::ReadFile(m_dir + "app.bak"), std::string(1025, 'y'));
  ExpectLines(m_log, {"first of the new file"});

  const std::string noExt = m_dir + "trace";
  qextest::WriteFile(noExt, std::string(2000, 'z'));
  LogMessage(noExt.c_str(), nullptr, "again");
  // Without an extension to replace, .bak is appended to the name.
  EXPECT_EQ(qextest::ReadFile(noExt + ".bak").size(), 2000u);
  ExpectLines(noExt, {"again"});
}

TEST_F(ErrorsTest, FailedRotationIsShownAndLoggingGoesOn) {
  BoxRecorder rec;
  WriteErrorsIni(5, 1);
  qextest::WriteFile(m_log, std::string(1500, 'x'));
  // A folder in the backup's place that cannot be replaced.
  ASSERT_TRUE(platform::MakeDirs(m_dir + "app.bak/keep/"));
  // The folder app.bak is not empty, so the log cannot take its place. The failure is shown in a
  // box, and the line is added to the oversized log.
  LogMessage(m_log.c_str(), nullptr, "still logged");
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text.rfind("Copy Log File Error\n", 0), 0u) << rec.boxes[0].text;
  const std::string content = qextest::ReadFile(m_log);
  EXPECT_EQ(content.substr(0, 1500), std::string(1500, 'x'));
  EXPECT_NE(content.find(" still logged\n"), std::string::npos);
}

TEST_F(ErrorsTest, UnwritableLogIsShownOnlyFromLevelSeven) {
  BoxRecorder rec;
  // An empty log name stands for a log that cannot be written. Flag 1 asks for no box, so the one
  // seen further down comes from the failed logging itself.
  NotifyError("", 1, 4, nullptr, "lost");
  EXPECT_TRUE(rec.boxes.empty());
  WriteErrorsIni(7);
  NotifyError("", 1, 4, nullptr, "%s", "50%s done %d");
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "Error");
  EXPECT_EQ(rec.boxes[0].text, "Log Message Error: Error: 50%s done %d");  // never used as a format
  rec.boxes.clear();
  LogMessage((m_dir + "no/such/folder.log").c_str(), nullptr, "%s", std::string(600, 'q').c_str());
  ASSERT_EQ(rec.boxes.size(), 1u);
  // 600 characters went in; the box text is cut to 348 in all, the leading words included.
  EXPECT_EQ(rec.boxes[0].text.size(), 348u);
}

TEST_F(ErrorsTest, LastErrorAppendsTheSystemText) {
  // Set directly before the call, because any library call in between could change errno.
  errno = ENOENT;
  const int n = GetLastErrorMessage(m_log.c_str(), 1, 4, nullptr, "Opening %s", "rec%d.qex");
  const std::string system = std::strerror(ENOENT);
  // The count returned is that of the system text, not of the whole message; with errno at 0
  // nothing is appended and the result is 0.
  EXPECT_EQ(n, static_cast<int>(system.size()));
  const std::string content = qextest::ReadFile(m_log);
  // The system text follows on a line without a stamp, which is why ExpectLines is not used here.
  // The %d in the file name survives, so the finished message is not formatted a second time.
  EXPECT_NE(content.find(" Error: Opening rec%d.qex\n" + system + "\n"), std::string::npos) << content;

  errno = 0;
  EXPECT_EQ(GetLastErrorMessage(m_log.c_str(), 1, 4, nullptr, "no system text"), 0);
  EXPECT_NE(qextest::ReadFile(m_log).find(" Error: no system text\n"), std::string::npos);

  // The combined text is cut to 255 bytes.
  BoxRecorder rec;
  errno = EACCES;
  GetLastErrorMessage("", 2, 4, nullptr, "%s", std::string(300, 'a').c_str());
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text.size(), 255u);
}

// The limits differ by function: 407 characters for the plain form, 255 for the one with a source
// location and 4095 for MyMessage, whose return value is the length after cutting.
TEST_F(ErrorsTest, LongTextsAreCutToTheirBuffers) {
  BoxRecorder rec;
  NotifyError("", 2, 4, nullptr, "%s", std::string(1000, 'e').c_str());
  NotifyNewError("f", 1, "g", "", 2, 4, nullptr, "%s", std::string(1000, 'e').c_str());
  ASSERT_EQ(rec.boxes.size(), 2u);
  EXPECT_EQ(rec.boxes[0].text.size(), 407u);
  EXPECT_EQ(rec.boxes[1].text.size(), 255u);
  EXPECT_EQ(MyMessage(nullptr, "Cap", "%s", std::string(5000, 'm').c_str()), 4095);
  EXPECT_EQ(rec.boxes.back().caption, "Cap");
}

TEST_F(ErrorsTest, CaptionsAreLocalisedAndCut) {
  BoxRecorder rec;
  syscore::SetReporterCaptions("Fehler", std::string(200, 'A'));
  NotifyError("", 2, 3, nullptr, "x");
  NotifyException(m_log.c_str(), 2, 3, nullptr, "y");
  ASSERT_EQ(rec.boxes.size(), 2u);
  EXPECT_EQ(rec.boxes[0].caption, "Fehler");
  // Captions keep 127 characters, and the same cut caption serves as the prefix in the log. SetUp
  // restores the built-in ones for the next test, since they outlive a fixture.
  EXPECT_EQ(rec.boxes[1].caption, std::string(127, 'A'));
  ExpectLines(m_log, {std::string(127, 'A') + ": y"});
}

TEST_F(ErrorsTest, SeverityOneEndsTheProcessAfterTheReport) {
  const std::string log = m_log;
  // EXPECT_EXIT runs the call in a child process, so the test itself survives. The line reaches
  // the log on disk before the child ends, and the parent can read it there.
  EXPECT_EXIT(NotifyError(log.c_str(), 1, 1, nullptr, "fatal"), testing::ExitedWithCode(255), "");
  ExpectLines(log, {"Error: fatal"});
  // Beyond the display level it is dropped like any other report; exceptions end always.
  WriteErrorsIni(0);
  // Runs in the test's own process: level 1 is above the display level 0, so the call has to
  // return and not exit.
  NotifyError(log.c_str(), 1, 1, nullptr, "dropped");
  // Neither flags of 0 nor the display level of 0 stops an exception of severity 1 from ending the
  // process.
  EXPECT_EXIT(NotifyException(log.c_str(), 0, 1, nullptr, "fatal"), testing::ExitedWithCode(255), "");
}

}  // namespace
