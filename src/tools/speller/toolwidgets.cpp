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
  if (buttons && buttons->checkedId() == 1) return std::make_unique<Vx::SmartCorrector>();
  return std::make_unique<Vx::StandardCorrector>();
}

std::string WorkingFolder() {
  QexAppFolder folder("Rodi");
  return folder.GetFolder();
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace speller
