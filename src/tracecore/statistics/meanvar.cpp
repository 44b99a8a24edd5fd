/*
 * Keeps a count, a sum and a sum of squares, and derives mean, variance and deviation from them on
 * request. Inserting, removing and merging therefore only add or subtract, without a pass over old
 * values. The history variant also stores each inserted value, so that one can be read or removed
 * by its index.
 */
#include "tracecore/statistics/meanvar.h"

#include <cmath>

// ------------------------------------------------------------------ MeanAndVar

MeanAndVar::MeanAndVar(double mean, double variance, unsigned long long n) : m_count(n) {
  if (n == 0) return;
  const double count = static_cast<double>(n);
  m_sum = mean * count;
  // Inverts GetVar: mean 3, variance 2 and n = 4 give a sum of 12 and squares of 144 / 4 + 3 * 2 =
  // 42, from which GetVar returns (42 - 36) / 3 = 2.
  m_ssx = m_sum * m_sum / count + (count - 1.0) * variance;
}

MeanAndVar::MeanAndVar(const MeanAndVar& other)
    : m_count(other.Count()), m_sum(other.m_sum), m_ssx(other.m_ssx) {}

MeanAndVar& MeanAndVar::operator=(const MeanAndVar& other) {
  if (this != &other) {
    m_count = other.Count();
    m_sum = other.m_sum;
    m_ssx = other.m_ssx;
  }
  return *this;
}

void MeanAndVar::Reset() {
  m_count = 0;
  m_sum = 0.0;
  m_ssx = 0.0;
}

void MeanAndVar::Insert(double x) { Add(x); }

// The caller must pass a value that was inserted before; nothing here can check it.
void MeanAndVar::Remove(double x) {
  if (m_count == 0) return;
  m_sum -= x;
  m_ssx -= x * x;
  --m_count;
}

unsigned long long MeanAndVar::Count() const { return m_count; }

// Gives the same totals, up to rounding, as inserting the other's values one by one.
void MeanAndVar::Append(const MeanAndVar& other) {
  m_ssx += other.m_ssx;
  m_sum += other.m_sum;
  m_count += other.Count();
}

double MeanAndVar::GetMean() const {
  const unsigned long long n = Count();
  return n == 0 ? 0.0 : m_sum / static_cast<double>(n);
}

double MeanAndVar::GetVar() const {
  const unsigned long long n = Count();
  if (n < 2) return 0.0;
  const double count = static_cast<double>(n);
  return (m_ssx - m_sum * m_sum / count) / (count - 1.0);
}

double MeanAndVar::GetSD() const {
  if (Count() <= 1) return 0.0;
  const double var = GetVar();
  // Rounding can push the variance of nearly equal values slightly below 0, where the square root
  // would be not-a-number.
  return var > 0.0 ? std::sqrt(var) : 0.0;
}

// ----------------------------------------------------------- MeanAndVarHistory

MeanAndVarHistory::MeanAndVarHistory(const MeanAndVarHistory& other)
    : MeanAndVar(other), m_values(other.m_values) {}

MeanAndVarHistory& MeanAndVarHistory::operator=(const MeanAndVarHistory& other) {
  if (this != &other) {
    MeanAndVar::operator=(other);
    m_values = other.m_values;
  }
  return *this;
}

void MeanAndVarHistory::Reset() {
  MeanAndVar::Reset();
  m_values.clear();
}

void MeanAndVarHistory::Insert(double x) {
  MeanAndVar::Insert(x);
  m_values.push_back(x);
}

unsigned long long MeanAndVarHistory::Count() const { return m_values.size(); }

void MeanAndVarHistory::RemoveByIndex(unsigned long long i) {
  if (i >= m_values.size()) return;
  const double x = m_values[i];
  if (m_count != 0) {
    m_sum -= x;
    m_ssx -= x * x;
    --m_count;
  }
  // Later values move down by one, so indexes held by a caller beyond i no longer fit.
  m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(i));
}

double MeanAndVarHistory::GetValByIndex(unsigned long long i) const {
  return i < m_values.size() ? m_values[i] : 0.0;
}

std::map<std::string, MeanAndVar> ConvertMeanAndVarMap(
    const std::map<std::string, MeanAndVarHistory>& histories) {
  std::map<std::string, MeanAndVar> result;
  // Copies only the totals, so the result holds no values and does not follow later changes of the
  // histories.
  for (const auto& [key, history] : histories) result.emplace(key, MeanAndVar(history));
  return result;
}
