#pragma once
// The FFT filter: blocks of one second of samples, zero-padded to two seconds,
// are transformed, their bins outside the pass band (and the notch bins)
// cleared together with their mirror bins, transformed back and added up
// (overlap-add). The cut-offs are taken in whole hertz, so one below 1 Hz is
// off (a low-pass of 0 is none, as for every filter kind). zeroPhase has no
// effect: masking shifts no phase.

#include <complex>
#include <memory>
#include <vector>

#include "tracecore/filters/filtersignal.h"
#include "tracecore/processing/fft.h"

class FilterFFTSignal : public FilterSignalBase {
 public:
  // Makes its engine with CreateFFTEngine.
  explicit FilterFFTSignal(ProcFilterSensorsList* owner);
  // Settings, lengths and a clone of the engine; no buffers.
  FilterFFTSignal(FilterFFTSignal const& other);
  // Settings and scratch; each filter keeps its own engine.
  FilterFFTSignal& operator=(FilterFFTSignal const& other);
  ~FilterFFTSignal() override;

  std::unique_ptr<FilterSignalBase> Clone() const override;
  // The rate; the transform length becomes 2 x rate.
  int Init(unsigned int sampleRate) override;
  unsigned long long GetInvalidPreSamples() const override { return 0; }
  unsigned long long GetInvalidPostSamples() const override { return 0; }

  // The transform length N (blocks of N / 2 samples); returns it.
  unsigned long long SetFFTLength(unsigned int n);
  unsigned long long GetFFTLength() const { return m_fftLength; }
  FFTEngine const* GetEngine() const { return m_engine.get(); }
  // Filters with the given engine from now on (a null one changes nothing).
  void SetEngine(std::unique_ptr<FFTEngine> engine);

 protected:
  int DoExecute(TraceCursorType const* cursor, std::valarray<float>* data) override;
  int DoFlush() override;

 private:
  // Clears bin k and its mirror N - k; bins outside 0..N-1 are skipped.
  void ClearBin(long long k);

  unsigned long long m_fftLength = 0;
  unsigned long long m_fftLog2 = 0;
  std::vector<std::complex<double>> m_spectrum;
  std::unique_ptr<FFTEngine> m_engine;  // forward transforms
  // A clone for the inverse transforms, so that neither engine re-plans
  // between the two directions of every block.
  std::unique_ptr<FFTEngine> m_inverse;
};
