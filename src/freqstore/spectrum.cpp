/*
 * Averages the FFTs of many windows into one spectrum per trace and derives band measures from it.
 * ProcessFFTData, or Append with the rows that SpectrumSums collects, adds windows to the bins and
 * raises m_count; Normalize then turns the coherence sums into means and clears the measure table.
 * ComputeTotalPower has to follow Normalize and precede ComputeMeasure, which divides by the total
 * for its relative powers. GetValue picks the quantity that the globals select, so the same bins
 * give different measures when that setting changes.
 */
#include "freqstore/spectrum.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "syscore/platformobject.h"
#include "tracecore/recording/channels.h"
#include "tracecore/recording/montage.h"
#include "tracecore/sensors.h"
#include "vectorkernels/powersums.h"

void SpectSample::Zero() {
  m_power.Reset();
  m_amplitude.Reset();
  m_re = m_im = 0.0;
}

// The phase is taken only where the squared modulus exceeds DBL_EPSILON; for a nearly zero vector
// the angle would be rounding noise, so 0 is returned.
double SpectSample::GetCohP() const { return GetCohM() > DBL_EPSILON ? std::atan2(m_im, m_re) : 0.0; }

// Turns the sums of unit phasors into their mean. Four windows with the same phase sum to a length
// of 4 and give a squared modulus of 1; scattered phases cancel towards 0. With n of 0, or a
// negligible sum, both parts become exactly 0.
void SpectSample::Normalize(unsigned long long n) {
  if (n != 0 && GetCohM() > DBL_EPSILON) {
    m_re /= static_cast<double>(n);
    m_im /= static_cast<double>(n);
  } else {
    m_re = m_im = 0.0;
  }
}

void SpectrumSingle::ResetMeas() {
  for (auto& row : m_meas)
    for (double& v : row) v = 0.0;
  m_totalPower = 0.0;
}

void SpectrumSingle::ZeroSpectra() {
  unsigned long long n = std::min<unsigned long long>(m_size, m_bins.size());
  for (unsigned long long i = 0; i < n; ++i) m_bins[i].Zero();
  m_count = 0;
}

// An unchanged size returns early and keeps the accumulated windows, so starting afresh at the
// same size takes ZeroSpectra. A new size discards all bins and the count.
void SpectrumSingle::ReSize(unsigned long long n) {
  if (n == m_size) return;
  m_size = n;
  m_bins.assign(n, SpectSample());
  m_count = 0;
}

// The division is done in place, so this runs once, after the last window: a second call would
// divide the coherence again, and windows added later would mix sums with means. Power and
// amplitude need no step here, as their means come from MeanAndVar.
void SpectrumSingle::Normalize() {
  if (m_count == 0) return;
  ResetMeas();
  for (unsigned long long i = 1; i < m_size; ++i) m_bins[i].Normalize(m_count);
}

void SpectrumSingle::Append(SpectrumSingle const& other) {
  size_t n = std::min(m_bins.size(), other.m_bins.size());
  for (size_t i = 0; i < n; ++i) {
    m_bins[i].m_power.Append(other.m_bins[i].m_power);
    m_bins[i].m_amplitude.Append(other.m_bins[i].m_amplitude);
    m_bins[i].m_re += other.m_bins[i].m_re;
    m_bins[i].m_im += other.m_bins[i].m_im;
  }
  m_count += other.m_count;
}

// Only power and amplitude are taken over, since the sums hold no phase; m_re and m_im of the bins
// stay as they are.
void SpectrumSingle::Append(SpectrumSums const& sums) {
  const unsigned long long n = std::min<unsigned long long>(m_size, sums.Bins());
  const unsigned long long windows = sums.Windows();
  double const* p = sums.PowerSums();
  double const* pp = sums.PowerSquares();
  double const* a = sums.AmplitudeSums();
  double const* aa = sums.AmplitudeSquares();
  for (unsigned long long i = 1; i < n; ++i) {
    m_bins[i].m_power.AddSums(p[i], pp[i], windows);
    m_bins[i].m_amplitude.AddSums(a[i], aa[i], windows);
  }
  m_count += windows;
}

void SpectrumSums::Reset(unsigned long long bins) {
  m_bins = bins;
  m_windows = 0;
  // Four rows of `bins` values lie end to end. With 3 bins, power starts at 0, its squares at 3,
  // amplitude at 6 and its squares at 9, which is the layout the row accessors rely on.
  m_sums.assign(4 * bins, 0.0);
}

void SpectrumSums::Add(std::complex<double> const* fft) {
  // The window is counted before the size test, so that with fewer than two bins the count still
  // grows, as it does in SpectrumSens::ProcessFFTData.
  ++m_windows;
  const unsigned long long n = m_bins;
  if (n < 2) return;
  // A std::complex<double> array may be read as alternating real and imaginary doubles, so x + 2
  // below is the real part of bin 1.
  double const* x = reinterpret_cast<double const*>(fft);
  double* p = m_sums.data();
  double* pp = p + n;
  double* a = p + 2 * n;
  double* aa = p + 3 * n;
  // Bin 0 (the mean) is left out of the sums.
  vectorkernels::AccumulatePowerAndAmplitude(x + 2, n - 1, p + 1, pp + 1, a + 1, aa + 1);
}

double SpectrumSingle::GetValue(unsigned long long i) const {
  SpectSample const& s = m_bins[i];
  switch (SPECT::GetGlobals()->GetMeasEntity()) {
    case SPECT::Entity::Amplitude:
      return s.m_amplitude.GetMean();
    case SPECT::Entity::Power:
      return s.m_power.GetMean();
    case SPECT::Entity::CoherMod:
      return s.GetCohM();
    case SPECT::Entity::CoherPhase:
      return s.GetCohP();
  }
  return 0.0;
}

// The vector is resized before the entity is checked, so a false return still leaves it at the bin
// count, with values that mean nothing.
bool SpectrumSingle::GetSpect(std::vector<double>& out) const {
  out.resize(m_bins.size());
  int e = SPECT::GetGlobals()->GetMeasEntity();
  if (e < 0 || e > 3) return false;
  for (size_t i = 0; i < m_bins.size(); ++i) out[i] = GetValue(i);
  return true;
}

// A standard deviation exists only for amplitude and power; the coherence entities are held as
// plain sums without squares, so they return false.
bool SpectrumSingle::GetSpectSD(std::vector<double>& out) const {
  out.resize(m_bins.size());
  int e = SPECT::GetGlobals()->GetMeasEntity();
  if (e != SPECT::Entity::Amplitude && e != SPECT::Entity::Power) return false;
  for (size_t i = 0; i < m_bins.size(); ++i)
    out[i] = e == SPECT::Entity::Amplitude ? m_bins[i].m_amplitude.GetSD() : m_bins[i].m_power.GetSD();
  return true;
}

// Sums the mean power from the bin at or below lo up to, but not including, hi. With r = 0.5, lo =
// 0.75 and hi = 2, a is 1.5 and b is 4, so bins 1 to 3 are added. The negated test on r also turns
// away NaN.
void SpectrumSingle::ComputeTotalPower(double r, double lo, double hi) {
  m_totalPower = 0.0;
  if (!(r > 0.0)) return;
  double a = std::max(lo / r, 0.0);
  double b = std::min(hi / r, static_cast<double>(std::min<unsigned long long>(m_size, m_bins.size())));
  if (a >= b) return;
  double sum = 0.0;
  for (auto i = static_cast<unsigned long long>(std::floor(a)); static_cast<double>(i) < b; ++i)
    sum += m_bins[i].m_power.GetMean();
  m_totalPower = sum * 2.0 * r;
}

// Fills one row of the measure table. The row is zeroed once the arguments pass the first test, so
// a band that holds no bin returns false with zeros and not with results of an earlier call.
bool SpectrumSingle::ComputeMeasure(unsigned int band, double r, double lo, double hi) {
  if (!(r > 0.0) || m_bins.empty() || band >= SPECT::kNumBands) return false;
  double* m = m_meas[band];
  for (int k = 0; k < SPECT::kNumMeas; ++k) m[k] = 0.0;
  if (!(lo / r >= 0.0)) lo = 0.0;
  auto i0 = static_cast<unsigned long long>(std::floor(lo / r));
  double iEnd = std::min(hi / r, static_cast<double>(m_bins.size()));
  if (iEnd <= static_cast<double>(i0)) return false;
  int entity = SPECT::GetGlobals()->GetMeasEntity();
  double power = 0.0, amplitude = 0.0, sumV = 0.0, largest = 0.0, peakPower = 0.0, meanFreq = 0.0;
  unsigned long long counted = 0;
  for (unsigned long long i = i0; static_cast<double>(i) < iEnd; ++i) {
    // Rounding down can start one bin below the band. With r = 0.5 and lo = 0.75 the loop starts
    // at bin 1 (0.5 Hz), which is skipped here, and bin 2 (1 Hz) is the first one counted.
    if (static_cast<double>(i) < lo / r) continue;
    double v = GetValue(i);
    double f = static_cast<double>(i) * r;
    power += m_bins[i].m_power.GetMean() * r;
    amplitude += m_bins[i].m_amplitude.GetMean() * r;
    // Scaled by r as the power and amplitude sums are, so that the mean and
    // median frequencies of the coherence entities do not depend on r.
    sumV += v * r;
    // The strict comparison keeps the lowest of equally high bins. Starting from 0, a band without
    // a positive value, which phases can give, leaves the peak at 0.
    if (v > largest) {
      largest = v;
      m[SPECT::Meas::PeakFreq] = f;
      peakPower = m_bins[i].m_power.GetMean();
    }
    meanFreq += f * v;
    ++counted;
  }
  if (counted == 0) return false;
  m[SPECT::Meas::Power] = power;
  m[SPECT::Meas::Amplitude] = amplitude;
  // The total already carries a factor of 2, so 200 yields a percentage: a band holding the whole
  // summed power gives 200 * P / (2 * P) = 100.
  if (m_totalPower > 0.0) {
    m[SPECT::Meas::RelPower] = 200.0 * power / m_totalPower;
    m[SPECT::Meas::PeakRelPow] = 200.0 * peakPower / m_totalPower;
  }
  double total = entity == SPECT::Entity::Amplitude ? amplitude
                 : entity == SPECT::Entity::Power   ? power
                                                    : sumV;
  // The total was scaled by r while meanFreq was not, so r is multiplied back in. Values 1 at 2 Hz
  // and 3 at 4 Hz with r = 0.5 give 14 / 2 * 0.5 = 3.5 Hz.
  m[SPECT::Meas::MeanFreq] = total > 0.0 ? meanFreq / total * r : 0.0;
  // The median bin: the first at which the running sum reaches half of the
  // band's sum. (Taking the bin before it when the sum before it lay nearer
  // to half put a pure sine one bin low whenever its leakage below outweighed
  // that above.)
  double half = total / r * 0.5;
  // The running sum is unscaled, which is why half was divided by r. Values 1 and 3 give a half of
  // 2, and the sum passes from 1 to 4, so the second bin is the median.
  double acc = 0.0;
  for (unsigned long long i = i0; static_cast<double>(i) < iEnd; ++i) {
    if (static_cast<double>(i) < lo / r) continue;
    acc += GetValue(i);
    // Reaching half within the rounding of the sums counts.
    if (half > 0.0 && acc >= half * (1.0 - 1e-12)) {
      m[SPECT::Meas::MedianFreq] = static_cast<double>(i) * r;
      break;
    }
  }
  // This is the natural logarithm of the percentage; a relative power of 0 has none and is stored
  // as 0.
  m[SPECT::Meas::LogRelPow] = m[SPECT::Meas::RelPower] > 0.0 ? std::log(m[SPECT::Meas::RelPower]) : 0.0;
  return true;
}

namespace {

void WriteList(GenericPlatform const* platform, pugi::xml_node& node, char const* name,
               std::vector<SpectSample> const& bins, double (*get)(SpectSample const&)) {
  std::string text;
  char buf[64];
  for (auto const& s : bins) {
    double v = get(s);
    if (platform)
      platform->FloatToStrEng(buf, sizeof buf, v, 5);
    else
      std::snprintf(buf, sizeof buf, "%.5f", v);
    text += buf;
    text += "\n";
  }
  node.append_child(name).text().set(text.c_str());
}

}  // namespace

void SpectrumSingle::Save(GenericPlatform const* platform, pugi::xml_node& node) const {
  node.append_child("Size").text().set(static_cast<unsigned long long>(m_bins.size()));
  WriteList(platform, node, "ASD", m_bins, [](SpectSample const& s) { return s.m_amplitude.GetMean(); });
  WriteList(platform, node, "PSD", m_bins, [](SpectSample const& s) { return s.m_power.GetMean(); });
  // One window has no spread, so the deviation lists are written from two windows on.
  if (m_count >= 2) {
    WriteList(platform, node, "ASD_SD", m_bins, [](SpectSample const& s) { return s.m_amplitude.GetSD(); });
    WriteList(platform, node, "PSD_SD", m_bins, [](SpectSample const& s) { return s.m_power.GetSD(); });
  }
}

std::string SpectrumSens::GetName() const { return m_sensor ? m_sensor->GetName() : std::string(); }

void SpectrumSens::Save(GenericPlatform const* platform, pugi::xml_node& node) const {
  SpectrumSingle::Save(platform, node);
  node.append_child("Name").text().set(GetName().c_str());
}

// Reads the first m_size values of the transform. A transform that is too short is dropped without
// being counted, which would otherwise claim a window the bins never received.
void SpectrumSens::ProcessFFTData(std::valarray<std::complex<double>> const& fft) {
  if (m_size >= 2 && fft.size() >= m_size) {
    double const* x = reinterpret_cast<double const*>(&fft[0]);
    SpectSample* bin = m_bins.data();
    for (unsigned long long i = 1; i < m_size; ++i) {
      // Real and imaginary parts alternate in x, so a value of 3 + 4i gives a power of 25 and an
      // amplitude of 5.
      double const p = x[2 * i] * x[2 * i] + x[2 * i + 1] * x[2 * i + 1];
      bin[i].m_power.Add(p);
      bin[i].m_amplitude.Add(std::sqrt(p));
    }
  } else if (m_size >= 2) {
    return;
  }
  ++m_count;
}

std::string SpectrumChn::GetName() const { return m_chn ? m_chn->GetLabel() : std::string(); }

std::string SpectrumChn::GetLabelPos() const {
  return m_chn && m_chn->GetSensorPos() ? m_chn->GetSensorPos()->GetName() : std::string();
}

std::string SpectrumChn::GetLabelNeg() const {
  return m_chn && m_chn->GetSensorNeg() ? m_chn->GetSensorNeg()->GetName() : std::string();
}

void SpectrumChn::Save(GenericPlatform const* platform, pugi::xml_node& node) const {
  SpectrumSingle::Save(platform, node);
  node.append_child("Pos").text().set(GetLabelPos().c_str());
  node.append_child("Neg").text().set(GetLabelNeg().c_str());
  if (m_chn && m_chn->IsBipolar() && m_count >= 1) {
    WriteList(platform, node, "COH_M", m_bins, [](SpectSample const& s) { return s.GetCohM(); });
    WriteList(platform, node, "COH_P", m_bins, [](SpectSample const& s) { return s.GetCohP(); });
  }
}

void SpectrumChn::ProcessFFTData(std::valarray<std::complex<double>> const& active,
                                 std::complex<double> const* reference) {
  if (m_size >= 2) {
    if (active.size() < m_size) return;
    for (unsigned long long i = 1; i < m_size; ++i) {
      std::complex<double> a = active[i];
      std::complex<double> b = reference ? reference[i] : std::complex<double>();
      // The transform is linear, so the difference of two sensors' transforms is the transform of
      // their difference signal. Without a reference b is 0 and this is the active sensor's own
      // power.
      double p = std::norm(a - b);
      m_bins[i].m_power.Add(p);
      m_bins[i].m_amplitude.Add(std::sqrt(p));
      double g = std::norm(b) * std::norm(a);
      // Avoids dividing by a vanishing product. Such a window adds no phasor but still counts in
      // m_count, so it lowers the mean coherence of the bin; with a null reference the coherence
      // stays 0.
      if (g > DBL_EPSILON) {
        // Unit phasor of the phase difference between reference and active
        // sensor: C / |C|, and |C|² = |A|²|R|² = g.
        std::complex<double> c = std::conj(a) * b;
        double k = 1.0 / std::sqrt(g);
        m_bins[i].m_re += c.real() * k;
        m_bins[i].m_im += c.imag() * k;
      }
    }
  }
  ++m_count;
}
