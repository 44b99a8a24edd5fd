#pragma once
// The time-domain filter of one sensor: the settings every filter kind shares
// (band, notch, enable, zero phase, sampling rate), the design-on-demand
// protocol and the execution entry point. One filter object serves one sensor;
// the filter processor keeps one per sensor of its trace.
//
// Design on demand: every setter that flushes clears `ready` and designs at
// once; Execute designs again when `ready` is clear. A design may switch the
// filter off (each kind says when); a filter that is off leaves its samples
// untouched.
//
// The notch is in force only when its flag is on and its frequency lies inside
// (0, rate/2): the processor sets the frequency to 0 when the configured one is
// above half the rate, and such a notch is no notch at all.

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <valarray>
#include <vector>

class ProcFilterSensorsList;
class TraceCursorType;

namespace Filter {
// The filter kinds of a filter processor.
enum enType : int { FIR = 0, Recursive = 1, FFT = 2, Chebyshev = 3, ChebyshevNotch = 4 };
// The pass of a Chebyshev pole pair.
enum enPass : int { LowPass = 0, HighPass = 1 };
}  // namespace Filter

class FilterSignalBase {
 public:
  // Name of the kind ("FIR", "FFT", "IIR", "Recursive") and the processor that
  // holds the filter (may be null; not owned).
  FilterSignalBase(char const* name, ProcFilterSensorsList* owner);
  // Settings only: a copy has no owner, no scratch, and is not ready.
  FilterSignalBase(FilterSignalBase const& other);
  // Settings and scratch arrays; the owner stays.
  FilterSignalBase& operator=(FilterSignalBase const& other);
  virtual ~FilterSignalBase();

  // A new filter of the same kind with the same settings (no owner).
  virtual std::unique_ptr<FilterSignalBase> Clone() const = 0;
  // Takes the sampling rate (Hz) and designs.
  virtual int Init(unsigned int sampleRate);
  // Attributes "Enabled", "HPFDef", "LPFDef", "NotchDef"; a missing one keeps
  // the current value. Does not design (the caller flushes). 0.
  virtual int LoadConfig(pugi::xml_node const& node);
  virtual int Close() { return 0; }
  // Filters the first n samples of data in place, n being the samples the
  // cursor holds (never more than data holds). Designs first when not ready.
  virtual int Execute(TraceCursorType const* cursor, std::valarray<float>* data);
  virtual int Reset(TraceCursorType const* cursor) { return 0; }
  // High-pass, low-pass (Hz), notch, enable, sampling rate; a value the kind
  // does not offer is ignored (the notch is tested against the new rate).
  // Designs; the design's result.
  virtual int SetChnParams(double hiPass, double loPass, bool notch, bool enable, unsigned int sampleRate);
  virtual int SetEnable(bool enable);
  virtual int SetSR(unsigned int sampleRate);
  virtual double GetHiPassFreq() const { return m_hiPassFreq; }
  virtual double GetLoPassFreq() const { return m_loPassFreq; }
  virtual bool GetNotch() const { return m_notch; }
  virtual bool GetZeroPhase() const { return m_zeroPhase; }
  // On, and something to do: the notch flag, a low-pass below half the rate
  // or a high-pass above 0.
  virtual bool GetEnable() const;
  // The switch as the owner set it: off for a sensor whose kind the owner
  // does not filter, whatever band the filter holds.
  bool GetSwitchedOn() const { return m_switchedOn; }
  virtual unsigned int GetSR() const { return m_sampleRate; }
  // Samples at the start and end of a block that filtering leaves unreliable.
  virtual unsigned long long GetInvalidPreSamples() const = 0;
  virtual unsigned long long GetInvalidPostSamples() const = 0;
  // Clears `ready`, designs, and raises the owner's m_mfProcBaseFlag. The
  // design's result.
  virtual int Flush();
  virtual bool HasHiPass() const { return true; }
  virtual bool HasLoPass() const { return true; }
  // The rate is above 2.1 times the notch frequency.
  virtual bool HasNotch() const;

  char const* GetName() const { return m_name.c_str(); }
  // Stored only: the next design uses it.
  void SetNotchFreq(double hz) { m_notchFreq = hz; }
  double GetNotchFreq() const { return m_notchFreq; }
  // Store, then Flush; the Flush result.
  int SetHiPassFreq(double hz);
  int SetLoPassFreq(double hz);
  // Stored only when HasNotch(); flushes in any case.
  int SetNotch(bool notch);
  // Stored without design; true when the value changed.
  bool SetZeroPhase(bool zeroPhase);
  ProcFilterSensorsList* GetOwner() const { return m_owner; }
  void SetOwner(ProcFilterSensorsList* owner) { m_owner = owner; }
  bool IsReady() const { return m_ready; }
  // Designs now when a change left the design stale, as Execute does first.
  void MakeReady();

 protected:
  // Filters the block (in place).
  virtual int DoExecute(TraceCursorType const* cursor, std::valarray<float>* data) = 0;
  // Recomputes the design from the settings; may change `enabled`.
  virtual int DoFlush() = 0;

  // The notch flag is on and its frequency inside (0, rate/2).
  bool IsNotchInForce() const;
  // The samples of a block to filter: what the cursor holds, at most data's size.
  static unsigned long long BlockLength(TraceCursorType const* cursor, std::valarray<float> const* data);
  void ReleaseScratch();

  ProcFilterSensorsList* m_owner = nullptr;  // not owned
  std::string m_name;
  std::vector<double> m_outBuf;
  std::vector<double> m_inBuf;
  unsigned int m_sampleRate = 0;
  double m_hiPassFreq = 0.0;  // Hz, 0 none
  double m_loPassFreq = 0.0;  // Hz, 0 none
  double m_notchFreq = 0.0;   // Hz
  bool m_notch = false;
  bool m_enabled = false;
  // The switch as its owner last set it (SetEnable, SetChnParams, a
  // configuration's "Enabled"); `enabled` is the switch as the design leaves it.
  bool m_switchedOn = false;
  bool m_zeroPhase = false;
  bool m_ready = false;
};
