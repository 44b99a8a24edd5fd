#pragma once
// "ERP Options": how the text export of an average is laid out. The form
// starts from its own settings every time; OK writes every option, Cancel
// leaves them as they were.

#include <QDialog>

#include "tracecore/averaging/avgexport.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TErpExportOptionsForm : public QDialog {
 public:
  TErpExportOptionsForm(QWidget* parent, ErpExportMode& mode);

  QCheckBox* cbInfoHeader = nullptr;
  QCheckBox* cbItemsHeader = nullptr;
  QCheckBox* cbSamples = nullptr;
  QCheckBox* cbTime = nullptr;
  QCheckBox* cbSD = nullptr;
  QRadioButton* rbUnipolar = nullptr;
  QRadioButton* rbCurrent = nullptr;
  QRadioButton* rbByColumns = nullptr;
  QRadioButton* rbByRows = nullptr;
  QSpinBox* udSkip = nullptr;
  QPushButton* BitBtnOK = nullptr;
  QPushButton* BitBtnCancel = nullptr;

  void accept() override;

 private:
  ErpExportMode& m_mode;
};

// The form shown modally; true (and the options filled) on OK.
bool ChooseErpExportOptions(QWidget* parent, ErpExportMode& mode);
