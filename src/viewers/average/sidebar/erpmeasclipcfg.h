#pragma once
// What the averages page copies of its table of ERP measures: seven options
// kept in "ErpMeasCfg.xml" in the user's configuration folder (loaded when
// the page is made, saved when it goes), the form that edits them, and the
// table text they shape.

#include <QDialog>
#include <array>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QPushButton;
class XMLConfigParams;

class ErpMeasClipboardCfg {
 public:
  // The defaults, then the file (an empty path: ErpMeasCfg.xml in the user's
  // configuration folder).
  explicit ErpMeasClipboardCfg(std::string path = {});
  ErpMeasClipboardCfg(ErpMeasClipboardCfg const&) = delete;
  ErpMeasClipboardCfg& operator=(ErpMeasClipboardCfg const&) = delete;
  // Saves.
  ~ErpMeasClipboardCfg();
  void Load();
  // 0 when written.
  int Save();
  std::string const& Path() const { return m_path; }

  bool m_Header = true;
  bool m_Name = true;
  bool m_Info = true;
  bool m_Value = true;
  bool m_Unit = true;
  bool m_Description = true;
  bool m_Transpose = false;

 private:
  std::unique_ptr<XMLConfigParams> m_store;
  std::string m_path;
};

// One row of the measures table: average, measure, value, unit, description.
using MeasureRow = std::array<std::string, 5>;

// The table text: the title row (with Header) and the rows, the columns the
// options keep; every cell followed by a tab. Rows are separated by a line
// feed; transposed, every line (one a column) ends with one.
std::string ErpMeasuresTable(std::vector<MeasureRow> const& rows, ErpMeasClipboardCfg const& cfg);

class TERPMeasConfig : public QDialog {
 public:
  TERPMeasConfig(QWidget* owner, ErpMeasClipboardCfg* options);
  QCheckBox* cbClipHeader = nullptr;
  QCheckBox* cbClipName = nullptr;
  QCheckBox* cbClipInfo = nullptr;
  QCheckBox* cbClipValue = nullptr;
  QCheckBox* cbClipUnits = nullptr;
  QCheckBox* cbClipDescription = nullptr;
  QCheckBox* cbClipTranspose = nullptr;
  QPushButton* BitBtnOK = nullptr;
  QPushButton* BitBtnCancel = nullptr;
  void FormActivate();
  void accept() override;

 private:
  ErpMeasClipboardCfg* m_options;
};
