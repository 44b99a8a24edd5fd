#include "tools/transcodekit/transcode.h"

#include <edflib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "formats/qex/qexfileinfo.h"
#include "formats/qex/qexhelper.h"
#include "formats_edf/edf_fixture.h"
#include "platform/eep/eep.h"
#include "support/driver_road.h"
#include "support/synthetic_recording.h"
#include "support/test_support.h"
#include "toolkit/jobrunner.h"
#include "tools/transcodekit/batch.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/processors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/rowsource.h"
#include "transcode/transcode_fixture.h"

namespace fs = std::filesystem;
using namespace transcodetest;

namespace {

// Every sample of `a` equal within `tol(sensor)` in `b`; names and counts equal.
void ExpectSameSamples(FileInfo& a, FileInfo& b, bool integerOutput, std::string const& what) {
  auto sa = Sensors(a), sb = Sensors(b);
  ASSERT_EQ(sa.size(), sb.size()) << what;
  // The EDF reader drops a leading "EEG" from a label (EEG057 reads 057).
  auto label = [](std::string name) { return name.rfind("EEG", 0) == 0 ? name.substr(3) : name; };
  for (size_t i = 0; i < sa.size(); ++i) EXPECT_EQ(label(sa[i]->GetName()), label(sb[i]->GetName())) << what;
  auto x = Samples(a), y = Samples(b);
  ASSERT_EQ(x.size(), y.size()) << what;
  for (size_t i = 0; i < x.size(); ++i) {
    // A padded last record adds samples after the source's.
    ASSERT_GE(y[i].size(), x[i].size()) << what << " sensor " << i;
    auto [lo, hi] = std::minmax_element(x[i].begin(), x[i].end());
    // EDF: 16-bit steps over at most the symmetric range of the largest magnitude.
    const double peak = std::max(std::fabs(*lo), std::fabs(*hi));
    const double tol = integerOutput ? peak * 2.0 / 65534.0 * 1.01 + 1e-6 : 1e-6 * std::max(1.0, peak);
    double worst = 0;
    for (size_t k = 0; k < x[i].size(); ++k) worst = std::max(worst, std::fabs(double(x[i][k]) - y[i][k]));
    EXPECT_LE(worst, tol) << what << " sensor " << sa[i]->GetName();
  }
}

// MNE's reading of the conversion against the original ("-": a format MNE
// does not read) and its sample count.
std::string MneCheck(std::string const& original, std::string const& converted, unsigned samples,
                     std::string const& reference = {}) {
  const std::string script = std::string(QEX_TEST_SOURCE_DIR) + "/mne_readback.py";
  return qextest::CommandOutput("/usr/bin/python3 " + script + " '" + original + "' '" + converted + "' " +
                                std::to_string(samples) + (reference.empty() ? "" : " '" + reference + "'") +
                                " 2>&1");
}

// MNE's reading of the "New Segment" markers of a BrainVision conversion
// against where the stretches of another export of the same recording begin.
std::string MneSegments(std::string const& converted, std::string const& twin) {
  const std::string script = std::string(QEX_TEST_SOURCE_DIR) + "/mne_readback.py";
  return qextest::CommandOutput("/usr/bin/python3 " + script + " --segments '" + converted + "' '" + twin +
                                "' 2>&1");
}

// The calendar time of a native header's time element in milliseconds since
// 1970; none for an element of no valid date.
std::optional<long long> CalendarMs(pugi::xml_node const& node) {
  using namespace std::chrono;
  auto at = [&node](char const* name) { return node.attribute(name).as_int(); };
  const year_month_day date{year{at("Year")}, month{static_cast<unsigned>(at("Month"))},
                            day{static_cast<unsigned>(at("Day"))}};
  if (!node || !date.ok()) return std::nullopt;
  const auto time = sys_days{date} + hours{at("Hour")} + minutes{at("Minute")} + seconds{at("Second")} +
                    milliseconds{at("Millisecond")};
  return time_point_cast<milliseconds>(time).time_since_epoch().count();
}

// MNE's reading of an EDF file's patient field: code, sex, birth date, name.
std::string MneSubject(std::string const& path) {
  const std::string script = std::string(QEX_TEST_SOURCE_DIR) + "/mne_readback.py";
  return qextest::CommandOutput("/usr/bin/python3 " + script + " --subject '" + path + "' 2>&1");
}

transcode::Settings For(char const* driver) {
  transcode::Settings s;
  s.driver = driver;
  return s;
}

// Asks its job to stop when it has read `after` pages.
class StoppingRecording : public qextest::SyntheticRecording {
 public:
  StoppingRecording(qextest::SyntheticSpec spec, toolkit::JobContext& job, int after)
      : SyntheticRecording(std::move(spec)), m_job(job), m_after(after) {}
  int DoLoadData() override {
    if (loads + 1 == m_after) m_job.RequestStop();
    return SyntheticRecording::DoLoadData();
  }

 private:
  toolkit::JobContext& m_job;
  int m_after;
};

}  // namespace

// Every shared recording converted to native, EDF, EDF+ and BrainVision
// reads back equal in our readers and in MNE: the same rate, length, samples,
// units, date and markers (a BrainVision marker written once, as the original
// names it), MNE's against its stored reading of the original. EDF records
// hold the length whole where a duration divides it; the CTF data set's 2402
// samples at 1200 Hz get records of 0.6675 s and one padded sample, and the
// result says so. A data set is converted beside its folder, which is left
// as it was; a recording of annotations only is refused with words saying so.
// No staging folder is left, and a native header names its final sample file
// and ends where the recording does. The subject of an EDF+ original comes
// back from the native and EDF+ conversions, and MNE reads it in the EDF ones;
// what EDF+ marks unknown ("X") comes back empty. The recordings stopped and
// started (the ANT one, the discontinuous EDF+) are written end to end, and
// their EDF and EDF+ conversions say the pauses are left out.
// What an EDF conversion of bdf/test_generator.bdf says of its 24-bit signals.
std::string BdfGeneratorLoss(std::string const& path) {
  std::string notes;
  for (char const* label : {"sine 5Hz", "square 13Hz", "ramp 7Hz"})
    notes += path + ": the values -1000 .. 999.9996338 uV of " + label +
             " lie in steps of 0.000357628 uV, more than the 65536 that 16 bits hold: they are written in "
             "steps of 0.0305185 uV, each within half a step\n";
  return notes;
}

TEST(Transcode, RealRecordingsReadBackEqual) {
  struct Input {
    const char* rel;
    const char* driver;
    bool mne;               // MNE reads the original's format
    const char* reference;  // MNE's stored reading of the original (or of its twin)
  } inputs[] = {
      {"brainvision/test.vhdr", "VhdrImport.QXD", true, "brainvision/test.mne.json"},
      {"bdf/test.bdf", "BiosemiImport.QXD", true, "bdf/test.mne.json"},
      {"bdf/test_generator.bdf", "BiosemiImport.QXD", true, "bdf/test_generator.mne.json"},
      {"edf/test.edf", "EuroAnnotImport.QXD", true, "edf/test.mne.json"},
      {"edf/test_generator.edf", "EuroAnnotImport.QXD", true, "edf/test_generator.mne.json"},
      {"edf/test_utf8_annotations.edf", "EuroAnnotImport.QXD", true, "edf/test_utf8_annotations.mne.json"},
      {"edf/SC4001EC-Hypnogram.edf", "EuroAnnotImport.QXD", true, nullptr},
      // Discontinuous: six stretches, with pauses between (MNE reads them end to end).
      {"edf/edfPlusD.edf", "EuroAnnotImport.QXD", true, "edf/edfPlusD.mne.json"},
      {"gdf/test_1ch.gdf", "GeneralDataImport.QXD", true, "gdf/test_1ch.mne.json"},
      {"gdf/test_generator.gdf", "GeneralDataImport.QXD", false, "edf/test_generator.mne.json"},
      {"egi/test_egi.raw", "GeodesicImport.QXD", false, "egi/test_egi.mne.json"},
      {"ant/test_CA_208.cnt", "EepImport.QXD", false, "ant/test_CA_208.mne.json"},
      {"ant/test-na-271.cnt", "EepImport.QXD", false, "ant/test-na-271.mne.json"},
      // Stopped and started twice: the markers of every stretch reach every output.
      {"ant/test_CA_208_start_stop.cnt", "EepImport.QXD", false, "ant/test_CA_208_start_stop.mne.json"},
      {"ctf/testdata_ctf_short_discontinuous.ds", "MegDsImport.QXD", false,
       "ctf/testdata_ctf_short_discontinuous.ds.mne.json"}};
  struct Output {
    const char* driver;
    const char* ext;
    bool integer;
    bool mne;
  } outputs[] = {{"QexFormat.QXD", ".qex", false, false},
                 {"EuroDataImport.QXD", ".edf", true, true},
                 {"EuroAnnotImport.QXD", ".EDF", true, true},
                 {"VhdrImport.QXD", ".vhdr", false, true}};
  // Without MNE (failing in CI) the files are still read back by our readers.
  const bool haveMne = qextest::HavePythonModules("mne");
  for (Input const& in : inputs) {
    TRANSCODE_REAL_FILE(shared, in.rel);
    // A data set is copied, to be converted beside its folder: the shared
    // folder is read-only.
    const bool dataSet = fs::is_directory(shared);
    std::string path = shared;
    std::map<std::string, std::string> before;
    if (dataSet) {
      const fs::path copy = fs::path(qextest::MakeTempDir("set")) / fs::path(shared).filename();
      fs::copy(shared, copy, fs::copy_options::recursive);
      for (auto const& f : FilesIn(copy.string())) before[f] = qextest::ReadFile((copy / f).string());
      path = (copy / (copy.stem().string() + ".meg4")).string();
    }
    Recording src = Open(in.driver, path);
    ASSERT_TRUE(src) << in.rel;
    // The subject of the EDF+ originals: name, birth date, sex; and MNE's
    // reading of the EDF patient field written from it.
    struct Subject {
      const char* name;
      const char* birth;
      const char* gender;
      const char* mne;
    };
    const std::map<std::string, Subject> subjects = {
        {"edf/test_generator.edf", {"Hans Muller", "30/6/1969", "M", "abcxyz99 M 30-JUN-1969 Hans_Muller\n"}},
        // Unknown: the writer's stand-ins for a name and birth date, no sex.
        {"edf/test.edf", {nullptr, nullptr, "", "01 X 01-JAN-1900 FIRSTNAME_LASTNAME\n"}}};
    auto const subject = subjects.find(in.rel);
    const size_t events = roadtest::Events(*src).size();
    const unsigned samples = src->GetTIT()->GetNumSamples(Sample::Real, 0);
    const unsigned line = src->GetTIT()->GetNumSamples(Sample::Virtual, 0);
    for (Output const& o : outputs) {
      const std::string what = std::string(in.rel) + " -> " + o.ext;
      const std::string dir = dataSet ? transcode::OutputFolder(path) : qextest::MakeTempDir("conv");
      const std::string out = dir + "/out" + o.ext;
      transcode::Settings s = For(o.driver);
      s.rangePass = o.integer ? 2 : 0;
      const transcode::Result r = transcode::Convert(*src, out, s);
      if (!in.reference) {
        EXPECT_FALSE(r.ok) << what;
        EXPECT_EQ(r.error, transcode::NoSignalText(path)) << what;
        EXPECT_FALSE(fs::exists(out)) << what;
        continue;
      }
      ASSERT_TRUE(r.ok) << what << ": " << r.error;
      // Only the data set's EDF pads, by one sample.
      unsigned padding = 0;
      if (dataSet && o.integer) {
        padding = 1;
        ASSERT_EQ(r.notes.size(), 1u) << what;
        EXPECT_NE(r.notes[0].find("padded with 1 zero sample:"), std::string::npos) << r.notes[0];
      } else if (line != samples && o.integer) {
        // EDF and EDF+ (written continuous) leave the pauses out, and say so.
        ASSERT_EQ(r.notes.size(), 1u) << what;
        const size_t stretches = src->GetTIT()->GetRecTimeListInterval().size();
        EXPECT_NE(r.notes[0].find("does not keep the pauses of the recording: its " +
                                  std::to_string(stretches) + " stretches"),
                  std::string::npos)
            << r.notes[0];
      } else if (std::string(in.rel) == "bdf/test_generator.bdf" && o.integer) {
        // Its 24-bit sines span more steps than 16 bits hold: each loses
        // resolution, and the note says which and how much.
        std::string notes;
        for (std::string const& note : r.notes) notes += note + "\n";
        EXPECT_EQ(notes, BdfGeneratorLoss(out)) << what;
      } else {
        EXPECT_TRUE(r.notes.empty()) << what << ": " << (r.notes.empty() ? std::string() : r.notes.front());
      }
      for (auto const& name : FilesIn(dir)) EXPECT_EQ(name.rfind(".transcode", 0), std::string::npos) << name;
      if (std::string(o.ext) == ".qex") {
        const std::string header = qextest::ReadFile(out);
        EXPECT_EQ(header.find(".transcode"), std::string::npos) << what;
        EXPECT_NE(header.find("\"" + (fs::path(dir) / "out.").lexically_normal().string()), std::string::npos)
            << what;
      }
      Recording back = Open(o.driver, out);
      ASSERT_TRUE(back) << out;
      if (auto* native = dynamic_cast<QexFileInfoType*>(back.get())) {
        pugi::xml_node recording = native->GetHelper()->GetXMLDocRoot().child("Recording");
        const auto begin = CalendarMs(recording.child("Begin")), end = CalendarMs(recording.child("End"));
        if (begin) {
          ASSERT_TRUE(end) << what;
          const unsigned rate = back->GetTIT()->GetMemDataSR();
          // The time line, the pauses of a recording stopped and started included.
          EXPECT_NEAR(double(*end - *begin), 1000.0 * line / rate, 1.0) << what;
        }
      }
      if (subject != subjects.end() && std::string(o.ext) != ".edf" && std::string(o.ext) != ".vhdr") {
        auto* eeg = dynamic_cast<EEGFileInfoType*>(back.get());
        ASSERT_NE(eeg, nullptr) << what;
        if (subject->second.name) {
          EXPECT_STREQ(eeg->GetPatientName(), subject->second.name) << what;
          EXPECT_STREQ(eeg->GetPatientBirthDate(), subject->second.birth) << what;
        }
        EXPECT_STREQ(eeg->GetPatientGender(), subject->second.gender) << what;
      }
      if (subject != subjects.end() && o.integer && haveMne)
        EXPECT_EQ(MneSubject(out), subject->second.mne) << what;
      EXPECT_EQ(back->GetTIT()->GetMemDataSR(), src->GetTIT()->GetMemDataSR()) << what;
      EXPECT_EQ(back->GetTIT()->GetNumSamples(Sample::Real, 0), samples + padding) << what;
      ExpectSameSamples(*src, *back, o.integer, what);
      // Units come back as the drivers give them: voltages in µV.
      auto sa = Sensors(*src), sb = Sensors(*back);
      for (size_t i = 0; i < std::min(sa.size(), sb.size()); ++i)
        if (sa[i]->GetMU() == "\xC2\xB5V")
          EXPECT_EQ(sb[i]->GetMU(), "\xC2\xB5V") << what << " " << sa[i]->GetName();
      // Every event comes back, but a BrainVision marker's two events become
      // the one EDF+ annotation it was (MNE compares those below); plain EDF
      // holds none.
      if (std::string(o.ext) == ".edf")
        EXPECT_EQ(roadtest::Events(*back).size(), 0u) << what;
      else if (std::string(in.driver) != "VhdrImport.QXD" || std::string(o.ext) != ".EDF")
        EXPECT_EQ(roadtest::Events(*back).size(), events) << what;
      if (o.mne && haveMne) {
        const std::string reference = qextest::RealRecordingPath(in.reference);
        EXPECT_EQ(MneCheck(in.mne ? path : "-", out, samples + padding, reference), "OK\n") << what;
      }
    }
    // The data set holds what it held, byte for byte.
    if (dataSet) {
      const fs::path folder = fs::path(path).parent_path();
      std::map<std::string, std::string> after;
      for (auto const& f : FilesIn(folder.string())) after[f] = qextest::ReadFile((folder / f).string());
      EXPECT_TRUE(after == before) << in.rel << " changed by its conversions";
    }
  }
}

// The markers of a BrainVision marker file: type, position and the date
// field of each, in file order.
struct VmrkMarker {
  std::string type;
  long long position;
  std::string date;
  bool operator==(VmrkMarker const&) const = default;
};
std::vector<VmrkMarker> VmrkMarkers(std::string const& path) {
  std::vector<VmrkMarker> out;
  std::istringstream in(qextest::ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Mk", 0) != 0 || line.find('=') == std::string::npos) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::istringstream fields(line.substr(line.find('=') + 1));
    for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
    f.resize(6);
    out.push_back({f[0], std::stoll(f[2]), f[5]});
  }
  return out;
}

// A recording stopped and started converted to BrainVision starts a segment
// at the first sample of each stretch, dated when the stretch was started,
// before the markers on it; one recorded without a pause keeps the one
// segment at its start. The maker's own export of the recording counts its
// positions from 0 (its first marker stands at 0) where the format counts
// from 1: every position of ours lies one past its, and MNE reads our
// segments where the stretches' samples jump (and the export's a sample early).
TEST(Transcode, BrainVisionStartsASegmentAtEachStretch) {
  TRANSCODE_REAL_FILE(paused, "ant/test_CA_208_start_stop.cnt");
  const std::string export_ = fs::path(paused).replace_extension(".vhdr").string();
  const std::vector<VmrkMarker> twin = VmrkMarkers(fs::path(paused).replace_extension(".vmrk").string());
  ASSERT_EQ(twin.size(), 9u);
  Recording src = Open("EepImport.QXD", paused);
  ASSERT_TRUE(src);
  const std::string out = qextest::MakeTempDir("segments") + "/out.vhdr";
  ASSERT_TRUE(transcode::Convert(*src, out, For("VhdrImport.QXD")).ok);
  std::vector<VmrkMarker> ours = VmrkMarkers(fs::path(out).replace_extension(".vmrk").string());
  ASSERT_EQ(ours.size(), twin.size());
  EXPECT_EQ(ours[0], twin[0]);
  for (size_t i = 1; i < twin.size(); ++i) {
    EXPECT_EQ(ours[i].type == "New Segment", twin[i].type == "New Segment") << i;
    EXPECT_EQ(ours[i].position, twin[i].position + 1) << i;
    EXPECT_EQ(ours[i].date, twin[i].date) << i;
  }
  EXPECT_EQ(MneSegments(out, export_), "OK\n");
  TRANSCODE_REAL_FILE(whole, "ant/test_CA_208.cnt");
  Recording plain = Open("EepImport.QXD", whole);
  ASSERT_TRUE(plain);
  const std::string one = qextest::MakeTempDir("segments") + "/one.vhdr";
  ASSERT_TRUE(transcode::Convert(*plain, one, For("VhdrImport.QXD")).ok);
  const auto markers = VmrkMarkers(fs::path(one).replace_extension(".vmrk").string());
  EXPECT_EQ(
      std::count_if(markers.begin(), markers.end(), [](auto const& m) { return m.type == "New Segment"; }),
      1);
}

// Where each stretch of a recording begins, its first stored sample, and
// when it was started; and the stored sample of every event, by name.
struct StretchesAndEvents {
  std::vector<std::pair<unsigned, std::string>> stretches;
  std::map<std::string, std::vector<unsigned>> events;
};
StretchesAndEvents StretchesAndEventsOf(FileInfo& rec) {
  StretchesAndEvents out;
  TraceInfoType const* trace = rec.GetTIT();
  for (XTimeInterval const& s : trace->GetRecTimeListInterval())
    out.stretches.emplace_back(
        trace->GetSample(s.Begin(), Sample::Real, 0),
        trace->GetTimeStrFromSmpl(Sample::Virtual, 0, trace->GetSample(s.Begin(), Sample::Virtual, 0),
                                  XTime::dtTimeMs, 0));
  EventsManager* events = rec.GetEvMgr();
  for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
    out.events[(*it)->GetName()].push_back(trace->GetSample((*it)->GetBeginTime(), Sample::Real, 0));
  return out;
}

// An ANT recording disconnected for 2 s, with markers on the last sample
// before the gap and the first after it, converted to native files and to
// EDF+: the native file keeps each stretch from its first sample with the
// clock it was started at, and both keep the markers on their samples (the
// one on a stretch's last sample fell in no stretch of the EDF+ file).
// Each event's name and onset in seconds from the recording's start, at
// the resolution of its own time, in the manager's order.
std::vector<std::pair<std::string, double>> Onsets(FileInfo& rec) {
  std::vector<std::pair<std::string, double>> out;
  XTime const* start = rec.GetTIT()->GetStartRecTime();
  EventsManager* events = rec.GetEvMgr();
  for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it) {
    XTime const* b = (*it)->GetBeginTime();
    const unsigned res = b->GetResolutionSR();
    out.emplace_back((*it)->GetName(), static_cast<double>(b->GetSamplesFrom(start, res)) / res);
  }
  return out;
}

// The annotations of an event file of an acquisition system (1 Hz of data,
// onsets to the millisecond) keep their onsets through the open, the native
// format and EDF+, as MNE reads them: none moves to the sample before.
TEST(Transcode, AnnotationOnsetsKeepTheirMillisecondsInNativeAndEdfPlus) {
  TRANSCODE_REAL_FILE(path, "bdf/evt_1hz_events.bdf");
  const std::string reference = path.substr(0, path.size() - 4) + ".mne.json";
  std::vector<std::pair<std::string, double>> expected;
  const nlohmann::json mne = nlohmann::json::parse(qextest::ReadFile(reference));
  for (auto const& a : mne["annotations"])
    expected.emplace_back(a["description"].get<std::string>(), a["onset"].get<double>());
  ASSERT_EQ(expected.size(), 457u);
  auto same = [&expected](FileInfo& rec, char const* what) {
    const auto ours = Onsets(rec);
    ASSERT_EQ(ours.size(), expected.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].first, expected[i].first) << what << " event " << i;
      ASSERT_NEAR(ours[i].second, expected[i].second, 1e-6) << what << " " << ours[i].first << " event " << i;
    }
  };
  Recording src = Open("BiosemiImport.QXD", path);
  ASSERT_TRUE(src);
  same(*src, "opened");

  const std::string dir = qextest::MakeTempDir("onsets");
  ASSERT_TRUE(transcode::Convert(*src, dir + "/out.qex", For("QexFormat.QXD")).ok);
  Recording native = Open("QexFormat.QXD", dir + "/out.qex");
  ASSERT_TRUE(native);
  same(*native, "native");

  ASSERT_TRUE(transcode::Convert(*src, dir + "/out.edf", For("EuroAnnotImport.QXD")).ok);
  EXPECT_NE(qextest::ReadFile(dir + "/out.edf").find("+270.756\x15"), std::string::npos);
  Recording edf = Open("EuroAnnotImport.QXD", dir + "/out.edf");
  ASSERT_TRUE(edf);
  same(*edf, "EDF+");
}

TEST(Transcode, StretchesKeepTheirFirstSamplesAndClocks) {
  const std::string dir = qextest::MakeTempDir("antstretches");
  const size_t n = 3000;
  std::vector<int32_t> x(2 * n);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int32_t>(i % 1000) * 256;
  eep::WriteOptions o;
  o.rate = 500;
  o.startDays = 45000.5;  // 12:00:00
  o.startFraction = 0.25;
  o.triggers = {{1000, "__"}};
  ASSERT_TRUE(eep::WriteCnt(dir + "/gap.cnt", {"Fz", "Cz"}, x, o));
  // 1000 samples (2 s) from 12:00:00.250, then 2000 from 12:00:06.250.
  const eep::WallTime start{45000.5, 0.25}, later{45000.5 + 6.0 / 86400, 0.25};
  ASSERT_TRUE(eep::WriteSegments(dir + "/gap.seg", {{start, 1000}, {later, 2000}}));
  ASSERT_TRUE(
      eep::WriteEvents(dir + "/gap.evt", {{{start.days, start.seconds + 1.998}, "last"}, {later, "first"}}));
  Recording src = Open("EepImport.QXD", dir + "/gap.cnt");
  ASSERT_TRUE(src);
  const StretchesAndEvents source = StretchesAndEventsOf(*src);
  const std::vector<std::pair<unsigned, std::string>> stretches{{0, "12:00:00.250"}, {1000, "12:00:06.250"}};
  EXPECT_EQ(source.stretches, stretches);
  const std::map<std::string, std::vector<unsigned>> events{{"first", {1000}}, {"last", {999}}};
  EXPECT_EQ(source.events, events);

  ASSERT_TRUE(transcode::Convert(*src, dir + "/out.qex", For("QexFormat.QXD")).ok);
  Recording native = Open("QexFormat.QXD", dir + "/out.qex");
  ASSERT_TRUE(native);
  const StretchesAndEvents back = StretchesAndEventsOf(*native);
  EXPECT_EQ(back.stretches, stretches);
  EXPECT_EQ(back.events, events);

  ASSERT_TRUE(transcode::Convert(*src, dir + "/out.edf", For("EuroAnnotImport.QXD")).ok);
  Recording edf = Open("EuroAnnotImport.QXD", dir + "/out.edf");
  ASSERT_TRUE(edf);
  EXPECT_EQ(StretchesAndEventsOf(*edf).events, events);
}

// A recording stopped and started, written as ANT writes it (a segments file
// of its stretches, markers by wall-clock time).
struct PausedRecording {
  const char* name;
  double rate;
  eep::WallTime start, later;  // when each stretch was started
  uint64_t first, second;      // the samples of each stretch
};
std::string WritePaused(PausedRecording const& p, std::string const& dir) {
  const size_t n = p.first + p.second;
  std::vector<int32_t> x(2 * n);
  for (size_t i = 0; i < n; ++i) {
    x[2 * i] = static_cast<int32_t>(i % 500) * 256;
    x[2 * i + 1] = -static_cast<int32_t>(i % 300) * 128;
  }
  eep::WriteOptions o;
  o.rate = p.rate;
  o.startDays = p.start.days;
  o.startFraction = p.start.seconds;
  o.triggers = {{p.first, "__"}};
  const std::string path = dir + "/paused.cnt";
  auto at = [](eep::WallTime t, double seconds) { return eep::WallTime{t.days, t.seconds + seconds}; };
  if (!eep::WriteCnt(path, {"Fz", "Cz"}, x, o) ||
      !eep::WriteSegments(dir + "/paused.seg", {{p.start, p.first}, {p.later, p.second}}) ||
      !eep::WriteEvents(dir + "/paused.evt",
                        {{at(p.start, 1.0), "before"}, {p.later, "resumed"}, {at(p.later, 1.0), "after"}}))
    return {};
  return path;
}

// Each stretch's first stored sample and clock, its samples, and the stretch
// and offset of every event, of a recording read back.
struct ReadBack {
  std::vector<std::pair<unsigned, std::string>> stretches;
  std::vector<std::vector<float>> samples;
  std::map<std::string, std::pair<size_t, unsigned>> events;  // by name: stretch and samples into it
};
ReadBack ReadBackOf(FileInfo& rec) {
  ReadBack out;
  const StretchesAndEvents se = StretchesAndEventsOf(rec);
  out.stretches = se.stretches;
  out.samples = Samples(rec);
  for (auto const& [name, at] : se.events) {
    if (at.empty()) continue;
    size_t k = 0;
    while (k + 1 < se.stretches.size() && se.stretches[k + 1].first <= at[0]) ++k;
    out.events[name] = {k, at[0] - (se.stretches.empty() ? 0 : se.stretches[k].first)};
  }
  return out;
}

// A recording with pauses converted to BrainVision and read back: every
// stretch begins at its first sample with the clock it was recorded at (at a
// time of day, and past midnight), a "New Segment" marker dating each, the
// markers stand on their samples and the samples come back. EDF+ is written
// continuous (EDF+C), as every EDF reader reads it: the stretches end to end
// from the first one's clock, the markers where they fall in the file, all of
// them read by edflib, and the result says the pauses are left out, as it
// does for plain EDF. At a lower rate the stretches begin where they end in
// the BrainVision file.
TEST(Transcode, PausedRecordingsKeepTheirClocksInBrainVision) {
  struct Case {
    PausedRecording recording;
    std::vector<std::pair<unsigned, std::string>> stretches;  // as the ANT reader gives them
  } cases[] = {
      {{"time of day", 500, {45000.5, 0.25}, {45000.5 + 6.0 / 86400, 0.25}, 1000, 2000},
       {{0, "12:00:00.250"}, {1000, "12:00:06.250"}}},
      {{"past midnight", 256, {45000 + 86398.0 / 86400, 0.5}, {45001 + 10.0 / 86400, 0.0}, 1283, 770},
       {{0, "23:59:58.500"}, {1283, "00:00:10.000"}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.recording.name);
    const std::string dir = qextest::MakeTempDir("paused");
    const std::string cnt = WritePaused(c.recording, dir);
    ASSERT_FALSE(cnt.empty());
    Recording src = Open("EepImport.QXD", cnt);
    ASSERT_TRUE(src);
    const ReadBack source = ReadBackOf(*src);
    ASSERT_EQ(source.stretches, c.stretches);
    ASSERT_EQ(source.events.size(), 3u);
    EXPECT_EQ(source.events.at("resumed"), (std::pair<size_t, unsigned>{1, 0}));
    const size_t total = source.samples.at(0).size();

    // The stretches, clocks, markers and samples come back from BrainVision.
    const std::string vhdr = dir + "/out.vhdr";
    ASSERT_TRUE(transcode::Convert(*src, vhdr, For("VhdrImport.QXD")).ok);
    Recording bva = Open("VhdrImport.QXD", vhdr);
    ASSERT_TRUE(bva);
    const ReadBack back = ReadBackOf(*bva);
    EXPECT_EQ(back.stretches, c.stretches);
    EXPECT_EQ(back.events, source.events);
    ASSERT_EQ(back.samples.size(), source.samples.size());
    for (size_t k = 0; k < back.samples.size(); ++k) {
      ASSERT_EQ(back.samples[k].size(), total);
      for (size_t i = 0; i < total; ++i)
        ASSERT_NEAR(back.samples[k][i], source.samples[k][i], 1e-4) << "sensor " << k << " sample " << i;
    }

    // EDF+ and EDF: one continuous stretch, the pauses left out and said so.
    std::map<std::string, std::pair<size_t, unsigned>> endToEnd;
    for (auto const& [name, at] : source.events)
      endToEnd[name] = {0, c.stretches[at.first].first + at.second};
    const std::string pauses =
        "does not keep the pauses of the recording: its 2 stretches are written end to end";
    for (auto const& [driver, ext] : {std::pair<char const*, char const*>{"EuroAnnotImport.QXD", ".EDF"},
                                      {"EuroDataImport.QXD", ".edf"}}) {
      const std::string edf = dir + "/out" + ext;
      const transcode::Result r = transcode::Convert(*src, edf, For(driver));
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_TRUE(std::any_of(r.notes.begin(), r.notes.end(),
                              [&](std::string const& n) { return n.find(pauses) != std::string::npos; }))
          << ext << ": " << (r.notes.empty() ? std::string() : r.notes.back());
      if (std::string(ext) == ".edf") continue;
      EXPECT_EQ(qextest::ReadFile(edf).substr(192, 5), "EDF+C");
      Recording back = Open(driver, edf);
      ASSERT_TRUE(back);
      const ReadBack plus = ReadBackOf(*back);
      EXPECT_EQ(plus.stretches, (std::vector<std::pair<unsigned, std::string>>{c.stretches[0]}));
      EXPECT_EQ(plus.events, endToEnd);
      // Every marker, where it falls in the file, for a reader of continuous
      // files.
      edf_hdr_struct hdr;
      ASSERT_EQ(edfopen_file_readonly(edf.c_str(), &hdr, EDFLIB_READ_ALL_ANNOTATIONS), 0) << hdr.filetype;
      std::map<std::string, long long> read;
      for (long long n = 0; n < hdr.annotations_in_file; ++n) {
        edf_annotation_struct a;
        ASSERT_EQ(edf_get_annotation(hdr.handle, static_cast<int>(n), &a), 0);
        read[a.annotation] = a.onset;
      }
      edfclose_file(hdr.handle);
      std::map<std::string, long long> want;
      for (auto const& [name, at] : endToEnd)
        want[name] = static_cast<long long>(at.second) * EDFLIB_TIME_DIMENSION /
                     static_cast<long long>(c.recording.rate);
      EXPECT_EQ(read, want);
    }
  }

  // At half the rate a stretch holds a sample for every two of its own, its
  // last one too (1283 give 642): the second stretch begins where the first
  // ends in the file, with its clock, and the markers stand on its samples.
  const std::string dir = qextest::MakeTempDir("pausedhalf");
  Recording src = Open("EepImport.QXD", WritePaused(cases[1].recording, dir));
  ASSERT_TRUE(src);
  transcode::Settings s = For("VhdrImport.QXD");
  s.fileRate = 128;
  const std::string out = dir + "/half.vhdr";
  ASSERT_TRUE(transcode::Convert(*src, out, s).ok);
  Recording back = Open("VhdrImport.QXD", out);
  ASSERT_TRUE(back);
  const StretchesAndEvents half = StretchesAndEventsOf(*back);
  EXPECT_EQ(half.stretches,
            (std::vector<std::pair<unsigned, std::string>>{{0, "23:59:58.500"}, {642, "00:00:10.000"}}));
  EXPECT_EQ(half.events, (std::map<std::string, std::vector<unsigned>>{
                             {"after", {770}}, {"before", {128}}, {"resumed", {642}}}));
}

// MNE reads the EDF+ conversion of a recording with pauses past midnight
// (stored as paused_reference.EDF, which the conversion writes byte for byte;
// MNE's reading of it by paused_mne.py in paused_mne.txt) with every
// annotation: the file is continuous, the stretches end to end (385 + 258
// samples, then the zero completing the last record) from the first one's
// clock, and each annotation stands where its sample lies in the file.
TEST(Transcode, MneReadsThePausedEdfPlus) {
  const std::string dir = qextest::MakeTempDir("pausedmne");
  const std::string cnt = WritePaused(
      {"past midnight", 256, {45000 + 86398.0 / 86400, 0.5}, {45001 + 10.0 / 86400, 0.0}, 385, 258}, dir);
  ASSERT_FALSE(cnt.empty());
  Recording src = Open("EepImport.QXD", cnt);
  ASSERT_TRUE(src);
  const std::string edf = dir + "/paused_reference.EDF";
  ASSERT_TRUE(transcode::Convert(*src, edf, For("EuroAnnotImport.QXD")).ok);
  EXPECT_EQ(qextest::ReadFile(edf), qextest::ReadFile(QEX_TEST_SOURCE_DIR + "/paused_reference.EDF"));
  const std::vector<std::vector<float>> x = Samples(*src);
  ASSERT_EQ(x.size(), 2u);
  ASSERT_EQ(x[0].size(), 643u);

  std::istringstream in(qextest::ReadFile(QEX_TEST_SOURCE_DIR + "/paused_mne.txt"));
  std::map<std::string, std::string> fields;
  std::vector<std::string> annotations;
  for (std::string line; std::getline(in, line);) {
    const std::string key = line.substr(0, line.find(' '));
    const std::string rest = line.substr(key.size() + 1);
    if (key == "annotation")
      annotations.push_back(rest);
    else
      fields[key] = rest;
  }
  EXPECT_EQ(fields["sfreq"], "256");
  EXPECT_EQ(fields["n_times"], "644");
  EXPECT_EQ(fields["meas_date"], "2023-03-15T23:59:58+00:00");
  // 1 s into the first stretch; the second's first sample (385 / 256 s) and
  // 1 s into it.
  EXPECT_EQ(annotations, (std::vector<std::string>{"1.000000 0.000000 before", "1.503906 0.000000 resumed",
                                                   "2.503906 0.000000 after"}));
  for (auto const& [name, sensor] : {std::pair<std::string, size_t>{"Fz", 0}, {"Cz", 1}}) {
    std::istringstream values(fields[name]);
    int count = 0;
    for (std::string item; values >> item; ++count) {
      const size_t i = std::stoul(item.substr(0, item.find(':')));
      const double v = std::stod(item.substr(item.find(':') + 1)) * 1e6;  // MNE reads volts
      const double want = i < 643 ? x[sensor][i] : 0.0;
      EXPECT_NEAR(v, want, 499.0 / 32767 * 1.01) << name << " " << i;
    }
    EXPECT_EQ(count, 8) << name;
  }
}

// 257 samples at 256 Hz: no record duration of 8 characters holds them in
// whole records (1/256 s and 257/256 s need more digits); records of 260
// samples (1.015625 s) pad the fewest, and the result says so.
TEST(Transcode, EdfPadsOnlyWhereNoRecordFitsAndSaysSo) {
  qextest::SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = 1;
  spec.extraSamples = 1;
  qextest::SyntheticRecording src(spec);
  ASSERT_EQ(src.Open(), 0);
  const std::string out = qextest::MakeTempDir("pad") + "/out.EDF";
  const transcode::Result r = transcode::Convert(src, out, For("EuroAnnotImport.QXD"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_NE(r.notes[0].find("padded with 3 zero samples"), std::string::npos) << r.notes[0];
  Recording back = Open("EuroAnnotImport.QXD", out);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetTIT()->GetNumSamples(Sample::Real, 0), 260u);
}

// BCI2000 states hold codes: read and converted to EDF+ and BrainVision they
// carry no voltage unit (other readers would take them for microvolts),
// while the signals are in microvolts.
TEST(Transcode, Bci2000StatesGetNoVoltageUnit) {
  const std::string path = qextest::TestDataDir() + "bci2000/small.dat";
  Recording src = Open("Bci2000Import.QXD", path);
  ASSERT_TRUE(src);
  std::vector<std::string> read;
  for (SensorType* sensor : Sensors(*src)) read.push_back(sensor->GetMU());
  EXPECT_EQ(read, (std::vector<std::string>{"\xC2\xB5V", "\xC2\xB5V", "\xC2\xB5V", "n/a", "n/a"}));
  for (char const* driver : {"EuroAnnotImport.QXD", "VhdrImport.QXD"}) {
    const std::string out =
        qextest::MakeTempDir("bci") + (std::string(driver) == "VhdrImport.QXD" ? "/out.vhdr" : "/out.EDF");
    const transcode::Result r = transcode::Convert(*src, out, For(driver));
    ASSERT_TRUE(r.ok) << driver << ": " << r.error;
    Recording back = Open(driver, out);
    ASSERT_TRUE(back) << out;
    std::vector<std::string> units;
    for (SensorType* sensor : Sensors(*back)) units.push_back(sensor->GetMU());
    EXPECT_EQ(units, (std::vector<std::string>{"\xC2\xB5V", "\xC2\xB5V", "\xC2\xB5V", "n/a", "n/a"}))
        << driver;
  }
}

// EDF written after a range pass (each record stored as it comes) holds the
// same bytes as EDF written without one (records kept until the end): pages
// that do not fall on records, a last record completed with zeros, a silent
// sensor, whole values and samples that are not numbers included.
TEST(Transcode, EdfAfterARangePassEqualsEdfWithout) {
  qextest::SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = 3;
  spec.extraSamples = 100;
  spec.value = [](int sensor, long long k) -> float {
    switch (sensor) {
      case 0:
        return static_cast<float>(std::sin(0.05 * k) * 80.0);
      case 1:
        return static_cast<float>(k % 200 - 100);
      case 2:
        return 0.0f;
      default:
        return k % 97 == 5 ? std::nanf("") : static_cast<float>(std::cos(0.02 * k) * 3.0 + 1.0);
    }
  };
  for (char const* driver : {"EuroDataImport.QXD", "EuroAnnotImport.QXD"}) {
    std::string bytes[2];
    for (int pass = 0; pass < 2; ++pass) {
      qextest::SyntheticRecording src(spec);
      ASSERT_EQ(src.Open(), 0);
      src.SetSR(spec.rate, false);
      const std::string out = qextest::MakeTempDir("edfpass") + "/r.edf";
      transcode::Settings s = For(driver);
      s.rangePass = pass;
      s.chunkSamples = 300;
      const transcode::Result r = transcode::Convert(src, out, s);
      ASSERT_TRUE(r.ok) << driver << " " << pass << ": " << r.error;
      std::ifstream f(out, std::ios::binary);
      bytes[pass].assign(std::istreambuf_iterator<char>(f), {});
    }
    ASSERT_GT(bytes[0].size(), 256u) << driver;
    EXPECT_TRUE(bytes[0] == bytes[1]) << driver;
  }
}

// A native output is written from short pages where that keeps its file:
// the same bytes as from the long pages of 4 Mi samples, at the recording's
// rate and decimated by blocks that divide the short pages (4) or not (3).
TEST(Transcode, NativeFileIsTheSameWhateverThePages) {
  qextest::SyntheticSpec spec;
  spec.rate = 1000;
  spec.seconds = 70;  // two long pages of 64 sensors, the second short
  spec.sensors = qextest::EEGSensors(64);
  spec.value = [](int sensor, long long k) -> float {
    return k % 997 == 11 ? std::nanf("") : static_cast<float>(std::sin(0.37 * k + sensor) * 50.0 + k % 13);
  };
  qextest::SyntheticRecording src(spec);
  ASSERT_EQ(src.Open(), 0);
  src.SetSR(spec.rate, false);
  for (unsigned rate : {1000u, 333u, 250u}) {
    std::string bytes[2];
    for (int pass = 0; pass < 2; ++pass) {
      const std::string out = qextest::MakeTempDir("pages") + "/r.qex";
      transcode::Settings s = For("QexFormat.QXD");
      s.fileRate = rate;
      s.decimation = Signal::Decimation::Mean;
      if (pass == 1) s.chunkSamples = (1u << 22) / 64;
      const transcode::Result r = transcode::Convert(src, out, s);
      ASSERT_TRUE(r.ok) << rate << " " << pass << ": " << r.error;
      std::ifstream f(out.substr(0, out.size() - 4) + ".bin", std::ios::binary);
      bytes[pass].assign(std::istreambuf_iterator<char>(f), {});
    }
    ASSERT_GT(bytes[0].size(), 64u * 4u * 16000u) << rate;
    EXPECT_TRUE(bytes[0] == bytes[1]) << rate;
  }
}

// A native recording converted to native with nothing that changes a loaded
// page is copied as its stored bytes; the sample file must be the one that
// decoding every page and encoding it again gives (forced here by a processor
// that changes nothing): also for the values a load reads differently from
// how they are stored (a NaN reads as 0), for chosen stretches, and where
// the sensors, the rate or the gain differ and the pages are decoded anyway.
TEST(Transcode, NativeCopiedAsStoredIsTheFileDecodedPagesGive) {
  qextest::SyntheticSpec spec;
  spec.rate = 512;
  spec.seconds = 70;  // two blocks of stored bytes, the second short
  spec.sensors = qextest::EEGSensors(8);
  spec.value = [](int sensor, long long k) -> float {
    switch (k % 11) {
      case 3:
        return std::nanf("");
      case 5:
        return -0.0f;
      case 7:
        return sensor % 2 ? INFINITY : -INFINITY;
      default:
        return static_cast<float>(std::sin(0.37 * k + sensor) * 50.0);
    }
  };
  qextest::SyntheticRecording synthetic(spec);
  ASSERT_EQ(synthetic.Open(), 0);
  synthetic.SetSR(spec.rate, false);
  const std::string dir = qextest::MakeTempDir("stored");
  ASSERT_TRUE(transcode::Convert(synthetic, dir + "/in.qex", For("QexFormat.QXD")).ok);
  Recording src = Open("QexFormat.QXD", dir + "/in.qex");
  ASSERT_TRUE(src);
  TraceInfoType* trace = src->GetTIT();
  std::vector<SensorType*> all = Sensors(*src);
  ASSERT_EQ(all.size(), 8u);

  struct Case {
    char const* name;
    std::function<void(transcode::Settings&)> set;
  } cases[] = {
      {"two stretches",
       [&](transcode::Settings& s) {
         for (auto [begin, length] : {std::pair{1000u, 20000u}, std::pair{30000u, 5000u}}) {
           std::unique_ptr<XTimeInterval> iv(trace->CreateTimeInterval(Sample::Real, begin, length, 0));
           s.intervals.Append(*iv);
         }
       }},
      {"sensors in another order",
       [&](transcode::Settings& s) {
         s.sensors = {all[3], all[0], all[7]};
       }},
      {"half the rate", [](transcode::Settings& s) { s.fileRate = 256; }},
      {"a gain", [](transcode::Settings& s) { s.gain = 2.0; }},
      {"everything", [](transcode::Settings&) {}},
  };
  for (Case const& c : cases) {
    std::string bytes[2];
    for (int decoded = 0; decoded < 2; ++decoded) {
      auto unchanged = std::make_unique<ProcBase>("Unchanged", "Test", "", 1, 0, true);
      if (decoded) trace->GetProcessors().AppendProcessor(unchanged.get());
      const std::string out = dir + "/" + std::to_string(decoded) + ".qex";
      transcode::Settings s = For("QexFormat.QXD");
      s.overwrite = true;
      c.set(s);
      const transcode::Result r = transcode::Convert(*src, out, s);
      trace->GetProcessors().RemoveProcessor(unchanged.get());
      ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
      std::ifstream f(dir + "/" + std::to_string(decoded) + ".bin", std::ios::binary);
      bytes[decoded].assign(std::istreambuf_iterator<char>(f), {});
    }
    ASSERT_GT(bytes[0].size(), 3000u) << c.name;
    EXPECT_TRUE(bytes[0] == bytes[1]) << c.name;
  }
  // The last copy as stored reads back as the source reads.
  Recording back = Open("QexFormat.QXD", dir + "/0.qex");
  ASSERT_TRUE(back);
  EXPECT_EQ(Samples(*back), Samples(*src));
}

// An EDF recording converted to native with nothing that changes a loaded
// page has its records decoded straight into the rows written; the sample
// file must be the one that loading every page and encoding it again gives
// (forced here by a processor that changes nothing), and so must the value
// ranges its header declares, taken from the same rows in the first of the
// conversion window's two passes. The file has an odd record length, an
// annotation signal between the data signals, scalings that round, a signal
// count that is no multiple of four, and more records than a block holds,
// not a whole number of blocks. A signal slower than the record's
// full count is brought to the full rate by a load: a conversion that writes
// it takes the pages.
TEST(Transcode, NativeFromEdfDecodedStraightIsTheFileDecodedPagesGive) {
  using edftest::SignalSpec;
  constexpr long long kA = 203;  // samples a record
  edftest::FileSpec spec;
  spec.reserved = "EDF+C";
  spec.records = 1400;
  spec.signals = {
      SignalSpec{"Fp1", "uV", "-3276.8", "3276.7", "-32768", "32767", kA, ""},
      SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 30, ""},
      SignalSpec{"Fp2", "uV", "-200.5", "350.25", "-2048", "2047", kA, ""},
      SignalSpec{"Cz", "mV", "-1", "1", "-32767", "32767", kA, ""},
      SignalSpec{"O1", "uV", "0.1", "0.3", "-32768", "32767", kA, ""},
      SignalSpec{"O2", "uV", "-1e3", "1e3", "-1000", "1000", kA, ""},
  };
  spec.value = [](int s, long long r, long long i) -> long long {
    const long long k = r * kA + i;
    switch (s) {
      case 0:
        return k % 7 == 0 ? (k % 2 ? 32767 : -32768) : (k * 7919) % 65536 - 32768;
      case 2:
        return (k * 31) % 4096 - 2048;
      case 4:
        return (k * 104729) % 65536 - 32768;
      default:
        return (k * 13 + s) % 2001 - 1000;
    }
  };
  for (long long r = 0; r < spec.records; ++r)
    spec.text[{1, r}] = "+" + std::to_string(r) + "\x14\x14" + std::string(1, '\0');
  const std::string dir = qextest::MakeTempDir("edfrows");
  qextest::WriteFile(dir + "/in.edf", edftest::MakeFile(spec));

  edftest::FileSpec slow = spec;
  slow.records = 9;
  slow.text.clear();
  for (long long r = 0; r < slow.records; ++r)
    slow.text[{1, r}] = "+" + std::to_string(r) + "\x14\x14" + std::string(1, '\0');
  slow.signals[3].samples = 70;  // interpolated to the full count
  slow.signals[5].samples = 29;  // repeated seven times
  qextest::WriteFile(dir + "/slow.edf", edftest::MakeFile(slow));

  struct Case {
    char const* name;
    char const* file;
    bool rows;  // the records are decoded straight into the rows
    std::function<void(transcode::Settings&, TraceInfoType&, std::vector<SensorType*> const&)> set;
  } cases[] = {
      {"everything", "in", true,
       [](transcode::Settings&, TraceInfoType&, std::vector<SensorType*> const&) {}},
      {"one sensor, many blocks", "in", true,
       [](transcode::Settings& s, TraceInfoType&, std::vector<SensorType*> const& all) {
         s.sensors = {all[2]};
       }},
      {"sensors in another order", "in", true,
       [](transcode::Settings& s, TraceInfoType&, std::vector<SensorType*> const& all) {
         s.sensors = {all[4], all[0], all[3]};
       }},
      {"stretches from inside records", "in", true,
       [](transcode::Settings& s, TraceInfoType& trace, std::vector<SensorType*> const&) {
         for (auto [begin, length] :
              {std::pair{101u, 60000u}, std::pair{70001u, 7u}, std::pair{200000u, 5u}}) {
           std::unique_ptr<XTimeInterval> iv(trace.CreateTimeInterval(Sample::Real, begin, length, 0));
           s.intervals.Append(*iv);
         }
       }},
      {"pages of several blocks, not whole fours", "in", true,
       [](transcode::Settings& s, TraceInfoType&, std::vector<SensorType*> const&) {
         s.chunkSamples = 150001;
       }},
      {"a gain", "in", false,
       [](transcode::Settings& s, TraceInfoType&, std::vector<SensorType*> const&) { s.gain = 2.0; }},
      {"slower signals", "slow", false,
       [](transcode::Settings&, TraceInfoType&, std::vector<SensorType*> const&) {}},
      {"only the full-rate signals of a file of two rates", "slow", true,
       [](transcode::Settings& s, TraceInfoType&, std::vector<SensorType*> const& all) {
         s.sensors = {all[1], all[0]};
       }},
  };
  for (Case const& c : cases) {
    Recording src = Open("EuroDataImport.QXD", dir + "/" + c.file + ".edf");
    ASSERT_TRUE(src) << c.name;
    TraceInfoType* trace = src->GetTIT();
    const std::vector<SensorType*> all = Sensors(*src);
    ASSERT_EQ(all.size(), 5u) << c.name;
    std::string bytes[2];
    std::vector<std::pair<double, double>> ranges[2];
    for (int decoded = 0; decoded < 2; ++decoded) {
      auto unchanged = std::make_unique<ProcBase>("Unchanged", "Test", "", 1, 0, true);
      if (decoded) trace->GetProcessors().AppendProcessor(unchanged.get());
      const std::string out = dir + "/" + std::to_string(decoded) + ".qex";
      transcode::Settings s = For("QexFormat.QXD");
      s.overwrite = true;
      s.rangePass = 2;  // as the conversion window asks
      c.set(s, *trace, all);
      if (!decoded) {
        // The case takes the road it is about.
        std::list<SensorType const*> list = s.sensors;
        if (list.empty()) trace->GetSignalsList(list, Sensor::Physical);
        auto* rows = dynamic_cast<RowSource*>(src.get());
        ASSERT_TRUE(rows) << c.name;
        EXPECT_EQ(rows->CanReadRows(list) && s.gain == 1.0, c.rows) << c.name;
      }
      const transcode::Result r = transcode::Convert(*src, out, s);
      trace->GetProcessors().RemoveProcessor(unchanged.get());
      ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
      std::ifstream f(dir + "/" + std::to_string(decoded) + ".bin", std::ios::binary);
      bytes[decoded].assign(std::istreambuf_iterator<char>(f), {});
      for (SensorType const* sensor : all)
        ranges[decoded].emplace_back(sensor->GetMinDynamics(), sensor->GetMaxDynamics());
    }
    ASSERT_GT(bytes[0].size(), 200u) << c.name;
    EXPECT_TRUE(bytes[0] == bytes[1]) << c.name;
    // The ranges the header declares, to the bit.
    for (size_t k = 0; k < all.size(); ++k) {
      EXPECT_EQ(std::bit_cast<uint64_t>(ranges[0][k].first), std::bit_cast<uint64_t>(ranges[1][k].first))
          << c.name << " sensor " << k;
      EXPECT_EQ(std::bit_cast<uint64_t>(ranges[0][k].second), std::bit_cast<uint64_t>(ranges[1][k].second))
          << c.name << " sensor " << k;
    }
  }
  // The whole recording converted reads back as the EDF reads.
  Recording src = Open("EuroDataImport.QXD", dir + "/in.edf");
  ASSERT_TRUE(src);
  ASSERT_TRUE(transcode::Convert(*src, dir + "/all.qex", For("QexFormat.QXD")).ok);
  Recording back = Open("QexFormat.QXD", dir + "/all.qex");
  ASSERT_TRUE(back);
  EXPECT_EQ(Samples(*back), Samples(*src));

  // A file cut short after it was opened fails the conversion, which leaves
  // no output, rather than writing zeros for the records that are gone.
  fs::resize_file(dir + "/in.edf", fs::file_size(dir + "/in.edf") / 2);
  const transcode::Result cut = transcode::Convert(*src, dir + "/cut.qex", For("QexFormat.QXD"));
  EXPECT_FALSE(cut.ok);
  EXPECT_NE(cut.error.find("code -60"), std::string::npos) << cut.error;
  EXPECT_FALSE(fs::exists(dir + "/cut.qex"));
  EXPECT_FALSE(fs::exists(dir + "/cut.bin"));
}

TEST(Transcode, RatesAreExactHalvings) {
  EXPECT_EQ(transcode::OutputRates(1000), (std::vector<unsigned>{125, 250, 500, 1000}));
  EXPECT_EQ(transcode::OutputRates(256), (std::vector<unsigned>{1, 2, 4, 8, 16, 32, 64, 128, 256}));
  EXPECT_EQ(transcode::OutputRates(1), (std::vector<unsigned>{1}));
}

// 1000 Hz written at 250 Hz: each mode reduces every group of 4.
TEST(Transcode, ResamplingModesReduceGroupsOfFour) {
  qextest::SyntheticSpec spec;
  spec.rate = 1000;
  spec.seconds = 2;
  spec.value = [](int sensor, long long k) {
    return static_cast<float>(std::sin(0.37 * k + sensor) * 50.0 + ((k * 7919) % 13) - 6);
  };
  qextest::SyntheticRecording src(spec);
  ASSERT_EQ(src.Open(), 0);
  src.SetSR(1000, false);
  auto reduce = [](std::vector<float> g, int mode) -> float {
    switch (mode) {
      case 0:
        return g[0];
      case 1:
        return (g[0] + g[1] + g[2] + g[3]) / 4.0f;
      case 2:
        std::sort(g.begin(), g.end());
        return g[2];
      case 3:
        return *std::min_element(g.begin(), g.end());
      case 4:
        return *std::max_element(g.begin(), g.end());
      case 5:
        return *std::min_element(g.begin(), g.end(),
                                 [](float a, float b) { return std::fabs(a) < std::fabs(b); });
      default:
        return *std::max_element(g.begin(), g.end(),
                                 [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    }
  };
  for (int mode = 0; mode <= 6; ++mode) {
    const std::string out = qextest::MakeTempDir("dec") + "/r.qex";
    transcode::Settings s = For("QexFormat.QXD");
    s.fileRate = 250;
    s.decimation = static_cast<Signal::Decimation::Mode>(mode);
    ASSERT_TRUE(transcode::Convert(src, out, s).ok) << mode;
    Recording back = Open("QexFormat.QXD", out);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTIT()->GetMemDataSR(), 250u);
    auto y = Samples(*back);
    ASSERT_EQ(y.size(), 4u);
    ASSERT_EQ(y[1].size(), 500u) << mode;
    for (size_t k = 0; k < 500; k += 37) {
      std::vector<float> g;
      for (int j = 0; j < 4; ++j) g.push_back(src.Value(1, static_cast<long long>(k * 4 + j)));
      EXPECT_NEAR(y[1][k], reduce(g, mode), 1e-3) << "mode " << mode << " sample " << k;
    }
  }
}

// Selected stretches are written, the rest declared as pauses; split files
// hold their stretch with its events from 0.
TEST(Transcode, SplitWritesStretchesWithTheirEvents) {
  qextest::SyntheticSpec spec;
  spec.rate = 100;
  spec.seconds = 300;
  spec.events = {{"A", Event::Class::State, 500, 100},
                 {"B", Event::Class::State, 13000, 200},
                 {"C", Event::Class::State, 29000, 300}};
  qextest::SyntheticRecording src(spec);
  ASSERT_EQ(src.Open(), 0);
  src.SetSR(100, false);
  const std::string dir = qextest::MakeTempDir("split");
  const transcode::Result r = transcode::ConvertSplit(src, dir + "/rec_Split.qex", 120, For("QexFormat.QXD"));
  ASSERT_TRUE(r.ok) << r.error;
  struct Part {
    const char* name;
    unsigned seconds;
    long long eventAt;
  } parts[] = {{"rec_Split_1.qex", 120, 500}, {"rec_Split_2.qex", 120, 1000}, {"rec_Split_3.qex", 60, 5000}};
  for (Part const& p : parts) {
    Recording back = Open("QexFormat.QXD", dir + "/" + p.name);
    ASSERT_TRUE(back) << p.name;
    EXPECT_EQ(back->GetTIT()->GetNumSamples(Sample::Real, 0), p.seconds * 100) << p.name;
    auto ev = roadtest::Events(*back);
    ASSERT_EQ(ev.size(), 1u) << p.name;
    const long long at = std::stoll(ev[0].substr(ev[0].find('@') + 1));
    EXPECT_EQ(at, p.eventAt * back->GetEvMgr()->GetEventsSR() / 100) << p.name << " " << ev[0];
  }
}

// Refusals and failures: the input's own files are never written over, and a
// failed run leaves nothing behind.
TEST(Transcode, RefusesInputFilesAndLeavesNoPartialOutput) {
  TRANSCODE_REAL_FILE(path, "brainvision/test.vhdr");
  const std::string dir = qextest::MakeTempDir("same");
  for (const char* f : {"test.eeg", "test.vmrk"})
    fs::copy_file(fs::path(path).parent_path() / f, fs::path(dir) / f);
  // other.vhdr reads test.eeg and test.vmrk.
  fs::copy_file(path, dir + "/other.vhdr");
  fs::create_symlink(dir + "/other.vhdr", dir + "/link.vhdr");
  Recording src = Open("VhdrImport.QXD", dir + "/other.vhdr");
  ASSERT_TRUE(src);
  const auto before = FilesIn(dir);
  const auto eeg = qextest::ReadFile(dir + "/test.eeg");
  for (const char* target : {"other.vhdr", "link.vhdr", "test.vhdr", "./sub/../other.vhdr"}) {
    transcode::Settings s = For("VhdrImport.QXD");
    s.overwrite = true;
    const transcode::Result r = transcode::Convert(*src, dir + "/" + target, s);
    EXPECT_FALSE(r.ok) << target;
    EXPECT_NE(r.error.find("input file"), std::string::npos) << target << ": " << r.error;
    EXPECT_EQ(FilesIn(dir), before) << target;
  }
  EXPECT_TRUE(qextest::ReadFile(dir + "/test.eeg") == eeg) << "the input's data file changed";

  // A read failure half way: reported, nothing stays.
  qextest::SyntheticRecording bad;
  ASSERT_EQ(bad.Open(), 0);
  bad.failDoLoadData = -5;
  const std::string empty = qextest::MakeTempDir("fail");
  for (const char* driver : {"QexFormat.QXD", "EuroAnnotImport.QXD"}) {
    transcode::Settings s = For(driver);
    const transcode::Result r = transcode::Convert(bad, empty + "/x.out", s);
    EXPECT_FALSE(r.ok) << driver;
    EXPECT_NE(r.error.find("x.out"), std::string::npos) << r.error;
    EXPECT_TRUE(FilesIn(empty).empty()) << driver;
  }
  // An unknown driver: nothing made.
  const transcode::Result none = transcode::Convert(bad, empty + "/y.qex", For("NoSuch.QXD"));
  EXPECT_FALSE(none.ok);
  EXPECT_NE(none.error.find("Unable to create output file"), std::string::npos);
}

TEST(Transcode, SubjectNamesBecomeOneSafeComponent) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"A B'C", "A_B_C"},
               {"", "XXXYYY"},
               {" Ann Lee ", "Ann_Lee"},
               {"  ", "XXXYYY"},
               {"..", "XXXYYY"},
               {".", "XXXYYY"},
               {"../../etc", ".._.._etc"},
               {"a/b\\c", "a_b_c"},
               {"Müller", "Müller"},
               {"王 小明", "王_小明"},
               {"Ζωή/Ν", "Ζωή_Ν"},
               {"a\xC3", "a_"},
               {"a\xC2\x85"
                "b",
                "a__b"},
               {"\xED\xA0\x80x", "___x"},
               {"ab\xE2\x82", "ab__"}};
  for (Case const& c : cases) EXPECT_EQ(transcode::SafeComponent(c.in), c.out) << c.in;
  EXPECT_EQ(transcode::SafeComponent(std::string(300, 'a')).size(), 64u);
  // Long names stop between characters.
  std::string greek;
  for (int i = 0; i < 100; ++i) greek += "λ";
  EXPECT_EQ(transcode::SafeComponent(greek), greek.substr(0, 2 * 64));
  std::string han;
  for (int i = 0; i < 100; ++i) han += "明";
  EXPECT_EQ(transcode::SafeComponent(han), han.substr(0, 3 * 42));
}

TEST(Transcode, ExistingOutputsGetAFreeName) {
  const std::string dir = qextest::MakeTempDir("free");
  auto name = [&] { return fs::path(transcode::FreeName(dir + "/a.qex")).filename().string(); };
  EXPECT_EQ(name(), "a.qex");
  qextest::WriteFile(dir + "/a.qex", "x");
  EXPECT_EQ(name(), "a_(X).qex");
  qextest::WriteFile(dir + "/a_(X).qex", "x");
  EXPECT_EQ(name(), "a_(X)_(X).qex");
}

// Four EEG sensors, 2 s and 3 samples at 256 Hz.
qextest::SyntheticSpec FourSensors(std::function<float(int, long long)> value) {
  qextest::SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = 2;
  spec.extraSamples = 3;
  spec.sensors = qextest::EEGSensors(4);
  spec.value = std::move(value);
  return spec;
}

// The average reference is taken from every page a conversion subtracts it
// from; one that only writes the sensors leaves the recording with the last
// page and its average, as a load of that page does.
TEST(Transcode, AverageReferenceOfEveryPageWhereItIsUsed) {
  const qextest::SyntheticSpec spec = FourSensors(
      [](int sensor, long long k) { return static_cast<float>(sensor * 1000 + k * (sensor + 1)); });
  const unsigned total = 2 * 256 + 3;
  const unsigned last = total / 37 * 37;
  auto mean = [](long long k) { return (0 + 1000 + 2000 + 3000 + k * (1 + 2 + 3 + 4)) / 4.0; };
  for (auto reference : {transcode::Reference::RemoveAR, transcode::Reference::Keep}) {
    SCOPED_TRACE(static_cast<int>(reference));
    qextest::SyntheticRecording src(spec);
    ASSERT_EQ(src.Open(), 0);
    src.SetSR(256, false);
    auto* trace = dynamic_cast<EEGTraceInfoType*>(src.GetTIT());
    ASSERT_TRUE(trace && trace->GetSensorAR());
    const std::string dir = qextest::MakeTempDir("average");
    transcode::Settings s = For("QexFormat.QXD");
    s.chunkSamples = 37;  // many pages, the last one short
    s.reference = reference;
    const transcode::Result r = transcode::Convert(src, dir + "/a.qex", s);
    ASSERT_TRUE(r.ok) << r.error;
    std::valarray<float> const& ar = trace->GetSensorAR()->Signal();
    ASSERT_EQ(ar.size(), total - last);
    for (unsigned i = 0; i < total - last; ++i) ASSERT_FLOAT_EQ(ar[i], mean(last + i)) << i;
    Recording back = Open("QexFormat.QXD", dir + "/a.qex");
    ASSERT_TRUE(back);
    auto x = Samples(*back);
    ASSERT_EQ(x.size(), 4u);
    for (int c = 0; c < 4; ++c) {
      ASSERT_EQ(x[c].size(), total);
      for (unsigned i = 0; i < total; ++i) {
        const double v = c * 1000 + double(i) * (c + 1);
        ASSERT_NEAR(x[c][i], reference == transcode::Reference::RemoveAR ? v - mean(i) : v, 5e-3)
            << c << " @" << i;
      }
    }
  }
}

// Pages go to the output on a second thread while the next is read: the file
// holds every page in order with the reference and gain applied, the
// recording's sensors hold the last page read afterwards, and a write that
// fails on that thread, or a Cancel, is reported with nothing left behind.
TEST(Transcode, PagesWrittenBesideTheReadingKeepOrderAndFailures) {
  const qextest::SyntheticSpec spec =
      FourSensors([](int sensor, long long k) { return static_cast<float>(sensor * 1000 + k); });
  const unsigned total = 2 * 256 + 3;
  {
    qextest::SyntheticRecording src(spec);
    ASSERT_EQ(src.Open(), 0);
    src.SetSR(256, false);
    const std::string dir = qextest::MakeTempDir("pages");
    transcode::Settings s = For("QexFormat.QXD");
    s.chunkSamples = 37;  // many pages, the last one short
    s.sensors = {src.Sensor(2), src.Sensor(0)};
    s.reference = transcode::Reference::RemoveSensor;
    s.referenceSensor = src.Sensor(3);
    s.gain = 2.0;
    const transcode::Result r = transcode::Convert(src, dir + "/p.qex", s);
    ASSERT_TRUE(r.ok) << r.error;
    // The last page read (samples 481 .. 514) is back in the sensors, processed.
    const unsigned last = total / 37 * 37;
    ASSERT_EQ(src.Sensor(0)->Signal().size(), total - last);
    EXPECT_FLOAT_EQ(src.Sensor(0)->Signal()[0], 2.0f * (0 * 1000 - 3 * 1000));
    EXPECT_FLOAT_EQ(src.Sensor(2)->Signal()[1], 2.0f * (2 * 1000 - 3 * 1000));
    Recording back = Open("QexFormat.QXD", dir + "/p.qex");
    ASSERT_TRUE(back);
    auto x = Samples(*back);
    ASSERT_EQ(x.size(), 2u);
    for (int k : {0, 1}) {
      const int sensor = k == 0 ? 2 : 0;
      ASSERT_EQ(x[k].size(), total);
      for (unsigned i = 0; i < total; ++i)
        ASSERT_FLOAT_EQ(x[k][i], 2.0f * ((sensor * 1000 + float(i)) - (3000 + float(i))))
            << sensor << " @" << i;
    }
  }
  {
    // The file may not grow past 64 kB: a later page's write fails.
    qextest::SyntheticSpec longer = spec;
    longer.seconds = 60;
    qextest::SyntheticRecording src(longer);
    ASSERT_EQ(src.Open(), 0);
    src.SetSR(256, false);
    const std::string dir = qextest::MakeTempDir("pagesfull");
    transcode::Settings s = For("QexFormat.QXD");
    s.chunkSamples = 256;
    transcode::Result r;
    {
      qextest::FileSizeLimit limit(64 << 10);
      ASSERT_TRUE(limit.Set());
      r = transcode::Convert(src, dir + "/full.qex", s);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("full.qex"), std::string::npos) << r.error;
    EXPECT_TRUE(FilesIn(dir).empty());
  }
  {
    toolkit::JobContext job;
    StoppingRecording src(spec, job, 4);
    ASSERT_EQ(src.Open(), 0);
    src.SetSR(256, false);
    const std::string dir = qextest::MakeTempDir("pagesstop");
    transcode::Settings s = For("QexFormat.QXD");
    s.chunkSamples = 37;
    const transcode::Result r = transcode::Convert(src, dir + "/stop.qex", s, &job);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_NE(r.error.find("Operation aborted"), std::string::npos) << r.error;
    EXPECT_LT(src.loads, 8);
    EXPECT_TRUE(FilesIn(dir).empty());
  }
}
