#pragma once
#include <newmat/newmat.h>

#include <atomic>
#include <list>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/vxengine/easymat.h"
#include "platform/vxengine/symbols.h"

namespace Vx {
class ClassifierBase;
}

// Receives progress texts from a training, and carries the stop flag that a
// long training polls between its steps.
class ClassifierProgress {
 public:
  virtual ~ClassifierProgress();
  // The result is not used by the trainers.
  virtual int Report(const std::string& text);
  void RequestStop() { m_stop = true; }
  bool IsStopRequested() const { return m_stop; }

 private:
  std::atomic<bool> m_stop{false};
};

namespace Vx {

using ScoreList = std::list<std::pair<std::string, double>>;

// Base of the data sets of the classification programs.
class DataSetBase {
 public:
  explicit DataSetBase(std::string name = "");
  virtual ~DataSetBase();
  // The name the set was built with.
  virtual std::string GetName() const;
  // Trials (rows) and features (columns) of the set; the base has none.
  virtual int GetTrialCount() const;
  virtual int GetFeatureCount() const;

 private:
  std::string m_name;
};

class ClassifierBase;

// What one classifier made of one trial, as the classification programs fill
// it: the classifier (not owned), the best score (the first of the scores
// sorted best first), the asked and the classified logical symbols (either
// may be null; not owned), every class's score by name, and whether the
// classifier abstained. The classification is correct when the classified
// symbol is the asked one.
class ClassifierResult {
 public:
  explicit ClassifierResult(ClassifierBase* c = nullptr) : classifier(c) {}
  ClassifierBase* classifier = nullptr;
  double bestScore = 0.0;
  const VxLogicalSymbol* asked = nullptr;
  const VxLogicalSymbol* classified = nullptr;
  std::map<std::string, double> scores;
  bool abstention = false;
  // A speller's view of the decision, its codeword being several flashes (a
  // row and a column): the semantic symbol asked, and the one whose codeword
  // is the best flash of every place (empty when a place has no single best
  // flash). Both empty when unknown.
  std::string askedSymbol;
  std::string spelled;
  bool IsSpelled() const { return !abstention && !askedSymbol.empty() && spelled == askedSymbol; }
  bool IsAbstention() const { return abstention; }
  bool IsCorrect() const { return !abstention && classified && classified == asked; }
};

// The base of every classifier of a plug-in. XML layout of Write:
//   <classifier short=".." long=".." threshold=".." mode="..">
//     <cfg/> <info/> <protocol/> <more/> </classifier>
// where the plug-in fills the classifier node and the four children through
// the hooks.
class ClassifierBase {
 public:
  ClassifierBase(const std::string& shortName, const std::string& longName);
  virtual ~ClassifierBase();

  virtual void GetShortInfo(std::ostringstream& os) const;
  virtual void GetInfo(std::ostringstream& os) const;
  // 0 on success, a negative code otherwise.
  virtual int LoadFromFile(const char* path);
  // Writes through a temporary file: 0 on success, negative when the file cannot
  // be written (the old one then stays).
  virtual int SaveToFile(const char* path);
  virtual bool CanClassify() const;
  virtual bool CanTrain() const;
  virtual bool CanEdit() const;
  // 1 when the user accepted changes, 0 on Cancel.
  virtual int Edit();
  virtual std::string GetCredits() const;
  // One row a trial, one column a feature, one label a trial; leads to DoTrain.
  virtual int Train(EasyMat<float>& data, std::vector<int>& labels, ClassifierProgress* progress,
                    std::list<std::string>& messages);
  virtual int Train2(NEWMAT::Matrix& data, NEWMAT::ColumnVector& labels, ClassifierProgress* progress,
                     std::list<std::string>& messages);
  virtual void GetTrainingInfo(std::ostringstream& os) const;
  // The class of the best score after SortScoresFirstBest; empty for an empty list.
  virtual std::string GetBest(ScoreList& scores);
  virtual double GetScore(const NEWMAT::RowVector& features);
  virtual void SortScoresFirstBest(ScoreList& scores);
  virtual int DoEdit();
  virtual void SortScoresAscending(ScoreList& scores);
  virtual void SortScoresDescending(ScoreList& scores);
  virtual int Write(pugi::xml_node& node);
  virtual int Read(const pugi::xml_node& node);
  virtual int WriteClassifier(pugi::xml_node& node);
  virtual int ReadClassifier(const pugi::xml_node& node);
  virtual int WriteCfg(pugi::xml_node& node);
  virtual int ReadCfg(const pugi::xml_node& node);
  virtual int WriteInfo(pugi::xml_node& node);
  virtual int ReadInfo(const pugi::xml_node& node);
  virtual int WriteProtocol(pugi::xml_node& node);
  virtual int ReadProtocol(const pugi::xml_node& node);
  virtual int WriteMore(pugi::xml_node& node);
  virtual int ReadMore(const pugi::xml_node& node);
  virtual int DoTrain(NEWMAT::Matrix& data, NEWMAT::ColumnVector& labels, ClassifierProgress* progress,
                      std::list<std::string>& messages) = 0;

  const std::string& GetShortName() const { return m_shortName; }
  const std::string& GetLongName() const { return m_longName; }
  void SetDataSet(DataSetBase* ds) { m_dataSet = ds; }
  DataSetBase* GetDataSet() const { return m_dataSet; }
  void SetBinaryMode(bool binary) { m_binary = binary; }
  bool GetBinaryMode() const { return m_binary; }
  // Mode 0 "Max": abstain when the best score is below the threshold; mode 1
  // "Range": when the best exceeds the second best by less than it. Scores are
  // sorted best first; a threshold of 0 never abstains.
  bool IsAbstention(ScoreList& scores);

  void SetThreshold(double t) { m_threshold = t; }
  double GetThreshold() const { return m_threshold; }
  void SetThresholdMode(int mode) { m_thresholdMode = mode; }
  int GetThresholdMode() const { return m_thresholdMode; }

 protected:
  void SetCredits(const std::string& c) { m_credits = c; }

 private:
  std::string m_shortName;
  std::string m_longName;
  std::string m_credits;
  double m_threshold = 0.0;
  int m_thresholdMode = 0;
  bool m_binary = false;
  DataSetBase* m_dataSet = nullptr;  // not owned
};

}  // namespace Vx
