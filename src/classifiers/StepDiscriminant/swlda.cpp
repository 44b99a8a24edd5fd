#include "classifiers/StepDiscriminant/swlda.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>

#include "classifiers/StepDiscriminant/formswlda.h"
#include "platform/vxengine/xmlnum.h"
#include "tracecore/statistics/distributions.h"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A diagonal entry of R (or an added column's residual norm) this small against
// the largest is taken as a collinear column.
constexpr double kCollinear = 1e-10;

void Say(ClassifierProgress* progress, const std::string& text) {
  if (progress) progress->Report(text);
}

std::string FinalColumns(const std::vector<unsigned char>& in) {
  std::ostringstream os;
  int count = 0;
  os << "\n\r\n\rFinal columns included: ";
  for (std::size_t j = 0; j < in.size(); ++j)
    if (in[j]) {
      os << " " << j + 1;
      ++count;
    }
  os << " (" << count << " features)";
  return os.str();
}
}  // namespace

SWLDA::SWLDA() : WeightedClassifier("SWLDA", "StepWise Linear Discriminant Analysis") {
  SetCredits(
      "Stepwise linear discriminant analysis: least-squares regression with stepwise feature selection.");
}
SWLDA::~SWLDA() = default;

void SWLDA::GetShortInfo(std::ostringstream& os) const {
  WeightedClassifier::GetShortInfo(os);
  os << "P(" << m_pEnter << ", " << m_pRemove << ")"
     << " | "
     << "Max Iter. : " << m_MaxIter << " | ";
}

void SWLDA::GetTrainingInfo(std::ostringstream& os) const {
  WeightedClassifier::GetTrainingInfo(os);
  int n = 0;
  for (unsigned char b : m_In) n += b ? 1 : 0;
  os << "Selected " << n << " features\n";
  for (std::size_t j = 0; j < m_In.size(); ++j)
    if (m_In[j] && static_cast<int>(j) < m_Weights.Nrows()) os << m_Weights(j + 1) << "\t\n";
}

bool SWLDA::CanClassify() const {
  for (unsigned char b : m_In)
    if (b) return m_Weights.Nrows() == static_cast<int>(m_In.size());
  return false;
}

bool SWLDA::CanEdit() const { return true; }

int SWLDA::DoEdit() {
  TFormSWLDA form(this);
  return form.exec() == QDialog::Accepted ? 1 : 0;
}

int SWLDA::SetP(double pEnter, double pRemove) {
  if (!(pRemove > pEnter && pRemove > 0 && pEnter > 0 && pEnter <= 1.0 && pRemove <= 1.0)) return -10;
  m_pEnter = pEnter;
  m_pRemove = pRemove;
  return 0;
}

int SWLDA::SetMaxIter(int maxIter) {
  m_MaxIter = maxIter;
  return 0;
}

int SWLDA::WriteClassifier(pugi::xml_node& node) {
  if (int rc = ClassifierBase::WriteClassifier(node)) return rc;
  node.append_attribute("VersionMaj") = 0u;
  node.append_attribute("VersionMin") = 1u;
  return 0;
}

int SWLDA::ReadClassifier(const pugi::xml_node& node) {
  if (int rc = ClassifierBase::ReadClassifier(node)) return rc;
  (void)node.attribute("VersionMaj").as_uint(0);
  (void)node.attribute("VersionMin").as_uint(0);
  return 0;
}

int SWLDA::WriteCfg(pugi::xml_node& node) {
  if (int rc = ClassifierBase::WriteCfg(node)) return rc;
  node.append_attribute("p_Enter") = vxengine::FormatDouble(m_pEnter).c_str();
  node.append_attribute("p_Remove") = vxengine::FormatDouble(m_pRemove).c_str();
  node.append_attribute("MaxIter") = m_MaxIter;
  return 0;
}

int SWLDA::ReadCfg(const pugi::xml_node& node) {
  if (int rc = ClassifierBase::ReadCfg(node)) return rc;
  double pe = 0.0, pr = 0.0;
  if (node.attribute("p_Enter") && !vxengine::ParseDouble(node.attribute("p_Enter").value(), pe)) return -2;
  if (node.attribute("p_Remove") && !vxengine::ParseDouble(node.attribute("p_Remove").value(), pr)) return -2;
  m_pEnter = pe;
  m_pRemove = pr;
  m_MaxIter = node.attribute("MaxIter").as_int(0);
  return 0;
}

int SWLDA::WriteInfo(pugi::xml_node& node) {
  if (int rc = ClassifierBase::WriteInfo(node)) return rc;
  node.append_attribute("Count") = static_cast<int>(m_In.size());
  std::ostringstream in, w;
  for (unsigned char b : m_In) in << (b ? 1 : 0) << "\t";
  for (int i = 1; i <= m_Weights.Nrows(); ++i) w << m_Weights(i) << "\t";
  node.append_child("IN").text() = in.str().c_str();
  node.append_child("Weights").text() = w.str().c_str();
  return 0;
}

int SWLDA::ReadInfo(const pugi::xml_node& node) {
  if (int rc = ClassifierBase::ReadInfo(node)) return rc;
  // Whatever is read, a failure leaves the classifier untrained rather than
  // holding a selection without its weights.
  m_In.clear();
  m_Weights.ReSize(0);
  long long count = 0;
  if (node.attribute("Count") &&
      (!vxengine::ParseInt(node.attribute("Count").value(), count) || count < 0 || count > 10000000))
    return -2;
  std::vector<unsigned char> in;
  std::istringstream is(node.child("IN").text().get());
  std::string tok;
  for (long long i = 0; i < count; ++i) {
    long long v = 0;
    if (!(is >> tok) || !vxengine::ParseInt(tok.c_str(), v)) return -2;
    in.push_back(v != 0 ? 1 : 0);
  }
  NEWMAT::ColumnVector w(static_cast<int>(count));
  std::istringstream ws(node.child("Weights").text().get());
  for (long long i = 0; i < count; ++i) {
    double v = 0.0;
    if (!(ws >> tok) || !vxengine::ParseDouble(tok.c_str(), v)) return -2;
    w(static_cast<int>(i) + 1) = v;
  }
  m_In = std::move(in);
  m_Weights = w;
  return 0;
}

int SWLDA::StepCalc(const NEWMAT::Matrix& X, const NEWMAT::ColumnVector& y,
                    const std::vector<unsigned char>& in, std::vector<double>& B, std::vector<double>& P) {
  const int n = X.Nrows(), p = X.Ncols();
  int k = 0;
  for (int j = 0; j < p; ++j) k += in[j] ? 1 : 0;
  const int df = n - (k + 1);
  if (df < 2) return -10;

  m_Design.ReSize(n, k + 1);
  m_Others.ReSize(n, p - k);
  for (int i = 1; i <= n; ++i) {
    m_Design(i, 1) = 1.0;
    int a = 1, z = 0;
    for (int j = 1; j <= p; ++j) {
      if (in[j - 1])
        m_Design(i, ++a) = X(i, j);
      else
        m_Others(i, ++z) = X(i, j);
    }
  }
  // Column sizes before the factorisation, for the collinearity tests.
  std::vector<double> designNorm(k + 1), otherNorm(p - k);
  for (int c = 1; c <= k + 1; ++c) designNorm[c - 1] = std::sqrt(m_Design.Column(c).SumSquare());
  for (int c = 1; c <= p - k; ++c) otherNorm[c - 1] = m_Others.Column(c).SumSquare();

  // Design = Q R; Q replaces the design.
  NEWMAT::UpperTriangularMatrix R;
  NEWMAT::Matrix Q = m_Design;
  NEWMAT::QRZ(Q, R);
  for (int c = 1; c <= k + 1; ++c)
    if (!(std::fabs(R(c, c)) > kCollinear * std::max(designNorm[c - 1], 1e-300))) return -10;
  NEWMAT::UpperTriangularMatrix Ri = R.i();
  NEWMAT::ColumnVector yr = y;
  NEWMAT::Matrix qty;
  NEWMAT::QRZ(Q, yr, qty);  // yr = y - Q Q'y, qty = Q'y
  NEWMAT::ColumnVector b = Ri * NEWMAT::ColumnVector(qty);
  const double s2 = yr.SumSquare() / df;

  std::vector<double> seSel(k + 1);
  for (int i = 1; i <= k + 1; ++i) seSel[i - 1] = std::sqrt(s2 * Ri.Row(i).SumSquare());

  std::vector<double> bOther(p - k, kNaN), seOther(p - k, kNaN);
  if (p - k > 0) {
    NEWMAT::Matrix Zr = m_Others, qtz;
    NEWMAT::QRZ(Q, Zr, qtz);  // Zr = Z - Q Q'Z
    const NEWMAT::RowVector yz = yr.t() * Zr;
    const double dfm = std::max(df - 1, 0);
    for (int m = 1; m <= p - k; ++m) {
      const double xx = Zr.Column(m).SumSquare();
      // A column the selection already explains has no coefficient of its own.
      if (!(xx > kCollinear * otherNorm[m - 1]) || !(xx > 0.0)) continue;
      const double bm = yz(m) / xx;
      const double em = yr.SumSquare() - bm * bm * xx;  // |yr - Zr bm|^2
      bOther[m - 1] = bm;
      seOther[m - 1] = std::sqrt(std::max(em, 0.0) / (dfm * xx));
    }
  }

  m_W0 = b(1);
  B.assign(p, 0.0);
  P.assign(p, kNaN);
  int a = 1, z = 0;
  for (int j = 0; j < p; ++j) {
    double se;
    if (in[j]) {
      ++a;
      B[j] = b(a);
      se = seSel[a - 1];
    } else {
      B[j] = bOther[z];
      se = seOther[z];
      ++z;
    }
    const double t = B[j] / se;
    P[j] = std::isfinite(t) ? betai(df / 2.0, 0.5, df / (df + t * t)) : kNaN;
  }
  return 0;
}

void SWLDA::SelectNextStep(const std::vector<unsigned char>& in, const std::vector<double>& P,
                           int& next) const {
  next = -1;
  double best = std::min(m_pEnter, 1.0);
  for (std::size_t j = 0; j < in.size(); ++j)
    if (!in[j] && P[j] < best) {
      best = P[j];
      next = static_cast<int>(j);
    }
  if (next >= 0) return;
  double worst = std::max(m_pRemove, 0.0);
  for (std::size_t j = 0; j < in.size(); ++j)
    if (in[j] && P[j] > worst) {
      worst = P[j];
      next = static_cast<int>(j);
    }
}

int SWLDA::DoTrain(NEWMAT::Matrix& X, NEWMAT::ColumnVector& y, ClassifierProgress* progress,
                   std::list<std::string>& messages) {
  const int n = X.Nrows(), p = X.Ncols();
  GetMatrixByLabel(m_PosRows, X, y, 1.0);
  GetMatrixByLabel(m_NegRows, X, y, -1.0);
  NEWMAT::RowVector muPos, muNeg;
  GetFeaturesMean(muPos, m_PosRows);
  GetFeaturesMean(muNeg, m_NegRows);

  m_In.assign(p, 0);
  std::vector<double> B(p, 0.0), P(p, -1.0);
  const auto start = std::chrono::steady_clock::now();
  int previous = -1, steps = 0;
  auto takeWeights = [&] {
    m_Weights.ReSize(p);
    for (int j = 0; j < p; ++j) m_Weights(j + 1) = m_In[j] ? B[j] : 0.0;
  };
  for (;;) {
    if (progress && progress->IsStopRequested()) {
      // A stopped training leaves the classifier untrained.
      m_In.clear();
      m_Weights.ReSize(0);
      messages.push_back("Training stopped by the user");
      return -1;
    }
    const int r = StepCalc(X, y, m_In, B, P);
    if (r != 0) {
      Say(progress, "*************");
      std::ostringstream os;
      os << "StepCalc returned " << r << "   allx(" << n << ", " << p << ")";
      Say(progress, os.str());
      Say(progress, "*************");
      return r;
    }
    int next = -1;
    SelectNextStep(m_In, P, next);
    if (next == previous) {
      Say(progress, "*************");
      Say(progress, "Training stopped: added and removed the same feature");
      Say(progress, "*************");
      if (previous == -1)
        for (int j = 0; j < p; ++j) {
          std::ostringstream os;
          os << "P(" << j << "): " << P[j];
          Say(progress, os.str());
        }
      messages.push_back("Training stopped: added and removed the same feature");
      std::ostringstream os;
      os << "prev_step = " << previous << "   nextstep = " << previous << FinalColumns(m_In);
      Say(progress, os.str());
      takeWeights();
      return 0;
    }
    if (progress) {
      std::ostringstream os;
      if (next >= 0)
        os << "Step " << steps + 1 << (P[next] < m_pEnter ? ", add feat " : ", rem feat ") << next + 1
           << ",  p = " << P[next];
      else
        os << FinalColumns(m_In);
      progress->Report(os.str());
      messages.push_back(os.str());
    }
    if (next == -1 || steps >= m_MaxIter) break;
    ++steps;
    m_In[next] = m_In[next] ? 0 : 1;
    previous = next;
  }
  takeWeights();
  if (GetScore(muNeg) > GetScore(muPos)) m_Weights *= -1.0;
  if (progress) {
    std::ostringstream os;
    int count = 0;
    for (unsigned char b : m_In) count += b ? 1 : 0;
    os << "Selected " << count << " features:"
       << "\r\n";
    for (int j = 0; j < p; ++j)
      if (m_In[j]) os << "(" << j + 1 << "):     " << m_Weights(j + 1) << "\r\n";
    progress->Report(os.str());
    messages.push_back(os.str());
    std::ostringstream el;
    el << "Elapsed Time " << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress->Report(el.str());
    messages.push_back(el.str());
  }
  return 0;
}
