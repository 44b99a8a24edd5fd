#pragma once
// The ERP measures of the average trace window, taken on the averaged
// waveforms of the main average (or on its difference from a second one)
// between the two cursors: amplitude at the left cursor, the left-right
// difference, the area of the absolute waveform and its mean.

#include <vector>

#include "viewers/shared/measures/measmanager.h"

class AvgBuffer;
class AverageTypeBase;

class MeasMgrERP : public MeasManager {
 public:
  MeasMgrERP(EEGTraceInfoType* trace, AverageTypeBase* main);
  void SetAverages(AverageTypeBase* main, AverageTypeBase* second);
  void SetDifferenceMode(bool on) { m_difference = on; }
  bool IsDifferenceMode() const { return m_difference; }
  AverageTypeBase* GetMainAverage() const { return m_main; }
  AverageTypeBase* GetSecondAverage() const { return m_second; }

  // The buffers a channel's waveform is read from up to sample last: the main
  // average's and, in difference mode with a second average, the second's
  // (else null). False when an average the waveform needs lacks the channel
  // or ends before last.
  bool FindBuffers(ChnType const* channel, int last, AvgBuffer const*& main, AvgBuffer const*& second) const;

  // The sums over [left, right) of a channel's waveform and of its absolute
  // values, added in the same order whoever asks.
  struct SpanSums {
    double sum = 0.0;
    double absSum = 0.0;
    bool has = false;  // false: the channel lacks the data
  };
  // The span sums of every channel of the montage, in montage order, from
  // one pass over the samples; the area and the mean of one round share it.
  std::vector<SpanSums> const& GetSpanSums(int left, int right);

 private:
  AverageTypeBase* m_main;  // not owned
  AverageTypeBase* m_second = nullptr;
  bool m_difference = false;
  // The last span sums and what they were taken for; only reused in the round
  // that made them.
  std::vector<SpanSums> m_spans;
  unsigned long long m_spansRound = 0;
  int m_spansLeft = 0;
  int m_spansRight = 0;
  AverageTypeBase const* m_spansMain = nullptr;
  AverageTypeBase const* m_spansSecond = nullptr;
};

class MyMeasERP : public MyMeasBase {
 public:
  using MyMeasBase::MyMeasBase;
  Values const& GetValues(MeasManager* manager) override;
  // Clamps the cursors into the main average's trial; each measure then
  // walks the montage's channels.
  virtual void Compute(MeasMgrERP* manager);
  int GetLeftSample() const { return m_leftSmpl; }
  int GetRightSample() const { return m_rightSmpl; }

 protected:
  enum Kind { Amplitude, Delta, Area, Mean };
  // The common walk over the montage's channels, on the waveform w(s) = main
  // mean at s, or main minus second in difference mode. A channel whose
  // waveform does not reach a sample the measure reads keeps no value.
  void Walk(MeasMgrERP* manager, Kind kind);

  int m_leftSmpl = 0;
  int m_rightSmpl = 0;
};

class MeasAmplitudeERP : public MyMeasERP {
 public:
  MeasAmplitudeERP();
  void Compute(MeasMgrERP* manager) override;
};

class MeasDeltaERP : public MyMeasERP {
 public:
  MeasDeltaERP();
  void Compute(MeasMgrERP* manager) override;
};

class MeasAreaERP : public MyMeasERP {
 public:
  MeasAreaERP();
  void Compute(MeasMgrERP* manager) override;
};

class MeasMeanERP : public MyMeasERP {
 public:
  MeasMeanERP();
  void Compute(MeasMgrERP* manager) override;
};
