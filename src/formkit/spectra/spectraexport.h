#pragma once
// The spectra export form: writes the per-step spectra of chosen spectral
// results to a tab-separated text file, one line a selection step of a
// result, sensor after sensor and bin after bin, optionally preceded by the
// macro's name and its contrast value.

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QTreeWidget;
class SpectraMgr;

class TSpectraExportForm : public QDialog {
 public:
  // The manager is not owned and may be null (the OK button then stays disabled).
  explicit TSpectraExportForm(QWidget* owner, SpectraMgr* spectra);

  // Fills the list with the results of the main result's resolution, all selected.
  void FormCreate();
  // Asks for the file and writes it; the form closes in every case.
  void BitBtnOkClick();
  // Writes the export file: 0, -1 when it could not be written (the old file
  // stays whole and a box says so), -10 without a manager or result.
  int Export(std::string const& path);
  // The export as text (lines end with CR LF).
  std::string ExportText() const;

  // Asks for the file name ("sdSpectra"); false when the user cancels.
  std::function<bool(std::string&)> chooseFile;

  QCheckBox* cbHeader;
  QCheckBox* cbLabel;
  QCheckBox* cbContrast;
  QGroupBox* rgSortMode;
  QTreeWidget* lvSpectra;
  QPushButton* BitBtnOk;
  QPushButton* BitBtnCancel;

 private:
  SpectraMgr* m_spectra;  // not owned
};
