#pragma once
// Feature scalers: run by the evoked-response data set on its raw epochs
// ("Pre Dec"), its reduced flashes ("Pre Avg") or its averages ("Post Avg"),
// each learning on the matrix it then rescales.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "trainer/erpdata/featurematrix.h"

class FeatScaler {
 public:
  enum When : int { PreDec = 0, PreAvg = 1, PostAvg = 2 };

  explicit FeatScaler(std::string name) : m_name(std::move(name)) {}
  virtual ~FeatScaler();
  virtual int Compute(FeatureMatrix& matrix);
  virtual int Apply(FeatureMatrix& matrix);
  // "Features Scaler: <name>" and a line end. 0.
  virtual int WriteInfo(std::ostream& out);
  virtual int Clear();

  std::string GetName() const { return m_name; }
  int GetWhen() const { return m_when; }
  void SetWhen(int when) { m_when = when; }
  void Enable(bool on = true) { m_enabled = on; }
  bool IsEnabled() const { return m_enabled; }

 protected:
  std::string m_name;
  bool m_enabled = true;
  int m_when = PostAvg;
};

// Maps every column of every sensor linearly onto -1 .. +1 by the column's
// minimum and maximum (single precision); a column without range maps to 0.
class ScaleByFeature : public FeatScaler {
 public:
  ScaleByFeature() : FeatScaler("By Feature") {}
  int Compute(FeatureMatrix& matrix) override;
  // -1 when disabled; -10 when a sensor's columns differ from what was learnt.
  int Apply(FeatureMatrix& matrix) override;
  int Clear() override;

  std::map<SensorType const*, std::vector<float>> maxima;
  std::map<SensorType const*, std::vector<float>> minima;
};
