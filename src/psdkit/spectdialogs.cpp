/*
 * Builds the spectrum window's dialogs and checks what the user enters in them. The band and
 * measure dialogs read the shared SPECT::Globals when constructed and, once accepted, change it
 * and save it through the platform. The scale dialog works on its own public members instead,
 * which the caller sets before exec and reads afterwards. These three do their work in done, so
 * that OK reaches the data and a cancel does not. The information dialog only shows text made from
 * a result.
 */
#include "psdkit/spectdialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "freqstore/spectglobals.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "psdkit/psdkit.h"
#include "syscore/warnbox.h"
#include "syscore/window.h"

namespace {
// accept and reject both end in the virtual QDialog::done, so these buttons reach the done
// override of the dialog passed in.
QDialogButtonBox* OkCancel(QDialog* dlg) {
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
  QObject::connect(b, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
  QObject::connect(b, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
  return b;
}
// snprintf here and strtod in the readers below follow the same C locale, so a number written into
// a field reads back. A text over 63 characters is cut.
QString Num(char const* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}
// As atof with a dot: the number ends at the first character that cannot go on.
double Atof(QLineEdit* e) { return std::strtod(e->text().toLatin1().constData(), nullptr); }
// The field's text as a number in Hz, read as atof reads it (the number ends
// at the first character that cannot go on); false when no number starts it
// (empty, or words), which atof would take as 0 Hz.
bool HzOf(QLineEdit* e, double& hz) {
  // Kept in a local because end points into these bytes and is compared after the call.
  const QByteArray text = e->text().toLatin1();
  char* end = nullptr;
  hz = std::strtod(text.constData(), &end);
  // strtod leaves end at the start when it finds no number: "12abc" gives 12 and true, "abc" gives
  // false.
  return end != text.constData();
}
}  // namespace

SpectrumBandDlg::SpectrumBandDlg(QWidget* parent, GenericPlatform* platform, SpectraMgr* mgr)
    : QDialog(parent), m_platform(platform), m_mgr(mgr) {
  setWindowTitle(psdkit::Text("SpectrumBandDlg", "Caption", "Define Frequency Bands"));
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(new QLabel(psdkit::Text("SpectrumBandDlg", "IDDFB_ST_DEFINEFREQUENCY",
                                           "Define the name and the edges of each band"),
                              this));
  auto* box =
      new QGroupBox(psdkit::Text("SpectrumBandDlg", "IDDFB_GB_FREQUENCYBANDS", "Frequency Bands"), this);
  outer->addWidget(box);
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel("Name", this), 0, 0);
  grid->addWidget(new QLabel("From [Hz]", this), 0, 1);
  grid->addWidget(new QLabel("To [Hz]", this), 0, 2);
  SPECT::Globals* g = SPECT::GetGlobals();
  // Band i sits in grid row i + 1, below the headings in row 0; the total band takes row 9.
  for (int i = 0; i < 8; ++i) {
    SPECT::Band const& b = g->GetBand(static_cast<unsigned>(i));
    // A band never named shows an empty name, its range as the hint.
    const bool unnamed = std::strcmp(b.name, "noname") == 0;
    name[i] = new QLineEdit(unnamed ? QString() : QString::fromUtf8(b.name), this);
    name[i]->setPlaceholderText(QString::fromStdString(SPECT::ShownBandName(b)));
    name[i]->setMaxLength(63);
    lo[i] = new QLineEdit(Num("%4.1lf", b.lo), this);
    hi[i] = new QLineEdit(Num("%4.1lf", b.hi), this);
    grid->addWidget(name[i], i + 1, 0);
    grid->addWidget(lo[i], i + 1, 1);
    grid->addWidget(hi[i], i + 1, 2);
  }
  grid->addWidget(new QLabel("Total Band\n (used for Relative Power computation)", this), 9, 0);
  totalLo = new QLineEdit(Num("%4.1lf", g->GetTotalBandLo()), this);
  totalHi = new QLineEdit(Num("%4.1lf", g->GetTotalBandHi()), this);
  grid->addWidget(totalLo, 9, 1);
  grid->addWidget(totalHi, 9, 2);
  outer->addWidget(OkCancel(this));
}

// A rate of 125 Hz gives 62.5. The 0 for a missing result makes done skip its check against the
// sampling rate.
double SpectrumBandDlg::HalfRate() const {
  SpectMacroResult const* main = m_mgr ? m_mgr->GetMain() : nullptr;
  return main ? main->GetDataSR() / 2.0 : 0.0;
}

// Why the edges cannot make a band; empty when they can.
std::string SpectrumBandDlg::EdgesFault(double from, double to) {
  char text[160];
  // The comparisons are negated so that a NaN, which strtod makes of the text "nan", fails them
  // and counts as a fault. Equal edges pass: 8 to 8 gives an empty text.
  if (!(from >= 0.0))
    std::snprintf(text, sizeof text, "From (%.1f Hz) is below 0 Hz.", from);
  else if (!(from <= to))
    std::snprintf(text, sizeof text, "From (%.1f Hz) is above To (%.1f Hz).", from, to);
  else
    return {};
  return text;
}

// Checks the eight bands, then the total band, then its upper edge against the sampling rate. Each
// refusal returns before QDialog::done, which keeps the dialog open; the globals are written only
// after the last check.
void SpectrumBandDlg::done(int result) {
  if (result == QDialog::Accepted) {
    // A band that cannot be taken is said, and the dialog stays for the
    // correction: none of the bands changes until all of them can.
    auto refuse = [this](QLineEdit* edit, std::string const& which, std::string const& fault,
                         std::string const& rule = "Each band needs 0 <= From <= To.") {
      MSWindow owner(this);
      syscore::ShowWarning("Define Frequency Bands", which + ": " + fault + "\n" + rule, &owner);
      // Focus and selection come after the message, so the next key typed replaces the refused
      // text.
      edit->setFocus();
      edit->selectAll();
    };
    // Each field's text is a number before the edges are compared.
    auto fault = [](QLineEdit* from, QLineEdit* to, QLineEdit*& at) -> std::string {
      double l = 0.0, h = 0.0;
      // at is set ahead of each test, so that on return it names the field to correct. Edges in
      // the wrong order point to From.
      at = from;
      if (!HzOf(from, l)) return "From (\"" + from->text().trimmed().toStdString() + "\") is not a number.";
      at = to;
      if (!HzOf(to, h)) return "To (\"" + to->text().trimmed().toStdString() + "\") is not a number.";
      at = from;
      return EdgesFault(l, h);
    };
    QLineEdit* at = nullptr;
    for (int i = 0; i < 8; ++i) {
      const std::string why = fault(lo[i], hi[i], at);
      if (why.empty()) continue;
      // A band without a name is called by its hint, the same text the user sees in the empty
      // field.
      const QString shown = name[i]->text().isEmpty() ? name[i]->placeholderText() : name[i]->text();
      refuse(at, "Band " + std::to_string(i + 1) + " (" + shown.toStdString() + ")", why);
      return;
    }
    if (const std::string why = fault(totalLo, totalHi, at); !why.empty()) {
      refuse(at, "Total Band", why);
      return;
    }
    // The relative power divides by the power of the total band: past half the
    // sampling rate there is no spectrum to sum.
    if (const double half = HalfRate(); half > 0.0) {
      double total = 0.0;
      HzOf(totalHi, total);
      // The limit itself is allowed: at a sampling rate of 250 Hz a To of 125 passes and 125.1 is
      // refused.
      if (total > half) {
        char text[200];
        std::snprintf(text, sizeof text, "To (%.1f Hz) is above half the sampling rate (%g Hz).", total,
                      half);
        refuse(totalHi, "Total Band", text, "The spectra hold no frequency above it.");
        return;
      }
    }
    SPECT::Globals* g = SPECT::GetGlobals();
    for (int i = 0; i < 8; ++i) {
      // HzOf has accepted each of these fields above, so Atof cannot turn a text without a number
      // into 0 Hz here.
      double l = Atof(lo[i]), h = Atof(hi[i]);
      SPECT::Band& b = g->GetBand(static_cast<unsigned>(i));
      b.lo = l;
      b.hi = h;
      // The field's maximum length counts characters, while the name is stored as UTF-8 bytes, so
      // it is cut again in bytes. Clearing the array first leaves nothing of a longer old name
      // behind.
      std::string n = name[i]->text().toStdString().substr(0, 63);
      std::memset(b.name, 0, sizeof b.name);
      std::memcpy(b.name, n.data(), n.size());
    }
    g->SetTotalBand(Atof(totalLo), Atof(totalHi));
    g->SaveInfo(m_platform);
  }
  QDialog::done(result);
}

SpectMeasDlg::SpectMeasDlg(QWidget* parent, GenericPlatform* platform)
    : QDialog(parent), m_platform(platform) {
  setWindowTitle(psdkit::Text("SpectMeasDlg", "Caption", "Select Measures"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Select Bands and Measures to be exported to the Clipboard", this), 0, 0, 1, 2);
  SPECT::Globals* g = SPECT::GetGlobals();
  // A row holds band i and measure i only for the layout; the two columns are chosen
  // independently.
  for (int i = 0; i < 8; ++i) {
    band[i] = new QCheckBox(
        QString::fromStdString(SPECT::ShownBandName(g->GetBand(static_cast<unsigned>(i)))), this);
    band[i]->setChecked(g->GetBand(static_cast<unsigned>(i)).selected);
    meas[i] = new QCheckBox(QString::fromStdString(g->GetBandMeasName(static_cast<unsigned>(i))), this);
    meas[i]->setChecked(g->IsMeasSelected(static_cast<unsigned>(i)));
    grid->addWidget(band[i], i + 1, 0);
    grid->addWidget(meas[i], i + 1, 1);
  }
  grid->addWidget(OkCancel(this), 9, 0, 1, 2);
}

void SpectMeasDlg::done(int result) {
  if (result == QDialog::Accepted) {
    SPECT::Globals* g = SPECT::GetGlobals();
    bool anyBand = false, anyMeas = false;
    for (int i = 0; i < 8; ++i) {
      g->GetBand(static_cast<unsigned>(i)).selected = band[i]->isChecked();
      g->SetMeasSelected(static_cast<unsigned>(i), meas[i]->isChecked());
      anyBand |= band[i]->isChecked();
      anyMeas |= meas[i]->isChecked();
    }
    // At least one band and one measure stay selected: with all eight band boxes cleared, band 0
    // is switched on again, and the same goes for measure 0.
    if (!anyBand) g->GetBand(0).selected = true;
    if (!anyMeas) g->SetMeasSelected(0, true);
    g->SaveInfo(m_platform);
  }
  QDialog::done(result);
}

SpectrumScaleDlg::SpectrumScaleDlg(QWidget* parent, std::string const& entity, std::string const& unit,
                                   double freqLimit)
    : QDialog(parent), m_limit(freqLimit) {
  setWindowTitle(psdkit::Text("SpectrumScaleDlg", "Caption", "Define Axis Ranges"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QString::fromStdString(entity), this), 0, 0);
  grid->addWidget(new QLabel(QString::fromStdString(unit), this), 0, 1);
  cbAuto = new QCheckBox("Autoscale", this);
  grid->addWidget(cbAuto, 1, 0);
  ebMinY = new QLineEdit(this);
  ebMaxY = new QLineEdit(this);
  ebMinX = new QLineEdit(this);
  ebMaxX = new QLineEdit(this);
  // The lower X edge is shown but cannot be edited; done still reads it back from the field.
  ebMinX->setEnabled(false);
  grid->addWidget(new QLabel("Y min / max", this), 2, 0);
  grid->addWidget(ebMinY, 2, 1);
  grid->addWidget(ebMaxY, 2, 2);
  grid->addWidget(new QLabel("X min / max [Hz]", this), 3, 0);
  grid->addWidget(ebMinX, 3, 1);
  grid->addWidget(ebMaxX, 3, 2);
  grid->addWidget(OkCancel(this), 4, 0, 1, 3);
}

// The controls are filled here and not in the constructor, because the caller sets the public
// members in between. The fields carry one decimal, so an untouched 12.34 comes back from done as
// 12.3.
int SpectrumScaleDlg::exec() {
  cbAuto->setChecked(AutoScale);
  ebMinY->setText(Num("%.1lf", MinY));
  ebMaxY->setText(Num("%.1lf", MaxY));
  ebMinX->setText(Num("%.1lf", MinX));
  ebMaxX->setText(Num("%.1lf", MaxX));
  return QDialog::exec();
}

void SpectrumScaleDlg::done(int result) {
  if (result == QDialog::Accepted) {
    MinY = Atof(ebMinY);
    MaxY = Atof(ebMaxY);
    MinX = Atof(ebMinX);
    MaxX = Atof(ebMaxX);
    AutoScale = cbAuto->isChecked();
    // A lower edge that is negative or above the upper one falls back to 0, then the upper edge is
    // held to the limit: 0 to 200 with a limit of 125 becomes 0 to 125.
    if (MinX < 0 || MaxX < MinX) MinX = 0;
    if (MaxX > m_limit) MaxX = m_limit;
  }
  QDialog::done(result);
}

namespace psdkit {
std::string SpectraInfoText(SpectMacroResult const* r) {
  if (!r || r->GetFFTIntervalList().empty()) return {};
  std::ostringstream out;
  SpectraMacro const& m = r->GetMacro();
  out << "FFT Computation Parameters:\r\n"
      << "\tSeconds: " << m.GetFFTSeconds() << "\r\n"
      << "\tSamples: " << r->GetFFTSamples() << "\r\n"
      << "\tResolution: " << r->GetResolutionHz() << " Hz\r\n"
      << "\tOverlap: " << m.GetOverlapPerc() << " %\r\n"
      << "\tWindow: " << m.GetDSPWindowStr() << "\r\n\r\n"
      << "FFT selected epochs:\r\n"
      << "Index\tBegin         \tEnd\r\n";
  int i = 0;
  // The index is raised before it is written, so the epochs are numbered from 1.
  for (std::string const& s : r->GetFFTIntervalList()) out << ++i << '\t' << s << "\r\n";
  return out.str();
}
}  // namespace psdkit

SpectrumInfoDlg::SpectrumInfoDlg(QWidget* parent, SpectMacroResult const* result) : QDialog(parent) {
  setWindowTitle(psdkit::Text("SpectrumInfoDlg", "Caption", "Spectra Info"));
  auto* layout = new QVBoxLayout(this);
  text = new QPlainTextEdit(this);
  text->setReadOnly(true);
  // The text has CR LF line ends, which are reduced to the plain line feed for the text widget. A
  // null result gives an empty text.
  text->setPlainText(QString::fromStdString(psdkit::SpectraInfoText(result)).replace("\r\n", "\n"));
  layout->addWidget(text);
  auto* b = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button has the reject role, so rejected is the only signal to connect.
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(b);
  resize(420, 360);
}
