#pragma once
// The recursive (IIR) filters: a 4-pole Chebyshev low-pass and high-pass
// (0.5 % pass-band ripple; each cut-off at -3 dB for one pass), the same
// followed by a notch section, and a chain of single-pole sections run in
// stages. All run forwards and then backwards by default (zero phase). Every
// pass over a block starts from rest, so the first and last two seconds of a
// block are unreliable.
//
// Coefficient convention of every section: out[i] = sum of a[j] in[i-j] +
// sum over j >= 1 of b[j] out[i-j] (the feedback terms carry their sign here,
// unlike the 1 - b z^-1 form of textbooks). A section that is not designed is
// the identity.

#include <vector>

#include "tracecore/filters/filtersignal.h"
#include "tracecore/filters/iircascade.h"

class FilterIIRBaseSignal : public FilterSignalBase {
 public:
  FilterIIRBaseSignal(char const* name, ProcFilterSensorsList* owner);
  FilterIIRBaseSignal(FilterIIRBaseSignal const& other) = default;
  FilterIIRBaseSignal& operator=(FilterIIRBaseSignal const& other) = default;
  ~FilterIIRBaseSignal() override;

  // Two seconds of samples when GetEnable(), else 0.
  unsigned long long GetInvalidPreSamples() const override;
  unsigned long long GetInvalidPostSamples() const override;
  // One pass from the input scratch to the output scratch (both the block's
  // length): 0 on success. Through the kind's cascade of sections; the base
  // without one does nothing.
  virtual int Filter();

  // Designs when not ready, then gives the cascade of sections an Execute
  // runs now (the zero-phase flag and the notch as they stand): false when
  // the filter is off or its kind filters through Filter() instead. The
  // cascades of many filters may then be run together (RunCascades), giving
  // each sensor the samples its own Execute would give.
  bool GetCascade(tracecore::SectionCascade& cascade);

 protected:
  int DoExecute(TraceCursorType const* cursor, std::valarray<float>* data) override;
  // The kind's sections in order (the zero-phase flag is set by the caller);
  // false for a kind without a cascade.
  virtual bool BuildCascade(tracecore::SectionCascade& cascade) const { return false; }
};

// The notch section shared by the Chebyshev filter with notch and the
// recursive filter: a biquad with its zeros on the unit circle at the notch
// frequency and its poles at radius 1 - 6 / rate.
namespace tracecore {
struct NotchSection {
  double a0 = 1.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
  Biquad AsBiquad() const { return Biquad{a0, a1, a2, b1, b2}; }
  // The identity when the frequency is not inside (0, rate/2).
  void Design(double notchFreq, unsigned int sampleRate);
  void Identity() { *this = NotchSection(); }
  // out[0 .. n-1] from in[0 .. n-1], starting from rest.
  void Apply(double const* in, double* out, size_t n) const;
};
}  // namespace tracecore

class ChebyshevFilterIIRSignal : public FilterIIRBaseSignal {
 public:
  // 4 poles, 0.5 % ripple, zero phase.
  explicit ChebyshevFilterIIRSignal(ProcFilterSensorsList* owner);
  ChebyshevFilterIIRSignal(ChebyshevFilterIIRSignal const& other) = default;
  ChebyshevFilterIIRSignal& operator=(ChebyshevFilterIIRSignal const& other) = default;
  ~ChebyshevFilterIIRSignal() override;

  std::unique_ptr<FilterSignalBase> Clone() const override;
  // The coefficients a0, a1, a2, b1, b2 of pole pair p (from 1) of a section
  // with cut-off fc (Hz).
  void TwoPoles(Filter::enPass pass, double fc, int p, double& a0, double& a1, double& a2, double& b1,
                double& b2) const;

  // Feed-forward and feedback coefficients of each section: entries 0 to
  // poles are used.
  std::vector<double> const& GetLowA() const { return m_lowA; }
  std::vector<double> const& GetLowB() const { return m_lowB; }
  std::vector<double> const& GetHighA() const { return m_highA; }
  std::vector<double> const& GetHighB() const { return m_highB; }
  double GetRipple() const { return m_ripple; }
  int GetPoles() const { return m_poles; }

 protected:
  // Both sections; a filter that is on stays on only while it has a band or
  // a notch. A filter that is off stays off.
  int DoFlush() override;
  // The low-pass pole pairs, then the high-pass ones (each pass's gain
  // carried by its first pair); a section not designed adds none.
  bool BuildCascade(tracecore::SectionCascade& cascade) const override;

 private:
  // The section's polynomials (the reference design, as the getters give
  // them) and its pole pairs with the same gain.
  void DesignSection(Filter::enPass pass, double fc, std::vector<double>& a, std::vector<double>& b,
                     std::vector<tracecore::Biquad>& pairs) const;

  std::vector<tracecore::Biquad> m_lowPairs;
  std::vector<tracecore::Biquad> m_highPairs;
  std::vector<double> m_highA;
  std::vector<double> m_highB;
  std::vector<double> m_lowA;
  std::vector<double> m_lowB;
  double m_ripple = 0.005;
  int m_poles = 4;
};

class ChebyshevFilterIIRSignal2 : public ChebyshevFilterIIRSignal {
 public:
  explicit ChebyshevFilterIIRSignal2(ProcFilterSensorsList* owner);
  ChebyshevFilterIIRSignal2(ChebyshevFilterIIRSignal2 const& other) = default;
  ChebyshevFilterIIRSignal2& operator=(ChebyshevFilterIIRSignal2 const& other) = default;
  ~ChebyshevFilterIIRSignal2() override;

  std::unique_ptr<FilterSignalBase> Clone() const override;
  tracecore::NotchSection const& GetNotchSection() const { return m_notchSection; }

 protected:
  int DoFlush() override;
  // The Chebyshev sections, then the notch section when the notch is in force.
  bool BuildCascade(tracecore::SectionCascade& cascade) const override;

 private:
  tracecore::NotchSection m_notchSection;
};

class FilterRecursive : public FilterIIRBaseSignal {
 public:
  // 2 stages, zero phase.
  explicit FilterRecursive(ProcFilterSensorsList* owner);
  FilterRecursive(FilterRecursive const& other) = default;
  FilterRecursive& operator=(FilterRecursive const& other) = default;
  ~FilterRecursive() override;

  std::unique_ptr<FilterSignalBase> Clone() const override;
  // Stored without design (the next design uses it); the previous count.
  int SetNumStages(int stages);
  int GetNumStages() const { return m_stages; }

  // Single-pole sections: high-pass a0, a1, b1; low-pass a0, b1.
  double GetHighA0() const { return m_highA0; }
  double GetHighA1() const { return m_highA1; }
  double GetHighB1() const { return m_highB1; }
  double GetLowA0() const { return m_lowA0; }
  double GetLowB1() const { return m_lowB1; }
  tracecore::NotchSection const& GetNotchSection() const { return m_notchSection; }

 protected:
  // 0, or -1 (and off) when no section is designed.
  int DoFlush() override;
  // Each stage: the high-pass, the low-pass, then the notch when in force.
  bool BuildCascade(tracecore::SectionCascade& cascade) const override;

 private:
  int m_stages = 2;
  double m_highA0 = 1.0, m_highA1 = 0.0, m_highB1 = 0.0;
  double m_lowA0 = 1.0, m_lowB1 = 0.0;
  tracecore::NotchSection m_notchSection;
};
