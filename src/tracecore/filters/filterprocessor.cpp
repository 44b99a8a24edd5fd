#include "tracecore/filters/filterprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <pugixml.hpp>
#include <set>
#include <valarray>
#include <vector>

#include "syscore/errors.h"
#include "syscore/filepath.h"
#include "syscore/platformobject.h"
#include "tracecore/filters/fftfilter.h"
#include "tracecore/filters/firfilter.h"
#include "tracecore/filters/iirfilter.h"
#include "tracecore/recording/nocase.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {

constexpr char kSection[] = "Filters";
// EEG-class (brain-signal) and polygraphic type codes.
constexpr int kBrainBit = 0x20000;
constexpr int kPolygraphicBit = 0x40000;

std::string Key(char const* prefix, int i) { return prefix + std::to_string(i); }

void AppendChoice(ProcFilterSensorsList::ChoiceList& list, std::string label, double value) {
  for (auto const& c : list)
    if (c.first == label && c.second == value) return;
  list.emplace_back(std::move(label), value);
}

}  // namespace

namespace tracecore {

bool IsBareFileName(std::string const& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  return name.find("..") == std::string::npos;
}

}  // namespace tracecore

ProcFilterSensorsList::ProcFilterSensorsList(Filter::enType type, char const* description, int versionMajor,
                                             int versionMinor, bool enable)
    : ProcBySensors("-", "Filter", description, versionMajor, versionMinor, enable), m_filterType(type) {}

ProcFilterSensorsList::ProcFilterSensorsList(ProcFilterSensorsList const& other)
    : ProcBySensors(other.GetName(), other.GetFamilyName(), other.GetDescr(), other.GetVersionMaj(),
                    other.GetVersionMin(), other.m_enable),
      m_notchFreq(other.m_notchFreq),
      m_filterType(other.m_filterType),
      m_useTC(other.m_useTC),
      m_hiPassTcChoices(other.m_hiPassTcChoices),
      m_loPassChoices(other.m_loPassChoices),
      m_hiPassChoices(other.m_hiPassChoices) {
  CloneFiltersOf(other);
}

ProcFilterSensorsList& ProcFilterSensorsList::operator=(ProcFilterSensorsList const& other) {
  if (this == &other) return *this;
  m_filters.clear();
  m_filterType = other.m_filterType;
  CloneFiltersOf(other);
  return *this;
}

ProcFilterSensorsList::~ProcFilterSensorsList() = default;

void ProcFilterSensorsList::CloneFiltersOf(ProcFilterSensorsList const& other) {
  for (auto const& [sensor, filter] : other.m_filters) {
    if (!filter) continue;
    std::unique_ptr<FilterSignalBase> copy = filter->Clone();
    copy->SetOwner(this);
    m_filters[sensor] = std::move(copy);
  }
}

void ProcFilterSensorsList::Clear() { m_filters.clear(); }

int ProcFilterSensorsList::SetZeroPhase(bool zeroPhase) {
  for (auto& entry : m_filters) entry.second->SetZeroPhase(zeroPhase);
  return 0;
}

FilterSignalBase* ProcFilterSensorsList::GetFilter(SensorType const* sensor) const {
  auto it = m_filters.find(sensor);
  return it == m_filters.end() ? nullptr : it->second.get();
}

void ProcFilterSensorsList::SetFilter(SensorType const* sensor, std::unique_ptr<FilterSignalBase> filter) {
  if (!filter) {
    m_filters.erase(sensor);
    return;
  }
  filter->SetOwner(this);
  m_filters[sensor] = std::move(filter);
}

unsigned long long ProcFilterSensorsList::GetInvalidPreSamples() const {
  if (!GetEnable()) return 0;
  unsigned long long n = 0;
  for (auto const& entry : m_filters) n = std::max(n, entry.second->GetInvalidPreSamples());
  return n;
}

unsigned long long ProcFilterSensorsList::GetInvalidPostSamples() const {
  if (!GetEnable()) return 0;
  unsigned long long n = 0;
  for (auto const& entry : m_filters) n = std::max(n, entry.second->GetInvalidPostSamples());
  return n;
}

void ProcFilterSensorsList::FillChoices(GenericPlatform const* platform, int count, double scaling,
                                        unsigned int rate) {
  m_hiPassTcChoices.clear();
  m_loPassChoices.clear();
  m_hiPassChoices.clear();
  const double half = rate * 0.5;
  for (int i = 0; i < count; ++i) {
    const int k = i + 1;
    // Low-pass preset; one above half the rate is pulled just below it.
    {
      const std::string key = Key("LPF", i);
      const double fallback = static_cast<double>(5 * k) * scaling;
      double v = platform ? platform->ReadCfgDouble(kSection, key.c_str(), fallback) : fallback;
      if (rate > 0 && v / scaling > half) v = (half - 0.1) * scaling;
      const double f = v / scaling;
      // A preset that is no number (a zero scaling) is left out.
      if (std::isfinite(f))
        AppendChoice(m_loPassChoices, platform ? platform->FloatToStrLoc(f, 1) + " Hz" : key, f);
    }
    // High-pass preset, given as a frequency or as a time constant.
    {
      const std::string key = Key(m_useTC ? "TC" : "HPF", i);
      const double fallback = static_cast<double>(k) * scaling;
      double f = 0.0;
      if (m_useTC) {
        double t = platform ? platform->ReadCfgDouble(kSection, key.c_str(), fallback) : fallback;
        t = std::trunc(t);
        f = 1.0 / (t / scaling * 2.0 * std::numbers::pi);
      } else {
        f = (platform ? platform->ReadCfgDouble(kSection, key.c_str(), fallback) : fallback) / scaling;
      }
      // A time constant of 0 s (or a zero scaling) makes no preset.
      if (!std::isfinite(f)) continue;
      AppendChoice(
          m_hiPassTcChoices,
          platform ? platform->FloatToStrLoc(1.0 / (2.0 * std::numbers::pi * f), 2) + " s" : std::string(),
          f);
      AppendChoice(m_hiPassChoices, platform ? platform->FloatToStrLoc(f, 1) + " Hz" : key, f);
    }
  }
}

int ProcFilterSensorsList::Init(GenericPlatform const* platform, TraceInfoType* trace) {
  ProcBase::Init(nullptr, trace);
  const unsigned int rate = trace ? trace->GetMemDataSR() : 0;
  m_useTC = false;
  m_notchFreq = 50.0;
  int count = 8;
  double scaling = 100.0;
  if (platform) {
    m_useTC = platform->ReadCfgInt(kSection, "UseTC", 0) != 0;
    m_notchFreq = platform->ReadCfgDouble(kSection, "Notch", 50.0);
    scaling = platform->ReadCfgDouble(kSection, "Scaling", 100.0);
    count = platform->ReadCfgInt(kSection, "DefaultCount", 8);
  }
  if (trace && m_notchFreq > rate / 2) m_notchFreq = 0.0;
  FillChoices(platform, std::max(count, 0), scaling, rate);

  for (SensorType const* sensor : m_signals) {
    FilterSignalBase* filter = GetFilter(sensor);
    if (!filter) {
      std::unique_ptr<FilterSignalBase> made = CreateFilter();
      if (!made) continue;
      filter = made.get();
      m_filters[sensor] = std::move(made);
    }
    filter->SetNotchFreq(m_notchFreq);
    filter->Init(rate);
    if (sensor->GetType() & (kBrainBit | kPolygraphicBit)) {
      filter->SetEnable(true);
    } else {
      filter->SetEnable(false);
      filter->SetHiPassFreq(0.0);
      filter->SetLoPassFreq(0.0);
      filter->SetNotch(false);
    }
  }
  return 0;
}

int ProcFilterSensorsList::Close() {
  for (auto& entry : m_filters) entry.second->Close();
  return 0;
}

int ProcFilterSensorsList::Reset(TraceInfoType* trace) {
  for (auto& entry : m_filters) entry.second->Reset(trace);
  return 0;
}

namespace {

// A stretch of a loaded block filtered on its own: [begin, end) of the
// block, and whether a recording's end or a pause lies at either side.
struct Piece {
  size_t begin, end;
  bool first, last;
};

// The block's pieces. Without mirrored ends the whole block is one piece that
// meets no end. With them, the block is cut where a pause lies in it, and a
// piece meets an end where it begins a recorded stretch (the recording's
// first sample, or the first after a pause) or ends one.
std::vector<Piece> PiecesOf(TraceInfoType const& trace, size_t loaded, bool mirrored) {
  if (!mirrored || loaded <= 1) return {Piece{0, loaded, false, false}};
  const long long view = trace.m_nViewStartSmpl;
  const unsigned rate = trace.GetMemDataSR();
  // The recorded stretches in stored samples: [begin, end) each.
  std::vector<std::pair<long long, long long>> stretches;
  const XTimeList pauses = trace.GetPauseList();
  if (!pauses.empty() && trace.GetStartRecTime())
    for (XTimeInterval const& iv : trace.GetRecTimeListInterval()) {
      const long long b = trace.GetSample(iv.Begin(), Sample::Real, 0);
      stretches.emplace_back(b, b + static_cast<long long>(iv.GetDuration(rate)));
    }
  if (stretches.empty()) stretches.emplace_back(0, trace.GetNumSamples(Sample::Real, 0));
  std::vector<Piece> pieces;
  const long long from = view, to = view + static_cast<long long>(loaded);
  for (auto const& [b, e] : stretches) {
    const long long lo = std::max(from, b), hi = std::min(to, e);
    if (lo >= hi) continue;
    pieces.push_back(
        Piece{static_cast<size_t>(lo - from), static_cast<size_t>(hi - from), from <= b, to >= e});
  }
  // Samples the stretches do not cover (a block past the recording's end)
  // are filtered as one piece, as before.
  if (pieces.empty()) return {Piece{0, loaded, view <= 0, to >= trace.GetNumSamples(Sample::Real, 0)}};
  return pieces;
}

}  // namespace

int ProcFilterSensorsList::Execute(TraceInfoType* trace) {
  if (!trace) return 0;
  std::set<SensorType const*> live = HeldSignals(trace);
  // The EEG trace computes its average reference and field power from the
  // filtered sensors after the chain, over the whole block: filtering them
  // first would be work thrown away.
  if (auto* eeg = dynamic_cast<EEGTraceInfoType*>(trace); eeg && eeg->GetSensorAR()) {
    live.erase(eeg->GetSensorAR());
    live.erase(eeg->GetSensorGFP());
  }
  // A block that meets an end of the recording has no samples beyond that
  // end for the filters to settle on: with mirrored ends each sensor is
  // filtered over a copy that goes on past the end by the odd reflection of
  // its samples about the end sample (2 x[0] - x[k] before the first sample,
  // 2 x[n-1] - x[n-1-k] after the last), as long as the filters' settling
  // margin, so that a filter starting from rest settles on the reflection and
  // the ends of the recording are filtered like the rest of it. Each stretch
  // between pauses is a signal of its own, its ends filtered as the
  // recording's are: the samples of a block on the far side of a pause never
  // reach a filter of this side's.
  const unsigned int loaded = trace->m_nLoadedSmpl;
  const std::vector<Piece> pieces = PiecesOf(*trace, loaded, m_mirroredEnds);
  const unsigned long long settle = GetInvalidPreSamples();
  // Recursive filters run in one call, so that sensors with designs of their
  // own share vectors and threads as sensors of one design do; every other
  // filter runs on its own.
  std::vector<tracecore::SectionCascade> cascades;
  cascades.reserve(m_filters.size() * pieces.size());  // the channels below point into it
  std::vector<tracecore::CascadeChannel> recursive;
  // FIR filters designed alike over blocks of the same length are convolved
  // together.
  struct FirBatch {
    FilterFIRSignal* filter;
    size_t n;
    std::vector<float*> channels;
  };
  std::vector<FirBatch> firBatches;
  struct Mirrored {
    std::valarray<float>* samples;
    size_t at, before, n;  // the piece's place in the block, and in the copy
    std::valarray<float> padded;
  };
  std::vector<Mirrored> mirrored;
  mirrored.reserve(m_filters.size() * pieces.size());  // the channels below point into it
  tracecore::SectionCascade cascade;
  for (auto& [sensor, filter] : m_filters) {
    if (!live.count(sensor)) continue;
    // The trace owns its sensors and is ours to change here.
    std::valarray<float>* held = const_cast<SensorType*>(sensor)->GetSignalPtr();
    const size_t whole = std::min<size_t>(loaded, held->size());
    for (Piece const& piece : pieces) {
      std::valarray<float>* samples = held;
      size_t n = whole;
      const size_t length = piece.end - piece.begin;
      const size_t margin =
          static_cast<size_t>(std::min<unsigned long long>(settle, length ? length - 1 : 0));
      const size_t before = piece.first ? margin : 0, after = piece.last ? margin : 0;
      const bool alone = pieces.size() > 1 || before + after > 0;
      // A sensor that holds fewer samples than the block is filtered as it is.
      if (alone && whole == loaded) {
        std::valarray<float> const& x = *held;
        float const* p = &x[piece.begin];
        std::valarray<float> padded(before + length + after);
        for (size_t k = 1; k <= before; ++k) padded[before - k] = 2.0f * p[0] - p[k];
        for (size_t i = 0; i < length; ++i) padded[before + i] = p[i];
        for (size_t k = 1; k <= after; ++k)
          padded[before + length - 1 + k] = 2.0f * p[length - 1] - p[length - 1 - k];
        mirrored.push_back(Mirrored{held, piece.begin, before, length, std::move(padded)});
        samples = &mirrored.back().padded;
        n = samples->size();
      } else if (&piece != &pieces.front()) {
        continue;
      }
      if (auto* fir = dynamic_cast<FilterFIRSignal*>(filter.get())) {
        fir->MakeReady();
        if (n == 0) continue;
        auto batch = std::find_if(firBatches.begin(), firBatches.end(),
                                  [&](FirBatch const& b) { return b.n == n && b.filter->SameDesign(*fir); });
        if (batch == firBatches.end()) batch = firBatches.insert(firBatches.end(), FirBatch{fir, n, {}});
        batch->channels.push_back(&(*samples)[0]);
        continue;
      }
      auto* iir = dynamic_cast<FilterIIRBaseSignal*>(filter.get());
      if (!iir || !iir->GetCascade(cascade)) {
        // These filters take the block's length from the trace.
        trace->m_nLoadedSmpl = static_cast<unsigned int>(samples == held ? std::max<size_t>(loaded, n) : n);
        filter->Execute(trace, samples);
        trace->m_nLoadedSmpl = loaded;
        continue;
      }
      if (n == 0) continue;
      cascades.push_back(cascade);
      recursive.push_back(tracecore::CascadeChannel{&cascades.back(), &(*samples)[0], n});
    }
  }
  tracecore::RunCascades(recursive.data(), recursive.size());
  for (FirBatch const& b : firBatches) b.filter->FilterBlocks(b.channels.data(), b.channels.size(), b.n);
  for (Mirrored const& m : mirrored)
    (*m.samples)[std::slice(m.at, m.n, 1)] = m.padded[std::slice(m.before, m.n, 1)];
  return 0;
}

int ProcFilterSensorsList::LoadXMLConfig(char const* path) {
  if (!path) return 0;
  pugi::xml_document doc;
  if (!doc.load_file(path)) return 0;
  pugi::xml_node filterNode = doc.child("DOC").child("Filter");
  if (!filterNode) return -10;
  SensorType::BuildTypeStrings();
  for (pugi::xml_node group : filterNode.children("Group")) {
    char const* applyTo = group.attribute("ApplyTo").value();
    const bool all = std::strcmp(applyTo, "Default") == 0;
    const int code = SensorType::GetTypeCodeFromString(applyTo);
    for (auto& [sensor, filter] : m_filters) {
      if (!all && sensor->GetType() != code) continue;
      filter->LoadConfig(group);
      filter->Flush();
    }
  }
  return 0;
}

int ProcFilterSensorsList::SetFilterAll(int mask, double hiPass, double loPass, bool notch, bool enable,
                                        unsigned int sampleRate) {
  // A filter over every sensor leaves the channels of codes (states,
  // triggers) as they are: filtered, their values and events would be lost.
  for (auto& [sensor, filter] : m_filters)
    if ((mask < 0 || (sensor->GetType() & mask) != 0) && !tracecore::IsCodeChannel(*sensor))
      filter->SetChnParams(hiPass, loPass, notch, enable, sampleRate);
  return 0;
}

bool ProcFilterSensorsList::GetZeroPhase() const {
  return m_filters.empty() ? false : m_filters.begin()->second->GetZeroPhase();
}

bool ProcFilterSensorsList::HasNotch(TraceInfoType* trace) const {
  if (!trace) return false;
  return m_notchFreq < trace->GetMemDataSR() / 2;
}

std::unique_ptr<FilterSignalBase> ProcFilterSensorsList::CreateFilter() {
  std::unique_ptr<FilterSignalBase> filter;
  switch (m_filterType) {
    case Filter::FIR:
      filter = std::make_unique<FilterFIRSignal>(this);
      break;
    case Filter::Recursive:
      filter = std::make_unique<FilterRecursive>(this);
      break;
    case Filter::FFT:
      filter = std::make_unique<FilterFFTSignal>(this);
      break;
    case Filter::Chebyshev:
      filter = std::make_unique<ChebyshevFilterIIRSignal>(this);
      break;
    case Filter::ChebyshevNotch:
      filter = std::make_unique<ChebyshevFilterIIRSignal2>(this);
      break;
    default:
      return nullptr;
  }
  m_name = filter->GetName();
  return filter;
}

// ---------------------------------------------------------------------------

namespace {

Filter::enType KindOf(std::string const& type) {
  if (tracecore::EqualsNoCase(type, "Cheby")) return Filter::ChebyshevNotch;
  if (tracecore::EqualsNoCase(type, "Recursive")) return Filter::Recursive;
  if (tracecore::EqualsNoCase(type, "FIR")) return Filter::FIR;
  if (tracecore::EqualsNoCase(type, "FFT")) return Filter::FFT;
  return Filter::ChebyshevNotch;
}

// A filter configuration file named by the settings, in the folder of the
// settings file. Only a bare file name is taken: a setting must not lead the
// program to read files elsewhere.
void LoadNamedConfig(ProcFilterSensorsList& proc, GenericPlatform const& platform, std::string const& name) {
  const std::string cfg = platform.GetCfgFileName();
  if (!tracecore::IsBareFileName(name) || cfg.empty()) {
    NotifyError("_debug.txt", 1, 7, nullptr, "Filter configuration \"%s\" not loaded: not a file name",
                name.c_str());
    return;
  }
  FilePath path(cfg.c_str());
  path.SetFileDotExt(name.c_str());
  proc.LoadXMLConfig(path.GetFullPath());
}

// The built-in set, initialised on the trace as the configured processors
// are: a chain that is already running gets filters for every sensor at once.
void AppendDefaults(TraceInfoType& trace, ProcEditorBase* editor, GenericPlatform const* platform,
                    bool applyEnabled) {
  const std::pair<Filter::enType, bool> kinds[] = {
      {Filter::ChebyshevNotch, applyEnabled}, {Filter::Recursive, false}, {Filter::FIR, false}};
  for (auto const& [kind, enable] : kinds) {
    auto proc = std::make_unique<ProcFilterSensorsList>(kind, "Trace Filter", 1, 0, enable);
    proc->SetEditor(editor);
    proc->Init(platform, &trace);
    trace.GetProcessors().AppendProcessor(proc.release());
  }
}

}  // namespace

bool FillTimeDomainFilters(TraceInfoType* trace, ProcEditorBase* editor, GenericPlatform const* platform,
                           bool applyEnabled) {
  if (!trace) return false;
  const int typeCount = platform ? platform->ReadCfgInt(kSection, "TypeCount", 0) : 0;
  if (typeCount == 0) {
    AppendDefaults(*trace, editor, platform, applyEnabled);
    return true;
  }
  const unsigned int rate = trace->GetMemDataSR();
  for (int d = 0; d < typeCount; ++d) {
    const std::string section = Key("Filter", d);
    char const* s = section.c_str();
    const std::string type = platform->ReadCfgStdString(s, "Type", "");
    const std::string name = platform->ReadCfgStdString(s, "Name", "");
    const bool zeroPhase = platform->ReadCfgInt(s, "ZeroPhase", 0) != 0;
    const std::string description = (zeroPhase ? "Zero Phase " : "") + (name.empty() ? type : name);
    if (platform->ReadCfgInt(s, "Load", 1) == 0) continue;

    const Filter::enType kind = KindOf(type);
    auto proc = std::make_unique<ProcFilterSensorsList>(kind, description.c_str(), 1, 0, true);
    proc->Init(platform, trace);
    if (kind == Filter::Recursive) {
      const int stages = platform->ReadCfgInt(s, "Stages", 2);
      for (auto const& entry : proc->GetFilters())
        if (auto* f = dynamic_cast<FilterRecursive*>(entry.second.get())) f->SetNumStages(stages);
    } else if (kind == Filter::FIR) {
      const double taps = platform->ReadCfgDouble(s, "Size", 5.0) * rate;
      // Out of range lengths are clamped by the filter.
      const unsigned long long len =
          taps > 0.0 ? (taps < 1e18 ? static_cast<unsigned long long>(taps) : ~0ULL) : 0ULL;
      for (auto const& entry : proc->GetFilters())
        if (auto* f = dynamic_cast<FilterFIRSignal*>(entry.second.get())) f->SetFIRLength(len);
    }
    const double hiPass = platform->ReadCfgDouble(s, "HPFDef", 0.0);
    const double loPass = platform->ReadCfgDouble(s, "LPFDef", 0.0);
    const bool notch = platform->ReadCfgInt(s, "NotchDef", 0) != 0;
    proc->SetEditor(editor);
    proc->SetFilterAll(kBrainBit, hiPass, loPass, notch, true, rate);
    proc->SetFilterAll(kPolygraphicBit, hiPass, loPass, notch, true, rate);
    proc->SetZeroPhase(zeroPhase);
    if (applyEnabled) proc->SetEnable(nullptr, platform->ReadCfgInt(s, "Enabled", 0) != 0);
    const std::string xml = platform->ReadCfgStdString(s, "XML", "");
    if (!xml.empty()) LoadNamedConfig(*proc, *platform, xml);
    trace->GetProcessors().AppendProcessor(proc.release());
  }
  return true;
}
