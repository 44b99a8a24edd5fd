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
