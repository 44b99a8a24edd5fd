#pragma once
// "Event Export": the layout of a chosen-columns event export (up to 14
// columns, each one of 18 kinds), the separator, the rate of the sample
// columns and the header line. The layout is kept in the user profile
// (section "EventExport") and comes back on every activation.

#include <QDialog>
#include <array>
#include <vector>

#include "formkit/events/eventlistfiles.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class UserType;

class TFormEventExport : public QDialog {
 public:
  static constexpr int kRows = 14;
  // The item texts of the column kinds, 0 to 17.
  static QStringList const& ColumnKinds();

  // `user` is not owned and may be null (nothing is then read or saved).
  TFormEventExport(QWidget* owner, UserType* user);

  void FormActivate();
  void BitBtnOkClick();
  void rbSameAsFileClick();
  void rbSRClick();
  // The layout chosen (read after OK).
  formkit::CustomColumns Layout() const;

  // -1 for a row not exported, else its column kind.
  std::array<int, kRows> m_Columns;

  QRadioButton *rbTab, *rbCustom;
  QLineEdit* ebCustom;
  QRadioButton *rbSameAsFile, *rbSR;
  QSpinBox* udSR;
  QCheckBox* cbHeader;
  std::vector<QCheckBox*> m_Checks;
  std::vector<QComboBox*> m_Combos;
  QPushButton *BitBtnOk, *BitBtnCancel;

 protected:
  bool event(QEvent* e) override;

 private:
  UserType* m_User;
};
