#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "formats/ant/antfileinfo.h"
#include "formats/brainvision/bvafileinfo.h"
#include "platform/eep/eep.h"
#include "tracecore/recording/openfailure.h"
#include "vendor_fixture.h"

namespace {

using qextest::LoadPage;
using qextest::Physical;

// Channel-major test signals: slow waves with steps (which escape), and two
// equal channels (which the channel-difference coding suits).
std::vector<int32_t> Signals(size_t channels, size_t n) {
  std::vector<int32_t> x(channels * n);
  for (size_t c = 0; c < channels; ++c)
    for (size_t i = 0; i < n; ++i) {
      const double wave = 20000 * std::sin(0.01 * static_cast<double>(i) * (1 + static_cast<double>(c % 2)));
      const int32_t step = (i % 97 == 0) ? 3000000 : 0;
      x[c * n + i] = static_cast<int32_t>(wave) + step - static_cast<int32_t>(c) * 1000;
    }
  if (channels > 2)
    std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n),
              x.begin() + static_cast<std::ptrdiff_t>(2 * n));
  return x;
}

TEST(EepLibrary, BlocksRoundTripInEveryCoding) {
  std::vector<int32_t> prev = {5, 7, 9, 11, 13, 15};
  const std::vector<std::vector<int32_t>> blocks = {
      {0, 1, 2, 3, 4, 5},                           // first differences
      {0, 1, 4, 9, 16, 25},                         // second differences
      {6, 8, 10, 12, 14, 16},                       // the block before, shifted
      {INT32_MIN, INT32_MAX, 0, -1, INT32_MIN, 1},  // wrapping residuals, escapes
      {42},
  };
  for (auto const& b : blocks) {
    auto bytes = eep::EncodeBlock(b.data(), prev.data(), b.size());
    std::vector<int32_t> out(b.size());
    int status = -1;
    const size_t used = eep::DecodeBlock(bytes.data(), bytes.data() + bytes.size(), prev.data(), b.size(),
                                         out.data(), &status);
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(status, CNTERR_NONE);
    EXPECT_EQ(out, b);
  }
  // A coding of another kind, or a block cut short, is refused.
  std::vector<uint8_t> bytes = eep::EncodeBlock(blocks[0].data(), nullptr, 6);
  std::vector<int32_t> out(6);
  int status = 0;
  const uint8_t kept = bytes[0];
  bytes[0] = static_cast<uint8_t>((kept & 0x0F) | 0x40);
  EXPECT_EQ(eep::DecodeBlock(bytes.data(), bytes.data() + bytes.size(), nullptr, 6, out.data(), &status), 0u);
  EXPECT_EQ(status, CNTERR_CODING);
  bytes[0] = kept;
  EXPECT_EQ(eep::DecodeBlock(bytes.data(), bytes.data() + 3, nullptr, 6, out.data(), &status), 0u);
  EXPECT_EQ(status, CNTERR_CORRUPT);
}

TEST(AntReader, ReadsWrittenRecordingsInBothContainers) {
  const size_t channels = 3, n = 2345;
  const auto x = Signals(channels, n);
  for (bool rf64 : {false, true}) {
    const std::string path = qextest::MakeTempDir("ant") + "/rec.cnt";
    eep::WriteOptions o;
    o.rf64 = rf64;
    o.epochLength = 500;
    o.rate = 512;
    // The recording's own trigger table, without an events file beside it;
    // a trigger past the end is dropped.
    o.triggers = {{0, "Impedanc"}, {1200, "12"}, {9999, "7"}};
    ASSERT_TRUE(eep::WriteCnt(path, {"Fz", "Cz", "Pz"}, x, o));
    int r = -1;
    auto rec = qextest::OpenRecording<ANTFileInfoType>(path, r);
    ASSERT_EQ(r, 0) << rf64;
    EXPECT_EQ(rec->GetSR(), 512u);
    EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, n);
    // 2.5 s from sample 100: three blocks; the last reads only what remains.
    ASSERT_EQ(LoadPage(*rec, 100, 1280), 0);
    EXPECT_EQ(rec->GetNextPosition(), 1380u);
    auto sensors = Physical(*rec);
    ASSERT_EQ(sensors.size(), channels);
    EXPECT_EQ(sensors[1]->GetName(), "Cz");
    EXPECT_EQ(sensors[1]->GetMU(), "\xC2\xB5V");
    for (size_t c = 0; c < channels; ++c)
      for (size_t i = 0; i < 1280; i += 7)
        ASSERT_FLOAT_EQ(sensors[c]->Signal()[i], static_cast<float>(x[c * n + 100 + i] / 256.0))
            << c << " " << i;
    // A window at the very end reads what remains (and nothing past it).
    ASSERT_EQ(LoadPage(*rec, static_cast<int>(n) - 45, 512), 0);
    EXPECT_FLOAT_EQ(Physical(*rec)[0]->Signal()[44], static_cast<float>(x[n - 1] / 256.0));
    auto const& tail = Physical(*rec)[0]->Signal();
    for (size_t i = 45; i < tail.size(); ++i) EXPECT_EQ(tail[i], 0.0f);
    EXPECT_STREQ(rec->GetPatientFirstName(), "firstname");
    auto events = qextest::Events(*rec);
    ASSERT_EQ(events.size(), 2u) << rf64;
    EXPECT_EQ(events[0].name, "Impedanc");
    EXPECT_EQ(events[0].begin, 0);
    EXPECT_EQ(events[1].name, "12");
    EXPECT_EQ(events[1].begin, 1200);
  }
}

TEST(AntReader, RefusesWhatTheLibraryCannotRead) {
  const auto x = Signals(2, 300);
  const std::string dir = qextest::MakeTempDir("antbad");
  const std::string good = dir + "/good.cnt";
  eep::WriteOptions o;
  o.epochLength = 100;
  ASSERT_TRUE(eep::WriteCnt(good, {"A", "B"}, x, o));
  const std::string bytes = qextest::ReadFile(good);
  const size_t data = bytes.find("data") + 8;
  std::string coding = bytes;
  coding[data] = static_cast<char>((coding[data] & 0x0F) | 0x50);  // coding 5
  std::string notCnt = bytes;
  notCnt[8] = 'X';
  std::string noRate = bytes;
  noRate.replace(noRate.find("[Sampling Rate]\n1000"), 20, "[Sampling Rate]\n0000");
  struct Case {
    const char* what;
    std::string bytes;
    int code;
    int status;
    std::string why = "";  // the header field at fault, else the status's own words
  } cases[] = {
      {"cut inside the samples", bytes.substr(0, data + 40), ANTFileInfoType::kErrLibrary, CNTERR_DATA},
      {"unknown block coding", coding, ANTFileInfoType::kErrLibrary, CNTERR_CODING},
      {"another RIFF form", notCnt, ANTFileInfoType::kErrLibrary, CNTERR_FORMAT},
      {"rate 0", noRate, ANTFileInfoType::kErrLibrary, CNTERR_HEADER,
       "its header's \"[Sampling Rate]\" holds \"0000\", not a rate above 0 Hz"},
      {"empty", "", ANTFileInfoType::kErrLibrary, CNTERR_FORMAT},
  };
  for (auto const& c : cases) {
    const std::string path = dir + "/bad.cnt";
    qextest::WriteFile(path, c.bytes);
    qextest::BoxRecorder boxes;
    int r = 0;
    auto rec = qextest::OpenRecording<ANTFileInfoType>(path, r);
    EXPECT_EQ(r, c.code) << c.what;
    EXPECT_EQ(rec->GetLibraryStatus(), c.status) << c.what;
    // Said once, by whoever opened it: the reason goes with the refusal.
    EXPECT_TRUE(boxes.boxes.empty()) << c.what;
    EXPECT_EQ(tracecore::OpenFailure(rec.get()),
              std::string("It cannot be read as an ANT recording: ") +
                  (c.why.empty() ? std::string(eep_error_text(c.status)) : c.why) + ".")
        << c.what;
  }
}

// Each stretch of a recording stopped and started again reads its own clock:
// stored samples on the time line and their clock texts as the trace window
// writes them.
void ExpectClocks(FileInfo& rec, std::vector<std::pair<unsigned int, char const*>> const& clocks) {
  for (auto const& [sample, clock] : clocks)
    EXPECT_EQ(rec.GetTimeStrFromSmpl(sample, XTime::dtTimeMs, 0), clock) << sample;
}

std::vector<long long> StoredOf(std::vector<qextest::SeenEvent> const& events, std::string const& name) {
  std::vector<long long> out;
  for (auto const& e : events)
    if (e.name == name) out.push_back(e.stored);
  return out;
}

// Stopped and started twice: three stretches, the last two in the segments
// file; the events file's wall-clock markers land where the maker's export
// puts them, and the recorder's "__" triggers at each stretch are the pauses.
TEST(AntReader, StretchesOfARecordingStoppedAndStarted) {
  const std::string cnt = qextest::RealRecordingPath("ant/test_CA_208_start_stop.cnt");
  QEX_SKIP_OR_FAIL_WITHOUT(cnt);
  int r = -1;
  auto rec = qextest::OpenRecording<ANTFileInfoType>(cnt, r);
  ASSERT_EQ(r, 0);
  TraceInfoType* trace = rec->GetTIT();
  ASSERT_EQ(trace->m_nRecLenSmpl, 11087u);
  EXPECT_EQ(trace->GetPauseList().size(), 2u);
  EXPECT_EQ(trace->GetRecTimeListInterval().size(), 3u);
  ExpectClocks(*rec, {{0, "10:45:58.343"},
                      {3827, "10:46:02.170"},
                      {3828, "10:46:10.879"},
                      {7656, "10:46:24.007"},
                      {11086, "10:46:27.437"}});
  // The stretches the segments file gives, from their first samples (where
  // the samples jump) and dated when each was started, as every writer takes them.
  struct Stretch {
    unsigned int first, count;
    std::string clock;
    bool operator==(Stretch const&) const = default;
  };
  std::vector<Stretch> stretches;
  for (XTimeInterval const& s : trace->GetRecTimeListInterval()) {
    stretches.push_back({trace->GetSample(s.Begin(), Sample::Real, 0), s.GetDuration(1000),
                         s.Begin()->GetString(XTime::dtTimeMs)});
    EXPECT_TRUE(trace->DataExist(s.Begin())) << stretches.back().first;
  }
  EXPECT_EQ(stretches,
            (std::vector<Stretch>{
                {0, 3828, "10:45:58.343"}, {3828, 3828, "10:46:10.879"}, {7656, 3431, "10:46:24.007"}}));
  const auto events = qextest::Events(*rec);
  EXPECT_EQ(StoredOf(events, "Impedance"), (std::vector<long long>{0, 3825, 3828, 7653, 7656, 11084}));
  EXPECT_EQ(events.size(), 6u);
  // The samples go on unbroken across the stretches.
  ASSERT_EQ(LoadPage(*rec, 3000, 2000), 0);
  EXPECT_EQ(Physical(*rec).size(), 88u);
}

// A damaged copy of the real segments file (junk, a word for a number, an
// absurd count, a line lost) is reported, and the recording is read as one
// stretch: no pause moved or dropped without a word. The good copy is silent.
TEST(AntReader, ADamagedSegmentsFileIsReportedAndReadAsOneStretch) {
  const std::string cnt = qextest::RealRecordingPath("ant/test_CA_208_start_stop.cnt");
  QEX_SKIP_OR_FAIL_WITHOUT(cnt);
  std::ifstream in(cnt.substr(0, cnt.size() - 4) + ".seg", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), {});
  ASSERT_NE(good.find("3828\r\n"), std::string::npos);
  auto replaced = [&](std::string const& what, std::string const& with) {
    std::string s = good;
    s.replace(s.find(what), what.size(), with);
    return s;
  };
  struct Case {
    char const* name;
    std::string seg;
    size_t pauses;
  };
  const Case cases[] = {
      {"good", good, 2},
      {"junk", std::string("\x7f\x01garbage\xff\r\n", 13), 0},
      {"a word for a count", replaced("3828", "many"), 0},
      {"an absurd count", replaced("3828", "1e300"), 0},
      {"junk after a line", replaced("3431", "3431 x"), 0},
      {"a count of stretches not a number", replaced("3\r\n", "three\r\n"), 0},
      {"a line lost", good.substr(0, good.find("4.551844888")), 0},
  };
  const std::string dir = qextest::MakeTempDir("antseg");
  std::filesystem::remove(dir + "/rec.cnt");
  std::filesystem::create_symlink(cnt, dir + "/rec.cnt");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir + "/rec.seg", std::ios::binary | std::ios::trunc) << c.seg;
    qextest::BoxRecorder boxes;
    int r = -1;
    auto rec = qextest::OpenRecording<ANTFileInfoType>(dir + "/rec.cnt", r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(rec->GetTIT()->GetPauseList().size(), c.pauses);
    if (c.pauses) {
      EXPECT_TRUE(boxes.boxes.empty());
    } else {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_NE(boxes.boxes[0].text.find("rec.seg cannot be used"), std::string::npos) << boxes.boxes[0].text;
      EXPECT_NE(boxes.boxes[0].text.find("read as one stretch"), std::string::npos) << boxes.boxes[0].text;
    }
  }
}

// An amplifier disconnected for two seconds: a segments file of both
// stretches, the events file's markers before, during and after the gap.
TEST(AntReader, StretchesOfARecordingWithADisconnection) {
  const size_t n = 3000;
  const auto x = Signals(2, n);
  const std::string dir = qextest::MakeTempDir("antgap");
  const std::string path = dir + "/gap.cnt";
  eep::WriteOptions o;
  o.rate = 500;
  o.startDays = 45000.5;  // 12:00:00
  o.startFraction = 0.25;
  o.triggers = {{1000, "__"}, {2000, "7"}};
  ASSERT_TRUE(eep::WriteCnt(path, {"Fz", "Cz"}, x, o));
  // 1000 samples (2 s) from 12:00:00.250, then 2000 from 12:00:06.250.
  const eep::WallTime start{45000.5, 0.25}, later{45000.5 + 6.0 / 86400, 0.25};
  auto at = [](eep::WallTime t, double seconds) { return eep::WallTime{t.days, t.seconds + seconds}; };
  ASSERT_TRUE(eep::WriteSegments(dir + "/gap.seg", {{start, 1000}, {later, 2000}}));
  ASSERT_TRUE(eep::WriteEvents(dir + "/gap.evt", {{at(start, 0.5), "before"},
                                                  {at(start, 3.0), "disconnected"},
                                                  {at(later, 0.0), "connected"},
                                                  {at(later, 1.0), "after"},
                                                  {at(later, 9.0), "past the end"}}));
  int r = -1;
  auto rec = qextest::OpenRecording<ANTFileInfoType>(path, r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(rec->GetTIT()->GetPauseList().size(), 1u);
  ExpectClocks(*rec, {{999, "12:00:02.248"}, {1000, "12:00:06.250"}, {2999, "12:00:10.248"}});
  const auto events = qextest::Events(*rec);
  EXPECT_EQ(StoredOf(events, "before"), std::vector<long long>{250});
  EXPECT_EQ(StoredOf(events, "disconnected"), std::vector<long long>{1000}) << "where the recording resumes";
  EXPECT_EQ(StoredOf(events, "connected"), std::vector<long long>{1000});
  EXPECT_EQ(StoredOf(events, "after"), std::vector<long long>{1500});
  EXPECT_EQ(StoredOf(events, "7"), std::vector<long long>{2000});
  EXPECT_TRUE(StoredOf(events, "__").empty());
  EXPECT_EQ(events.size(), 5u) << "the marker past the end is left out";

  // A segments file that does not fit the recording is no stretch: the
  // markers are placed from the start, as without one.
  ASSERT_TRUE(eep::WriteSegments(dir + "/gap.seg", {{start, 1000}, {later, 2500}}));
  rec = qextest::OpenRecording<ANTFileInfoType>(path, r);
  ASSERT_EQ(r, 0);
  EXPECT_TRUE(rec->GetTIT()->GetPauseList().empty());
  EXPECT_EQ(StoredOf(qextest::Events(*rec), "__"), std::vector<long long>{1000});
  EXPECT_EQ(StoredOf(qextest::Events(*rec), "connected"), std::vector<long long>{3000});
}

// The real recording against the maker's BrainVision export of it (32-bit
// floats in microvolts, read by our BrainVision driver).
TEST(AntReader, MatchesTheMakersExport) {
  const std::string cnt = qextest::RealRecordingPath("ant/test_CA_208.cnt");
  const std::string vhdr = qextest::RealRecordingPath("ant/test_CA_208.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(cnt);
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  int r = -1;
  auto ant = qextest::OpenRecording<ANTFileInfoType>(cnt, r);
  ASSERT_EQ(r, 0);
  auto bva = qextest::OpenRecording<BVAFileInfoType>(vhdr, r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(ant->GetSR(), 1000u);
  const unsigned int n = ant->GetTIT()->m_nRecLenSmpl;
  ASSERT_EQ(n, 4025u);
  ASSERT_EQ(LoadPage(*ant, 0, n), 0);
  ASSERT_EQ(LoadPage(*bva, 0, n), 0);
  auto a = Physical(*ant), b = Physical(*bva);
  ASSERT_EQ(a.size(), 88u);
  ASSERT_EQ(b.size(), 88u);
  for (size_t c = 0; c < 88; ++c) {
    ASSERT_EQ(a[c]->GetName(), b[c]->GetName());
    for (unsigned int i = 0; i < n; ++i) {
      const float want = b[c]->Signal()[i];
      // The export's float precision: one step of the file (1/256 µV).
      ASSERT_NEAR(a[c]->Signal()[i], want, 1.0 / 256 + 2e-7 * std::fabs(want)) << a[c]->GetName() << " " << i;
    }
  }
  // The same 2.5 s window from the middle.
  ASSERT_EQ(LoadPage(*ant, 1000, 2500), 0);
  ASSERT_EQ(LoadPage(*bva, 1000, 2500), 0);
  for (unsigned int i = 0; i < 2500; i += 13) EXPECT_NEAR(a[5]->Signal()[i], b[5]->Signal()[i], 0.005);
  // The triggers at the export's marker positions (its marker file holds 0
  // and 4022, written from 0).
  auto events = qextest::Events(*ant);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "Impedance");
  EXPECT_EQ(events[0].begin, 0);
  EXPECT_EQ(events[1].begin, 4022);
  XTime const* start = ant->GetTIT()->GetStartRecTime();
  EXPECT_EQ(start->GetString(XTime::dtDateTimeMs), "14/8/2024, 10:44:47.531");
}

}  // namespace
