#pragma once
// The ERP measures under the pointer, with a manual latency for each of
// their time points moved sample by sample while the traces follow.

#include <QDialog>
#include <list>

class AverageTypeBase;
class ErpMeasMacro;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

class TFormErpMeasAdjust : public QDialog {
 public:
  TFormErpMeasAdjust(QWidget* parent, AverageTypeBase* average, std::list<ErpMeasMacro const*>* measures);

  void FormActivate();
  void lvErpMeasSelectItem();
  void cbAdjustClick();
  void udManualSmpl1Click();
  void udManualSmpl2Click();
  // The latency of a sample of the measure's average, in ms as shown.
  static QString LatencyText(ErpMeasMacro const& m, int sample);

  QTreeWidget* lvErpMeas = nullptr;
  QCheckBox* cbAdjust = nullptr;
  QLineEdit* ebManualSmpl1 = nullptr;
  QLineEdit* ebManualSmpl2 = nullptr;
  QSpinBox* udManualSmpl1 = nullptr;
  QSpinBox* udManualSmpl2 = nullptr;
  QPushButton* BitBtn1 = nullptr;

 private:
  ErpMeasMacro* Selected() const;
  void SetRanges(ErpMeasMacro const& m);
  void ShowValue(ErpMeasMacro* m);
  AverageTypeBase* m_average;
  std::list<ErpMeasMacro const*>* m_measures;
  QWidget* m_parent;
};
