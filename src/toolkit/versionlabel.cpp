/*
 * Builds the label that shows the running program's version; MakeVersionLabel fills it through
 * RefreshVersionLabel, so the first text and later ones come from one place.
 */
#include "toolkit/versionlabel.h"

#include "syscore/platformobject.h"

namespace toolkit {

std::string VersionText() { return GetCurrProcessVersionString("Version: "); }

QLabel* MakeVersionLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName("lblVersion");
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  RefreshVersionLabel(label);
  return label;
}

void RefreshVersionLabel(QLabel* label) {
  if (label) label->setText(QString::fromStdString(VersionText()));
}

}  // namespace toolkit
