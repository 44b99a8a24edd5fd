// Files the EDF+ reader and writer share with MNE-Python (Debian's
// python3-mne), read by it through mne_dump.py: the reader places what MNE
// places, and what the writer makes MNE reads as the source. Skipped when MNE
// is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "driverhub/driverhub.h"
#include "edf_fixture.h"
#include "formats/edf/edffileinfo.h"
#include "platform/os/numconv.h"
#include "support/driver_recording.h"
#include "support/synthetic_recording.h"
#include "support/test_support.h"

namespace {

using namespace std::string_literals;

std::string RunCommand(std::string const& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

// What mne_dump.py prints for a file.
struct MneView {
  double rate = 0;
  long long samples = 0;
  std::string date;
  struct Channel {
    std::string name, unit, kind;
    std::vector<double> values;
  };
  std::vector<Channel> channels;
  struct Annotation {
    double onset, duration;
    std::string text;
  };
  std::vector<Annotation> annotations;
  std::string text;  // as printed, for messages
};

MneView ReadWithMne(std::string const& path, std::vector<long long> const& indexes = {}) {
  std::string list;
  for (long long i : indexes) list += (list.empty() ? "" : ",") + std::to_string(i);
  MneView v;
  v.text =
      RunCommand("/usr/bin/python3 " + QEX_TEST_SOURCE_DIR + "/mne_dump.py '" + path + "' '" + list + "'");
  std::istringstream in(v.text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (f.empty()) continue;
    if (f[0] == "RATE" && f.size() == 3) {
      v.rate = platform::ToDouble(f[1]);
      v.samples = platform::ToInt(f[2]);
    } else if (f[0] == "DATE" && f.size() == 2) {
      v.date = f[1];
    } else if (f[0] == "CH" && f.size() >= 4) {
      MneView::Channel c{f[1], f[2], f[3], {}};
      for (size_t i = 4; i < f.size(); ++i) c.values.push_back(platform::ToDouble(f[i]));
      v.channels.push_back(c);
    } else if (f[0] == "AN" && f.size() >= 3) {
      v.annotations.push_back({platform::ToDouble(f[1]), platform::ToDouble(f[2]), f.size() > 3 ? f[3] : ""});
    }
  }
  return v;
}

// The start as MNE prints it, from the suite's recording start.
std::string DateOf(FileInfo& recording) {
  XTime const* t = recording.GetTIT()->GetStartRecTime();
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t->GetYear(), t->GetMonth(), t->GetDay(),
                t->GetHour(), t->GetMinute(), t->GetSecond());
  return text;
}

// The events (whole samples at `rate`) against MNE's annotations (seconds,
// which MNE keeps to the microsecond): the same texts in the same order, each
// end within the sample it falls in.
void ExpectSameAsMne(std::vector<edftest::EventSpan> const& ours, MneView const& mne, unsigned int rate) {
  ASSERT_EQ(ours.size(), mne.annotations.size()) << mne.text;
  for (size_t i = 0; i < ours.size(); ++i) {
    MneView::Annotation const& a = mne.annotations[i];
    EXPECT_EQ(ours[i].label, a.text);
    EXPECT_NEAR(static_cast<double>(ours[i].begin), a.onset * rate, 1.0) << a.text;
    EXPECT_NEAR(static_cast<double>(ours[i].end), (a.onset + a.duration) * rate, 1.0) << a.text;
  }
}

// µ (Latin-1 or UTF-8) is written u.
std::string Ascii(std::string units) {
  for (size_t at; (at = units.find("\xC2\xB5")) != std::string::npos;) units.replace(at, 2, "u");
  return units;
}

TEST(EdfMne, WrittenEdfPlusReadsTheSame) {
  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("mne");
  qextest::SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = 2;
  spec.sensors = qextest::EEGSensors(2);
  spec.events = {{"Eyes", Event::Class::State, 384, 64}};
  qextest::SyntheticRecording source(spec);
  ASSERT_EQ(source.Open(), 0);
  const std::string path = qextest::MakeTempDir("edfmne") + "/mne.edf";
  EDFFileInfoType target(EDFFileInfoType::etEDFPlusC);
  ASSERT_EQ(edftest::Convert(source, target, path, {{0, 512}}).close, 0);

  MneView v = ReadWithMne(path, {300});
  ASSERT_EQ(v.channels.size(), 2u) << v.text;
  EXPECT_EQ(v.rate, 256.0);
  EXPECT_EQ(v.samples, 512);
  EXPECT_EQ(v.channels[0].name + "," + v.channels[1].name, "E1,E2");
  // Written in µV, read by MNE in volts; to the file's resolution (the
  // range of the data over 16 bits).
  EXPECT_EQ(Ascii(v.channels[1].unit), "uV");
  EXPECT_NEAR(v.channels[1].values[0] * 1e6, source.Value(1, 300), 0.1) << v.text;
  ExpectSameAsMne({{"Eyes", 384, 448}}, v, 256);
}

// A channel of no unit (a sleep recording's "Event marker") is written with
// its blank dimension and its values as they are: MNE reads the same numbers
// from the copy as from the source, and the EEG beside it stays in µV.
TEST(EdfMne, ChannelWithoutUnitKeepsItsBlankDimensionAndValues) {
  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("mne");
  edftest::FileSpec spec;
  spec.signals = {edftest::SignalSpec{"EEG Fpz-Cz", "uV", "-3276.8", "3276.7", "-32768", "32767", 100, ""},
                  edftest::SignalSpec{"Event marker", "", "-2048", "2047", "-2048", "2047", 100, ""}};
  spec.value = [](int s, long long r, long long i) { return s == 0 ? i * 10 - 500 : (i / 25) * 3 + r; };
  const std::string path = edftest::WriteTemp("marker.edf", edftest::MakeFile(spec));
  EDFFileInfoType source;
  ASSERT_EQ(edftest::Open(source, path), 0);
  const std::string written = qextest::MakeTempDir("edfmne") + "/marker_copy.edf";
  EDFFileInfoType target(EDFFileInfoType::etEDFPlusC);
  ASSERT_EQ(edftest::Convert(source, target, written, {{0, 200}}).close, 0);

  const std::vector<long long> at{0, 30, 60, 130, 199};
  MneView before = ReadWithMne(path, at);
  MneView after = ReadWithMne(written, at);
  ASSERT_EQ(after.channels.size(), 2u) << after.text;
  ASSERT_EQ(before.channels.size(), 2u) << before.text;
  EXPECT_EQ(Ascii(after.channels[0].unit), "uV");
  // MNE names a blank dimension "n/a"; the copy's is blank as the source's.
  EXPECT_EQ(after.channels[1].unit, before.channels[1].unit) << after.text;
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < at.size(); ++i)
      EXPECT_NEAR(after.channels[c].values[i], before.channels[c].values[i],
                  std::fabs(before.channels[c].values[i]) * 1e-4 + 1e-9)
          << before.channels[c].name << " at " << at[i];
}

TEST(EdfMne, SubSecondFirstRecordReadAndWrittenAsMneReadsIt) {
  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("mne");
  const std::string path = edftest::WriteTemp(
      "late.edf",
      edftest::MakeFile(edftest::SubSecondEdfPlus({{0, "+0.3945312\x14\x14\0+1.3945312\x14Stim\x14\0"s},
                                                   {1,
                                                    "+1.3945312\x14\x14\0+2\x15"
                                                    "0.5\x14Late\x14\0"s},
                                                   {2, "+2.3945312\x14\x14\0"s}})));
  EDFFileInfoType source;
  ASSERT_EQ(edftest::Open(source, path), 0);
  MneView original = ReadWithMne(path);
  ASSERT_EQ(original.rate, 128.0) << original.text;
  ExpectSameAsMne(edftest::Spans(source), original, 128);
  EXPECT_EQ(DateOf(source) + ".000000", original.date);

  // Written again (the first record's fraction kept) and read by both.
  const std::string written = qextest::MakeTempDir("edfmne") + "/again.edf";
  EDFFileInfoType target(EDFFileInfoType::etEDFPlusC);
  ASSERT_EQ(edftest::Convert(source, target, written, {{0, 384}}).close, 0);
  MneView again = ReadWithMne(written);
  ExpectSameAsMne(edftest::Spans(source), again, 128);
  EXPECT_EQ(again.date, original.date);
  EDFFileInfoType back;
  ASSERT_EQ(edftest::Open(back, written), 0);
  EXPECT_EQ(edftest::Spans(back), edftest::Spans(source));
  EXPECT_EQ(back.GetTIT()->GetStartRecTime()->GetMillisecond(), 395u);
}

TEST(EdfMne, BrainVisionSourceWrittenAsEdfPlusReadsTheSameInMne) {
  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("mne");
  const std::string vhdr = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  qextest::DriverRecording opened("VhdrImport.QXD", vhdr);
  FileInfo* source = opened.get();
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(opened.Opened(), 0);
  const long long n = source->GetTIT()->m_nRecLenSmpl;
  ASSERT_EQ(n, 7900);
  const std::string path = qextest::MakeTempDir("edfmne") + "/from_vhdr.edf";
  EDFFileInfoType target(EDFFileInfoType::etEDFPlusC);
  ASSERT_EQ(edftest::Convert(*source, target, path, edftest::Pages(static_cast<int>(n), 1000)).close, 0);

  const std::vector<long long> at{0, 1, 100, 487, 3999, 6000, 7899};
  MneView bva = ReadWithMne(vhdr, at);
  MneView edf = ReadWithMne(path, at);
  ASSERT_EQ(edf.channels.size(), bva.channels.size()) << edf.text;
  EXPECT_EQ(edf.rate, bva.rate);
  // Records of 0.79 s hold the 7.9 s whole: nothing is padded.
  EXPECT_EQ(edf.samples, 7900);

  std::vector<std::string> writtenUnits;
  {
    EDFFileInfoType written;
    ASSERT_EQ(edftest::Open(written, path), 0);
    for (auto* s : edftest::Physical(written)) writtenUnits.push_back(s->GetMU());
  }
  ASSERT_EQ(edftest::Load(*source, 0, static_cast<unsigned>(n)), 0);
  auto sensors = edftest::Physical(*source);
  ASSERT_EQ(writtenUnits.size(), sensors.size());
  ASSERT_EQ(sensors.size(), bva.channels.size());
  for (size_t c = 0; c < bva.channels.size(); ++c) {
    MneView::Channel const& in = bva.channels[c];
    MneView::Channel const& out = edf.channels[c];
    EXPECT_EQ(out.name, in.name);
    // The unit the source's values are in ("uV" for the suite's voltages).
    std::string expected = Ascii(sensors[c]->GetMU());
    if (expected.empty()) expected = "uV";
    // MNE names the units it does not know "n/a"; our reader shows what was written.
    std::string unit = Ascii(out.unit);
    if (unit == "n/a") unit = Ascii(writtenUnits[c]);
    EXPECT_EQ(unit, expected) << in.name;
    const double scale = unit == "uV" ? 1e-6 : unit == "mV" ? 1e-3 : 1.0;
    for (size_t i = 0; i < at.size(); ++i) {
      // Voltages as MNE reads the source, to its resolution (0.5 µV);
      // other units as the source's driver holds them.
      if (in.kind == "V")
        ASSERT_NEAR(out.values[i], in.values[i], 0.25e-6) << in.name << " at " << at[i];
      else
        ASSERT_NEAR(out.values[i], sensors[c]->Signal()[at[i]] * scale, 0.25 * scale)
            << in.name << " at " << at[i];
    }
  }
  // The date and time our reader gives the file, and MNE.
  EDFFileInfoType back;
  ASSERT_EQ(edftest::Open(back, path), 0);
  EXPECT_EQ(DateOf(back) + ".000000", edf.date);
  // Each marker is one annotation "Type/Description", as MNE names it in the
  // source; a marker's size counts its first sample.
  std::multiset<std::tuple<long long, long long, std::string>> expected, got;
  for (MneView::Annotation const& a : bva.annotations) {
    if (a.text.rfind("New Segment/", 0) == 0) continue;
    const long long begin = std::llround(a.onset * 1000);
    const long long length = std::max(0LL, std::llround(a.duration * 1000) - 1);
    expected.insert({begin, length, a.text});
  }
  for (MneView::Annotation const& a : edf.annotations)
    got.insert({std::llround(a.onset * 1000), std::llround(a.duration * 1000), a.text});
  EXPECT_EQ(got, expected) << edf.text;
}

}  // namespace
