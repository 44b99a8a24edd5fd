/*
 * Shows the asked events of an AskedTrgList as checkable rows, with a tree of each event's
 * triggers beside them. Showing the dialog fills both views from the list, and each row carries
 * its event's address, so sorting cannot part a row from its event. A changed check mark updates
 * only the totals; OK copies all marks into the list, while the context menu's commands write to
 * it at once. Sorting, totals and export read back the text of the rows, so the format of a cell
 * matters to more than its display. The list is not owned and must outlive the dialog's use of it.
 */
#include "trainer/erpforms/selectedevents.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "platform/os/atomicfile.h"
#include "formkit/helpers/screenfit.h"
#include "tracecore/events/singleevent.h"
#include "trainer/erpdata/askedtrglist.h"
#include "trainer/resultfiles.h"

namespace {

// The order must match the header labels and the widths in the constructor. kIndex also holds the
// check box, and kColumns is the number of columns.
enum Column { kIndex, kAsked, kIterations, kStimuli, kBegin, kEnd, kColumns };

// Reads back the address that Fill stored under column 0. The row does not own the event, so the
// pointer is good only while the event exists.
XSingleEvent* AskedOf(QTreeWidgetItem const* item) {
  return reinterpret_cast<XSingleEvent*>(item->data(0, Qt::UserRole).value<quintptr>());
}

// An event without a begin or end time gets an empty cell.
QString TimeText(XTime const* t) {
  return t ? QString::fromStdString(t->GetString(XTime::dtTime)) : QString();
}

}  // namespace

// The widgets are created with the dialog as parent, so Qt deletes them with it. The list pointer
// may be null, which leaves the views empty.
TFormSelectedEvents::TFormSelectedEvents(QWidget* owner, AskedTrgList* list) : QDialog(owner), m_list(list) {
  setWindowTitle("Selected events");
  setFont(QFont("Tahoma", font().pointSize()));

  Label1 = new QLabel("Selected trials", this);
  ebTrials = new QLineEdit(this);
  ebTrials->setReadOnly(true);
  Label2 = new QLabel("Total stimuli", this);
  ebStimuli = new QLineEdit(this);
  ebStimuli->setReadOnly(true);
  for (QLineEdit* e : {ebTrials, ebStimuli}) e->setFixedWidth(80);

  lvAsked = new QTreeWidget(this);
  lvAsked->setRootIsDecorated(false);
  lvAsked->setColumnCount(kColumns);
  lvAsked->setHeaderLabels(
      {"Trial Index", "Asked  (true label)", "Iterations", "Stimuli instances", "Begin", "End"});
  const int widths[kColumns] = {70, 120, 70, 110, 80, 80};
  int total = 0;
  for (int c = 0; c < kColumns; ++c) {
    lvAsked->setColumnWidth(c, widths[c]);
    total += widths[c];
  }
  // The columns add up to 530, and 24 more leave room beyond them, making the list 554 wide.
  lvAsked->setFixedWidth(total + 24);
  lvAsked->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvAsked->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvAsked->setAlternatingRowColors(true);
  // Needed for sectionClicked to arrive. The tree's own sorting stays off, since
  // lvAskedColumnClick orders the rows itself.
  lvAsked->header()->setSectionsClickable(true);
  lvAsked->header()->setSortIndicatorShown(false);
  lvAsked->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->addAction("Check Selected", this, &TFormSelectedEvents::Select1Click);
  PopupMenu1->addAction("Uncheck Selected", this, &TFormSelectedEvents::Select2Click);
  // For a scrolling widget this signal gives the position in viewport coordinates, hence the
  // mapping through the viewport.
  connect(lvAsked, &QWidget::customContextMenuRequested, this,
          [this](QPoint const& at) { PopupMenu1->popup(lvAsked->viewport()->mapToGlobal(at)); });
  connect(lvAsked->header(), &QHeaderView::sectionClicked, this, &TFormSelectedEvents::lvAskedColumnClick);
  // The signal comes for changes in other columns too, but only the one with the check box affects
  // the totals.
  connect(lvAsked, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
    if (column == kIndex) lvAskedItemChecked();
  });

  TreeView1 = new QTreeWidget(this);
  TreeView1->setHeaderHidden(true);

  BitBtnOK = new QPushButton("OK", this);
  BitBtnCancel = new QPushButton("Cancel", this);
  BitBtnExportAsked = new QPushButton("Export 'Checked' true symbols...", this);
  connect(BitBtnOK, &QPushButton::clicked, this, &TFormSelectedEvents::BitBtnOKClick);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(BitBtnExportAsked, &QPushButton::clicked, this, &TFormSelectedEvents::BitBtnExportAskedClick);

  auto* counts = new QHBoxLayout;
  counts->addWidget(Label1);
  counts->addWidget(ebTrials);
  counts->addSpacing(24);
  counts->addWidget(Label2);
  counts->addWidget(ebStimuli);
  counts->addStretch();
  auto* lists = new QHBoxLayout;
  lists->addWidget(lvAsked);
  lists->addWidget(TreeView1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtnOK);
  buttons->addWidget(BitBtnCancel);
  buttons->addSpacing(24);
  buttons->addWidget(BitBtnExportAsked);
  buttons->addStretch();
  auto* all = new QVBoxLayout(this);
  all->addLayout(counts);
  all->addLayout(lists, 1);
  all->addLayout(buttons);
  formkit::FitToScreen(this, QSize(805, 716));
}

// Flashes per trigger type, rounded to two significant digits and shown with three decimals. 37
// flashes of 12 types are 3.083; the unit is 0.1 and the text 3.100. 1234 flashes of 12 types are
// 102.83; the unit is 10 and the text 100.000. Without types the text is "-".
QString TFormSelectedEvents::IterationsText(int flashes, int types) {
  if (types <= 0) return "-";
  double v = static_cast<double>(flashes) / types;
  // Zero is left as it is, because its logarithm is not finite.
  if (v != 0) {
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 1);
    v = std::round(v / unit) * unit;
  }
  return QLocale().toString(v, 'f', 3);
}

void TFormSelectedEvents::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Activation can come again while the dialog shows (after the export's
  // save dialog): the rows are filled once per showing.
  if (!m_filled) Fill();
}

// Clearing the flag makes the next showing refill the rows from the list, so marks left
// unconfirmed by Cancel do not come back.
void TFormSelectedEvents::hideEvent(QHideEvent* event) {
  m_filled = false;
  QDialog::hideEvent(event);
}

void TFormSelectedEvents::Fill() {
  m_filled = true;
  lvAsked->clear();
  TreeView1->clear();
  if (!m_list) return;
  AskedTrgList::EventList asked;
  m_list->GetAsked(asked);
  const int types = m_list->GetTriggerTypeCount();
  auto* root = new QTreeWidgetItem(TreeView1, {"Session"});
  lvAsked->setUpdatesEnabled(false);
  TreeView1->setUpdatesEnabled(false);
  int i = 1;
  // Each row is completed before it joins the tree, so setting its cells raises no itemChanged.
  // The totals are therefore computed once, after the loop.
  for (XSingleEvent* a : asked) {
    const AskedTrgList::EventList triggers = m_list->GetTriggersOfAsked(a);
    const int n = static_cast<int>(triggers.size());
    auto* row = new QTreeWidgetItem;
    row->setText(kIndex, QString::number(i++));
    row->setText(kAsked, QString::fromLatin1(a->GetName()));
    row->setText(kIterations, IterationsText(n, types));
    // Plain digits without grouping, because the totals and the sort read this cell back with
    // toInt.
    row->setText(kStimuli, QString::number(n));
    row->setText(kBegin, TimeText(a->GetBeginTime()));
    row->setText(kEnd, TimeText(a->GetEndTime()));
    row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(a)));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(kIndex, m_list->IsAskedSelected(a) ? Qt::Checked : Qt::Unchecked);
    lvAsked->addTopLevelItem(row);
    auto* node = new QTreeWidgetItem(root, {QString::fromLatin1(a->GetName())});
    for (XSingleEvent* t : triggers) new QTreeWidgetItem(node, {QString::fromLatin1(t->GetName())});
  }
  root->setExpanded(true);
  lvAsked->setUpdatesEnabled(true);
  TreeView1->setUpdatesEnabled(true);
  lvAskedItemChecked();
}

// Recounts from the rows rather than adjusting the old totals, so it gives the right sums after
// any number of changes.
void TFormSelectedEvents::lvAskedItemChecked() {
  int trials = 0, stimuli = 0;
  for (int r = 0; r < lvAsked->topLevelItemCount(); ++r) {
    QTreeWidgetItem const* row = lvAsked->topLevelItem(r);
    if (row->checkState(kIndex) != Qt::Checked) continue;
    ++trials;
    stimuli += row->text(kStimuli).toInt();
  }
  ebTrials->setText(QString::number(trials));
  ebStimuli->setText(QString::number(stimuli));
}

// Negative, zero or positive, as a sorts before, with or after b. Index and stimuli are compared
// as numbers, since as text "10" would come before "9".
int TFormSelectedEvents::lvAskedCompare(QTreeWidgetItem const* a, QTreeWidgetItem const* b) const {
  switch (sortColumn) {
    case kIndex:
      return a->text(kIndex).toInt() - b->text(kIndex).toInt();
    // Read with the same locale that wrote the text. 4.000 against 2.500 gives 1, while 3.100
    // against 2.500 gives 0. A "-" does not parse and counts as 0.
    case kIterations:
      // Values less than one apart compare equal.
      return static_cast<int>(QLocale().toDouble(a->text(kIterations)) -
                              QLocale().toDouble(b->text(kIterations)));
    case kStimuli:
      return a->text(kStimuli).toInt() - b->text(kStimuli).toInt();
    // Names and times are compared byte by byte as displayed.
    default: {
      const QByteArray x = a->text(sortColumn).toLatin1(), y = b->text(sortColumn).toLatin1();
      return x < y ? -1 : y < x ? 1 : 0;
    }
  }
}

void TFormSelectedEvents::lvAskedColumnClick(int column) {
  sortColumn = column;
  // An insertion sort: stable, and safe with a comparison that is not a
  // strict order (the iterations' truncated differences).
  QSignalBlocker block(lvAsked);
  // Taking a row out of the tree passes its ownership to this function, so every row must be added
  // back before it ends.
  std::vector<QTreeWidgetItem*> rows;
  while (lvAsked->topLevelItemCount()) rows.push_back(lvAsked->takeTopLevelItem(0));
  // A row moves up only past neighbours it compares less than. Equal rows keep the order of an
  // earlier click, so sorting by one column and then another orders by both.
  for (std::size_t i = 1; i < rows.size(); ++i)
    for (std::size_t j = i; j > 0 && lvAskedCompare(rows[j], rows[j - 1]) < 0; --j)
      std::swap(rows[j], rows[j - 1]);
  for (QTreeWidgetItem* row : rows) lvAsked->addTopLevelItem(row);
}

// Setting the mark raises itemChanged, which refreshes the totals. The list is updated here as
// well, without waiting for OK.
void TFormSelectedEvents::CheckHighlighted(bool on) {
  for (QTreeWidgetItem* row : lvAsked->selectedItems()) {
    row->setCheckState(kIndex, on ? Qt::Checked : Qt::Unchecked);
    if (m_list) m_list->SetAskedSelected(AskedOf(row), on);
  }
}

void TFormSelectedEvents::Select1Click() { CheckHighlighted(true); }

void TFormSelectedEvents::Select2Click() { CheckHighlighted(false); }

// Writes unchecked rows as well as checked ones, so a mark removed by hand also deselects its
// event. Cancel goes straight to reject and skips this.
void TFormSelectedEvents::BitBtnOKClick() {
  if (m_list)
    for (int r = 0; r < lvAsked->topLevelItemCount(); ++r) {
      QTreeWidgetItem const* row = lvAsked->topLevelItem(r);
      m_list->SetAskedSelected(AskedOf(row), row->checkState(kIndex) == Qt::Checked);
    }
  accept();
}

// Writes the header and the checked rows as tab separated Latin-1 text, in the order now
// displayed. Each row begins with its line break, so the file has none at the end, and with
// nothing checked it holds the header alone. The list is not consulted, so marks not yet confirmed
// count.
bool TFormSelectedEvents::ExportCheckedTo(std::string const& path) const {
  QByteArray text;
  QTreeWidgetItem const* header = lvAsked->headerItem();
  for (int c = 0; c < kColumns; ++c) text += (c ? "\t" : "") + header->text(c).toLatin1();
  for (int r = 0; r < lvAsked->topLevelItemCount(); ++r) {
    QTreeWidgetItem const* row = lvAsked->topLevelItem(r);
    if (row->checkState(kIndex) != Qt::Checked) continue;
    text += "\n" + row->text(kIndex).toLatin1();
    for (int c = 1; c < kColumns; ++c) text += "\t" + row->text(c).toLatin1();
  }
  return platform::WriteFileAtomic(path,
                                   std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void TFormSelectedEvents::BitBtnExportAskedClick() {
  QFileDialog dialog(this, "Export 'Checked' true symbols");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter("Tab separated values (*.tsv)");
  // Appended by Qt when the name typed has no suffix.
  dialog.setDefaultSuffix("tsv");
  dialog.selectFile("Symbols.tsv");
  // Leaving the dialog without a file ends quietly; only a failed write is reported.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = dialog.selectedFiles().front().toStdString();
  if (!ExportCheckedTo(path)) ResultFileReport(this).Failed(path);
}
