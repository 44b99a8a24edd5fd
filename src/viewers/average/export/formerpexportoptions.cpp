#include "viewers/average/export/formerpexportoptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TErpExportOptionsForm::TErpExportOptionsForm(QWidget* parent, ErpExportMode& mode)
    : QDialog(parent), m_mode(mode) {
  setObjectName(QStringLiteral("ErpExportOptionsForm"));
  setWindowTitle(QStringLiteral("ERP Options"));
  resize(222, 235);
  auto* layout = new QGridLayout(this);
  auto check = [this](char const* name, char const* text, bool on, char const* hint) {
    auto* c = new QCheckBox(QString::fromLatin1(text), this);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(on);
    if (hint) c->setToolTip(QString::fromLatin1(hint));
    return c;
  };
  cbInfoHeader =
      check("cbInfoHeader", "Info Header", false, "Patient Name, Average Name, Description, etc...");
  cbItemsHeader = check("cbItemsHeader", "Columns Header", true, "Columns Header");
  cbSamples = check("cbSamples", "Samples", true, nullptr);
  cbTime = check("cbTime", "Time", true, nullptr);
  cbSD = check("cbSD", "SD", false, nullptr);
  int row = 0;
  for (QCheckBox* c : {cbInfoHeader, cbItemsHeader, cbSamples, cbTime, cbSD}) layout->addWidget(c, row++, 0);

  auto radios = [this](char const* title, char const* a, char const* b, QRadioButton*& ra,
                       QRadioButton*& rb) {
    auto* box = new QGroupBox(QString::fromLatin1(title), this);
    auto* v = new QVBoxLayout(box);
    ra = new QRadioButton(QString::fromLatin1(a), box);
    rb = new QRadioButton(QString::fromLatin1(b), box);
    ra->setChecked(true);
    v->addWidget(ra);
    v->addWidget(rb);
    return box;
  };
  layout->addWidget(radios("Montage", "Unipolar", "Current", rbUnipolar, rbCurrent), 0, 1, 3, 1);
  // Beside the five check boxes: the Downsample row below them must not share a
  // cell with the Sort Mode group.
  layout->addWidget(radios("Sort Mode", "By Columns", "By Rows", rbByColumns, rbByRows), 3, 1, 2, 1);
  layout->addWidget(new QLabel(QStringLiteral("Downsample"), this), row, 0);
  udSkip = new QSpinBox(this);
  udSkip->setObjectName(QStringLiteral("udSkip"));
  udSkip->setRange(0, 32767);
  udSkip->setValue(0);
  layout->addWidget(udSkip, row++, 1);
  BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
  BitBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  layout->addWidget(BitBtnOK, row, 0);
  layout->addWidget(BitBtnCancel, row, 1);
  connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TErpExportOptionsForm::accept() {
  m_mode.InfoHeader = cbInfoHeader->isChecked();
  m_mode.ItemsHeader = cbItemsHeader->isChecked();
  m_mode.Samples = cbSamples->isChecked();
  m_mode.Time = cbTime->isChecked();
  m_mode.SD = cbSD->isChecked();
  m_mode.CurrentMontage = rbCurrent->isChecked();
  m_mode.ByRows = rbByRows->isChecked();
  m_mode.Skip = udSkip->value();
  QDialog::accept();
}

bool ChooseErpExportOptions(QWidget* parent, ErpExportMode& mode) {
  TErpExportOptionsForm form(parent, mode);
  return form.exec() == QDialog::Accepted;
}
