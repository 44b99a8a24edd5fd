/*
 * Builds the chooser's two lists and turns the row picked in each back into a descriptor. The form
 * copies both descriptor lists when it is constructed, and its first activation fills the trees
 * from those copies. A row's position in the tree is its only link to its descriptor, so the trees
 * and the copied lists must keep the same order and length.
 */
#include "formkit/helpers/openmode.h"

#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QTreeWidget* DescriptorList(QGroupBox* box, char const* name, QString const& first) {
  auto* list = new QTreeWidget(box);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setAllColumnsShowFocus(true);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setHeaderLabels({first, "Description"});
  list->setColumnWidth(0, 200);
  list->setColumnWidth(1, 250);
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(list);
  return list;
}

// The row's descriptor: the selected row, else the focused one.
template <class D>
D const* Chosen(QTreeWidget const* list, std::list<D> const& descriptors) {
  // The focused row counts only when nothing is selected, so OK without a click yields the first
  // row, which Fill focuses.
  QTreeWidgetItem const* item =
      list->selectedItems().isEmpty() ? list->currentItem() : list->selectedItems().front();
  // Without an item the row is -1, and the range check below turns that into null. This is also
  // the result before the first activation, while the trees are still empty.
  const int row = item ? list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
  if (row < 0 || row >= static_cast<int>(descriptors.size())) return nullptr;
  // The pointer leads into the form's own list, so it must not be used after the form is
  // destroyed.
  return &*std::next(descriptors.begin(), row);
}

template <class D>
void Fill(QTreeWidget* list, std::list<D> const& descriptors) {
  // Rows are appended in list order and sorting is left off, so row 2 is the third descriptor, as
  // Chosen assumes.
  for (D const& d : descriptors) {
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, QString::fromUtf8(d.GetName()));
    item->setText(1, QString::fromUtf8(d.GetDescription()));
  }
  // An empty list has no first row to focus.
  if (list->topLevelItemCount() > 0)
    list->setCurrentItem(list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
}

}  // namespace

TFormOpenMode::TFormOpenMode(QWidget* parent, std::list<FileViewerDescr>& viewers,
                             std::list<FileTypeDescr>& drivers)
    : QDialog(parent), m_viewers(viewers), m_drivers(drivers) {
  setObjectName("TFormOpenMode");
  setWindowTitle("FormOpenMode");
  setFixedSize(511, 328);
  auto* group1 = new QGroupBox("Driver", this);
  group1->setObjectName("GroupBox1");
  group1->setGeometry(8, 4, 495, 140);
  lvDriver = DescriptorList(group1, "lvDriver", "File Driver Name");
  auto* group2 = new QGroupBox("Viewer", this);
  group2->setObjectName("GroupBox2");
  group2->setGeometry(8, 148, 495, 140);
  lvViewer = DescriptorList(group2, "lvViewer", "Viewer Name");
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setGeometry(340, 296, 75, 25);
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton("Cancel", this);
  BitBtn2->setObjectName("BitBtn2");
  BitBtn2->setGeometry(428, 296, 75, 25);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormOpenMode::~TFormOpenMode() = default;

bool TFormOpenMode::event(QEvent* event) {
  // The rows are added before the base class handles the activation, and the event is still passed
  // on.
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

void TFormOpenMode::FormActivate() {
  // Each activation used to add every row again.
  if (m_filled) return;
  // Set before filling, so a further activation finds the form already filled and adds no rows.
  m_filled = true;
  Fill(lvDriver, m_drivers);
  Fill(lvViewer, m_viewers);
}

FileTypeDescr const* TFormOpenMode::ChosenDriver() const { return Chosen(lvDriver, m_drivers); }
FileViewerDescr const* TFormOpenMode::ChosenViewer() const { return Chosen(lvViewer, m_viewers); }
