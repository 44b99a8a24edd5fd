#pragma once
// Running count, sum and sum of squares: the accumulator under every average,
// averaged spectrum and t test. Values can be added and removed one at a time;
// mean and sample variance are read from the running sums at any moment (one
// pass, no compensated summation). Accumulators are combined through their
// sums and counts, never through stored means.

#include <map>
#include <string>
#include <vector>

class MeanAndVar {
 public:
  MeanAndVar() = default;
  // Rebuilds an accumulator from its statistics (all zero for n = 0).
  MeanAndVar(double mean, double variance, unsigned long long n);
  // The count copied is the source's Count().
  MeanAndVar(const MeanAndVar& other);
  MeanAndVar& operator=(const MeanAndVar& other);
  virtual ~MeanAndVar() = default;

  virtual void Reset();
  virtual void Insert(double x);
  // What MeanAndVar::Insert does, without the virtual call: for loops that
  // fill plain accumulators (not a derived kind) value after value.
  void Add(double x) {
    m_sum += x;
    m_ssx += x * x;
    ++m_count;
  }
  // Adds n values whose sum and sum of squares are given, as n calls of Add
  // would (the same sums when this accumulator starts empty).
  void AddSums(double sum, double ssx, unsigned long long n) {
    m_sum += sum;
    m_ssx += ssx;
    m_count += n;
  }
  // Replaces the sums by the given ones and counts n values more: for loops
  // that carry many accumulators' sums in vector registers through a run of
  // Adds and store them back.
  void TakeSums(double sum, double ssx, unsigned long long n) {
    m_sum = sum;
    m_ssx = ssx;
    m_count += n;
  }
  // Takes a value out again; nothing happens when the accumulator is empty.
  virtual void Remove(double x);
  virtual unsigned long long Count() const;
  // Adds the other accumulator's values (the union of both samples).
  virtual void Append(const MeanAndVar& other);

  // 0 without values.
  double GetMean() const;
  // GetMean of a plain accumulator (not a derived kind, whose Count() may
  // differ from the stored count), without the calls: for loops over the
  // accumulators of an average's buffers. The count goes through a signed
  // conversion, exact like the unsigned one for every count below 2^63.
  double PlainMean() const {
    const long long n = static_cast<long long>(m_count);
    return n == 0 ? 0.0 : m_sum / static_cast<double>(n == 0 ? 1 : n);
  }
  // Sample variance (divisor n - 1); 0 below two values.
  double GetVar() const;
  // Square root of the sample variance; 0 below two values and when rounding
  // made the variance zero or negative (never a NaN).
  double GetSD() const;
  double GetSum() const { return m_sum; }
  double GetSSX() const { return m_ssx; }

 protected:
  unsigned long long m_count = 0;
  double m_sum = 0.0;
  double m_ssx = 0.0;
};

// Also keeps every inserted value in insertion order. Count() is the number of
// kept values; the inherited Remove and Append change the sums but no value.
class MeanAndVarHistory : public MeanAndVar {
 public:
  MeanAndVarHistory() = default;
  MeanAndVarHistory(const MeanAndVarHistory& other);
  MeanAndVarHistory& operator=(const MeanAndVarHistory& other);

  void Reset() override;
  void Insert(double x) override;
  unsigned long long Count() const override;
  // Takes value i out of the sums and the kept values; an index that is not
  // below Count() changes nothing.
  virtual void RemoveByIndex(unsigned long long i);
  // Value i, or 0 for an index that is not below Count().
  double GetValByIndex(unsigned long long i) const;

 private:
  std::vector<double> m_values;
};

std::map<std::string, MeanAndVar> ConvertMeanAndVarMap(
    const std::map<std::string, MeanAndVarHistory>& histories);
