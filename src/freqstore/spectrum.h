#pragma once
// The averaged spectrum of one trace: frequency bins into which the FFT of
// every analysed window is accumulated (running mean and variance of power and
// amplitude, and for channels the phase coherence between active and reference
// sensor), and the table of band measures computed from the bins. Bin i
// stands for the frequency i x r, r the result's resolution in Hz; bin 0 is
// never accumulated.

#include <complex>
#include <pugixml.hpp>
#include <string>
#include <valarray>
#include <vector>

#include "freqstore/spectglobals.h"
#include "tracecore/statistics/meanvar.h"

class ChnType;
class GenericPlatform;
class SensorType;

class SpectSample {
 public:
  void Zero();
  // re² + im² of the cross sums.
  double GetCohM() const { return m_re * m_re + m_im * m_im; }
  double GetCohP() const;
  void Normalize(unsigned long long n);

  MeanAndVar m_power;
  MeanAndVar m_amplitude;
  double m_re = 0.0;
  double m_im = 0.0;
};

class SpectrumSums;

class SpectrumSingle {
 public:
  SpectrumSingle() = default;
  SpectrumSingle(SpectrumSingle const&) = default;
  SpectrumSingle& operator=(SpectrumSingle const&) = default;
  virtual ~SpectrumSingle() = default;

  virtual std::string GetName() const = 0;
  virtual void ResetMeas();
  virtual void ZeroSpectra();
  virtual void ReSize(unsigned long long n);
  virtual bool ComputeMeasure(unsigned int band, double r, double lo, double hi);
  virtual void ComputeTotalPower(double r, double lo, double hi);
  virtual void Normalize();
  virtual void Save(GenericPlatform const* platform, pugi::xml_node& node) const;

  // The bin's value for the globals' current entity: 0 mean amplitude, 1 mean
  // power, 2 coherence modulus, 3 coherence phase.
  double GetValue(unsigned long long i) const;
  // Adds the other spectrum's accumulated windows (sums, not means) to this
  // one's, bin by bin over the bins both hold.
  void Append(SpectrumSingle const& other);
  // Adds the windows of the sums, bin by bin over the bins both hold, as
  // ProcessFFTData of a sensor's spectrum adds them one by one.
  void Append(SpectrumSums const& sums);
  bool GetSpect(std::vector<double>& out) const;
  bool GetSpectSD(std::vector<double>& out) const;
  double GetMeasure(unsigned int band, SPECT::Meas::Type meas) const { return m_meas[band][meas]; }
  double GetTotalPower() const { return m_totalPower; }
  std::vector<SpectSample> const& Data() const { return m_bins; }
  SpectSample const& Value(unsigned long long i) const { return m_bins[i]; }
  unsigned long long GetCount() const { return m_count; }
  unsigned long long Size() const { return m_size; }

 protected:
  std::vector<SpectSample> m_bins;
  double m_meas[SPECT::kNumBands][SPECT::kNumMeas] = {};
  double m_totalPower = 0.0;
  unsigned long long m_count = 0;
  unsigned long long m_size = 0;
};

class SpectrumSens : public SpectrumSingle {
 public:
  void SetSensor(SensorType const& sensor) { m_sensor = &sensor; }
  SensorType const* GetSensor() const { return m_sensor; }
  std::string GetName() const override;
  void Save(GenericPlatform const* platform, pugi::xml_node& node) const override;
  virtual void ProcessFFTData(std::valarray<std::complex<double>> const& fft);

 private:
  SensorType const* m_sensor = nullptr;
};

// The power and amplitude sums of a sensor's windows, bin by bin, kept in
// rows of their own (the power, its squares, the amplitude, its squares) so
// that adding a window runs in vector instructions; a spectrum takes them
// over with Append. Bin 0 is never accumulated.
class SpectrumSums {
 public:
  // Empties the sums, for `bins` bins.
  void Reset(unsigned long long bins);
  // Adds a window's transform, of at least the bins' count of values (none
  // needed below two bins).
  void Add(std::complex<double> const* fft);
  unsigned long long Bins() const { return m_bins; }
  unsigned long long Windows() const { return m_windows; }
  double const* PowerSums() const { return m_sums.data(); }
  double const* PowerSquares() const { return m_sums.data() + m_bins; }
  double const* AmplitudeSums() const { return m_sums.data() + 2 * m_bins; }
  double const* AmplitudeSquares() const { return m_sums.data() + 3 * m_bins; }

 private:
  std::vector<double> m_sums;
  unsigned long long m_bins = 0;
  unsigned long long m_windows = 0;
};

class SpectrumChn : public SpectrumSingle {
 public:
  void SetChn(ChnType const* channel) { m_chn = channel; }
  ChnType const* GetChn() const { return m_chn; }
  std::string GetName() const override;
  std::string GetLabelPos() const;
  std::string GetLabelNeg() const;
  void Save(GenericPlatform const* platform, pugi::xml_node& node) const override;
  // The reference may be null (no reference: taken as zeros).
  virtual void ProcessFFTData(std::valarray<std::complex<double>> const& active,
                              std::complex<double> const* reference);

 private:
  ChnType const* m_chn = nullptr;
};
