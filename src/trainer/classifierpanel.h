#pragma once
// The classifier list and results panel of both classification forms: the
// classifiers with their confusion matrices and figures, the single results
// with a score chart and an output memo, and the saved results list.
#include <QFont>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/vxengine/builder.h"
#include "platform/vxengine/classifier.h"
#include "platform/vxengine/confusionmatrix.h"
#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/encoder.h"

class QChart;
class QChartView;
class QScrollArea;
class QSplitter;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class ClassifierPanel : public QWidget {
  Q_OBJECT
 public:
  // The ERP form's panel names its matrices, may lack an encoder and shows
  // scores relative to the best one.
  ClassifierPanel(QWidget* parent, bool erpForm);
  // Deletes every classifier (the builders stay for the program's life).
  ~ClassifierPanel() override;

  // The ERP form's panel keeps room for a bar of each of the encoder's logical
  // symbols from here on, so that the results never widen the form.
  void SetEncoder(const Vx::TEncoder* encoder);
  void SetDataSet(Vx::DataSetBase* dataSet) { m_dataSet = dataSet; }
  // For the ERP form's matrix names.
  void SetRecordingName(const std::string& name) { m_recordingName = name; }
  void SetIterToUse(int n) { m_iterToUse = n; }
  // Enables the owning form's buttons; called whenever the selection changes.
  std::function<void()> UpdateControls;

  // Finds the plug-ins of the folder (program folder when empty).
  int LoadBuilders(const std::string& folder = {});

  void AddListViewClassifier(Vx::ClassifierBase* c);
  void AddClassifier(Vx::ClassifierBase* c);
  Vx::ClassifierBase* GetClassifier() const;
  void ResetClassifiersResults();
  // Shows the last kept result (the caller has just appended it to m_Results).
  int UpdateResults(Vx::ClassifierResult& result);
  int UpdateChartResults(const Vx::ClassifierResult& result);
  int UpdateClassifiersResults();
  // The matrix of a classifier, named as the form names it.
  Vx::ConfusionMatrix& MatrixOf(Vx::ClassifierBase* c);
  // Counts a decision in its classifier's matrix and, for a speller's
  // decision, whether it spelled the asked symbol.
  void CountResult(const Vx::ClassifierResult& result);
  // The spelled share of a classifier's decisions: "k of n" and the percent
  // (empty without a speller's decision).
  std::string SpelledText(Vx::ClassifierBase* c) const;

  void BtnCfgClassifierClick();
  void BtnAddClassifierClick();
  void BtnRemoveClassifierClick();
  void BitBtnConfMatClick();
  void BitBtnClearECMClick();
  void BtnSaveClassListClick();
  void BtnClearListClick();
  // Writes the results list (replacing the file): false when it cannot be written.
  bool SaveResultsTo(const std::string& path) const;
  // The results list as the file holds it.
  std::string ResultsText() const;

  // What the chart shows: one bar per score.
  struct Bar {
    std::string label;
    double value;
    unsigned colour;  // 0xBBGGRR
  };
  const std::vector<Bar>& Bars() const { return m_bars; }
  QChart* ScoreChart() const { return m_chart; }
  QScrollArea* ScoreScroll() const { return ScoreBox; }

  std::list<Vx::ClassifierBase*> m_Classifiers;
  std::list<Vx::ClassifierBuilder*> m_ClassifierBuilders;
  std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix> m_ECMs;
  // Per classifier, the speller's decisions counted beside its matrix and how
  // many of them spelled the asked symbol (its row and its column chosen).
  struct SpellCount {
    int spelled = 0, decisions = 0;
    void Add(const Vx::ClassifierResult& r) {
      if (r.askedSymbol.empty()) return;
      ++decisions;
      spelled += r.IsSpelled() ? 1 : 0;
    }
  };
  std::map<Vx::ClassifierBase*, SpellCount> m_Spelled;
  std::list<Vx::ClassifierResult> m_Results;
  Vx::VxControlInterface m_ControlInterface;

  QTreeWidget* lvClassifiers;
  QTreeWidget* lvResults;
  QPlainTextEdit* Memo1;
  QPushButton *BtnCfgClassifier, *BtnAddClassifier, *BtnRemoveClassifier, *BitBtnConfMat, *BitBtnClearECM,
      *BtnSaveClassList, *BtnClearList;

 private:
  void RebuildClassifierRows();
  void NameMatrix(Vx::ClassifierBase* c, Vx::ConfusionMatrix& cm) const;
  void DrawChart();
  // The chart's width with a bar for each category, every label whole.
  int ChartWidth(const QStringList& categories);
  static std::string Info(const Vx::ClassifierBase* c, bool shortInfo);

  bool m_erp;
  const Vx::TEncoder* m_encoder = nullptr;
  Vx::DataSetBase* m_dataSet = nullptr;
  std::string m_recordingName;
  int m_iterToUse = 1;
  std::vector<Bar> m_bars;
  // The font the chart's theme gives the bar labels (read once from an axis).
  std::optional<QFont> m_barLabelsFont;
  QChart* m_chart;
  QChartView* Score;
  QScrollArea* ScoreBox;
  QSplitter* MemoAndScore;
};
