/*
 * Writes small tab-separated tables beside a synthetic recording and checks the names, units,
 * events, return codes and reports that come back. The side files' names derive from the
 * recording's main file name, so that name must be set, or the recording opened, before a load can
 * find them. Opening already reads the events table, so a table meant for that path is written
 * first; an explicit load later reads it as it then stands. The report of a load tells skipped
 * rows and their reason, which a return code of 0 hides. The last test feeds the parser a string
 * directly.
 */
#include "tracecore/recording/bids.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "support/synthetic_recording.h"
#include "support/test_support.h"
#include "tracecore/fileinfo.h"

namespace {

using qextest::SyntheticRecording;
using qextest::SyntheticSpec;

struct EventSeen {
  std::string label;
  Event::Class::enClass cls;
  unsigned int begin;
  unsigned int length;
  Event::BuildMode::enMode mode;
};

// Times are turned into sample numbers so that tests compare whole numbers. The length is end
// minus begin, 0 for an instant; being unsigned, it relies on no event ending before it begins.
std::vector<EventSeen> Events(SyntheticRecording& rec) {
  std::vector<EventSeen> seen;
  EventsManager* events = rec.GetEvMgr();
  for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it) {
    XSingleEvent* e = *it;
    seen.push_back({e->GetName(), e->GetClass(), rec.GetSample(e->GetBeginTime()),
                    rec.GetSample(e->GetEndTime()) - rec.GetSample(e->GetBeginTime()),
                    e->GetType()->GetMode()});
  }
  return seen;
}

TEST(BIDSSideFiles, NamesFollowTheRecordingsEntities) {
  SyntheticRecording rec;
  std::string path;
  EXPECT_EQ(rec.GetBIDSFileName(path, "channels", "tsv"), "") << "no main file name";
  rec.SetMainFileName("/data/sub-01/eeg/sub-01_task-rest_eeg.qex");
  // The last part, "_eeg.qex", gives way to the table's own suffix, while the folder and the
  // entities before it stay.
  EXPECT_EQ(rec.GetBIDSFileName(path, "channels", "tsv"), "/data/sub-01/eeg/sub-01_task-rest_channels.tsv");
  EXPECT_EQ(rec.GetBIDSFileName(path, "events", "tsv"), "/data/sub-01/eeg/sub-01_task-rest_events.tsv");
  EXPECT_EQ(rec.GetBIDSFileName(path, "electrodes", "tsv"),
            "/data/sub-01/eeg/sub-01_task-rest_electrodes.tsv");
  rec.SetMainFileName("/data/rec.qex");
  EXPECT_EQ(rec.GetBIDSFileName(path, "events", "tsv"), "/data/rec_events.tsv") << "a name without entities";
  // Here the suffix goes after the whole base name instead of replacing its last part: in the next
  // test "sub-01_eeg" keeps its "_eeg" and gives "sub-01_eeg_IEEE-R2731.xml".
  EXPECT_EQ(rec.GetR2731FileName(path, "_IEEE-R2731", "xml"), "/data/rec_IEEE-R2731.xml");
}

TEST(BIDSSideFiles, PresenceIsTestedOnTheFileSystem) {
  const std::string dir = qextest::MakeTempDir("bids");
  SyntheticRecording rec;
  // The name alone is enough for the presence checks; this recording is not opened at all.
  rec.SetMainFileName(dir + "/sub-01_eeg.qex");
  EXPECT_FALSE(rec.HasBIDSEvents());
  EXPECT_FALSE(rec.HasBIDSSensorInfo());
  EXPECT_FALSE(rec.HasBIDSElectCoords());
  EXPECT_FALSE(rec.HasR2731Info());
  qextest::WriteFile(dir + "/sub-01_events.tsv", "sample\tduration\tvalue\n");
  qextest::WriteFile(dir + "/sub-01_channels.tsv", "name\tunits\n");
  qextest::WriteFile(dir + "/sub-01_electrodes.tsv", "name\tx\ty\tz\n");
  qextest::WriteFile(dir + "/sub-01_eeg_IEEE-R2731.xml", "<DOC/>");
  EXPECT_TRUE(rec.HasBIDSEvents());
  EXPECT_TRUE(rec.HasBIDSSensorInfo());
  EXPECT_TRUE(rec.HasBIDSElectCoords());
  EXPECT_TRUE(rec.HasR2731Info());
  // A table with nothing but its header, and an XML file with nothing but an empty root, load
  // without error.
  EXPECT_EQ(rec.LoadBIDSElectCoords(), 0);
  EXPECT_EQ(rec.LoadR2731Info(), 0);

  SyntheticRecording unnamed;
  EXPECT_EQ(unnamed.LoadBIDSEvents(), tracecore::kBIDSNoPath);
  EXPECT_EQ(unnamed.LoadBIDSSensorInfo(), tracecore::kBIDSNoPath);
  EXPECT_EQ(unnamed.LoadBIDSElectCoords(), tracecore::kBIDSNoPath);
}

TEST(BIDSSideFiles, ChannelsTableSetsTheUnitsOfKnownSensors) {
  const std::string dir = qextest::MakeTempDir("bids");
  // The rows end in CR LF and the units come last, so a CR left on the field would turn "mV" into
  // a unit that fails the comparison.
  qextest::WriteFile(dir + "/s_channels.tsv",
                     "name\ttype\tunits\r\nCz\tEEG\tmV\r\nXX\tEEG\tV\r\nPz\tEEG\r\nfp1\tEEG\t\xC2\xB5V\r\n");
  SyntheticRecording rec;
  ASSERT_EQ(rec.Open(dir + "/s_eeg.syn"), 0);
  EXPECT_EQ(rec.LoadBIDSSensorInfo(), 0);
  EXPECT_EQ(rec.Sensor(2)->GetMU(), "mV");
  EXPECT_EQ(rec.Sensor(0)->GetMU(), "\xC2\xB5V") << "names match as the trace matches them";
  EXPECT_EQ(rec.Sensor(3)->GetMU(), "") << "a row without units field";
  // The four data rows split into three used and one skipped; the header counts as neither.
  EXPECT_EQ(rec.GetBIDSSensorInfoReport().rowsUsed, 3u);
  EXPECT_EQ(rec.GetBIDSSensorInfoReport().rowsSkipped, 1u);

  qextest::WriteFile(dir + "/s_channels.tsv", "name\ttype\nCz\tEEG\n");
  // The missing column stops the load before a unit is touched, so Cz keeps the "mV" of the
  // earlier load although it has a row here.
  EXPECT_EQ(rec.LoadBIDSSensorInfo(), tracecore::kBIDSMissingColumn);
  EXPECT_EQ(rec.GetBIDSSensorInfoReport().why, "the channels table has no column \"units\"");
  EXPECT_EQ(rec.Sensor(2)->GetMU(), "mV") << "nothing changed";
  rec.FileClose();
}

TEST(BIDSSideFiles, EventsTableIsReadAtOpen) {
  const std::string dir = qextest::MakeTempDir("bids");
  // Durations in seconds: 0.5 s is 128 samples at 256 Hz.
  qextest::WriteFile(dir + "/sub-01_task-x_events.tsv",
                     "onset\tvalue\tduration\tsample\n"
                     "3.9\t7\t0\t1000\n"
                     "4.0\t7\tn/a\t1024\n"
                     "5.0\t7\t0.5\t1280\n"
                     "6.0\tresp\t0.001\t1536\n"
                     "\n");
  SyntheticRecording rec;
  ASSERT_EQ(rec.Open(dir + "/sub-01_task-x_eeg.syn"), 0);
  const std::vector<EventSeen> events = Events(rec);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].label, "7");
  EXPECT_EQ(events[0].cls, Event::Class::Spot);
  EXPECT_EQ(events[0].begin, 1000u);
  EXPECT_EQ(events[0].length, 0u);
  EXPECT_EQ(events[0].mode, Event::BuildMode::NotErasable);
  EXPECT_EQ(events[1].cls, Event::Class::Spot) << "n/a: an instant";
  EXPECT_EQ(events[2].cls, Event::Class::State);
  EXPECT_EQ(events[2].begin, 1280u);
  EXPECT_EQ(events[2].length, 128u);
  // 0.001 s at 256 Hz is 0.256 samples, which rounds to 0.
  EXPECT_EQ(events[3].length, 0u) << "a quarter sample rounds to an instant";
  // Class and label together make a type: the first two events share spot "7", while the state "7"
  // needs a type of its own.
  EXPECT_EQ(rec.GetEvMgr()->GetNumTypes(), 3u) << "spot 7, state 7, spot resp";
  EXPECT_EQ(rec.GetBIDSEventsReport().rowsUsed, 4u);
  EXPECT_TRUE(rec.GetBIDSEventsReport().why.empty());
  rec.FileClose();
}

TEST(BIDSSideFiles, UnusableTablesAddNothingAndSayWhy) {
  const std::string dir = qextest::MakeTempDir("bids");
  const std::string table = dir + "/r_events.tsv";
  SyntheticRecording rec;
  // No events table exists yet, and opening still succeeds.
  ASSERT_EQ(rec.Open(dir + "/r_eeg.syn"), 0);

  struct Case {
    char const* text;
    int result;
    unsigned long long used, skipped;
    char const* why;
  };
  // Two kinds of failure are kept apart: a missing column rejects the whole table with an error
  // code, while bad rows are skipped and counted with a result of 0. Column names are
  // case-sensitive, and "sample" is reported first when several are missing. Where two rows fail,
  // the reason quotes the first, as with "-1" before "long".
  const Case cases[] = {
      {"", tracecore::kBIDSMissingColumn, 0, 0, "the events table is empty"},
      {"sample\tvalue\n10\t7\n", tracecore::kBIDSMissingColumn, 0, 0,
       "the events table has no column \"duration\""},
      {"Sample\tDuration\tValue\n10\t0\t7\n", tracecore::kBIDSMissingColumn, 0, 0,
       "the events table has no column \"sample\""},
      {"sample\tduration\tvalue\n10\t0\n", 0, 0, 1, "a row has fewer fields than the header"},
      {"sample\tduration\tvalue\nn/a\t0\t7\n20\t0\t7\n", 0, 1, 1,
       "a row's sample is not a sample of the recording: \"n/a\""},
      {"sample\tduration\tvalue\n-5\t0\t7\n", 0, 0, 1,
       "a row's sample is not a sample of the recording: \"-5\""},
      {"sample\tduration\tvalue\n5\t-1\t7\n5\tlong\t7\n", 0, 0, 2,
       "a row's duration is not a length in seconds: \"-1\""},
      {"sample\tduration\tvalue\n5\t1e300\t7\n5\tnan\t7\n", 0, 0, 2,
       "a row's duration reaches beyond the samples a recording can hold: \"1e300\""},
      {"\x01\x02\xFF\t\t\n\t\t\t\n", tracecore::kBIDSMissingColumn, 0, 0,
       "the events table has no column \"sample\""},
  };
  for (Case const& c : cases) {
    qextest::WriteFile(table, c.text);
    // Loads add to the events already there, so the one event from the "n/a" case remains for the
    // later cases. Only the difference can be compared with the used rows, whose count starts
    // afresh with each load.
    const unsigned long long before = rec.GetEvMgr()->GetNumEvents();
    EXPECT_EQ(rec.LoadBIDSEvents(), c.result) << c.text;
    tracecore::BIDSReadReport const& report = rec.GetBIDSEventsReport();
    EXPECT_EQ(report.rowsUsed, c.used) << c.text;
    EXPECT_EQ(report.rowsSkipped, c.skipped) << c.text;
    EXPECT_EQ(report.why, c.why) << c.text;
    EXPECT_EQ(rec.GetEvMgr()->GetNumEvents(), before + c.used) << c.text;
  }
  rec.FileClose();
}

TEST(BIDSSideFiles, AnUnreadableTableReadsAsEmpty) {
  const std::string dir = qextest::MakeTempDir("bids");
  SyntheticRecording rec;
  ASSERT_EQ(rec.Open(dir + "/q_eeg.syn"), 0);
  // The table was never written. That gives 0 and a reason, unlike a table that exists but is
  // empty, which lacks its columns and gives an error code.
  EXPECT_EQ(rec.LoadBIDSEvents(), 0);
  EXPECT_EQ(rec.GetBIDSEventsReport().why, "the table cannot be read");
  EXPECT_EQ(rec.GetEvMgr()->GetNumEvents(), 0u);
  rec.FileClose();
}

TEST(BIDSTable, LinesFieldsAndLineEnds) {
  // One string covers the edge cases: a UTF-8 byte order mark that must not stick to "name", both
  // line ends, an empty last field that is kept, a blank line that is dropped, and a last line
  // without a line end. Rows keep their own field count, so code that uses them must check it
  // before indexing.
  const tracecore::BIDSTable table =
      tracecore::ParseBIDSTable("\xEF\xBB\xBFname\tunits\r\nCz\t\r\n\r\nA\tB\tC\nlast");
  EXPECT_EQ(table.columns, (std::vector<std::string>{"name", "units"}));
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0], (std::vector<std::string>{"Cz", ""}));
  EXPECT_EQ(table.rows[1].size(), 3u);
  EXPECT_EQ(table.rows[2], (std::vector<std::string>{"last"}));
  EXPECT_EQ(table.Column("units"), 1);
  EXPECT_EQ(table.Column("Units"), -1);
}

}  // namespace
