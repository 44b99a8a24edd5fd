#pragma once
// The windowed-sinc FIR filter: low-pass, high-pass, band-pass and a notch
// (a narrow band-reject from 0.92 to 1.08 times the notch frequency), forwards
// or forwards and backwards (zero phase). Its kernel is about five seconds of
// samples long; the output is delay-compensated, so sample i of the result is
// the filtered sample i. Each block is filtered on its own, its ends taken as
// zeros.
//
// A band is on when its frequency lies inside (0, rate/2). With no band and no
// notch in force the kernel is empty and the filter switches itself off.

#include <valarray>

#include "tracecore/filters/convolution.h"
#include "tracecore/filters/filtersignal.h"

class FilterFIRSignal : public FilterSignalBase {
 public:
  explicit FilterFIRSignal(ProcFilterSensorsList* owner);
  // Settings, order and kernel.
  FilterFIRSignal(FilterFIRSignal const& other);
  FilterFIRSignal& operator=(FilterFIRSignal const& other);
  ~FilterFIRSignal() override;

  std::unique_ptr<FilterSignalBase> Clone() const override;
  // The rate, then the default order: 256 up to 128 Hz, else 5 x rate (even),
  // at most 32768.
  int Init(unsigned int sampleRate) override;
  unsigned long long GetInvalidPreSamples() const override { return 0; }
  unsigned long long GetInvalidPostSamples() const override { return 0; }

  // The order becomes len (made even, within 256..32768); the kernel's length
  // after the design.
  unsigned long long SetFIRLength(unsigned long long len);
  // Taps of the kernel; 0 when nothing is designed.
  unsigned long long GetFIRLength() const { return m_kernel.size(); }
  unsigned long long GetFIROrder() const { return m_firOrder; }
  // The order for a transition band of hz (4 x rate / hz, even, within
  // 256..32768); a band that is not above 0 changes nothing. The kernel's length.
  unsigned long long SetTransitionBand(double hz);
  // 4 / order: the transition band as a fraction of the rate (0 before Init).
  double GetTransitionBand() const;

  // Designs into the length v already has; cut-offs w in radians per sample
  // (2 pi f / rate). All return 0.
  int CreateLoPass(double w, std::valarray<double>& v);
  int CreateHiPass(double w, std::valarray<double>& v);
  // With w1 < w2 the band between them is rejected; with w1 > w2 the band
  // from w2 to w1 passes.
  int CreateBandPass(double w1, double w2, std::valarray<double>& v);
  int CreateBandReject(double w1, double w2, std::valarray<double>& v);
  // Low-pass into high-pass and back: negates every tap and adds 1 at the centre.
  int SpectralReversal(std::valarray<double>& v);
  // The Blackman window of L + 1 points over L intervals: 0 when built, 10
  // when the window held was built for L already.
  int CreateBlackman(unsigned long long L);

  std::valarray<double> const& GetKernel() const { return m_kernel; }
  std::valarray<double> const& GetWindow() const { return m_window; }
  // Filters the first n samples of each of count blocks with this filter's
  // design, as Execute filters one (the design must be ready); long work is
  // shared among a few threads. The filter processor hands it the sensors
  // whose filters are designed alike.
  int FilterBlocks(float* const* blocks, size_t count, size_t n);
  // Same kernel, direction and switch (both designs ready): one FilterBlocks
  // call serves both.
  bool SameDesign(FilterFIRSignal const& other) const;

  // How blocks are convolved (tests drive both ways; see Convolver).
  tracecore::Convolver& GetConvolver() { return m_convolver; }

 protected:
  int DoExecute(TraceCursorType const* cursor, std::valarray<float>* data) override;
  int DoFlush() override;

 private:
  void SetOrder(unsigned long long order);

  unsigned long long m_firOrder = 0;
  std::valarray<double> m_kernel;
  std::valarray<double> m_window;
  tracecore::Convolver m_convolver;  // holds the current kernel
};
