#include "trainer/classifierselect.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "formkit/helpers/columnfit.h"
#include "platform/os/dirlist.h"
#include "platform/os/folders.h"
#include "toolkit/messages.h"

Q_DECLARE_METATYPE(Vx::ClassifierBuilder*)

namespace {

// Plug-in code must stay loaded while any classifier it made exists, so the
// builders live until the process ends.
std::vector<std::unique_ptr<Vx::ClassifierBuilder>>& KeptBuilders() {
  static std::vector<std::unique_ptr<Vx::ClassifierBuilder>> kept;
  return kept;
}

}  // namespace

int LoadClassifierBuilders(QWidget* owner, std::list<Vx::ClassifierBuilder*>& builders,
                           const std::string& folder) {
  std::string dir = folder.empty() ? platform::ProgramFolder() : folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::vector<std::string> files = platform::ListFiles(dir, "*.[vV][xX][cC]");
  if (files.empty()) {
    toolkit::ShowMessage(owner, "Error", "No Classifiers Available!");
    return static_cast<int>(builders.size());
  }
  for (const std::string& name : files) {
    std::string error;
    std::unique_ptr<Vx::ClassifierBuilder> b = Vx::ClassifierBuilder::Load(dir + name, error);
    if (!b) {
      toolkit::ShowMessage(owner, "Loading Failure", name, platform::BoxIcon::Warning);
      continue;
    }
    builders.push_back(b.get());
    KeptBuilders().push_back(std::move(b));
  }
  return static_cast<int>(builders.size());
}

TFormSelectClassifier::TFormSelectClassifier(QWidget* owner, std::list<Vx::ClassifierBase*>* classifiers,
                                             std::list<Vx::ClassifierBuilder*>* builders,
                                             Vx::DataSetBase* dataSet)
    : QDialog(owner), m_classifiers(classifiers), m_builders(builders), m_dataSet(dataSet) {
  setWindowTitle("Select the classifier(s) to add");
  auto* root = new QVBoxLayout(this);
  lvClassifierTypes = new QTreeWidget(this);
  lvClassifierTypes->setObjectName("lvClassifierTypes");
  lvClassifierTypes->setRootIsDecorated(false);
  lvClassifierTypes->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvClassifierTypes->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvClassifierTypes->setHeaderLabels({"Short Name", "Long Name", "Version"});
  // Each column as wide as its title and its texts.
  formkit::FitColumnsToText(lvClassifierTypes);
  root->addWidget(lvClassifierTypes);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  BitBtnOK = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &TFormSelectClassifier::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  root->addWidget(buttons);

  if (m_builders)
    for (Vx::ClassifierBuilder* b : *m_builders) {
      auto* item = new QTreeWidgetItem(lvClassifierTypes);
      item->setText(0, QString::fromStdString(b->GetShortName()));
      item->setText(1, QString::fromStdString(b->GetLongName()));
      item->setText(2, QString::fromStdString(b->GetVersionInfo()));
      item->setData(0, Qt::UserRole, QVariant::fromValue(b));
    }
  lvClassifierTypes->setSortingEnabled(true);
  lvClassifierTypes->sortByColumn(0, Qt::AscendingOrder);
  if (lvClassifierTypes->topLevelItemCount() > 0)
    lvClassifierTypes->setCurrentItem(lvClassifierTypes->topLevelItem(0));
  connect(lvClassifierTypes, &QTreeWidget::itemSelectionChanged, this,
          [this] { BitBtnOK->setEnabled(!lvClassifierTypes->selectedItems().isEmpty()); });
  connect(lvClassifierTypes, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
  BitBtnOK->setEnabled(!lvClassifierTypes->selectedItems().isEmpty());
  resize(560, 300);
}

void TFormSelectClassifier::BitBtnOKClick() {
  if (!m_classifiers) return;
  for (int r = 0; r < lvClassifierTypes->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = lvClassifierTypes->topLevelItem(r);
    if (!item->isSelected()) continue;
    auto* b = item->data(0, Qt::UserRole).value<Vx::ClassifierBuilder*>();
    if (!b) continue;
    Vx::ClassifierBase* c = b->CreateInstance();
    if (!c) continue;
    c->Edit();
    c->SetDataSet(m_dataSet);
    m_classifiers->push_back(c);
  }
}

void TFormSelectClassifier::accept() {
  BitBtnOKClick();
  QDialog::accept();
}
