/*
 * Builds whole-number count matrices with one row per symbol of the alphabet at m_lsa and an extra
 * last column for abstentions. Generate clears the refusal text, checks that there is an alphabet
 * with symbols in it, then calls the subclass's DoGenerate. The weighted generators share one
 * DoGenerate and differ in FillWeights, which decides how the errors are divided among the rows.
 * The rates and the trials are static, so an edit through one generator changes the next matrix of
 * every weighted one.
 */
#include "spellerkit/ecmgenerators.h"

#include <climits>
#include <cmath>

#include "platform/os/numconv.h"
#include "spellerkit/ecmgenedit.h"

namespace Vx {

namespace {
// The power generators' names end in the base as " %f" writes it, always with a dot.
std::string BaseText(double base) { return " " + platform::FormatFixed(base, 6); }
}  // namespace

ECMGenBase::~ECMGenBase() = default;
bool ECMGenBase::Edit(QWidget*) { return false; }
bool ECMGenBase::CanEdit() const { return false; }

bool ECMGenT::Edit(QWidget* owner) { return m_lsa ? DoEdit(owner) : false; }

EasyMat<int> ECMGenT::Generate() {
  m_refusal.clear();
  return CanGenerate() ? DoGenerate() : EasyMat<int>();
}

bool ECMGenT::CanGenerate() const { return m_lsa ? DoCanGenerate() : false; }
bool ECMGenT::DoCanGenerate() const { return m_lsa && m_lsa->size() > 0; }

// The rates are cut to whole percents for the spin boxes. The shared settings are written back
// before the result is looked at, so the return value tells only how the dialog was closed.
bool ECMGenT::DoEdit(QWidget* owner) {
  TFormConfusionMatEdit dialog(owner);
  dialog.SetPositions(static_cast<int>(m_error_rate), static_cast<int>(m_indet_rate), m_trials);
  const int result = dialog.exec();
  // The dialog only closes with settings it accepts, however it was closed.
  dialog.GetPositions(m_error_rate, m_indet_rate, m_trials);
  return result != 0;
}

ECMGenIdeal::ECMGenIdeal() { m_name = "Ideal"; }

// Uses neither the rates nor the trials: two symbols give the rows 1 0 0 and 0 1 0.
EasyMat<int> ECMGenIdeal::DoGenerate() {
  if (!m_lsa) return {};
  const std::size_t n = m_lsa->size();
  EasyMat<int> m(n, n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) m[i][i] = 1;
  return m;
}

ECMGenWeighted::ECMGenWeighted(const char* suffix) { m_name = std::string("Weighted") + " " + suffix; }
bool ECMGenWeighted::CanEdit() const { return true; }

// Scales the weights so that the rows together average the set error rate, before counts are cut.
// With 10 % errors, 10 % abstentions, 1000 trials and weights 1, 2, 3, cell is 3 * 100 * w / (6 *
// 2) = 25 * w. The wrong columns then hold 25, 50 and 75, the diagonal 850, 800 and 750.
EasyMat<int> ECMGenWeighted::DoGenerate() {
  if (!m_lsa) return {};
  const std::size_t n = m_lsa->size();
  EasyMat<int> m(n, n + 1, 0);
  // FillWeights takes the symbol count from m_weights.size(), so the vector needs its length
  // first.
  m_weights.assign(n, 0.0);
  FillWeights();
  const double trials = m_trials;
  const double errors = m_error_rate * trials / 100.0;  // wrong trials of an average row
  const double abst = trials * m_indet_rate / 100.0;    // abstentions of every row
  double sum = 0;
  for (double w : m_weights) sum += w;
  const double wrongCols = static_cast<double>(n) - 1.0;
  auto refuse = [&](std::size_t row, const std::string& what) {
    m_refusal = m_name + " with " + platform::FormatFixed(m_error_rate, 0) + " % errors, " +
                platform::FormatFixed(m_indet_rate, 0) + " % abstentions and " + std::to_string(m_trials) +
                " trials " + what + " for the symbol \"" +
                m_lsa->GetSymbol(static_cast<int>(row))->GetText() +
                "\": lower the error rate or pick another generator.";
    return EasyMat<int>();
  };
  for (std::size_t i = 0; i < n; ++i) {
    long long off = 0;
    // A single symbol has no wrong column, and wrongCols would be a zero divisor.
    if (n > 1) {
      const double cell = static_cast<double>(n) * errors * m_weights[i] / (sum * wrongCols);
      // Weights of long alphabets can leave the range of double or of a count.
      if (!std::isfinite(cell) || cell < 0 || cell > INT_MAX / static_cast<double>(n))
        return refuse(i, "gives weights out of range");
      // The bound above lets n such cells add up to no more than INT_MAX, which keeps the casts in
      // range.
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        m[i][j] = static_cast<int>(cell);
        off += m[i][j];
      }
    }
    // Steep weights can ask for more errors than there are trials: weights 1 and 10 at 60 %
    // errors, 10 % abstentions and 1000 trials give the second row off = 1090 and diag = -190.
    const auto diag = static_cast<long long>(static_cast<double>(m_trials - off) - abst);
    if (diag < 0) return refuse(i, "gives " + std::to_string(diag) + " correct trials");
    // Every count is cut to a whole number: too few trials leave a row
    // without any, a matrix that no tool can rate.
    if (diag + off + static_cast<long long>(abst) <= 0) {
      m_refusal =
          m_name + " with " + std::to_string(m_trials) + (m_trials == 1 ? " trial" : " trials") +
          " per symbol, " + platform::FormatFixed(m_error_rate, 0) + " % errors and " +
          platform::FormatFixed(m_indet_rate, 0) + " % abstentions leaves no whole trial for the symbol \"" +
          m_lsa->GetSymbol(static_cast<int>(i))->GetText() + "\": raise the trials per symbol (Setup...).";
      return EasyMat<int>();
    }
    m[i][i] = static_cast<int>(diag);
    m[i][n] = static_cast<int>(abst);
  }
  return m;
}

ECMGenEqualErrInd::ECMGenEqualErrInd() : ECMGenWeighted("") { m_name = "Equal Errors And Indet."; }
void ECMGenEqualErrInd::FillWeights() {
  for (double& w : m_weights) w = 1;
}

ECMGenFirstBestPower::ECMGenFirstBestPower(double base)
    : ECMGenWeighted("First Best Power"), m_power_base(base) {
  m_name += BaseText(base);
}
void ECMGenFirstBestPower::FillWeights() {
  for (std::size_t i = 0; i < m_weights.size(); ++i)
    m_weights[i] = std::pow(m_power_base, static_cast<double>(i));
}

ECMGenFirstBestLinear::ECMGenFirstBestLinear() : ECMGenWeighted("") { m_name += "First Best Linear"; }
void ECMGenFirstBestLinear::FillWeights() {
  for (std::size_t i = 0; i < m_weights.size(); ++i) m_weights[i] = static_cast<double>(i + 1);
}

ECMGenLastBestPower::ECMGenLastBestPower(double base)
    : ECMGenWeighted("Last Best Power"), m_power_base(base) {
  m_name += BaseText(base);
}
// The exponent falls to 0 at the last symbol: base 2 and four symbols give 8, 4, 2, 1.
void ECMGenLastBestPower::FillWeights() {
  const std::size_t n = m_weights.size();
  for (std::size_t i = 0; i < n; ++i) m_weights[i] = std::pow(m_power_base, static_cast<double>(n - 1 - i));
}

ECMGenLastBestLinear::ECMGenLastBestLinear() : ECMGenWeighted("") { m_name += "Last Best Linear"; }
void ECMGenLastBestLinear::FillWeights() {
  const std::size_t n = m_weights.size();
  for (std::size_t i = 0; i < n; ++i) m_weights[i] = static_cast<double>(n - i);
}

}  // namespace Vx
