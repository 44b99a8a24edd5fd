// EDF and BDF files of kinds that devices and older writers make, opened
// through File > "EEG Mode Open" with the viewer's defaults: a CPAP device's
// event file of records of no duration beside a checksum signal, a pulse
// oximeter's one sample per 4-s record, annotation texts in Latin-1, the
// triggers of a BioSemi Status signal, and the patient field in the title.
#include <QApplication>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "formats_edf/edf_fixture.h"
#include "viewers/raw/tracceeeg.h"
#include "viewers/shared/sidebar/formlistenerevents.h"
#include "workbench_fixture.h"

namespace {

using namespace std::string_literals;
using edftest::FileSpec;
using edftest::SignalSpec;

// The Events page's rows: name, begin, end as it shows them.
struct Row {
  std::string name, begin, end;
  bool operator==(Row const& o) const { return name == o.name && begin == o.begin && end == o.end; }
};
std::ostream& operator<<(std::ostream& out, Row const& r) {
  return out << r.name << " " << r.begin << ".." << r.end;
}

std::vector<Row> EventsPage(TracceEEG* window) {
  std::vector<Row> rows;
  TFormListenerEvents* page = window->GetEventsPage();
  if (!page) return rows;
  QAbstractItemModel* model = page->lvEventInstance->model();
  for (int r = 0; r < model->rowCount(); ++r) {
    auto text = [&](int c) { return model->index(r, c).data().toString().toStdString(); };
    rows.push_back({text(0), text(1), text(2)});
  }
  return rows;
}

// Opens the file as a user does; null when no window shows it.
TracceEEG* OpenInWorkbench(rawtest::Workbench& wb, std::string const& path) {
  if (!wb.Open(path) || !GW().m_bDataOpen) return nullptr;
  auto* window = rawtest::Find<TracceEEG>();
  QApplication::processEvents();
  return window;
}

int BoxesSaying(rawtest::Boxes const& boxes, std::string const& part) {
  int n = 0;
  for (auto const& box : boxes.boxes)
    if (box.text.find(part) != std::string::npos) ++n;
  return n;
}

// A CPAP device's EDF+D event file: three records of no duration ("0.00"),
// each a one-sample checksum signal "Crc16" and its annotations, dated 0, 30
// and 60 s after 22:15:00 by their time-keeping TALs (the first 10.5 s after it).
TEST(EdfDeviceFiles, EventFileOfRecordsOfNoDurationOpensWithItsAnnotations) {
  FileSpec spec;
  spec.reserved = "EDF+D";
  spec.date = "03.02.24";
  spec.time = "22.15.00";
  spec.recording = "Startdate 03-FEB-2024 X X X";
  spec.duration = "0.00";
  spec.records = 3;
  spec.signals = {SignalSpec{"Crc16", "", "0", "65535", "-32768", "32767", 1, ""},
                  SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 40, ""}};
  // The first record 10.5 s after the header's time: the clock starts there.
  spec.text[{1, 0}] =
      "+10.5\x14\x14\0+12.5\x15"
      "10\x14Obstructive Apnea\x14\0"s;
  spec.text[{1, 1}] =
      "+30\x14\x14\0+31\x14"
      "Arousal\x14\0"s;
  spec.text[{1, 2}] =
      "+60\x14\x14\0+75\x15"
      "20\x14Hypopnea\x14\0"s;
  const std::string path = edftest::WriteTemp("cpap_eve.edf", edftest::MakeFile(spec));
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEEG* window = OpenInWorkbench(wb, path);
  ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
  EXPECT_EQ(BoxesSaying(boxes, "\"Crc16\" has no sampling rate and is left out"), 1);
  std::list<SensorType const*> sensors;
  window->GetRecording()->GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  EXPECT_TRUE(sensors.empty());
  // Each annotation at the time its file gives, to its own decimals.
  EXPECT_EQ(EventsPage(window), (std::vector<Row>{{"Obstructive Apnea", "22:15:12.500", "22:15:22.500"},
                                                  {"Arousal", "22:15:31.000", "22:15:31.000"},
                                                  {"Hypopnea", "22:16:15.000", "22:16:35.000"}}));
  wb.client()->CmFileClose();
}

// A pulse oximeter's EDF+D: "SpO2" and "Pulse" of one sample per 4-s record,
// records dated 0, 4, 8, 20 and 24 s after 01:00:00 (a pause of 8 s after the
// third), annotations at 9 s and in the fourth record at 22 s.
TEST(EdfDeviceFiles, RateBelowOneHertzKeepsItsClockPausesAndAnnotations) {
  FileSpec spec;
  spec.reserved = "EDF+D";
  spec.date = "03.02.24";
  spec.time = "01.00.00";
  spec.recording = "Startdate 03-FEB-2024 X X X";
  spec.duration = "4";
  spec.records = 5;
  spec.signals = {SignalSpec{"SpO2", "%", "0", "100", "0", "100", 1, ""},
                  SignalSpec{"Pulse", "bpm", "0", "250", "0", "250", 1, ""},
                  SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 30, ""}};
  spec.value = [](int s, long long r, long long) { return s == 0 ? 90 + r : 60 + r; };
  const int dated[] = {0, 4, 8, 20, 24};
  for (long long r = 0; r < spec.records; ++r)
    spec.text[{2, r}] = "+" + std::to_string(dated[r]) + "\x14\x14\0"s;
  spec.text[{2, 2}] +=
      "+9\x14"
      "Desaturation\x14\0"s;
  spec.text[{2, 3}] +=
      "+22\x14"
      "Arousal\x14\0"s;
  const std::string path = edftest::WriteTemp("oximeter.edf", edftest::MakeFile(spec));
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEEG* window = OpenInWorkbench(wb, path);
  ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
  EEGFileInfoType* rec = window->GetRecording();
  EXPECT_EQ(rec->GetSR(), 1u);
  EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, 20u) << "five records of 4 s at 1 Hz";
  EXPECT_EQ(rec->GetTIT()->GetStopRecTime()->GetString(XTime::dtTimeMs), "01:00:28.000") << "past the pause";
  EXPECT_EQ(EventsPage(window), (std::vector<Row>{{"Desaturation", "01:00:09.000", "01:00:09.000"},
                                                  {"Arousal", "01:00:22.000", "01:00:22.000"}}));
  wb.client()->CmFileClose();
}

// An older writer's annotations in Latin-1 (0xB1 "±", 0xE9 "é") beside one
// in UTF-8: each reads as its characters, and one box says so once.
TEST(EdfDeviceFiles, Latin1AnnotationTextsAreDecodedAndToldOnce) {
  FileSpec spec = edftest::SubSecondEdfPlus({});
  spec.text[{1, 0}] = "+0\x14\x14\0+0.5\x14Temp \xB1 0.5\x14\0"s;
  spec.text[{1, 1}] =
      "+1\x14\x14\0+1.5\x14"
      "Caf\xC3\xA9\x14\0"s;
  spec.text[{1, 2}] = "+2\x14\x14\0+2.5\x14R\xE9veil\x14\0"s;
  const std::string path = edftest::WriteTemp("latin1.edf", edftest::MakeFile(spec));
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEEG* window = OpenInWorkbench(wb, path);
  ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
  EXPECT_EQ(BoxesSaying(boxes, "Latin-1"), 1);
  EXPECT_EQ(BoxesSaying(boxes, "2 annotation texts are not UTF-8"), 1);
  std::vector<std::string> names;
  for (Row const& r : EventsPage(window)) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Temp \xC2\xB1 0.5", "Caf\xC3\xA9", "R\xC3\xA9veil"}));
  wb.client()->CmFileClose();
}

// A BioSemi BDF of Fp1 and Status at 256 Hz, 4 records of 1 s; the Status
// word's upper 8 bits hold the amplifier's state (0x3E), its low 16 the
// triggers.
FileSpec BiosemiWithTriggers(std::map<long long, long long> const& codes, long long rest) {
  FileSpec spec;
  spec.version = "\xff"s + "BIOSEMI";
  spec.width = 3;
  spec.patient = "Subject 7";
  spec.records = 4;
  spec.signals = {SignalSpec{"Fp1", "uV", "-262144", "262143", "-8388608", "8388607", 256},
                  SignalSpec{"Status", "Boolean", "-8388608", "8388607", "-8388608", "8388607", 256}};
  spec.value = [codes, rest](int s, long long r, long long i) {
    if (s == 0) return r * 256 + i;
    const long long t = r * 256 + i;
    auto at = codes.upper_bound(t);
    const long long code = at == codes.begin() ? rest : std::prev(at)->second;
    return 0x3ELL << 16 | code;
  };
  return spec;
}

// Each run of a code other than the resting one and other than 0 is an event
// named by its code at its first sample: a spot for one sample, else a state
// lasting the run (across a record's end too). The Status channel stays.
TEST(EdfDeviceFiles, BiosemiStatusTriggersAreEvents) {
  struct Case {
    char const* name;
    std::map<long long, long long> codes;  // from sample: code
    long long rest;
    std::vector<Row> rows;
  } cases[] = {
      {"rests at 0",
       {{300, 5}, {301, 0}, {600, 12}, {651, 0}, {760, 255}, {780, 0}},
       0,
       {{"5", "12:57:03.172", "12:57:03.172"},
        {"12", "12:57:04.344", "12:57:04.543"},
        {"255", "12:57:04.969", "12:57:05.047"}}},
      // Lines held at 255 between triggers; a drop to 0 is no trigger.
      {"rests at 255",
       {{0, 255}, {256, 7}, {260, 255}, {512, 0}, {520, 255}},
       255,
       {{"7", "12:57:03.000", "12:57:03.016"}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        edftest::WriteTemp("triggers.bdf", edftest::MakeFile(BiosemiWithTriggers(c.codes, c.rest)));
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    TracceEEG* window = OpenInWorkbench(wb, path);
    ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    EXPECT_EQ(EventsPage(window), c.rows);
    EXPECT_NE(window->GetRecording()->GetTIT()->GetSensorByName("Status"), nullptr);
    wb.client()->CmFileClose();
  }
}

// The title bar names the patient the header's patient field gives, or none:
// never the placeholder "name".
TEST(EdfDeviceFiles, TitleShowsThePatientFieldOrNone) {
  const std::string fixture =
      edftest::WriteTemp("subject.bdf", edftest::MakeFile(BiosemiWithTriggers({}, 0)));
  struct Case {
    std::string path;
    std::string title;
  } cases[] = {
      {fixture, "Subject 7 - " + fixture},
      {rawtest::SharedFile("bdf/evt_1hz_events.bdf"), "qiaomengyao - "},
      {rawtest::SharedFile("bdf/test.bdf"), ""},
      {rawtest::SharedFile("gdf/libgdf_MI128.gdf"), ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (!qextest::HaveRealFile(c.path)) continue;
    if (c.title.empty() || c.title.back() == ' ') c.title += c.path;
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    TracceEEG* window = OpenInWorkbench(wb, c.path);
    ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    window->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(wb.frame()->windowTitle().toStdString(), c.title + " - [EEG Traces]");
    wb.client()->CmFileClose();
  }
}

}  // namespace
