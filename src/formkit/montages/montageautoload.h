#pragma once
// "Auto Load Montages": the montage files of the montage folder, ticked when
// the user's auto-load list names them; OK stores the ticked names in the
// user's profile (section "MontageAutoLoad": "Count", "Item_0" ...), which the
// viewers read when they open a recording. Names match exactly (case counts);
// entries at or above Count are left in place and ignored by readers.

#include <QDialog>
#include <string>

class QPushButton;
class QTreeWidget;
class UserType;

class TFormMontageAutoLoad : public QDialog {
 public:
  // The profile stays the caller's and may be null (nothing ticked, nothing stored).
  TFormMontageAutoLoad(QWidget* owner, UserType* user);

  // Lists the files (by name) and ticks the listed ones.
  void FormCreate();
  // Stores the ticked names and closes with OK.
  void BitBtnOKClick();

  QTreeWidget* lvMontages;
  QPushButton* BitBtnOK;
  QPushButton* BitBtnCancel;

 private:
  UserType* m_pUser;  // not owned
};
