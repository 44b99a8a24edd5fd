// The status line of the recording viewer names the day of the page shown: a
// recording that runs past midnight reads the next day after it, every day of
// a recording of several days; its time from the start counts hours on past a
// day, as its Length does. Pages are turned by the window's toolbar and
// menu, as a user turns them.
#include <QMenu>
#include <cstdio>
#include <string>

#include "plotpanes/traccebase.h"
#include "support/test_support.h"
#include "viewers/raw/tracceeeg.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"
#include "workbench_fixture.h"

namespace {

// An EDF file of one EEG channel at 10 Hz in records of one second (or of
// half a second), starting on 1 January 2020 at 23:59:50.
std::string WriteEdf(const std::string& path, int seconds, bool halfSecondRecords = false) {
  auto field = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  const int rate = halfSecondRecords ? 5 : 10;  // samples a record
  const int records = halfSecondRecords ? 1 : seconds;
  std::string h = field("0", 8) + field("X X X X", 80) + field("Startdate X X X X", 80) +
                  field("01.01.20", 8) + field("23.59.50", 8) + field(std::to_string(512), 8) +
                  field("", 44) + field(std::to_string(records), 8) +
                  field(halfSecondRecords ? "0.5" : "1", 8) + field("1", 4);
  h += field("EEG Cz", 16) + field("", 80) + field("uV", 8) + field("-3276.8", 8) + field("3276.7", 8) +
       field("-32768", 8) + field("32767", 8) + field("", 80) + field(std::to_string(rate), 8) +
       field("", 32);
  std::string data(static_cast<size_t>(records) * rate * 2, '\0');
  for (size_t i = 0; i < data.size() / 2; ++i) data[2 * i] = static_cast<char>(i % 50);
  qextest::WriteFile(path, h + data);
  return path;
}

}  // namespace

TEST(StatusDate, TheDayRunsOnPastMidnight) {
  const std::string dir = qextest::MakeTempDir("clockdate");
  struct Case {
    std::string file;
    int command;  // turned three times
    int times;
    const char* expected;   // the status line's start
    const char* fromStart;  // the start of the line's last word
    const char* length;
  };
  const Case cases[] = {
      // Three pages on from 23:59:50: the first minute of the next day.
      {WriteEdf(dir + "midnight.edf", 300), TracceEEG::CM_TRX_EEG_CHG_FOR, 3, "2/1/2020, 00:0",
       "00:00:", "Length: 00:05:00"},
      // The last page of a day's recording: the day after, a page before 23:59:50.
      {WriteEdf(dir + "day.edf", 86400), TracceEEG::CM_TRX_EEG_CHG_END, 1, "2/1/2020, 23:5",
       "23:59:", "Length: 24:00:00"},
      // The last page of 50 hours: two days on, the 50th hour from the start.
      {WriteEdf(dir + "long.edf", 50 * 3600), TracceEEG::CM_TRX_EEG_CHG_END, 1,
       "4/1/2020, 01:59:", "49:59:", "Length: 50:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    ASSERT_TRUE(wb.Open(c.file));
    auto* window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(rawtest::StatusLine().rfind("1/1/2020, 23:59:50.000", 0), 0u) << rawtest::StatusLine();
    // The last of the line is the time from the start, not the clock's.
    EXPECT_EQ(rawtest::StatusLine().substr(rawtest::StatusLine().rfind(' ') + 1), "00:00:00.000")
        << rawtest::StatusLine();
    // The toolbar's button where there is one, else the window's menu item.
    QAction* action = widgetextras::FindCommand(window->GetToolbar(1), c.command);
    if (!action && window->GetChildMenu())
      action = widgetextras::FindCommand(window->GetChildMenu()->actions(), c.command);
    ASSERT_NE(action, nullptr);
    for (int i = 0; i < c.times; ++i) {
      action->trigger();
      QApplication::processEvents();
    }
    EXPECT_EQ(rawtest::StatusLine().rfind(c.expected, 0), 0u) << rawtest::StatusLine();
    EXPECT_EQ(rawtest::StatusLine().substr(rawtest::StatusLine().rfind(' ') + 1).rfind(c.fromStart, 0), 0u)
        << rawtest::StatusLine();
    EXPECT_NE(rawtest::StatusLine().find(c.length), std::string::npos) << rawtest::StatusLine();
    wb.client()->CmFileClose();
  }
}

// Half a second of recording reads as such, not as a Length of 00:00:00.
TEST(StatusDate, ARecordingShorterThanASecondShowsItsLength) {
  const std::string path = WriteEdf(qextest::MakeTempDir("clockdatehalf") + "half.edf", 0, true);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  EXPECT_NE(rawtest::StatusLine().find("Length: 00:00:00.500"), std::string::npos) << rawtest::StatusLine();
  wb.client()->CmFileClose();
}
