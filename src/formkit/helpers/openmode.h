#pragma once
// A chooser of the format driver that reads a file and the viewer that shows
// it: one list of the drivers' descriptors, one of the viewers'. The caller
// shows it modally and, after OK, reads the chosen rows (ChosenDriver,
// ChosenViewer), which point at the form's own copies of the descriptors.

#include <QDialog>
#include <list>

#include "tracecore/recording/descriptors.h"

class QPushButton;
class QTreeWidget;

class TFormOpenMode : public QDialog {
 public:
  TFormOpenMode(QWidget* parent, std::list<FileViewerDescr>& viewers, std::list<FileTypeDescr>& drivers);
  ~TFormOpenMode() override;

  // Fills both lists the first time the form is activated, the first row of
  // each focused and none selected.
  void FormActivate();

  // The descriptor of the selected (else the focused) row; null for none.
  FileTypeDescr const* ChosenDriver() const;
  FileViewerDescr const* ChosenViewer() const;

  QTreeWidget* lvDriver;
  QTreeWidget* lvViewer;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

 protected:
  bool event(QEvent* event) override;

 private:
  std::list<FileViewerDescr> m_viewers;
  std::list<FileTypeDescr> m_drivers;
  bool m_filled = false;
};
