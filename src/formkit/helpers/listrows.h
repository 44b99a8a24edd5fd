#pragma once
// What the list dialogs of the library share: report-view grid lines, the rows
// a combo-box change applies to (the selected rows and the focused row), a
// selection that stays visible while a combo box has the focus, and the choice
// of rows by channel group.

#include <QStyledItemDelegate>
#include <initializer_list>
#include <vector>

class QDialog;
class QTreeWidget;

namespace formkit {

// A line under each row and after each column.
class GridLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, QStyleOptionViewItem const& option, QModelIndex const& index) const override;
};

// The list dialogs' layout: the list at the left, the boxes stacked at the
// right above an OK (identifier 1, the default) and a Cancel button (2) that
// accept and reject the dialog.
void LayOutListDialog(QDialog* dialog, QTreeWidget* list, std::initializer_list<QWidget*> boxes);

// Rows in list order that are selected or hold the focus.
std::vector<int> ChosenRows(QTreeWidget const* list);

// Grid lines, whole-row focus, and the selection drawn as when the list has the focus.
void PrepareReportList(QTreeWidget* list);

// The groups of a type code: brain signals (bit 0x20000), polygraphic (bit
// 0x40000 without the brain bit), and every other type.
enum class ChannelGroup { EEG, Polygraphic, Other };
ChannelGroup GroupOfType(int type);

// Selects exactly the rows whose type (types[row]) falls in a ticked group;
// the first of them takes the focus without changing the selection.
void SelectRowsOfGroups(QTreeWidget* list, std::vector<int> const& types, bool eeg, bool poly, bool others);

}  // namespace formkit
