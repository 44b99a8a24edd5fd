#include "tools/speller/toolwidgets.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "syscore/filepath.h"
#include "tools/common/versionlabel.h"

namespace speller {

QPushButton* NamedButton(QWidget* parent, const char* caption, const char* name, bool enabled) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setEnabled(enabled);
  return b;
}

QLineEdit* ReadOnlyBox(QWidget* parent, const char* name, int width) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  if (width) e->setMaximumWidth(width);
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

}  // namespace speller
