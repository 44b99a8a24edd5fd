#pragma once
// The "Montage Manager": picks the montage a recording is shown with and keeps
// the recording's user montages: edit, create, load from a montage file, save
// to one, delete, and choose the montages every viewer loads at open. It works
// on the recording's montage list directly (changes take effect at once and
// Cancel does not undo them); its result only says whether anything changed.

#include <QDialog>
#include <functional>
#include <list>
#include <string>

class EEGFileInfoType;
class MontageList;
class MontageType;
class QPushButton;
class QTreeWidget;
class SensorType;
class UserType;

class TFormMtgSelect : public QDialog {
 public:
  // The result of Load, Save and Auto Load, which close the manager.
  static constexpr int kResultYes = 6;

  // Profile and recording stay the caller's; either may be null.
  TFormMtgSelect(QWidget* owner, UserType* user, EEGFileInfoType* recording);
  ~TFormMtgSelect() override;

  // The handlers of the controls, public so that a host or a test can drive them.
  void BitBtnEditClick();
  void BitBtnNewClick();
  void BitBtnSelectClick();
  void lvMontagesDblClick();
  void lvMontagesSelectItem();
  void BitBtnLoadClick();
  void BitBtnSaveClick();
  void BitBtnDeleteClick();
  void BitBtnCloseClick();
  void BitBtnAutoLoadClick();

  bool IsModified() const { return m_bModified; }
  std::list<SensorType const*> const& Sensors() const { return m_lSensors; }

  // What the dialogs the manager opens answer; tests replace them. The file
  // choosers give a path (false when the user cancels); editMontage runs the
  // montage editor (its result as MontageEdit's); confirmDelete asks before a
  // deletion; autoLoad runs the auto-load dialog.
  std::function<bool(std::string& path)> chooseOpenFile;
  std::function<bool(std::string& path)> chooseSaveFile;
  std::function<int(MontageType& montage, std::list<SensorType const*> const& sensors)> editMontage;
  std::function<bool()> confirmDelete;
  std::function<void()> autoLoad;

  QTreeWidget* lvMontages;
  QPushButton* BitBtnEdit;
  QPushButton* BitBtnNew;
  QPushButton* BitBtnLoad;
  QPushButton* BitBtnSave;
  QPushButton* BitBtnDelete;
  QPushButton* BitBtnAutoLoad;
  QPushButton* BitBtnSelect;
  QPushButton* BitBtnCancel;
  QPushButton* BitBtnClose;

 private:
  void FillMontageList();
  int SelectedRow() const;
  void SelectRow(int row);
  bool IsUserRow(int row) const;
  // Reads the file against the recording's sensors, reporting what went wrong;
  // false (nothing added) when it cannot be read or names no channel.
  bool LoadMontageFile(std::string const& path);
  void Report(char const* key, char const* fallback, std::string const& detail) const;

  std::list<SensorType const*> m_lSensors;
  MontageList* m_pMtgList;       // not owned
  UserType* m_pUser;             // not owned
  EEGFileInfoType* m_pFileInfo;  // not owned
  unsigned long long m_nMtgIndex = 0;
  bool m_bModified = false;
};

// Runs the manager modally: 32767 when it was cancelled without a change,
// 32755 otherwise (the recording's montages may have changed).
int MontageSelect(QWidget* parent, UserType* user, EEGFileInfoType* recording);
