/*
 * Builds a dialog with a list of rule names, three exclusive radio buttons and a check box, closed
 * by OK or Cancel. It keeps no result of its own: the caller runs it and, once it is accepted,
 * reads the choice from the public widget pointers.
 */
#include "tools/ratebench/kestrindecision.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

TFormKestrinSelectDecision::TFormKestrinSelectDecision(QWidget* owner, const std::vector<std::string>& rules)
    : QDialog(owner) {
  setWindowTitle("Select Decision Rule");
  auto* root = new QVBoxLayout(this);
  lbRule = new QListWidget(this);
  lbRule->setObjectName("lbRule");
  for (const std::string& r : rules) lbRule->addItem(QString::fromStdString(r));
  root->addWidget(lbRule, 1);
  auto* box = new QGroupBox("Row/Columns", this);
  auto* v = new QVBoxLayout(box);
  rgRC = new QButtonGroup(box);
  rgRC->setObjectName("rgRC");
  int id = 0;
  for (const char* item : {"Rows", "Columns", "Character"}) {
    auto* r = new QRadioButton(item, box);
    rgRC->addButton(r, id);
    // The post-increment compares the id this button was just given, so id 1, "Columns", starts
    // checked, and the next button gets id 2.
    r->setChecked(id++ == 1);
    v->addWidget(r);
  }
  root->addWidget(box);
  CBBinary = new QCheckBox("Binary Classification", this);
  CBBinary->setObjectName("CBBinary");
  root->addWidget(CBBinary);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  root->addWidget(buttons);
}
