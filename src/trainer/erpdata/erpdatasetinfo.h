#pragma once
// The evoked-response (P300) data set. Every trigger inside an asked event is
// a flash: an epoch of samples is cut around it from every selected sensor,
// reduced to a few features per sensor, numbered by its repetition inside its
// trial and labelled target or non-target through the speller's encoder. The
// flashes of each type are averaged over groups of repetitions: once over all
// trials ("ALL", per load) and over the selected trials ("NOW", whenever the
// selection changes).
//
// Operations return 0 or a negative code: -10 missing input, -11 no features,
// -20 no features per sensor or an asked symbol the encoder lacks, -50 no
// flash, -52 a matrix that cannot be sized.
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "trainer/datasetinfo.h"
#include "trainer/erpdata/askedtrglist.h"
#include "trainer/erpdata/featscaler.h"
#include "trainer/erpdata/featurematrix.h"

class FileInfo;
class XEventType;
namespace Vx {
class TEncoder;
}

class ErpDataSetInfo : public DataSetInfo {
 public:
  using ScalerList = std::list<FeatScaler*>;
  using TypeGroups = std::map<XEventType*, std::list<XSingleEvent*>>;
  using GroupMap = std::map<int, TypeGroups>;

  ErpDataSetInfo();
  ~ErpDataSetInfo() override;

  int GetFeaturesPerSensor() const override;
  int GetSamplesPerEpoch() const override;
  // The base's reset, then the NOW averages and the feature times.
  int Reset() override;
  virtual int AllocateFlashes(int n);
  virtual int AllocateNow(int n);
  virtual int AllocateAll(int n);
  // Builds the flashes of every trial of the asked/trigger list, their
  // features and the ALL averages, and labels them. Epochs reaching outside
  // the recorded samples are left out and counted in a report line.
  virtual int Load(FileInfo* recording, Vx::TEncoder const* encoder, ScalerList const& scalers,
                   ClassifierProgress* progress);
  int SetLabels(std::vector<FlashRecord>& records, Vx::TEncoder const* encoder);
  int PrepareAll(Vx::TEncoder const* encoder, ScalerList const& scalers, ClassifierProgress* progress);
  // The NOW averages of the selected trials.
  int PrepareNow(ClassifierProgress* progress);
  int SelectAskedAndPrepareNow(std::map<XSingleEvent*, bool> const& selection, ClassifierProgress* progress);
  int SetAskedTrgList(AskedTrgList const& list);
  AskedTrgList& GetAskedTrgList() { return m_list; }
  // Key k counts the trials with at least k iterations of every selected
  // trigger type; the number of keys, or -10 without a selected type.
  int GetIterationHistogram(std::map<int, int>& histogram) const;
  int SetIterToUse(int n) {
    iterToUse = n;
    return 0;
  }
  int GetIterToUse() const { return iterToUse; }
  // Whether repetition i takes part in averages (a repetition not set does not).
  void SetIterationEnabled(int i, bool on) { iterationEnabled[i] = on; }
  void ClearIterationFlags() { iterationEnabled.clear(); }
  bool IsIterationEnabled(int i) const {
    auto it = iterationEnabled.find(i);
    return it != iterationEnabled.end() && it->second;
  }

  // The data-set files. ARFF of the NOW averages; five parallel text files
  // (features, labels, flash codes or names, iterations, asked names) of any
  // matrix. 0, or -1 when a file cannot be written (a file already there then
  // stays as it was); -10 for a sampling rate below 1.
  int WriteARFF(std::string const& fileName, Vx::TEncoder const* encoder, int step, int rate,
                bool intCodes) const;
  int WriteText(std::string const& fileName, FeatureMatrix const& rows, bool intCodes, bool header) const;
  // Binary data sets are not written: -10.
  int WriteBinary(std::string const& fileName, int rate) const;

  // The flash code of a trigger's name (1, 2, ... in the logical alphabet's
  // order), -10 without one.
  int FlashCode(std::string const& name) const;

  FeatureMatrix nowAverages;
  FeatureMatrix allAverages;
  FeatureMatrix rawEpochs;
  FeatureMatrix decimatedFlashes;
  std::map<XSingleEvent*, GroupMap> flashGroups;
  std::map<XSingleEvent*, std::map<int, bool>> groupComplete;
  std::vector<double> featureTimes;
  std::map<std::string, int> flashCodes;

 private:
  using FlashKey = std::pair<XSingleEvent*, XSingleEvent*>;  // asked, trigger
  int AllocateFlashRows(int n, bool keepRaw);
  int ComputeAllAverages();
  void ReduceEpoch(double const* x, double* y) const;
  void ReduceEpoch(float const* x, double* y) const;
  template <class T>
  void Reduce(T const* x, double* y) const;
  std::list<XSingleEvent*> AskedInTimeOrder() const;

  AskedTrgList m_list;
  std::map<int, bool> iterationEnabled;
  // The row of a flash in rawEpochs and decimatedFlashes. A trigger inside two
  // trials is two flashes, so the trial is part of the key.
  std::map<FlashKey, int> flashIndex;
  std::map<XSingleEvent*, std::map<int, std::map<XEventType*, int>>> averageIndex;
  int iterToUse = 0;
};
