// The spectra page and the BCI page of the spectrum window's side bar, and
// the form of the BCI regression results.
#include "psdkit/spectrapages.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "formkit/helpers/typedentry.h"
#include "formkit/spectra/spectraexport.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "platform/os/atomicfile.h"
#include "psdkit/macroforms.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "widgets/widgetextras/colors.h"
#include "widgets/widgetextras/exportfolder.h"

namespace psdkit {
// The user's locale is tried first, then the C locale. Under German settings "0,05" reads at once,
// while "0.05" fails because the dot is the group separator there and groups are rejected, so the
// second reading gives 0.05. Without RejectGroupSeparator the dot could pass as grouping and the
// second reading would not be reached.
double ParseThreshold(QString const& text) {
  bool ok = false;
  QLocale user;
  user.setNumberOptions(QLocale::RejectGroupSeparator);
  double v = user.toDouble(text.trimmed(), &ok);
  if (!ok) {
    // The listed values are written with a dot: they read in any locale.
    v = QLocale::c().toDouble(text.trimmed(), &ok);
  }
  // Unreadable text and values outside the range share one result, -1, which lies below every
  // accepted threshold, so callers test for t >= 0. Zero is refused and 1 is accepted; "5", meant
  // as five percent, gives -1.
  if (!ok || v <= 0.0 || v > 1.0) return -1.0;
  return v;
}
}  // namespace psdkit

namespace {
// Reads back the pointer that Row() stored under the user role of column 0. A null item gives
// null. The item does not own the result, so once a result is deleted the lists must be refilled
// before its row is read again.
SpectMacroResult* ResultOf(QTreeWidgetItem* item) {
  return item ? static_cast<SpectMacroResult*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}
// The new item is appended to the list by its constructor and belongs to the list from then on.
// The last column carries the macro's color as its background, so callers pass an empty text for
// that cell.
QTreeWidgetItem* Row(QTreeWidget* list, SpectMacroResult* r, QStringList cells) {
  auto* item = new QTreeWidgetItem(list, cells);
  item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(r)));
  int const colorColumn = list->columnCount() - 1;
  item->setBackground(colorColumn, widgetextras::FromColorRef(r->GetMacro().GetColor()));
  return item;
}
// Whether the list shows the manager's results in its order, their FFT
// counts, and the main one selected.
bool ListIsStale(QTreeWidget const* list, SpectraMgr const* mgr, int countColumn,
                 std::function<long long(SpectMacroResult const*)> const& count) {
  // Without a manager the right display is an empty list, so a single leftover row already makes
  // it stale.
  if (!mgr) return list->topLevelItemCount() != 0;
  int row = 0;
  for (SpectMacroResult* r : *mgr) {
    QTreeWidgetItem* item = list->topLevelItem(row++);
    // The row's pointer is compared but not followed, so a row whose result has been deleted
    // meanwhile can still be recognized. topLevelItem() returns null past the last row, which
    // catches a manager that has more results than the list has rows.
    if (!item || ResultOf(item) != r || item->text(countColumn) != QString::number(count(r))) return true;
    if (item->isSelected() != (r == mgr->GetMain())) return true;
  }
  // The loop has matched each result to a row; what is left to find is surplus rows at the end.
  // Two results against three rows leave row at 2, which differs from 3.
  return row != list->topLevelItemCount();
}
}  // namespace

// The spectra page.

TFormListenerSpectra1::TFormListenerSpectra1(QWidget* window, GenericPlatform* platform,
                                             EEGFileInfoType* recording, SpectraMgr* mgr)
    : TFormListener(nullptr), m_window(window), m_platform(platform), m_recording(recording), m_mgr(mgr) {
  // The widgets are built and given their starting values before the first connect, so these
  // settings reach no handler. The closing SomethingChanged() then does the first fill through the
  // same path as later changes.
  setWindowTitle("t-test");
  auto* layout = new QVBoxLayout(this);
  auto* main = new QGroupBox("Main Spectrum", this);
  auto* ml = new QGridLayout(main);
  // The column order matters beyond the looks: IsStale() reads the count from column 1, and Row()
  // paints the color into the last column.
  lvMainList = formkit::MakeReportList(main, "lvMainList", {"Macro", "Count", "Color"}, {100, 65, 40});
  lvMainList->setSelectionMode(QAbstractItemView::SingleSelection);
  ml->addWidget(lvMainList, 0, 0, 1, 3);
  ebSpectrumMemo = new QPlainTextEdit(main);
  ebSpectrumMemo->setReadOnly(true);
  ml->addWidget(ebSpectrumMemo, 1, 0, 1, 3);
  BtnSpectraNew = new QPushButton("New...", main);
  BtnEraseSpectra = new QPushButton("Erase...", main);
  BtnExport = new QPushButton("Export...", main);
  BtnEdit = new QPushButton("Edit...", main);
  BtnErpProcess = new QPushButton("Process", main);
  ml->addWidget(BtnSpectraNew, 2, 0);
  ml->addWidget(BtnEraseSpectra, 2, 1);
  ml->addWidget(BtnExport, 2, 2);
  ml->addWidget(BtnEdit, 3, 0);
  ml->addWidget(BtnErpProcess, 3, 1);
  layout->addWidget(main);
  auto* stats = new QGroupBox("Secondary Spectrum", this);
  auto* sl = new QGridLayout(stats);
  cbStat = new QCheckBox("Show t-test", stats);
  cbSpectRatio = new QCheckBox("Show Ratio", stats);
  cbThreshold = new QComboBox(stats);
  cbThreshold->setEditable(true);
  cbThreshold->addItems({"0.10", "0.05", "0.01", "0.005", "0.001"});
  cbThreshold->setCurrentIndex(1);
  // A typed threshold is the one meant: the list's inline completion would
  // make "0" (which leaves the threshold as it is) the list's "0.10".
  cbThreshold->setCompleter(nullptr);
  sl->addWidget(cbStat, 0, 0);
  sl->addWidget(cbSpectRatio, 0, 1);
  sl->addWidget(new QLabel("p-value threshold [%]", stats), 1, 0);
  sl->addWidget(cbThreshold, 1, 1);
  lblStatNote = new QLabel(stats);
  lblStatNote->setWordWrap(true);
  lblStatNote->hide();
  sl->addWidget(lblStatNote, 2, 0, 1, 2);
  lvSecondaryList =
      formkit::MakeReportList(stats, "lvSecondaryList", {"Macro", "Count", "Color"}, {100, 65, 40});
  lvSecondaryList->setSelectionMode(QAbstractItemView::SingleSelection);
  sl->addWidget(lvSecondaryList, 3, 0, 1, 2);
  layout->addWidget(stats, 1);

  // Clearing and refilling a list also changes its selection. m_filling keeps those changes from
  // being taken for a click, which would set the main spectrum and start another refill in the
  // middle of the first.
  connect(lvMainList, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!m_filling) MainSelected();
  });
  connect(lvSecondaryList, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!m_filling) SecondarySelected();
  });
  // A box shows one curve of the comparison, the t-test's p values or the
  // ratio, on the scale at its right edge: ticking one unticks the other, so
  // that what is ticked is what is drawn.
  connect(cbStat, &QCheckBox::toggled, this, [this](bool on) {
    // A tick set by UpdateControls() comes with m_updating on and does not count as the user's
    // choice. The manager is still told below, so the box and the drawing agree in both cases.
    if (!m_updating) m_tTestChosen = on;
    // setChecked() runs the ratio's handler before it returns. That handler gets on == false, so
    // it does not come back to this box, and the manager has the ratio switched off before the
    // t-test is switched on.
    if (on && cbSpectRatio->isChecked()) cbSpectRatio->setChecked(false);
    if (m_mgr) m_mgr->EnableStatistics(on);
    BackToWindow();
  });
  connect(cbSpectRatio, &QCheckBox::toggled, this, [this](bool on) {
    // This runs the t-test's handler with m_updating off, so the t-test is also recorded as not
    // chosen. Unticking the ratio later therefore does not bring the t-test back for the same
    // secondary spectrum.
    if (on && cbStat->isChecked()) cbStat->setChecked(false);
    if (m_mgr) m_mgr->EnableRatio(on);
    BackToWindow();
  });
  connect(cbThreshold, &QComboBox::currentTextChanged, this, [this] {
    // Applies a threshold while it is being typed. On the way to "0.01" the texts "0", "0." and
    // "0.0" parse to -1 and change nothing; the full text is applied. m_threshold stays as it was,
    // so that a refused entry can still be undone.
    double t = GetThreshold();
    if (m_mgr && t >= 0 && t != m_mgr->GetPThreshold()) {
      m_mgr->SetPThreshold(t);
      // The focus stays while the value is typed.
      if (m_window) m_window->repaint();
    }
  });
  // A value chosen from the list or confirmed with Enter ends the edit: the
  // keys go to the spectra again.
  connect(cbThreshold, &QComboBox::activated, this, [this] {
    if (const double t = GetThreshold(); t >= 0) m_threshold = t;
    BackToWindow(false);
  });
  // A typed text that is no p-value is refused once the user is done with it
  // (Return, Tab, a click elsewhere), and the threshold in force before the
  // typing comes back (the keys on the way, "1" of "1.5", applied meanwhile).
  if (m_mgr) m_threshold = m_mgr->GetPThreshold();
  new formkit::TypedEntry(cbThreshold, [this](QString const& text, platform::BoxRequest& why) {
    const double t = psdkit::ParseThreshold(text);
    if (t >= 0) {
      // The handler for typed text has often set this value already; the comparison avoids setting
      // it twice. m_threshold is updated in any case, since this is where a typed value becomes
      // the one to return to.
      if (m_mgr && t != m_mgr->GetPThreshold()) m_mgr->SetPThreshold(t);
      m_threshold = t;
      BackToWindow(false);
      return true;
    }
    why.caption = "Error";
    why.text = "p-value threshold [%]: \"" + text.trimmed().toStdString() +
               "\" is not a p-value. Type the threshold as a fraction above 0 and at most 1: 0.05 "
               "stands for 5 %.";
    why.icon = platform::BoxIcon::Critical;
    // The old threshold is restored before the refusal is reported, so the manager does not keep a
    // value that was applied halfway through the typing.
    ShowThresholdInForce();
    return false;
  });
  connect(BtnSpectraNew, &QPushButton::clicked, this, [this] {
    if (m_mgr) CreateNewSpectrum(m_platform, m_window, *m_mgr, m_recording);
    FillListSpectra();
  });
  connect(BtnEraseSpectra, &QPushButton::clicked, this, [this] { Erase(); });
  connect(BtnExport, &QPushButton::clicked, this, [this] {
    TSpectraExportForm form(this, m_mgr);
    form.exec();
  });
  connect(BtnEdit, &QPushButton::clicked, this, [this] { Edit(); });
  connect(BtnErpProcess, &QPushButton::clicked, this, [this] {
    // Recomputes the selected result with the macro it already has. Edit() takes the same two
    // steps after its form has been accepted.
    if (SpectMacroResult* m = MainOfList()) {
      PerformComputation(m_platform, this, m, m_recording, m_mgr);
      SomethingChanged();
    }
  });
  SomethingChanged();
}

// The count compared here must be the one FillListSpectra() writes, the number of FFTs. If the two
// differed, the list would look stale right after each refill.
bool TFormListenerSpectra1::IsStale() const {
  return ListIsStale(lvMainList, m_mgr, 1, [](SpectMacroResult const* r) { return r->GetFFTCount(); });
}

// The list allows a single selection, so the first selected item is the only one. The result is
// null when no row is selected, and callers have to check for that.
SpectMacroResult* TFormListenerSpectra1::MainOfList() const {
  auto items = lvMainList->selectedItems();
  return items.isEmpty() ? nullptr : ResultOf(items.front());
}

void TFormListenerSpectra1::BackToWindow(bool erase) {
  if (!m_window) return;
  // A window without a spectrum asks for one as it takes the focus: the keys
  // stay in the page rather than bring that question up unasked.
  if (m_mgr && m_mgr->GetMain()) m_window->setFocus();
  // update() queues a paint and lets several requests merge into one, which suits the refills that
  // call this more than once. repaint() paints before it returns, so a confirmed threshold shows
  // at once.
  if (erase)
    m_window->update();
  else
    m_window->repaint();
}

void TFormListenerSpectra1::SomethingChanged() {
  UpdateControls();
  FillListSpectra();
  BackToWindow();
}

// Rebuilds the main list from the manager, whose main spectrum decides which row is selected. With
// a manager present, the secondary list is rebuilt as well, through MainSelected().
void TFormListenerSpectra1::FillListSpectra() {
  m_filling = true;
  lvMainList->clear();
  if (m_mgr) {
    for (SpectMacroResult* r : *m_mgr) {
      QTreeWidgetItem* item =
          Row(lvMainList, r, {QString::fromStdString(r->GetName()), QString::number(r->GetFFTCount()), ""});
      if (r == m_mgr->GetMain()) item->setSelected(true);
    }
  }
  m_filling = false;
  // The selection made above was hidden from the handler by m_filling, so its work is done here by
  // hand. The selected row is the manager's main spectrum, so SetMain() is not called again.
  if (m_mgr) MainSelected();
  UpdateControls();
  BackToWindow();
}

// Lists the results that can be compared with the selected main one and selects the manager's
// secondary if it is among them. The manager itself is not changed. Without a selected main
// spectrum the list stays empty.
void TFormListenerSpectra1::FillSecondListSpectra() {
  m_filling = true;
  lvSecondaryList->clear();
  SpectMacroResult* m = MainOfList();
  if (m && m_mgr) {
    for (SpectMacroResult* r : *m_mgr) {
      // The main spectrum is not compared with itself, and a candidate needs exactly the same
      // resolution and an equal montage. With equal resolutions a given bin stands for the same
      // frequency in both spectra.
      if (r == m || r->GetResolutionHz() != m->GetResolutionHz() || !(r->GetMontage() == m->GetMontage()))
        continue;
      QTreeWidgetItem* item = Row(
          lvSecondaryList, r, {QString::fromStdString(r->GetName()), QString::number(r->GetFFTCount()), ""});
      if (r == m_mgr->GetSecondary()) item->setSelected(true);
    }
  }
  m_filling = false;
}

// Derives the state of the controls from the two selections, so it has to run after the lists are
// filled or their selection changes. It can also tick or untick the t-test box, which reaches the
// manager through that box's handler.
void TFormListenerSpectra1::UpdateControls() {
  BtnSpectraNew->setEnabled(m_recording != nullptr);
  ebSpectrumMemo->clear();
  SpectMacroResult* m = MainOfList();
  if (m) {
    BtnEdit->setEnabled(true);
    BtnExport->setEnabled(m_mgr && m_mgr->Size() > 0);
    // Erasing needs at least two rows, so the last spectrum cannot be removed from this page.
    BtnEraseSpectra->setEnabled(lvMainList->topLevelItemCount() > 1);
    BtnErpProcess->setEnabled(true);
    std::ostringstream text;
    m->GetLongInfo(text);
    ebSpectrumMemo->setPlainText(QString::fromStdString(text.str()));
  } else {
    BtnEdit->setEnabled(false);
    BtnExport->setEnabled(false);
    BtnEraseSpectra->setEnabled(false);
    BtnErpProcess->setEnabled(false);
  }
  auto const chosen = lvSecondaryList->selectedItems();
  SpectMacroResult* s = m && !chosen.isEmpty() ? ResultOf(chosen.front()) : nullptr;
  // A spectrum of one FFT window has no variance to test against: a t-test
  // would give p = 1 everywhere, which reads as "no difference".
  QString why;
  // The main spectrum is looked at first and the first reason found is kept, so if both are too
  // short the note names the main one. Without a secondary spectrum there is no note. A main
  // spectrum with 1 window against a secondary with 20 gives "holds 1 FFT window".
  for (SpectMacroResult const* r : {m, s})
    if (s && r && r->GetFFTCount() < 2 && why.isEmpty())
      why = QString(
                "No t-test is possible: the %1 spectrum \"%2\" holds %3 FFT window%4; a t-test needs "
                "at least two in each spectrum.")
                .arg(r == m ? "main" : "secondary", QString::fromStdString(r->GetName()))
                .arg(r->GetFFTCount())
                .arg(r->GetFFTCount() == 1 ? "" : "s");
  lblStatNote->setText(why);
  lblStatNote->setVisible(!why.isEmpty());
  cbStat->setEnabled(why.isEmpty());
  // The t-test comes with a secondary spectrum unless the ratio is shown
  // instead; unticked by the user, it stays so for that spectrum.
  SpectMacroResult const* compared = m_mgr ? m_mgr->GetSecondary() : s;
  if (compared != m_compared) {
    m_compared = compared;
    if (compared) m_tTestChosen = !cbSpectRatio->isChecked();
  }
  // The box is ticked when a secondary row is selected, both spectra are long enough, the t-test
  // is chosen and the ratio is off. If a spectrum has one window the box goes off but
  // m_tTestChosen stays, so a recompute that yields more windows can tick it again.
  bool const both = s && why.isEmpty() && m_tTestChosen && !cbSpectRatio->isChecked();
  if (cbStat->isChecked() != both) {
    m_updating = true;
    cbStat->setChecked(both);
    m_updating = false;
  }
}

double TFormListenerSpectra1::GetThreshold() const {
  return psdkit::ParseThreshold(cbThreshold->currentText());
}

void TFormListenerSpectra1::ShowThresholdInForce() {
  if (!m_mgr) return;
  const double t = m_threshold;
  if (m_mgr->GetPThreshold() != t) {
    m_mgr->SetPThreshold(t);
    if (m_window) m_window->update();
  }
  // The signals are blocked so that putting the text back does not run the handlers for typed or
  // chosen values.
  const QSignalBlocker block(cbThreshold);
  for (int i = 0; i < cbThreshold->count(); ++i)
    if (psdkit::ParseThreshold(cbThreshold->itemText(i)) == t) {
      // The entries are compared as numbers, so a threshold typed as "0.050" comes back as the
      // listed "0.05". The edit text is set as well as the index, which overwrites the refused
      // text even if this index was current already.
      cbThreshold->setCurrentIndex(i);
      cbThreshold->setEditText(cbThreshold->itemText(i));
      return;
    }
  // A threshold that is not in the list, such as 0.02, is written in the user's locale, which
  // ParseThreshold() tries first when it reads the box again.
  cbThreshold->setEditText(QLocale().toString(t));
}

// Makes the selected row the manager's main spectrum if it is not that already. The secondary list
// depends on the main spectrum's resolution and montage, so it is refilled before the controls are
// set from both selections.
void TFormListenerSpectra1::MainSelected() {
  if (SpectMacroResult* m = MainOfList(); m && m_mgr && m != m_mgr->GetMain()) m_mgr->SetMain(m);
  FillSecondListSpectra();
  UpdateControls();
  BackToWindow();
}

void TFormListenerSpectra1::SecondarySelected() {
  if (!m_mgr) return;
  auto items = lvSecondaryList->selectedItems();
  // An empty selection ends the comparison by setting a null secondary. This must come before
  // UpdateControls(), which reads the manager's secondary to notice that another spectrum is being
  // compared.
  m_mgr->SetSecondary(items.isEmpty() ? nullptr : ResultOf(items.front()));
  UpdateControls();
  BackToWindow();
}

void TFormListenerSpectra1::Erase() {
  SpectMacroResult* m = MainOfList();
  if (!m || !m_mgr) return;
  std::ostringstream info;
  m->GetShortInfo(info);
  QString text = QString::fromStdString("This will remove the spectrum " + m->GetName() + " (" + info.str() +
                                        "). Are you sure?");
  if (QMessageBox::question(this, "Warning", text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // The result is deleted here only if the manager reports that it gave it up. The rows still hold
  // the old pointer at this point, so the refill has to follow directly and m must not be used any
  // more.
  if (m_mgr->Remove(m)) delete m;
  FillListSpectra();
  BackToWindow();
}

void TFormListenerSpectra1::Edit() {
  SpectMacroResult* m = MainOfList();
  if (!m || !m_recording) return;
  std::list<SensorType const*> sensors;
  m_recording->GetTIT()->GetSensorsList(sensors, Sensor::All);
  // The form is given the address of the result's own macro, and the computation below takes the
  // same result, so nothing has to be copied back. A cancelled form leads to no recompute.
  TFormSpectrumMacro form(this, "", &m->GetMacro(), m_recording->GetEvMgr(), sensors, 2);
  form.SetRecording(m_recording->GetTIT());
  if (form.exec() == QDialog::Accepted) {
    PerformComputation(m_platform, this, m, m_recording, m_mgr);
    SomethingChanged();
  }
}

// The BCI page.

TFormListenerSpectraBCI::TFormListenerSpectraBCI(QWidget* window, GenericPlatform* platform,
                                                 EEGFileInfoType* recording, SpectraMgr* mgr)
    : TFormListener(nullptr), m_window(window), m_platform(platform), m_recording(recording), m_mgr(mgr) {
  setWindowTitle("BCI");
  auto* layout = new QVBoxLayout(this);
  auto* main = new QGroupBox("Main Spectrum", this);
  auto* ml = new QVBoxLayout(main);
  lvMainList =
      formkit::MakeReportList(main, "lvMainList", {"Macro", "Count", "Value", "Col."}, {88, 45, 40, 30});
  lvMainList->setSelectionMode(QAbstractItemView::SingleSelection);
  ml->addWidget(lvMainList);
  layout->addWidget(main);
  auto* other = new QGroupBox("Other Spectra", this);
  auto* ol = new QVBoxLayout(other);
  lvSecondaryList = formkit::MakeReportList(other, "lvSecondaryList", {"Macro", "Count", "Value", "Col."},
                                            {88, 45, 40, 30});
  // Several rows can be selected here, each click toggling one, because the regression takes any
  // number of results besides the main one.
  lvSecondaryList->setSelectionMode(QAbstractItemView::MultiSelection);
  ol->addWidget(lvSecondaryList);
  layout->addWidget(other);
  auto* options = new QGroupBox("Processing Options", this);
  auto* pl = new QGridLayout(options);
  udLowFreq = new QSpinBox(options);
  udLowFreq->setRange(0, 256);
  udLowFreq->setValue(1);
  udHighFreq = new QSpinBox(options);
  udHighFreq->setRange(1, 32767);
  udHighFreq->setValue(32);
  pl->addWidget(new QLabel("Simple linear regression (SLR)", options), 0, 0, 1, 2);
  pl->addWidget(new QLabel("Low Freq", options), 1, 0);
  pl->addWidget(udLowFreq, 1, 1);
  pl->addWidget(new QLabel("High Freq", options), 2, 0);
  pl->addWidget(udHighFreq, 2, 1);
  BtnRegression = new QPushButton("Compute...", options);
  pl->addWidget(BtnRegression, 3, 0, 1, 2);
  layout->addWidget(options);
  connect(lvMainList, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (m_filling) return;
    if (SpectMacroResult* m = MainOfList(); m && m_mgr && m != m_mgr->GetMain()) m_mgr->SetMain(m);
    // The refilled list has no selected rows, so after a change of the main spectrum the other
    // spectra have to be chosen again and the Compute button goes off.
    FillSecondListSpectra();
    UpdateControls();
    if (m_window) m_window->update();
  });
  connect(lvSecondaryList, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!m_filling) UpdateControls();
  });
  connect(BtnRegression, &QPushButton::clicked, this, [this] { Regression(); });
  SomethingChanged();
}

bool TFormListenerSpectraBCI::IsStale() const {
  return ListIsStale(lvMainList, m_mgr, 1, [](SpectMacroResult const* r) {
    return static_cast<long long>(r->GetSpeCartoonSensLen());
  });
}

SpectMacroResult* TFormListenerSpectraBCI::MainOfList() const {
  auto items = lvMainList->selectedItems();
  return items.isEmpty() ? nullptr : ResultOf(items.front());
}

// Unlike on the spectra page, FillListSpectra() does not refill the secondary list here, so it is
// called separately. It needs the main row to be selected first, hence the order.
void TFormListenerSpectraBCI::SomethingChanged() {
  FillListSpectra();
  FillSecondListSpectra();
  UpdateControls();
  if (m_window) m_window->update();
}

void TFormListenerSpectraBCI::FillListSpectra() {
  m_filling = true;
  lvMainList->clear();
  if (m_mgr)
    for (SpectMacroResult* r : *m_mgr) {
      QTreeWidgetItem* item =
          Row(lvMainList, r,
              {QString::fromStdString(r->GetName()), QString::number(r->GetSpeCartoonSensLen()),
               QString::number(r->GetMacro().GetContrastValue()), ""});
      if (r == m_mgr->GetMain()) item->setSelected(true);
    }
  m_filling = false;
  UpdateControls();
}

void TFormListenerSpectraBCI::FillSecondListSpectra() {
  m_filling = true;
  lvSecondaryList->clear();
  SpectMacroResult* m = MainOfList();
  if (m && m_mgr)
    for (SpectMacroResult* r : *m_mgr) {
      // The resolution must match, but the montage is not compared as it is on the spectra page.
      if (r == m || r->GetResolutionHz() != m->GetResolutionHz()) continue;
      Row(lvSecondaryList, r,
          {QString::fromStdString(r->GetName()), QString::number(r->GetSpeCartoonSensLen()),
           QString::number(r->GetMacro().GetContrastValue()), ""});
    }
  m_filling = false;
}

void TFormListenerSpectraBCI::UpdateControls() {
  BtnRegression->setEnabled(MainOfList() && !lvSecondaryList->selectedItems().isEmpty());
}

// Returns -1 without a message if there is no main spectrum, no manager or no other spectrum
// selected; otherwise it returns the manager's code once the results form or the warning has been
// closed.
int TFormListenerSpectraBCI::Regression() {
  SpectMacroResult* m = MainOfList();
  if (!m || !m_mgr || lvSecondaryList->selectedItems().isEmpty()) return -1;
  // The main result comes first, and SaveFullSpectra() takes its sensors from the front of this
  // list. The others follow in row order, which is why the rows are walked instead of using
  // selectedItems().
  std::list<SpectMacroResult*> results{m};
  for (int i = 0; i < lvSecondaryList->topLevelItemCount(); ++i)
    if (lvSecondaryList->topLevelItem(i)->isSelected())
      results.push_back(ResultOf(lvSecondaryList->topLevelItem(i)));
  std::set<SensorType const*> sensors;
  std::map<SensorType const*, size_t> position;
  for (SensorType const* sensor : m->GetSensorsInOrder())
    if (sensor && sensor->GetType() == 0x20001) {
      sensors.insert(sensor);
      // The set orders its sensors by address, so the recording's order is kept in this map. The
      // size is read before the insertion: the first sensor gets 0, the next 1. A sensor that
      // comes up again keeps its first number.
      position.emplace(sensor, position.size());
    }
  std::list<BCIReg> fits;
  int rc = m_mgr->ComputeBCIRegression(results, fits, sensors, udLowFreq->value(), udHighFreq->value());
  if (rc == 0) {
    // The fits (and the saved regressions) in the recording's sensor order,
    // each sensor's by frequency as they come.
    auto rank = [&position](SensorType const* s) {
      auto it = position.find(s);
      // A sensor that is not in the map gets a rank one past the last, so its fits go to the end.
      return it == position.end() ? position.size() : it->second;
    };
    // std::list::sort is stable, so fits of the same sensor keep the order in which they were
    // computed.
    fits.sort([&rank](BCIReg const& a, BCIReg const& b) { return rank(a.sensor) < rank(b.sensor); });
    // The form keeps pointers to these two local lists. That holds because exec() returns only
    // after the form has been closed.
    TFormBCIResults form(this, &fits, &results);
    form.exec();
  } else {
    char const* text = rc == -30   ? "No X values"
                       : rc == -20 ? "No Y values"
                       : rc == -10 ? "No observations"
                                   : "Generic Error";
    QMessageBox::warning(this, "Error", text);
  }
  return rc;
}

// The regression results.

class BCIResultsModel : public QAbstractTableModel {
 public:
  // Replaces all rows inside a model reset, which makes attached views read the table anew and
  // drop their selection.
  void Set(std::vector<BCIReg const*> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
  }
  // Gives direct access to the rows. A change made through this reference is not announced to the
  // view, so ColumnClick() calls Set() after sorting.
  std::vector<BCIReg const*>& Rows() { return m_rows; }
  int rowCount(QModelIndex const& = {}) const override { return static_cast<int>(m_rows.size()); }
  int columnCount(QModelIndex const& = {}) const override { return 6; }
  static QString Fixed(double v) { return QString::number(v, 'f', 5); }
  // The one place where a fit becomes text: the view, CellText() and the sort by sensor name share
  // it. A fit without a sensor has an empty name, and columns past 4 give the number of
  // observations.
  static QString Text(BCIReg const& f, int column) {
    switch (column) {
      case 0:
        return f.sensor ? QString::fromStdString(f.sensor->GetName()) : QString();
      case 1:
        return Fixed(f.frequency);
      case 2:
        return Fixed(f.r);
      case 3:
        return Fixed(f.intercept);
      case 4:
        return Fixed(f.slope);
      default:
        return QString::number(f.observations);
    }
  }
  QVariant data(QModelIndex const& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return Text(*m_rows[static_cast<size_t>(index.row())], index.column());
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    static char const* const names[6] = {"Sensor", "Freq [Hz]", "R", "K", "M", "Count"};
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    return names[section];
  }

 private:
  // The pointers lead into the caller's list of fits and are not owned. Elements of a std::list
  // stay where they are, so sorting these pointers leaves the fits untouched.
  std::vector<BCIReg const*> m_rows;
};

// Both lists are borrowed and must outlive the dialog. The table starts empty and is filled when
// the Fill Grid box is ticked; the chart gets its points when a row becomes current.
TFormBCIResults::TFormBCIResults(QWidget* owner, std::list<BCIReg>* fits,
                                 std::list<SpectMacroResult*>* results)
    : QDialog(owner), m_fits(fits), m_results(results) {
  setWindowTitle("BCI Regression Results");
  resize(958, 597);
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  m_model = new BCIResultsModel;
  m_model->setParent(this);
  lvBCIResults = new QTableView(this);
  lvBCIResults->setModel(m_model);
  lvBCIResults->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvBCIResults->setSelectionMode(QAbstractItemView::SingleSelection);
  lvBCIResults->verticalHeader()->hide();
  left->addWidget(lvBCIResults);
  auto* buttons = new QHBoxLayout;
  cbFillGrid = new QCheckBox("Fill Grid", this);
  BitBtnSave = new QPushButton("Save Regressions...", this);
  BitBtn2 = new QPushButton("Save Full Spectra...", this);
  auto* close = new QPushButton("Close", this);
  for (QWidget* w : std::initializer_list<QWidget*>{cbFillGrid, BitBtnSave, BitBtn2, close})
    buttons->addWidget(w);
  left->addLayout(buttons);
  layout->addLayout(left, 1);
  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setTitle("BCI");
  m_series = new QScatterSeries;
  m_series->setMarkerSize(6);
  chart->addSeries(m_series);
  // Default axes are made for the series already in the chart, so the series has to be added
  // first. SelectRow() later sets the ranges of these axes.
  chart->createDefaultAxes();
  m_chart = new QChartView(chart, this);
  layout->addWidget(m_chart, 1);
  connect(cbFillGrid, &QCheckBox::toggled, this, [this](bool on) { FillGrid(on); });
  connect(lvBCIResults->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int c) { ColumnClick(c); });
  // setModel() gives the view a new selection model, so this connection must be made after it.
  connect(lvBCIResults->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](QModelIndex const& now) { SelectRow(now.row()); });
  connect(BitBtnSave, &QPushButton::clicked, this, [this] {
    QString path = QFileDialog::getSaveFileName(
        this, "Save Regressions", widgetextras::ExportPath("regressions.txt"), "Text file (*.txt)");
    widgetextras::RememberExportFolder(path);
    // An empty path means that the file dialog was cancelled: nothing is written and no error is
    // shown.
    if (!path.isEmpty() && !SaveRegressions(path.toStdString()))
      QMessageBox::warning(this, "Error", "Unable to write the file:\n" + path);
  });
  connect(BitBtn2, &QPushButton::clicked, this, [this] {
    QString path = QFileDialog::getSaveFileName(
        this, "Save Full Spectra", widgetextras::ExportPath("full_spectra.txt"), "Text file (*.txt)");
    widgetextras::RememberExportFolder(path);
    if (!path.isEmpty() && !SaveFullSpectra(path.toStdString()))
      QMessageBox::warning(this, "Error", "Unable to write the file:\n" + path);
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TFormBCIResults::~TFormBCIResults() = default;

int TFormBCIResults::RowCount() const { return m_model->rowCount(); }
std::string TFormBCIResults::CellText(int row, int column) const {
  return BCIResultsModel::Text(*m_model->Rows()[static_cast<size_t>(row)], column).toStdString();
}
int TFormBCIResults::PointCount() const { return static_cast<int>(m_series->count()); }

// Switching off empties the table. Switching on lists the fits by sensor name, and the stable sort
// keeps the order of the fits within a sensor. The sort state is set to column 0 ascending to
// match, so a first click on the sensor header gives descending order.
void TFormBCIResults::FillGrid(bool on) {
  std::vector<BCIReg const*> rows;
  if (on)
    for (BCIReg const& f : *m_fits) rows.push_back(&f);
  std::stable_sort(rows.begin(), rows.end(), [](BCIReg const* a, BCIReg const* b) {
    return QString::localeAwareCompare(BCIResultsModel::Text(*a, 0), BCIResultsModel::Text(*b, 0)) < 0;
  });
  m_model->Set(std::move(rows));
  m_sortColumn = 0;
  m_descending = false;
}

// A click on another column sorts it descending, and a further click on the same one turns the
// order round. Ties keep their present order, so sorting by R and then by sensor leaves each
// sensor's rows ordered by R.
void TFormBCIResults::ColumnClick(int column) {
  if (column == m_sortColumn)
    m_descending = !m_descending;
  else {
    m_sortColumn = column;
    m_descending = true;
  }
  auto key = [column](BCIReg const* f) {
    switch (column) {
      case 1:
        return f->frequency;
      case 2:
        return f->r;
      case 3:
        return f->intercept;
      case 4:
        return f->slope;
      default:
        return static_cast<double>(f->observations);
    }
  };
  auto& rows = m_model->Rows();
  bool const desc = m_descending;
  if (column == 0) {
    // The names are made once per row and sorted along with the pointers, instead of building two
    // strings for each comparison.
    std::vector<std::pair<QString, BCIReg const*>> named;
    named.reserve(rows.size());
    for (BCIReg const* f : rows) named.emplace_back(BCIResultsModel::Text(*f, 0), f);
    std::stable_sort(named.begin(), named.end(), [desc](auto const& a, auto const& b) {
      int c = QString::localeAwareCompare(a.first, b.first);
      // Each direction uses a strict comparison. Negating the ascending one would call equal names
      // "less" than each other, which std::stable_sort does not allow.
      return desc ? c > 0 : c < 0;
    });
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = named[i].second;
  } else {
    std::stable_sort(rows.begin(), rows.end(), [&](BCIReg const* a, BCIReg const* b) {
      return desc ? key(a) > key(b) : key(a) < key(b);
    });
  }
  // Set() gets a copy because rows refers to the very vector it replaces. The call is needed
  // although the order is already changed, since its reset makes the view show it.
  m_model->Set(std::vector<BCIReg const*>(rows));
}

// Plots the values behind one fit: the macro's contrast value on x and the spectrum's value at the
// fit's frequency on y. The old points go first, so an invalid row, such as -1 for no current row,
// leaves the chart empty.
void TFormBCIResults::SelectRow(int row) {
  m_series->clear();
  if (row < 0 || row >= m_model->rowCount()) return;
  BCIReg const& f = *m_model->Rows()[static_cast<size_t>(row)];
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  std::set<SpectMacroResult*> shown;
  for (SpectMacroResult* r : f.results) {
    // A result listed twice shows its points once.
    if (!shown.insert(r).second) continue;
    double res = r->GetResolutionHz();
    if (res <= 0) continue;
    // Turns the frequency into a bin index by cutting off the fraction: 10 Hz at a resolution of
    // 0.5 Hz is bin 20. The check above keeps a zero resolution from being a divisor.
    auto b = static_cast<unsigned long long>(f.frequency / res);
    for (unsigned long long i = 0; i < r->GetSpeCartoonSensLen(); ++i) {
      SpectrumSens const* s = r->GetSpeCartoon(i, f.sensor);
      // Entries without a spectrum for this sensor, or with one too short to hold the bin, add no
      // point.
      if (!s || b >= s->Size()) continue;
      double x = r->GetMacro().GetContrastValue(), y = s->GetValue(b);
      m_series->append(x, y);
      xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
  }
  // Without points the limits still hold their starting values of 1e300 and -1e300, so the axes
  // are left as they were.
  if (m_series->count() > 0) {
    auto axes = m_chart->chart()->axes();
    if (axes.size() == 2) {
      axes[0]->setRange(xmin - 1, xmax + 1);
      // The margin is a tenth of the spread: values from 2 to 4 give an axis from 1.8 to 4.2. The
      // tiny addend keeps the margin above zero when all values are equal. The x axis gets a fixed
      // margin of 1 for the same reason.
      axes[1]->setRange(ymin - 0.1 * (ymax - ymin + 1e-12), ymax + 0.1 * (ymax - ymin + 1e-12));
    }
  }
}

// Writes all fits in the order of the list, whatever the table shows or how it is sorted. The
// slope stands under A here but under M in the table; the intercept is K in both.
bool TFormBCIResults::SaveRegressions(std::string const& path) const {
  std::ostringstream out;
  out << "Sensor\tFreq\tA\tR\tObs\tK\n";
  for (BCIReg const& f : *m_fits)
    out << (f.sensor ? f.sensor->GetName() : std::string()) << '\t' << f.frequency << '\t' << f.slope << '\t'
        << f.r << '\t' << f.observations << '\t' << f.intercept << '\n';
  platform::AtomicFile file;
  // The steps stop at the first that fails, so Commit() is reached only after the whole text has
  // been written.
  return file.Open(path) && file.Write(out.str()) && file.Commit();
}

// Writes one line per stored spectrum index of each result: the name, the contrast value, then the
// bins of one sensor after another. The sensors and their order come from the first result and are
// used for all, and there is no header line.
bool TFormBCIResults::SaveFullSpectra(std::string const& path) const {
  std::ostringstream out;
  std::vector<SensorType const*> sensors;
  if (!m_results->empty())
    for (SensorType const* sensor : m_results->front()->GetSensorsInOrder())
      if (sensor && sensor->GetType() == 0x20001) sensors.push_back(sensor);
  for (SpectMacroResult* r : *m_results) {
    for (unsigned long long i = 0; i < r->GetSpeCartoonSensLen(); ++i) {
      out << r->GetName() << '\t' << r->GetMacro().GetContrastValue() << '\t';
      for (SensorType const* s : sensors) {
        SpectrumSens const* spec = r->GetSpeCartoon(i, s);
        if (!spec) continue;
        // Bin 0, the zero frequency, is left out, and the bins end before half the FFT length: 256
        // samples give bins 1 to 127, or fewer if the spectrum is shorter.
        for (unsigned long long b = 1; b < r->GetFFTSamples() / 2 && b < spec->Size(); ++b)
          out << spec->GetValue(b) << '\t';
      }
      out << '\n';
    }
  }
  platform::AtomicFile file;
  return file.Open(path) && file.Write(out.str()) && file.Commit();
}
