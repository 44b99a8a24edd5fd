#pragma once
// The spatial-filter editors: the registry that gives each kind of spatial
// filter its editor, the editor of the two weight-matrix kinds ("Small
// Laplacian", weights shown only; "User Defined", weights typed in) and the
// form on which it shows and changes the weight matrix.

#include <QDialog>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formkit/filters/componenteditors.h"
#include "tracecore/processors.h"
#include "tracecore/spatialfilters/spatialfilter.h"

class GenericPlatform;
class QPushButton;
class QTableWidget;

// Kind name to editor, ordered by byte comparison. Empty until the first
// CreateSpatialFilterEditors; the recording object hands the editors to the
// spatial filters it loads.
using SpatialFilterEditorMap = std::map<std::string, ProcEditorBase*>;

// The registry itself, usable until the library unloads.
SpatialFilterEditorMap& GetSpatialFilterEditors();
// Makes the editors of "ICA", "CSP", "Small Laplacian" and "User Defined"; an
// editor it replaces is freed. The number of entries.
int CreateSpatialFilterEditors(GenericPlatform* platform);
// Frees every editor and leaves its key with none. The number of entries.
int DeleteSpatialFilterEditors(GenericPlatform* platform);

class SpatialFilterEditor : public ProcEditorBase {
 public:
  SpatialFilterEditor(GenericPlatform* platform, bool editable) : m_editable(editable) {}
  SpatialFilterEditor(SpatialFilterEditor const&) = default;
  SpatialFilterEditor& operator=(SpatialFilterEditor const&) = default;
  ~SpatialFilterEditor() override = default;

  // A spatial filter goes to DoEdit; anything else gets the base's answer.
  bool Edit(ProcBase* proc, TraceInfoType* trace, GenericWindow* window) const override;
  // Shows the weight form modally: true when it closed with OK.
  virtual bool DoEdit(SpatialFilter* filter, TraceInfoType* trace, GenericWindow* window) const;

  bool IsEditable() const { return m_editable; }

 private:
  bool m_editable;
};

// The weight matrix of a spatial filter as a grid: cell (column c, row r),
// both from 1, is the weight at position c of row r; the header row and
// column stay empty. The filter changes only when OK finds every weight cell
// a number in the user's notation.
class TSpatialFilterEditorForm : public QDialog {
 public:
  static constexpr int kGridId = 100;
  static constexpr int kOkId = 1;
  static constexpr int kCancelId = 2;
  static constexpr int kCopyId = 101;
  static constexpr int kPasteId = 102;
  static constexpr int kSetIdentityId = 103;

  TSpatialFilterEditorForm(SpatialFilter* filter, bool editable, QWidget* parent = nullptr);
  ~TSpatialFilterEditorForm() override;

  // Fills the grid from the filter's weights: once each time the form shows.
  void FormActivate();
  // Stores the grid into the filter and closes with OK; a cell that is no
  // number keeps the form open with a warning and the filter unchanged.
  void BitBtnOKClick();
  void BitBtnCopyClick();
  void BitBtnPasteClick();
  void BitBtnSetIdentityClick();

  // Grid cells as the form numbers them, header row and column included.
  int RowCount() const;
  int ColCount() const;
  QString CellText(int col, int row) const;
  void SetCellText(int col, int row, QString const& text);
  QTableWidget* Grid() const { return m_grid; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void SetGridSize(int count);

  SpatialFilter* m_filter;  // not owned
  bool m_filled = false;
  QTableWidget* m_grid;
};

namespace formkit {

// A weight as the grid shows it: two decimals in the user's notation with
// grouped thousands, scientific from 100000 on.
QString FormatWeight(double value);
// A cell's text read in the user's notation; false unless the whole text is a number.
bool ParseWeight(QString const& text, double& value);

}  // namespace formkit
