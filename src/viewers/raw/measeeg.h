#pragma once
// The measures of the recording trace window, taken for every channel of the
// trace's montage between the two measure cursors (sample positions in the
// trace's memory): amplitude, difference, mean, power, the peak frequency of
// three bands, the rectified area and two maxima. A value that cannot be
// taken (a cursor outside the samples held, a band interval shorter than half
// a second) is MyMeasBase::kNoValue.

#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "viewers/shared/measures/measmanager.h"

class EEGTraceInfoType;
class FFTEngine;

// The power spectra of the last band computation, shared by the three band
// measures of one manager: a drag that moves no cursor, or the sheet drawing
// the three measures in a row, transforms each channel once.
struct EEGBandCache {
  EEGBandCache();
  ~EEGBandCache();
  EEGBandCache(EEGBandCache const&) = delete;
  EEGBandCache& operator=(EEGBandCache const&) = delete;
  int first = -1;
  int last = -1;
  unsigned rate = 0;
  unsigned long long n = 0;  // transform length
  // One power spectrum (bins 0 to N/2) and a digest of the samples it came
  // from, per channel.
  std::map<ChnType const*, std::pair<std::uint64_t, std::vector<double>>> spectra;
  // The transform engine and buffers, kept from one computation to the next
  // so that a drag neither sets up the transform nor touches new memory.
  std::unique_ptr<FFTEngine> engine;
  std::vector<double> in;
  std::vector<std::complex<double>> out;
  // The transform length the input rows are laid out for, and how far each
  // row holds samples (beyond that it is zero).
  unsigned long long inN = 0;
  std::vector<size_t> rowUsed;
};

namespace rawviewer {
// The band peak search, apart for tests.
int PeakBin(std::vector<double> const& power, int lo, int hi, unsigned long long n);
}  // namespace rawviewer

class MeasMgrEEG : public MeasManager {
 public:
  explicit MeasMgrEEG(EEGTraceInfoType* trace);
  EEGBandCache& BandCache() { return m_bandCache; }

 private:
  EEGBandCache m_bandCache;
};

class MyMeasEEG : public MyMeasBase {
 public:
  using MyMeasBase::MyMeasBase;
  Values const& GetValues(MeasManager* manager) override;
  virtual void Compute(EEGTraceInfoType* trace, int first, int last) = 0;

 protected:
  // The channel's samples held in memory (null for none) and how many of them
  // are valid; used by every measure to keep the cursors inside.
  static float const* Samples(EEGTraceInfoType* trace, ChnType const* channel, unsigned long long& count);
  MeasMgrEEG* m_manager = nullptr;  // the manager of the running computation
};

class MeasAmplitude : public MyMeasEEG {
 public:
  MeasAmplitude();
  void Compute(EEGTraceInfoType* trace, int first, int last) override;
};
class MeasDelta : public MyMeasEEG {
 public:
  MeasDelta();
  void Compute(EEGTraceInfoType* trace, int first, int last) override;
};
class MeasAverage : public MyMeasEEG {
 public:
  MeasAverage();
  void Compute(EEGTraceInfoType* trace, int first, int last) override;
};
class MeasPower : public MyMeasEEG {
 public:
  MeasPower();
  void Compute(EEGTraceInfoType* trace, int first, int last) override;
};
class MeasArea : public MyMeasEEG {
 public:
  MeasArea();
  void Compute(EEGTraceInfoType* trace, int first, int last) override;
};
class MeasMax : public MyMeasEEG {
 public:
  MeasMax();
  void Compute(EEGTraceInfoType* trace, int first, int last) override;
};
class MeasMaxAbs : public MyMeasEEG {
 public:
  MeasMaxAbs();
  void Compute(EEGTraceInfoType* trace, int first, int last) override;
};

class MyBandMeas : public MyMeasEEG {
 public:
  using MyMeasEEG::MyMeasEEG;
  // The frequency of the strongest bin between low and high Hz of the
  // interval zero-padded to a power of two at least twice its length.
  void ComputeBand(EEGTraceInfoType* trace, int first, int last, double low, double high);
};
class MeasAlfaBand : public MyBandMeas {
 public:
  MeasAlfaBand();
  void Compute(EEGTraceInfoType* trace, int first, int last) override;
};
class MeasBetaBand : public MyBandMeas {
 public:
  MeasBetaBand();
  void Compute(EEGTraceInfoType* trace, int first, int last) override;
};
class MeasDominantFreq : public MyBandMeas {
 public:
  MeasDominantFreq();
  void Compute(EEGTraceInfoType* trace, int first, int last) override;
};
