#pragma once
// The native recording inspector: what a ".qex" header holds (rate, samples,
// sensors with their positions, subject, date, time, duration, stored spatial
// filters, event types) and the state of its samples file; the events editor;
// and merging the "DOC" children of XML files into the header ("Update").
#include <QDialog>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tracecore/averaging/trialinfo.h"
#include "tracecore/recording/patient.h"

class FileInfo;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class UserType;

class ZizoderezHelper;

namespace qexinspector {

// "Update": the children of the file's "DOC" element (its top element, or a
// "DOC" just below it) into the header document, replacing children of the
// same name when asked. The number added; 0 for a file that does not read.
int AddInfoFile(ZizoderezHelper& header, std::string const& path, bool overwrite);

}  // namespace qexinspector

class TQexInspectorForm : public QDialog {
  Q_OBJECT
 public:
  explicit TQexInspectorForm(QWidget* owner = nullptr);
  ~TQexInspectorForm() override;

  // The recording named on the command line, opened as the open button opens a file chosen in its dialog.
  void OpenFiles(std::vector<std::string> const& files);

  // Stand-ins for the open dialogs in tests; false: cancelled.
  using Chooser = std::function<bool(std::string& path)>;
  void SetOpenChooser(Chooser c) { m_openChooser = std::move(c); }
  void SetInfoChooser(Chooser c) { m_infoChooser = std::move(c); }

  void Button1Click();
  void BtnEditEventsClick();
  void BtnAdditionalInfoClick();
  void BtnAdditionalInfoListClick();
  void BitBtnUpdateClick();

  FileInfo* Recording() const { return m_File; }
  // The checked item of "BIN File Info", -1 for none.
  int BinInfoItem() const;
  std::list<std::string> const& InfoFiles() const { return m_InfoFiles; }

  QPushButton *Button1, *BtnViewEvents, *BtnEditEvents, *BtnAdditionalInfo, *BtnAdditionalInfoList,
      *BitBtnUpdate, *BitBtn1;
  QLineEdit *ebDataFileIn, *leSR, *leSamples, *leChannels, *leFirstName, *leLastName, *leRecordingDate,
      *leRecordingTime, *leRecordingDuration;
  QTreeWidget *lvSensors, *ListView1, *lvEventsState, *lvEventsSpot;
  QCheckBox *cbICA, *cbCSP, *CBOverwriteInfo;
  QButtonGroup* rgBinInfo;
  QListWidget* lbAdditionalInfo;
  QLabel* lblVersion;

 protected:
  bool event(QEvent* e) override;

 private:
  void CloseRecording();
  void Open(std::string const& path);
  void ShowHeader();
  void ClearFigures();
  void ShowBinState();
  void RefreshButtons();
  // Sizes an event list so that its names can be read (see the .cpp).
  static void FitNames(QTreeWidget* view);

  FileInfo* m_File = nullptr;
  DataRecord m_DataRecord;
  PatientRecord m_PatientRecord;
  std::unique_ptr<UserType> m_User;
  std::list<std::string> m_InfoFiles;
  std::string m_path;
  Chooser m_openChooser, m_infoChooser;
};
