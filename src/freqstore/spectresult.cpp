/*
 * Turns the selected intervals of a recording into averaged and per-step spectra for its sensors
 * and montage channels. ComputeFFT drives the work: it fixes the lengths m_D and m_N, allocates
 * storage, lets PlanWindows list the window starts, then loads, tapers and transforms one window
 * after another. Window spectra pile up under their step; CombineSteps afterwards adds the steps
 * into the averages, normalises both and has ProcessAllMeas derive the band measures. The order
 * matters, because the taper, the buffers and the bin counts are all sized from m_N. Channel
 * spectra are keyed by addresses inside m_montage, the object's own copy, so they live no longer
 * than that copy's contents.
 */
#include "freqstore/spectresult.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/os/folders.h"
#include "syscore/platformobject.h"
#include "syscore/progress.h"
#include "tracecore/processing/fft.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/sensors.h"

namespace freqstore {

// With an engine limited to powers of two, d = 300 gives 512. Zero is handled apart because
// NextPow2(0) is 1, which would turn an empty window into a one-point transform.
unsigned long long FFTPoints(unsigned long long d) {
  FFTEngine* engine = SPECT::GetGlobals()->GetFFTEngine();
  if (!engine) return d;
  const unsigned long long n = engine->CanDoDFT() ? d : (d ? NextPow2(d) : 0);
  // A window longer than the engine is made for computes nothing.
  return n > engine->GetMaxPoints() ? 0 : n;
}

// Doubles from 1 until n is reached, so 200 gives 256 while 256 stays 256.
unsigned long long NextPow2(unsigned long long n) {
  unsigned long long p = 1;
  while (p < n) p <<= 1;
  return p;
}

// The test for ".." applies anywhere in the name, so "a..b" is refused as well as "..".
bool IsBareWindowName(std::string const& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\") != std::string::npos) return false;
  return name.find("..") == std::string::npos;
}

bool ParseDSPWindow(unsigned char const* data, size_t size, unsigned long long n, std::vector<double>& window) {
  if (size < 4) return false;
  // Little-endian int32 count, then count IEEE-754 single-precision values.
  std::int32_t count = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[0]) | (data[1] << 8) |
                                                 (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24));
  if (count < 1 || count > 65536) return false;
  // The check at the top guarantees size >= 4, so this unsigned subtraction cannot wrap. Bytes
  // after the last value are ignored.
  if (size - 4 < static_cast<size_t>(count) * 4) return false;
  std::vector<float> values(static_cast<size_t>(count));
  std::memcpy(values.data(), data + 4, values.size() * 4);
  // The output is first touched here, after all the checks, which is what leaves the caller's
  // window intact on a failure.
  window.assign(n, 1.0);
  for (unsigned long long k = 0; k < n; ++k) {
    // Nearest-value resampling without interpolation. With count = 4 and n = 8 the rounded indices
    // run 0, 1, 1, 2, 2, 3, 3, 4; the last one lies past the table and is clamped to 3 below.
    double j = std::round(static_cast<double>(k) * count / static_cast<double>(n));
    auto idx = static_cast<long long>(j);
    if (idx > count - 1) idx = count - 1;
    window[k] = values[static_cast<size_t>(idx)];
  }
  return true;
}

bool ReadDSPWindowFile(std::string const& path, unsigned long long n, std::vector<double>& window) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // At most the header and 65536 values are read.
  std::vector<unsigned char> bytes(4 + 65536 * 4);
  // A file shorter than the buffer makes read() set the fail state, which is the normal case here.
  // The stream is therefore not tested again; gcount() gives the bytes that really arrived and
  // ParseDSPWindow decides whether they are enough.
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return ParseDSPWindow(bytes.data(), static_cast<size_t>(in.gcount()), n, window);
}

}  // namespace freqstore

char const* const SpectMacroResult::kEditionName = "QexStudio Spectra";
char const* const SpectMacroResult::kFormatTag = "QEX";
char const* const SpectMacroResult::kProgramTag = "FreqStore";
char const* const SpectMacroResult::kAuthor = "QexSuite";
char const* const SpectMacroResult::kGeneratorComment = "Spectra written by the spectral analysis library";

SpectMacroResult::SpectMacroResult() : SpectMacroResult(SpectraMacro()) {}

// The macro is copied, so changes made through GetMacro() or by ResetDSPWindow affect this
// result's macro and not the caller's object.
SpectMacroResult::SpectMacroResult(SpectraMacro const& macro)
    : QexHelper(Qex::Format::Type::Derived, Qex::Format::Link::External, Qex::Format::File::Binary,
                Qex::Format::Sort::BySample, static_cast<Qex::Format::Data::Mode>(4)),
      m_macro(std::make_unique<SpectraMacro>(macro)) {}

// The outcome of the computation is not returned from here; IsComputed() tells whether it ran to
// its end.
SpectMacroResult::SpectMacroResult(SpectraMacro const& macro, EEGFileInfoType* file, GenericGUI const* gui)
    : SpectMacroResult(macro) {
  ComputeFFT(file, gui);
}

SpectMacroResult::~SpectMacroResult() = default;

double SpectMacroResult::GetResolutionHz() const {
  return m_N ? static_cast<double>(m_dataSR) / static_cast<double>(m_N) : 0.0;
}

// Truncates to the bin at or below f. At 256 Hz and 1024 points a bin is 0.25 Hz wide, so 10.1 Hz
// gives bin 40, which GetTrueFreqFromFreq reports as 10.0 Hz. The negated comparisons also send
// NaN to bin 0. There is no upper limit, so a high f can give an index beyond the m_N / 2 stored
// bins.
unsigned long long SpectMacroResult::GetIndexFromFreq(double f) const {
  double r = GetResolutionHz();
  if (!(r > 0.0) || !(f > 0.0)) return 0;
  return static_cast<unsigned long long>(f / r);
}

// Gathers the intervals first and creates the progress window after that. The upper frequency is
// half the data rate in integer division, so 255 Hz gives 127.
bool SpectMacroResult::ComputeFFT(EEGFileInfoType* file, GenericGUI const* gui) {
  if (!file || !file->GetTIT()) return false;
  XTimeList list;
  GetEventList(file, list, gui);
  std::unique_ptr<GenericProgress> progress(
      gui ? gui->CreateProgress(gui->GetMainWindow(), false, "Processing data, please wait...") : nullptr);
  unsigned int s = file->GetTIT()->GetMemDataSR();
  return ComputeFFT(file, s / 2, list, progress.get());
}

// The maximum frequency follows the rounded-up rate: 200 Hz becomes 256, hence 128 Hz. The window
// lengths m_D and m_N are left as they were; SetFFTSeconds derives them from the new rate.
void SpectMacroResult::SetDataSR(unsigned int sr) {
  m_dataSR = sr;
  SetFFTSR(freqstore::NextPow2(sr));
}

void SpectMacroResult::SetFFTSR(unsigned long long sr) {
  m_fftSR = sr;
  m_maxFreq = static_cast<double>(sr) / 2.0;
}

// The length is the macro's, converted at the current m_dataSR, so the data rate has to be set
// before. False means that no FFT length is in place.
bool SpectMacroResult::SetFFTSeconds(double) {
  SetFFTDataSamples_(m_macro->GetDataSamples(static_cast<int>(m_dataSR)), true);
  return m_N != 0;
}

// Sets the window length and brings everything that depends on it into line. m_N has to be settled
// first, since the taper and the buffers take their size from it. Without an engine m_N keeps its
// former value. Results computed with the old length are marked as not computed by ResetData.
unsigned long long SpectMacroResult::SetFFTDataSamples_(unsigned long long d, bool) {
  m_D = d;
  if (SPECT::GetGlobals()->GetFFTEngine()) m_N = freqstore::FFTPoints(d);
  ResetData();
  ResetDSPWindow();
  for (auto& [sensor, buffer] : m_fftBuffers) buffer = Complexes(m_N);
  return m_N;
}

// Rebuilds the taper for the current m_N, so it must run again whenever that changes. When no
// taper can be loaded, all weights become 1 and the macro itself is renamed to "NONE", so that the
// name Describe prints agrees with the weights applied.
void SpectMacroResult::ResetDSPWindow() {
  m_window.assign(m_N, 1.0);
  std::string name = m_macro->GetDSPWindowStr();
  // The name comes from a macro file that may be shared: only a bare file name
  // of the program folder is opened.
  bool ok = freqstore::IsBareWindowName(name) &&
            freqstore::ReadDSPWindowFile(platform::ProgramFolder() + name + ".wnd", m_N, m_window);
  if (!ok) {
    m_window.assign(m_N, 1.0);
    m_macro->SetDSPWindowName("NONE");
  }
}

// A name the macro refuses changes nothing. An accepted one invalidates the results, as they were
// computed with another taper. True means that the macro took the name; ResetDSPWindow may still
// have replaced it by "NONE" when its file could not be read.
bool SpectMacroResult::SetDSPWindowStr(char const* name) {
  if (!m_macro->SetDSPWindowStr(name)) return false;
  ResetData();
  ResetDSPWindow();
  return true;
}

// Drops the measures and the computed state but keeps the map entries; FreeData is what removes
// those. Raising m_changes lets views that noted the old number see that their content is
// outdated.
void SpectMacroResult::ResetData() {
  for (auto& [k, s] : m_sens) s.ResetMeas();
  for (auto& [k, s] : m_chn) s.ResetMeas();
  for (auto& [step, m] : m_cartoonSens)
    for (auto& [k, s] : m) s.ResetMeas();
  for (auto& [step, m] : m_cartoonChn)
    for (auto& [k, s] : m) s.ResetMeas();
  m_domFreq.clear();
  m_domRelPow.clear();
  m_fftCount = 0;
  m_computed = false;
  ++m_changes;
  m_description = "NONE";
}

// The set drops sensors listed twice. Leftovers come out of m_sens in pointer order, which can
// differ from run to run, so the part after the first `known` entries is sorted by name; a null
// sensor counts as an empty name.
std::vector<SensorType const*> SpectMacroResult::GetSensorsInOrder() const {
  std::vector<SensorType const*> out;
  std::set<SensorType const*> listed;
  for (SensorType const* s : m_sensors)
    if (m_sens.count(s) && listed.insert(s).second) out.push_back(s);
  size_t const known = out.size();
  for (auto const& [s, spectrum] : m_sens)
    if (!listed.count(s)) out.push_back(s);
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(known), out.end(),
            [](SensorType const* a, SensorType const* b) {
              return (a ? a->GetName() : std::string()) < (b ? b->GetName() : std::string());
            });
  return out;
}

void SpectMacroResult::FreeData() {
  m_sens.clear();
  m_chn.clear();
  m_cartoonSens.clear();
  m_cartoonChn.clear();
}

void SpectMacroResult::FreeFFTData() { m_fftBuffers.clear(); }

// The keys of m_chn are addresses of channels inside m_montage. Assigning another montage would
// leave them stale, so the map is emptied before the copy. The per-step maps use the same keys;
// ComputeFFT and ReAllocData drop those by calling FreeData first. A null montage keeps the
// previous channels.
void SpectMacroResult::AllocData(std::list<SensorType const*> const& sensors, MontageType const* montage) {
  for (SensorType const* s : sensors)
    if (s) m_sens[s].SetSensor(*s);
  if (montage) {
    if (!(m_montage == *montage)) {
      m_chn.clear();
      m_montage = *montage;
    }
    for (auto it = m_montage.BeginChn(); it != m_montage.EndChn(); ++it) m_chn[&*it].SetChn(&*it);
  }
}

void SpectMacroResult::ReAllocData(std::list<SensorType const*> const& sensors, MontageType const* montage) {
  FreeData();
  AllocData(sensors, montage);
  FreeFFTData();
  AllocFFTData(sensors);
}

// Needs m_N to be set already. m_sensors keeps the order of the list, which later fixes the row
// each sensor has in the batch transform. The buffer under the null key belongs to no sensor: it
// is scratch space for channels that are transformed from montage memory.
void SpectMacroResult::AllocFFTData(std::list<SensorType const*> const& sensors) {
  if (sensors != m_sensors) {
    m_fftBuffers.clear();
    m_sensors = sensors;
  }
  for (SensorType const* s : sensors) m_fftBuffers[s] = Complexes(m_N);
  m_fftBuffers[nullptr] = Complexes(m_N);
}

void SpectMacroResult::ReAllocFFTData(std::list<SensorType const*> const& sensors) {
  FreeFFTData();
  AllocFFTData(sensors);
}

// Finds the recording's counterpart of a channel of m_montage by position, walking both montages
// in step. This is needed because GetChnData is asked with the recording's own channel, while
// `own` points into the copy. Null when the recording has no montage or the position is not
// reached.
ChnType const* SpectMacroResult::RecordingChannel(EEGFileInfoType* file, ChnType const* own) const {
  EEGTraceInfoType* tit = file->GetTIT();
  MontageType const* mtg = tit ? tit->GetMtg() : nullptr;
  if (!mtg) return nullptr;
  auto a = m_montage.BeginChn();
  for (auto b = mtg->BeginChn(); b != mtg->EndChn() && a != m_montage.EndChn(); ++a, ++b)
    if (&*a == own) return &*b;
  return nullptr;
}

// The windows of D samples in the intervals, and the step of each. An
// overlap of 100 % still steps one sample.
std::vector<SpectMacroResult::Window> SpectMacroResult::PlanWindows(EEGTraceInfoType const& tit,
                                                                    XTimeList const& intervals,
                                                                    unsigned long long D) const {
  std::vector<Window> windows;
  if (D == 0) return windows;
  const unsigned int S = tit.GetMemDataSR();
  // For D = 1000, an overlap of 75 % gives a step of 250 samples. The cap at 100 keeps the
  // unsigned subtraction from wrapping.
  unsigned long long step = D * (100 - std::min(m_macro->GetOverlapPerc(), 100u)) / 100;
  if (step == 0) step = 1;
  for (auto const& iv : intervals) {
    if (iv.GetDuration(S) < D) continue;
    unsigned long long b = tit.GetSample(iv.Begin(), Sample::Real, S);
    unsigned long long e = iv.End() ? tit.GetSample(iv.End(), Sample::Real, S) : b;
    // A window has to fit wholly inside its interval. From 0 to 2500 with D = 1000 and a step of
    // 500, the starts are 0, 500, 1000 and 1500, and a remainder shorter than D is dropped. An
    // interval without an end has e equal to b and yields no window. A negative tag is counted as
    // step 0.
    for (unsigned long long w = b; w + D <= e; w += step)
      windows.push_back(
          {static_cast<unsigned int>(w), static_cast<unsigned long long>(std::max(0, iv.GetTag1()))});
  }
  return windows;
}

// The steps' spectra into the averaged ones (a channel of `mirrored` taking
// its sensor's), all normalised, and their measures.
void SpectMacroResult::CombineSteps(std::set<unsigned long long> const& steps,
                                    std::set<ChnType const*> const& mirrored) {
  // Steps that received no window hold no spectra.
  for (auto it = m_cartoonSens.begin(); it != m_cartoonSens.end();)
    it = steps.count(it->first) ? std::next(it) : m_cartoonSens.erase(it);
  for (auto it = m_cartoonChn.begin(); it != m_cartoonChn.end();)
    it = steps.count(it->first) ? std::next(it) : m_cartoonChn.erase(it);

  // The mirrored channels were skipped while the windows ran, so they take their sensor's sums
  // here. This has to come before the steps are added up, or those channels would be missing from
  // the averages.
  for (auto& [step, m] : m_cartoonChn)
    for (ChnType const* chn : mirrored) {
      auto sens = m_cartoonSens[step].find(chn->GetSensorPos());
      if (sens != m_cartoonSens[step].end()) m[chn].Append(sens->second);
    }
  // The averages are built from the steps' sums as accumulated, so the appending has to be
  // finished before Normalize runs on any of them.
  for (auto& [step, m] : m_cartoonSens)
    for (auto& [k, s] : m) m_sens[k].Append(s);
  for (auto& [step, m] : m_cartoonChn)
    for (auto& [k, s] : m) m_chn[k].Append(s);

  for (auto& [k, s] : m_sens) s.Normalize();
  for (auto& [k, s] : m_chn) s.Normalize();
  for (auto& [step, m] : m_cartoonSens)
    for (auto& [k, s] : m) s.Normalize();
  for (auto& [step, m] : m_cartoonChn)
    for (auto& [k, s] : m) s.Normalize();
  // The measures are taken from the normalised spectra, so this comes last.
  ProcessAllMeas();
}

// The description of the computed spectra: the span of the intervals up to
// the end of the window starting at `lastStart`, the window and the overlap.
void SpectMacroResult::Describe(EEGTraceInfoType const& tit, unsigned long long D, unsigned int lastStart,
                                bool cancelled) {
  const unsigned int S = tit.GetMemDataSR();
  char buf[256];
  if (m_intervals.empty()) {
    std::snprintf(buf, sizeof buf, "Empty Selection");
  } else {
    // Both ends on the recording's clock, as the windows' labels read: an
    // interval's own time would print its span from the recording's start.
    XTime const* begin = m_intervals.begin()->Begin();
    const unsigned int firstSample = begin ? tit.GetSample(begin, Sample::Real, S) : 0;
    std::string first = tit.GetTimeStrFromSmpl(Sample::Real, S, firstSample, XTime::dtTimeMs, 0);
    std::string last =
        tit.GetTimeStrFromSmpl(Sample::Real, S, static_cast<unsigned int>(lastStart + D), XTime::dtTimeMs, 0);
    // The dotted form marks a span that was not covered in one piece: several intervals, or a run
    // that was cancelled.
    char const* form = (m_intervals.size() > 1 || cancelled)
                           ? "[%s . . . %s] (Window: %s - Overlap: %d%%) (%d FFTs)"
                           : "[%s - %s] (Window: %s - Overlap: %d%%) (%d FFTs)";
    std::snprintf(buf, sizeof buf, form, first.c_str(), last.c_str(), m_macro->GetDSPWindowName(),
                  static_cast<int>(m_macro->GetOverlapPerc()), static_cast<int>(m_fftCount));
  }
  m_description = buf;
}

// The window's spectra of the montage's channels, into the step's: from
// their sensors' spectra, or `transform`ed from the montage memory for a
// channel computed rather than read. A channel without a reference is
// noted in `mirrored`: its spectrum is its sensor's.
void SpectMacroResult::AddChannels(
    EEGFileInfoType* file, unsigned long long step, std::set<ChnType const*>& mirrored,
    std::function<void(std::valarray<float> const*, Complexes&)> const& transform) {
  auto& cartoonChn = m_cartoonChn[step];
  for (auto it = m_montage.BeginChn(); it != m_montage.EndChn(); ++it) {
    ChnType const* chn = &*it;
    SpectrumChn& c = cartoonChn[chn];
    // The first window of a step finds a fresh entry and sizes it; later windows of the same step
    // add to it.
    if (!c.GetChn()) {
      c.SetChn(chn);
      c.ReSize(m_N / 2);
    }
    SensorType const* a = chn->GetSensorPos();
    SensorType const* b = chn->GetSensorNeg();
    auto ia = a && a->IsSignal() ? m_fftBuffers.find(a) : m_fftBuffers.end();
    if (ia != m_fftBuffers.end() && a) {
      auto ib = b && b->IsSignal() ? m_fftBuffers.find(b) : m_fftBuffers.end();
      // A reference that is no signal sensor, or has no buffer, counts as no reference, which puts
      // the channel among the mirrored ones.
      std::complex<double> const* ref = ib != m_fftBuffers.end() && ib->first ? &ib->second[0] : nullptr;
      // Without a reference the channel's spectrum is its sensor's, taken over
      // when the steps are combined.
      if (ref)
        c.ProcessFFTData(ia->second, ref);
      else
        mirrored.insert(chn);
    } else {
      // A channel computed rather than read: its samples are in the montage memory.
      ChnType const* rec = RecordingChannel(file, chn);
      Complexes& buf = m_fftBuffers[nullptr];
      // Both the null-key buffer and the first sample row are overwritten here. That does no harm
      // because the sensors' spectra of this window already sit in their own buffers, and the
      // result is consumed on the next line. Without a counterpart in the recording the input is
      // null and the spectrum comes from zeros.
      transform(rec ? file->GetTIT()->GetChnData(rec) : nullptr, buf);
      c.ProcessFFTData(buf, nullptr);
    }
  }
}

bool SpectMacroResult::ComputeFFT(EEGFileInfoType* file, double maxFreq, XTimeList const& intervals,
                                  GenericProgress* progress) {
  EEGTraceInfoType* tit = file ? file->GetTIT() : nullptr;
  if (!tit) return false;
  // The progress box runs events meanwhile: views see the computation is under way.
  m_computing = true;
  // Clears the flag on every way out of the function, an exception included.
  struct Computing {
    bool& on;
    ~Computing() { on = false; }
  } computing{m_computing};
  if (progress) progress->ShowModal();
  unsigned int S = tit->GetMemDataSR();
  m_dataSR = S;
  m_fftSR = freqstore::NextPow2(S);
  // Must precede AllocFFTData below, which sizes the buffers from the m_N set here.
  SetFFTDataSamples_(m_macro->GetDataSamples(static_cast<int>(S)), true);
  unsigned long long const N = m_N;
  // Without an FFT length D becomes 0 as well, so PlanWindows returns nothing and the loop never
  // indexes the empty buffers.
  unsigned long long const D = N ? m_D : 0;

  std::list<SensorType const*> sensors;
  tit->GetSignalsList(sensors, Sensor::All);
  FreeData();
  AllocData(sensors, tit->GetMtg());
  FreeFFTData();
  AllocFFTData(sensors);
  ResetData();
  m_labels.clear();

  TmpTraceCursorType keep(file);
  m_computed = false;
  m_numSteps = 0;
  m_intervals = intervals;
  m_maxFreq = maxFreq;

  // Window starts and their steps.
  const std::vector<Window> windows = PlanWindows(*tit, intervals, D);

  for (auto& [s, spect] : m_sens) spect.ReSize(N / 2);
  for (auto& [c, spect] : m_chn) spect.ReSize(N / 2);
  FFTEngine* engine = SPECT::GetGlobals()->GetFFTEngine();
  std::set<unsigned long long> steps;
  std::set<ChnType const*> mirrored;
  bool cancelled = false;
  unsigned int stopStart = 0;

  // Samples are read in blocks of several windows, so that overlapping
  // windows are read once and the recording's load runs less often.
  unsigned long long const blockMax = std::max<unsigned long long>(D, std::min<unsigned long long>(16 * D, 1 << 16));
  // -1 means that no block is loaded yet. A block is 16000 samples for D = 1000, is capped at
  // 65536 for D = 8192, and is a single window for D = 100000.
  long long blockStart = -1;
  unsigned long long offset = 0;

  // Fills a row of N values with tapered samples, zero-padded.
  auto fill = [&](std::valarray<float> const* x, double* out) {
    // Missing samples count as zeros: a null source gives a row of zeros, and a block that ends
    // early fills just part of it. With D = 300 and N = 512 the last 212 values are padding.
    // `offset` is captured by reference and must be set for the window before this runs.
    unsigned long long const have = x && x->size() > offset ? std::min<unsigned long long>(D, x->size() - offset) : 0;
    // A stored recording's memory is read linearly (GetCircSmpl is the identity).
    float const* in = have ? &(*x)[tit->GetCircSmpl(static_cast<unsigned int>(offset))] : nullptr;
    double const* w = m_window.data();
    for (unsigned long long k = 0; k < have; ++k) out[k] = in[k] * w[k];
    std::fill(out + have, out + N, 0.0);
  };
  // The sensors of a window are transformed together, a row each; only the
  // bins below N / 2 are accumulated.
  std::vector<double> rows(N * std::max<size_t>(m_sensors.size(), 1));
  // These pointers are taken once and reused for all windows, so neither `rows` nor the sensors'
  // buffers may be resized until the loop has ended.
  std::vector<double const*> rowPtrs;
  std::vector<std::complex<double>*> spectra;
  for (SensorType const* s : m_sensors) {
    Complexes& buf = m_fftBuffers[s];
    if (buf.size() < N) buf.resize(N);
    rowPtrs.push_back(rows.data() + N * rowPtrs.size());
    spectra.push_back(N ? &buf[0] : nullptr);
  }
  // One row, for a channel computed rather than read.
  auto transform = [&](std::valarray<float> const* x, Complexes& buf) {
    // Borrows the first sensor's row, which is free again once the sensors of the window are
    // transformed and is refilled for the next window.
    fill(x, rows.data());
    double const* row = rows.data();
    std::complex<double>* spectrum = &buf[0];
    if (engine) engine->RealFFT(&row, &spectrum, 1, N);
  };

  // A sensor's windows of one step are summed apart, in rows the loop over
  // the bins runs through in vectors, and go to the step's spectrum when the
  // step changes and at the end.
  std::vector<SpectrumSums> sums(m_sensors.size());
  for (SpectrumSums& sum : sums) sum.Reset(N / 2);
  unsigned long long sumsStep = windows.empty() ? 0 : windows.front().step;
  auto flushSums = [&] {
    // Each window is added to all the sums alike, so the first one speaks for the rest.
    if (sums.empty() || sums.front().Windows() == 0) return;
    auto& cartoonSens = m_cartoonSens[sumsStep];
    size_t r = 0;
    for (SensorType const* s : m_sensors) {
      SpectrumSens& c = cartoonSens[s];
      // A step can come back after another one in between; its entry then exists already and the
      // new sums are added to it instead of it being set up again.
      if (!c.GetSensor()) {
        c.SetSensor(*s);
        c.ReSize(N / 2);
      }
      c.Append(sums[r]);
      sums[r++].Reset(N / 2);
    }
  };

  for (Window const& w : windows) {
    // Reloads unless the whole window lies in the loaded block; a start before the block, as with
    // intervals out of order, also reloads. With D = 1000, a step of 500 and 16000 samples loaded
    // from 0, the starts 0 to 15000 share one load. The window at 15500 would end at 16500, so it
    // begins the next block.
    if (blockStart < 0 || w.start < blockStart || static_cast<long long>(w.start + D) > blockStart + static_cast<long long>(tit->m_nLoadedSmpl)) {
      tit->m_nViewStartSmpl = static_cast<int>(w.start);
      tit->m_nViewLenSmpl = static_cast<unsigned int>(blockMax);
      file->LoadData();
      blockStart = w.start;
    }
    offset = w.start - static_cast<unsigned long long>(blockStart);
    if (progress) {
      progress->UpdateProgress(m_fftCount, static_cast<unsigned long>(windows.size()));
      // Checked before the window is transformed, so the window at stopStart is not counted. The
      // windows done so far are still combined below.
      if (progress->HasUserCancelled()) {
        cancelled = true;
        stopStart = w.start;
        break;
      }
    }
    if (N > 0 && engine) {
      size_t r = 0;
      for (SensorType const* s : m_sensors) fill(&s->Signal(), rows.data() + N * r++);
      engine->RealFFT(rowPtrs.data(), spectra.data(), spectra.size(), N);
    }
    // Windows accumulate into the spectra of their step only; the averaged
    // spectra are the sums of the steps' (below).
    if (sumsStep != w.step) {
      // The sums still belong to the previous step, so they are stored under it before sumsStep
      // moves on.
      flushSums();
      sumsStep = w.step;
    }
    for (size_t r = 0; r < m_sensors.size(); ++r) sums[r].Add(N ? spectra[r] : nullptr);
    // Reads this window's sensor spectra from m_fftBuffers, so it has to follow the batch
    // transform and come before the next window overwrites them.
    AddChannels(file, w.step, mirrored, transform);
    steps.insert(w.step);
    ++m_fftCount;
    m_labels.push_back(tit->GetTimeStrFromSmpl(Sample::Real, S, w.start, XTime::dtTimeMs, 0) + " - " +
                       tit->GetTimeStrFromSmpl(Sample::Real, S, static_cast<unsigned int>(w.start + D),
                                               XTime::dtTimeMs, 0));
  }
  // The last step has no successor to trigger its flush. CombineSteps needs these sums, for the
  // averages and for the mirrored channels.
  flushSums();
  CombineSteps(steps, mirrored);

  Describe(*tit, D, cancelled ? stopStart : (windows.empty() ? 0 : windows.back().start), cancelled);
  m_numSteps = static_cast<unsigned int>(steps.size());
  // A cancelled run also returns true, yet leaves m_computed false, so callers have to ask
  // IsComputed(), and IsRecomputingNeeded will request a new run.
  m_computed = !cancelled;
  ++m_changes;
  return true;
}

void SpectMacroResult::ProcessAllMeas() {
  SPECT::Globals const* g = SPECT::GetGlobals();
  double r = GetResolutionHz();
  double nyq = m_dataSR * 0.5;
  // The total band is cut at half the data rate: at 100 Hz, an upper limit of 70 Hz becomes 50.
  double lo = std::min(nyq, g->GetTotalBandLo());
  double hi = std::min(nyq, g->GetTotalBandHi());
  auto all = [&](SpectrumSingle& s) {
    s.ResetMeas();
    s.ComputeTotalPower(r, lo, hi);
    for (unsigned int b = 0; b < SPECT::kNumBands; ++b) s.ComputeMeasure(b, r, g->GetBand(b).lo, g->GetBand(b).hi);
  };
  for (auto& [k, s] : m_sens) all(s);
  for (auto& [k, s] : m_chn) all(s);
  for (auto& [step, m] : m_cartoonSens)
    for (auto& [k, s] : m) all(s);
  for (auto& [step, m] : m_cartoonChn) {
    for (auto& [k, s] : m) {
      s.ResetMeas();
      s.ComputeTotalPower(r, lo, hi);
      // Measure slot 0 is borrowed to find the peak over the total band, which gives the step's
      // dominant frequency and its relative power. The call of all(s) afterwards resets the
      // measures and fills slot 0 with its regular band again, so the order of these lines
      // matters. The map runs through the steps in ascending order, and the values are appended in
      // that order.
      s.ComputeMeasure(0, r, lo, hi);
      m_domFreq[k].push_back(s.GetMeasure(0, SPECT::Meas::PeakFreq));
      m_domRelPow[k].push_back(s.GetMeasure(0, SPECT::Meas::PeakRelPow));
      all(s);
    }
  }
}

bool SpectMacroResult::IsRecomputingNeeded(MontageType const& montage, XTimeList const& intervals, double maxFreq) {
  if (!m_computed) return true;
  // An empty selection leaves the finished spectra standing, even when the montage differs.
  if (intervals.empty()) return false;
  if (!(montage == m_montage) || !(intervals == m_intervals)) return true;
  // The window length in samples, not in seconds: data rates that are not
  // powers of two would otherwise always differ.
  if (m_D != m_macro->GetDataSamples(static_cast<int>(m_dataSR))) return true;
  if (maxFreq != m_maxFreq) {
    m_maxFreq = maxFreq;
    ProcessAllMeas();
  }
  return false;
}

std::string SpectMacroResult::GetName() const { return m_macro ? m_macro->GetName() : "No Macro"; }

void SpectMacroResult::GetShortInfo(std::ostringstream& out) const { m_macro->GetShortDescrStr(out); }

void SpectMacroResult::GetLongInfo(std::ostringstream& out) const {
  m_macro->GetLongDescrStr(out);
  out << "FFT Count: " << m_fftCount << "\n";
}

void SpectMacroResult::GetProcDataString(char* buf, int size) const {
  if (!buf || size <= 0) return;
  // `size` includes the terminator, so a buffer of 10 receives at most 9 characters.
  size_t n = std::min<size_t>({static_cast<size_t>(size - 1), 256, m_description.size()});
  std::memcpy(buf, m_description.data(), n);
  buf[n] = 0;
}

// The pointer leads into m_sens and is valid until the spectra are freed, which each new
// ComputeFFT on a recording does.
SpectrumSens const* SpectMacroResult::GetSpectrum(SensorType const* sensor) const {
  auto it = m_sens.find(sensor);
  return it == m_sens.end() ? nullptr : &it->second;
}

// The address matches when the channel comes from this result's own montage. A channel of another
// montage object is compared by content in the slower scan.
SpectrumChn const* SpectMacroResult::FindChn(ChnSpectra const& map, ChnType const* channel) const {
  if (!channel) return nullptr;
  auto it = map.find(channel);
  if (it != map.end()) return &it->second;
  for (auto const& [k, s] : map)
    if (k && k->IsEqualTo(channel)) return &s;
  return nullptr;
}

SpectrumChn const* SpectMacroResult::GetSpectrum(ChnType const* channel) const { return FindChn(m_chn, channel); }

SpectrumSens const* SpectMacroResult::GetSpeCartoon(unsigned long long step, SensorType const* sensor) const {
  auto it = m_cartoonSens.find(step);
  if (it == m_cartoonSens.end()) return nullptr;
  auto s = it->second.find(sensor);
  return s == it->second.end() ? nullptr : &s->second;
}

SpectrumChn const* SpectMacroResult::GetSpeCartoon(unsigned long long step, ChnType const* channel) const {
  auto it = m_cartoonChn.find(step);
  return it == m_cartoonChn.end() ? nullptr : FindChn(it->second, channel);
}

// On an error code `out` is left untouched. A step within range that has no spectrum for the
// channel gives m_N / 2 zeros and still returns 0.
int SpectMacroResult::GetSpeCartoon(std::vector<double>& out, unsigned long long step, ChnType const* channel) const {
  if (!channel) return -10;
  if (step >= GetSpeCartoonChnLen()) return -20;
  out.assign(m_N / 2, 0.0);
  if (SpectrumChn const* s = GetSpeCartoon(step, channel))
    for (unsigned long long i = 0; i < out.size() && i < s->Data().size(); ++i) out[i] = s->GetValue(i);
  return 0;
}

// Looks up by address alone, without the comparison by content that FindChn adds, so the channel
// has to come from GetMontage().
std::vector<double> const* SpectMacroResult::GetDominantFreq(ChnType const* channel) const {
  auto it = m_domFreq.find(channel);
  return it == m_domFreq.end() ? nullptr : &it->second;
}

std::vector<double> const* SpectMacroResult::GetDominantRelPow(ChnType const* channel) const {
  auto it = m_domRelPow.find(channel);
  return it == m_domRelPow.end() ? nullptr : &it->second;
}

// Works on a clone, so t stays unchanged. With t at 10 s and interval ends at 5, 20 and 15 s the
// result is 20 s; intervals without an end are passed over.
XTime* SpectMacroResult::GetNextSelectionStart(XTime const* t) const {
  if (!t) return nullptr;
  XTime* out = t->Clone();
  for (auto const& iv : m_intervals)
    if (iv.End() && iv.End()->IsGreaterThan(out)) out->Set(iv.End());
  return out;
}
