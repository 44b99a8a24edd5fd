/*
 * Builds Micromed files in memory from a small description, opens them through the reader and
 * checks what comes out: scaled samples, names, units, start time, notes, flags and triggers. A
 * test fills in a layout, a builder turns it into bytes with the header, tables and samples at
 * their offsets, and the result is written to a temporary file and opened. Other tests bound the
 * raw buffers' size and check the code for layouts the reader refuses. The last one compares a
 * stored fixture with a text reference, line by line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

#include "formats/micromed/trcfileinfo.h"
#include "vendor_fixture.h"

namespace {

using qextest::Bytes;

// The scaling is (raw - ground) * (physMax - physMin) / (logicMax - logicMin + 1), so 0 to 65535
// over -3200 to 3200 gives 6400 / 65536 a step. Unit 0 is read as microvolts and unit 1 as
// millivolts.
struct Electrode {
  std::string positive, negative;
  uint32_t logicMin, logicMax, ground;
  int32_t physMin, physMax;
  int unit;
  int rateCoefficient = 1;
};

// The defaults make a file the reader accepts, so a test changes only what it is about. The
// default dataStart leaves room for two electrode records, which end at 700 + 2 * 128 = 956; more
// electrodes need a larger one, or the samples land on the records.
struct Layout {
  int headerType = 4, bytesPerSample = 2, rate = 256;
  // A negative value stands for the size that fits the channels, which leaves 0 free to be written
  // as a wrong size.
  int rowBytes = -1;  // channels x 2
  uint32_t dataStart = 1024;
  std::vector<Electrode> electrodes = {{"Fp1", "G2", 0, 65535, 32768, -3200, 3200, 0},
                                       {"Fp1", "Cz", 0, 65535, 32768, -3200, 3200, 1}};
  std::vector<std::pair<int32_t, int>> triggers;
  std::vector<std::pair<uint32_t, std::string>> notes;
  std::vector<std::pair<int32_t, int32_t>> flags;
  std::vector<uint16_t> samples;  // rows
};

// Areas: order at 640, electrodes at 700 (past the order of many), notes at 4000 (copied past the
// samples when there are many), flags, event A/B and triggers after them.
std::string Trc(Layout const& l) {
  const size_t channels = l.electrodes.size();
  Bytes b(false);
  b.Zeros(64).Text("Rossi", 22).Text("Mario", 20).Zeros(22);
  // Day, month, years since 1900, hour, minute and second, a byte each: 5 March 2023, 10:30:15.
  b.Int(5, 1).Int(3, 1).Int(123, 1).Int(10, 1).Int(30, 1).Int(15, 1);
  b.Zeros(4).I32(l.dataStart).I16(static_cast<int>(channels));
  b.I16(l.rowBytes < 0 ? static_cast<int>(channels * 2) : l.rowBytes).I16(l.rate).I16(l.bytesPerSample).I16(0);
  b.Zeros(2 + 21).Int(static_cast<uint64_t>(l.headerType), 1);
  // The order takes 2 bytes a channel from 640, so up to 30 channels fit before 700. With 256
  // channels it ends at 1152, and the electrode records start there.
  const uint32_t electrodesAt = std::max<uint32_t>(700, 640 + 2 * static_cast<uint32_t>(channels));
  const uint32_t areas[15] = {640, electrodesAt, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The tables start right after the last sample: with the default dataStart and six samples, at
  // 1024 + 12 = 1036.
  uint32_t tables = l.dataStart + static_cast<uint32_t>(l.samples.size() * 2);
  // Notes have room for 200 entries of 44 bytes and flags for 100 of 8 bytes. The padding further
  // down relies on these same sizes, so both have to change together.
  const uint32_t notes = tables, flags = notes + 200 * 44, eventA = flags + 800, eventB = eventA + 800,
                 trig = eventB + 800;
  for (int a = 0; a < 15; ++a) {
    uint32_t at = areas[a];
    if (a == 2) at = notes;
    if (a == 3) at = flags;
    if (a == 12) at = eventA;
    if (a == 13) at = eventB;
    if (a == 14) at = trig;
    b.Text("AREA", 8).I32(at).I32(0);
  }
  Bytes order(false);
  // The records are written in reverse too, so entry i of the order points to the record of
  // electrode i and the channels come out as listed in the layout. A reader that ignored the order
  // would swap them.
  for (size_t i = 0; i < channels; ++i) order.I16(static_cast<int>(channels - 1 - i));  // stored in reverse
  b.At(640, order);
  for (size_t i = 0; i < channels; ++i) {
    Electrode const& e = l.electrodes[channels - 1 - i];
    Bytes rec(false);
    rec.Zeros(2).Text(e.positive, 6).Text(e.negative, 6).I32(e.logicMin).I32(e.logicMax).I32(e.ground);
    // The fields up to the rate coefficient take 46 bytes, and the zeros fill the record up to
    // 128, the step between records.
    rec.I32(e.physMin).I32(e.physMax).I16(e.unit).Zeros(8).I16(e.rateCoefficient).Zeros(128 - 46);
    b.At(electrodesAt + 128 * i, rec);
  }
  Bytes data(false);
  for (uint16_t v : l.samples) data.I16(v);
  b.At(l.dataStart, data);
  Bytes t(false);
  for (auto const& [s, text] : l.notes) t.I32(s).Text(text, 40);
  // Zeros up to the full size put the next table at the offset its area gives. More than 200 notes
  // would make this subtraction wrap around.
  t.Zeros(200 * 44 - t.data.size());
  for (auto const& [x, y] : l.flags) t.I32(x).I32(y);
  // This stretch covers the flags and the two event tables, which stay empty; the triggers follow
  // directly.
  t.Zeros(200 * 44 + 800 * 3 - t.data.size());
  for (auto const& [s, v] : l.triggers) t.I32(s).I16(v);
  b.At(tables, t);
  return b.data;
}

std::unique_ptr<TRCFileInfoType> Open(std::string const& bytes, int& r) {
  const std::string path = qextest::MakeTempDir("trc") + "/rec.trc";
  qextest::WriteFile(path, bytes);
  return qextest::OpenRecording<TRCFileInfoType>(path, r);
}

TEST(MicromedReader, ReadsElectrodesSamplesAndTables) {
  Layout l;
  // Three rows of two channels. Row 0 puts the first channel 10 steps above its ground, and row 1
  // the second channel 100 steps above, which is 9.765625 mV.
  l.samples = {32778, 32768, 32768, 32868, 0, 65535};
  // The trigger before the recording's start is not expected back, while the one at sample 0 is.
  // 0x8001 is read as a signed 16-bit number, so its name shows the sign extended to FFFF8001.
  l.triggers = {{-1, 1}, {0, 3}, {2, 3}, {1, 0x1A}, {2, 0x8001}};
  // Unlike a trigger, a note or flag at sample 0 is not expected back. The trailing blanks of the
  // second note are dropped from the event's name.
  l.notes = {{0, "ignored"}, {1, "eyes closed   "}};
  l.flags = {{0, 2}, {1, 2}};
  int r = -1;
  auto rec = Open(Trc(l), r);
  ASSERT_EQ(r, 0);
  // The tables follow the samples, so the length counts their rows too.
  ASSERT_GE(rec->GetTIT()->m_nRecLenSmpl, 3u);
  ASSERT_EQ(qextest::LoadPage(*rec, 0, 3), 0);
  auto sensors = qextest::Physical(*rec);
  EXPECT_EQ(sensors[0]->GetName(), "Fp1");
  EXPECT_EQ(sensors[1]->GetName(), "Fp1-Cz");
  EXPECT_EQ(sensors[0]->GetMU(), "\xC2\xB5V");
  EXPECT_EQ(sensors[1]->GetMU(), "\xC2\xB5V") << "stored in mV, shown in µV";
  EXPECT_FLOAT_EQ(sensors[0]->Signal()[0], 0.9765625f);  // (32778 - 32768) x 6400 / 65536
  EXPECT_FLOAT_EQ(sensors[1]->Signal()[1], 9765.625f);
  EXPECT_STREQ(rec->GetPatientName(), "Mario Rossi");
  EXPECT_EQ(rec->GetTIT()->GetStartRecTime()->GetString(XTime::dtDateTime), "5/3/2023, 10:30:15");
  std::vector<std::pair<std::string, long long>> seen;
  for (auto const& e : qextest::Events(*rec)) seen.push_back({e.name, e.begin});
  // Sorting makes the comparison independent of the order of the events; the expected list has to
  // be kept in sorted order, with capitals before small letters.
  std::sort(seen.begin(), seen.end());
  const std::vector<std::pair<std::string, long long>> want = {
      {"FLAG", 1}, {"TRG_1A", 1}, {"TRG_3", 0}, {"TRG_3", 2}, {"TRG_FFFF8001", 2}, {"eyes closed", 1}};
  EXPECT_EQ(seen, want);
  // The type exists although its table holds only zeros.
  EXPECT_NE(rec->FindEventType("EventA", Event::Class::State, ""), nullptr);
}

// A flag of one sample, or of none, marks a moment: a spot, as triggers
// are; a longer one a state over its samples.
TEST(MicromedReader, FlagsOfOneSampleOrNoneAreSpots) {
  Layout l;
  l.samples = std::vector<uint16_t>(2 * 12, 32768);
  // Start and end samples: lengths of 0, 1 and 3. The one-sample flag is expected to end where it
  // begins, at 5 and not 6.
  l.flags = {{3, 3}, {5, 6}, {7, 10}};
  int r = -1;
  auto rec = Open(Trc(l), r);
  ASSERT_EQ(r, 0);
  using Seen = std::tuple<long long, std::string, int, long long>;
  std::vector<Seen> seen;
  EventsManager* events = rec->GetEvMgr();
  XTime const* origin = rec->GetTIT()->GetStartRecTime();
  for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
    seen.emplace_back((*it)->GetBeginTime()->GetSamplesFrom(origin, 256), (*it)->GetName(),
                      static_cast<int>((*it)->GetClass()), (*it)->GetEndTime()->GetSamplesFrom(origin, 256));
  std::sort(seen.begin(), seen.end());
  const std::vector<Seen> want = {
      {3, "FLAG", Event::Class::Spot, 3}, {5, "FLAG", Event::Class::Spot, 5}, {7, "FLAG", Event::Class::State, 10}};
  EXPECT_EQ(seen, want);
}

// A header of many electrodes at a high rate over a few rows: each channel's
// raw buffer holds no more than the rows present (a second each before, 240 kB
// a channel, 60 MB for a file of 50 kB).
TEST(MicromedReader, BuffersHoldNoMoreThanTheRowsPresent) {
  Layout l;
  l.rate = 60000;
  // The 256 records start at 1152 and end at 33920, so the samples have to begin beyond that.
  l.dataStart = 40000;
  l.electrodes.assign(256, {"Fp1", "G2", 0, 65535, 32768, -3200, 3200, 0});
  l.samples.assign(256 * 3, 32768);
  int r = -1;
  auto rec = Open(Trc(l), r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(rec->GetSR(), 60000u);
  const unsigned int rows = rec->GetTIT()->m_nRecLenSmpl;  // the tables after the samples count too
  ASSERT_GE(rows, 3u);
  // Three rows of 512 bytes and 11200 bytes of tables make about 24 rows, far from the 60000 of a
  // full second.
  ASSERT_LT(rows, 1000u);
  auto sensors = qextest::Physical(*rec);
  ASSERT_EQ(sensors.size(), 256u);
  // The sizes are compared before a page is loaded, so they are the ones set by opening the file.
  for (SensorType const* s : sensors)
    EXPECT_EQ(static_cast<TRCSensorType const*>(s)->RawBuffer().size(), rows) << s->GetName();
  ASSERT_EQ(qextest::LoadPage(*rec, 0, 3), 0);
  EXPECT_FLOAT_EQ(sensors[255]->Signal()[2], 0.0f);
}

TEST(MicromedReader, RefusesLayoutsItCannotDecode) {
  struct Case {
    const char* what;
    void (*change)(Layout&);
    int code;
  } cases[] = {
      {"header type 3", [](Layout& l) { l.headerType = 3; }, -10},
      {"4 bytes a sample", [](Layout& l) { l.bytesPerSample = 4; }, TRCFileInfoType::kErrLayout},
      {"0 bytes a row", [](Layout& l) { l.rowBytes = 0; }, TRCFileInfoType::kErrLayout},
      {"rows of another size", [](Layout& l) { l.rowBytes = 6; }, TRCFileInfoType::kErrLayout},
      {"a channel at twice the rate", [](Layout& l) { l.electrodes[1].rateCoefficient = 2; }, TRCFileInfoType::kErrLayout},
      {"samples past the end", [](Layout& l) { l.dataStart = 0x7FFFFFF0; }, TRCFileInfoType::kErrLayout},
  };
  for (auto const& c : cases) {
    Layout l;
    // One complete row for two channels, so each refusal comes from the changed field.
    l.samples = {1, 2};
    c.change(l);
    // Building a file with samples at 0x7FFFFFF0 would take 2 GB. The default layout is built
    // instead, and the start of the samples, 4 little-endian bytes at offset 138, is overwritten.
    std::string bytes = Trc(l.dataStart > 100000 ? Layout{} : l);
    if (l.dataStart > 100000) bytes.replace(138, 4, std::string("\xF0\xFF\xFF\x7F", 4));
    int r = 0;
    Open(bytes, r);
    EXPECT_EQ(r, c.code) << c.what;
  }
}

}  // namespace

namespace {

// A fixture against python3-neo's Micromed reader (make_micromed_reference.py
// wrote both). Neo names a channel by its positive input alone.
TEST(MicromedReader, MatchesNeo) {
  const std::string dir = QEX_TEST_SOURCE_DIR;
  std::istringstream ref(qextest::ReadFile(dir + "/micromed_reference.txt"));
  int r = -1;
  auto rec = qextest::OpenRecording<TRCFileInfoType>(dir + "/micromed_fixture.trc", r);
  ASSERT_EQ(r, 0);
  ASSERT_EQ(qextest::LoadPage(*rec, 0, 300), 0);
  auto sensors = qextest::Physical(*rec);
  std::vector<std::pair<std::string, long long>> seen;
  for (auto const& e : qextest::Events(*rec)) seen.push_back({e.name, e.begin});
  std::string line;
  size_t channel = 0;
  // The first word of each line says what the rest holds; a line with another first word is passed
  // over.
  while (std::getline(ref, line)) {
    std::istringstream ss(line);
    std::string kind;
    ss >> kind;
    if (kind == "rate") {
      unsigned int rate;
      ss >> rate;
      EXPECT_EQ(rec->GetSR(), rate);
    } else if (kind == "samples") {
      unsigned int n;
      ss >> n;
      EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, n);
    } else if (kind == "channel") {
      std::string name, unit, pair;
      ss >> name >> unit;
      ASSERT_LT(channel, sensors.size());
      SensorType const& s = *sensors[channel++];
      // The reader's name may carry the negative input, as in Fp1-Cz, so it is cut at the dash;
      // without a dash the whole name is compared.
      EXPECT_EQ(s.GetName().substr(0, s.GetName().find('-')), name);
      // Every voltage is shown in µV.
      const double factor = unit == "mV" ? 1e3 : unit == "V" ? 1e6 : 1.0;
      EXPECT_EQ(s.GetMU(), "\xC2\xB5V");
      while (ss >> pair) {
        // Each pair is a sample index and its value in the channel's stored unit, joined by a
        // colon.
        const size_t colon = pair.find(':');
        const size_t k = std::stoul(pair.substr(0, colon));
        EXPECT_NEAR(s.Signal()[k], std::stod(pair.substr(colon + 1)) * factor, 1e-5 * factor)
            << name << " at " << k;
      }
    } else if (kind == "event") {
      std::string channelName, label;
      long long at;
      ss >> channelName >> label;
      std::string rest;
      std::getline(ss, rest);
      // A note's label may hold blanks: the sample is the last field.
      const size_t last = rest.find_last_of(' ');
      // The first word is already in the label and the rest starts with a blank. From "eyes closed
      // 120" the rest is " closed 120", which adds " closed" and leaves 120 as the sample. After a
      // one-word label nothing is added.
      label += rest.substr(0, last);
      at = std::stoll(rest.substr(last + 1));
      std::string name = label;
      if (channelName == "Trigger") {
        char trigger[24];
        // The reference gives the trigger's value in decimal and the reader names it in
        // hexadecimal, so 26 becomes TRG_1A.
        std::snprintf(trigger, sizeof trigger, "TRG_%X", std::stoi(label));
        name = trigger;
      }
      // Only events of the reference are looked up, so further events from the reader do not fail
      // the test.
      EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(name, at)), seen.end()) << name << " at " << at;
    }
  }
  // Without this, a reference that listed fewer channels than the reader found would pass.
  EXPECT_EQ(channel, sensors.size());
}

}  // namespace
