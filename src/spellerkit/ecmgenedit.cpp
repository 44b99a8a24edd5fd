/*
 * Asks for the error rate, abstention rate and trials per symbol of a generator. The caller
 * presets the values with SetPositions and reads them with GetPositions; closing is refused while
 * the two rates leave no room for right answers.
 */
#include "spellerkit/ecmgenedit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {
QSpinBox* Spin(QWidget* parent, const char* name, int maximum) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(0, maximum);
  return s;
}
}  // namespace

TFormConfusionMatEdit::TFormConfusionMatEdit(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Generators Setup");
  auto* grid = new QGridLayout(this);
  udErrorRate = Spin(this, "udErrorRate", 99);
  udIndetRate = Spin(this, "udIndetRate", 99);
  udTrials = Spin(this, "udTrials", 32767);
  grid->addWidget(new QLabel("Error Rate [%]", this), 0, 0);
  grid->addWidget(udErrorRate, 0, 1);
  grid->addWidget(new QLabel("Abstens. Rate [%]", this), 1, 0);
  grid->addWidget(udIndetRate, 1, 1);
  grid->addWidget(new QLabel("Trials per symbol", this), 2, 0);
  grid->addWidget(udTrials, 2, 1);
  lblRefusal = new QLabel(this);
  lblRefusal->setWordWrap(true);
  grid->addWidget(lblRefusal, 3, 0, 1, 2);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("BitBtn1");
  grid->addWidget(close, 4, 1);
  connect(close, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  // Removes the refusal text as soon as the rates fit again, without waiting for another attempt
  // to close.
  auto clearHint = [this] {
    if (CanClose()) lblRefusal->clear();
  };
  connect(udErrorRate, &QSpinBox::valueChanged, this, clearHint);
  connect(udIndetRate, &QSpinBox::valueChanged, this, clearHint);
  resize(231, 135);
}

void TFormConfusionMatEdit::SetPositions(int errorRate, int indetRate, int trials) {
  udErrorRate->setValue(errorRate);
  udIndetRate->setValue(indetRate);
  udTrials->setValue(trials);
}

// The rates are handed out in percent as entered, so 25 means 25 %, not 0.25.
void TFormConfusionMatEdit::GetPositions(double& errorRate, double& indetRate, int& trials) const {
  errorRate = udErrorRate->value();
  indetRate = udIndetRate->value();
  trials = udTrials->value();
}

// The sum must stay below 100: 60 and 39 pass, 60 and 40 do not.
bool TFormConfusionMatEdit::CanClose() const { return udErrorRate->value() + udIndetRate->value() < 100; }

// Qt routes accept, reject, Escape and the window's close button through done, so this one check
// covers them all, cancelling included.
void TFormConfusionMatEdit::done(int result) {
  if (!CanClose()) {
    lblRefusal->setText("Error rate and abstention rate must add up to less than 100 %.");
    return;
  }
  QDialog::done(result);
}
