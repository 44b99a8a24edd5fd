#pragma once
// "Selected events": every trial (asked event) of an evoked-response data set
// with its flashes, a check box each to choose the trials that take part in
// training and testing, and an export of the ticked trials as a table.
#include <QDialog>
#include <string>

class AskedTrgList;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormSelectedEvents : public QDialog {
  Q_OBJECT
 public:
  // The list is edited in place and not owned.
  TFormSelectedEvents(QWidget* owner, AskedTrgList* list);

  // Sorts the rows once, ascending, by the column.
  void lvAskedColumnClick(int column);
  // Negative when row a goes first, by the column last clicked.
  int lvAskedCompare(QTreeWidgetItem const* a, QTreeWidgetItem const* b) const;
  // Ticks (or clears) the highlighted rows and stores the flags at once.
  void Select1Click();
  void Select2Click();
  void BitBtnOKClick();
  void BitBtnExportAskedClick();
  // Writes the captions and the ticked rows in their present order,
  // tab-separated; false when the file cannot be written (an old file then
  // stays as it was).
  bool ExportCheckedTo(std::string const& path) const;

  // The "Iterations" text of n flashes of t types: two significant digits in
  // fixed notation with three decimals; "-" without a type.
  static QString IterationsText(int flashes, int types);

  QLabel* Label1;
  QLineEdit* ebTrials;
  QLabel* Label2;
  QLineEdit* ebStimuli;
  QTreeWidget* lvAsked;
  QTreeWidget* TreeView1;
  QPushButton* BitBtnOK;
  QPushButton* BitBtnCancel;
  QPushButton* BitBtnExportAsked;
  QMenu* PopupMenu1;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Fill();
  void lvAskedItemChecked();
  void CheckHighlighted(bool on);

  AskedTrgList* m_list;
  int sortColumn = 0;
  bool m_filled = false;
};
