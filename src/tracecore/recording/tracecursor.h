#pragma once
// The trace cursor: which block of a recording is (to be) held in memory, and
// the conversions between stored samples, time-line samples and times.
//
// A recording is never held in memory whole. Stored samples leave the pauses
// out (Sample::Real); time-line samples count them (Sample::Virtual). Every
// operation that takes a rate counts its samples at that rate, 0 standing for
// the memory rate m_nMemDataSR. Memory position p of a sensor buffer holds the
// stored sample m_nViewStartSmpl + p once a load has finished; positions at or
// after m_nLoadedSmpl hold nothing valid.
//
// A pause is the stretch of the time line in which nothing was stored: it
// begins where the stretch before it ends (one past its last sample) and ends
// at the first sample of the stretch after it, so that the recorded stretches
// are exactly what the pauses leave of the recording.

#include <string>

#include "tracecore/recording/intervals.h"
#include "tracecore/recording/xtime.h"

namespace Sample {
enum Mode : int { Real = 0, Virtual = 1 };
}  // namespace Sample

class TraceCursorType {
 public:
  // Returned by the sample conversions for a position out of range.
  static constexpr unsigned int kNoSample = 0xFFFFFFFFu;

  // No pauses, no recording times; Reset().
  TraceCursorType();
  TraceCursorType(TraceCursorType const& other);
  TraceCursorType& operator=(TraceCursorType const& other);
  // The six counters, the pause list and the recording interval.
  void Copy(TraceCursorType const& other);
  virtual ~TraceCursorType();

  // The five counters 0, the memory rate 1; pauses and recording times stay.
  virtual void Reset();

  unsigned int GetMemDataSR() const { return m_nMemDataSR; }
  void SetMemDataSR(unsigned int rate) { m_nMemDataSR = rate; }

  // The record length at rate r.
  unsigned int GetNumRealSamples(unsigned int r) const;
  // The stored sample one second before the end, at rate r (0 for a recording
  // shorter than a second).
  unsigned int GetLastSecondRealSample(unsigned int r) const;
  // Real: the record length at rate r; Virtual: the time-line length, pauses included.
  unsigned int GetNumSamples(Sample::Mode mode, unsigned int r) const;
  unsigned int GetRecLen(Sample::Mode mode, unsigned int r) const { return GetNumSamples(mode, r); }
  unsigned int GetNumVirtualSamples(unsigned int r) const { return GetNumSamples(Sample::Virtual, r); }
  // n samples at rate r becomes the record length at the memory rate; 0.
  int SetRecLenSmpl(unsigned int n, unsigned int r);

  // Stored sample a to time-line sample; kNoSample past the record length (the
  // length itself is accepted). The stored sample at which a pause begins is
  // the first one after it.
  unsigned int RealToVirtualSample(unsigned int a, unsigned int r) const;
  // Time-line sample a to stored sample; kNoSample past the time-line length.
  // A sample inside a pause maps to the stored sample where the pause begins,
  // the first one recorded after it.
  unsigned int VirtualToRealSample(unsigned int a, unsigned int r) const;
  // Samples at rate r from the recording start to the time (negative before
  // it); 0 without a time or a start.
  int GetVirtualSample(XTime const* t, unsigned int r) const;
  // The stored sample of a time; 0 without a time or a start, or when it lies
  // outside the recording.
  unsigned int GetRealSample(XTime const* t, unsigned int r) const;
  // Virtual as GetVirtualSample, Real as GetRealSample, any other mode 0.
  unsigned int GetSample(XTime const* t, Sample::Mode mode, unsigned int r) const;

  // A new time owned by the caller: the recording start moved by a samples of
  // the mode at rate r; null without a recording start.
  virtual XTime* CreateTime(Sample::Mode mode, unsigned int a, unsigned int r) const;
  // A new time: the given time moved by a samples at rate r.
  virtual XTime* CreateTime(XTime& t, int a, unsigned int r) const;
  // A new interval owned by the caller over n samples of the mode from a; in
  // Real mode a pause inside the range lengthens it.
  virtual XTimeInterval* CreateTimeInterval(Sample::Mode mode, unsigned int a, unsigned int n,
                                            unsigned int r) const;
  virtual XTimeInterval* CreateTimeInterval(Sample::Mode mode, XTime const& t, unsigned int n,
                                            unsigned int r) const;
  // The times of the range to load.
  XTimeInterval* GetActiveView() const;
  // The time of sample a as text in dtMode; arMode 1 counts from the recording
  // start (relative), 0 gives the time of day. Empty without a recording start.
  std::string GetTimeStrFromSmpl(Sample::Mode mode, unsigned int r, unsigned int a, XTime::DTMode dtMode,
                                 int arMode) const;

  // Inside the recording (ends included) and in no pause; the end of a pause
  // is the first sample recorded after it.
  bool DataExist(XTime const* t) const;

  XTime* GetStartRecTime() const { return m_recInterval.GetBeginPtr(); }
  XTime* GetStopRecTime() const { return m_recInterval.GetEndPtr(); }
  XTimeInterval GetRecTimeInterval() const { return m_recInterval; }
  void SetRecTimeInterval(XTimeInterval const& interval) { m_recInterval = interval; }
  // The recorded stretches: the complement of the pauses within the recording.
  XTimeList GetRecTimeListInterval() const;
  // Once the recording is timed, pauses outside it are dropped and the rest
  // sorted; before, the list is taken as given.
  void SetPauseList(XTimeList const& pauses);
  XTimeList GetPauseList() const { return m_listPauses; }

  // A stored recording has no acquisition lag, and memory positions are buffer indexes.
  unsigned int GetDataLag() const { return 0; }
  void SetDataLag(unsigned int) {}
  unsigned int GetCircSmpl(unsigned int n) const { return n; }

  // Read and written directly by the recording object and the format drivers.
  unsigned int m_nLoadedSmpl = 0;   // samples held per sensor after the last load
  unsigned int m_nViewLenSmpl = 0;  // length of the range to load, stored samples
  int m_nViewStartSmpl = 0;         // first stored sample of the range to load
  unsigned int m_nMemSizeSmpl = 0;  // capacity of each sensor buffer
  unsigned int m_nRecLenSmpl = 0;   // record length, stored samples at the memory rate
  unsigned int m_nMemDataSR = 1;    // Hz of the samples in memory

 private:
  // r, or the memory rate for 0.
  unsigned int Rate(unsigned int r) const { return r ? r : m_nMemDataSR; }
  // A count at the memory rate, taken at rate r (cut toward zero).
  unsigned int AtRate(unsigned int n, unsigned int r) const;
  // Samples at rate r from the recording start to t.
  long long SamplesFromStart(XTime const* t, unsigned int r) const;
  // Stored to time-line sample without the range check.
  long long MapRealToVirtual(long long a, unsigned int r) const;
  XTime* StartMovedBy(long long a, unsigned int r) const;

  XTimeList m_listPauses;
  XTimeInterval m_recInterval;
};
