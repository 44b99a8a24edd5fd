/*
 * Makes ready-configured Qt widgets for the caller to lay out, each owned by its parent widget,
 * and reads the user's choices back from them. The correction group and the matrix list depend on
 * numbers stored in their items: MakeCorrectionGroup gives its buttons the ids that MakeCorrector
 * tests, and ListMatrices stores in each row the vector index that SelectedNumber returns. Change
 * either half of such a pair only together with the other.
 */
#include "tools/speller/toolwidgets.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "syscore/filepath.h"
#include "tools/common/numbertext.h"

namespace speller {

QTreeWidget* MakeReportList(QWidget* parent, const char* name, const QStringList& headers,
                            std::initializer_list<int> widths, bool multiSelect) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setHeaderLabels(headers);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                     : QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  int c = 0;
  // The column counter moves on even for a width of 0, so later widths still reach their own
  // columns. A list shorter than the headers leaves the remaining columns at their default: {240,
  // 300, 40} sets the first three of five.
  for (int w : widths) {
    if (w > 0) list->setColumnWidth(c, w);
    ++c;
  }
  return list;
}

QLineEdit* ReadOnlyBox(QWidget* parent, const char* name, int maxWidth) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  if (maxWidth > 0) e->setMaximumWidth(maxWidth);
  return e;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

QGroupBox* MakeCorrectionGroup(QWidget* parent, QButtonGroup*& buttons) {
  auto* box = new QGroupBox("Error Correction", parent);
  box->setObjectName("rgErrorCorrection");
  auto* layout = new QVBoxLayout(box);
  // The group belongs to the box, so the pointer handed back through the reference is valid only
  // as long as the box lives.
  buttons = new QButtonGroup(box);
  auto* standard = new QRadioButton("Standard", box);
  auto* smart = new QRadioButton("Smart", box);
  standard->setChecked(true);
  buttons->addButton(standard, 0);
  buttons->addButton(smart, 1);
  layout->addWidget(standard);
  layout->addWidget(smart);
  return box;
}

std::unique_ptr<Vx::ErrorCorrector> MakeCorrector(const QButtonGroup* buttons) {
  // A null group and a group with nothing checked (id -1) both fall through to the standard
  // corrector.
  if (buttons && buttons->checkedId() == 1) return std::make_unique<Vx::SmartCorrector>();
  return std::make_unique<Vx::StandardCorrector>();
}

QTreeWidget* MakeMatrixList(QWidget* parent) {
  auto* list = MakeReportList(parent, "lvConfusionMat", {"Name", "FileName", "LSA ", "Error %", "Abst %"},
                              {240, 300, 40}, false);
  list->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  list->headerItem()->setTextAlignment(3, Qt::AlignRight);
  list->headerItem()->setTextAlignment(4, Qt::AlignRight);
  return list;
}

void ListMatrices(QTreeWidget* list, const std::vector<Loaded<Vx::ConfusionMatrix>>& matrices) {
  auto percent = [](double v) { return Q(toolkit::FloatToStrF(v, toolkit::NumberFormat::Fixed, 4, 2)); };
  for (std::size_t i = 0; i < matrices.size(); ++i) {
    const Vx::ConfusionMatrix& m = *matrices[i].object;
    QStringList cells{Q(m.GetName()), Q(matrices[i].fileName), QString::number(m.GetIndexMap().size())};
    double error = 0, abst = 0;
    // When there are no shares the row ends after three cells, which leaves the two percentage
    // columns blank rather than showing 0.
    if (ErrorShares(m, error, abst)) cells << percent(error) << percent(abst);
    auto* item = new QTreeWidgetItem(cells);
    // The index is a position in the vector, so the rows must be listed again whenever the vector
    // is reordered or reloaded. Rows are appended here, so a refill needs an emptied list.
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    item->setTextAlignment(2, Qt::AlignCenter);
    item->setTextAlignment(3, Qt::AlignRight);
    item->setTextAlignment(4, Qt::AlignRight);
    list->addTopLevelItem(item);
  }
}

int SelectedNumber(const QTreeWidget* list) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->isSelected()) return list->topLevelItem(i)->data(0, Qt::UserRole).toInt();
  // Callers must test for -1 before using the result as an index.
  return -1;
}

std::string WorkingFolder() {
  QexAppFolder folder("Rodi");
  return folder.GetFolder();
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace speller
