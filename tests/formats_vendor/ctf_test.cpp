#include <gtest/gtest.h>

#include <cmath>

#include "formats/ctf/ctffileinfo.h"
#include "vendor_fixture.h"

namespace {

using qextest::Bytes;

struct Channel {
  std::string name;
  int type;
  double properGain, qGain;
};

// A data set "<dir>/set.ds/set.*" of the given channels, trials and rate;
// sample s of trial t of channel c is value(t, c, s).
std::string WriteDataSet(std::vector<Channel> const& channels, int trials, int perTrial, double rate,
                         int (*value)(int, int, int), std::string const& magic = "MEG42RS",
                         std::string const& time = "10:30", std::string const& date = "05-Mar-2023") {
  const std::string dir = qextest::MakeTempDir("ctf") + "/set.ds";
  std::filesystem::create_directories(dir);
  Bytes res(true);
  res.Text(magic, 8).Zeros(770).Text(time, 255).Text(date, 255);
  res.I32(perTrial).I16(static_cast<int>(channels.size())).I16(0).F64(rate).F64(perTrial / rate).I16(trials);
  res.At(1836, Bytes(true).I32(0).I32(0).I16(0));  // run description, filters
  for (auto const& c : channels) res.Text(c.name, 32);
  for (auto const& c : channels) {
    Bytes rec(true);
    rec.I16(c.type).I16(0).I32(0).F64(c.properGain).F64(c.qGain).Zeros(16).I16(1).I16(0).I32(0);
    rec.F64(3).F64(4).F64(-10).Zeros(1328 - 72);
    res.data += rec.data;
  }
  res.I16(0);
  qextest::WriteFile(dir + "/set.res4", res.data);
  Bytes meg(true);
  meg.Text("MEG41CP", 8);
  for (int t = 0; t < trials; ++t)
    for (size_t c = 0; c < channels.size(); ++c)
      for (int s = 0; s < perTrial; ++s) meg.I32(value(t, static_cast<int>(c), s));
  qextest::WriteFile(dir + "/set.meg4", meg.data);
  return dir;
}

std::unique_ptr<CtfFileInfoType> Open(std::string const& dir, int& r) {
  return qextest::OpenRecording<CtfFileInfoType>(dir + "/set.meg4", r);
}

TEST(CtfReader, ScalesTrialsEndToEndAndTakesOffTheMedian) {
  const std::vector<Channel> channels = {
      {"MLC11-2805", 5, 2, 1e6}, {"EEG001", 9, 2, 1e6}, {"BG1-2805", 0, 1, 1}, {"ODD", 30, 1, 1}};
  // Trial t, sample s: 100 t + s + 1 (so channel values 1 .. 200 run end to end).
  const std::string dir =
      WriteDataSet(channels, 2, 100, 1199.9, [](int t, int, int s) { return 100 * t + s + 1; });
  int r = -1;
  auto rec = Open(dir, r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(rec->GetSR(), 1199u);
  EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, 200u);
  auto sensors = qextest::Physical(*rec);
  ASSERT_EQ(sensors.size(), 4u);
  EXPECT_EQ(sensors[0]->GetName(), "MLC11");
  EXPECT_EQ(sensors[0]->GetType(), 0x20002);
  EXPECT_EQ(sensors[0]->GetMU(), "fT");
  EXPECT_EQ(sensors[1]->GetType(), 0x20001);
  EXPECT_EQ(sensors[1]->GetMU(), "\xC2\xB5V");
  EXPECT_EQ(sensors[2]->GetName(), "BG1");
  EXPECT_EQ(sensors[2]->GetType(), 0x800000);
  EXPECT_EQ(sensors[2]->GetMU(), "T");
  EXPECT_EQ(sensors[3]->GetType(), 0x2000000);
  EXPECT_EQ(sensors[3]->GetMU(), "n/a");
  // Values 1..200, median 101 (the upper middle value); the MEG channel in fT.
  auto const& x = rec->GetSamples();
  EXPECT_DOUBLE_EQ(x.Channel(0)[150], (151 - 101) * 5e8);
  EXPECT_DOUBLE_EQ(x.Channel(1)[0], (1 - 101) * 5e-7 * 1e6);
  // A page longer than the recording loads all of it.
  ASSERT_EQ(qextest::LoadPage(*rec, 0, 500), 0);
  EXPECT_FLOAT_EQ(sensors[2]->Signal()[199], 99.0f);
  EXPECT_EQ(rec->GetTIT()->GetStartRecTime()->GetString(XTime::dtDateTime), "5/3/2023, 10:30:00");
}

// A header of many channels at a high rate over a few samples: each channel's
// raw buffer holds no more than those samples (a second each before, 8 MB a
// channel at 1 MHz, gigabytes for a data set of kilobytes).
TEST(CtfReader, BuffersHoldNoMoreThanTheSamplesPresent) {
  const std::vector<Channel> channels(64, Channel{"EEG001", 9, 2, 1e6});
  const std::string dir = WriteDataSet(channels, 1, 3, 1e6, [](int, int c, int s) { return c + s; });
  int r = -1;
  auto rec = Open(dir, r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(rec->GetSR(), 1000000u);
  EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, 3u);
  auto sensors = qextest::Physical(*rec);
  ASSERT_EQ(sensors.size(), 64u);
  for (SensorType const* s : sensors)
    EXPECT_EQ(static_cast<CtfSensorType const*>(s)->RawBuffer().size(), 3u) << s->GetName();
  ASSERT_EQ(qextest::LoadPage(*rec, 0, 3), 0);
  EXPECT_FLOAT_EQ(sensors[63]->Signal()[2], static_cast<float>(rec->GetSamples().Channel(63)[2]));
  EXPECT_NE(sensors[63]->Signal()[2], 0.0f);
}

// The run date and time as each version of the acquisition software writes
// them; a date of neither form leaves the start without a date.
TEST(CtfReader, ReadsTheRunDateOfOldAndNewSoftware) {
  struct Case {
    char const* date;
    char const* time;
    char const* shown;
  } const cases[] = {
      {"29-Apr-2013", "09:36", "29/4/2013, 09:36:00"}, {"29-apr-2013", "09:36:05", "29/4/2013, 09:36:05"},
      {"13/04/2000", ".10:35", "13/4/2000, 10:35:00"}, {"13/04/2000", "10:35", "13/4/2000, 10:35:00"},
      {"13/13/2000", "10:35", "00:00:00"},    {"2000-04-13", "10:35", "00:00:00"},
  };
  for (Case const& c : cases) {
    const std::string dir = WriteDataSet(
        {{"EEG001", 9, 1, 1}}, 1, 10, 100, [](int, int, int s) { return s; }, "MEG42RS", c.time, c.date);
    int r = -1;
    auto rec = Open(dir, r);
    ASSERT_EQ(r, 0) << c.date;
    EXPECT_EQ(rec->GetTIT()->GetStartRecTime()->GetString(XTime::dtDateTime), c.shown)
        << c.date << " " << c.time;
  }
}

// Each kind of channel in the unit the viewer shows: every voltage in µV, a
// stimulus code or a fit error as the bare count ("n/a"), clocks in s, coil
// positions in m. Sample 2 of 0, 1, 2 (median 1) is one count over the gains.
TEST(CtfReader, ShowsEachKindOfChannelInItsUnit) {
  struct Kind {
    int type;
    char const* unit;
    double oneCount;  // shown value of one count with both gains 2
  };
  const Kind kinds[] = {
      {9, "\xC2\xB5V", 0.25e6},   // EEG
      {8, "\xC2\xB5V", 0.25e6},   // EEG reference
      {10, "\xC2\xB5V", 0.25e6},  // ADC
      {18, "\xC2\xB5V", 0.25e6},  // ADC in volts
      {14, "\xC2\xB5V", 0.25e6},  // DAC
      {5, "fT", 0.25e15},         // gradiometer
      {1, "T", 0.25},             // reference gradiometer
      {11, "n/a", 0.25},          // stimulus
      {20, "n/a", 0.25},          // digital stimulus
      {17, "s", 0.25},            // system clock
      {13, "m", 0.25},            // head-coil position
      {28, "n/a", 0.25},          // fit error
  };
  std::vector<Channel> channels;
  for (Kind const& k : kinds) channels.push_back({"C" + std::to_string(k.type), k.type, 2, 2});
  const std::string dir = WriteDataSet(channels, 1, 3, 100, [](int, int, int s) { return s; });
  int r = -1;
  auto rec = Open(dir, r);
  ASSERT_EQ(r, 0);
  ASSERT_EQ(qextest::LoadPage(*rec, 0, 3), 0);
  auto sensors = qextest::Physical(*rec);
  ASSERT_EQ(sensors.size(), std::size(kinds));
  for (size_t i = 0; i < sensors.size(); ++i) {
    EXPECT_EQ(sensors[i]->GetMU(), kinds[i].unit) << "type " << kinds[i].type;
    EXPECT_FLOAT_EQ(sensors[i]->Signal()[2], static_cast<float>(kinds[i].oneCount))
        << "type " << kinds[i].type;
  }
}

TEST(CtfReader, MarkersAndHeadCoils) {
  const std::string dir = WriteDataSet({{"A", 9, 1, 1}}, 3, 1000, 600, [](int, int, int) { return 0; });
  std::string mrk = "PATH OF DATASET:\nset.ds\n\n\nNUMBER OF MARKERS:\n2\n\n\n";
  auto block = [](std::string const& name, std::vector<std::string> const& samples, int count) {
    std::string b = "NAME:\n" + name + "\n";
    for (int i = 2; i <= 10; ++i) b += "x\n";
    b += std::to_string(count) + "\nTRIAL NUMBER TIME FROM SYNC POINT (in seconds)\n\n";
    for (auto const& s : samples) b += s + "\n";
    return b;
  };
  mrk += block("stim", {"+0 +0.25", "+1 +0.25", "+2 -0.1"}, 3);
  mrk += block("empty", {}, 0);
  mrk += "NAME: other\nignored\n";
  mrk += block("short", {"+0 +0.5"}, 50);  // promises more lines than there are
  qextest::WriteFile(dir + "/MarkerFile.mrk", mrk);
  std::string hc;
  const char* heads[] = {"standard nasion", "standard left", "standard right",
                         "measured nasion", "measured left", "measured right",
                         "head nasion",     "head left",     "head right"};
  for (int b = 0; b < 9; ++b)
    hc += std::string(heads[b]) + " coil position (cm):\n\tx = " + std::to_string(b + 0.5) +
          "\n\ty = 0\n\tz = -" + std::to_string(b) + "\n";
  qextest::WriteFile(dir + "/set.hc", hc);
  int r = -1;
  auto rec = Open(dir, r);
  ASSERT_EQ(r, 0);
  std::vector<std::pair<std::string, long long>> seen;
  for (auto const& e : qextest::Events(*rec)) seen.push_back({e.name, e.begin});
  std::sort(seen.begin(), seen.end());
  const std::vector<std::pair<std::string, long long>> want = {
      {"short", 300}, {"stim", 150}, {"stim", 1150}, {"stim", 1940}};
  EXPECT_EQ(seen, want);
  EXPECT_NE(rec->FindEventType("empty", Event::Class::Spot, ""), nullptr);
  auto points = rec->GetFiducialPoints();
  EXPECT_EQ(points["Nasion"], (std::vector<double>{3.5, 0, -3}));
  EXPECT_EQ(points["RightEar"], (std::vector<double>{5.5, 0, -5}));
  EXPECT_DOUBLE_EQ(rec->GetHeadCoils()[26], -8);
}

TEST(CtfReader, RefusesBadFiles) {
  int r = 0;
  Open(WriteDataSet(
           {{"A", 9, 1, 1}}, 1, 10, 100, [](int, int, int) { return 0; }, "MEG43RS"),
       r);
  EXPECT_EQ(r, CtfFileInfoType::kErrMagic);
  const std::string dir = WriteDataSet({{"A", 9, 1, 1}}, 2, 10, 100, [](int, int, int) { return 0; });
  const std::string meg = qextest::ReadFile(dir + "/set.meg4");
  qextest::WriteFile(dir + "/set.meg4", meg.substr(0, meg.size() - 4));
  Open(dir, r);
  EXPECT_EQ(r, CtfFileInfoType::kErrShort);
  const std::string res = qextest::ReadFile(dir + "/set.res4");
  qextest::WriteFile(dir + "/set.res4", res.substr(0, 1900));
  Open(dir, r);
  EXPECT_EQ(r, CtfFileInfoType::kErrShort);
  std::filesystem::remove(dir + "/set.res4");
  Open(dir, r);
  EXPECT_EQ(r, -10);
}

// The real data set against MNE's reading: MNE keeps the full names, gives
// tesla for every magnetic channel and keeps the medians.
TEST(CtfReader, MatchesMneUpToTheMedians) {
  const std::string ds = qextest::RealRecordingPath("ctf/testdata_ctf_short_discontinuous.ds");
  QEX_SKIP_OR_FAIL_WITHOUT(ds);
  const auto ref = qextest::ReadJson(ds + ".mne.json");
  int r = -1;
  auto rec = qextest::OpenRecording<CtfFileInfoType>(ds + "/testdata_ctf_short_discontinuous.meg4", r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(rec->GetSR(), 1200u);
  const unsigned int n = ref["n_samples"];
  ASSERT_EQ(rec->GetTIT()->m_nRecLenSmpl, n);
  ASSERT_EQ(qextest::LoadPage(*rec, 0, n), 0);
  auto sensors = qextest::Physical(*rec);
  auto const& channels = ref["channels"];
  ASSERT_EQ(sensors.size(), 356u);
  for (size_t i = 0; i < sensors.size(); ++i) {
    auto const& c = channels[i];
    const std::string name = c["name"];
    ASSERT_EQ(sensors[i]->GetName(), name.substr(0, name.find('-')));
    const std::string unit = sensors[i]->GetMU();
    const bool tesla = c["unit"].get<std::string>().rfind("112 ", 0) == 0;
    EXPECT_EQ(tesla, unit == "fT" || unit == "T") << name;
    const double scale = unit == "fT" ? 1e-15 : unit == "\xC2\xB5V" ? 1e-6 : 1.0;
    auto const& x = sensors[i]->Signal();
    auto const& at = c["samples_at"];
    const double x0 = x[0] * scale, r0 = at["0"];
    for (auto const& [k, v] : at.items()) {
      const double ours = x[std::stoul(k)] * scale - x0, theirs = v.get<double>() - r0;
      // Signals are floats: each value within a float's precision.
      const double precision = 1.2e-7 * (std::fabs(x[std::stoul(k)]) + std::fabs(x[0])) * scale;
      EXPECT_NEAR(ours, theirs, precision + 1e-6 * std::fabs(theirs) + 1e-30) << name << " at " << k;
    }
    double sum = 0, sq = 0;
    for (unsigned int k = 0; k < n; ++k) sum += x[k];
    for (unsigned int k = 0; k < n; ++k) sq += (x[k] - sum / n) * (x[k] - sum / n);
    EXPECT_NEAR(std::sqrt(sq / n) * scale, c["std"].get<double>(),
                1e-6 * c["std"].get<double>() + 1e-12 * std::fabs(c["mean"].get<double>()) + 1e-30)
        << name;
  }
  auto points = rec->GetFiducialPoints();
  EXPECT_EQ(points["Nasion"], (std::vector<double>{6.72107, 6.5033, -27.7205}));
  EXPECT_EQ(points["LeftEar"], (std::vector<double>{-6.88573, 4.21237, -25.8999}));
  EXPECT_EQ(rec->GetTIT()->GetStartRecTime()->GetString(XTime::dtDateTime), "29/4/2013, 09:36:00");
}

}  // namespace
