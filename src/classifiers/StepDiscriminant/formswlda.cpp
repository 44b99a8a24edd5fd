#include "classifiers/StepDiscriminant/formswlda.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "classifiers/StepDiscriminant/swlda.h"
#include "syscore/msgbox.h"

namespace {
QSpinBox* Spin(int lo, int hi, int value) {
  auto* s = new QSpinBox;
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

// The up-down at one width for every row, its unit beside it.
QWidget* WithUnit(QSpinBox* s, const char* unit) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  s->setFixedWidth(90);
  s->setAlignment(Qt::AlignRight);
  h->addWidget(s);
  h->addWidget(new QLabel(unit ? unit : ""));
  h->addStretch();
  return w;
}

// A fraction in whole percent, cut towards zero as the up-downs always showed
// it: 0.29 (28.999... after the product) shows as 28.
int Percent(double fraction) { return static_cast<int>(fraction * 100.0); }

QGroupBox* Radio(const char* title, QButtonGroup* group, std::initializer_list<const char*> items) {
  auto* box = new QGroupBox(title);
  auto* v = new QVBoxLayout(box);
  int id = 0;
  for (const char* item : items) {
    auto* b = new QRadioButton(item);
    group->addButton(b, id++);
    v->addWidget(b);
  }
  group->button(0)->setChecked(true);
  return box;
}

void Warn(const std::string& text) {
  syscore::ShowBox(
      {"Error", text, platform::BoxButtons::Ok, platform::BoxIcon::Warning, platform::BoxAnswer::Ok});
}
}  // namespace

TFormSWLDA::TFormSWLDA(SWLDA* classifier, QWidget* parent) : QDialog(parent), m_classifier(classifier) {
  setWindowTitle("SWLDA Configuration");
  udMaxIter = Spin(1, 32767, 300);
  ud_p_in = Spin(1, 99, 5);
  ud_p_out = Spin(1, 100, 10);
  udThreshold = Spin(0, 100, 0);
  rgThreshMode = new QButtonGroup(this);
  auto* options = new QButtonGroup(this);

  auto* form = new QFormLayout;
  form->addRow("Max Iter", WithUnit(udMaxIter, nullptr));
  form->addRow("p enter", WithUnit(ud_p_in, "%"));
  form->addRow("p remove", WithUnit(ud_p_out, "%"));
  form->addRow("Threshold", WithUnit(udThreshold, "%"));
  auto* modes = Radio("Threshold Mode", rgThreshMode, {"Max", "Range"});
  auto* opts = Radio("Options", options, {"One classifier", "One classifier per LS"});
  opts->setEnabled(false);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { BitBtnOKClick(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(modes);
  v->addWidget(opts);
  v->addWidget(buttons);
  // The title bar reads its title whole beside the window's own buttons: the
  // controls alone make a dialog of some 200 pixels. Titles are drawn bold.
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics title(bold);
  setMinimumWidth(title.horizontalAdvance(windowTitle()) + 8 * title.height());
}

TFormSWLDA::~TFormSWLDA() = default;

void TFormSWLDA::showEvent(QShowEvent* e) {
  FormActivate();
  QDialog::showEvent(e);
}

void TFormSWLDA::FormActivate() {
  udMaxIter->setValue(m_classifier->GetMaxIter());
  ud_p_in->setValue(Percent(m_classifier->GetPEnter()));
  ud_p_out->setValue(Percent(m_classifier->GetPRemove()));
  udThreshold->setValue(Percent(m_classifier->GetThreshold()));
  if (QAbstractButton* b = rgThreshMode->button(m_classifier->GetThresholdMode())) b->setChecked(true);
  m_shown = {udMaxIter->value(), ud_p_in->value(), ud_p_out->value(), udThreshold->value()};
}

void TFormSWLDA::BitBtnOKClick() {
  // A range the classifier cannot take is refused with the dialog left open
  // on what was typed, so that the user corrects it rather than types it again.
  if (ud_p_in->value() >= ud_p_out->value()) {
    Warn(QString("Invalid p range: \"p enter\" (%1 %) must be below \"p remove\" (%2 %).\n"
                 "\"p enter\" takes %3 to %4 %, \"p remove\" %5 to %6 %.")
             .arg(ud_p_in->value())
             .arg(ud_p_out->value())
             .arg(ud_p_in->minimum())
             .arg(ud_p_in->maximum())
             .arg(ud_p_out->minimum())
             .arg(ud_p_out->maximum())
             .toStdString());
    ud_p_in->setFocus();
    ud_p_in->selectAll();
    return;
  }
  // A setting whose control was left as shown keeps its exact stored value,
  // so that opening the dialog and pressing OK changes nothing.
  if ((ud_p_in->value() != m_shown[1] || ud_p_out->value() != m_shown[2]) &&
      m_classifier->SetP(ud_p_in->value() / 100.0, ud_p_out->value() / 100.0) != 0) {
    Warn("Invalid p range (max, min)");
    ud_p_in->setFocus();
    return;
  }
  if (udMaxIter->value() != m_shown[0]) m_classifier->SetMaxIter(udMaxIter->value());
  if (udThreshold->value() != m_shown[3]) m_classifier->SetThreshold(udThreshold->value() / 100.0);
  m_classifier->SetThresholdMode(std::max(rgThreshMode->checkedId(), 0));
  accept();
}
