#include "psdkit/spect3ddlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

#include "freqstore/spectramgr.h"
#include "syscore/platformobject.h"

namespace psdkit {

bool ParseShownNumber(QString const& text, double& value, QString mark) {
  std::string s = text.trimmed().left(63).toStdString();
  if (mark.isEmpty()) mark = QLocale::system().decimalPoint();
  if (mark.size() == 1 && mark != ".") {
    const std::string m = mark.toStdString();
    for (size_t p = s.find(m); p != std::string::npos; p = s.find(m, p + 1)) s.replace(p, m.size(), ".");
  }
  if (!s.empty() && s.front() == '+') s.erase(0, 1);
  if (s.empty()) return false;
  double v = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace psdkit

namespace {

template <class W>
W* Named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

}  // namespace

Spect3DDlg::Spect3DDlg(QWidget* parent, GenericPlatform* platform, SpectraMgr* mgr)
    : QDialog(parent), m_platform(platform), m_mgr(mgr) {
  setWindowTitle("3-D View Spectral Manager");
  auto* top = new QVBoxLayout(this);
  top->addWidget(Named(new QLabel("Modify the spectral map representation", this), 701));
  auto* row = new QHBoxLayout();
  top->addLayout(row);

  auto* bands = Named(new QGroupBox("Band", this), 201);
  auto* bandGrid = new QGridLayout(bands);
  for (int i = 0; i < SPECT::kNumBands; ++i) {
    rbBand[i] = Named(new QRadioButton(bands), IdBand0 + i);
    stBandLo[i] = Named(new QLabel(bands), IdBandLo0 + i);
    stBandHi[i] = Named(new QLabel(bands), IdBandHi0 + i);
    bandGrid->addWidget(rbBand[i], i, 0);
    bandGrid->addWidget(stBandLo[i], i, 1);
    bandGrid->addWidget(new QLabel("-", bands), i, 2);
    bandGrid->addWidget(stBandHi[i], i, 3);
    bandGrid->addWidget(new QLabel("Hz", bands), i, 4);
  }
  row->addWidget(bands);

  auto* measures = Named(new QGroupBox("Measures", this), 202);
  auto* measBox = new QVBoxLayout(measures);
  for (int i = 0; i < kMeasButtons; ++i) {
    rbMeas[i] = Named(new QRadioButton(QString("Meas%1").arg(i + 1), measures), IdMeas0 + i);
    measBox->addWidget(rbMeas[i]);
  }
  measBox->addStretch();
  row->addWidget(measures);
  // Relative power: its scale is a percentage.
  connect(rbMeas[SPECT::Meas::RelPower], &QRadioButton::clicked, this, [this] { RelativePowerClicked(); });

  auto* scale = Named(new QGroupBox("Scale Range", this), 200);
  auto* scaleGrid = new QGridLayout(scale);
  cbAutoScale = Named(new QCheckBox("AutoScale", scale), IdAutoScale);
  cbZeroMin = Named(new QCheckBox("Zero Min.", scale), IdZeroMin);
  ebMin = Named(new QLineEdit(scale), IdMin);
  ebMax = Named(new QLineEdit(scale), IdMax);
  ebMin->setMaxLength(63);
  ebMax->setMaxLength(63);
  scaleGrid->addWidget(cbAutoScale, 0, 0, 1, 2);
  scaleGrid->addWidget(cbZeroMin, 1, 0, 1, 2);
  scaleGrid->addWidget(new QLabel("Min.", scale), 2, 0);
  scaleGrid->addWidget(ebMin, 2, 1);
  scaleGrid->addWidget(new QLabel("Max.", scale), 3, 0);
  scaleGrid->addWidget(ebMax, 3, 1);
  row->addWidget(scale);

  cbApplyAll = Named(new QCheckBox("Apply Measures And Scale To All Maps", this), IdApplyAll);
  top->addWidget(cbApplyAll);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  top->addWidget(buttons);
}

QString Spect3DDlg::Shown(double value) const {
  if (m_platform) return QString::fromStdString(m_platform->FloatToStrLoc(value, 1));
  return QLocale::system().toString(value, 'f', 1);
}

void Spect3DDlg::SetupWindow() {
  SPECT::Globals const* g = SPECT::GetGlobals();
  for (int i = 0; i < SPECT::kNumBands; ++i) {
    SPECT::Band const& band =
        m_mgr ? m_mgr->GetBand(static_cast<unsigned>(i)) : g->GetBand(static_cast<unsigned>(i));
    rbBand[i]->setText(QString::fromStdString(SPECT::ShownBandName(band)));
    stBandLo[i]->setText(Shown(band.lo));
    stBandHi[i]->setText(Shown(band.hi));
    rbBand[i]->setChecked(i == PlotSet.Band);
  }
  for (int i = 0; i < kMeasButtons; ++i) {
    const std::string name = m_mgr ? m_mgr->GetBandMeasName(static_cast<unsigned>(i))
                                   : g->GetBandMeasName(static_cast<unsigned>(i));
    rbMeas[i]->setText(QString::fromStdString(name));
    rbMeas[i]->setChecked(i == PlotSet.Meas);
  }
  cbAutoScale->setChecked(PlotSet.AutoScale);
  cbZeroMin->setChecked(PlotSet.ZeroMin);
  cbApplyAll->setChecked(ApplyToAll);
  cbApplyAll->setEnabled(!Cartoon);
  // The band selection the spectral settings keep needs at least one band.
  if (m_platform) {
    std::string select = m_platform->ReadCfgStdString("Spectrum", "BandSelect", "00000000");
    if (select.substr(0, SPECT::kNumBands).find('1') == std::string::npos)
      m_platform->WriteCfgString("Spectrum", "BandSelect", "10000000");
  }
  ebMin->setText(Shown(PlotSet.LoScale));
  ebMax->setText(Shown(PlotSet.HiScale));
}

int Spect3DDlg::exec() {
  SetupWindow();
  return QDialog::exec();
}

void Spect3DDlg::RelativePowerClicked() {
  ebMin->setText(Shown(0.0));
  ebMax->setText(Shown(100.0));
  cbAutoScale->setChecked(false);
  cbZeroMin->setChecked(true);
}

void Spect3DDlg::done(int result) {
  if (result == QDialog::Accepted) {
    for (int i = 0; i < SPECT::kNumBands; ++i)
      if (rbBand[i]->isChecked()) PlotSet.Band = i;
    for (int i = 0; i < kMeasButtons; ++i)
      if (rbMeas[i]->isChecked()) PlotSet.Meas = static_cast<SPECT::Meas::Type>(i);
    PlotSet.AutoScale = cbAutoScale->isChecked();
    PlotSet.ZeroMin = cbZeroMin->isChecked();
    ApplyToAll = cbApplyAll->isChecked();
    double lo = 0.0, hi = 0.0;
    // Limits that do not parse, do not fit a float or are inverted keep the old ones.
    if (psdkit::ParseShownNumber(ebMin->text(), lo) && psdkit::ParseShownNumber(ebMax->text(), hi) &&
        std::fabs(lo) < FLT_MAX && std::fabs(hi) < FLT_MAX && lo < hi) {
      PlotSet.LoScale = lo;
      PlotSet.HiScale = hi;
    }
  }
  QDialog::done(result);
}
