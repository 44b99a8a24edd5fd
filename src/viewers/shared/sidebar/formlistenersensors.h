#pragma once
// The "Sensors" page of a trace window's side bar: every sample-carrying
// sensor of the recording with its type, whether it is real or virtual and its
// acquisition rate, the counts by type, and an export of the list to a
// tab-separated text file. It only reads the recording, once, when built.
#include <functional>
#include <string>

#include "formkit/helpers/formlistener.h"

class EEGFileInfoType;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TFormListenerSensors : public TFormListener {
 public:
  TFormListenerSensors(QWidget* traceWindow, EEGFileInfoType* recording);
  ~TFormListenerSensors() override;

  void SomethingChanged() override { FillListSensors(); }
  void FillListSensors();

  // Sorts the sensors list once by the column (ascending).
  void lvSensorsColumnClick(int column);
  // <0, 0, >0 as row a sorts before, with or after row b by the sort column.
  int lvSensorsCompare(int a, int b) const;
  void BitBtnExportListClick();

  // The export text of the list in its present order.
  std::string ExportText() const;
  // The file name proposed to the user: the recording's name with "_Sensors"
  // and the extension "txt".
  std::string ProposedFileName() const;

  // Asks where to export, starting from the proposed name; false on cancel.
  std::function<bool(std::string&)> chooseFile;

  QLineEdit* ebRealSensors = nullptr;
  QLineEdit* ebVirtualSensors = nullptr;
  QTreeWidget* lvTypeCounter = nullptr;
  QTreeWidget* lvSensors = nullptr;
  QPushButton* BitBtnExportList = nullptr;

 private:
  EEGFileInfoType* m_pRecording;  // not owned
  QWidget* m_hWnd;
  int m_sortColumn = 0;
};
