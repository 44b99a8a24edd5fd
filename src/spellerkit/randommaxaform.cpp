/*
 * Asks for one whole number, the iteration count, and leaves it to the caller to read it back
 * after the dialog closes.
 */
#include "spellerkit/randommaxaform.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

TFormRandomMaxA::TFormRandomMaxA(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Configuration");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  udIterations = new QSpinBox(this);
  udIterations->setObjectName("udIterations");
  // The range must come before the value: a new QSpinBox ends at 99 and would cut 100 down to 99.
  udIterations->setRange(1, 32767);
  udIterations->setValue(100);
  udIterations->setGroupSeparatorShown(false);
  form->addRow("Iterations", udIterations);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Values outside the range are clamped by the spin box: 0 becomes 1 and 40000 becomes 32767.
void TFormRandomMaxA::SetIterations(int n) { udIterations->setValue(n); }

int TFormRandomMaxA::GetIterations() const { return udIterations->value(); }
