// Evaluation of the measures of a macro against an average: the peak search
// on the average's buffers of means, and the texts of number and unit that
// the average viewer shows, copies and exports.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/os/muldiv.h"
#include "platform/os/numconv.h"
#include "tracecore/averaging/average.h"
#include "tracecore/averaging/erpmeasures.h"
#include "tracecore/recording/nocase.h"
#include "tracecore/sensors.h"

namespace {

// ms to samples at the rate, to the nearest sample (halves away from zero).
long long MsToSmpl(long long ms, unsigned int rate) { return platform::MulDiv64(ms, rate, 1000); }

// The caller must keep k within the buffer; Search, GetPeakMeas2 and the summing loop each bound
// it first.
double MeanAt(AvgBuffer const& buffer, long long k) { return buffer[static_cast<size_t>(k)].GetMean(); }

// Copies the text into the caller's buffer, cut to size - 1 bytes without
// splitting a UTF-8 character, and terminated.
void Put(char* buffer, unsigned long long size, std::string const& text) {
  // The size must be at least 1, or size - 1 would wrap around; GetMeasString turns away 0 before
  // any call.
  size_t n = std::min<unsigned long long>(text.size(), size - 1);
  // Steps back while the first byte cut off is a UTF-8 continuation byte. Example: "µV" is the
  // bytes C2 B5 56; with size 2, n starts at 1, byte B5 is a continuation, so n drops to 0 and the
  // text is empty rather than half a character.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

SensorType const* FindSensor(AverageTypeBase const* average, std::string const& name) {
  // The first sensor whose name matches without regard to case wins, so the order of the average's
  // list decides between names differing only in case.
  for (SensorType const* s : average->GetSensorsList())
    if (s && tracecore::EqualsNoCase(s->GetName(), name)) return s;
  return nullptr;
}

// Walks the list to entry n and gives null past the end. The pointer refers into the list itself
// and holds only while that entry exists.
template <typename List>
std::string const* Element(List const& list, size_t n) {
  if (n >= list.size()) return nullptr;
  auto it = list.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(n));
  return &*it;
}

}  // namespace

// ---------------------------------------------------------------------------
// MeasPeakMode

int MeasPeakMode::Search(AverageTypeBase const* average, AvgBuffer const* buffer, bool storeValue) {
  const unsigned int rate = average ? average->GetSR() : 0;
  // A null buffer counts as length 0, so the test of the centre below always fails and gives -1.
  const long long len = buffer ? static_cast<long long>(buffer->size()) : 0;
  // Time from the start of the buffer rather than from the trigger. Example: time 300 with
  // pre-trigger -250 gives 550 ms, which at 500 Hz is sample 275; a range of 50 then searches
  // samples 250 to 300.
  const long long n = static_cast<long long>(m_time) - (average ? average->GetPreTriggerMS() : 0);
  const long long centre = MsToSmpl(n, rate);
  // Only the nominal time decides about failure; a window that merely sticks out is clipped below.
  // The peak value and the manual sample keep their earlier contents here, so callers must test
  // for -1 before using them.
  if (centre < 0 || centre >= len) {
    m_foundSmpl = -1;
    return -1;
  }
  long long found = centre;
  const long long lo = std::max(0LL, MsToSmpl(n - m_range, rate));
  // The buffer's last sample is never searched.
  const long long end = std::min(MsToSmpl(n + m_range, rate) + 1, len - 1);
  auto absMean = [&](long long k) { return std::fabs(MeanAt(*buffer, k)); };
  switch (m_peakMode) {
    case ErpMeas::None:
      if (storeValue) m_peakValue = MeanAt(*buffer, found);
      break;
    case ErpMeas::MaxVal:
    case ErpMeas::MinVal:
    case ErpMeas::MaxAbs:
    case ErpMeas::MinAbs: {
      // The search starts from lo, not from the centre. When lo is the buffer's last sample the
      // loop does not run and lo itself is the result.
      found = lo;
      // A negative range can put lo past the buffer: nothing to read then.
      if (found >= len) break;
      // The comparisons are strict, so the earliest of equal candidates stays. Means of -5, 3 and
      // 5 give the first sample for MaxAbs and the third for MaxVal.
      for (long long k = lo; k < end; ++k) {
        bool better = false;
        if (m_peakMode == ErpMeas::MaxVal) better = MeanAt(*buffer, k) > MeanAt(*buffer, found);
        if (m_peakMode == ErpMeas::MinVal) better = MeanAt(*buffer, k) < MeanAt(*buffer, found);
        if (m_peakMode == ErpMeas::MaxAbs) better = absMean(k) > absMean(found);
        if (m_peakMode == ErpMeas::MinAbs) better = absMean(k) < absMean(found);
        if (better) found = k;
      }
      // Both absolute modes are numbered from MaxAbs upward, so their peak value is stored without
      // its sign: a mean of -5 is stored as 5.
      if (storeValue) m_peakValue = m_peakMode >= ErpMeas::MaxAbs ? absMean(found) : MeanAt(*buffer, found);
      break;
    }
    // An unknown mode takes the centre as its sample and leaves the peak value alone.
    default:
      break;
  }
  m_foundSmpl = static_cast<int>(found);
  // The manual sample follows the search until manual is set, so switching manual on starts from
  // the sample last found.
  if (!m_manual) m_manualSmpl = m_foundSmpl;
  return m_foundSmpl;
}

int MeasPeakMode::GetPeakMeas(AverageTypeBase const* average, AvgBuffer const* buffer) {
  return Search(average, buffer, true);
}

int MeasPeakMode::GetComputedSmpl2(AverageTypeBase const* average, AvgBuffer const* buffer) {
  return Search(average, buffer, false);
}

int MeasPeakMode::GetComputedMeas_(AverageTypeBase const* average, AvgBuffer const* buffer, double& value,
                                   double& latency) {
  // On failure s is -1: value is then the peak value of an earlier search and latency that of
  // sample -1, so the return value has to be checked first.
  const int s = GetPeakMeas(average, buffer);
  value = m_peakValue;
  latency = SmplToTime(average, s);
  return s;
}

int MeasPeakMode::GetPeakMeas2(AverageTypeBase const*, AvgBuffer const* buffer, int sample, double& value) {
  value = 0.0;
  if (!buffer || sample < 0 || static_cast<size_t>(sample) >= buffer->size()) return -10;
  // A mode above MinAbs counts as success with value 0, while a sample outside the buffer has
  // already failed.
  if (m_peakMode > ErpMeas::MinAbs) return 0;
  value = MeanAt(*buffer, sample);
  if (m_peakMode == ErpMeas::MaxAbs || m_peakMode == ErpMeas::MinAbs) value = std::fabs(value);
  return 0;
}

double MeasPeakMode::GetErpMeas2(AverageTypeBase const* average, AvgBuffer const* buffer) {
  double value = 0.0;
  const int s = GetComputedSmpl2(average, buffer);
  // A result of 0.0 can mean a missing sample as well as a true mean of zero.
  if (s < 0) return 0.0;
  GetPeakMeas2(average, buffer, s, value);
  return value;
}

double MeasPeakMode::SmplToTime(AverageTypeBase const* average, int sample) const {
  if (!average) return 0.0;
  const double pre = average->GetPreTriggerMS();
  // Guards the division below. Example: with pre-trigger -250 at 500 Hz, sample 275 gives -250 +
  // 275 * 1000 / 500 = 300 ms.
  if (average->GetSR() == 0) return pre;
  return pre + sample * 1000.0 / average->GetSR();
}

// ---------------------------------------------------------------------------
// ErpMeasMacro: values

bool ErpMeasMacro::SetAverage(AverageTypeBase const* average) {
  // Compared before the pointer is replaced, or the answer would always be true. The average is
  // not owned and must stay alive while it is bound.
  const bool same = m_average == average;
  m_average = average;
  return same;
}

int ErpMeasMacro::GetMeasCount() const {
  // The two-sensor bit is tested before the montage bit, and GetMeasString chooses its signal in
  // the same order. Two positive and three negative sensors give 6 values; an empty list on either
  // side gives none.
  if (m_mode & ErpMeas::TwoSensors) return static_cast<int>(m_sensP.size() * m_sensN.size());
  if (m_mode & ErpMeas::Montage) return m_average ? static_cast<int>(m_average->GetChnBuffers().size()) : 1;
  return static_cast<int>(m_sensP.size());
}

int ErpMeasMacro::GetSensPosIndex(int i) const {
  // Values run through all negative sensors for one positive sensor before moving to the next:
  // with three negative sensors, value 4 is positive index 1 and negative index 1. An empty
  // negative list counts as one entry, which avoids dividing by zero.
  const unsigned int n = m_sensN.empty() ? 1u : static_cast<unsigned int>(m_sensN.size());
  return static_cast<int>(static_cast<unsigned int>(i) / n);
}

int ErpMeasMacro::GetSensNegIndex(int i) const {
  const unsigned int n = m_sensN.empty() ? 1u : static_cast<unsigned int>(m_sensN.size());
  return static_cast<int>(static_cast<unsigned int>(i) % n);
}

char* ErpMeasMacro::GetMeasString(unsigned long long i, char* buffer, unsigned long long size, bool withValue,
                                  bool withUnit) {
  const int count = GetMeasCount();
  // The count is checked before the index because a montage count depends on the bound average.
  // From here on the result is the buffer itself, even when it holds an error text, so a non-null
  // return does not mean that a number was found.
  if (!m_average || !buffer || size == 0 || count <= 0 || i >= static_cast<unsigned long long>(count))
    return nullptr;
  AverageTypeBase const* avg = m_average;

  // The signal the value is read from.
  AvgBuffer difference;
  AvgBuffer const* signal = nullptr;
  // In the montage modes value i is simply the i-th channel buffer in the container's order; no
  // sensor names are looked up.
  if (!(m_mode & ErpMeas::TwoSensors) && (m_mode & ErpMeas::Montage)) {
    auto it = avg->GetChnBuffers().begin();
    std::advance(it, static_cast<std::ptrdiff_t>(i));
    signal = &it->second;
  } else {
    std::string const* posName = Element(m_sensP, static_cast<size_t>(GetSensPosIndex(static_cast<int>(i))));
    SensorType const* pos = posName ? FindSensor(avg, *posName) : nullptr;
    AvgBuffer const* posBuf = avg->GetBuffer(pos);
    if (!posBuf) {
      Put(buffer, size, "Sensor #1 Error!");
      return buffer;
    }
    signal = posBuf;
    if (m_mode & ErpMeas::TwoSensors) {
      std::string const* negName =
          Element(m_sensN, static_cast<size_t>(GetSensNegIndex(static_cast<int>(i))));
      SensorType const* neg = negName ? FindSensor(avg, *negName) : nullptr;
      AvgBuffer const* negBuf = avg->GetBuffer(neg);
      if (!negBuf) {
        Put(buffer, size, "Sensor #2 Error!");
        return buffer;
      }
      // The difference is formed sample by sample, so both buffers need the same length.
      if (negBuf->size() != posBuf->size()) {
        Put(buffer, size, "Sensors #1 && #2 size mismatch Error!");
        return buffer;
      }
      difference.resize(posBuf->size());
      for (size_t k = 0; k < posBuf->size(); ++k)
        difference[k] = tracecore::DifferenceOf((*posBuf)[k], (*negBuf)[k]);
      // The difference buffer is declared outside this block so that the pointer stays valid for
      // the evaluation below.
      signal = &difference;
    }
  }

  // Stands until a text replaces it. It remains for an unknown type, for a sample that could not
  // be read, and when neither value nor unit is asked for.
  Put(buffer, size, "Error!");
  // Modes above 5 match neither group, so each of the six quantities answers them with its mode
  // error.
  const bool oneTime = m_mode == 0 || m_mode == 2 || m_mode == 4;
  const bool twoTimes = m_mode == 1 || m_mode == 3 || m_mode == 5;
  double number = 0.0;
  bool haveNumber = false;
  switch (m_type) {
    case ErpMeas::Amplitude:
    case ErpMeas::Latency: {
      if (!oneTime) {
        Put(buffer, size, m_type == ErpMeas::Amplitude ? "Ampli Mode Error!" : "Latency Mode Error!");
        return buffer;
      }
      // The search runs even with a manual sample, but GetMeasureSmpl then picks the manual one. A
      // manual sample can thus be measured although the nominal time lies outside the buffer;
      // without one, -1 makes GetPeakMeas2 fail.
      m_peak1.GetComputedSmpl2(avg, signal);
      const int s = m_peak1.GetMeasureSmpl();
      double amplitude = 0.0;
      if (m_peak1.GetPeakMeas2(avg, signal, s, amplitude) == 0) {
        number = m_type == ErpMeas::Latency ? m_peak1.SmplToTime(avg, s) : amplitude;
        haveNumber = true;
      }
      break;
    }
    case ErpMeas::AmplitudeDiff:
    case ErpMeas::LatencyDiff: {
      if (!twoTimes) {
        Put(buffer, size,
            m_type == ErpMeas::AmplitudeDiff ? "Ampli Diff Mode Error!" : "Lat Diff Mode Error!");
        return buffer;
      }
      double v1 = 0, l1 = 0, v2 = 0, l2 = 0;
      const int s1 = m_peak1.GetComputedMeas_(avg, signal, v1, l1);
      const int s2 = m_peak2.GetComputedMeas_(avg, signal, v2, l2);
      if (s1 != -1 && s2 != -1) {
        // First time point minus second: latencies of 300 and 400 ms give -100 ms.
        number = m_type == ErpMeas::AmplitudeDiff ? v1 - v2 : l1 - l2;
        haveNumber = true;
      }
      break;
    }
    case ErpMeas::Area:
    case ErpMeas::Mean: {
      if (!twoTimes) {
        Put(buffer, size, m_type == ErpMeas::Area ? "Area Mode Error!" : "Mean Mode Error!");
        return buffer;
      }
      double v1 = 0, l1 = 0, v2 = 0, l2 = 0;
      int a = m_peak1.GetComputedMeas_(avg, signal, v1, l1);
      int b = m_peak2.GetComputedMeas_(avg, signal, v2, l2);
      if (a == -1 || b == -1) {
        Put(buffer, size, m_type == ErpMeas::Area ? "Area Peak Error!" : "Mean Peak Error!");
        return buffer;
      }
      // The second time point may lie before the first; the sum needs them in ascending order.
      if (a > b) std::swap(a, b);
      const long long last = std::min<long long>(b, static_cast<long long>(signal->size()) - 1);
      double sum = 0.0;
      for (long long k = a; k <= last; ++k)
        sum += m_type == ErpMeas::Area ? std::fabs(MeanAt(*signal, k)) : MeanAt(*signal, k);
      // Example: three samples of 2 µV at 500 Hz sum to 6 and give 6 * 1000 / 500 = 12 µV·ms.
      if (m_type == ErpMeas::Area) {
        // The rectangle sum of the absolute mean: each sample counts 1000 / rate ms.
        number = avg->GetSR() ? sum * 1000.0 / avg->GetSR() : 0.0;
      } else {
        number = sum / static_cast<double>(b - a + 1);
      }
      haveNumber = true;
      break;
    }
    default:
      break;
  }
  std::string text;
  // The unit alone also requires a successful evaluation; otherwise the error text put there
  // earlier stays.
  if (haveNumber) {
    if (withValue) text += platform::FormatDouble(number, 5);
    if (withUnit) text += GetMeasTypeUnit(m_type);
  }
  if (!text.empty()) Put(buffer, size, text);
  return buffer;
}

// ---------------------------------------------------------------------------
// ErpMeasMacro: descriptions

void ErpMeasMacro::GetLabels(int i, bool forLong, std::string& pos, std::string& neg) const {
  pos.clear();
  neg.clear();
  // Channel labels come from the sensor that keys the channel's buffer. An index outside the
  // channels or a null sensor leaves both labels empty.
  if (m_mode == 4 || m_mode == 5) {
    if (!m_average) {
      if (!forLong) pos = "Mtg";
      return;
    }
    auto const& channels = m_average->GetChnBuffers();
    if (i < 0 || static_cast<size_t>(i) >= channels.size()) return;
    auto it = channels.begin();
    std::advance(it, i);
    if (it->first) {
      pos = it->first->GetLabelPos();
      neg = it->first->GetLabelNeg();
    }
    return;
  }
  if (std::string const* p = Element(m_sensP, static_cast<size_t>(GetSensPosIndex(i)))) pos = *p;
  if (!m_sensN.empty())
    if (std::string const* n = Element(m_sensN, static_cast<size_t>(GetSensNegIndex(i)))) neg = *n;
}

void ErpMeasMacro::GetShortDescrStr(std::ostream& os, int i) const {
  std::string p, n, t;
  GetLabels(i, false, p, n);
  // The string starts empty, so a type without a name adds nothing.
  GetMeasTypeName(t);
  const int t1 = m_peak1.GetTime(), r1 = m_peak1.GetRange();
  const int t2 = m_peak2.GetTime(), r2 = m_peak2.GetRange();
  switch (m_mode) {
    case 0:
      // Example: "Cz (300±50 ms): Amp".
      os << p << " (" << t1 << "±" << r1 << " ms): " << t;
      break;
    case 1:
      os << p << " (" << t1 << "±" << r1 << " ms; " << t2 << "±" << r2 << "): " << t;
      break;
    case 2:
    case 4:
      os << p << " - " << n << " (" << t1 << "±" << r1 << " ms): AD";
      break;
    case 3:
      os << p << " (" << t1 << "±" << r1 << " ms) - " << n << " (" << t2 << "±" << r2 << "): " << t;
      break;
    case 5:
      os << p << " - " << n << " (" << t1 << "±" << r1 << ") ms - " << t2 << "±" << r2 << ") ms" << t;
      break;
    default:
      break;
  }
}

void ErpMeasMacro::GetLongDescrStr(std::ostream& os, int i, char const* lineEnd, char const* indent) const {
  os << GetMeasTypeLongName(m_type) << lineEnd;
  os << GetMeasModeLongName(m_mode) << lineEnd;
  std::string p, n, name;
  GetLabels(i, true, p, n);
  if (!p.empty()) os << indent << "Sens1: " << p << lineEnd;
  if (!n.empty()) os << indent << "Sens2: " << n << lineEnd;
  os << indent << "Time1: " << m_peak1.GetTime() << " ± " << m_peak1.GetRange() << " ms. " << lineEnd;
  os << indent << m_peak1.GetPeakModeName(name) << lineEnd;
  if (m_mode & ErpMeas::TwoTimes) {
    // A fresh string, because GetPeakModeName leaves its argument unchanged for a mode without a
    // name; reusing the first one would then repeat the first peak's name.
    std::string name2;
    os << indent << "Time2: " << m_peak2.GetTime() << " ± " << m_peak2.GetRange() << " ms. " << lineEnd;
    os << indent << m_peak2.GetPeakModeName(name2) << lineEnd;
  }
}

char const* ErpMeasMacro::GetInfo(int i) {
  if (!m_name.empty()) {
    // The text is kept in a member so that the returned pointer outlives the call; the next
    // GetInfo on this measure overwrites it.
    m_info = m_name;
  } else {
    std::ostringstream os;
    GetShortDescrStr(os, i);
    m_info = os.str();
  }
  return m_info.c_str();
}

// ---------------------------------------------------------------------------
// AverageTypeBase

int AverageTypeBase::ComputeMeasures() {
  // The texts are thrown away; the values are evaluated for what they leave in the measures' peak
  // settings. Each value overwrites the found samples of the one before, so those of the last
  // value searched remain.
  if (!m_macro) return 0;
  char text[256];
  for (auto& measure : m_macro->m_Measures) {
    // Binding comes first: a montage measure counts its channels from the bound average, and
    // GetMeasString gives null without one.
    measure->SetAverage(this);
    const int count = measure->GetMeasCount();
    for (int i = 0; i < count; ++i)
      measure->GetMeasValueAndUnit(static_cast<unsigned long long>(i), text, 255);
  }
  // Counts measures, not values, and includes those that ended in an error text.
  return static_cast<int>(m_macro->m_Measures.size());
}
