// The GDF reader on files made here field by field (GDF 1 and 2 headers,
// several sample types and rates, event tables), and on a GDF 1 file biosig
// wrote from the shared GDF 2 recording (gdf1/: see make_gdf1.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formats/gdf/gdffileinfo.h"
#include "support/driver_road.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"

namespace {

using roadtest::Append;
using roadtest::Events;
using roadtest::Load;
using roadtest::Open;
using roadtest::Physical;
using roadtest::WriteTemp;

struct Channel {
  std::string label = "Cz";
  std::string dim = "uV";
  double physMin = -100, physMax = 100;
  double digMin = -1000, digMax = 1000;
  uint32_t samples = 4;
  uint32_t type = 3;  // int16
};

struct Spec {
  std::string version = "GDF 2.10";
  std::vector<Channel> channels = {Channel()};
  long long records = 3;
  uint32_t durNum = 1, durDen = 4;  // 0.25 s records: 16 Hz at 4 samples a record
  // Stored value of sample i of record r of channel c.
  std::function<double(size_t c, long long r, uint32_t i)> value = [](size_t, long long r, uint32_t i) {
    return static_cast<double>(r * 10 + i);
  };
  std::string events;            // the event table, appended after the records
  std::string extension;         // GDF 2 header extension (padded to 256 bytes)
  long long headerBytesV1 = -1;  // GDF 1 header length as stored (-1: the true one)
  std::string patient;           // the patient identification field
};

void Put(std::string& s, size_t at, void const* p, size_t n) {
  if (s.size() < at + n) s.resize(at + n, '\0');
  std::memcpy(&s[at], p, n);
}
template <typename T>
void Put(std::string& s, size_t at, T v) {
  Put(s, at, &v, sizeof v);
}
std::string Make(Spec const& spec) {
  const bool v1 = spec.version[4] == '1' && spec.version.substr(6, 2) != "99";
  const size_t ns = spec.channels.size();
  std::string ext = spec.extension;
  if (!ext.empty()) ext.resize((ext.size() + 255) / 256 * 256, '\0');
  const size_t header = 256 * (ns + 1) + ext.size();
  std::string f(256, '\0');
  Put(f, 0, spec.version.data(), 8);
  Put(f, 8, spec.patient.data(), spec.patient.size());
  if (v1) {
    Put(f, 168, "2024010203040550", 16);
    Put<int64_t>(f, 184, spec.headerBytesV1 < 0 ? static_cast<int64_t>(header) : spec.headerBytesV1);
  } else {
    Put<uint16_t>(f, 184, static_cast<uint16_t>(header / 256));
  }
  Put<int64_t>(f, 236, spec.records);
  Put<uint32_t>(f, 244, spec.durNum);
  Put<uint32_t>(f, 248, spec.durDen);
  if (v1)
    Put<uint32_t>(f, 252, static_cast<uint32_t>(ns));
  else
    Put<uint16_t>(f, 252, static_cast<uint16_t>(ns));
  std::string var;
  auto text = [&](auto field, size_t width) {
    for (Channel const& c : spec.channels) {
      std::string t = field(c);
      t.resize(width, ' ');
      var += t;
    }
  };
  text([](Channel const& c) { return c.label; }, 16);
  text([](Channel const&) { return std::string(); }, 80);
  text([](Channel const& c) { return c.dim; }, v1 ? 8 : 6);
  if (!v1) var.append(2 * ns, '\0');
  for (Channel const& c : spec.channels) Append(var, c.physMin);
  for (Channel const& c : spec.channels) Append(var, c.physMax);
  for (Channel const& c : spec.channels)
    v1 ? Append(var, static_cast<int64_t>(c.digMin)) : Append(var, c.digMin);
  for (Channel const& c : spec.channels)
    v1 ? Append(var, static_cast<int64_t>(c.digMax)) : Append(var, c.digMax);
  var.append((v1 ? 80 : 80) * ns, '\0');
  for (Channel const& c : spec.channels) Append(var, c.samples);
  for (Channel const& c : spec.channels) Append(var, c.type);
  var.append((v1 ? 32 : 32) * ns, '\0');
  f += var + ext;
  for (long long r = 0; r < spec.records; ++r)
    for (size_t c = 0; c < ns; ++c)
      for (uint32_t i = 0; i < spec.channels[c].samples; ++i) {
        const double v = spec.value(c, r, i);
        switch (spec.channels[c].type) {
          case 1:
            Append(f, static_cast<int8_t>(v));
            break;
          case 2:
            Append(f, static_cast<uint8_t>(static_cast<int64_t>(v)));  // wraps as the file would
            break;
          case 3:
            Append(f, static_cast<int16_t>(v));
            break;
          case 4:
            Append(f, static_cast<uint16_t>(static_cast<int64_t>(v)));  // wraps as the file would
            break;
          case 5:
            Append(f, static_cast<int32_t>(v));
            break;
          case 6:
            Append(f, static_cast<uint32_t>(static_cast<int64_t>(v)));  // wraps as the file would
            break;
          case 16:
            Append(f, static_cast<float>(v));
            break;
          case 17:
            Append(f, v);
            break;
          default:
            f.append(2, '\0');  // a width the reader cannot know
        }
      }
  return f + spec.events;
}

struct Entry {
  uint32_t position;  // counted from 1, as the file stores it
  uint16_t code;
  uint32_t duration = 0;
};

std::string EventTable(bool v1, uint8_t mode, double rate, std::vector<Entry> const& entries) {
  std::string t;
  Append(t, mode);
  const uint32_t n = static_cast<uint32_t>(entries.size());
  if (v1) {
    const uint32_t r = static_cast<uint32_t>(rate);
    t.append({static_cast<char>(r & 0xFF), static_cast<char>((r >> 8) & 0xFF), static_cast<char>(r >> 16)});
    Append(t, n);
  } else {
    t.append({static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n >> 16)});
    Append(t, static_cast<float>(rate));
  }
  for (Entry const& e : entries) Append(t, e.position);
  for (Entry const& e : entries) Append(t, e.code);
  if (mode & 2) {
    for (size_t i = 0; i < entries.size(); ++i) Append(t, static_cast<uint16_t>(0));
    for (Entry const& e : entries) Append(t, e.duration);
  }
  return t;
}

int OpenSpec(GDFFileInfoType& gdf, Spec const& spec) { return Open(gdf, WriteTemp("a.gdf", Make(spec))); }

TEST(GdfReader, PhysicalValuesUseTheDigitalMinimum) {
  // Digital 0 .. 4095 onto 0 .. 409.5 uV: a stored 0 is 0 uV, not -204.8.
  for (char const* version : {"GDF 1.25", "GDF 2.10"}) {
    SCOPED_TRACE(version);
    Spec spec;
    spec.version = version;
    spec.channels[0].digMin = 0, spec.channels[0].digMax = 4095;
    spec.channels[0].physMin = 0, spec.channels[0].physMax = 409.5;
    GDFFileInfoType gdf;
    ASSERT_EQ(OpenSpec(gdf, spec), 0);
    EXPECT_EQ(gdf.GetSR(), 16u);
    // Three records of 0.25 s: 12 samples, not 16 x floor(0.75 s).
    EXPECT_EQ(gdf.GetTIT()->m_nRecLenSmpl, 12u);
    ASSERT_EQ(Load(gdf, 0, 12), 0);
    auto s = Physical(gdf);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->GetMU(), "\xC2\xB5V");
    EXPECT_NEAR(s[0]->Signal()[0], 0.0, 1e-6);
    EXPECT_NEAR(s[0]->Signal()[5], 11 * 0.1, 1e-5);  // record 1, sample 1
    EXPECT_NEAR(s[0]->Signal()[11], 23 * 0.1, 1e-5);
    EXPECT_STREQ(gdf.GetPatientName(), " ") << "a blank patient field names no one: no placeholder";
  }
}

TEST(GdfReader, PatientIsTheHeadersFieldWithoutUnknownSubfields) {
  for (char const* version : {"GDF 1.25", "GDF 2.10"}) {
    SCOPED_TRACE(version);
    Spec spec;
    spec.version = version;
    spec.patient = "P01 X Jane_Roe";
    GDFFileInfoType gdf;
    ASSERT_EQ(OpenSpec(gdf, spec), 0);
    EXPECT_STREQ(gdf.GetPatientName(), "P01 Jane_Roe");
  }
}

TEST(GdfReader, SampleTypesAndNaN) {
  // One channel of each type; physical = digital (ranges equal).
  Spec spec;
  spec.channels.clear();
  for (uint32_t type : {1u, 2u, 3u, 4u, 5u, 6u, 16u, 17u}) {
    Channel c;
    c.label = "T" + std::to_string(type);
    c.type = type;
    c.physMin = c.digMin = -10, c.physMax = c.digMax = 10;
    spec.channels.push_back(c);
  }
  spec.value = [](size_t c, long long, uint32_t i) {
    if (i == 1) return c == 5 ? 4294967295.0 : c == 1 ? 255.0 : -7.0;
    if (i == 2 && c >= 6) return std::nan("");
    return 3.0;
  };
  GDFFileInfoType gdf;
  ASSERT_EQ(OpenSpec(gdf, spec), 0);
  ASSERT_EQ(Load(gdf, 0, 4), 0);
  auto s = Physical(gdf);
  ASSERT_EQ(s.size(), 8u);
  for (size_t c = 0; c < 8; ++c) EXPECT_FLOAT_EQ(s[c]->Signal()[0], 3.0f) << c;
  EXPECT_FLOAT_EQ(s[0]->Signal()[1], -7.0f);
  EXPECT_FLOAT_EQ(s[1]->Signal()[1], 255.0f);
  EXPECT_FLOAT_EQ(s[5]->Signal()[1], 4294967295.0f);  // unsigned, not -1
  EXPECT_FLOAT_EQ(s[6]->Signal()[2], 0.0f);           // NaN reads as 0
  EXPECT_FLOAT_EQ(s[7]->Signal()[2], 0.0f);
}

TEST(GdfReader, SlowerChannelsAreInterpolatedWithinEachRecord) {
  Spec spec;
  Channel fast, slow;
  fast.label = "F", fast.samples = 8;
  slow.label = "S-RF", slow.samples = 4;
  spec.channels = {fast, slow};
  spec.durNum = 1, spec.durDen = 1;
  spec.value = [](size_t c, long long r, uint32_t i) { return c == 0 ? 0.0 : r * 100.0 + i * 10.0; };
  GDFFileInfoType gdf;
  ASSERT_EQ(OpenSpec(gdf, spec), 0);
  EXPECT_EQ(gdf.GetSR(), 8u);
  auto s = Physical(gdf);
  EXPECT_EQ(s[1]->GetName(), "S");  // the reference suffix goes
  EXPECT_EQ(s[1]->GetAcqSR(), 4u);
  // From sample 10: record 1, position 2 (its slow sample 1).
  ASSERT_EQ(Load(gdf, 10, 8), 0);
  const double step = 0.1;  // physical / digital
  EXPECT_NEAR(s[1]->Signal()[0], 110 * step, 1e-4);
  EXPECT_NEAR(s[1]->Signal()[1], 115 * step, 1e-4);  // between two samples
  EXPECT_NEAR(s[1]->Signal()[5], 130 * step, 1e-4);  // the record's last sample is held
  EXPECT_NEAR(s[1]->Signal()[6], 200 * step, 1e-4);  // the next record
}

TEST(GdfReader, VersionsAndRefusals) {
  struct Case {
    char const* what;
    std::function<void(Spec&)> change;
    int code;
  } cases[] = {
      {"GDF 1.99 reads as GDF 2", [](Spec& s) { s.version = "GDF 1.99"; }, 0},
      {"version 3", [](Spec& s) { s.version = "GDF 3.00"; }, -15},
      {"no version digit", [](Spec& s) { s.version = "GDF x.yz"; }, -15},
      {"no channel", [](Spec& s) { s.channels.clear(); }, -200},
      {"record duration 0", [](Spec& s) { s.durNum = 0; }, -40},
      {"denominator 0", [](Spec& s) { s.durDen = 0; }, -40},
      {"no samples a record", [](Spec& s) { s.channels[0].samples = 0; }, -40},
      // A type of unknown width would misplace every later channel.
      {"128-bit float type", [](Spec& s) { s.channels[0].type = 18; }, -40},
      {"24-bit integer type", [](Spec& s) { s.channels[0].type = 279; }, -40},
      {"header shorter than its channels",
       [](Spec& s) {
         s.version = "GDF 1.25";
         s.headerBytesV1 = 300;
       },
       -40},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Spec spec;
    c.change(spec);
    GDFFileInfoType gdf;
    EXPECT_EQ(OpenSpec(gdf, spec), c.code);
    // A refusal says why in words.
    if (c.code != 0 && c.code != FileInfo::kErrSensors) {
      EXPECT_FALSE(tracecore::OpenFailure(&gdf).empty());
    }
    if (std::string(c.what) == "24-bit integer type") {
      EXPECT_EQ(tracecore::OpenFailure(&gdf),
                "Channel 1 stores its samples as signed 24-bit integers, which this reader does not decode.");
    }
  }
  GDFFileInfoType gdf;
  Spec spec;
  spec.version = "GDF 1.99";
  ASSERT_EQ(OpenSpec(gdf, spec), 0);
  EXPECT_EQ(gdf.GetVersionMajor(), 2);
  EXPECT_EQ(gdf.GetVersionMinor(), 0);
}

TEST(GdfReader, TruncatedFilesAreRefusedOrCut) {
  const std::string whole = Make(Spec());
  for (size_t size : {size_t(0), size_t(7), size_t(200), size_t(300), size_t(511)}) {
    GDFFileInfoType gdf;
    EXPECT_NE(Open(gdf, WriteTemp("t.gdf", whole.substr(0, size))), 0) << size;
  }
  // A data part cut inside the second record: one whole record is read.
  GDFFileInfoType gdf;
  ASSERT_EQ(Open(gdf, WriteTemp("t.gdf", whole.substr(0, 512 + 8 + 3))), 0);
  EXPECT_EQ(gdf.GetTIT()->m_nRecLenSmpl, 4u);
  ASSERT_EQ(Load(gdf, 0, 4), 0);
}

TEST(GdfReader, HeaderLengthOfGdf1IsTakenWhole) {
  // 300 channels: a header of 77056 bytes, beyond 16 bits.
  Spec spec;
  spec.version = "GDF 1.25";
  spec.channels.assign(300, Channel());
  spec.records = 1;
  spec.value = [](size_t c, long long, uint32_t i) { return static_cast<double>(c * 4 + i); };
  GDFFileInfoType gdf;
  ASSERT_EQ(OpenSpec(gdf, spec), 0);
  ASSERT_EQ(Load(gdf, 0, 4), 0);
  auto s = Physical(gdf);
  ASSERT_EQ(s.size(), 300u);
  EXPECT_NEAR(s[299]->Signal()[3], (299 * 4 + 3) * 0.1, 1e-3);
  EXPECT_EQ(gdf.GetTIT()->GetStartRecTime()->GetString(XTime::dtDateTime), "2/1/2024, 03:04:05");
}

// GDF 2 of a BCI library: "type:label" names, and channels sampled sparsely
// (0 samples a record, their values kept as events) between regular ones.
TEST(GdfReader, TypedLabelsAndSparseChannels) {
  Spec spec;
  Channel c3, trig, eog, other;
  c3.label = "eeg:C3";
  trig.label = "trig", trig.samples = 0, trig.type = 17;
  eog.label = "eog:L";
  other.label = "xyz:Q";  // no type word: the label stays
  spec.channels = {c3, trig, eog, other};
  spec.value = [](size_t c, long long r, uint32_t i) { return c * 100.0 + r * 10 + i; };
  qextest::BoxRecorder boxes;
  GDFFileInfoType gdf;
  ASSERT_EQ(OpenSpec(gdf, spec), 0);
  ASSERT_EQ(Load(gdf, 0, 12), 0);
  auto s = Physical(gdf);
  ASSERT_EQ(s.size(), 3u);
  std::vector<std::string> names;
  for (auto const* sensor : s) names.push_back(sensor->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"C3", "L", "xyz:Q"}));
  EXPECT_EQ(s[0]->GetType(), 0x20001);  // EEG
  EXPECT_EQ(s[1]->GetType(), 0x40002);  // EOG
  // The channel after the sparse one reads its own samples (stored as channel 2).
  EXPECT_NEAR(s[1]->Signal()[5], (200 + 11) * 0.1, 1e-4);
  EXPECT_NEAR(s[2]->Signal()[5], (300 + 11) * 0.1, 1e-4);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("Channel 2 \"trig\" of "), std::string::npos) << boxes.boxes[0].text;
  EXPECT_NE(boxes.boxes[0].text.find(
                "is sampled sparsely (0 samples a data record, the values stored as events): it "
                "is left out; the 3 other channels open."),
            std::string::npos)
      << boxes.boxes[0].text;

  // Only sparse channels: refused in words; GDF 1 knows no sparse sampling.
  spec.channels = {trig};
  GDFFileInfoType none;
  EXPECT_EQ(OpenSpec(none, spec), qexdrv::gdf::kErrLayout);
  EXPECT_NE(tracecore::OpenFailure(&none).find("sampled sparsely"), std::string::npos);
  spec.version = "GDF 1.25";
  spec.channels = {c3, trig};
  GDFFileInfoType v1;
  EXPECT_EQ(OpenSpec(v1, spec), qexdrv::gdf::kErrLayout);
  EXPECT_EQ(tracecore::OpenFailure(&v1), "Channel 2 names 0 samples a data record: the header is damaged.");
}

TEST(GdfEvents, Gdf1TableOfStandardCodes) {
  Spec spec;
  spec.version = "GDF 1.25";
  spec.records = 100;
  spec.events = EventTable(true, 1, 16, {{11, 0x0301}, {16, 0x0101}, {20, 0x0777}});
  {
    GDFFileInfoType gdf;
    ASSERT_EQ(OpenSpec(gdf, spec), 0);
    // Positions count from 1; a code outside the table is named by its code.
    EXPECT_EQ(Events(gdf),
              (std::vector<std::string>{"Left - cue onset@10+0", "Artifact_EOG@15+0", "0x777@19+0"}));
  }
  {
    // A BCI platform's own codes (a rate of 0: the recording's), with and
    // without a duration: a state and a spot of the code's name.
    spec.events = EventTable(true, 3, 0, {{11, 0x8100, 4}, {21, 0x8100, 0}, {31, 0x0301, 0}});
    GDFFileInfoType gdf;
    ASSERT_EQ(OpenSpec(gdf, spec), 0);
    EXPECT_EQ(Events(gdf), (std::vector<std::string>{"0x8100@10+4", "0x8100@20+0", "Left - cue onset@30+0"}));
    std::vector<std::string> classes;
    EventsManager& events = *gdf.GetEvMgr();
    for (auto it = events.GetEventBegin(); it != events.GetEventEnd(); ++it)
      classes.push_back((*it)->GetClass() == Event::Class::State ? "state" : "spot");
    EXPECT_EQ(classes, (std::vector<std::string>{"state", "spot", "spot"}));
  }
}

// "spot"/"state" for each event, in the order of Events().
std::vector<std::string> Classes(GDFFileInfoType& gdf) {
  std::vector<std::string> classes;
  EventsManager& events = *gdf.GetEvMgr();
  for (auto it = events.GetEventBegin(); it != events.GetEventEnd(); ++it)
    classes.push_back((*it)->GetClass() == Event::Class::State ? "state" : "spot");
  return classes;
}

TEST(GdfEvents, Gdf2DurationsUnknownCodesAndOneSampleSpots) {
  Spec spec;
  spec.records = 200;  // 800 samples
  // An exporter writes each stimulus for one sample: a spot, as one of no
  // duration; what lasts longer is a state.
  spec.events = EventTable(
      false, 3, 16,
      {{101, 0x0101, 50}, {301, 0x0101, 0}, {401, 0x0777, 10}, {501, 0x0301, 1}, {511, 0x0777, 1}});
  GDFFileInfoType gdf;
  ASSERT_EQ(OpenSpec(gdf, spec), 0);
  EXPECT_EQ(Events(gdf), (std::vector<std::string>{"Artifact_EOG@100+50", "Artifact_EOG@300+0",
                                                   "0x777@400+10", "Left - cue onset@500+0", "0x777@510+0"}));
  EXPECT_EQ(Classes(gdf), (std::vector<std::string>{"state", "spot", "state", "spot", "spot"}));
  // GDF 1 the same for codes outside its table and its table's spots.
  spec.version = "GDF 1.25";
  spec.events = EventTable(true, 3, 16, {{11, 0x8100, 1}, {21, 0x8101, 3}, {31, 0x0301, 1}});
  GDFFileInfoType v1;
  ASSERT_EQ(OpenSpec(v1, spec), 0);
  EXPECT_EQ(Events(v1), (std::vector<std::string>{"0x8100@10+0", "0x8101@20+3", "Left - cue onset@30+0"}));
  EXPECT_EQ(Classes(v1), (std::vector<std::string>{"spot", "state", "spot"}));
}

TEST(GdfEvents, AnEndMarkClosesItsStartAndIsNoEventOfItsOwn) {
  Spec spec;
  spec.records = 200;
  // Two trials of a cue, each closed by its end mark, the second closed twice;
  // an end mark of a code never started; 0x8000 itself is no end mark.
  spec.events = EventTable(false, 1, 16,
                           {{101, 0x0301},
                            {301, 0x8301},
                            {351, 0x8302},
                            {361, 0x8000},
                            {401, 0x0301},
                            {451, 0x8301},
                            {461, 0x8301}});
  GDFFileInfoType gdf;
  ASSERT_EQ(OpenSpec(gdf, spec), 0);
  EXPECT_EQ(Events(gdf), (std::vector<std::string>{"Left - cue onset@100+0", "0x8302@350+0", "0x8000@360+0",
                                                   "Left - cue onset@400+0", "0x8301@460+0",
                                                   "Left - cue onset@100+201", "Left - cue onset@400+51"}));
  EXPECT_EQ(Classes(gdf),
            (std::vector<std::string>{"spot", "spot", "spot", "spot", "spot", "state", "state"}));
}

// Tables a copy broke off or a writer damaged: whole entries are kept, the
// rest is said once in the open's box, and nothing is placed by a rate or a
// position that means nothing.
TEST(GdfEvents, DamagedTablesKeepWhatIsThereAndSaySo) {
  const std::vector<Entry> three = {{21, 0x0300}, {41, 0x0301}, {61, 0x0302, 0}};
  const std::vector<std::string> all = {"Trigger, start of trial@20+0", "Left - cue onset@40+0",
                                        "Right - cue onset@60+0"};
  struct Case {
    char const* what;
    std::string table;
    std::vector<std::string> events;
    char const* words;  // in the box; null: no box
  } cases[] = {
      {"the last byte lost",
       EventTable(false, 1, 16, three).substr(0, 8 + 18 - 1),
       {all[0], all[1]},
       "holds 2 of the 3 events it declares; 1 event is lost."},
      {"durations half there",
       EventTable(false, 3, 16, three).substr(0, 8 + 36 - 6),
       {all[0]},
       "holds 1 of the 3 events it declares; 2 events are lost."},
      {"only the head", EventTable(false, 1, 16, three).substr(0, 8), {}, "holds 0 of the 3 events"},
      {"a rate of 1e-30",
       EventTable(false, 3, 1e-30, {{21, 0x0300, 0}, {41, 0x0301, 5}}),
       {all[0], "Left - cue onset@40+5"},
       "a rate of 1e-30 Hz, which no recording has"},
      {"a rate that is no number", EventTable(false, 1, std::nan(""), three), all, "a rate of nan Hz"},
      {"a rate of 0: the recording's", EventTable(false, 1, 0, three), all, nullptr},
      {"no position",
       EventTable(false, 1, 16, {{21, 0x0300}, {0xFFFFFFFF, 0x0301}, {0xFFFFFFFF, 0x8300}, {61, 0x0302}}),
       {all[0], all[2]},
       "2 of its events are left out: 2 at no position (0xFFFFFFFF)."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Spec spec;
    spec.records = 100;
    spec.events = c.table;
    qextest::BoxRecorder boxes;
    GDFFileInfoType gdf;
    ASSERT_EQ(OpenSpec(gdf, spec), 0);
    EXPECT_EQ(Events(gdf), c.events);
    if (!c.words) {
      EXPECT_TRUE(boxes.boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(c.words), std::string::npos) << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[0].text.find("a.gdf"), std::string::npos) << boxes.boxes[0].text;
  }
  // Events at no position are counted apart from those past the end.
  Spec spec;
  spec.records = 100;
  spec.events = EventTable(false, 1, 16, {{21, 0x0300}, {0xFFFFFFFF, 0x0301}, {5001, 0x0302}});
  qextest::BoxRecorder boxes;
  GDFFileInfoType gdf;
  ASSERT_EQ(OpenSpec(gdf, spec), 0);
  EXPECT_EQ(gdf.GetEventsNoPosition(), 1);
  EXPECT_EQ(gdf.GetEventsPastEnd(), 1);
}

TEST(GdfEvents, TablesAtAnotherRate) {
  // A table at another rate is placed at the recording's; events past the
  // end go.
  Spec spec;
  spec.records = 200;
  spec.events = EventTable(false, 1, 32, {{21, 0x0300}, {5001, 0x0300}});
  GDFFileInfoType gdf;
  ASSERT_EQ(OpenSpec(gdf, spec), 0);
  EXPECT_EQ(Events(gdf), (std::vector<std::string>{"Trigger, start of trial@10+0"}));
}

TEST(GdfEvents, FreeTextCodesFromTheHeaderExtension) {
  Spec spec;
  spec.records = 10;
  const std::string texts = std::string("\0Start\0Stop\0", 12);
  spec.extension = std::string("\x01", 1) + static_cast<char>(texts.size()) + std::string(2, '\0') + texts;
  spec.events = EventTable(false, 1, 16, {{1, 1}, {41, 2}, {3, 3}});
  GDFFileInfoType gdf;
  ASSERT_EQ(OpenSpec(gdf, spec), 0);
  EXPECT_EQ(Events(gdf), (std::vector<std::string>{"Start@0+0", "Stop@40+0", "0x3@2+0"}));
}

// biosig's GDF 1 writing of a GDF 2 file reads as its twin: the same
// channels, rate, values and events (tests/data/gdf1/make_gdf1.sh). Its GDF 1
// header is 841 bytes long, not a multiple of 256.
TEST(GdfRealFiles, Gdf1WrittenByBiosigMatchesItsGdf2Twin) {
  GDFFileInfoType v1, v2;
  ASSERT_EQ(Open(v1, qextest::TestDataDir() + "/gdf1/twin1.gdf"), 0);
  ASSERT_EQ(Open(v2, qextest::TestDataDir() + "/gdf1/twin2.gdf"), 0);
  EXPECT_EQ(v1.GetVersionMajor(), 1);
  EXPECT_EQ(v2.GetVersionMajor(), 2);
  EXPECT_EQ(v1.GetSR(), 256u);
  EXPECT_EQ(v2.GetSR(), 256u);
  const unsigned int n = v2.GetTIT()->m_nRecLenSmpl;
  ASSERT_EQ(n, 1024u);
  ASSERT_EQ(v1.GetTIT()->m_nRecLenSmpl, n);
  ASSERT_EQ(Load(v1, 0, n), 0);
  ASSERT_EQ(Load(v2, 0, n), 0);
  auto a = Physical(v1), b = Physical(v2);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  for (size_t c = 0; c < a.size(); ++c) {
    EXPECT_EQ(a[c]->GetName(), b[c]->GetName());
    double worst = 0, peak = 0;
    // Biosig wrote records of 1/128 s (2 and 1 samples): the slow channel's
    // positions between its samples are made within other records, so only
    // its stored samples are compared. Its rounding may differ by one step.
    const unsigned int every = c == 0 ? 1 : 2;
    for (unsigned int k = 0; k < n; k += every) {
      worst = std::max(worst, std::fabs(double(a[c]->Signal()[k]) - b[c]->Signal()[k]));
      peak = std::max(peak, std::fabs(double(b[c]->Signal()[k])));
    }
    EXPECT_LT(worst, 1000.0 / 65535 * 1.01) << a[c]->GetName();
    EXPECT_GT(peak, 250.0) << b[c]->GetName();
  }
  EXPECT_EQ(Events(v1), Events(v2));
  EXPECT_EQ(Events(v2), (std::vector<std::string>{"Trigger, start of trial@10+0", "Left - cue onset@300+0",
                                                  "Right - cue onset@700+0"}));
}

}  // namespace

namespace {

// Events by name and class: "Cross on screen spot" -> 40.
std::map<std::string, int> Kinds(GDFFileInfoType& gdf) {
  std::map<std::string, int> kinds;
  EventsManager& events = *gdf.GetEvMgr();
  for (auto it = events.GetEventBegin(); it != events.GetEventEnd(); ++it)
    ++kinds[std::string((*it)->GetName()) + ((*it)->GetClass() == Event::Class::State ? " state" : " spot")];
  return kinds;
}

// A BCI library's motor-imagery run: 280 entries, of which 120 end marks
// close the trials, crosses and cues they follow. Each start is a spot, each
// closed start a state besides, and no end mark an event.
TEST(GdfRealFiles, StartsClosedByEndMarksOfABciLibrary) {
  const std::string path = qextest::RealRecordingPath("gdf/libgdf_MI128.gdf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  qextest::BoxRecorder boxes;
  GDFFileInfoType gdf;
  ASSERT_EQ(Open(gdf, path), 0);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(Kinds(gdf), (std::map<std::string, int>{{"Beep (acoustic stimulus) spot", 40},
                                                    {"Cross on screen spot", 40},
                                                    {"Cross on screen state", 40},
                                                    {"Down - cue onset spot", 20},
                                                    {"Down - cue onset state", 20},
                                                    {"Trigger, start of trial spot", 40},
                                                    {"Trigger, start of trial state", 40},
                                                    {"Up - cue onset spot", 20},
                                                    {"Up - cue onset state", 20}}));
  // The first trial: a start at 9.992 s closed at 16.492 s.
  const std::vector<std::string> events = Events(gdf);
  EXPECT_EQ(std::count(events.begin(), events.end(), "Trigger, start of trial@1279+0"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "Trigger, start of trial@1279+833"), 1);
  // "eeg:C3" ... "eog:C": sensors C3 ... of their types.
  std::vector<std::string> sensors;
  for (auto const* s : Physical(gdf))
    sensors.push_back(s->GetName() + (s->GetType() == 0x20001   ? " EEG"
                                      : s->GetType() == 0x40002 ? " EOG"
                                                                : " ?"));
  EXPECT_EQ(sensors, (std::vector<std::string>{"C3 EEG", "Cz EEG", "C4 EEG", "L EOG", "R EOG", "C EOG"}));
}

// Both real files with their last byte lost (an interrupted copy): the
// entries that are whole are kept, and the box says how many were lost.
TEST(GdfRealFiles, ATableWithoutItsLastByteKeepsItsWholeEntries) {
  struct Case {
    char const* file;
    size_t kept, declared;
  } cases[] = {{"gdf/libgdf_MI128.gdf", 279, 280}, {"gdf/openvibe_neurofeedback.gdf", 91, 92}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = qextest::RealRecordingPath(c.file);
    QEX_SKIP_OR_FAIL_WITHOUT(path);
    const std::string bytes = qextest::ReadFile(path);
    GDFFileInfoType whole;
    ASSERT_EQ(Open(whole, path), 0);
    const std::vector<std::string> all = Events(whole);
    qextest::BoxRecorder boxes;
    GDFFileInfoType cut;
    ASSERT_EQ(Open(cut, WriteTemp("cut.gdf", bytes.substr(0, bytes.size() - 1))), 0);
    const std::vector<std::string> kept = Events(cut);
    EXPECT_FALSE(kept.empty());
    // Every event kept is one of the whole file's.
    for (std::string const& e : kept) EXPECT_EQ(std::count(all.begin(), all.end(), e) > 0, true) << e;
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("holds " + std::to_string(c.kept) + " of the " +
                                       std::to_string(c.declared) + " events it declares; 1 event is lost."),
              std::string::npos)
        << boxes.boxes[0].text;
  }
}

}  // namespace
