#pragma once
// The "Average Manager": the averaging macros and super macros of the shared
// "MACRO" folder; new, edited and deleted macros through the Average Builder;
// and the choice of automatic or manual averaging of the selected macros.

#include <QDialog>
#include <list>
#include <string>

#include "viewers/average/building/averagebuild.h"

class QListWidget;
class QPushButton;
class QTextEdit;

class TFormMacro : public QDialog {
 public:
  TFormMacro(QWidget* parent, std::string folder, averageviewer::MacroList& chosen, EventsManager* events,
             std::list<SensorType const*> const& sensors);
  ~TFormMacro() override;

  // 0 cancelled, 1 automatic, 2 manual.
  int GetChoice() const { return m_choice; }
  void FillMacros();
  void FillSuperMacros();
  void UpdateButtons();
  void SelectSuperMacro(int row);
  void Choose(int choice);
  void NewMacro();
  void EditMacro();
  void DeleteMacro();
  void CreateSuperMacro();
  // Asks, deletes the selected super macro's file and fills both lists again.
  void RemoveSuperMacro();

  QListWidget* ListBoxMacro = nullptr;
  QListWidget* lbSuperMacro = nullptr;
  QTextEdit* Memo1 = nullptr;
  QPushButton* BitBtnRemoveSuperMacro = nullptr;
  QPushButton* BitBtnNew = nullptr;
  QPushButton* BitBtnEdit = nullptr;
  QPushButton* BitBtnErase = nullptr;
  QPushButton* BtnAutoAverage = nullptr;
  QPushButton* BtnManualAverage = nullptr;

 private:
  std::vector<std::string> SelectedNames() const;
  bool AskDelete(std::string const& name);

  std::string m_folder;  // ends in a separator
  averageviewer::MacroList& m_chosen;
  EventsManager* m_events;
  std::list<SensorType const*> m_sensors;
  int m_choice = 0;
};

namespace averageviewer {
// The Average Manager on the shared "MACRO" folder, shown modally.
int RunAverageManager(QWidget* owner, MacroList& chosen, EventsManager* events,
                      std::list<SensorType const*> const& sensors);
}  // namespace averageviewer
