#pragma once
// The data set of the CSP classification form: one trial (selected sensors x
// the samples of the event's interval) for every state event that survives
// rejection, its event, its label, the spatially filtered trials and the
// log-variance feature matrix; written for Weka as ARFF.
#include <newmat/newmat.h>

#include <list>
#include <string>
#include <vector>

#include "trainer/datasetinfo.h"

class FileInfo;
class XEventType;
class XSingleEvent;
namespace Vx {
class TEncoder;
}

class CSPDataSetInfo : public DataSetInfo {
 public:
  // Normalisation of the trials before the filters: only min-max to [-1, +1]
  // scales.
  enum enScale { scNone = 0, scMinMax = 1, scMinMaxPositive = 2, scStdDev = 3 };

  CSPDataSetInfo();
  ~CSPDataSetInfo() override;

  int GetFeaturesPerSensor() const override { return 1; }
  int GetSamplesPerEpoch() const override { return 1; }
  int Reset() override;
  void SetSensors(const std::list<SensorType const*>& sensors) override;
  int GetFeaturesCount() const { return m_Features.Ncols(); }
  int GetTrialsCount() const { return m_Features.Nrows(); }
  int GetFeatureCount() const override { return GetFeaturesCount(); }
  int GetTrialCount() const override { return GetTrialsCount(); }
  // n zeroed feature rows and n empty trial events. 0.
  int SetTrialsCount(unsigned n);

  // Cuts one trial a kept event: state-1 events first, then state-2 events,
  // each in the order given. RejectMode 1 drops an event that begins inside a
  // rejected interval, 2 one whose interval meets one (ends count as inside).
  // 0; -50 when no event is kept; -10 without a recording or sensors.
  int Load(FileInfo* recording, std::list<XSingleEvent*>& state1, std::list<XSingleEvent*>& state2,
           std::list<XSingleEvent*>& rejected, ClassifierProgress& progress);
  // +1 for a trial whose event type is a state-1 type, else -1. 0.
  int GetLabels(const Vx::TEncoder* encoder, NEWMAT::ColumnVector& labels) const;

  // "@Relation CSP-BCI", one numeric attribute a feature, the class attribute
  // of the trial events' names, then one data line a trial. The file is
  // replaced as a whole. 0; -1 when it cannot be written.
  int WriteARFF(const char* path, const Vx::TEncoder* encoder, int decimation, int samplingRate,
                bool intCodeLabels) const;
  // The ARFF file's text.
  std::string ARFFText() const;
  int WriteText(const char*, bool, int) const { return 0; }
  int WriteBinary(const char*, int, bool) const { return 0; }

  std::vector<NEWMAT::Matrix> m_Trials;
  std::vector<NEWMAT::Matrix> m_FilteredTrials;
  std::list<XEventType*> m_State1Types;
  std::list<XEventType*> m_State2Types;
  NEWMAT::Matrix m_Features;
  std::vector<XSingleEvent*> m_TrialEvents;
  unsigned m_TrialCount = 0;
};

namespace trainer {
// A nominal value as ARFF writes it: as it stands when it holds only plain
// characters, else in single quotes with quote and backslash escaped.
std::string ArffValue(const std::string& text);
// The "+" texts a load reports after trial j of n (empty when the tenth did
// not change).
std::string TenthsMark(unsigned j, unsigned n);
}  // namespace trainer
