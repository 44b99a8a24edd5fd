#include "tools/speller/toolwidgets.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "syscore/filepath.h"
#include "tools/common/versionlabel.h"

namespace speller {

QPushButton* NamedButton(QWidget* parent, const char* caption, const char* name, bool enabled) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setEnabled(enabled);
  return b;
}

QLineEdit* ReadOnlyBox(QWidget* parent, const char* name, int maxWidth) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  if (maxWidth > 0) e->setMaximumWidth(maxWidth);
  return e;
}

QLabel* AddCloseBar(QDialog* form, QBoxLayout* layout, QPushButton*& close, const char* closeName) {
  auto* bottom = new QHBoxLayout;
  close = NamedButton(form, "Close", closeName);
  QLabel* version = toolkit::MakeVersionLabel(form);
  bottom->addWidget(close);
  bottom->addWidget(version, 1);
  layout->addLayout(bottom);
  QObject::connect(close, &QPushButton::clicked, form, &QDialog::accept);
  return version;
}

namespace {
bool Choose(QWidget* owner, const char* caption, const QStringList& filters, bool save, const char* suffix,
            const std::string& proposed, std::string& path) {
  QFileDialog dialog(owner, caption, QString::fromStdString(QexAppFolder("Rodi").GetFolder()));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  if (suffix) dialog.setDefaultSuffix(suffix);
  if (!proposed.empty()) dialog.selectFile(QString::fromStdString(proposed));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().front().toStdString();
  return true;
}
}  // namespace

bool ChooseOpenFile(QWidget* owner, const char* caption, const QStringList& filters, std::string& path) {
  return Choose(owner, caption, filters, false, nullptr, std::string(), path);
}

bool ChooseSaveFile(QWidget* owner, const char* caption, const QStringList& filters, const char* suffix,
                    const std::string& proposed, std::string& path) {
  return Choose(owner, caption, filters, true, suffix, proposed, path);
}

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
