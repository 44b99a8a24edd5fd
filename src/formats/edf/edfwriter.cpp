// Writing EDF and EDF+C: records of 16-bit samples at the memory rate of the
// trace information given to the object, one second long, or as long as the
// recording's length needs to be a whole number of records (a 7.9 s recording
// at 1000 Hz gets records of 0.79 s; see edffields::ChooseRecord). Only where
// no record duration fits is the last record padded with zeros, by the
// record that pads fewest, and the log says so. EDF+ adds an "EDF
// Annotations" signal holding the events as TALs, one block a record, sized
// from the events so that none is lost.
//
// Each signal's scaling is chosen from the data written, so that no
// resolution is lost: a signal whose values all lie on its source's grid
// (offset + k x gain) and fit 16 bits there keeps that grid exactly (digital
// -32768 .. 32767); any other gets the symmetric physical range of its
// largest magnitude over digital -32767 .. 32767. Zero then falls on a whole
// digital value (0) whenever the grid passes through it. A range beyond
// eight digits (a 32-bit state) is stated in exponent form ("4.295e+9"); a
// signal whose grid steps 16 bits cannot all hold is held in coarser steps,
// and the finished file's notes say which and how coarse
// (tracecore::WriteNotes). A signal read from an EDF file keeps the label the
// file gave it, its type word included ("EEG Fp1"). The records are
// therefore spooled as floats while the pages come and converted when the
// file is finished. A signal without a unit is written "uV" when its type is
// a voltage one (the suite's voltages are in microvolts); one of no known
// type (a sleep recording's "Event marker") keeps its blank dimension, and
// its values are written as they are.
//
// The file is written to a temporary file beside the target and replaces it
// only when it is finished (FileClose or destruction): an aborted write never
// leaves a half-written file in the place of a good one.

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <utility>

#include "formats/common/cutshort.h"
#include "formats/common/edffields.h"
#include "formats/common/edftal.h"
#include "formats/common/markers.h"
#include "formats/common/spotsofstates.h"
#include "formats/common/units.h"
#include "formats/edf/edffileinfo.h"
#include "platform/os/atomicfile.h"
#include "platform/os/numconv.h"
#include "syscore/errors.h"
#include "tracecore/processing/workers.h"
#include "tracecore/recording/openfailure.h"
#include "vectorkernels/finiterange.h"

namespace {

// Seconds from `origin` to `t`, counted at the resolution of `t`.
double SecondsFrom(XTime const& t, XTime const& origin) {
  const unsigned int resolution = t.GetResolutionSR() ? t.GetResolutionSR() : 1;
  auto const* wide = dynamic_cast<XTTime<long long> const*>(&t);
  const long long ticks =
      wide ? wide->GetSamplesFrom64(&origin, resolution) : t.GetSamplesFrom(&origin, resolution);
  return static_cast<double>(ticks) / resolution;
}

using edffields::AsciiUnits;
using edffields::FitNumber;
using edffields::FitOutward;
using edffields::PutField;
using edffields::ValueOf;

constexpr int kDigitalMin = -32768;
constexpr int kDigitalMax = 32767;
constexpr long long kMinAnnotationSamples = 128;

std::string Blanked(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

// EDF+'s sex subfield: "M", "F" or "X" (not known).
char const* SexCode(char const* gender) {
  const std::string g = qexdrv::edf::TrimField(gender ? gender : "");
  if (strcasecmp(g.c_str(), "M") == 0 || strcasecmp(g.c_str(), "male") == 0) return "M";
  if (strcasecmp(g.c_str(), "F") == 0 || strcasecmp(g.c_str(), "female") == 0) return "F";
  return "X";
}

// The label a sensor is written with: an EDF signal's as its file gives it
// (its type word included, "EEG Fp1"), unless the sensor has been renamed
// since; any other sensor's name.
std::string Label(SensorType const& sensor) {
  auto const* edf = dynamic_cast<EDFSensorType const*>(&sensor);
  if (edf && !edf->GetFileLabel().empty() &&
      qexdrv::edf::SensorNameOfLabel(edf->GetFileLabel()) == sensor.GetName())
    return edf->GetFileLabel();
  return sensor.GetName();
}

// The grid and range of the values one signal received.
struct SignalStats {
  double gain = 0, offset = 0;  // the source's grid
  bool onGrid = true;
  bool any = false;          // a finite value was written
  double low = 0, high = 0;  // of the finite values
};

// Physical and digital range texts of one signal (see the file's comment).
struct Scaling {
  std::string physMin, physMax;
  int digMin = kDigitalMin, digMax = kDigitalMax;
  bool grid = false;  // the source's grid, on which the values lie
  // Values of the suite's unit (µV) a unit of the texts: a voltage too large
  // for the field in µV is written in mV or V.
  double perUnit = 1;
  char const* unit = nullptr;  // the unit text then
};

// Whether the text states `value` to a millionth of `step`.
bool States(std::string const& text, double value, double step) {
  return std::fabs(ValueOf(text) - value) <= std::fabs(step) * 1e-6;
}

// The source's grid offset + k x gain, written in units of `perUnit` µV:
// physical limits offset + j x gain that the field states exactly, about the
// values' k range, at most 65535 steps apart. Digital value k where that fits
// (zero stays whole), else k shifted so that the lower limit is -32768.
bool GridScaling(SignalStats const& s, double perUnit, Scaling& out) {
  const double g = std::fabs(s.gain);
  if (!(s.any && s.onGrid && g > 0 && std::isfinite(g) && std::isfinite(s.offset))) return false;
  const long long lo = std::llround((s.low - s.offset) / g), hi = std::llround((s.high - s.offset) / g);
  constexpr long long kSpan = kDigitalMax - kDigitalMin;
  if (hi - lo > kSpan) return false;
  const double a = s.offset / perUnit, step = g / perUnit;
  auto stated = [&](long long j, std::string& text) {
    const double x = a + static_cast<double>(j) * step;
    // No field states more than seven decimals: a quick test first.
    if (std::fabs(x - std::round(x * 1e7) / 1e7) > step * 1e-6) return false;
    text = FitNumber(x);
    return States(text, x, step);
  };
  std::string low, high;
  if (lo >= kDigitalMin && hi <= kDigitalMax && stated(kDigitalMin, low) && stated(kDigitalMax, high)) {
    out = {low, high, kDigitalMin, kDigitalMax, true};
    return true;
  }
  // A limit the field states within a few thousand steps of the values, as
  // a round grid value always is; none for a grid the field cannot state.
  constexpr long long kTries = 4096;
  long long jMin = lo + 1;
  for (long long j = lo; j >= hi - kSpan && j > lo - kTries; --j)
    if (stated(j, low)) {
      jMin = j;
      break;
    }
  if (jMin > lo) return false;
  long long jMax = hi - 1;
  for (long long j = hi; j <= jMin + kSpan && j < hi + kTries; ++j)
    if (stated(j, high)) {
      jMax = j;
      break;
    }
  if (jMax < hi || !(ValueOf(high) > ValueOf(low))) return false;
  const long long shift = jMin >= kDigitalMin && jMax <= kDigitalMax ? 0 : kDigitalMin - jMin;
  out = {low, high, static_cast<int>(jMin + shift), static_cast<int>(jMax + shift), true};
  return true;
}

// The values' own range or the symmetric one, written in units of `perUnit`
// µV; false when the field cannot hold it.
bool RangeScaling(SignalStats const& s, double dynMin, double dynMax, double perUnit, Scaling& out) {
  const double low = s.low / perUnit, high = s.high / perUnit;
  // Values all on one side of zero: their own range (zero, outside it, need
  // not be whole), also about one value the field cannot state exactly.
  if (s.any && (low > 0 || high < 0)) {
    Scaling span{FitOutward(low, false), FitOutward(high, true)};
    if (ValueOf(span.physMax) > ValueOf(span.physMin) && ValueOf(span.physMin) <= low &&
        ValueOf(span.physMax) >= high) {
      out = span;
      return true;
    }
  }
  double m = s.any ? std::max(std::fabs(low), std::fabs(high)) : 0;
  // No data (or only zeros): the sensor's dynamic range.
  if (!(m > 0) || !std::isfinite(m)) m = std::max(std::fabs(dynMin), std::fabs(dynMax)) / perUnit;
  // A range of nothing stores a sample unit-for-unit around zero.
  if (!(m > 0) || !std::isfinite(m)) m = 0.5;
  // Symmetric about zero, so that zero is digital 0; the negative text is
  // the longer one, so it decides the precision.
  const std::string magnitude = FitOutward(-m, false).substr(1);
  if (!(ValueOf(magnitude) > 0) || ValueOf(magnitude) < m) return false;
  out = {"-" + magnitude, magnitude, -kDigitalMax, kDigitalMax};
  return true;
}

// The scaling of one signal: the source's grid kept exactly where the field
// can state it, else the values' range, in which every value lies within
// half a step of its source. A voltage (in µV) that the field cannot hold so
// is written in mV, then V.
Scaling ChooseScaling(SignalStats const& s, double dynMin, double dynMax, bool microvolts) {
  struct Unit {
    double perUnit;
    char const* text;
  };
  static constexpr Unit kUnits[] = {{1, nullptr}, {1e3, "mV"}, {1e6, "V"}};
  const size_t units = microvolts ? std::size(kUnits) : 1;
  Scaling out;
  for (size_t u = 0; u < units; ++u)
    if (GridScaling(s, kUnits[u].perUnit, out)) {
      out.perUnit = kUnits[u].perUnit;
      out.unit = kUnits[u].text;
      return out;
    }
  for (size_t u = 0; u < units; ++u)
    if (RangeScaling(s, dynMin, dynMax, kUnits[u].perUnit, out)) {
      out.perUnit = kUnits[u].perUnit;
      out.unit = kUnits[u].text;
      return out;
    }
  // Beyond what the field holds in any unit: its widest range.
  return {"-9999999", "99999999", -kDigitalMax, kDigitalMax};
}

// Adding and removing 1.5 x 2^52 rounds a double of magnitude below 2^51 to
// the nearest whole number (ties to even) in the default rounding, on whole
// vectors.
constexpr double kRound = 6755399441055744.0;

// Whether every value lies within the tolerance of the grid offset + k x
// gain. The quotient of each is taken as a product with the inverse gain,
// which differs from it by a few units of its last place (of k); a value is
// clearly on the grid when its distance from it is below the tolerance by far
// more than that, and only the others are divided to decide.
bool OnGrid(float const* in, size_t n, double offset, double gain) {
  // Float values of offset + k x gain: an error of about 1e-7 of |offset| +
  // |k| x gain, so a tolerance of a millionth of |offset / gain| + |k| (and
  // of a step). A fixed part of a thousandth of a step would take values far
  // finer than the gain for the grid: head-coil positions of a few tenths of
  // a millimetre on a grid of 1 m would be written as 0.
  const double base = 1e-6 * (1.0 + std::fabs(offset / gain));
  auto exact = [base, offset, gain](double v) {
    const double k = (v - offset) / gain;
    return !(std::fabs(k - std::round(k)) > base + std::fabs(k) * 1e-6);
  };
  // The tolerance base + |k| x 1e-6, less a margin of 2e-9 + |k| x 2e-12.
  const double near = base - 2e-9;
  constexpr double kPer = 1e-6 - 2e-12;
  const double inverse = 1.0 / gain;
  constexpr size_t kBlock = 256;
  // 0 for a value clearly on the grid, 1 for one to decide by division: a
  // select between doubles, then the bits of all, keep both loops on vectors.
  // (Beyond 2^51, where adding 1.5 x 2^52 no longer rounds, every finite
  // quotient is within the tolerance, which exceeds 1/2 from 5e5 on; one
  // that is not a number is divided.)
  double unsure[kBlock];
  for (size_t at = 0; at < n; at += kBlock) {
    const size_t count = std::min(n - at, kBlock);
    float const* x = in + at;
    for (size_t i = 0; i < count; ++i) {
      const double k = (static_cast<double>(x[i]) - offset) * inverse;
      const double off = std::fabs(k - ((k + kRound) - kRound));
      unsure[i] = off < near + std::fabs(k) * kPer ? 0.0 : 1.0;
    }
    uint64_t any = 0;
    for (size_t i = 0; i < count; ++i) {
      uint64_t bits;
      std::memcpy(&bits, unsure + i, sizeof bits);
      any |= bits;
    }
    if (any == 0) continue;
    for (size_t i = 0; i < count; ++i)
      if (!exact(x[i])) return false;
  }
  return true;
}

// Adds n values to the range and grid of the values a signal received.
void Observe(SignalStats& st, float const* in, size_t n) {
  // The range of the finite values first, then (while the signal is still on
  // its grid) the grid of each.
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  if (!vectorkernels::FiniteRange(in, n, lo, hi)) {
    st.onGrid = false;
    lo = std::numeric_limits<float>::infinity();
    hi = -lo;
    for (size_t i = 0; i < n; ++i) {
      const float v = in[i];
      if (!std::isfinite(v)) continue;
      lo = v < lo ? v : lo;
      hi = hi < v ? v : hi;
    }
  }
  if (lo <= hi) {
    st.low = st.any ? std::min<double>(st.low, lo) : lo;
    st.high = st.any ? std::max<double>(st.high, hi) : hi;
    st.any = true;
  }
  // Only a signal of finite values is still on its grid here.
  if (st.onGrid && st.gain != 0 && !OnGrid(in, n, st.offset, st.gain)) st.onGrid = false;
}

// Channel samples from which the records of a page, or a survey of its
// sensors, are shared among threads.
constexpr size_t kThreadedSamples = size_t{1} << 16;
// Signals one thread encodes at a time.
constexpr size_t kSignalsAnItem = 8;
// Records are encoded and written this many bytes at a time at most.
constexpr size_t kBatchBytes = size_t{8} << 20;

// The digital value of one scaled value q = (x - a) x inverse: its nearest
// whole number (rounded half away from zero, as std::round of the quotient
// (x - a) / by) plus lo, placed in lo .. hi; not a number stores 0.
int16_t Digital(float x, double a, double by, double inverse, double lo, double hi) {
  const double q = (static_cast<double>(x) - a) * inverse;
  const double t = (q + kRound) - kRound;
  // The product is within a millionth of the quotient: rounded to the
  // nearest, unless it is that close to a half (or too large to round so).
  if (std::fabs(std::fabs(q - t) - 0.5) > 1e-6 && std::fabs(q) < 1e9) {
    const double v = t + lo;
    return static_cast<int16_t>(v < lo ? lo : v > hi ? hi : v);
  }
  // Only a value that close to a half is divided to decide its side.
  double r;
  if (std::fabs(q) < 1e9) {
    const long long whole = static_cast<long long>(q);
    const double f = q - static_cast<double>(whole);
    if (std::fabs(std::fabs(f) - 0.5) > 1e-6)
      r = static_cast<double>(whole + (f > 0.5) - (f < -0.5));
    else
      r = std::round((x - a) / by);
  } else {
    r = std::round((x - a) / by);
  }
  const double d = r + lo;
  // NaN stores 0; beyond the range, its ends.
  return std::isnan(d) ? int16_t(0) : static_cast<int16_t>(std::clamp(d, lo, hi));
}

// A 16-bit value as two bytes, the low one first.
inline void PutLittle16(unsigned char* o, int16_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(o, &v, sizeof v);
  } else {
    const uint16_t u = static_cast<uint16_t>(v);
    o[0] = static_cast<unsigned char>(u & 0xFF);
    o[1] = static_cast<unsigned char>(u >> 8);
  }
}

// Encodes n values as EncodeSignal does, the scaled values first computed in
// Real on whole vectors: q' = (x - a) x inverse, within E = (|x| + |a|) x
// margin of the exact one, rounded to the nearest whole number by adding
// and removing `round` (1.5 x 2^p for a p-bit mantissa). Where q' is farther
// than E + 1e-6 from a half and below `limit`, that whole number is the
// digital value's; any other value is marked and taken by Digital.
template <typename Real, typename Bits>
void EncodeOnVectors(float const* in, size_t n, double a, double by, double lo, double hi, double margin,
                     Real round, Real limit, unsigned char* out) {
  static_assert(sizeof(Real) == sizeof(Bits));
  const double inverse = 1.0 / by;
  const Real aR = static_cast<Real>(a), inverseR = static_cast<Real>(inverse),
             marginR = static_cast<Real>(margin);
  const Real magnitudeA = std::fabs(aR), loR = static_cast<Real>(lo), hiR = static_cast<Real>(hi);
  constexpr size_t kChunk = 256;
  Real unsure[kChunk];
  for (size_t at = 0; at < n; at += kChunk) {
    const size_t count = std::min(n - at, kChunk);
    float const* x = in + at;
    unsigned char* o = out + 2 * at;
    for (size_t i = 0; i < count; ++i) {
      const Real xi = static_cast<Real>(x[i]);
      const Real q = (xi - aR) * inverseR;
      const Real t = (q + round) - round;
      const Real half = std::fabs(std::fabs(q - t) - Real(0.5));
      const Real error = (std::fabs(xi) + magnitudeA) * marginR + Real(1e-6);
      Real v = t + loR;
      v = v < loR ? loR : v;
      v = v > hiR ? hiR : v;
      const Real mark = half > error ? Real(0) : Real(1);
      unsure[i] = std::fabs(q) < limit ? mark : Real(1);
      v = unsure[i] == Real(0) ? v : Real(0);
      PutLittle16(o + 2 * i, static_cast<int16_t>(static_cast<int32_t>(v)));
    }
    Bits any = 0;
    for (size_t i = 0; i < count; ++i) {
      Bits bits;
      std::memcpy(&bits, unsure + i, sizeof bits);
      any |= bits;
    }
    for (size_t i = 0; any != 0 && i < count; ++i)
      if (unsure[i] != Real(0)) PutLittle16(o + 2 * i, Digital(x[i], a, by, inverse, lo, hi));
  }
}

// One signal's n values as 16-bit little-endian digital values (Digital).
// Values near whole digital values (a kept grid) are scaled in single
// precision, four a vector: q' is within (|x| + |a|) x |inverse| x 2.5e-7 of
// the exact value (the roundings of a, x - a, the inverse and the product;
// 3e-7 is taken, for the roundings of the bound itself), far from any half
// for them. Other values, whose halves single precision could not tell
// apart often enough, are scaled in double precision (within a millionth).
void EncodeSignal(float const* in, size_t n, double a, double by, double lo, double hi, bool nearWhole,
                  unsigned char* out) {
  if (nearWhole)
    EncodeOnVectors<float, uint32_t>(in, n, a, by, lo, hi, std::fabs(1.0 / by) * 3e-7, 12582912.0f,
                                     2097152.0f, out);
  else
    EncodeOnVectors<double, uint64_t>(in, n, a, by, lo, hi, 0.0, kRound, 1e9, out);
}

const float kZero = 0.0f;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

void SetField(char* field, size_t width, std::string const& text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
  field[width] = 0;
}

}  // namespace

struct EDFFileInfoType::Writer {
  platform::AtomicFile file;
  // Records as floats (sensor after sensor, R values each) until the end.
  std::unique_ptr<std::FILE, FileCloser> spool;
  unsigned int rate = 0;  // samples a record and signal
  unsigned int hz = 0;    // the sampling rate
  size_t sensors = 0;
  bool plus = false;
  double fraction = 0;  // of a second the first record starts after the header's time
  std::string fixedHeader;
  std::vector<EDFSensInfo> infos;
  std::vector<double> dynMin, dynMax;
  std::vector<char> microvolts;            // a voltage written in µV unless too large
  std::vector<std::string> labels, units;  // as written, for the notes
  // What the user should know of the file (a signal held coarser than its
  // source's step), told when the file is complete.
  std::vector<std::string> notes;
  std::vector<SignalStats> stats;
  // Samples not yet in a whole record: [first, last) of each sensor's
  // buffer. They are moved to the start only when a page would not fit
  // after them (never while the pages are whole records), and are fewer
  // than a record then.
  std::vector<std::vector<float>> pending;
  size_t first = 0, last = 0;
  long long records = 0;
  size_t annotationBytes = 0;
  std::map<long long, std::vector<std::string>> tals;  // by record
  std::vector<float> record;
  bool failed = false;
  int error = 0;  // the system's error number of the first failure
  // Marks the write failed: the first failure's reason is the one told.
  void Fail(int code) {
    if (!failed) error = code ? code : EIO;
    failed = true;
  }
  // The scaling was chosen from a survey of the samples before the header:
  // records are stored as they come, and exactly `expected` samples a
  // sensor must arrive.
  bool direct = false;
  unsigned long long expected = 0, appended = 0;
  std::vector<std::string>* dropped = nullptr;   // TALs that did not fit
  std::vector<double> physMin, step, low, high;  // of the chosen scaling
  std::vector<char> onGrid;                      // the scaling keeps the source's grid
  std::vector<unsigned char> bytes;
  std::vector<float const*> rows;

  // Room for `more` samples of every sensor after the pending ones.
  void MakeRoom(size_t more) {
    if (last + more <= pending[0].size()) return;
    const size_t held = last - first;
    if (first > 0)
      for (std::vector<float>& p : pending)
        std::copy(p.begin() + static_cast<std::ptrdiff_t>(first),
                  p.begin() + static_cast<std::ptrdiff_t>(last), p.begin());
    first = 0;
    last = held;
    if (held + more > pending[0].size())
      for (std::vector<float>& p : pending) p.resize(held + more);
  }

  // Every whole record of the pending samples: stored at once when the
  // scaling is already chosen, else spooled.
  void TakeRecords() {
    const size_t count = (last - first) / rate;
    if (direct) {
      rows.resize(sensors);
      for (size_t s = 0; s < sensors; ++s) rows[s] = pending[s].data() + first;
      StoreRecords(count);
    } else {
      record.resize(sensors * rate);
      for (size_t k = 0; k < count; ++k) {
        for (size_t s = 0; s < sensors; ++s) {
          float const* in = pending[s].data() + first + k * rate;
          std::copy(in, in + rate, record.begin() + static_cast<std::ptrdiff_t>(s * rate));
          Observe(stats[s], in, rate);
        }
        if (std::fwrite(record.data(), sizeof(float), record.size(), spool.get()) != record.size())
          Fail(errno);
        ++records;
      }
    }
    first += count * rate;
    if (first == last) first = last = 0;
  }

  // The next `count` records, sensor s from rows[s] on (advanced past them),
  // with the chosen scaling.
  void StoreRecords(size_t count) {
    const size_t batch = std::max<size_t>(1, kBatchBytes / RecordBytes());
    for (size_t done = 0; done < count;) {
      const size_t now = std::min(batch, count - done);
      WriteRecords(records, now, rate);
      for (float const*& row : rows) row += now * rate;
      records += static_cast<long long>(now);
      done += now;
    }
  }

  size_t RecordBytes() const { return sensors * 2 * static_cast<size_t>(rate) + annotationBytes; }
  // Seconds from the first record's start to record r's.
  double RecordStart(long long r) const { return static_cast<double>(r) * rate / (hz ? hz : 1); }

  // The signal headers, field by field for all signals in turn.
  // The events as TALs, each in the record its begin falls in (the last of
  // the `expected` records at most); an event before the start is dropped.
  void PlaceEvents(EventsManager const& events, XTime const* origin, long long expected,
                   std::vector<std::string>& dropped);
  // Samples enough in the annotation signal for the fullest record's TALs.
  void SizeAnnotations();
  // The signal headers of the sensors (and of the annotation signal), and
  // what the records need to know of each sensor.
  void DescribeSignals(std::list<SensorType const*> const& sensors);

  std::string SignalHeaders() const {
    std::string out;
    auto each = [&](auto member, size_t width) {
      for (EDFSensInfo const& info : infos) out.append(info.*member, width);
    };
    each(&EDFSensInfo::label, 16);
    each(&EDFSensInfo::transducerType, 80);
    each(&EDFSensInfo::physDim, 8);
    each(&EDFSensInfo::physMin, 8);
    each(&EDFSensInfo::physMax, 8);
    each(&EDFSensInfo::digMin, 8);
    each(&EDFSensInfo::digMax, 8);
    each(&EDFSensInfo::prefiltering, 80);
    each(&EDFSensInfo::numSamples, 8);
    each(&EDFSensInfo::reserved, 32);
    return out;
  }

  // The header with the record count and the scaling the data chose, then
  // every spooled record converted. The dropped TALs are appended.
  void Finish();
  // Chooses every signal's scaling from its statistics.
  void ChooseScalings();
  // Records first .. first + count - 1 in 16 bits with their TALs, written
  // at once: sensor s of record first + k from rows[s] + k x stride.
  void WriteRecords(long long firstRecord, size_t count, size_t stride);
};

void EDFFileInfoType::Writer::ChooseScalings() {
  physMin.assign(sensors, 0);
  step.assign(sensors, 0);
  low.assign(sensors, 0);
  high.assign(sensors, 0);
  onGrid.assign(sensors, 0);
  for (size_t s = 0; s < sensors; ++s) {
    const Scaling scaling = ChooseScaling(stats[s], dynMin[s], dynMax[s], microvolts[s] != 0);
    EDFSensInfo& info = infos[s];
    if (scaling.unit) SetField(info.physDim, 8, scaling.unit);
    SetField(info.physMin, 8, scaling.physMin);
    SetField(info.physMax, 8, scaling.physMax);
    SetField(info.digMin, 8, std::to_string(scaling.digMin));
    SetField(info.digMax, 8, std::to_string(scaling.digMax));
    // The written texts' values: the scaling follows what a reader will see
    // (in µV, as the samples come).
    const double a = ValueOf(scaling.physMin), b = ValueOf(scaling.physMax);
    step[s] = (b - a) / (scaling.digMax - scaling.digMin) * scaling.perUnit;
    physMin[s] = a * scaling.perUnit;
    low[s] = scaling.digMin;
    high[s] = scaling.digMax;
    onGrid[s] = scaling.grid;
    // Values on a grid whose steps 16 bits cannot all hold lose resolution:
    // each is stored within half a step of the scaling's, not its own.
    SignalStats const& st = stats[s];
    const double own = std::fabs(st.gain);
    if (!scaling.grid && st.any && st.onGrid && own > 0 && step[s] > own * (1 + 1e-9)) {
      // A state's "n/a" says it has no unit.
      const std::string unit = units[s].empty() || units[s] == "n/a" ? std::string() : " " + units[s];
      auto number = [](double v) { return platform::FormatDouble(v, 6); };
      auto value = [](double v) { return platform::FormatDouble(v, 10); };
      const bool wide = (st.high - st.low) / own > kDigitalMax - kDigitalMin + 0.5;
      notes.push_back("the values " + value(st.low) + " .. " + value(st.high) + unit + " of " + labels[s] +
                      " lie in steps of " + number(own) + unit +
                      (wide ? ", more than the 65536 that 16 bits hold"
                            : ", which the header's 8-character fields cannot state") +
                      ": they are written in steps of " + number(step[s]) + unit +
                      ", each within half a step");
    }
  }
}

void EDFFileInfoType::Writer::WriteRecords(long long firstRecord, size_t count, size_t stride) {
  static const std::vector<std::string> none;
  const size_t signalBytes = 2 * static_cast<size_t>(rate);
  const size_t recordBytes = RecordBytes();
  bytes.resize(count * recordBytes);
  // The signals of the records on a few threads, each its own part of the
  // bytes; then the TALs in record order.
  const size_t groups = (sensors + kSignalsAnItem - 1) / kSignalsAnItem;
  tracecore::ForEachShared(
      count * groups, std::min(sensors, kSignalsAnItem) * rate, kThreadedSamples, [&](size_t item) {
        const size_t k = item / groups, g = item % groups;
        unsigned char* o = bytes.data() + k * recordBytes;
        for (size_t s = g * kSignalsAnItem; s < std::min(sensors, (g + 1) * kSignalsAnItem); ++s)
          EncodeSignal(rows[s] + k * stride, rate, physMin[s], step[s], low[s], high[s], onGrid[s] != 0,
                       o + s * signalBytes);
      });
  for (size_t k = 0; plus && k < count; ++k) {
    const long long r = firstRecord + static_cast<long long>(k);
    auto found = tals.find(r);
    const std::string block = qexdrv::edf::MakeAnnotationBlock(
        RecordStart(r), found != tals.end() ? found->second : none, annotationBytes, dropped, fraction);
    std::memcpy(bytes.data() + k * recordBytes + sensors * signalBytes, block.data(), annotationBytes);
    if (found != tals.end()) tals.erase(found);
  }
  if (!file.Write(bytes.data(), bytes.size())) Fail(file.Error());
  file.StartWriteBack();
}

void EDFFileInfoType::Writer::Finish() {
  if (!direct) ChooseScalings();
  std::string count = std::to_string(records);
  count.resize(8, ' ');
  fixedHeader.replace(236, 8, count);
  std::FILE* out = file.Stream();
  if (!out || (direct && std::fflush(out) != 0) || fseeko(out, 0, SEEK_SET) != 0 ||
      !file.Write(fixedHeader) || !file.Write(SignalHeaders())) {
    Fail(file.Error() ? file.Error() : errno);
    return;
  }
  if (direct) return;
  if (std::fflush(spool.get()) != 0 || fseeko(spool.get(), 0, SEEK_SET) != 0) {
    Fail(errno);
    return;
  }
  const size_t values = sensors * rate;
  const size_t batch = std::max<size_t>(1, kBatchBytes / RecordBytes());
  rows.resize(sensors);
  for (long long r = 0; r < records && !failed;) {
    const size_t now = static_cast<size_t>(std::min<long long>(static_cast<long long>(batch), records - r));
    record.resize(now * values);
    if (std::fread(record.data(), sizeof(float), record.size(), spool.get()) != record.size()) {
      Fail(errno);
      break;
    }
    for (size_t s = 0; s < sensors; ++s) rows[s] = record.data() + s * rate;
    WriteRecords(r, now, values);
    r += static_cast<long long>(now);
  }
}

// What a survey of the samples found, until the header takes it.
struct EDFFileInfoType::Survey {
  std::vector<SignalStats> stats;
  unsigned long long samples = 0;
  bool broken = false;
};

int EDFFileInfoType::SurveyData(FileInfo const* source, std::list<SensorType const*> const& sensors) {
  TraceInfoType const* trace = source ? source->GetTIT() : nullptr;
  if (m_pWriter || !trace) return -10;
  SamplePage page;
  for (SensorType const* s : sensors) page.data.push_back(&s->Signal());
  page.length = trace->m_nViewLenSmpl;
  page.rate = trace->GetMemDataSR();
  return SurveyPage(page, sensors);
}

int EDFFileInfoType::SurveyPage(SamplePage const& page, std::list<SensorType const*> const& sensors) {
  if (m_pWriter) return -10;
  if (!m_pSurvey) {
    m_pSurvey = std::make_unique<Survey>();
    for (SensorType const* s : sensors) {
      SignalStats stats;
      stats.gain = s->GetGain();
      stats.offset = s->GetOffset();
      m_pSurvey->stats.push_back(stats);
    }
  }
  Survey& survey = *m_pSurvey;
  if (survey.broken || sensors.size() != survey.stats.size() || page.data.size() != survey.stats.size()) {
    survey.broken = true;
    return -20;
  }
  // As a page is appended: a sensor short of the page is completed with zeros.
  const size_t length = page.length;
  // The sensors of a large page on a few threads.
  tracecore::ForEachShared(page.data.size(), length, kThreadedSamples, [&](size_t s) {
    std::valarray<float> const& x = *page.data[s];
    const size_t n = std::min(length, x.size());
    if (n) Observe(survey.stats[s], &x[0], n);
    if (n < length) Observe(survey.stats[s], &kZero, 1);
  });
  // The file holds a sample a block at a rate below the memory's; the
  // block's values lie within the range of its samples observed here.
  const unsigned factor = Signal::Decimation::Factor(page.rate, GetSR());
  survey.samples += (length + factor - 1) / factor;
  return 0;
}

// Beside the writer, whose state the object owns.
EDFFileInfoType::EDFFileInfoType(enType initial) : m_nFormatType(initial) {}

EDFFileInfoType::~EDFFileInfoType() {
  FinishWrite();
  CloseInput();
}

namespace {

// The EDF+ patient field of the recording's subject: "code sex birthdate
// name", each subfield without blanks.
std::string PatientField(EEGFileInfoType const& file) {
  char const* fullName = file.GetPatientName();
  std::string name = fullName ? fullName : "";
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  name = name.empty() ? "FIRSTNAME_LASTNAME" : Blanked(name);
  std::string birth = "01-JAN-1900";
  char const* birthText = file.GetPatientBirthDate();
  if (birthText && *birthText) {
    std::string text = birthText;
    const size_t first = text.find('/');
    const size_t second = first == std::string::npos ? std::string::npos : text.find('/', first + 1);
    const int day = platform::ToInt(text);
    const int month = first == std::string::npos ? 0 : platform::ToInt(text.substr(first + 1));
    const int year = second == std::string::npos ? 0 : platform::ToInt(text.substr(second + 1));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d-%s-%d", day, qexdrv::edf::MonthAbbreviation(month), year);
    // A text that is no day/month/year date is an unknown date, not a
    // malformed one.
    birth = month >= 1 && month <= 12 ? Blanked(buf) : "X";
  }
  std::string code = Blanked(file.GetPatient().GetPID());
  if (code.empty()) code = "01";
  return code + " " + SexCode(file.GetPatientGender()) + " " + birth + " " + name;
}

// The header's start date and time fields ("dd.mm.yy", "hh.mm.ss") of the
// recording's start, and with `recordingID` the EDF+ recording field.
void StartFields(XTime const* start, std::string& date, std::string& time, std::string* recordingID) {
  int year = start ? static_cast<int>(start->GetYear()) : 0;
  int month = start ? static_cast<int>(start->GetMonth()) : 0;
  int day = start ? static_cast<int>(start->GetDay()) : 0;
  unsigned int hour = start ? start->GetHour() : 0, minute = start ? start->GetMinute() : 0;
  unsigned int second = start ? start->GetSecond() : 0;
  if (year < 0 || year > 2085) year = 0;
  if (year > 99)
    year = year >= 1985 && year <= 1999 ? year - 1900 : year >= 2000 && year <= 2084 ? year - 2000 : 0;
  if (day < 1 || day > 31) day = 1;
  if (month < 1 || month > 12) month = 1;
  if (hour > 23) hour = 0;
  if (minute > 59) minute = 0;
  if (second > 59) second = 0;
  char text[128];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d", day, month, year);
  date = text;
  std::snprintf(text, sizeof text, "%02u.%02u.%02u", hour, minute, second);
  time = text;
  if (recordingID) {
    std::snprintf(text, sizeof text, "Startdate %02d-%s-%04d HOSPITAL TECHNICIAN EQUIPMENT", day,
                  qexdrv::edf::MonthAbbreviation(month), year < 85 ? 2000 + year : 1900 + year);
    *recordingID = text;
  }
}

}  // namespace

void EDFFileInfoType::Writer::PlaceEvents(EventsManager const& events, XTime const* origin,
                                          long long expected, std::vector<std::string>& dropped) {
  const long long perRecord = rate;
  const unsigned int sr = hz;
  // An event's onset and end in seconds, to the resolution of its own
  // times, which need not lie on a sample (an EDF+ annotation keeps its
  // decimals), and the samples nearest to them.
  auto seconds = [origin](XSingleEvent const& e) {
    XTime const* b = e.GetBeginTime();
    XTime const* s = e.GetEndTime();
    const double from = origin ? SecondsFrom(*b, *origin) : 0;
    return std::make_pair(from, s && origin ? SecondsFrom(*s, *origin) : from);
  };
  auto samples = [sr](std::pair<double, double> t) {
    return std::make_pair(std::llround(t.first * sr), std::llround(t.second * sr));
  };
  MarkerPairs once(events, [origin, sr](XTime const* t) {
    return t && origin ? static_cast<long long>(std::llround(SecondsFrom(*t, *origin) * sr)) : 0LL;
  });
  qexdrv::SpotsOfStates starts;
  for (auto it = events.GetEventBegin(); it != events.GetEventEnd(); ++it)
    if ((*it)->GetBeginTime()) {
      const auto [begin, end] = samples(seconds(**it));
      starts.Note(**it, begin, end);
    }
  for (auto it = events.GetEventBegin(); it != events.GetEventEnd(); ++it) {
    XSingleEvent const* e = *it;
    if (!e->GetBeginTime()) continue;
    const auto [from, to] = seconds(*e);
    const auto [begin, end] = samples({from, to});
    if (starts.Covered(*e, begin, end) || !once.Write(*e)) continue;
    if (from < 0) {
      dropped.push_back(e->GetName());
      continue;
    }
    // The record the onset falls in.
    long long index = static_cast<long long>(std::floor(from * sr / perRecord + 1e-9));
    if (expected > 0 && index >= expected) index = expected - 1;
    std::vector<std::string>& list = tals[index];
    list.push_back(
        qexdrv::edf::MakeTAL(from + fraction, std::max(to - from, 0.0), qexdrv::AnnotationText(*e)));
  }
}

void EDFFileInfoType::Writer::SizeAnnotations() {
  size_t biggest = 0;
  for (auto const& [index, list] : tals) {
    // The time-keeping TAL "+<start>\x14\x14\0" first.
    size_t bytes =
        qexdrv::edf::MakeAnnotationBlock(RecordStart(index), {}, 64, nullptr, fraction).find('\0') + 1;
    for (std::string const& tal : list) bytes += tal.size() + 1;
    biggest = std::max(biggest, bytes);
  }
  const long long samples =
      std::max<long long>(kMinAnnotationSamples, (static_cast<long long>(biggest) + 1) / 2 + 1);
  annotationBytes = static_cast<size_t>(samples * 2);
}

void EDFFileInfoType::Writer::DescribeSignals(std::list<SensorType const*> const& list) {
  const std::string perRecord = std::to_string(rate);
  infos.resize(list.size() + (plus ? 1 : 0));
  size_t i = 0;
  for (SensorType const* s : list) {
    EDFSensInfo& info = infos[i];
    std::string unit = AsciiUnits(s->GetMU());
    if (unit.empty() && qexdrv::IsVoltageType(s->GetType())) unit = "uV";
    SetField(info.label, 16, Label(*s));
    labels.push_back(Label(*s));
    units.push_back(unit);
    SetField(info.transducerType, 80, s->GetDescription());
    SetField(info.physDim, 8, unit);
    // The ranges are chosen from the data when the file is finished.
    SetField(info.physMin, 8, "-1");
    SetField(info.physMax, 8, "1");
    SetField(info.digMin, 8, std::to_string(kDigitalMin));
    SetField(info.digMax, 8, std::to_string(kDigitalMax));
    SetField(info.prefiltering, 80, "");
    SetField(info.numSamples, 8, perRecord);
    SetField(info.reserved, 32, "");
    microvolts.push_back(unit == "uV");
    dynMin.push_back(s->GetMinDynamics());
    dynMax.push_back(s->GetMaxDynamics());
    SignalStats st;
    st.gain = s->GetGain();
    st.offset = s->GetOffset();
    stats.push_back(st);
    ++i;
  }
  if (plus) {
    EDFSensInfo& info = infos[i];
    SetField(info.label, 16, "EDF Annotations");
    SetField(info.transducerType, 80, "");
    SetField(info.physDim, 8, "");
    SetField(info.physMin, 8, "-4");
    SetField(info.physMax, 8, "4");
    SetField(info.digMin, 8, std::to_string(kDigitalMin));
    SetField(info.digMax, 8, std::to_string(kDigitalMax));
    SetField(info.prefiltering, 80, "");
    SetField(info.numSamples, 8, std::to_string(annotationBytes / 2));
    SetField(info.reserved, 32, "");
  }
}

int EDFFileInfoType::WriteHeader(char const*, char const* mainPath, std::list<SensorType const*>& sensors,
                                 GenericPlatform*) {
  m_pWriter.reset();
  m_vDropped.clear();
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace || sensors.empty()) return -20;
  auto w = std::make_unique<Writer>();
  std::unique_ptr<Survey> survey = std::move(m_pSurvey);
  if (!mainPath) return -10;
  if (!w->file.Open(mainPath)) {
    tracecore::SetWriteFailure(this, tracecore::SystemReason(w->file.Error()));
    return -10;
  }
  // A rate set below the memory's is the file's: its samples are the
  // memory's taken down by whole blocks, the last block of what is left.
  const unsigned int memory = trace->GetMemDataSR() ? trace->GetMemDataSR() : 1;
  const unsigned int factor = Signal::Decimation::Factor(memory, GetSR());
  const unsigned int rate = factor > 1 ? GetSR() : memory;
  SetSR(rate, false);
  const long long length = (static_cast<long long>(trace->m_nRecLenSmpl) + factor - 1) / factor;
  const edffields::RecordChoice layout = edffields::ChooseRecord(length, rate, sensors.size() * 2);
  if (!layout.whole)
    NotifyError("_debug.txt", 1, 5, nullptr,
                "%s: no EDF record duration holds %lld samples at %u Hz in whole records; the last record "
                "is padded with %lld zero samples",
                mainPath, length, rate, layout.padding);
  w->rate = static_cast<unsigned int>(layout.samples);
  w->hz = rate;
  w->sensors = sensors.size();
  w->plus = m_nFormatType != etEDF;
  w->pending.resize(w->sensors);
  XTime const* start = trace->GetStartRecTime();
  // A start a fraction of a second after its whole second: the first record's
  // time-keeping TAL says so, and onsets count from the whole second.
  if (w->plus && start && start->GetMillisecond() > 0 && start->GetMillisecond() < 1000)
    w->fraction = start->GetMillisecond() / 1000.0;

  // The events as TALs, each in the record its begin falls in.
  const long long perRecord = layout.samples;
  const long long expected = (length + perRecord - 1) / perRecord;
  XTime const* origin = trace->GetStartRecTime();
  if (w->plus) {
    if (EventsManager const* events = FileInfo::GetEvMgr())
      w->PlaceEvents(*events, origin, expected, m_vDropped);
    w->SizeAnnotations();
  }
  const int ns = static_cast<int>(w->sensors) + (w->plus ? 1 : 0);

  // Patient: "code sex birthdate name" as EDF+ has it.
  const std::string patient =
      m_sLocalPatientID.empty() ? PatientField(*this)
                                : m_sLocalPatientID.substr(0, std::min<size_t>(m_sLocalPatientID.size(), 79));

  std::string date, time;
  std::string recordingID = m_sLocalRecordingID.substr(0, std::min<size_t>(m_sLocalRecordingID.size(), 79));
  StartFields(start, date, time, m_sLocalRecordingID.empty() ? &recordingID : nullptr);

  std::string& header = w->fixedHeader;
  PutField(header, "0", 8);
  PutField(header, patient, 80);
  PutField(header, recordingID, 80);
  PutField(header, date, 8);
  PutField(header, time, 8);
  PutField(header, std::to_string(256 * (ns + 1)), 8);
  PutField(header, m_nFormatType == etEDFPlusC ? "EDF+C" : m_nFormatType == etEDFPlusD ? "EDF+D" : "", 44);
  // Fixed when the file is finished: the records actually written.
  PutField(header, std::to_string(length / perRecord), 8);
  PutField(header, layout.duration, 8);
  PutField(header, std::to_string(ns), 4);

  w->DescribeSignals(sensors);
  // A survey of exactly these sensors decides the scaling now: the records
  // then go straight to the file. Otherwise they are spooled until the end.
  bool surveyed = survey && !survey->broken && survey->stats.size() == w->stats.size();
  for (size_t k = 0; surveyed && k < w->stats.size(); ++k)
    surveyed = survey->stats[k].gain == w->stats[k].gain && survey->stats[k].offset == w->stats[k].offset;
  if (surveyed) {
    w->stats = survey->stats;
    // The last record is completed with zeros.
    if (survey->samples % perRecord != 0)
      for (SignalStats& st : w->stats) Observe(st, &kZero, 1);
    w->direct = true;
    w->expected = survey->samples;
    w->dropped = &m_vDropped;
    w->ChooseScalings();
  } else {
    w->spool.reset(std::tmpfile());
    if (!w->spool) {
      tracecore::SetWriteFailure(this, tracecore::SystemReason(errno));
      return -50;
    }
  }
  m_vSensInfo = w->infos;
  if (!w->file.Write(header) || !w->file.Write(w->SignalHeaders())) {
    tracecore::SetWriteFailure(this, tracecore::SystemReason(w->file.Error()));
    return -50;
  }
  m_pWriter = std::move(w);
  return 0;
}

int EDFFileInfoType::AppendData(FileInfo const* source, std::list<SensorType const*>& sensors,
                                Signal::Decimation::Mode mode) {
  if (!m_pWriter) return -10;
  if (sensors.size() != m_pWriter->sensors) return -20;
  TraceInfoType const* trace = source ? source->GetTIT() : nullptr;
  SamplePage page;
  for (SensorType const* s : sensors) page.data.push_back(&s->Signal());
  page.length = trace ? trace->m_nViewLenSmpl : 0;
  page.rate = trace ? trace->GetMemDataSR() : 0;
  return AppendPage(page, mode);
}

int EDFFileInfoType::AppendPage(SamplePage const& given, Signal::Decimation::Mode mode) {
  Writer* w = m_pWriter.get();
  if (!w) return -10;
  if (given.data.size() != w->sensors) return -20;
  // At a rate below the memory's, every block of the page is one sample.
  const DecimatedPage decimated(given, Signal::Decimation::Factor(given.rate, w->hz), mode);
  SamplePage const& data = decimated.Page();
  const size_t page = data.length;
  w->appended += page;
  // With the scaling chosen and nothing pending, the page's whole records
  // are stored straight from the page (when every sensor holds all of it).
  size_t from = 0;
  if (w->direct && w->first == w->last && page >= w->rate) {
    w->rows.clear();
    for (std::valarray<float> const* x : data.data)
      if (x->size() >= page) w->rows.push_back(&(*x)[0]);
    if (w->rows.size() == w->sensors) {
      w->StoreRecords(page / w->rate);
      from = page - page % w->rate;
    }
  }
  // The rest of the page is copied; a sensor short of it is completed with
  // zeros.
  w->MakeRoom(page - from);
  size_t s = 0;
  for (std::valarray<float> const* signal : data.data) {
    std::valarray<float> const& x = *signal;
    const size_t n = std::min(page, x.size());
    float* to = w->pending[s++].data() + w->last;
    const size_t copied = n > from ? n - from : 0;
    if (copied) std::copy(&x[from], &x[from] + copied, to);
    std::fill(to + copied, to + (page - from), 0.0f);
  }
  w->last += page - from;
  // The remainder waits for the next page, or for the end of the file.
  w->TakeRecords();
  // A page's records reach the disk now, so that a full disk is reported by
  // the append that met it.
  if (std::fflush(w->direct ? w->file.Stream() : w->spool.get()) != 0) w->Fail(errno);
  if (!w->failed) return 0;
  tracecore::SetWriteFailure(this, tracecore::SystemReason(w->error));
  return -50;
}

int EDFFileInfoType::FinishWrite() {
  std::unique_ptr<Writer> w = std::move(m_pWriter);
  if (!w) return 0;
  if (w->last > w->first) {
    // The tail: a whole record, padded with zeros.
    const size_t missing = w->rate - (w->last - w->first);
    w->MakeRoom(missing);
    for (std::vector<float>& pending : w->pending)
      std::fill(pending.begin() + static_cast<std::ptrdiff_t>(w->last),
                pending.begin() + static_cast<std::ptrdiff_t>(w->last + missing), 0.0f);
    w->last += missing;
    w->TakeRecords();
  }
  // Samples other than those surveyed would not fit the chosen scaling.
  if (w->direct && w->appended != w->expected) w->failed = true;
  w->dropped = &m_vDropped;
  if (!w->failed) w->Finish();
  for (auto const& [index, list] : w->tals) m_vDropped.insert(m_vDropped.end(), list.begin(), list.end());
  m_vSensInfo = w->infos;
  if (w->failed) {
    if (w->error) tracecore::SetWriteFailure(this, tracecore::SystemReason(w->error));
    w->file.Abort();
    return -50;
  }
  if (w->file.Commit()) {
    for (std::string const& note : w->notes) tracecore::AddWriteNote(this, note);
    return 0;
  }
  tracecore::SetWriteFailure(this, tracecore::SystemReason(w->file.Error()));
  return -50;
}
