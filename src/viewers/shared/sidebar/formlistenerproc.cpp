/*
 * Lists a recording's processors with a check mark for each enabled one, and shows the selected
 * processor's description and, for some kinds, a live settings form. FillListProcessors builds
 * rows that hold plain processor pointers. Selecting a row replaces the memo text and the form.
 * Changes from elsewhere come in through the m_lProcessors flag or OnChange, which refresh the
 * check marks or the form. m_filling is set while code alters the list, so that the signal
 * handlers skip those changes.
 */
#include "viewers/shared/sidebar/formlistenerproc.h"

#include <QEvent>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "formkit/filters/filterforms.h"
#include "formkit/helpers/wheelscroll.h"
#include "syscore/window.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/processing/sensorprocessors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/spatialfilters/cspfilter.h"
#include "tracecore/spatialfilters/icafilter.h"
#include "viewers/shared/sidebar/liveforms.h"
#include "viewers/shared/sidebar/sidebartrax.h"

TFormListenerProc::TFormListenerProc(QWidget* traceWindow, EEGFileInfoType* recording)
    : TFormListener(traceWindow),
      m_pRecording(recording),
      m_hWnd(traceWindow),
      m_lProcessors(
          this, "SideBar",
          recording && recording->GetTIT() ? &recording->GetTIT()->GetProcessors().m_mfProcList : nullptr) {
  setObjectName(QStringLiteral("FormListenerProc"));
  setWindowTitle(QStringLiteral("Processors"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  lvProcessors = formkit::MakeReportList(this, "lvProcessors", {"Name", "Type"}, {75, 120});
  lvProcessors->setSelectionMode(QAbstractItemView::SingleSelection);
  lvProcessors->setMaximumHeight(140);
  layout->addWidget(lvProcessors);
  auto* buttons = new QHBoxLayout;
  // Moving processors is done in the processors dialog.
  Button1 = new QPushButton(QStringLiteral("Move Up"), this);
  Button3 = new QPushButton(QStringLiteral("Move Down"), this);
  for (QPushButton* b : {Button1, Button3}) {
    b->setEnabled(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setMaximumHeight(150);
  layout->addWidget(Memo1);
  ScrollProc = new QScrollArea(this);
  ScrollProc->setObjectName(QStringLiteral("ScrollProc"));
  // The scroll area must not size the form itself, because ScrollProcResize works out its size.
  ScrollProc->setWidgetResizable(false);
  // The viewport is watched, not the scroll area, since it also changes size when a scroll bar
  // appears or goes. eventFilter then fits the form again.
  ScrollProc->viewport()->installEventFilter(this);
  // The processors' pages hold value boxes.
  formkit::ScrollOnWheel(ScrollProc);
  layout->addWidget(ScrollProc, 1);

  connect(lvProcessors, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!m_filling) lvProcessorsSelectItem();
  });
  connect(lvProcessors, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
    // Check marks sit in column 0, so changes to the type column are ignored.
    if (!m_filling && column == 0) lvProcessorsChange(row);
  });
  connect(lvProcessors, &QTreeWidget::itemDoubleClicked, this, [this] { lvProcessorsDblClick(); });
  UpdateProcInfo();
  FillListProcessors();
}

// Runs while ScrollProc still exists; the child widgets are deleted only afterwards, by the base
// class destructor.
TFormListenerProc::~TFormListenerProc() { DropLiveForm(); }

ProcBase* TFormListenerProc::RowProc(QTreeWidgetItem const* row) {
  return row ? static_cast<ProcBase*>(row->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// The list allows a single selection, so the first selected row is the only one.
ProcBase* TFormListenerProc::SelectedProcessor() const {
  const QList<QTreeWidgetItem*> rows = lvProcessors->selectedItems();
  return rows.isEmpty() ? nullptr : RowProc(rows.front());
}

void TFormListenerProc::FillListProcessors() {
  m_filling = true;
  lvProcessors->clear();
  // clear() deletes the rows, so a row pointer kept from before would dangle.
  m_selected = nullptr;
  EEGTraceInfoType* trace = m_pRecording ? m_pRecording->GetTIT() : nullptr;
  if (trace) {
    for (ProcBase* proc : trace->GetProcessors()) {
      auto* row = new QTreeWidgetItem(lvProcessors);
      row->setText(0, QString::fromUtf8(proc->GetName()));
      row->setText(1, QString::fromUtf8(proc->GetFamilyName()));
      row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(proc)));
      row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
      row->setCheckState(0, proc->GetEnable() ? Qt::Checked : Qt::Unchecked);
    }
  }
  // Leaves no row chosen after a fill, so no live form is built until a row is selected.
  lvProcessors->setCurrentItem(nullptr);
  lvProcessors->clearSelection();
  m_filling = false;
}

// Works on the rows already in the list and rereads each processor's enabled state. The live form
// is refreshed too when the selected processor comes by. The guard stops setCheckState from
// leading back into SetEnable.
void TFormListenerProc::UpdateProcInfo() {
  m_filling = true;
  ProcBase* chosen = SelectedProcessor();
  for (int i = 0; i < lvProcessors->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvProcessors->topLevelItem(i);
    ProcBase* proc = RowProc(row);
    if (chosen && proc == chosen && m_liveForm) m_liveForm->RefreshFromProcessor();
    if (proc) row->setCheckState(0, proc->GetEnable() ? Qt::Checked : Qt::Unchecked);
  }
  m_filling = false;
}

void TFormListenerProc::SomethingChanged() {
  if (!m_lProcessors.IsSet()) return;
  m_lProcessors.Reset();
  UpdateProcInfo();
  // Clears the flag again in case the refresh itself raised it; otherwise the next call would
  // repeat the work.
  m_lProcessors.Reset();
}

// For a processor that is not in the list nothing happens. Selecting the row runs
// lvProcessorsSelectItem before setCurrentItem returns, so the refresh below already reaches the
// new form.
void TFormListenerProc::OnChange(ProcBase const* proc) {
  for (int i = 0; i < lvProcessors->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvProcessors->topLevelItem(i);
    if (RowProc(row) != proc) continue;
    if (!row->isSelected()) lvProcessors->setCurrentItem(row);  // rebuilds the live form
    if (m_liveForm) m_liveForm->RefreshFromProcessor();
  }
}

void TFormListenerProc::lvProcessorsChange(QTreeWidgetItem* row) {
  ProcBase* proc = RowProc(row);
  if (!proc) return;
  const bool on = row->checkState(0) == Qt::Checked;
  // The processor tells everyone else through its own flag.
  if (on != proc->GetEnable()) proc->SetEnable(&m_lProcessors, on);
}

void TFormListenerProc::DropLiveForm() {
  if (m_liveForm) {
    // takeWidget hands ownership back to the page, so the scroll area no longer refers to the form
    // when it is deleted. The old form is gone at once, before a new one is created.
    ScrollProc->takeWidget();
    delete m_liveForm.data();
  }
  m_liveForm = nullptr;
}

// Tries one processor class after another and gives null when none matches; the page then shows
// the memo alone. A form comes back as a plain pointer, and lvProcessorsSelectItem passes it on to
// ScrollProc, which takes ownership.
TFormSideBarBase* TFormListenerProc::CreateLiveForm(QWidget* parent, EEGFileInfoType* recording,
                                                    ProcBase* proc) {
  TraceInfoType* trace = recording ? recording->GetTIT() : nullptr;
  if (auto* filter = dynamic_cast<ProcFilterSensorsList*>(proc)) {
    // The dialog library's page of the filter kind (FIR, FFT, or IIR for the
    // recursive and Chebyshev filters); none for a kind it does not know.
    const int kind = filter->GetFilterType();
    // Both ends are included: FIR and ChebyshevNotch themselves get a form.
    if (kind < Filter::FIR || kind > Filter::ChebyshevNotch) return nullptr;
    return formkit::CreateFilterForm(parent, recording, filter).release();
  }
  if (auto* ica = dynamic_cast<ICASpatialFilter*>(proc)) return new TFormICA(parent, ica, trace);
  if (auto* csp = dynamic_cast<CSPSpatialFilter*>(proc)) return new TFormCSP(parent, csp, trace);
  if (auto* trend = dynamic_cast<ProcDeTrendSensorsList*>(proc))
    return new TFormDeTrend(parent, trend, trace);
  if (auto* mean = dynamic_cast<ProcDeOffsetSensorsList*>(proc)) return new TFormDeMean(parent, mean, trace);
  return nullptr;
}

QString TFormListenerProc::InfoText(ProcBase const& proc) {
  QStringList lines;
  lines << QStringLiteral("NAME: ") + QString::fromUtf8(proc.GetName())
        << QStringLiteral("TYPE: ") + QString::fromUtf8(proc.GetFamilyName())
        << QStringLiteral("DESCRIPTION: ") + QString::fromUtf8(proc.GetDescr())
        << QStringLiteral("VERSION: ") + QString::fromUtf8(proc.GetVersion())
        << QStringLiteral("METHOD: ") + QString::fromUtf8(proc.GetMethod()) << QStringLiteral("COMMENT:")
        << QString::fromUtf8(proc.GetComment()) << QStringLiteral("----------")
        << QStringLiteral("PARAMETERS");
  // Each line of the parameter text is a line of the memo, whatever its line ends.
  QString params = QString::fromUtf8(proc.GetParams());
  params.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines << params << QStringLiteral("----------");
  return lines.join(QLatin1Char('\n'));
}

void TFormListenerProc::lvProcessorsSelectItem() {
  QTreeWidgetItem* now =
      lvProcessors->selectedItems().isEmpty() ? nullptr : lvProcessors->selectedItems().front();
  m_selected = now;
  // The old form and text go before the tests below, so deselecting a row leaves both areas empty.
  DropLiveForm();
  Memo1->clear();
  ProcBase* proc = RowProc(now);
  if (!now || lvProcessors->isHidden() || !proc) return;
  m_liveForm = CreateLiveForm(ScrollProc, m_pRecording, proc);
  Memo1->setPlainText(InfoText(*proc));
  if (m_liveForm) {
    ScrollProc->setWidget(m_liveForm);
    // Sized before it is shown, so the form does not appear at a wrong size first. show() is
    // needed because a widget given to a scroll area that is already visible stays hidden.
    ScrollProcResize();
    m_liveForm->show();
  }
}

void TFormListenerProc::lvProcessorsDblClick() {
  ProcBase* proc = SelectedProcessor();
  EEGTraceInfoType* trace = m_pRecording ? m_pRecording->GetTIT() : nullptr;
  if (!proc || !trace) return;
  MSWindow window(m_hWnd);
  // The processor runs its editor only when it has one.
  proc->Edit(trace, &window);
  sidebar::ReturnFocus(m_hWnd, false);
}

// With a viewport 600 high and a form that needs 320, the form gets 500. With a viewport of 250 it
// gets 320 and scrolls. The final lower limit of 1 covers a form without a layout, whose hint is
// -1, in a very low viewport.
void TFormListenerProc::ScrollProcResize() {
  if (!m_liveForm) return;
  // Never lower than the form's controls need: a short side bar scrolls the
  // form rather than squeezing its boxes to nothing.
  const int height = std::max(ScrollProc->viewport()->height() - 100, m_liveForm->minimumSizeHint().height());
  m_liveForm->resize(ScrollProc->viewport()->width(), std::max(height, 1));
}

// Refreshes without looking at the flag, so the check marks are right each time the page appears.
void TFormListenerProc::showEvent(QShowEvent* event) {
  TFormListener::showEvent(event);
  // What changed while the page was hidden shows when the user comes back.
  UpdateProcInfo();
}

// Only looks on: the event goes to the base class, whose answer decides whether the viewport
// handles it.
bool TFormListenerProc::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ScrollProc->viewport() && event->type() == QEvent::Resize) ScrollProcResize();
  return TFormListener::eventFilter(watched, event);
}
