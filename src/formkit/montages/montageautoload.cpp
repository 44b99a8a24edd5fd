/*
 * Fills a check list with the montage files on disk and keeps the ticked ones as numbered entries
 * in the user's profile. The constructor builds the controls and ends with FormCreate, which reads
 * the profile into a set and ticks the files found in it. BitBtnOKClick goes the other way, from
 * the ticks to the profile; Cancel writes nothing.
 */
#include "formkit/montages/montageautoload.h"

#include <QDir>
#include <QPushButton>
#include <QTreeWidget>
#include <set>

#include "formkit/montages/montagefile.h"
#include "syscore/user.h"

namespace {
// AutoLoadMontages spells the same section name out for itself, so the two must change together.
constexpr char kSection[] = "MontageAutoLoad";
}

TFormMontageAutoLoad::TFormMontageAutoLoad(QWidget* owner, UserType* user) : QDialog(owner), m_pUser(user) {
  setObjectName("TFormMontageAutoLoad");
  setWindowTitle("Auto Load Montages");
  setFixedSize(351, 617);
  QFont f = font();
  f.setFamily("Tahoma");
  f.setPointSize(8);
  setFont(f);
  lvMontages = new QTreeWidget(this);
  lvMontages->setObjectName("lvMontages");
  lvMontages->setGeometry(8, 8, 335, 565);
  lvMontages->setRootIsDecorated(false);
  lvMontages->setAllColumnsShowFocus(true);
  lvMontages->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvMontages->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvMontages->setHeaderLabels({"Name", "Traces"});
  lvMontages->setColumnWidth(0, 250);
  lvMontages->setColumnWidth(1, 60);
  BitBtnOK = new QPushButton("OK", this);
  BitBtnOK->setObjectName("BitBtnOK");
  BitBtnOK->setGeometry(180, 583, 75, 25);
  BitBtnOK->setDefault(true);
  BitBtnCancel = new QPushButton("Cancel", this);
  BitBtnCancel->setObjectName("BitBtnCancel");
  BitBtnCancel->setGeometry(264, 583, 75, 25);
  connect(BitBtnOK, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TFormMontageAutoLoad::FormCreate() {
  std::set<std::string> names;
  // Without a profile the count is 0, so the loop below never reaches m_pUser.
  const int count = m_pUser ? m_pUser->GetInt(kSection, "Count", 0) : 0;
  for (int i = 0; i < count; ++i) {
    char name[128] = "";
    const std::string key = "Item_" + std::to_string(i);
    m_pUser->GetString(kSection, key.c_str(), name, sizeof name, "");
    names.insert(name);
  }
  lvMontages->clear();
  const QDir dir(QString::fromStdString(formkit::MontageFolder()));
  for (QFileInfo const& file : dir.entryInfoList({"*.mnt"}, QDir::Files, QDir::Name)) {
    // QDir's name filter ignores case by default and would let "A.MNT" through, while the loader
    // appends ".mnt" exactly.
    if (file.suffix() != "mnt") continue;
    auto* item = new QTreeWidgetItem(lvMontages);
    // Cuts at the last dot only: "Sleep.v2.mnt" gives "Sleep.v2", to which the loader adds ".mnt"
    // again.
    const QString base = file.completeBaseName();
    item->setText(0, base);
    item->setCheckState(0, names.count(base.toStdString()) ? Qt::Checked : Qt::Unchecked);
  }
}

void TFormMontageAutoLoad::BitBtnOKClick() {
  // A stored name whose file is gone has no row, so OK drops it: A, B, C without B's file becomes
  // Count 2, Item_0 A, Item_1 C.
  std::vector<std::string> ticked;
  for (int i = 0; i < lvMontages->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* item = lvMontages->topLevelItem(i); item->checkState(0) == Qt::Checked)
      ticked.push_back(item->text(0).toStdString());
  if (m_pUser) {
    m_pUser->PutInt(kSection, "Count", static_cast<int>(ticked.size()));
    for (size_t k = 0; k < ticked.size(); ++k)
      m_pUser->PutString(kSection, ("Item_" + std::to_string(k)).c_str(), ticked[k].c_str());
  }
  accept();
}
