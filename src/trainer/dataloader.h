#pragma once
// The classifier program's main form: loads one recording through the format
// drivers, shows its processors, edits its events and opens a classification
// form on it.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/recordingload.h"

class FileInfo;
class QLabel;
class QLineEdit;
class QPushButton;
class UserType;
class WinPlatform;

class TFormDataLoader : public QDialog {
  Q_OBJECT
 public:
  explicit TFormDataLoader(QWidget* owner = nullptr);
  ~TFormDataLoader() override;

  // The recording named on the command line, loaded as the Load button loads a file chosen in its dialog.
  void OpenFiles(std::vector<std::string> const& files);

  // Which classification form a button opens: made with the main form as owner,
  // the user profile and the recording; shown modally, then destroyed.
  using FormFactory = std::function<QDialog*(QWidget* owner, UserType* user, FileInfo* recording)>;
  static void SetErpFormFactory(FormFactory f);
  static void SetCspFormFactory(FormFactory f);

  void Button1Click();
  FileInfo* Recording() const { return m_loader->Recording(); }
  toolkit::RecordingLoader& Loader() { return *m_loader; }
  // The four recording buttons follow whether a recording is loaded.
  void UpdateButtons();

  QPushButton *Button1, *BtnProcessors, *BtnEvents, *P300ClassButton, *BCIButton, *BitBtn1;
  QLineEdit* ebFileIn;
  QLabel* lblVersion;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // Escape leaves the program running: only Close (or the frame's close box)
  // ends it, with the recording and the trained classifiers.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void OpenClassification(bool erp);

  std::unique_ptr<WinPlatform> m_platform;
  std::unique_ptr<UserType> m_user;
  std::unique_ptr<toolkit::RecordingLoader> m_loader;
};
