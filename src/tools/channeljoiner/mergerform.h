#pragma once
// The ChannelJoiner window: two panels ("File 1", "File 2") each load one
// recording, show its summary and sensors (checked ones are merged, none
// checked: all) and, in "Sync Event" mode, its spot events to align at;
// "Merge ..." writes both recordings' sensors side by side.
#include <QWidget>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "syscore/user.h"

class FileInfo;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class SensorType;

class TFileMergerForm : public QWidget {
  Q_OBJECT
 public:
  // Asks for a file to open: the filter entries; fills the path and the
  // 1-based index of the chosen entry. False on cancel.
  using OpenChooser =
      std::function<bool(std::vector<std::string> const& filters, std::string& path, int& filterIndex)>;
  // Asks for the output path, starting at the proposal. False on cancel.
  using SaveChooser = std::function<bool(std::string const& proposal, std::string& path)>;

  struct Panel {
    FileInfo* recording = nullptr;
    QPushButton* load = nullptr;
    QLineEdit* file = nullptr;
    QPlainTextEdit* memo = nullptr;
    QTreeWidget* sensors = nullptr;
    QGroupBox* sync = nullptr;
    QComboBox* types = nullptr;
    QTreeWidget* spots = nullptr;
  };

  explicit TFileMergerForm(QWidget* parent = nullptr);
  ~TFileMergerForm() override;

  // The recordings named on the command line: the first as File 1, the second as File 2, each loaded as
  // its Load button loads a file chosen in its dialog.
  void OpenFiles(std::vector<std::string> const& files);

  void SetOpenChooser(OpenChooser chooser) { m_open = std::move(chooser); }
  void SetSaveChooser(SaveChooser chooser) { m_save = std::move(chooser); }

  // Handlers; `n` is the panel, 0 or 1.
  void BitBtnLoadClick(int n);
  void cbSpotChange(int n);
  void rgAlignmentModeClick(int item);
  void BtnMergeClick();
  void BitBtnCloseClick();

  Panel& PanelAt(int n) { return m_panels[n]; }
  QPushButton* MergeButton() const { return m_btnMerge; }
  QPushButton* SumButton() const { return m_btnSum; }
  QSpinBox* OutSR() const { return m_udOutSR; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* MakePanel(int n, char const* title);
  FileInfo* OpenRecording(Panel& panel, void const* format, std::string const& path);
  void Release(Panel& panel);
  void UpdateMergeButton();
  bool CanMerge();
  // The name the save dialog offers: beside the recording loaded last, and
  // never one of the inputs' files.
  std::string ProposedOutput() const;

  UserType m_user{"", "", 40};
  Panel m_panels[2];
  std::string m_lastPath;
  OpenChooser m_open;
  SaveChooser m_save;
  QRadioButton* m_fileBegin;
  QRadioButton* m_syncEvent;
  QSpinBox* m_udOutSR;
  QPushButton* m_btnSum;
  QPushButton* m_btnMerge;
  QPushButton* m_btnClose;
  QProgressBar* m_pgConvert;
  QLabel* m_lblVersion;
};
