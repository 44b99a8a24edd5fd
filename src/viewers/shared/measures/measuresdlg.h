#pragma once
// The measure selection dialog: which measures of a trace window's manager
// the measure sheet shows (at most four) and the title and unit of each
// column. Switching a measure on or off takes effect at once; the titles and
// units typed are kept only by OK.

#include <array>

#include "widgets/widgetextras/pdialog.h"

class MeasManager;
class QLineEdit;
class QListWidget;
class QPushButton;

class MeasuresDlg : public PDialog {
 public:
  enum : int {
    kTemplate = 1525,
    IDC_LIST = 101,
    IDC_INSERT = 103,
    IDC_NAME0 = 113,
    IDC_UNIT0 = 117,
    IDC_CLEAR0 = 130,
    IDC_ST_AVAILABLE = 301,
    IDC_ST_NAME = 302,
    IDC_ST_UNIT = 303,
  };
  static constexpr int kSlots = 4;

  MeasuresDlg(QWidget* parent, MeasManager* manager, PModule* module);
  void SetupWindow() override;
  void UpdateButtons();
  void MeasInsert();
  void DeleteMeas(int slot);
  void cmOk();

  QListWidget* List() const { return m_list; }
  QLineEdit* NameEdit(int slot) const { return m_names[slot]; }
  QLineEdit* UnitEdit(int slot) const { return m_units[slot]; }
  QPushButton* OkButton() const { return m_ok; }

 private:
  MeasManager* m_manager;  // not owned
  QListWidget* m_list = nullptr;
  std::array<QLineEdit*, kSlots> m_names{};
  std::array<QLineEdit*, kSlots> m_units{};
  QPushButton* m_ok = nullptr;
};
