#pragma once
// The Concatenator window: native recordings are loaded into a list that shows
// their rate, duration and sensor count, a table counts how many of them carry
// each sensor, and "Append..." joins them with the checked sensors.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "syscore/user.h"

class FileInfo;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TFileAppenderForm : public QWidget {
  Q_OBJECT
 public:
  // Asks for files to open: the filter entries; fills the paths and the
  // 1-based index of the chosen entry. False on cancel.
  using OpenChooser =
      std::function<bool(std::vector<std::string> const& filters, std::vector<std::string>& paths, int& filterIndex)>;
  // Asks for the output path, starting at the proposal. False on cancel.
  using SaveChooser = std::function<bool(std::string const& proposal, std::string& path)>;

  explicit TFileAppenderForm(QWidget* parent = nullptr);
  ~TFileAppenderForm() override;

  // The recordings named on the command line, added as the Load button adds the files chosen in its dialog.
  void OpenFiles(std::vector<std::string> const& files);

  void SetOpenChooser(OpenChooser chooser) { m_open = std::move(chooser); }
  void SetSaveChooser(SaveChooser chooser) { m_save = std::move(chooser); }

  // The button handlers.
  void BitBtnLoadClick();
  void BitBtnClearListClick();
  void BtnAppendClick();
  void BitBtnCloseClick();

  std::vector<FileInfo*> const& Inputs() const { return m_inputs; }
  QTreeWidget* Files() const { return m_lvFiles; }
  QTreeWidget* Sensors() const { return m_lvSensors; }
  QPushButton* AppendButton() const { return m_btnAppend; }
  QLineEdit* FilesCount() const { return m_leFilesCount; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RefreshFileList();
  void RefreshSensorList();
  void CloseAll();

  UserType m_user{"", "", 40};
  std::vector<FileInfo*> m_inputs;
  std::string m_lastFile;  // the first file of the last load
  OpenChooser m_open;
  SaveChooser m_save;

  QTreeWidget* m_lvFiles;
  QTreeWidget* m_lvSensors;
  QLineEdit* m_leFilesCount;
  QPushButton* m_btnLoad;
  QPushButton* m_btnClear;
  QPushButton* m_btnAppend;
  QPushButton* m_btnClose;
  QProgressBar* m_pgConvert;
  QLabel* m_lblVersion;
};
