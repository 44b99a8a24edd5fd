#pragma once
// The test-recording maker's window: load a recording, pick a spot-event type,
// load a template (native average or ASCII table), choose Add or Subtract and
// create "<recording>_<template>.qex" with the template applied at every event.
#include <QDialog>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/recordingload.h"
#include "tools/epochaverager/erptemplate.h"

class FileInfo;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class SensorType;
class UserType;
class WinPlatform;
class XEventType;

class TErpCreatorForm : public QDialog {
  Q_OBJECT
 public:
  explicit TErpCreatorForm(QWidget* owner = nullptr);
  ~TErpCreatorForm() override;

  // The recording named on the command line, loaded as the Load button loads a file chosen in its dialog.
  void OpenFiles(std::vector<std::string> const& files);

  // Dialog stand-ins for tests: the template file and its 1-based filter
  // index; the output name (starts as the proposed one). False: cancelled.
  using TemplateChooser = std::function<bool(std::string& path, int& filterIndex)>;
  using SaveChooser = std::function<bool(std::string& path)>;
  void SetTemplateChooser(TemplateChooser c) { m_templateChooser = std::move(c); }
  void SetSaveChooser(SaveChooser c) { m_saveChooser = std::move(c); }
  toolkit::RecordingLoader& Loader() { return *m_loader; }

  void BitBtnLoad_1Click();
  void BtnLoadERPClick();
  void BtnCreateClick();
  void BtnEventsClick();
  void RefreshButtons();
  // Selects the spot-event type of that label; false when it is not listed.
  bool SelectEventType(std::string const& label);

  FileInfo* Recording() const { return m_loader->Recording(); }
  epochaverager::TemplateTable const& Template() const { return m_template; }
  // The output name the last run proposed.
  std::string const& ProposedName() const { return m_proposed; }

  QPushButton *BitBtnLoad_1, *BtnEvents, *BtnLoadERP, *BtnCreate, *BitBtnClose;
  QPlainTextEdit* MemoFileIn_1;
  QTreeWidget *lvSensors_1, *lvEventsType;
  QSpinBox *udPreTrigger, *udSamples, *udSignals;
  QRadioButton *rbAdd, *rbSubtract;
  QTableWidget* StringGrid1;
  QProgressBar* pgConvert;
  QLabel* lblVersion;

 protected:
  bool event(QEvent* e) override;

 private:
  void FillFromRecording();
  void ShowTemplate(epochaverager::TemplateRead const& read, bool sizeBoxes);

  std::unique_ptr<WinPlatform> m_platform;
  std::unique_ptr<UserType> m_user;
  std::unique_ptr<toolkit::RecordingLoader> m_loader;
  std::list<SensorType const*> m_sensors;
  epochaverager::TemplateTable m_template;
  std::string m_templatePath;
  std::string m_proposed;
  TemplateChooser m_templateChooser;
  SaveChooser m_saveChooser;
};
