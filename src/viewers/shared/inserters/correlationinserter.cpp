// The template-matching inserter: a template taken from the trace or a file,
// its correlation along the recording, and spots or states at its peaks.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>

#include "formkit/helpers/msentry.h"
#include "platform/os/msgsink.h"
#include "platform/os/muldiv.h"
#include "syscore/user.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/processors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/flags.h"
#include "viewers/shared/inserters/inserterforms.h"
#include "viewers/shared/inserters/inserterwidgets.h"
#include "widgets/widgetextras/exportfolder.h"

using namespace inserterwidgets;

namespace {
// Key under which FormActivate reads the matching settings and BitBtnOKClick stores them; both
// must use the same one.
constexpr char kCorrelationSection[] = "TInserterCorrelationForm";

// CorrelateTemplate hands its context back unchanged, so this cast relies on BitBtnGoClick passing
// its progress object. The void pointer keeps the compiler from checking that.
void CorrelationProgress(void* context, int position) {
  static_cast<CmndProgress*>(context)->SetPosition(position);
}
}  // namespace

TInserterCorrelationForm::TInserterCorrelationForm(QWidget* parent, UserType* user, EEGFileInfoType* file)
    : InserterFormBase(parent, user, file, "Template Matching") {
  auto* grid = new QGridLayout(this);
  lbChannels = new QListWidget;
  lvType = Report({"State"}, true);
  lvStates = Report({"Name", "From", "To", "Duration"}, false);
  grid->addWidget(lbChannels, 0, 0);
  grid->addWidget(lvType, 0, 1);
  grid->addWidget(lvStates, 0, 2);
  grid->addWidget(BuildTemplateBox(), 1, 0, 1, 2);
  grid->addWidget(BuildMatchingBox(), 1, 2);
  grid->addWidget(BuildResultsBox(), 2, 0, 1, 2);
  grid->addLayout(BuildInsertControls(), 2, 2);
  // Has to follow the building of all the boxes: it connects their widgets, and its findChildren
  // call reaches only buttons that the grid has already made children of the form.
  WireControls();
  resize(1000, 630);
  UpdateControls();
}

QWidget* TInserterCorrelationForm::BuildTemplateBox() {
  ChartTemplate = new InserterChart;
  ChartTemplate->title = "Selected Template";
  // The range stays at 0 to 0 until SetTemplate opens it to the template's length.
  udOffsetSamples = Spin(0, 0, 0);
  ebOffsetMS = new QLineEdit;
  ebOffsetMS->setReadOnly(true);
  BitBtnLoadTemplate = new QPushButton("Load...");
  BitBtnSaveTemplate = new QPushButton("Save...");
  auto* tbox = new QGroupBox("Template");
  auto* tl = new QGridLayout(tbox);
  udOffsetSamples->setMinimumWidth(90);
  ebOffsetMS->setMaximumWidth(120);
  tl->addWidget(ChartTemplate, 0, 0, 1, 5);
  tl->setColumnStretch(4, 1);
  tl->addWidget(new QLabel("Offset"), 1, 0);
  tl->addWidget(udOffsetSamples, 1, 1);
  tl->addWidget(ebOffsetMS, 1, 2);
  tl->addWidget(new QLabel("ms."), 1, 3);
  tl->addWidget(BitBtnLoadTemplate, 2, 0, 1, 2);
  tl->addWidget(BitBtnSaveTemplate, 2, 2, 1, 2);
  return tbox;
}

QWidget* TInserterCorrelationForm::BuildMatchingBox() {
  // A percentage of the correlation coefficient: FindPeaks divides it by 100, so 90 asks for
  // values above 0.9.
  udCorrelationThreshold = Spin(1, 100, 90);
  udMinNextTime_ms = Spin(0, 1000000, 100);
  BitBtnGo = new QPushButton("Compute Cross Correlation");
  cbLiveUpdate = new QCheckBox("Live Update");
  ButtonUpdate = new QPushButton("Update");
  ProgressBar1 = new QProgressBar;
  ChartCorrelation = new InserterChart;
  ChartCorrelation->title = "Cross-Correlation";
  // Coefficients lie between -1 and 1; the fixed range leaves a small margin so that the extremes
  // stay visible.
  ChartCorrelation->ymin = -1.1;
  ChartCorrelation->ymax = 1.1;
  auto* cbox = new QGroupBox("Matching");
  auto* cl = new QGridLayout(cbox);
  cl->addWidget(new QLabel("Threshold [%]"), 0, 0);
  cl->addWidget(udCorrelationThreshold, 0, 1);
  cl->addWidget(new QLabel("Min. Next Time ms."), 0, 2);
  cl->addWidget(udMinNextTime_ms, 0, 3);
  cl->addWidget(BitBtnGo, 1, 0, 1, 2);
  cl->addWidget(cbLiveUpdate, 1, 2);
  cl->addWidget(ButtonUpdate, 1, 3);
  cl->addWidget(ProgressBar1, 2, 0, 1, 4);
  cl->addWidget(ChartCorrelation, 3, 0, 1, 4);
  return cbox;
}

QWidget* TInserterCorrelationForm::BuildResultsBox() {
  auto* rbox = new QGroupBox("Matched events results");
  auto* rl = new QGridLayout(rbox);
  int col = 0;
  // Each pair carries the address of a member, so the loop both creates the edit and stores it
  // where FindPeaks will write. Only the first pair is spelled out, which fixes the list's element
  // type for the others.
  for (auto [edit, label] : {std::pair{&ebFound, "Found"},
                             {&ebITIMean, "Mean ms."},
                             {&ebITIMedian, "Median ms."},
                             {&ebITIMin, "Min ms."},
                             {&ebITIMax, "Max ms."}}) {
    *edit = new QLineEdit;
    (*edit)->setReadOnly(true);
    rl->addWidget(new QLabel(label), 0, col);
    // The column advances only here, after the label above has used the same one.
    rl->addWidget(*edit, 1, col++);
  }
  return rbox;
}

// Returns a bare layout; its widgets get the form as parent once the constructor adds the layout
// to the grid.
QLayout* TInserterCorrelationForm::BuildInsertControls() {
  cbInsertState = new QCheckBox("Insert State");
  cbInsertState->setChecked(true);
  cbInsertSpot = new QCheckBox("Insert Spot");
  cbInsertSpot->setChecked(true);
  // Both type lists start empty and are filled by FormActivate.
  cbState = TypeCombo({}, "New State");
  cbSpot = TypeCombo({}, "New Spot");
  BitBtnInsertEvents = new QPushButton("Insert events");
  BitBtnOK = new QPushButton("Close inserting detected events");
  BitBtnCancel = new QPushButton("Close discarding detected events");
  auto* ibox = new QGridLayout;
  ibox->addWidget(cbInsertState, 0, 0);
  ibox->addWidget(cbState, 0, 1);
  ibox->addWidget(cbInsertSpot, 1, 0);
  ibox->addWidget(cbSpot, 1, 1);
  ibox->addWidget(BitBtnInsertEvents, 0, 2);
  ibox->addWidget(BitBtnOK, 1, 2);
  ibox->addWidget(BitBtnCancel, 2, 2);
  return ibox;
}

void TInserterCorrelationForm::WireControls() {
  connect(lvType, &QTreeWidget::itemSelectionChanged, this, [this] { FillEventList(); });
  // The UpdateControls after TakeTemplate is needed: TakeTemplate drops the old correlation and
  // detections after SetTemplate has already refreshed the buttons, so without it they would show
  // the former state.
  connect(lvStates, &QTreeWidget::itemDoubleClicked, this, [this] {
    TakeTemplate();
    UpdateControls();
  });
  // Once a template exists, changing the channel cuts it again from the new channel at the event
  // current in the list. Without a current event TakeTemplate returns and the template stays.
  connect(lbChannels, &QListWidget::currentRowChanged, this, [this] {
    if (m_template.size() > 0) TakeTemplate();
    UpdateControls();
  });
  // The offset plays no part in the correlation or the peak search; InsertEvents adds it to the
  // spots. A change therefore needs only a redraw, not a new computation.
  connect(udOffsetSamples, &QSpinBox::valueChanged, this, [this](int v) {
    m_offset = v;
    DrawTemplate();
  });
  // A time typed into the offset's millisecond box puts the offset on the
  // nearest sample of the template.
  formkit::TakeTypedMilliseconds(
      ebOffsetMS, udOffsetSamples, "Offset", [this] { return Rate(); }, [this] { DrawTemplate(); });
  // A click on the template puts the offset on the sample nearest to it.
  ChartTemplate->setToolTip("Click the template to set the offset");
  ChartTemplate->clicked = [this](double ms, double) {
    // An empty template would give the clamp below an upper bound of -1, under its lower bound,
    // which std::clamp does not allow.
    if (m_template.size() == 0) return;
    // Converts the chart's milliseconds to a sample: at 250 samples a second, a click at 101 ms
    // gives 25.25 and so sample 25. Setting the box then stores m_offset and redraws through its
    // valueChanged handler.
    const long long k = std::llround(ms * std::max(1u, Rate()) / 1000.0);
    udOffsetSamples->setValue(
        static_cast<int>(std::clamp<long long>(k, 0, static_cast<long long>(m_template.size()) - 1)));
  };
  // Return ends the typing in a box and presses no button ("Load..." would
  // open the template dialog every time).
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
  connect(BitBtnGo, &QPushButton::clicked, this, [this] { BitBtnGoClick(); });
  // Searches the stored correlation again with the present threshold and minimum time, without
  // loading the signal anew.
  connect(ButtonUpdate, &QPushButton::clicked, this, [this] {
    FindPeaks();
    UpdateControls();
  });
  // With Live Update on, each threshold step repeats the peak search at once. The minimum time has
  // no such handler here and is read at the next search.
  connect(udCorrelationThreshold, &QSpinBox::valueChanged, this, [this] {
    if (!cbLiveUpdate->isChecked()) return;
    FindPeaks();
    UpdateControls();
  });
  for (QCheckBox* b : {cbLiveUpdate, cbInsertState, cbInsertSpot})
    connect(b, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(BitBtnSaveTemplate, &QPushButton::clicked, this, [this] {
    // No file dialog is opened in a non-interactive run, where nobody could answer it.
    if (platform::IsNonInteractive()) return;
    const QString path = QFileDialog::getSaveFileName(
        this, QString(), widgetextras::ExportPath("template.tmx"), "Template File (*.tmx)");
    widgetextras::RememberExportFolder(path);
    // A cancelled dialog returns an empty path, which is neither saved to nor reported as a
    // failure.
    if (!path.isEmpty() && SaveTemplate(path) != 0)
      Message(this, windowTitle(), "The template cannot be written.");
  });
  connect(BitBtnLoadTemplate, &QPushButton::clicked, this, [this] {
    if (platform::IsNonInteractive()) return;
    const QString path = QFileDialog::getOpenFileName(this, QString(), widgetextras::ExportFolder(),
                                                      "Template File (*.tmx);;Text File (*.txt)");
    if (!path.isEmpty() && LoadTemplate(path) != 0)
      Message(this, windowTitle(), "The template cannot be read.");
  });
  // Inserts and closes but does not store the matching settings; BitBtnOKClick does both.
  connect(BitBtnInsertEvents, &QPushButton::clicked, this, [this] {
    InsertEvents();
    accept();
  });
  connect(BitBtnOK, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
  // Detections live only in the form until InsertEvents runs, so closing this way has nothing to
  // undo in the recording.
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The two matching settings are read at each activation, while the type, channel and event lists
// are built on the first one.
void TInserterCorrelationForm::FormActivate() {
  udCorrelationThreshold->setValue(
      Setting(kCorrelationSection, "udCorrelationThreshold", udCorrelationThreshold->value()));
  udMinNextTime_ms->setValue(Setting(kCorrelationSection, "udMinNextTime_ms", udMinNextTime_ms->value()));
  // The lists are filled once, however often the form is activated.
  if (!m_activated) {
    m_activated = true;
    for (auto [combo, cls, text] : {std::tuple{cbSpot, kSpot, "New Spot"}, {cbState, kState, "New State"}}) {
      combo->clear();
      for (XEventType const* t : TypesOf(cls)) combo->addItem(QString::fromUtf8(t->GetLabel()));
      combo->model()->sort(0);
      // Must come last: adding the first item to an empty combo box makes it current and puts its
      // label into the edit field, which would replace the proposed new name.
      combo->setEditText(text);
    }
    FillChannels(lbChannels);
    // Fires the row-changed handler, which at this point normally finds no template and just
    // refreshes the buttons.
    if (lbChannels->count() > 0) lbChannels->setCurrentRow(0);
    lvType->clear();
    if (EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr) {
      std::list<XEventType*> types;
      events->GetEventTypesOfClass(types, kState, 0);
      for (XEventType* t : types) {
        // Types without events are left out, as they could not supply a template.
        if (events->GetNumEventOfType(t, nullptr) == 0) continue;
        auto* item = new QTreeWidgetItem(lvType, {QString::fromUtf8(t->GetLabel())});
        // The item carries the raw type pointer, which FillEventList casts back. The item does not
        // own it, so the type must outlive this list.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(t)));
      }
    }
  }
  UpdateControls();
}

// Rebuilds the event list from scratch for all the selected types, so events of a deselected type
// disappear.
void TInserterCorrelationForm::FillEventList() {
  lvStates->clear();
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  if (!events) return;
  const unsigned rate = std::max(1u, events->GetEventsSR());
  for (QTreeWidgetItem* t : lvType->selectedItems()) {
    std::list<XSingleEvent*> list;
    events->GetEventsOfType(list, static_cast<XEventType*>(t->data(0, Qt::UserRole).value<void*>()), true);
    for (XSingleEvent* e : list) {
      XTime const* b = e->GetBeginTime();
      XTime const* f = e->GetEndTime();
      QString duration;
      // An event lacking either time keeps an empty duration, since the difference needs both.
      if (b && f) duration = QString::fromStdString(f->GetStringFrom(b, XTime::dtTimeMs));
      auto* item = new QTreeWidgetItem(lvStates,
                                       {QString::fromUtf8(e->GetName()), TimeText(b), TimeText(f), duration});
      // TakeTemplate casts this pointer back to XSingleEvent, so the stored type must stay the
      // same in both places and the event must outlive the item.
      item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(e)));
      (void)rate;
    }
  }
}

// Cuts the template out of the selected channel over the current event's interval. The length
// comes from the event's begin and end samples, not from how much LoadChn delivers. Without a
// current event, trace, montage or channel, it returns with everything unchanged.
void TInserterCorrelationForm::TakeTemplate() {
  QTreeWidgetItem* item = lvStates->currentItem();
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  if (!item || !trace || !trace->GetMtg()) return;
  auto* event = static_cast<XSingleEvent*>(item->data(0, Qt::UserRole).value<void*>());
  ChnType const* live = trace->GetMtg()->GetChn(static_cast<unsigned>(std::max(0, lbChannels->currentRow())));
  if (!event || !live) return;
  const ChnType channel(*live);
  const unsigned rate = trace->GetMemDataSR();
  const int a = static_cast<int>(trace->GetSample(event->GetBeginTime(), Sample::Real, rate));
  const int b = static_cast<int>(trace->GetSample(event->GetEndTime(), Sample::Real, rate));
  // An event whose end does not lie after its begin gives an empty template instead of a negative
  // length.
  const int n = std::max(0, b - a);
  std::valarray<float> x;
  m_file->LoadChn(&channel, x, *event->GetTimeInterval(), nullptr);
  // Starts as zeros, and the copy below is bounded by both lengths: a shorter load leaves zeros at
  // the end, a longer one is cut at n.
  std::valarray<float> t(0.0f, static_cast<std::size_t>(n));
  for (int i = 0; i < n && static_cast<std::size_t>(i) < x.size(); ++i)
    t[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
  // The offset starts in the middle: an event of 0.4 s at 250 samples a second gives 100 samples
  // and offset 50.
  SetTemplate(t, n / 2);
  // The old coefficients belong to the previous template, and FindPeaks combines m_corr with the
  // length of the current one. Emptying both keeps the Update and insert buttons off until a new
  // correlation is computed.
  m_corr.resize(0);
  m_detections.clear();
  ChartCorrelation->curves.clear();
  ChartCorrelation->update();
  ChartTemplate->title = QString::fromUtf8(event->GetName());
}

// Common entry for templates cut from the trace and those loaded from a file; it keeps m_template,
// m_offset and the offset box in step.
void TInserterCorrelationForm::SetTemplate(std::valarray<float> const& samples, int offset) {
  m_template.resize(samples.size());
  m_template = samples;
  const int n = static_cast<int>(samples.size());
  // An offset outside the template becomes 0, not the nearest end: with 100 samples, both 120 and
  // -3 give 0.
  m_offset = offset < n ? std::max(0, offset) : 0;
  // Signals are held back because narrowing the range can change the box's value. An old value of
  // 80 with a new range of 0 to 49 would emit 49, and the handler would overwrite m_offset before
  // it is shown.
  udOffsetSamples->blockSignals(true);
  udOffsetSamples->setRange(0, std::max(0, n - 1));
  udOffsetSamples->setValue(m_offset);
  udOffsetSamples->blockSignals(false);
  DrawTemplate();
  UpdateControls();
}

void TInserterCorrelationForm::DrawTemplate() {
  // The floor of 1 keeps the divisions below defined when no rate is known.
  const double rate = std::max(1u, Rate());
  InserterChart::Curve line{{}, 0x0000ff, false}, mark{{}, 0xff0000, true};
  for (std::size_t i = 0; i < m_template.size(); ++i)
    line.points.emplace_back(i * 1000.0 / rate, m_template[i]);
  // With an empty template no mark is drawn, as there is no point to take it from.
  if (static_cast<std::size_t>(m_offset) < m_template.size())
    mark.points.push_back(line.points[static_cast<std::size_t>(m_offset)]);
  ChartTemplate->curves = {line, mark};
  ChartTemplate->update();
  // Written from m_offset on every redraw, so the milliseconds follow the sample box: offset 50 at
  // 250 samples a second shows 200.000.
  ebOffsetMS->setText(QString::number(m_offset * 1000.0 / rate, 'f', 3));
}

// Derives each button's state from the template, correlation, detections and check boxes alone, so
// it can be called at any time and must be called after any of them changes.
void TInserterCorrelationForm::UpdateControls() {
  const bool anyInsert = cbInsertState->isChecked() || cbInsertSpot->isChecked();
  BitBtnGo->setEnabled(m_template.size() > 0 && lbChannels->currentRow() >= 0);
  // Under Live Update the threshold box already repeats the search, so the button is switched off.
  ButtonUpdate->setEnabled(m_corr.size() > 0 && !cbLiveUpdate->isChecked());
  // Inserting needs something found and at least one kind of event to make from it.
  BitBtnOK->setEnabled(!m_detections.empty() && anyInsert);
  BitBtnInsertEvents->setEnabled(!m_detections.empty() && anyInsert);
  BitBtnSaveTemplate->setEnabled(m_template.size() > 0);
}

// Loads the selected channel over the whole recording, correlates it with the template, draws the
// curve and searches the peaks.
void TInserterCorrelationForm::BitBtnGoClick() {
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  // Matches CorrelateTemplate, which returns nothing for fewer than 6 samples. With a shorter
  // template the click only refreshes the buttons, and an earlier result stays.
  if (m_template.size() > 5 && trace && trace->GetMtg()) {
    // Stays in force until the end of this block, so it covers loading, correlating and drawing.
    PauseManagedFlag pause(m_file->GetEvMgr()->m_mfEvents, nullptr);
    CmndProgressHWND progress(ProgressBar1);
    {
      // The inner block ends the life of this object and of the loaded signal before the chart is
      // drawn.
      TmpEEGTraceCursorType keep(m_file);
      ChnType const* live =
          trace->GetMtg()->GetChn(static_cast<unsigned>(std::max(0, lbChannels->currentRow())));
      if (live) {
        const ChnType channel(*live);
        std::valarray<float> s;
        m_file->LoadChn(&channel, s, trace->GetRecTimeInterval(), &progress);
        // Element 0 of an empty array may not be accessed, hence the null pointer; with length 0
        // there are no lags, so it is never read. The same progress object that served the loading
        // now shows the correlation.
        m_corr = autodetect::CorrelateTemplate(s.size() ? &s[0] : nullptr, s.size(), m_template,
                                               &CorrelationProgress, &progress);
      }
    }
    progress.SetPosition(0);
    InserterChart::Curve curve{{}, 0x008000, false};
    // At most a few thousand points drawn: every k-th value.
    const std::size_t step = std::max<std::size_t>(1, m_corr.size() / 4000);
    for (std::size_t i = 0; i < m_corr.size(); i += step) curve.points.emplace_back(i, m_corr[i]);
    // Replaces all the curves, which also drops the dots of the previous search; FindPeaks adds
    // new ones behind this curve.
    ChartCorrelation->curves = {curve};
    FindPeaks();
  }
  UpdateControls();
  NotifyParent();
}

// Turns the stored correlation into m_detections and refreshes the dots, the count and the spacing
// boxes. It does not touch the buttons, so callers follow it with UpdateControls.
void TInserterCorrelationForm::FindPeaks() {
  const unsigned rate = std::max(1u, Rate());
  // The minimum time in samples: 100 ms at 250 samples a second gives 25.
  const int d = MulDiv(udMinNextTime_ms->value(), static_cast<int>(rate), 1000);
  m_detections = autodetect::FindPeaks(m_corr, static_cast<int>(m_template.size()),
                                       static_cast<float>(udCorrelationThreshold->value() / 100.0), d);
  InserterChart::Curve dots{{}, 0xff0000, true};
  // The dots take their height from the full correlation, so one may lie above the thinned curve
  // when its lag was not among those drawn.
  for (int lag : m_detections) dots.points.emplace_back(lag, m_corr[static_cast<std::size_t>(lag)]);
  // Curve 0 is reserved for the correlation. An empty placeholder is put there if the chart was
  // cleared, then cutting to one curve removes the old dots before the new ones are added.
  if (ChartCorrelation->curves.empty()) ChartCorrelation->curves.push_back({{}, 0x008000, false});
  ChartCorrelation->curves.resize(1);
  ChartCorrelation->curves.push_back(dots);
  ChartCorrelation->update();
  ebFound->setText(QString::number(m_detections.size()));
  autodetect::Spacing s;
  if (autodetect::DetectionSpacing(m_detections, s)) {
    // Spacings come in samples and are shown in milliseconds: a mean of 125 at 250 samples a
    // second shows 500.
    ebITIMean->setText(QString::number(s.mean * 1000 / rate));
    ebITIMedian->setText(QString::number(s.median * 1000 / rate));
    ebITIMin->setText(QString::number(s.min * 1000 / rate));
    ebITIMax->setText(QString::number(s.max * 1000 / rate));
  } else {
    // With fewer than two detections there is no distance to report, and old figures must not
    // remain.
    for (QLineEdit* e : {ebITIMean, ebITIMedian, ebITIMin, ebITIMax}) e->setText("****");
  }
}

// Makes a spot, a state or both for each detection, according to the check boxes, and hands them
// all to InsertGroup in one call.
void TInserterCorrelationForm::InsertEvents() {
  EventsManager* events = m_file ? m_file->GetEvMgr() : nullptr;
  EEGTraceInfoType* trace = m_file ? m_file->GetTIT() : nullptr;
  if (!events || !trace) return;
  PauseManagedFlag pause(events->m_mfEvents, nullptr);
  // An unchecked box yields a null type, which `add` below takes as a sign to create nothing; no
  // event type is looked up or created for it.
  auto make = [&](QCheckBox* box, QComboBox* name, Event::Class::enClass cls) -> XEventType* {
    return box->isChecked() ? m_file->FindOrCreateEventType(name->currentText().toStdString().c_str(), cls,
                                                            Event::BuildMode::Editable, "")
                            : nullptr;
  };
  XEventType* state = make(cbInsertState, cbState, kState);
  XEventType* spot = make(cbInsertSpot, cbSpot, kSpot);
  // The detections are sample positions, so they need a rate to become times; TakeTemplate
  // measures the event's length at this same rate.
  const unsigned rate = trace->GetMemDataSR();
  std::list<XSingleEvent*> group;
  auto add = [&](XEventType* type, unsigned a, unsigned b) {
    // The two times belong to this call and are released when it returns, after the event has been
    // created from their interval.
    std::unique_ptr<XTime> ta(trace->CreateTime(Sample::Real, a, rate)),
        tb(trace->CreateTime(Sample::Real, b, rate));
    if (type && ta && tb)
      group.push_back(m_file->CreateNewSingleEvent(type, XTimeInterval(ta.get(), tb.get()), nullptr));
  };
  for (int p : m_detections) {
    // A spot begins and ends on the same sample, shifted by the offset, while the state covers the
    // whole template from the lag. For lag 1000, offset 50 and 100 samples, the spot is at 1050
    // and the state runs from 1000 to 1100.
    add(spot, static_cast<unsigned>(p + m_offset), static_cast<unsigned>(p + m_offset));
    add(state, static_cast<unsigned>(p), static_cast<unsigned>(p) + static_cast<unsigned>(m_template.size()));
  }
  InsertGroup(events, group, false);
}

// Inserts the events, then stores the threshold and minimum time for the next activation before
// closing.
void TInserterCorrelationForm::BitBtnOKClick() {
  InsertEvents();
  PutSetting(kCorrelationSection, "udCorrelationThreshold", udCorrelationThreshold->value());
  PutSetting(kCorrelationSection, "udMinNextTime_ms", udMinNextTime_ms->value());
  accept();
}

// Stores the samples with the current rate, which lets LoadTemplate resample them for a recording
// with another rate. Returns 0, or -1 if writing fails.
int TInserterCorrelationForm::SaveTemplate(QString const& path) {
  autodetect::Template t{m_template, m_offset};
  return autodetect::WriteTemplateXml(path.toStdString(), Rate(), t);
}

// Returns the reader's code, 0 for success. The file's base name becomes the chart title and the
// proposed name of both event types, even when reading then fails.
int TInserterCorrelationForm::LoadTemplate(QString const& path) {
  const QString name = QFileInfo(path).completeBaseName();
  cbSpot->setEditText(name);
  cbState->setEditText(name);
  ChartTemplate->title = name;
  autodetect::Template t;
  // The extension alone picks the reader, in either case of letters; anything but .txt is read as
  // XML. A text file carries no rate, so its values are used without resampling.
  const int r = path.endsWith(".txt", Qt::CaseInsensitive)
                    ? autodetect::ReadTemplateText(path.toStdString(), t)
                    : autodetect::ReadTemplateXml(path.toStdString(), Rate(), t);
  // After a failed read the template is replaced by an empty one, so SetTemplate clears the chart
  // and the buttons for computing and saving are switched off.
  if (r != 0) t = {};
  SetTemplate(t.samples, t.offset);
  UpdateControls();
  return r;
}
