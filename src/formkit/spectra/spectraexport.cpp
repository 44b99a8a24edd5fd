/*
 * Turns the selected spectral results into tab-separated text and saves it to a file the user
 * picks. FormCreate lists the results and keeps a pointer to each in its row; ExportText reads
 * those pointers back together with the check boxes, and Export writes the text it returns. The
 * sensors are taken once from the manager's first result and serve both the header and the data
 * lines. Because the rows hold raw pointers, the results must stay alive as long as the form.
 */
#include "formkit/spectra/spectraexport.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <set>

#include "formkit/formkit.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "freqstore/spectrum.h"
#include "platform/os/atomicfile.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/sensors.h"
#include "widgets/widgetextras/exportfolder.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

constexpr char kSection[] = "TSpectraExportForm";

QString QMsg(char const* key) { return QString::fromStdString(FormKitModule()->GetMsg2(kSection, key)); }

// General notation with 6 significant digits and a dot, whatever the locale.
std::string Number(double v) {
  // Six significant digits with sign and exponent stay far below 64 characters, so the conversion
  // cannot run out of room and its error code is not looked at. 0.5 gives "0.5" and 1234567 gives
  // "1.23457e+06".
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  return std::string(buf, res.ptr);
}

}  // namespace

TSpectraExportForm::TSpectraExportForm(QWidget* owner, SpectraMgr* spectra) : QDialog(owner), m_spectra(spectra) {
  setObjectName("TSpectraExportForm");
  setWindowTitle(QMsg("Caption"));
  resize(313, 333);
  cbHeader = new QCheckBox(QMsg("Add Header"), this);
  cbHeader->setObjectName("cbHeader");
  cbHeader->setGeometry(16, 16, 97, 17);
  cbLabel = new QCheckBox(QMsg("Add Macro name"), this);
  cbLabel->setObjectName("cbLabel");
  cbLabel->setGeometry(16, 40, 120, 17);
  cbContrast = new QCheckBox(QMsg("Add Contrast value"), this);
  cbContrast->setObjectName("cbContrast");
  cbContrast->setGeometry(16, 64, 120, 17);
  for (QCheckBox* c : {cbHeader, cbLabel, cbContrast}) {
    c->setChecked(true);
    // The texts of the message table may need more room than the layout gives.
    c->resize(std::max(c->width(), c->sizeHint().width()), c->height());
  }
  // The sort mode takes no part in the export.
  rgSortMode = new QGroupBox(QMsg("Sort Mode"), this);
  rgSortMode->setObjectName("rgSortMode");
  rgSortMode->setGeometry(168, 4, 129, 85);
  auto* sortLayout = new QVBoxLayout(rgSortMode);
  int item = 0;
  for (char const* text : {"By Time", "By Type", "By Contrast"}) {
    auto* r = new QRadioButton(QMsg(text), rgSortMode);
    // The counter runs 0, 1, 2 over the three texts, so "By Type" is the checked one.
    r->setChecked(item++ == 1);
    sortLayout->addWidget(r);
  }
  rgSortMode->setEnabled(false);
  rgSortMode->hide();
  lvSpectra = new QTreeWidget(this);
  lvSpectra->setObjectName("lvSpectra");
  lvSpectra->setGeometry(8, 96, 297, 201);
  lvSpectra->setRootIsDecorated(false);
  lvSpectra->setHeaderLabels({QMsg("Spectrum"), QMsg("Nr. FFTs"), QMsg("Contrast Value")});
  lvSpectra->setColumnWidth(0, 120);
  lvSpectra->setColumnWidth(1, 60);
  lvSpectra->setColumnWidth(2, 90);
  lvSpectra->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvSpectra->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvSpectra->setEditTriggers(QAbstractItemView::NoEditTriggers);
  BitBtnOk = new QPushButton(QMsg("OK"), this);
  BitBtnOk->setObjectName("BitBtnOk");
  BitBtnOk->setGeometry(79, 304, 75, 25);
  // Stays disabled until FormCreate finds a manager.
  BitBtnOk->setEnabled(false);
  BitBtnOk->setDefault(true);
  BitBtnCancel = new QPushButton(QMsg("Cancel"), this);
  BitBtnCancel->setObjectName("BitBtnCancel");
  BitBtnCancel->setGeometry(159, 304, 75, 25);
  connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Kept in a public function object, so another source of the path can take the place of the file
  // dialog. The path is set only when the result is true; a name typed without a suffix gets
  // "txt", and an existing file is asked about first.
  chooseFile = [this](std::string& path) {
    QFileDialog dialog(this, QString(), widgetextras::ExportFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("txt");
    dialog.setNameFilter(QMsg("Text file") + " (*.txt)");
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    widgetextras::RememberExportFolder(dialog.selectedFiles().front());
    path = dialog.selectedFiles().front().toStdString();
    return true;
  };
  // Comes last because it fills lvSpectra and enables BitBtnOk, which must both exist by then.
  FormCreate();
}

void TSpectraExportForm::FormCreate() {
  if (!m_spectra) return;
  BitBtnOk->setEnabled(true);
  SpectMacroResult const* main = m_spectra->GetMain();
  for (SpectMacroResult* r : *m_spectra) {
    // Without a main result there is no resolution to compare with, and the list stays empty.
    if (!main || r->GetFFTResolution() != main->GetFFTResolution()) continue;
    auto* row = new QTreeWidgetItem(lvSpectra);
    row->setText(0, QString::fromStdString(r->GetName()));
    row->setText(1, QString::number(r->GetFFTCount()));
    row->setText(2, QString::number(r->GetMacro().GetContrastValue()));
    // Stored as void*, which QVariant holds without registering a type; ExportText must cast back
    // to the same class.
    row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(r)));
    row->setSelected(true);
  }
}

std::string TSpectraExportForm::ExportText() const {
  std::string out;
  // The emptiness test guards the next line, which dereferences begin().
  if (!m_spectra || m_spectra->IsEmpty()) return out;
  SpectMacroResult const* first = *m_spectra->begin();
  std::vector<SensorType const*> sensors;
  // Virtual sensors and those that are no signals get no columns.
  for (SensorType const* s : first->GetSensorsInOrder())
    if (s && !s->IsVirtual() && s->IsSignal()) sensors.push_back(s);
  if (cbHeader->isChecked()) {
    if (cbLabel->isChecked()) out += "Macro\t";
    if (cbContrast->isChecked()) out += "Contrast\t";
    // Bins run from 1 to half - 1, leaving out bin 0 and bin half. With 256 samples half is 128,
    // so each sensor gets 127 columns; at 0.5 Hz a bin their headings run from "(0.5)" to
    // "(63.5)". The data lines below use the same limits.
    unsigned long long const half = first->GetFFTSamples() / 2;
    for (SensorType const* s : sensors)
      for (unsigned long long k = 1; k < half; ++k)
        out += s->GetName() + "(" + Number(static_cast<double>(k) * first->GetResolutionHz()) + ")\t";
    out += "\r\n";
  }
  // Goes by the order of the list, not by the order in which the user selected the rows.
  for (int i = 0; i < lvSpectra->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvSpectra->topLevelItem(i);
    if (!row->isSelected()) continue;
    auto const* r = static_cast<SpectMacroResult const*>(row->data(0, Qt::UserRole).value<void*>());
    unsigned long long const half = r->GetFFTSamples() / 2;
    // Each step gives one line that repeats the macro's name and contrast; a result without steps
    // adds no line.
    for (unsigned long long j = 0; j < r->GetSpeCartoonSensLen(); ++j) {
      if (cbLabel->isChecked()) out += r->GetName() + "\t";
      if (cbContrast->isChecked()) out += std::to_string(r->GetMacro().GetContrastValue()) + "\t";
      for (SensorType const* s : sensors) {
        SpectrumSens const* x = r->GetSpeCartoon(j, s);
        // A sensor without a spectrum in this step keeps its columns, empty.
        for (unsigned long long k = 1; k < half; ++k)
          out += (x && k < x->Data().size() ? Number(x->GetValue(k)) : std::string()) + "\t";
      }
      out += "\r\n";
    }
  }
  return out;
}

int TSpectraExportForm::Export(std::string const& path) {
  // Returns before a file is opened, so an existing one is not touched when there is nothing to
  // export.
  if (!m_spectra || m_spectra->IsEmpty()) return -10;
  platform::AtomicFile file;
  // The steps are chained: a failed Open skips the writing, and a failed Write never reaches
  // Commit.
  if (!file.Open(path) || !file.Write(ExportText()) || !file.Commit()) {
    platform::BoxRequest box;
    box.text = FormKitModule()->GetMsg2(kSection, "Unable to write the export file") + "\n" + path;
    box.caption = FormKitModule()->GetMsg2("Global", "Error");
    box.icon = platform::BoxIcon::Critical;
    MSWindow owner(this);
    syscore::ShowBox(box, &owner);
    return -1;
  }
  return 0;
}

void TSpectraExportForm::BitBtnOkClick() {
  std::string path;
  // An empty chooseFile is passed over, since calling an empty std::function throws. Export's
  // result can be dropped because it reports a failed write in a box of its own.
  if (m_spectra && chooseFile && chooseFile(path)) Export(path);
  accept();
}
