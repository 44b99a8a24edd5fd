#pragma once
// Generators of model extended confusion matrices for a logical alphabet: a
// perfect classifier, errors spread evenly, or errors weighted towards the
// first or the last symbols. The error rate, the abstention rate and the
// trials per symbol are shared by every generator of the process.
#include <string>
#include <vector>

#include "platform/vxengine/alphabet.h"
#include "platform/vxengine/easymat.h"

class QWidget;

namespace Vx {

class ECMGenBase {
 public:
  ECMGenBase() = default;
  virtual ~ECMGenBase();
  ECMGenBase(const ECMGenBase&) = delete;
  ECMGenBase& operator=(const ECMGenBase&) = delete;

  // Opens the settings dialog; true when it was closed with a non-zero result.
  virtual bool Edit(QWidget* owner);
  virtual bool CanEdit() const;
  // N rows (asked symbols) by N + 1 columns (classified, then abstentions), or
  // no rows when nothing can be generated or the settings are refused.
  virtual EasyMat<int> Generate() = 0;
  virtual bool CanGenerate() const = 0;

  // Why the last Generate() gave no matrix although it could generate (a count
  // that would be negative); empty otherwise.
  const std::string& GetRefusal() const { return m_refusal; }

  std::string m_name;
  const VxLogicalAlphabet* m_lsa = nullptr;  // not owned

 protected:
  std::string m_refusal;
};

class ECMGenT : public ECMGenBase {
 public:
  bool Edit(QWidget* owner) override;
  EasyMat<int> Generate() override;
  bool CanGenerate() const override;

  // Shared by every generator: percent of wrong classifications, percent of
  // abstentions, trials per asked symbol.
  static inline double m_error_rate = 10;
  static inline double m_indet_rate = 10;
  static inline int m_trials = 1000;

 protected:
  virtual EasyMat<int> DoGenerate() = 0;
  virtual bool DoEdit(QWidget* owner);
  virtual bool DoCanGenerate() const;
};

// One correct trial per symbol.
class ECMGenIdeal : public ECMGenT {
 public:
  ECMGenIdeal();

 protected:
  EasyMat<int> DoGenerate() override;
};

// Each row's errors are spread evenly over its wrong symbols, in proportion
// to the weight of the asked symbol.
class ECMGenWeighted : public ECMGenT {
 public:
  explicit ECMGenWeighted(const char* suffix);
  bool CanEdit() const override;

 protected:
  EasyMat<int> DoGenerate() override;
  virtual void FillWeights() = 0;
  std::vector<double> m_weights;
};

class ECMGenEqualErrInd : public ECMGenWeighted {
 public:
  ECMGenEqualErrInd();

 protected:
  void FillWeights() override;
};

// Weight base^i: with base > 1 the first symbols make the fewest errors.
class ECMGenFirstBestPower : public ECMGenWeighted {
 public:
  explicit ECMGenFirstBestPower(double base);

 protected:
  void FillWeights() override;
  double m_power_base;
};

class ECMGenFirstBestLinear : public ECMGenWeighted {
 public:
  ECMGenFirstBestLinear();

 protected:
  void FillWeights() override;
};

// Weight base^(N - 1 - i): the last symbols make the fewest errors.
class ECMGenLastBestPower : public ECMGenWeighted {
 public:
  explicit ECMGenLastBestPower(double base);

 protected:
  void FillWeights() override;
  double m_power_base;
};

class ECMGenLastBestLinear : public ECMGenWeighted {
 public:
  ECMGenLastBestLinear();

 protected:
  void FillWeights() override;
};

}  // namespace Vx
