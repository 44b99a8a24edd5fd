// Every recording of another program that has a reference beside it (a
// "<name>.mne.json": what MNE-Python 1.3 reports for the file) is opened through
// the plug-in manager with each driver that claims its extension, and compared
// with the reference: channel names, rate and length, values at the listed
// samples to the file's resolution, means and standard deviations, the start
// date and the annotations. Recordings come from tests/data/peer (shipped) and
// ../shared/data (read in place); a new driver's files are checked here as soon
// as its plug-in claims their extension.
//
// MNE resamples channels of a lower rate up to the highest rate of the file: for
// such channels only the mean is compared (resampling keeps it), not values or
// standard deviations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <valarray>
#include <vector>

#include "driverhub/driverhub.h"
#include "formats/gdf/gdfcodes.h"
#include "platform/os/folders.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/traceinfo.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A recording and the reference it is checked against.
struct Case {
  std::string name;       // the test's name
  std::string relative;   // under the data folder: "edf/test.edf"
  std::string path;       // the file opened
  std::string reference;  // the .mne.json
  bool twin = false;      // the reference is of the twin's BrainVision export
  // How far a value may lie from the reference, in steps of the file's resolution.
  double steps = 0.51;
  double volts = 0;  // and, when set, in volts
};

void PrintTo(Case const& c, std::ostream* os) { *os << c.relative; }

// Recordings checked against the reference of another file: the same
// recording in another format. A twin whose reference is of a BrainVision
// export has the export's markers for annotations: the recording's own events
// carry the markers' descriptions, the "New Segment" marker is no event, and
// the exporter writes positions from 0 where MNE reads them from 1, so onsets
// may lie one sample early.
struct Twin {
  char const* recording;
  char const* reference;
  double steps = 0.51;    // the values' tolerance, in steps of the resolution
  bool exported = false;  // the reference is of the twin's BrainVision export
  double volts = 0;       // besides, how far a voltage may lie from the reference
};
constexpr Twin kTwins[] = {
    // The amplifier maker's own format; the reference is MNE reading the
    // BrainVision export of the same recording.
    {"ant/test_CA_208.cnt", "ant/test_CA_208.mne.json", 0.51, true},
    {"ant/test-na-271.cnt", "ant/test-na-271.mne.json", 0.51, true},
    // Stopped and started twice: three stretches, with markers in each.
    {"ant/test_CA_208_start_stop.cnt", "ant/test_CA_208_start_stop.mne.json", 0.51, true, 1e-8},
    // GDF 2 written by biosig's save2gdf from the EDF+ file (MNE cannot read
    // the GDF 2.51 header): the same signals and annotations.
    // Its conversion rounded many samples one step down.
    {"gdf/test_generator.gdf", "edf/test_generator.mne.json", 1.01},
};

// Recordings whose records lie apart in time where MNE reads them end to end
// (a discontinuous EDF+, whose records' onsets are the truth): the samples
// and the annotations' stored samples are compared as MNE gives them, and the
// stretches and the annotations' times by the records' onsets.
struct Stretches {
  char const* recording;
  std::vector<std::pair<double, double>> stretches;  // onset and length, seconds
};
const std::vector<Stretches> kStretches = {
    // Records dated 0, 2, 4, 5, 6, 7, 8, 9, 12, 15 and 19 s, of one second.
    {"edf/edfPlusD.edf", {{0, 1}, {2, 1}, {4, 6}, {12, 1}, {15, 1}, {19, 1}}},
};

// Checks a driver fails today for a fault being mended in the EDF/BDF drivers;
// such a failure is reported, not failed. Remove an entry once its check
// passes (the test says so).
struct KnownGap {
  char const* recording;
  char const* driver;  // "" for every driver
  char const* check;
  char const* reason;
};
// Besides faults, differences a driver makes on purpose, checked by the
// driver's own tests instead.
const std::vector<KnownGap> kKnownGaps = {
    {"egi/test_egi.raw", "GeodesicImport.QXD", "channels",
     "the EGI driver names channels Ch1.. and Ev_1.. and removes each channel's mean (tests/formats_vendor)"},
    {"ant/test_CA_208.cnt", "ScanCntImport.QXD", "open",
     "the Neuroscan driver claims .cnt too and refuses a file that is not a Neuroscan recording"},
    {"ant/test-na-271.cnt", "ScanCntImport.QXD", "open",
     "the Neuroscan driver claims .cnt too and refuses a file that is not a Neuroscan recording"},
    {"ant/test_CA_208_start_stop.cnt", "ScanCntImport.QXD", "open",
     "the Neuroscan driver claims .cnt too and refuses a file that is not a Neuroscan recording"},
    {"ctf/testdata_ctf_short_discontinuous.ds", "MegDsImport.QXD", "channels",
     "the CTF driver cuts names at '-' and removes each channel's median (tests/formats_vendor)"},
    {"ctf/testdata_ctf_short_discontinuous.ds", "MegDsImport.QXD", "values",
     "the CTF driver cuts names at '-' and removes each channel's median (tests/formats_vendor)"},
    {"ctf/testdata_ctf_short_discontinuous.ds", "MegDsImport.QXD", "statistics",
     "the CTF driver cuts names at '-' and removes each channel's median (tests/formats_vendor)"},
};

std::string Sanitized(std::string const& text) {
  std::string out;
  for (char c : text) out.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return out;
}

// The file a recording is opened by: a CTF data set (a folder "x.ds") through
// its sample file "x.meg4".
std::string OpenedFile(std::string const& path) {
  if (path.size() > 3 && path.compare(path.size() - 3, 3, ".ds") == 0) {
    const std::string stem = fs::path(path).stem().string();
    return path + "/" + stem + ".meg4";
  }
  return path;
}

std::vector<Case> FindCases() {
  std::vector<Case> cases;
  std::set<std::string> seen;
  const std::string shared = qextest::SharedDataDir();
  for (std::string root : {qextest::TestDataDir() + "peer", shared}) {
    if (root.empty() || !fs::is_directory(root)) continue;
    if (root.back() == '/') root.pop_back();
    std::vector<fs::path> references;
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
      const std::string file = entry.path().filename().string();
      if (entry.is_regular_file() && file.size() > 9 && file.compare(file.size() - 9, 9, ".mne.json") == 0)
        references.push_back(entry.path());
    }
    std::sort(references.begin(), references.end());
    for (fs::path const& reference : references) {
      std::string name;
      try {
        name = Json::parse(qextest::ReadFile(reference.string())).value("file", "");
      } catch (std::exception const&) {
        name.clear();
      }
      const std::string folder = fs::relative(reference.parent_path(), root).string();
      const std::string relative = (folder == "." ? "" : folder + "/") + name;
      std::vector<Twin> recordings{{relative.c_str(), nullptr}};
      const std::string referenceRelative = fs::relative(reference, root).string();
      for (Twin const& t : kTwins)
        if (referenceRelative == t.reference) recordings.push_back(t);
      for (Twin const& twin : recordings) {
        const std::string r = twin.recording;
        // A twin not shipped beside a shipped reference is looked for in the
        // shared folder.
        if (r != relative && root != shared && !fs::exists(root + "/" + r)) continue;
        // A copy in tests/data/peer stands for the shared file.
        if (!seen.insert(r).second) continue;
        cases.push_back({Sanitized(r), r, OpenedFile(root + "/" + r), reference.string(), twin.exported,
                         twin.steps, twin.volts});
      }
    }
  }
  return cases;
}

// Gives a recording back to the plug-in manager however the check ends.
struct Given {
  FileInfo* rec;
  ~Given() {
    if (rec) rec->FileClose();
    DeleteEEGFileInfo(nullptr, &rec);
  }
};

// The problems found, by check; at the end each is a failure unless it is a
// known gap.
class Report {
 public:
  Report(std::string recording, std::string driver)
      : m_recording(std::move(recording)), m_driver(std::move(driver)) {}
  // A check that ran; a problem it found.
  void Ran(std::string const& check) { m_ran.insert(check); }
  void Add(std::string const& check, std::string const& problem) {
    m_ran.insert(check);
    m_problems[check].push_back(problem);
  }
  void Finish() const {
    for (KnownGap const& gap : kKnownGaps) {
      if (m_recording != gap.recording || (*gap.driver && m_driver != gap.driver)) continue;
      if (m_ran.count(gap.check) && !m_problems.count(gap.check))
        std::cout << "[ GAP CLOSED ] " << m_recording << " " << gap.check << " now matches (" << gap.reason
                  << "): remove it from kKnownGaps\n";
    }
    for (auto const& [check, problems] : m_problems) {
      std::ostringstream text;
      for (size_t i = 0; i < problems.size() && i < 12; ++i) text << "\n  " << problems[i];
      if (problems.size() > 12) text << "\n  ... " << problems.size() - 12 << " more";
      if (KnownGap const* gap = Known(check)) {
        std::cout << "[ KNOWN GAP  ] " << m_recording << " " << check << " (" << gap->reason << ")"
                  << text.str() << "\n";
      } else {
        ADD_FAILURE() << m_recording << " with " << m_driver << ": " << check << text.str();
      }
    }
  }

 private:
  KnownGap const* Known(std::string const& check) const {
    for (KnownGap const& gap : kKnownGaps)
      if (m_recording == gap.recording && check == gap.check && (!*gap.driver || m_driver == gap.driver))
        return &gap;
    return nullptr;
  }
  std::string m_recording, m_driver;
  std::map<std::string, std::vector<std::string>> m_problems;
  std::set<std::string> m_ran;
};

bool StartsWith(std::string const& text, std::string const& prefix) { return text.rfind(prefix, 0) == 0; }

// The factor from what the viewer shows to what MNE reports for the channel.
// The viewer takes every voltage in microvolts: a voltage channel of another
// unit is a fault (`shown` then names it). MNE gives "V" to channels it does
// not scale too (stimulus codes, clocks, coil positions): one the driver shows
// in a unit that is no voltage, or in none, is compared as stored. Magnetic
// channels are compared in teslas, µS as siemens, other units as stored.
double ToReference(std::string const& ours, std::string const& reference, std::string& shown) {
  static const std::map<std::string, double> kPrefix = {{"", 1.0},          {"m", 1e-3},        {"u", 1e-6},
                                                        {"\xC2\xB5", 1e-6}, {"\xCE\xBC", 1e-6}, {"n", 1e-9},
                                                        {"p", 1e-12},       {"f", 1e-15}};
  const bool volts = reference == "V";
  const bool teslas = StartsWith(reference, "112 ");
  shown.clear();
  if (volts) {
    if (ours.empty() || ours.back() != 'V') return 1.0;
    if (ours != "uV" && ours != "\xC2\xB5V") shown = ours;
    return 1e-6;
  }
  for (auto const& [prefix, factor] : kPrefix) {
    if (ours.size() != prefix.size() + 1 || !StartsWith(ours, prefix)) continue;
    const char base = ours.back();
    if (teslas && base == 'T') return factor;
    if (!teslas && base == 'S' && factor == 1e-6) return factor;
  }
  return 1.0;
}

// Every sensor's samples over [0, length), loaded page by page as the trace
// window scrolls: pages of ten seconds from the start, the last one ending at
// the recording's end (overlapping the one before, as the window does).
int LoadByPages(FileInfo& rec, std::vector<SensorType const*> const& sensors, unsigned int length,
                std::vector<std::valarray<float>>& out) {
  TraceInfoType* trace = rec.GetTIT();
  const unsigned int page = std::min(length, std::max(1u, rec.GetSR()) * 10);
  out.assign(sensors.size(), std::valarray<float>(0.0f, length));
  for (unsigned int first = 0; first < length; first += page) {
    const unsigned int at = std::min(first, length - page);
    trace->m_nViewStartSmpl = static_cast<int>(at);
    trace->m_nViewLenSmpl = page;
    if (const int r = rec.LoadData(); r != 0) return r;
    for (size_t i = 0; i < sensors.size(); ++i) {
      std::valarray<float> const& x = sensors[i]->Signal();
      const size_t n = std::min<size_t>(page, x.size());
      for (size_t k = 0; k < n; ++k) out[i][at + k] = x[k];
      if (n < page) return -1000 - static_cast<int>(i);
    }
  }
  return 0;
}

// The smallest step between two values of the signal: the file's resolution
// for integer files.
double Step(std::valarray<float> const& x, size_t n) {
  std::vector<float> v(std::begin(x), std::begin(x) + static_cast<std::ptrdiff_t>(std::min(n, x.size())));
  std::sort(v.begin(), v.end());
  double step = 0;
  for (size_t i = 1; i < v.size(); ++i) {
    const double d = static_cast<double>(v[i]) - v[i - 1];
    if (d > 0 && (step == 0 || d < step)) step = d;
  }
  return step;
}

// The low 16 bits of each value (kept for the rest of the check).
std::valarray<float> const& TriggerBits(std::valarray<float> const& x, size_t n) {
  static std::valarray<float> bits;
  bits.resize(n);
  for (size_t k = 0; k < n; ++k) bits[k] = static_cast<float>(static_cast<long long>(x[k]) & 0xFFFF);
  return bits;
}

// A channel of the reference by its name, or by the name without the
// system's suffix after a '-' that a driver leaves out (MLC11 for MLC11-4304).
bool SameChannel(std::string const& ours, std::string const& theirs) {
  return ours == theirs || (!ours.empty() && theirs.size() > ours.size() + 1 && StartsWith(theirs, ours) &&
                            theirs[ours.size()] == '-');
}

// The sensor a channel of the reference is: MNE keeps a GDF label of the
// "type:label" form whole ("eeg:C3"), where the driver takes the type from the
// prefix and names the sensor by the rest.
std::string ChannelName(std::string const& name, std::string const& ext) {
  const size_t colon = name.find(':');
  if (ext != "gdf" || colon == std::string::npos || colon == 0 || colon + 1 == name.size()) return name;
  for (size_t i = 0; i < colon; ++i)
    if (!std::isalpha(static_cast<unsigned char>(name[i]))) return name;
  return name.substr(colon + 1);
}

std::string Text(double v) {
  std::ostringstream s;
  s.precision(9);
  s << v;
  return s.str();
}

void CheckChannels(FileInfo& rec, Json const& ref, std::string const& ext, bool twin, double steps,
                   double volts, Report& report) {
  const unsigned int rate = static_cast<unsigned int>(std::lround(ref.value("sfreq", 0.0)));
  const unsigned int samples = ref.value("n_samples", 0u);
  report.Ran("channels");
  report.Ran("values");
  report.Ran("statistics");
  report.Ran("units");
  if (rec.GetSR() != rate)
    report.Add("rate", "rate " + std::to_string(rec.GetSR()) + ", MNE " + std::to_string(rate));
  TraceInfoType* trace = rec.GetTIT();
  if (trace->m_nRecLenSmpl != samples)
    report.Add("length", std::to_string(trace->m_nRecLenSmpl) + " samples, MNE " + std::to_string(samples));

  std::list<SensorType const*> list;
  trace->GetSensorsList(list, Sensor::Physical);
  const std::vector<SensorType const*> sensors(list.begin(), list.end());
  Json const& channels = ref["channels"];
  std::string names, theirs;
  for (SensorType const* s : sensors) names += s->GetName() + "|";
  for (Json const& c : channels) theirs += ChannelName(c.value("name", ""), ext) + "|";
  if (names != theirs) report.Add("channels", "ours " + names + "\n  MNE  " + theirs);
  if (sensors.empty() || samples == 0) return;

  const unsigned int length = std::min(samples, trace->m_nRecLenSmpl);
  std::vector<std::valarray<float>> loaded;
  if (const int r = LoadByPages(rec, sensors, length, loaded); r != 0)
    return report.Add("values", r <= -1000 ? sensors[static_cast<size_t>(-1000 - r)]->GetName() +
                                                 ": a page loads fewer samples than asked"
                                           : "loading gives " + std::to_string(r));

  for (size_t i = 0; i < sensors.size() && i < channels.size(); ++i) {
    SensorType const& s = *sensors[i];
    Json const& c = channels[i];
    if (!SameChannel(s.GetName(), ChannelName(c.value("name", ""), ext))) continue;
    std::string shown;
    const double scale = ToReference(s.GetMU(), c.value("unit", ""), shown);
    if (!shown.empty()) report.Add("units", s.GetName() + ": a voltage shown in " + shown + ", not in µV");
    // MNE keeps the 16 trigger bits of the BioSemi status word; the driver
    // reads the whole word as an ordinary signal.
    const bool status = ext == "bdf" && s.GetName() == "Status";
    std::valarray<float> const& x = status ? TriggerBits(loaded[i], length) : loaded[i];
    const double step = Step(x, length) * std::fabs(scale);
    double sum = 0;
    for (unsigned int k = 0; k < length; ++k) sum += x[k];
    const double mean = sum / length * scale;
    double sq = 0;
    for (unsigned int k = 0; k < length; ++k) sq += (x[k] * scale - mean) * (x[k] * scale - mean);
    const double sd = std::sqrt(sq / length);
    const double refMean = c.value("mean", 0.0), refSd = c.value("std", 0.0);
    const bool fullRate = s.GetAcqSR() == 0 || s.GetAcqSR() >= rate;
    // A twin's export rounds each value once more: half a step either way; a
    // twin whose values may lie steps apart may differ so in its statistics too.
    const double statSteps = steps > 0.51 ? steps : (fullRate && !twin) ? 0.01 : 0.51;
    const double statTolerance =
        statSteps * step + (fullRate ? 1e-6 : 1e-3) * (std::fabs(refMean) + refSd) + 1e-30;
    if (std::fabs(mean - refMean) > statTolerance)
      report.Add("statistics", s.GetName() + ": mean " + Text(mean) + ", MNE " + Text(refMean));
    if (!fullRate) continue;
    if (std::fabs(sd - refSd) > statTolerance)
      report.Add("statistics", s.GetName() + ": standard deviation " + Text(sd) + ", MNE " + Text(refSd));
    for (auto const& [at, value] : c["samples_at"].items()) {
      const unsigned long k = std::stoul(at);
      if (k >= length) continue;
      const double v = value.get<double>();
      const double ours = x[k] * scale;
      if (std::fabs(ours - v) > steps * step + 1e-6 * std::fabs(v) + 1e-30 ||
          (volts > 0 && c.value("unit", "") == "V" && std::fabs(ours - v) > volts))
        report.Add("values", s.GetName() + " at " + at + ": " + Text(ours) + ", MNE " + Text(v));
    }
  }
}

void CheckDate(FileInfo& rec, Json const& ref, Report& report) {
  const std::string date = ref.value("meas_date", "None");
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (date == "None" || std::sscanf(date.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return;
  report.Ran("date");
  XTime const* start = rec.GetTIT()->GetStartRecTime();
  if (!start) return report.Add("date", "no start time");
  char ours[64];
  std::snprintf(ours, sizeof ours, "%04u-%02u-%02u %02u:%02u:%02u", start->GetYear(), start->GetMonth(),
                start->GetDay(), start->GetHour(), start->GetMinute(), start->GetSecond());
  if (date.compare(0, 19, ours) != 0) report.Add("date", std::string("start ") + ours + ", MNE " + date);
}

// MNE's annotation texts per format: BrainVision markers read "type/description"
// and the driver makes one event of each (one when both are the same); the
// "New Segment" marker is the recording's start, not an event.
std::vector<std::string> EventNames(std::string const& description, std::string const& ext, bool twin) {
  if (ext != "vhdr" && !twin) return {description};
  const size_t slash = description.find('/');
  const std::string type = description.substr(0, slash);
  if (type == "New Segment") return {};
  const std::string text = slash == std::string::npos ? std::string() : description.substr(slash + 1);
  if (twin) return {text};
  return type == text ? std::vector<std::string>{type} : std::vector<std::string>{type, text};
}

// An event the file holds: its name, onset and duration in seconds.
struct Expected {
  std::string name;
  double onset, duration;
};

// A GDF event as MNE lists it: a bare code in decimal ("768", "33536"), each
// entry of the table one annotation. The file means more: a code of the
// standard table has its name there ("Trigger, start of trial"), another
// code is named in hexadecimal ("0x8001"); and in a GDF 2 table without
// durations an end mark (the code with 0x8000 set) closes the latest start of
// its code that is still open: the start stays the spot it is, the pair is
// one state from the start to the mark, and the mark is no event of its own.
// An end mark that closes nothing stays an entry of its own.
std::vector<Expected> GdfMeaning(Json const& annotations, unsigned int rate, bool version2) {
  std::vector<Expected> out;
  std::vector<std::pair<unsigned long, size_t>> open;  // the code and place of each open start
  auto named = [](unsigned long code) {
    if (char const* name = qexdrv::gdf::EventCodeName(static_cast<unsigned int>(code), false))
      return std::string(name);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%lx", code);
    return std::string(hex);
  };
  for (Json const& a : annotations) {
    const std::string description = a.value("description", "");
    const double onset = a.value("onset", 0.0) * rate, duration = a.value("duration", 0.0) * rate;
    if (description.empty() || description.find_first_not_of("0123456789") != std::string::npos) {
      out.push_back({description, onset, duration});
      continue;
    }
    const unsigned long code = std::stoul(description);
    if (version2 && code > 0x8000) {
      auto start =
          std::find_if(open.rbegin(), open.rend(), [&](auto const& s) { return s.first == (code & 0x7FFF); });
      if (start != open.rend()) {
        Expected const& from = out[start->second];
        out.push_back({from.name, from.onset, onset - from.onset});
        open.erase(std::next(start).base());
        continue;
      }
    }
    out.push_back({named(code), onset, duration});
    open.emplace_back(code, out.size() - 1);
  }
  return out;
}

// The triggers of a BioSemi file's "Status" signal as the file holds them,
// read here from its bytes: runs of its low 16 bits other than the most
// common code and other than 0, as (code, first sample, samples). MNE lists
// them apart from the annotations (find_events), so the reference lacks them.
struct StatusRun {
  std::string code;
  long long begin, length;
};
std::vector<StatusRun> StatusRuns(std::string const& path) {
  const std::string bytes = qextest::ReadFile(path);
  if (bytes.size() < 256 || bytes.compare(1, 7, "BIOSEMI") != 0) return {};
  auto number = [&](size_t at, size_t width) { return std::atoll(bytes.substr(at, width).c_str()); };
  const long long ns = number(252, 4), records = number(236, 8), header = number(184, 8);
  if (ns < 1 || bytes.size() < static_cast<size_t>(256 * (ns + 1))) return {};
  long long status = -1, offset = 0, record = 0, samples = 0;
  for (long long i = 0; i < ns; ++i) {
    const long long n = number(static_cast<size_t>(256 + ns * 216 + 8 * i), 8);
    std::string label = bytes.substr(static_cast<size_t>(256 + 16 * i), 16);
    label.erase(label.find_last_not_of(' ') + 1);
    if (label == "Status") status = i, offset = record, samples = n;
    record += 3 * n;
  }
  if (status < 0) return {};
  std::vector<int> codes;
  for (long long r = 0; r < records; ++r)
    for (long long i = 0; i < samples; ++i) {
      const size_t at = static_cast<size_t>(header + r * record + offset + 3 * i);
      if (at + 2 > bytes.size()) break;
      codes.push_back(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    }
  std::map<int, long long> counts;
  for (int c : codes) ++counts[c];
  int rest = 0;
  for (auto const& [c, n] : counts)
    if (n > counts[rest]) rest = c;
  std::vector<StatusRun> runs;
  for (size_t i = 0; i < codes.size();) {
    size_t j = i;
    while (j < codes.size() && codes[j] == codes[i]) ++j;
    if (codes[i] != 0 && codes[i] != rest)
      runs.push_back({std::to_string(codes[i]), static_cast<long long>(i), static_cast<long long>(j - i)});
    i = j;
  }
  return runs;
}

// Every annotation of the reference at its onset and for its duration in
// seconds, to the precision the file gives them: the millisecond, or half a
// sample where a sample is shorter (a format that stores samples gives its
// onsets to the sample; a BrainVision export's may lie one sample late).
void CheckAnnotations(FileInfo& rec, Json const& ref, std::string const& ext, bool twin, bool gdf2,
                      Report& report) {
  EventsManager* events = rec.GetEvMgr();
  if (!events) return report.Add("annotations", "no events manager");
  report.Ran("annotations");
  TraceInfoType const* trace = rec.GetTIT();
  const unsigned int rate = events->GetEventsSR() ? events->GetEventsSR() : 1;
  const double sfreq = ref.value("sfreq", 0.0) > 0 ? ref.value("sfreq", 0.0) : rec.GetSR();
  const double tolerance = std::min(0.5e-3, sfreq > 0 ? 0.5 / sfreq : 0.5e-3) + 1e-9;
  const double sample = sfreq > 0 ? 1 / sfreq : 0;
  const double late = twin ? sample : 0;
  struct Seen {
    std::string name;
    double begin, end;  // seconds of stored data
    bool used;
  };
  std::vector<Seen> seen;
  for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
    // MNE counts stored samples: a recording's pauses are left out.
    seen.push_back({(*it)->GetName() ? (*it)->GetName() : "",
                    trace->GetSample((*it)->GetBeginTime(), Sample::Real, rate) / double(rate),
                    trace->GetSample((*it)->GetEndTime(), Sample::Real, rate) / double(rate), false});
  const Json annotations = ref.value("annotations", Json::array());
  std::vector<Expected> expected;
  if (ext == "gdf") {
    expected = GdfMeaning(annotations, 1, gdf2);
  } else {
    for (Json const& a : annotations)
      for (std::string const& name : EventNames(a.value("description", ""), ext, twin))
        expected.push_back({name, a.value("onset", 0.0), a.value("duration", 0.0)});
  }
  if (ext == "bdf" && sfreq > 0)
    for (StatusRun const& run : StatusRuns(rec.GetMainFileName()))
      expected.push_back({run.code, run.begin / sfreq, (run.length > 1 ? run.length : 0) / sfreq});
  for (Expected const& x : expected) {
    auto match = std::find_if(seen.begin(), seen.end(), [&](Seen const& e) {
      const bool at = std::fabs(e.begin - x.onset) <= tolerance ||
                      (late > 0 && std::fabs(e.begin - x.onset - late) <= tolerance);
      return !e.used && e.name == x.name && at && std::fabs((e.end - e.begin) - x.duration) <= sample + tolerance;
    });
    if (match == seen.end())
      report.Add("annotations",
                 "\"" + x.name + "\" at " + Text(x.onset) + " s for " + Text(x.duration) + " s not found");
    else
      match->used = true;
  }
  if (seen.size() != expected.size())
    report.Add("annotations",
               std::to_string(seen.size()) + " events, MNE " + std::to_string(expected.size()));
}

// The stretches of the trace, and the time of every annotation of the
// reference on the time line of the stretches' onsets.
void CheckStretches(FileInfo& rec, Json const& ref, Stretches const& expected, Report& report) {
  report.Ran("stretches");
  TraceInfoType const* trace = rec.GetTIT();
  const unsigned rate = trace->GetMemDataSR();
  std::ostringstream ours, theirs;
  for (XTimeInterval const& s : trace->GetRecTimeListInterval())
    ours << Text(trace->GetSample(s.Begin(), Sample::Virtual, rate) / double(rate)) << "+"
         << Text(s.GetDuration(rate) / double(rate)) << " ";
  for (auto const& [onset, length] : expected.stretches) theirs << Text(onset) << "+" << Text(length) << " ";
  if (ours.str() != theirs.str())
    report.Add("stretches", "ours " + ours.str() + "\n  onsets " + theirs.str());
  EventsManager* events = rec.GetEvMgr();
  if (!events) return;
  const unsigned er = events->GetEventsSR() ? events->GetEventsSR() : 1;
  for (Json const& a : ref.value("annotations", Json::array())) {
    // MNE's onset, seconds into the data end to end, on the onsets' time line.
    double data = a.value("onset", 0.0), at = data;
    for (auto const& [onset, length] : expected.stretches) {
      at = onset + data;
      if (data < length) break;
      data -= length;
    }
    const std::string name = a.value("description", "");
    bool found = false;
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd() && !found; ++it)
      found =
          (*it)->GetName() && name == (*it)->GetName() &&
          std::llabs(static_cast<long long>(trace->GetSample((*it)->GetBeginTime(), Sample::Virtual, er)) -
                     std::llround(at * er)) <= 1;
    if (!found) report.Add("stretches", "\"" + name + "\" not at " + Text(at) + " s of the time line");
  }
}

// A GDF file of version 2 (or 1.99, read as 2).
bool IsGdf2(std::string const& path) {
  const std::string head = qextest::ReadFile(path).substr(0, 8);
  return head.rfind("GDF 2.", 0) == 0 || head == "GDF 1.99";
}

void Check(Case const& c, Json const& ref, FileTypeDescr const& format, std::string const& ext) {
  Report report(c.relative, format.m_sDriverFileName);
  FileInfo* rec = CreateEEGFileInfo3(nullptr, nullptr, &format, 1, nullptr, nullptr);
  ASSERT_NE(rec, nullptr) << format.m_sDriverFileName << " makes no recording";
  Given given{rec};
  rec->SetMainFileName(c.path);
  if (const int r = rec->FileOpen(c.path.c_str(), 0); r != 0) {
    report.Add("open", "FileOpen gives " + std::to_string(r));
  } else {
    report.Ran("open");
    if (ref.contains("channels")) CheckChannels(*rec, ref, ext, c.twin, c.steps, c.volts, report);
    CheckDate(*rec, ref, report);
    CheckAnnotations(*rec, ref, ext, c.twin, ext == "gdf" && IsGdf2(c.path), report);
    for (Stretches const& s : kStretches)
      if (c.relative == s.recording) CheckStretches(*rec, ref, s, report);
  }
  report.Finish();
}

class Conformance : public testing::TestWithParam<Case> {};

TEST_P(Conformance, MatchesTheReference) {
  Case const& c = GetParam();
  QEX_SKIP_OR_FAIL_WITHOUT(c.path);
  const Json ref = Json::parse(qextest::ReadFile(c.reference));
  const std::string file = fs::path(c.path).filename().string();
  const size_t dot = file.find_last_of('.');
  const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot + 1);

  std::vector<FileTypeDescr> claimants;
  for (FileTypeDescr const& f : driverhub::Registry().GetFormats())
    if ((f.m_nMode & FileTypeDescr::Read) && f.IsExtComp(ext.c_str())) claimants.push_back(f);
  if (claimants.empty()) GTEST_SKIP() << "no driver for ." << ext << " yet (" << c.relative << ")";
  for (FileTypeDescr const& f : claimants) {
    SCOPED_TRACE(f.m_sDriverFileName);
    Check(c, ref, f, ext);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Conformance, testing::ValuesIn(FindCases()),
                         [](testing::TestParamInfo<Case> const& info) { return info.param.name; });

TEST(ConformanceData, SharedRecordingsArePresent) {
  // Without it only the shipped recordings are checked.
  QEX_SKIP_OR_FAIL_WITHOUT(qextest::SharedDataDir());
}

// The cases come from the references found, so a partly filled data folder
// would give fewer cases rather than failures: every recording known to have
// a reference must be among them, with its file there.
TEST(ConformanceData, EveryRecordingWithAReferenceIsChecked) {
  const std::string shared = qextest::SharedDataDir();
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  static constexpr char const* kKnown[] = {
      "ant/test-na-271.vhdr",
      "ant/test-na-271.cnt",
      "ant/test_CA_208.vhdr",
      "ant/test_CA_208.cnt",
      "ant/test_CA_208_start_stop.vhdr",
      "ant/test_CA_208_start_stop.cnt",
      "bdf/evt_1hz_events.bdf",
      "bdf/test.bdf",
      "bdf/test_generator.bdf",
      "brainvision/test.vhdr",
      "ctf/testdata_ctf_short_discontinuous.ds",
      "edf/SC4001EC-Hypnogram.edf",
      "edf/edfPlusD.edf",
      "edf/test.edf",
      "edf/test_generator.edf",
      "edf/test_utf8_annotations.edf",
      "egi/test_egi.raw",
      "gdf/openvibe_neurofeedback.gdf",
      "gdf/test_1ch.gdf",
      "gdf/test_generator.gdf",
  };
  const std::vector<Case> cases = FindCases();
  for (char const* known : kKnown) {
    SCOPED_TRACE(known);
    auto found = std::find_if(cases.begin(), cases.end(), [&](Case const& c) { return c.relative == known; });
    if (found == cases.end()) {
      // Missing from both folders, or its reference is: name what is missing.
      if (qextest::HaveRealFile((fs::path(shared) / known).string()))
        ADD_FAILURE() << "no reference names " << known;
      continue;
    }
    qextest::HaveRealFile(found->path);
  }
}

}  // namespace
