#pragma once
// The "ERP" page of the average window's side bar: the averages of the list
// with the main one and a second one for comparison, the t test between them
// (threshold, correction, minimum duration) and their difference, and the
// ERP measures of every average, edited, erased and copied as a table.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formkit/helpers/formlistener.h"
#include "viewers/average/sidebar/erpmeasclipcfg.h"

class AverageTypeBase;
class EEGFileInfoType;
class ErpMeasMacro;
class GenericPlatform;
class ListAvg;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TraxBase;
class TraxEP;
class TracceEP;

class TFormListenerErp : public TFormListener {
 public:
  TFormListenerErp(GenericPlatform* platform, QWidget* traceWindow, EEGFileInfoType* recording,
                   ListAvg& averages, TraxBase* trax, std::string clipboardConfig = {});
  ~TFormListenerErp() override;

  void SetTrax(TraxBase* trax) { m_trax = trax; }
  void FillListERP();
  void FillSecondListERP();
  void FillMeasuresList();
  void UpdateErpControls();
  // The averaging mode and exclude mask of a re-averaging: the selected
  // average's own.
  int GetAvgMode() const { return m_avgMode; }
  int GetMaskMode() const { return m_mask; }
  // The p-value threshold typed, or -1 when it is no number in (0, 1].
  double GetThreshold() const;
  void SomethingChanged() override;

  void BtnErpNewClick();
  void BtnEraseAverageClick();
  void BtnErpEditClick();
  void BtnErpProcessClick();
  void BtnViewTrialsClick();
  void lvErpListSelectItem();
  void lvErpSecondListSelectItem();
  void cbErpStatClick();
  void cbErpDifferenceClick();
  void cbThresholdChange();
  void cbStatCorrChange();
  void ebMinDurationChange();
  void BtnMeasEditClick();
  void BtnMeasEraseClick();
  // The table text of the measures as the options shape it (also put on the
  // clipboard).
  std::string BtnMeasCopyClick();
  void BtnMeasCfgClick();
  void FormActivate();

  ErpMeasClipboardCfg& ClipboardOptions() { return m_clip; }

  // Questions to the user; tests answer them.
  std::function<bool(std::string const& text)> askYesNo;
  std::function<bool(ErpMeasClipboardCfg& options)> editClipboardOptions;
  std::function<bool(AverageTypeBase* average)> selectTrials;

  QPushButton* BtnErpNew = nullptr;
  QPushButton* BtnEraseAverage = nullptr;
  QPushButton* BtnErpEdit = nullptr;
  QPushButton* BtnViewTrials = nullptr;
  QTreeWidget* lvErpList = nullptr;
  QPlainTextEdit* ebErpMemo = nullptr;
  QCheckBox* cbErpStat = nullptr;
  QCheckBox* cbErpDifference = nullptr;
  QComboBox* cbStatCorr = nullptr;
  QLabel* lblThreshold = nullptr;
  QComboBox* cbThreshold = nullptr;
  QLabel* lblMinDuration = nullptr;
  QSpinBox* udMinDuration = nullptr;
  QLineEdit* ebMinDurSmpl = nullptr;
  QTreeWidget* lvErpSecondList = nullptr;
  QPushButton* BtnMeasEdit = nullptr;
  QPushButton* BtnMeasErase = nullptr;
  QPushButton* BtnMeasCopy = nullptr;
  QPushButton* BtnMeasCfg = nullptr;
  QTreeWidget* lvMeasures = nullptr;

 private:
  TraxEP* Trax() const;
  // The average window the page belongs to, when it is one.
  TracceEP* Window() const;
  AverageTypeBase* Selected(QTreeWidget* list) const;
  ErpMeasMacro* SelectedMeasure() const;
  void Reaverage(AverageTypeBase* average);
  void TouchTrace();
  // The list's p values of channels and sensors to the drawer.
  void PassStat();
  void AddItem(QTreeWidget* list, AverageTypeBase* average);
  GenericPlatform* m_platform;
  QWidget* m_traceWindow;
  EEGFileInfoType* m_recording;
  ListAvg& m_averages;
  TraxBase* m_trax;
  ErpMeasClipboardCfg m_clip;
  bool m_updating = false;
  int m_avgMode = 1;
  int m_mask = 6;
  FormFlagListener m_listFrame;
};

// "%u/%u  (%.1lf %%)" of accepted and all trials; "0/0" without trials.
std::string TrialsText(AverageTypeBase& average);
