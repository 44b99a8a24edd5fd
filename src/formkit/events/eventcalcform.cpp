/*
 * Builds and runs a dialog that derives new events from those already in a recording. Each source
 * tab sets up one kind of operation, and the destination box names the event type that receives
 * the result. Create checks the request, runs the operation for the current tab and adds the
 * results to a pending list, which the preview shows. Keep and OK hand the pending events to the
 * events manager, while Clear and Cancel discard them. The tab index selects the operation, the
 * class of the destination types and the selections that Create requires, so the three must stay
 * in step.
 */
#include "formkit/events/eventcalcform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "formkit/helpers/columnfit.h"
#include "formkit/helpers/msentry.h"
#include "syscore/msgbox.h"
#include "syscore/progress.h"
#include "syscore/user.h"
#include "syscore/window.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/recording/tracecursor.h"

namespace {

// Section of the user settings that holds the last open page and the two trigger-mode values.
// Changing it makes values saved earlier unreachable.
constexpr char kSection[] = "EventsCalculator";
// Common upper bound for the large spin boxes, and the cap applied to counts before they are
// narrowed to int. It leaves room for the negated bound and for the v + 1 used by the counter
// limits without overflowing an int.
constexpr int kMax = 536870911;

// Rows sort by caption without regard to case in column 0, by number elsewhere.
class Row : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Counts are stored as text, so they are parsed before comparing: as text "10" would sort before
  // "9". Text that is not a number parses as 0. An item outside any tree compares by caption.
  bool operator<(QTreeWidgetItem const& other) const override {
    const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (col == 0) return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
    return text(col).toLongLong() < other.text(col).toLongLong();
  }
};

// Reads back the type pointer that AddTypeRow stored under Qt::UserRole. A null row, or a row
// without that data, yields null, so callers can test the result instead of the row. The row only
// borrows the type, so lists have to be refilled once a type is removed.
XEventType* TypeOf(QTreeWidgetItem const* row) {
  return row ? static_cast<XEventType*>(row->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// The least width of a source list: a type name as long as "Stimulus/S253"
// beside its count.
int ShortListWidth(QTreeWidget const* lv) {
  return lv->fontMetrics().horizontalAdvance(QStringLiteral("Stimulus/S255 0000")) + 24;
}

// Creates a list without a parent; adding it to a page's layout gives it one. Without explicit
// columns it gets the caption and "Count", the layout that AddTypeRow fills. Automatic sorting
// stays off, so rows keep their insertion order until something calls sortItems.
QTreeWidget* List(QString const& caption, bool multi, QStringList columns = {}) {
  auto* lv = new QTreeWidget;
  if (columns.isEmpty()) columns = {caption, "Count"};
  lv->setHeaderLabels(columns);
  lv->setRootIsDecorated(false);
  lv->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv->setAllColumnsShowFocus(true);
  // Header clicks have to be switched on because the sorting handlers in WireControls listen to
  // sectionClicked.
  lv->header()->setSectionsClickable(true);
  // Type names differ at their ends ("StimulusCode_07" among 25 others): each
  // shows whole beside its count, and the lists widen to them once filled.
  formkit::FitColumnsKeepingNames(lv);
  lv->setMinimumWidth(ShortListWidth(lv));
  return lv;
}

// Appends one row holding the label, the borrowed type pointer and the count. The type must not be
// null, since its label is read at once. Constructing the Row with the list as parent already
// inserts it.
void AddTypeRow(QTreeWidget* lv, XEventType* type, unsigned long long count) {
  auto* row = new Row(lv);
  row->setText(0, QString::fromUtf8(type->GetLabel()));
  row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(type)));
  row->setText(1, QString::number(count));
  row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

QSpinBox* Spin(int lo, int hi, int start, int step = 1) {
  auto* s = new QSpinBox;
  // The range comes before the value because a spin box clamps what it is given. With the default
  // range of 0 to 99 still in force, a start of 1000 would become 99.
  s->setRange(lo, hi);
  s->setValue(start);
  s->setSingleStep(step);
  return s;
}

// A read-out box wide enough for `widest` (a long amount of its kind).
QLineEdit* ReadOnly(QString const& widest = "-99999999.999") {
  auto* e = new QLineEdit;
  e->setReadOnly(true);
  QStyleOptionFrame frame;
  frame.initFrom(e);
  // Measures only the text plus a small margin; the style then adds its own frame around that
  // size, so the width suits whichever style is in use.
  const QSize text(e->fontMetrics().horizontalAdvance(widest) + 8, e->fontMetrics().height());
  // No wider either: the room a page has to spare goes to its lists.
  e->setFixedWidth(e->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, e).width());
  return e;
}

// Fills the box with one radio button per item and uses the item's index as its button id. Code
// elsewhere depends on those ids: in the class groups 0 means Spot and 1 means State, so
// reordering the items changes behaviour. The group belongs to the parent passed in, while the
// buttons become children of the box through its layout.
QButtonGroup* Radios(QWidget* parent, QGroupBox* box, QStringList const& items, int checked) {
  auto* group = new QButtonGroup(parent);
  auto* lay = new QHBoxLayout(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* rb = new QRadioButton(items[i]);
    group->addButton(rb, i);
    lay->addWidget(rb);
    if (i == checked) rb->setChecked(true);
  }
  return group;
}

// Puts up to four widgets side by side in the field column of one form row. Null arguments are
// skipped, so callers pass only what they need.
void FormRow(QFormLayout* f, char const* label, QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr,
             QWidget* d = nullptr) {
  auto* line = new QHBoxLayout;
  for (QWidget* w : {a, b, c, d})
    if (w) line->addWidget(w);
  f->addRow(label, line);
}

// A row of the form: a count of samples beside its read-out. The units stand
// once above the column they head (HeadUnits), so that a row is no wider
// than its two boxes.
void SampleRow(QFormLayout* f, char const* label, QWidget* samples, QWidget* readOut = nullptr) {
  FormRow(f, label, samples, readOut);
}
void HeadUnits(QFormLayout* f, QWidget* samples, QString const& readOut) {
  auto* line = new QHBoxLayout;
  auto* left = new QLabel("Samples");
  // The heading takes the width of the spin box below it, so that the second heading starts above
  // the read-out column.
  left->setMinimumWidth(samples->sizeHint().width());
  line->addWidget(left);
  line->addWidget(new QLabel(readOut), 1);
  f->addRow("", line);
}

// The shift, decimation and pulse-train controls that the spot and the state
// pages share; returns the "Shift" radio, checked.
QRadioButton* MoveControls(QFormLayout* f, QSpinBox*& shiftSamples, QLineEdit*& shiftMS, QRadioButton*& skip,
                           QSpinBox*& skipOffset, QSpinBox*& skipStep, QRadioButton*& train,
                           QSpinBox*& trainOffset, QSpinBox*& trainStep, QSpinBox*& trainDuration,
                           QLineEdit*& offsetMS, QLineEdit*& stepMS, QLineEdit*& stepHz,
                           QLineEdit*& durationMS) {
  // The radio buttons made here all end up as children of the group box that owns the form, and Qt
  // makes radio buttons with the same parent exclude one another. Any other radio button added to
  // the same form, such as Resize on the State -> State page, therefore joins the same choice
  // without a button group.
  auto* shift = new QRadioButton("Shift");
  shift->setChecked(true);
  // The widgets are returned through references to the form's fields, which is how the two pages
  // get separate sets of the same controls. A shift may be negative; the offsets below start at 0.
  shiftSamples = Spin(-kMax, kMax, 0);
  shiftMS = ReadOnly();
  f->addRow(shift);
  HeadUnits(f, shiftSamples, "ms");
  SampleRow(f, "Samples", shiftSamples, shiftMS);
  skip = new QRadioButton("Decimate");
  skipOffset = Spin(0, kMax, 0);
  skipStep = Spin(0, kMax, 0);
  f->addRow(skip);
  FormRow(f, "Offset", skipOffset, new QLabel("events"));
  FormRow(f, "Skip", skipStep, new QLabel("events"));
  train = new QRadioButton("Pulse Train Generation");
  trainOffset = Spin(0, kMax, 0);
  // Step and duration start at 1, so a pulse train with a zero step or an empty duration cannot be
  // entered.
  trainStep = Spin(1, kMax, 1);
  trainDuration = Spin(1, kMax, 1);
  offsetMS = ReadOnly();
  stepMS = ReadOnly();
  stepHz = ReadOnly();
  durationMS = ReadOnly();
  f->addRow(train);
  HeadUnits(f, trainOffset, "ms");
  SampleRow(f, "Offset", trainOffset, offsetMS);
  SampleRow(f, "Step", trainStep, stepMS);
  // The step's rate, in hertz, under its length in milliseconds.
  auto* rate = new QHBoxLayout;
  auto* room = new QWidget;
  room->setFixedWidth(trainStep->sizeHint().width());
  rate->addWidget(room);
  rate->addWidget(stepHz);
  rate->addWidget(new QLabel("Hz"));
  f->addRow("", rate);
  SampleRow(f, "Duration", trainDuration, durationMS);
  return shift;
}

bool HasSelection(QTreeWidget const* lv) { return !lv->selectedItems().isEmpty(); }

// A read-out of milliseconds or hertz: to the microsecond (three decimals),
// without trailing zeros, so that a box shows it whole.
QString Decimal(double v) {
  // With three fixed decimals, 2.5 becomes "2.500" and is cut to "2.5", and 100 becomes "100.000"
  // and is cut to "100.". The loop stops at the point, so the zeros of the whole part survive.
  QString t = QString::number(v, 'f', 3);
  while (t.endsWith('0')) t.chop(1);
  // Drops a point left without decimals. A tiny negative such as -0.0001 has by now shrunk to
  // "-0", which the next line shows as "0".
  if (t.endsWith('.')) t.chop(1);
  return t == "-0" ? QString("0") : t;
}

// The factor is a double on purpose: it keeps large counts from overflowing and keeps a negative
// count signed when divided by the unsigned rate. At 256 samples a second, -128 samples give -500.
// A rate of 0, meaning no recording, gives 0 instead of a division by zero.
QString Ms(int samples, unsigned sr) { return Decimal(sr ? samples * 1000.0 / sr : 0.0); }

// Operations that make this many events or more show a progress window with
// a Cancel while they run.
constexpr unsigned long long kLongRun = 20000;

// The progress window of one long operation of the form; nothing is shown for
// a short one.
class LongRun {
 public:
  // The window is made only when the expected total reaches kLongRun: 200 events with 100 pulses
  // each make 20000 and get one, 19999 do not.
  LongRun(QWidget* owner, unsigned long long total, char const* caption) : m_window(owner) {
    if (total >= kLongRun) m_progress = std::make_unique<MSProgress>(&m_window, true, nullptr, caption);
  }
  // Returns an empty callback for a short run. Otherwise the callback captures this, so the
  // LongRun must stay alive and in place for as long as the operation may report progress; RunPage
  // holds it by unique_ptr for that reason.
  formkit::Progress Callback() {
    if (!m_progress) return {};
    return [this](unsigned long long done, unsigned long long total) {
      m_progress->UpdateProgress(static_cast<unsigned long>(done), static_cast<unsigned long>(total));
      // Once set, the cancelled state stays set, so later reports keep returning false and
      // Cancelled() still answers correctly after the operation has returned.
      m_cancelled = m_cancelled || m_progress->HasUserCancelled();
      return !m_cancelled;
    };
  }
  bool Cancelled() const { return m_cancelled; }

 private:
  // Declared before m_progress because the progress window is given its address. Members are
  // destroyed in reverse order, so the progress window goes first.
  MSWindow m_window;
  std::unique_ptr<MSProgress> m_progress;
  bool m_cancelled = false;
};

// Shows the text in a warning box placed over the form. BitBtnCreateClick uses it for requests
// that Refusal() turns down.
void Refuse(QWidget* owner, std::string const& text) {
  platform::BoxRequest box;
  box.caption = "Events Calculator";
  box.text = text;
  box.icon = platform::BoxIcon::Warning;
  MSWindow window(owner);
  syscore::ShowBox(box, &window);
}

}  // namespace

// User, events and cursor are borrowed and each may be null; the methods test for that before
// using them. The pages come first because the steps after them read and fill their widgets. The
// source lists are filled before the control state is worked out, since that state depends on
// their selections.
TInserterEventCalculatorForm::TInserterEventCalculatorForm(QWidget* owner, UserType* user,
                                                           EventsManager* events, TraceCursorType* cursor)
    : QDialog(owner), m_User(user), m_Events(events), m_Cursor(cursor) {
  setWindowTitle("Events Calculator");
  resize(958, 521);
  BuildPages();
  FillSourceLists();
  UpdateControlState();
  FillDestinationList();
  UpdateMsFields();
}

// Saves on destruction, so the last page is remembered whether the form was closed with OK or
// Cancel. The child widgets still exist at this point, because QWidget deletes them after this
// body has run. The user object must outlive the form.
TInserterEventCalculatorForm::~TInserterEventCalculatorForm() { SaveSettings(); }

// Creates the whole form in a fixed order. Everything that WireControls connects must exist by
// then, so it comes last, and no handler runs while the initial values are being set.
void TInserterEventCalculatorForm::BuildPages() {
  auto* top = new QHBoxLayout(this);
  auto* source = new QGroupBox("Source");
  auto* sourceLay = new QVBoxLayout(source);
  pcSourceMode = new QTabWidget;
  pcSourceMode->setUsesScrollButtons(true);
  sourceLay->addWidget(pcSourceMode);
  top->addWidget(source, 3);
  // Tabs are numbered in the order in which these three calls add them. The switches over
  // currentIndex() compare that number with the page constants, so a page that is moved or
  // inserted needs its constant changed too.
  BuildSpotAndStatePages();
  BuildOperationPages();
  BuildPlacementPages();
  GiveListsTheRoom();
  // No handler is connected yet, so this page change has no side effects. showEvent picks the page
  // the user actually sees.
  pcSourceMode->setCurrentIndex(pLogic);
  BuildDestinationAndPreview(top);
  WireControls();
}

// Appends a tab and returns its empty grid layout. The new page's index is the number of tabs
// before it, so the order of calls fixes the page numbers.
QGridLayout* TInserterEventCalculatorForm::AddSourcePage(char const* caption) {
  auto* w = new QWidget;
  pcSourceMode->addTab(w, caption);
  return new QGridLayout(w);
}

// The pages share the width of the widest; what a page has to spare goes to
// its lists, so that look-alike type names ("StimulusCode_07") and their
// counts show whole.
void TInserterEventCalculatorForm::GiveListsTheRoom() {
  for (int p = 0; p < pcSourceMode->count(); ++p) {
    // The cast relies on AddSourcePage, which gives each page a QGridLayout.
    auto* g = static_cast<QGridLayout*>(pcSourceMode->widget(p)->layout());
    for (int c = 0; c < g->columnCount(); ++c) {
      bool list = false;
      // A column stretches if any of its cells holds a list. Empty cells give a null item and
      // nested layouts a null widget, and both count as no list. On the Spot -> Spot page, column
      // 0 gets stretch 1 and the column with the Operation box gets 0.
      for (int r = 0; r < g->rowCount(); ++r)
        if (QLayoutItem* it = g->itemAtPosition(r, c); it && qobject_cast<QTreeWidget*>(it->widget()))
          list = true;
      g->setColumnStretch(c, list ? 1 : 0);
    }
  }
}

// Spot -> Spot, Spot -> State, State -> State, States Splitter, State -> Spot.
void TInserterEventCalculatorForm::BuildSpotAndStatePages() {
  // Page 0
  {
    QGridLayout* g = AddSourcePage("Spot -> Spot");
    lvSpot2Spot = List("Source event", true);
    g->addWidget(lvSpot2Spot, 0, 0);
    auto* op = new QGroupBox("Operation");
    auto* f = new QFormLayout(op);
    rbSp2SpShift =
        MoveControls(f, udSp2SpShiftSamples, ebSp2SpShiftMS, rbSp2SpSkip, udSp2SpSkipOffset, udSp2SpSkipStep,
                     rbSp2SpTrain, udSp2SpTrainOffset, udSp2SpTrainStep, udSp2SpTrainDuration,
                     ebSp2SpTrainOffsetMS, ebSp2SpTrainStepMS, ebSp2SpTrainStepHz, ebSp2SpTrainDurationMS);
    rbSp2SpShift->setToolTip("Create new events shifted with respect to the selected events types");
    g->addWidget(op, 0, 1);
  }
  // Page 1
  {
    QGridLayout* g = AddSourcePage("Spot -> State");
    // Both lists allow a single selection, because RunPage takes just the first selected row of
    // each as the begin and the end type.
    lvSpot2StateBegin = List("Source Event A", false);
    lvSpot2StateEnd = List("Source Event B", false);
    g->addWidget(new QLabel("Begin"), 0, 0);
    g->addWidget(lvSpot2StateBegin, 1, 0);
    // Kept as a member because UpdateControlState hides it together with its list in trigger mode.
    lblSpot2StateEnd = new QLabel("End");
    g->addWidget(lblSpot2StateEnd, 0, 1);
    g->addWidget(lvSpot2StateEnd, 1, 1);
    auto* op = new QGroupBox("Operation");
    auto* f = new QFormLayout(op);
    rgSp2StSequence = new QRadioButton("Sequence Mode");
    rgSp2StSequence->setChecked(true);
    rgSp2StTrigger = new QRadioButton("Trigger Mode");
    f->addRow(rgSp2StSequence);
    f->addRow(rgSp2StTrigger);
    // The offset may be negative, which places it before the source event. Both values take effect
    // only in trigger mode; UpdateControlState disables them in sequence mode.
    udSp2StOffsetSmpl = Spin(-kMax, kMax, 0);
    udSp2StDurationSmpl = Spin(0, kMax, 0);
    ebSp2StOffset_ms = ReadOnly();
    ebSp2StDuration_ms = ReadOnly();
    HeadUnits(f, udSp2StOffsetSmpl, "ms");
    SampleRow(f, "Offset", udSp2StOffsetSmpl, ebSp2StOffset_ms);
    SampleRow(f, "Duration", udSp2StDurationSmpl, ebSp2StDuration_ms);
    // Below the two lists, which then share the page's width.
    g->addWidget(op, 2, 0, 1, 2);
  }
  // Page 2
  {
    QGridLayout* g = AddSourcePage("State -> State");
    lvState2State = List("Source Event", true);
    g->addWidget(lvState2State, 0, 0);
    auto* op = new QGroupBox("Operation");
    auto* f = new QFormLayout(op);
    rbSt2StShift =
        MoveControls(f, udSt2StShiftSamples, ebSt2StShiftMS, rbSt2StSkip, udSt2StSkipOffset, udSt2StSkipStep,
                     rbSt2StTrain, udSt2StTrainOffset, udSt2StTrainStep, udSt2StTrainDuration,
                     ebSt2StTrainOffsetMS, ebSt2StTrainStepMS, ebSt2StTrainStepHz, ebSt2StTrainDurationMS);
    // Belongs to the same choice as Shift, Decimate and Pulse Train, since it shares their parent.
    // RunPage tests it after those three.
    rbSt2StResize = new QRadioButton("Resize");
    udSt2StResizeBegin = Spin(-32767, 32767, 0);
    udSt2StResizeEnd = Spin(-32767, 32767, 0);
    // Placeholder text only: UpdateMsFields rewrites both labels once the pages are built and
    // after each change of the two spin boxes.
    lbSt2StResizeBegin = new QLabel("(0 ms.)");
    lbSt2StResizeEnd = new QLabel("(0 ms.)");
    f->addRow(rbSt2StResize);
    FormRow(f, "Begin", udSt2StResizeBegin, lbSt2StResizeBegin);
    FormRow(f, "End", udSt2StResizeEnd, lbSt2StResizeEnd);
    g->addWidget(op, 0, 1);
  }
  // Page 3
  {
    QGridLayout* g = AddSourcePage("States Splitter");
    lvStateSplit = List("Source Event", true);
    g->addWidget(lvStateSplit, 0, 0);
    auto* op = new QGroupBox("Operation");
    auto* f = new QFormLayout(op);
    rbStateWinOpDiv = new QRadioButton("Divide in ");
    rbStateWinOpDiv->setChecked(true);
    udStateWinDivide = Spin(1, 32767, 1);
    FormRow(f, "", rbStateWinOpDiv, udStateWinDivide, new QLabel("parts"));
    rbStateWinOpWin = new QRadioButton("Window");
    // Offset and size are in milliseconds here, not samples, and RunPage passes them on without a
    // sampling rate.
    udStateWinOffset = Spin(0, 32767, 0);
    udStateWinSize = Spin(1, kMax, 1000, 100);
    // The limit of 99 keeps a complete overlap of successive windows from being requested.
    udStateWinPerc = Spin(0, 99, 0);
    f->addRow(rbStateWinOpWin);
    FormRow(f, "Offset", udStateWinOffset, new QLabel("ms"));
    FormRow(f, "Size", udStateWinSize, new QLabel("ms"));
    FormRow(f, "Overlap", udStateWinPerc, new QLabel("[%]"));
    g->addWidget(op, 0, 1);
  }
  // Page 4
  {
    QGridLayout* g = AddSourcePage("State -> Spot");
    lvState2Spot = List("Source Event", true);
    g->addWidget(lvState2Spot, 0, 0);
    auto* box = new QGroupBox("Generate event from...");
    // RunPage casts the button id straight to StateEnd, so the order of these captions has to
    // match that enumeration. "Both" is the initial choice.
    rgSt2StGenerateFrom = Radios(this, box, {"Begin", "End", "Both"}, 2);
    g->addWidget(box, 0, 1, Qt::AlignTop);
  }
}

// Logical Ops, Train Analyzer, Random Spots.
void TInserterEventCalculatorForm::BuildOperationPages() {
  // Page 5
  {
    QGridLayout* g = AddSourcePage("Logical Ops");
    lvEvent1Ops = List("Source Event A", true);
    lvEvent2Ops = List("Source Event B", true);
    auto* boxA = new QGroupBox("Event Class A");
    // The class chosen for A is also the class of the result, as DestinationClass returns it for
    // this page. The page opens with A as State and B as Spot, so OR and XOR are unavailable until
    // the two classes agree.
    rgLogEvClassOp1 = Radios(this, boxA, {"Spot", "State"}, 1);
    gbLogEvClassOp2 = new QGroupBox("Event Class B");
    rgLogEvClassOp2 = Radios(this, gbLogEvClassOp2, {"Spot", "State"}, 0);
    g->addWidget(boxA, 0, 0);
    g->addWidget(gbLogEvClassOp2, 0, 1);
    g->addWidget(lvEvent1Ops, 1, 0);
    g->addWidget(lvEvent2Ops, 1, 1);
    auto* ops = new QGroupBox("Logical Operator");
    auto* lay = new QVBoxLayout(ops);
    rbLogOpAND = new QRadioButton("AND");
    rbLogOpOR = new QRadioButton("OR");
    rbLogOpXOR = new QRadioButton("XOR");
    rbLogOpNOT = new QRadioButton("NOT");
    rbLogOpAND->setChecked(true);
    for (QRadioButton* rb : {rbLogOpAND, rbLogOpOR, rbLogOpXOR, rbLogOpNOT}) lay->addWidget(rb);
    cbRemoveOverlap = new QCheckBox("No Overlap");
    cbRemoveOverlap->setChecked(true);
    lay->addWidget(cbRemoveOverlap);
    g->addWidget(ops, 1, 2);
  }
  // Page 6
  {
    QGridLayout* g = AddSourcePage("Train Analyzer");
    lvSmartInserter = List("Source Event", true);
    g->addWidget(lvSmartInserter, 0, 0, 2, 1);
    auto* op = new QGroupBox;
    auto* f = new QFormLayout(op);
    // The page has one mode, so this button acts as a heading; it is held in a local variable and
    // is not consulted later.
    auto* only = new QRadioButton("Train Analyzer");
    only->setChecked(true);
    f->addRow(only);
    udSmartPulseSkipFirst = Spin(0, 32767, 0);
    udSmartPulseSkipLast = Spin(0, 32767, 0);
    // Both limits are entered as counts of samples between events, although their names speak of a
    // rate. A larger count therefore means a lower rate: at 1000 samples a second, 4 samples read
    // "4 / 250", which is 4 ms or 250 Hz. The minimum of 1 avoids an interval of zero.
    udSmartPulseMinRate = Spin(1, kMax, 1);
    udSmartPulseMaxRate = Spin(1, kMax, 1);
    ebSmartPulseMinRateMS = ReadOnly("9999999.999 / 32768.000");
    ebSmartPulseMaxRateMS = ReadOnly("9999999.999 / 32768.000");
    FormRow(f, "Skip first", udSmartPulseSkipFirst, new QLabel("Events"));
    FormRow(f, "Skip last", udSmartPulseSkipLast, new QLabel("Events"));
    HeadUnits(f, udSmartPulseMinRate, "ms. / Hz");
    SampleRow(f, "Min", udSmartPulseMinRate, ebSmartPulseMinRateMS);
    SampleRow(f, "Max", udSmartPulseMaxRate, ebSmartPulseMaxRateMS);
    g->addWidget(op, 0, 1);
    auto* box = new QGroupBox("Event Class To Insert");
    rgTrainInsertEvClass = Radios(this, box, {"Spot", "State"}, 0);
    g->addWidget(box, 1, 1);
  }
  // Page 7
  {
    QGridLayout* g = AddSourcePage("Random Spots");
    auto* mode = new QGroupBox("Mode");
    auto* f = new QFormLayout(mode);
    rbRndTrace = new QRadioButton("Insert spots randomly distributed over the trace");
    rbRndTrace->setChecked(true);
    // The upper bound is only that of the control. Whether the count fits the recording is checked
    // in Refusal() when Create is pressed.
    udRndCount = Spin(1, kMax, 1);
    f->addRow(rbRndTrace);
    f->addRow("Count", udRndCount);
    rbRndPerc = new QRadioButton("Clone a percentage of spots");
    udRndPerc = Spin(1, 100, 100);
    f->addRow(rbRndPerc);
    f->addRow("Perc.", udRndPerc);
    cbRndScramble = new QCheckBox("Jittering interval");
    // The jitter interval is in milliseconds and may reach to either side of the source event.
    // RunPage passes both ends along with the check box state.
    udRndFrom = Spin(-32767, 32767, 0);
    udRndTo = Spin(-32767, 32767, 0);
    f->addRow(cbRndScramble);
    f->addRow("From (ms)", udRndFrom);
    f->addRow("To (ms)", udRndTo);
    g->addWidget(mode, 0, 0);
    lvRndPerc = List("Source Event", true);
    g->addWidget(lvRndPerc, 0, 1);
  }
}

// Rel Position, Counter, Pattern.
void TInserterEventCalculatorForm::BuildPlacementPages() {
  // Page 8
  {
    QGridLayout* g = AddSourcePage("Rel Position");
    // Single selection again, as RunPage reads one type from each list.
    lvRelPoslEvent1 = List("Source Event 1", false);
    lvRelPoslEvent2 = List("Source Event 2", false);
    g->addWidget(lvRelPoslEvent1, 0, 0);
    g->addWidget(lvRelPoslEvent2, 0, 1);
    auto* cls = new QGroupBox("Event Class");
    rgRelPosClassType = Radios(this, cls, {"Spot", "State"}, 0);
    auto* ins = new QGroupBox("Insert Mode");
    // The button id goes to RelativePosition as the insert mode, 0 for after and 1 for before, so
    // the order of the captions matters.
    rgRelPosInsertMode =
        Radios(this, ins, {"First Event 2 AFTER Event 1", "First Event 2 BEFORE Event 1"}, 0);
    // Radios lays its buttons out in a row; these two captions are long, so the same layout is
    // turned to run downwards.
    static_cast<QHBoxLayout*>(ins->layout())->setDirection(QBoxLayout::TopToBottom);
    auto* tm = new QGroupBox("Time Mode");
    rgRelPosTimeMode = Radios(this, tm, {"From Begin", "From End"}, 0);
    // The choices under the two lists, which then share the page's width.
    auto* classAndTime = new QVBoxLayout;
    classAndTime->addWidget(cls);
    classAndTime->addWidget(tm);
    g->addLayout(classAndTime, 1, 0);
    g->addWidget(ins, 1, 1);
  }
  // Page 9
  {
    QGridLayout* g = AddSourcePage("Counter");
    lvCounter = List("Source Event", true);
    g->addWidget(lvCounter, 0, 0, 2, 1);
    auto* cls = new QGroupBox("Event Class");
    rgCounterEvClass = Radios(this, cls, {"Spot", "State"}, 1);
    g->addWidget(cls, 0, 1);
    auto* box = new QGroupBox;
    auto* f = new QFormLayout(box);
    // "From" has to stay below "To". The starting values 1 and 2 are the smallest valid pair, and
    // the handlers in WireControls keep the gap by moving each box's limit when the other changes.
    udCounterEvFrom = Spin(1, kMax, 1);
    udCounterEvTo = Spin(2, kMax, 2);
    udCounterEvInc = Spin(1, kMax, 1);
    udModulus = Spin(0, 32767, 0);
    f->addRow("From Event Count", udCounterEvFrom);
    f->addRow("To Event Count", udCounterEvTo);
    FormRow(f, "Increment every", udCounterEvInc, new QLabel("events"));
    {
      // A long label wraps rather than widening the page.
      auto* restart = new QLabel("Restart counter every.... (0=never)");
      restart->setWordWrap(true);
      auto* line = new QHBoxLayout;
      line->addWidget(udModulus);
      line->addWidget(new QLabel("events"));
      f->addRow(restart, line);
    }
    g->addWidget(box, 1, 1);
  }
  // Page 10
  {
    QGridLayout* g = AddSourcePage("Pattern");
    auto* cls = new QGroupBox("Event Class");
    rgPatEvClass = Radios(this, cls, {"Spot", "State"}, 0);
    g->addWidget(cls, 0, 0);
    lvPatAvailList = List("Source Event", true);
    // This list and the sequence have a single column, because their rows carry a type but no
    // count. The user fills them by hand, so they are left out of m_sourceLists and survive a
    // refill of the source lists.
    lvPatPool = List("", true, {"Events Pool"});
    lvPatPool->setToolTip("This list contains the events that have to be considered");
    lvPatSequence = List("", true, {"Pattern Sequence"});
    g->addWidget(lvPatAvailList, 1, 0);
    g->addWidget(lvPatPool, 1, 1);
    g->addWidget(lvPatSequence, 1, 2);
    BitBtnPatAddToPool = new QPushButton("Add");
    BitBtnPatPoolRemove = new QPushButton("Remove");
    BitBtnPatClearPool = new QPushButton("Clear");
    BitBtnPatAddToSeq = new QPushButton("Insert");
    BitBtnPatSeqRemove = new QPushButton("Remove");
    BitBtnPatSeqClear = new QPushButton("Clear");
    g->addWidget(BitBtnPatAddToPool, 2, 0);
    // Two rows, so that the pool's column is no wider than its list.
    auto* poolBtns = new QGridLayout;
    poolBtns->addWidget(BitBtnPatAddToSeq, 0, 0, 1, 2);
    poolBtns->addWidget(BitBtnPatPoolRemove, 1, 0);
    poolBtns->addWidget(BitBtnPatClearPool, 1, 1);
    g->addLayout(poolBtns, 2, 1);
    auto* seqBtns = new QHBoxLayout;
    for (QPushButton* b : {BitBtnPatSeqRemove, BitBtnPatSeqClear}) seqBtns->addWidget(b);
    g->addLayout(seqBtns, 2, 2);
    auto* opts = new QFormLayout;
    // The limit is in milliseconds, as the label says, and RunPage passes it to PatternEvents as
    // it stands.
    udPatMaxDuration = Spin(1, kMax, 1000);
    opts->addRow("Max Pattern Dur. (ms)", udPatMaxDuration);
    CBPatPerfectMatch = new QCheckBox("Perfect Match");
    CBPatAllowOverlap = new QCheckBox("Allow Overlap");
    opts->addRow(CBPatPerfectMatch);
    opts->addRow(CBPatAllowOverlap);
    g->addLayout(opts, 0, 1, 1, 2);
  }
}

// Builds the right-hand side: the destination type, the preview of pending events and the closing
// buttons. It also collects the source lists, which requires the pages to exist already.
void TInserterEventCalculatorForm::BuildDestinationAndPreview(QHBoxLayout* top) {
  // Destination and preview
  auto* right = new QVBoxLayout;
  auto* dest = new QGroupBox("Destination");
  auto* destLay = new QVBoxLayout(dest);
  auto* typeBox = new QGroupBox("Event Type");
  auto* typeLay = new QGridLayout(typeBox);
  rbCreateFromExisting = new QRadioButton("From Existing");
  rbCreateFromExisting->setChecked(true);
  lvEventTypes = List("Label", false);
  rbCreateNewType = new QRadioButton("New Type");
  // The initial text is set before WireControls connects textChanged; otherwise it would switch
  // the choice to "New Type" at once.
  ebNewTypeName = new QLineEdit("New Type");
  BitBtnCreate = new QPushButton("Create");
  // Starts disabled. UpdateControlState enables it when both a destination and the sources needed
  // by the page are chosen.
  BitBtnCreate->setEnabled(false);
  // Ten labels in sight to choose among: look-alike names ("StimulusCode_07") come by the dozen.
  lvEventTypes->setMinimumHeight(lvEventTypes->header()->sizeHint().height() +
                                 10 * (lvEventTypes->fontMetrics().height() + 2) +
                                 2 * lvEventTypes->frameWidth());
  typeLay->addWidget(rbCreateFromExisting, 0, 0);
  typeLay->addWidget(lvEventTypes, 1, 0, 1, 2);
  typeLay->addWidget(rbCreateNewType, 2, 0);
  typeLay->addWidget(ebNewTypeName, 2, 1);
  destLay->addWidget(typeBox);
  destLay->addWidget(BitBtnCreate);
  right->addWidget(dest, 1);
  auto* prev = new QGroupBox("Events List - Preview");
  auto* prevLay = new QGridLayout(prev);
  rbPreviewAbsolute = new QRadioButton("Absolute Time");
  rbPreviewRelative = new QRadioButton("Relative Time");
  rbPreviewRelative->setChecked(true);
  lvTemporary = List("", false, {"Name", "Begin", "End", "Duration"});
  // The preview is for reading only. Keep and Clear act on the whole pending list, so a selection
  // would have no meaning.
  lvTemporary->setSelectionMode(QAbstractItemView::NoSelection);
  BitBtnAddTmp = new QPushButton("Keep");
  BitBtnClearTmp = new QPushButton("Clear");
  lePreviewCount = ReadOnly();
  {
    // Every column of the preview in sight, and a count of millions whole.
    QFontMetrics const fm = lvTemporary->fontMetrics();
    const int time = fm.horizontalAdvance(QStringLiteral("00:00:00.000")) + 16;
    // Room for one type name and three times, plus the scroll bar and the frame, so that the last
    // column is not covered once the list scrolls.
    lvTemporary->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("Stimulus/S253")) + 16 + 3 * time +
                                 lvTemporary->verticalScrollBar()->sizeHint().width() +
                                 2 * lvTemporary->frameWidth() + 4);
    // And six of its rows.
    lvTemporary->setMinimumHeight(lvTemporary->header()->sizeHint().height() +
                                  6 * (lvTemporary->fontMetrics().height() + 2) +
                                  2 * lvTemporary->frameWidth());
    lePreviewCount->setMinimumWidth(
        lePreviewCount->fontMetrics().horizontalAdvance(QStringLiteral("000000000")) + 16);
    lePreviewCount->setAlignment(Qt::AlignRight);
  }
  prevLay->addWidget(rbPreviewAbsolute, 0, 0);
  prevLay->addWidget(rbPreviewRelative, 0, 1);
  prevLay->addWidget(lvTemporary, 1, 0, 1, 4);
  prevLay->addWidget(BitBtnAddTmp, 2, 0);
  prevLay->addWidget(BitBtnClearTmp, 2, 1);
  prevLay->addWidget(new QLabel("Count"), 2, 2);
  prevLay->addWidget(lePreviewCount, 2, 3);
  right->addWidget(prev, 1);
  auto* bottom = new QHBoxLayout;
  BitBtn1 = new QPushButton("OK");
  BitBtn2 = new QPushButton("Cancel");
  bottom->addStretch();
  bottom->addWidget(BitBtn1);
  bottom->addWidget(BitBtn2);
  right->addLayout(bottom);
  top->addLayout(right, 2);

  // The lists that FillSourceLists clears and refills from the manager. A new source list has to
  // be added here, or it would gather duplicate rows with each refill and its header would not
  // sort.
  m_sourceLists = {lvSpot2Spot,     lvSpot2StateBegin, lvSpot2StateEnd, lvState2State,   lvStateSplit,
                   lvState2Spot,    lvEvent1Ops,       lvEvent2Ops,     lvSmartInserter, lvRndPerc,
                   lvRelPoslEvent1, lvRelPoslEvent2,   lvCounter,       lvPatAvailList};
}

// What each control does when the user changes it.
void TInserterEventCalculatorForm::WireControls() {
  // Both the condition for Create and the class of the destination types depend on the page, so a
  // page change updates both.
  connect(pcSourceMode, &QTabWidget::currentChanged, this, [this] {
    UpdateControlState();
    FillDestinationList();
  });
  // toggled is emitted by the button switched off as well as by the one switched on, so one choice
  // runs the update twice. That works because UpdateControlState derives everything from the
  // present state of the widgets.
  for (QRadioButton* rb : {rbSp2SpShift, rbSp2SpSkip, rbSp2SpTrain, rgSp2StTrigger, rgSp2StSequence,
                           rbLogOpAND, rbLogOpOR, rbLogOpXOR, rbLogOpNOT, rbRndTrace, rbRndPerc, rbSt2StShift,
                           rbSt2StSkip, rbSt2StTrain, rbSt2StResize, rbStateWinOpDiv, rbStateWinOpWin})
    connect(rb, &QRadioButton::toggled, this, [this] { UpdateControlState(); });
  // Selections on pages 0 to 6 and in the destination list choose "From Existing".
  for (QTreeWidget* lv : {lvSpot2Spot, lvSpot2StateBegin, lvSpot2StateEnd, lvState2State, lvStateSplit,
                          lvState2Spot, lvEvent1Ops, lvEvent2Ops, lvSmartInserter, lvEventTypes})
    connect(lv, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControlState2(); });
  // These lists use the plain update, so selecting in them leaves a choice of "New Type" alone.
  for (QTreeWidget* lv :
       {lvRndPerc, lvRelPoslEvent1, lvRelPoslEvent2, lvPatAvailList, lvPatPool, lvPatSequence})
    connect(lv, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControlState(); });
  // Selecting a type adjusts the counter limits to its number of events but keeps usable values. A
  // double click goes further and resets the range to the whole count.
  connect(lvCounter, &QTreeWidget::itemSelectionChanged, this, [this] {
    UpdateControlState();
    if (HasSelection(lvCounter)) UpdateCounterRange(false);
  });
  connect(lvCounter, &QTreeWidget::itemDoubleClicked, this, [this] { UpdateCounterRange(true); });
  // Setting "From" to 5 raises the minimum of "To" to 6, and setting "To" to 10 lowers the maximum
  // of "From" to 9. Each box thus pushes the other's limit and From < To holds.
  connect(udCounterEvFrom, &QSpinBox::valueChanged, this,
          [this](int v) { udCounterEvTo->setMinimum(v + 1); });
  connect(udCounterEvTo, &QSpinBox::valueChanged, this,
          [this](int v) { udCounterEvFrom->setMaximum(v - 1); });
  // Sorting happens on a header click alone and is always ascending; a second click on the same
  // column does not reverse it.
  for (QTreeWidget* lv : m_sourceLists)
    connect(lv->header(), &QHeaderView::sectionClicked, this, [this, lv](int col) {
      m_SortColumn = col;
      lv->sortItems(col, Qt::AscendingOrder);
    });
  connect(lvEventTypes->header(), &QHeaderView::sectionClicked, this, [this](int col) {
    m_SortColumn = col;
    lvEventTypes->sortItems(col, Qt::AscendingOrder);
  });
  // These groups decide which class fills certain source lists, so the lists are rebuilt first.
  // Rebuilding drops their selections, which is why the control state is worked out afterwards.
  // idClicked reports user clicks and not changes made by code.
  for (QButtonGroup* g : {rgLogEvClassOp1, rgLogEvClassOp2, rgRelPosClassType, rgCounterEvClass})
    connect(g, &QButtonGroup::idClicked, this, [this] {
      FillSourceLists();
      UpdateControlState();
      FillDestinationList();
    });
  // No source list depends on these two groups, so refilling the destination list is enough and
  // the source selections are kept.
  for (QButtonGroup* g : {rgTrainInsertEvClass, rgRelPosTimeMode})
    connect(g, &QButtonGroup::idClicked, this, [this] { FillDestinationList(); });
  connect(rgPatEvClass, &QButtonGroup::idClicked, this, [this](int id) {
    // A sequence of the other class can no longer match.
    if (lvPatSequence->topLevelItemCount() > 0) {
      XEventType const* first = TypeOf(lvPatSequence->topLevelItem(0));
      if (first && first->GetClass() != (id == 0 ? Event::Class::Spot : Event::Class::State))
        lvPatSequence->clear();
    }
    FillSourceLists();
    UpdateControlState();
    FillDestinationList();
  });
  connect(BitBtnPatAddToPool, &QPushButton::clicked, this, [this] {
    // Begins with the types already in the pool. insert() reports false for a type that is
    // present, so adding the same selection twice leaves one row per type.
    std::set<XEventType*> held;
    for (int i = 0; i < lvPatPool->topLevelItemCount(); ++i) held.insert(TypeOf(lvPatPool->topLevelItem(i)));
    for (QTreeWidgetItem* it : lvPatAvailList->selectedItems()) {
      XEventType* t = TypeOf(it);
      if (!t || !held.insert(t).second) continue;
      auto* row = new Row(lvPatPool);
      row->setText(0, it->text(0));
      row->setData(0, Qt::UserRole, it->data(0, Qt::UserRole));
    }
    lvPatPool->sortItems(0, Qt::AscendingOrder);
    UpdateControlState();
  });
  // "Remove" and "Clear" of the pool and of the sequence.
  for (auto [lv, remove, clear] : {std::tuple{lvPatPool, BitBtnPatPoolRemove, BitBtnPatClearPool},
                                   std::tuple{lvPatSequence, BitBtnPatSeqRemove, BitBtnPatSeqClear}}) {
    connect(remove, &QPushButton::clicked, this, [this, lv = lv] {
      // Deleting a QTreeWidgetItem also takes it out of its tree. selectedItems() returns a
      // separate list, so the deletions do not disturb the iteration.
      qDeleteAll(lv->selectedItems());
      UpdateControlState();
    });
    connect(clear, &QPushButton::clicked, this, [this, lv = lv] {
      lv->clear();
      UpdateControlState();
    });
  }
  // Appends the first selected pool type to the end of the sequence. The same type may be added
  // again, because a pattern can repeat it. The row is a plain item and the list is not sorted,
  // since the order of its rows is the pattern itself.
  connect(BitBtnPatAddToSeq, &QPushButton::clicked, this, [this] {
    QList<QTreeWidgetItem*> sel = lvPatPool->selectedItems();
    if (!sel.isEmpty() && TypeOf(sel.front())) {
      auto* row = new QTreeWidgetItem(lvPatSequence);
      row->setText(0, sel.front()->text(0));
      row->setData(0, Qt::UserRole, sel.front()->data(0, Qt::UserRole));
    }
    UpdateControlState();
  });
  connect(rbCreateFromExisting, &QRadioButton::clicked, this, [this] {
    UpdateControlState();
    lvEventTypes->setFocus();
  });
  connect(rbCreateNewType, &QRadioButton::clicked, this, [this] {
    UpdateControlState();
    ebNewTypeName->setFocus();
  });
  // Typing a name counts as choosing "New Type". The name also decides whether Create is allowed,
  // as an empty one is not accepted.
  connect(ebNewTypeName, &QLineEdit::textChanged, this, [this] {
    if (!rbCreateNewType->isChecked()) rbCreateNewType->setChecked(true);
    UpdateControlState();
  });
  for (QRadioButton* rb : {rbCreateFromExisting, rbCreateNewType})
    connect(rb, &QRadioButton::toggled, this, [this] { UpdateControlState(); });
  connect(BitBtnCreate, &QPushButton::clicked, this, [this] { BitBtnCreateClick(); });
  connect(BitBtnAddTmp, &QPushButton::clicked, this, [this] { BitBtnAddTmpClick(); });
  connect(BitBtnClearTmp, &QPushButton::clicked, this, [this] { BitBtnClearTmpClick(); });
  // OK does the same as Keep and then closes, so pending events are not lost.
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    BitBtnAddTmpClick();
    accept();
  });
  // Cancel drops only what is still pending. Events handed over earlier with Keep belong to the
  // manager and stay there.
  connect(BitBtn2, &QPushButton::clicked, this, [this] {
    m_TemporaryEvents.clear();
    reject();
  });
  for (QRadioButton* rb : {rbPreviewAbsolute, rbPreviewRelative})
    connect(rb, &QRadioButton::toggled, this, [this] { FillPreviewList(); });
  // The boxes whose value has a read-out in milliseconds or hertz. A new box of that kind needs an
  // entry here and a line in UpdateMsFields.
  for (QSpinBox* s :
       {udSp2SpShiftSamples, udSp2SpTrainOffset, udSp2SpTrainStep, udSp2SpTrainDuration, udSp2StOffsetSmpl,
        udSp2StDurationSmpl, udSt2StShiftSamples, udSt2StTrainOffset, udSt2StTrainStep, udSt2StTrainDuration,
        udSt2StResizeBegin, udSt2StResizeEnd, udSmartPulseMinRate, udSmartPulseMaxRate})
    connect(s, &QSpinBox::valueChanged, this, [this] { UpdateMsFields(); });
  // A shift moves an event by at most the recording's length either way.
  if (m_Cursor && m_Cursor->GetMemDataSR() > 0) {
    // The minimum is taken before the cast, so a very long recording cannot overflow the int. A
    // recording of 15360 samples gives a shift range of -15360 to 15360.
    const int length =
        static_cast<int>(std::min<unsigned>(m_Cursor->GetNumVirtualSamples(m_Cursor->GetMemDataSR()), kMax));
    for (QSpinBox* shift : {udSp2SpShiftSamples, udSt2StShiftSamples}) shift->setRange(-length, length);
  }
  // The millisecond boxes beside a count of samples take a typed time too.
  const auto rate = [this] { return m_Cursor ? m_Cursor->GetMemDataSR() : 0u; };
  const auto show = [this] { UpdateMsFields(); };
  // The list type is spelled out because nested braces alone give the range loop nothing to deduce
  // from. Each entry ties a millisecond box to the spin box that holds the actual value in
  // samples.
  for (auto [ms, samples, field] : std::initializer_list<std::tuple<QLineEdit*, QSpinBox*, char const*>>{
           {ebSp2SpShiftMS, udSp2SpShiftSamples, "Shift"},
           {ebSp2SpTrainOffsetMS, udSp2SpTrainOffset, "Pulse Train Offset"},
           {ebSp2SpTrainStepMS, udSp2SpTrainStep, "Pulse Train Step"},
           {ebSp2SpTrainDurationMS, udSp2SpTrainDuration, "Pulse Train Duration"},
           {ebSp2StOffset_ms, udSp2StOffsetSmpl, "Trigger Mode Offset"},
           {ebSp2StDuration_ms, udSp2StDurationSmpl, "Trigger Mode Duration"},
           {ebSt2StShiftMS, udSt2StShiftSamples, "Shift"},
           {ebSt2StTrainOffsetMS, udSt2StTrainOffset, "Pulse Train Offset"},
           {ebSt2StTrainStepMS, udSt2StTrainStep, "Pulse Train Step"},
           {ebSt2StTrainDurationMS, udSt2StTrainDuration, "Pulse Train Duration"}})
    formkit::TakeTypedMilliseconds(ms, samples, field, rate, show);
  // The two trigger values are stored as soon as they change, unlike the page index, which
  // SaveSettings writes at the end. When LoadSettings sets a value, this handler writes the same
  // value back.
  connect(udSp2StOffsetSmpl, &QSpinBox::valueChanged, this, [this](int v) {
    if (m_User) m_User->PutInt(kSection, "udSp2StOffsetSmpl", v);
  });
  connect(udSp2StDurationSmpl, &QSpinBox::valueChanged, this, [this](int v) {
    if (m_User) m_User->PutInt(kSection, "udSp2StDurationSmpl", v);
  });
}

// Recomputes the read-outs of all pages from their spin boxes, whichever one changed. The sample
// counts are the real values and the texts are derived from them. Without a cursor the rate is 0
// and the texts show 0.
void TInserterEventCalculatorForm::UpdateMsFields() {
  const unsigned sr = m_Cursor ? m_Cursor->GetMemDataSR() : 0;
  // Turns a step in samples into a rate: 128 samples at 256 samples a second give 2. A step of 0
  // gives 0 instead of dividing by it.
  auto hz = [sr](int v) { return Decimal(v ? static_cast<double>(sr) / v : 0.0); };
  ebSp2SpShiftMS->setText(Ms(udSp2SpShiftSamples->value(), sr));
  ebSp2SpTrainOffsetMS->setText(Ms(udSp2SpTrainOffset->value(), sr));
  ebSp2SpTrainStepMS->setText(Ms(udSp2SpTrainStep->value(), sr));
  ebSp2SpTrainStepHz->setText(hz(udSp2SpTrainStep->value()));
  ebSp2SpTrainDurationMS->setText(Ms(udSp2SpTrainDuration->value(), sr));
  ebSp2StOffset_ms->setText(Ms(udSp2StOffsetSmpl->value(), sr));
  ebSp2StDuration_ms->setText(Ms(udSp2StDurationSmpl->value(), sr));
  ebSt2StShiftMS->setText(Ms(udSt2StShiftSamples->value(), sr));
  ebSt2StTrainOffsetMS->setText(Ms(udSt2StTrainOffset->value(), sr));
  ebSt2StTrainStepMS->setText(Ms(udSt2StTrainStep->value(), sr));
  ebSt2StTrainStepHz->setText(hz(udSt2StTrainStep->value()));
  ebSt2StTrainDurationMS->setText(Ms(udSt2StTrainDuration->value(), sr));
  lbSt2StResizeBegin->setText("(" + Ms(udSt2StResizeBegin->value(), sr) + " ms.)");
  lbSt2StResizeEnd->setText("(" + Ms(udSt2StResizeEnd->value(), sr) + " ms.)");
  // Shows an interval both ways, such as "500 / 2" for 128 samples at 256 samples a second. Rate
  // and count are each guarded against zero, because each serves as a divisor.
  auto rate = [sr](int v) {
    return Decimal(sr ? v * 1000.0 / sr : 0.0) + " / " + Decimal(v ? static_cast<double>(sr) / v : 0.0);
  };
  ebSmartPulseMinRateMS->setText(rate(udSmartPulseMinRate->value()));
  ebSmartPulseMaxRateMS->setText(rate(udSmartPulseMaxRate->value()));
}

// Rebuilds the source lists from the manager's present counts, putting each type into the lists
// that accept its class. The old rows go first, even when there is no manager. Selections are lost
// on the way, so callers run UpdateControlState afterwards.
void TInserterEventCalculatorForm::FillSourceLists() {
  for (QTreeWidget* lv : m_sourceLists) lv->clear();
  if (!m_Events) return;
  std::map<XEventType const*, unsigned long long> spots, states;
  m_Events->GetEventsCountMap(spots, Event::Class::Spot, false);
  m_Events->GetEventsCountMap(states, Event::Class::State, false);
  auto put = [](QTreeWidget* lv, XEventType const* t, unsigned long long n) {
    // The count map hands out const types, while rows store a plain pointer that TypeOf returns as
    // non-const.
    AddTypeRow(lv, const_cast<XEventType*>(t), n);
  };
  for (auto [t, n] : spots) {
    for (QTreeWidget* lv : {lvSpot2Spot, lvSpot2StateBegin, lvSpot2StateEnd, lvSmartInserter, lvRndPerc})
      put(lv, t, n);
    if (rgLogEvClassOp1->checkedId() == 0) put(lvEvent1Ops, t, n);
    if (rgLogEvClassOp2->checkedId() == 0) put(lvEvent2Ops, t, n);
    if (rgRelPosClassType->checkedId() == 0) {
      put(lvRelPoslEvent1, t, n);
      put(lvRelPoslEvent2, t, n);
    }
    if (rgPatEvClass->checkedId() == 0) put(lvPatAvailList, t, n);
    // Counting needs a range from one event to a later one, so types with fewer than two events
    // are not offered. This matches the minimum of 2 on the "To" box.
    if (rgCounterEvClass->checkedId() == 0 && n >= 2) put(lvCounter, t, n);
  }
  for (auto [t, n] : states) {
    for (QTreeWidget* lv : {lvState2State, lvStateSplit, lvState2Spot}) put(lv, t, n);
    if (rgLogEvClassOp1->checkedId() == 1) put(lvEvent1Ops, t, n);
    if (rgLogEvClassOp2->checkedId() == 1) put(lvEvent2Ops, t, n);
    if (rgCounterEvClass->checkedId() == 1 && n >= 2) put(lvCounter, t, n);
    if (rgRelPosClassType->checkedId() == 1) {
      put(lvRelPoslEvent1, t, n);
      put(lvRelPoslEvent2, t, n);
    }
    if (rgPatEvClass->checkedId() == 1) put(lvPatAvailList, t, n);
  }
  // Each list as wide as its names and counts, as far as the screen leaves
  // room for the form (and a window frame): on a narrower screen a list
  // scrolls sideways to its counts, its names still whole.
  for (QTreeWidget* lv : m_sourceLists) {
    // The maps are ordered by pointer, which means nothing to the user, so the rows are sorted by
    // caption here.
    lv->sortItems(0, Qt::AscendingOrder);
    // Goes back to the least width before widening, so that a list does not keep the width of an
    // earlier, longer set of names.
    lv->setMinimumWidth(ShortListWidth(lv));
    formkit::WidenToColumns(lv, 2);
  }
  // The layouts around the pages keep their sizes until told.
  auto relayout = [this] {
    // Walks from the tab widget up to the form and marks each level as changed, so that the
    // minimumSizeHint() read below reflects the new list widths.
    for (QWidget* w = pcSourceMode; w && w != this; w = w->parentWidget()) w->updateGeometry();
  };
  relayout();
  if (QScreen* screen = this->screen()) {
    // The part of the form's minimum width that the screen cannot hold. With a minimum of 1950 on
    // a screen 1920 wide, 1904 remain after the margin and the excess is 46. Each list then gives
    // up as much as that, but does not go below its short width.
    const int over = minimumSizeHint().width() - (screen->availableGeometry().width() - 16);
    if (over > 0) {
      for (QTreeWidget* lv : m_sourceLists)
        lv->setMinimumWidth(std::max(ShortListWidth(lv), lv->minimumWidth() - over));
      relayout();
    }
  }
}

// Gives the class that the current page's results have. It filters the destination list and sets
// the class of a newly created type, so the two agree. On the logic page the class follows operand
// A. In a group with nothing checked, the id is -1 and the answer is Spot.
Event::Class::enClass TInserterEventCalculatorForm::DestinationClass() const {
  auto cls = [](QButtonGroup const* g) {
    return g->checkedId() == 1 ? Event::Class::State : Event::Class::Spot;
  };
  switch (pcSourceMode->currentIndex()) {
    case pSp2St:
    case pSt2St:
    case pSplit:
      return Event::Class::State;
    case pLogic:
      return cls(rgLogEvClassOp1);
    case pTrain:
      return cls(rgTrainInsertEvClass);
    case pRelPos:
      return cls(rgRelPosClassType);
    case pCounter:
      return cls(rgCounterEvClass);
    case pPattern:
      return cls(rgPatEvClass);
    // Covers Spot -> Spot, State -> Spot and Random Spots, which produce spots in each of their
    // modes.
    default:
      return Event::Class::Spot;
  }
}

// Lists the types that can receive the current page's results. It must run again whenever
// DestinationClass() may change or events are added. The previous selection is dropped, so the
// user chooses a destination afresh.
void TInserterEventCalculatorForm::FillDestinationList() {
  lvEventTypes->clear();
  m_DestinationTypes.clear();
  if (!m_Events) return;
  m_Events->GetEventTypesOfClass(m_DestinationTypes, DestinationClass(), 0);
  // Without a cursor the interval stays unused and a null pointer is passed below, so the count is
  // not limited to a recording.
  const XTimeInterval rec = m_Cursor ? m_Cursor->GetRecTimeInterval() : XTimeInterval();
  for (XEventType* t : m_DestinationTypes) {
    XTimeList occ;
    // Only the events within the recorded interval count here.
    m_Events->GetEventsOccurrences(t, occ, m_Cursor ? &rec : nullptr);
    AddTypeRow(lvEventTypes, t, occ.size());
  }
}

// Used for lists where a selection implies working with existing types. Checking the radio button
// already triggers an update through its signal; the explicit call covers the case where it was
// checked before.
void TInserterEventCalculatorForm::UpdateControlState2() {
  if (!rbCreateFromExisting->isChecked()) rbCreateFromExisting->setChecked(true);
  UpdateControlState();
}

// Brings visibility, enabled states and the Create button in line with the present choices. It may
// check rbLogOpAND, which calls this method again through toggled. The nesting ends because
// setting a button that is already checked emits nothing.
void TInserterEventCalculatorForm::UpdateControlState() {
  // Create needs two things: a destination, worked out here, and the sources of the current page,
  // worked out at the end.
  bool valid = false;
  if (rbCreateFromExisting->isChecked()) valid = HasSelection(lvEventTypes);
  if (rbCreateNewType->isChecked()) valid = !ebNewTypeName->text().isEmpty();
  const bool trigger = rgSp2StTrigger->isChecked();
  lvSpot2StateEnd->setVisible(!trigger);
  lblSpot2StateEnd->setVisible(!trigger);
  for (QWidget* w : std::initializer_list<QWidget*>{ebSp2StOffset_ms, udSp2StOffsetSmpl, ebSp2StDuration_ms,
                                                    udSp2StDurationSmpl})
    w->setEnabled(trigger);

  // Operators of the logic page.
  const bool aState = rgLogEvClassOp1->checkedId() == 1;
  const bool bState = rgLogEvClassOp2->checkedId() == 1;
  // Operand B is switched on first, because the NOT case below may have disabled it in an earlier
  // call.
  gbLogEvClassOp2->setEnabled(true);
  lvEvent2Ops->setEnabled(true);
  rbLogOpAND->setEnabled(true);
  if (aState) {
    rbLogOpNOT->setEnabled(true);
    rbLogOpOR->setEnabled(bState);
    rbLogOpXOR->setEnabled(bState);
    // With A as State and B as Spot, OR and XOR have just been disabled. If one of them was
    // chosen, the choice falls back to AND, so that a disabled operator is not left selected.
    if (!bState && !rbLogOpNOT->isChecked()) rbLogOpAND->setChecked(true);
    if (rbLogOpNOT->isChecked()) {
      gbLogEvClassOp2->setEnabled(false);
      lvEvent2Ops->setEnabled(false);
    }
  } else {
    rbLogOpNOT->setEnabled(false);
    rbLogOpOR->setEnabled(!bState);
    rbLogOpXOR->setEnabled(!bState);
    // The same fallback when A is Spot: NOT is out in any case, and OR and XOR are out as well if
    // B is State.
    if (bState || rbLogOpNOT->isChecked()) rbLogOpAND->setChecked(true);
  }

  // Pattern page buttons.
  const bool poolSel = HasSelection(lvPatPool);
  BitBtnPatAddToPool->setEnabled(HasSelection(lvPatAvailList));
  BitBtnPatPoolRemove->setEnabled(poolSel);
  BitBtnPatClearPool->setEnabled(lvPatPool->topLevelItemCount() > 0);
  BitBtnPatAddToSeq->setEnabled(lvPatPool->topLevelItemCount() > 0 && poolSel);
  BitBtnPatSeqRemove->setEnabled(HasSelection(lvPatSequence));
  BitBtnPatSeqClear->setEnabled(lvPatSequence->topLevelItemCount() > 0);

  bool source = false;
  switch (pcSourceMode->currentIndex()) {
    case pSp2Sp:
      source = HasSelection(lvSpot2Spot);
      break;
    case pSp2St:
      // In trigger mode the end follows from offset and duration, so a begin type is enough;
      // sequence mode needs both.
      source = HasSelection(lvSpot2StateBegin) && (trigger || HasSelection(lvSpot2StateEnd));
      break;
    case pSt2St:
      source = HasSelection(lvState2State);
      break;
    case pSplit:
      source = HasSelection(lvStateSplit);
      break;
    case pSt2Sp:
      source = HasSelection(lvState2Spot);
      break;
    case pLogic:
      source =
          HasSelection(lvEvent1Ops) && ((aState && rbLogOpNOT->isChecked()) || HasSelection(lvEvent2Ops));
      break;
    case pTrain:
      source = HasSelection(lvSmartInserter);
      break;
    case pRandom:
      // Spreading spots over the trace needs no source events, while cloning needs at least one
      // selected type.
      source = rbRndPerc->isChecked() ? HasSelection(lvRndPerc) : rbRndTrace->isChecked();
      break;
    case pRelPos:
      source = HasSelection(lvRelPoslEvent1) && HasSelection(lvRelPoslEvent2);
      break;
    case pCounter:
      source = HasSelection(lvCounter);
      break;
    case pPattern:
      // A pattern needs a sequence, but the pool of events to consider may be empty.
      source = lvPatSequence->topLevelItemCount() > 0;
      break;
    default:
      return;
  }
  BitBtnCreate->setEnabled(valid && source);
}

// Fits the two counter limits to the number of events of the first selected type. Values still in
// order are kept unless always is set, in which case the range becomes the whole count.
void TInserterEventCalculatorForm::UpdateCounterRange(bool always) {
  QList<QTreeWidgetItem*> sel = lvCounter->selectedItems();
  if (sel.isEmpty() || !m_Events) return;
  // Capped at kMax while still unsigned and wide, so the casts to int below cannot overflow.
  const long long n = static_cast<long long>(
      std::min<unsigned long long>(m_Events->GetNumEventOfType(TypeOf(sel.front()), nullptr), kMax));
  // For a type with 10 events, "From" may go up to 9 and "To" up to 10. The lower bounds 1 and 2
  // in the std::max calls keep the ranges valid even for a count of 0 or 1. Setting a limit can
  // change a value and so trigger the handlers that couple the two boxes.
  udCounterEvTo->setMinimum(2);
  udCounterEvFrom->setMaximum(static_cast<int>(std::max(1LL, n - 1)));
  udCounterEvTo->setMaximum(static_cast<int>(std::max(2LL, n)));
  if (always || udCounterEvFrom->value() >= udCounterEvTo->value()) {
    udCounterEvFrom->setValue(1);
    udCounterEvTo->setValue(static_cast<int>(std::max(2LL, n)));
  }
}

// Collects the events of all types selected in the list. Rows without a type are skipped, and an
// empty selection gives an empty type set. It uses m_Events without a test, so callers have to
// check it first.
formkit::SourceEvents TInserterEventCalculatorForm::GetSelectedEvents(QTreeWidget* list) const {
  EventsManager::TypeSet types;
  for (QTreeWidgetItem* it : list->selectedItems())
    if (XEventType* t = TypeOf(it)) types.insert(t);
  formkit::SourceEvents events;
  m_Events->GetEventsOfTypeSet(events, types, true);
  return events;
}

// The counterpart of GetSelectedEvents for operations that work on times. Several types may be
// merged, so the list is sorted into one time order before it is returned. Here too the caller
// must have checked m_Events.
XTimeList TInserterEventCalculatorForm::GetSelectedTimeList(QTreeWidget* list) const {
  EventsManager::TypeSet types;
  for (QTreeWidgetItem* it : list->selectedItems())
    if (XEventType* t = TypeOf(it)) types.insert(t);
  XTimeList l;
  m_Events->GetTimeListFromTypeSet(l, types);
  l.sort();
  return l;
}

// Explains why the current request cannot fit the recording, or returns an empty string if it may
// go ahead. It only reads the controls and the events, so it can run before anything is created.
// Random spots over the trace and pulse trains are the requests it can turn down.
std::string TInserterEventCalculatorForm::Refusal() const {
  if (!m_Cursor || !m_Events) return {};
  // The operations place events within the recording's time interval.
  const unsigned long long samples = m_Cursor->GetRecTimeInterval().GetDuration(m_Cursor->GetMemDataSR());
  const std::string length = std::to_string(samples) + (samples == 1 ? " sample" : " samples");
  const int page = pcSourceMode->currentIndex();
  if (page == pRandom && rbRndTrace->isChecked()) {
    const unsigned long long count = static_cast<unsigned long long>(udRndCount->value());
    // Two spots on one sample are one spot twice.
    if (count > samples)
      return "Random Spots: " + std::to_string(count) + " spots cannot fit in the recording, which has " +
             length + ": at most one spot a sample. Type a count of " + std::to_string(samples) + " or less.";
  }
  if (page == pSp2Sp || page == pSt2St) {
    const bool spots = page == pSp2Sp;
    if ((spots ? rbSp2SpTrain : rbSt2StTrain)->isChecked()) {
      const int duration = (spots ? udSp2SpTrainDuration : udSt2StTrainDuration)->value();
      const int offset = (spots ? udSp2SpTrainOffset : udSt2StTrainOffset)->value();
      // The sign is tested before the cast, because a negative number would turn into a huge
      // unsigned one. Exactly the recording's length is still accepted.
      if (duration > 0 && static_cast<unsigned long long>(duration) > samples)
        return "Pulse Train Generation: a duration of " + std::to_string(duration) +
               " samples runs past the end of the recording, which has " + length + ". Type a duration of " +
               std::to_string(samples) + " or less.";
      if (offset > 0 && static_cast<unsigned long long>(offset) > samples)
        return "Pulse Train Generation: an offset of " + std::to_string(offset) +
               " samples lies past the end of the recording, which has " + length + ". Type an offset of " +
               std::to_string(samples) + " or less.";
      // Trains of many events overlap: as for random spots, a recording holds
      // at most one pulse a sample, and a request beyond that would only fill
      // the memory before the preview could show it.
      const int step = (spots ? udSp2SpTrainStep : udSt2StTrainStep)->value();
      // Counted after the cheaper tests of duration and offset, since it has to gather the
      // selected events. If it finds 5000 pulses for a recording of 4000 samples, the request is
      // refused.
      const unsigned long long pulses = formkit::PulseTrainCount(
          GetSelectedEvents(spots ? lvSpot2Spot : lvState2State), m_Cursor->GetRecTimeInterval(),
          m_Cursor->GetMemDataSR(), offset, step, duration);
      if (pulses > samples)
        return "Pulse Train Generation: " + std::to_string(pulses) +
               " pulses cannot fit in the recording, which has " + length +
               ": at most one pulse a sample. Type a longer step or a shorter duration, or select fewer "
               "events.";
    }
  }
  return {};
}

// Runs one request from check to preview: refuse what cannot fit, settle the target type, run the
// page's operation and refresh the lists. The results stay pending until Keep or OK.
void TInserterEventCalculatorForm::BitBtnCreateClick() {
  if (!m_Events || !m_Cursor || !BitBtnCreate->isEnabled()) return;
  // What cannot fit the recording is refused before anything is made (a new
  // type included).
  if (const std::string refusal = Refusal(); !refusal.empty()) {
    Refuse(this, refusal);
    return;
  }
  // target receives the events in both cases, while made is set only for a type created here. That
  // difference lets a cancelled run remove the new type without touching an existing one.
  XEventType const* target = nullptr;
  XEventType* made = nullptr;
  if (rbCreateFromExisting->isChecked()) {
    QList<QTreeWidgetItem*> sel = lvEventTypes->selectedItems();
    if (!sel.isEmpty()) target = TypeOf(sel.front());
  } else if (rbCreateNewType->isChecked()) {
    auto* t = new XEventType(ebNewTypeName->text().toUtf8().constData(), DestinationClass(),
                             Event::BuildMode::Editable, "");
    m_Events->AddEventType(t, nullptr);  // the manager owns it from here on
    target = made = t;
  }
  if (!target) return;
  const XTimeInterval rec = m_Cursor->GetRecTimeInterval();
  // Done just before the run, so that the operations start from events in sorted order.
  m_Events->SortEvents();
  // A cancelled run leaves nothing behind: no events, and no new empty type.
  if (!RunPage(target, rec, m_Cursor->GetMemDataSR()) && made) m_Events->RemoveEventType(made, nullptr);
  // Needed after a cancelled run as well: the lists are rebuilt without the removed type, so no
  // row goes on pointing to it.
  Refresh();
}

// Runs the operation of the current page and appends its events to the pending list. It returns
// false only when the user cancelled, in which case nothing is appended. The events are gathered
// in a local list first, and this makes a cancelled run leave no trace.
bool TInserterEventCalculatorForm::RunPage(XEventType const* target, XTimeInterval const& rec, unsigned sr) {
  using namespace formkit;
  NewEvents made;
  // Lives outside the switch so that the callback stays valid during the operation and Cancelled()
  // can be asked afterwards. It remains null for operations without progress reports.
  std::unique_ptr<LongRun> run;
  const unsigned long long samples = rec.GetDuration(sr);
  QList<QTreeWidgetItem*> sel;
  switch (pcSourceMode->currentIndex()) {
    case pSp2Sp:
    case pSt2St: {
      const bool spots = pcSourceMode->currentIndex() == pSp2Sp;
      SourceEvents src = GetSelectedEvents(spots ? lvSpot2Spot : lvState2State);
      if ((spots ? rbSp2SpShift : rbSt2StShift)->isChecked())
        made =
            ShiftEvents(src, rec, sr, target, (spots ? udSp2SpShiftSamples : udSt2StShiftSamples)->value());
      else if ((spots ? rbSp2SpSkip : rbSt2StSkip)->isChecked())
        made = DecimateEvents(src, target, (spots ? udSp2SpSkipOffset : udSt2StSkipOffset)->value(),
                              (spots ? udSp2SpSkipStep : udSt2StSkipStep)->value());
      else if ((spots ? rbSp2SpTrain : rbSt2StTrain)->isChecked()) {
        const int step = (spots ? udSp2SpTrainStep : udSt2StTrainStep)->value();
        const int duration = (spots ? udSp2SpTrainDuration : udSt2StTrainDuration)->value();
        // The expected total decides whether a progress window appears, so it is estimated before
        // the run as source events times pulses for each.
        run = std::make_unique<LongRun>(this, src.size() * PulsesPerEvent(samples, step, duration),
                                        "Pulse Train Generation");
        made =
            PulseTrainEvents(src, rec, sr, target, (spots ? udSp2SpTrainOffset : udSt2StTrainOffset)->value(),
                             step, duration, run->Callback());
      } else if (!spots && rbSt2StResize->isChecked())
        made = ResizeStates(src, rec, sr, target, udSt2StResizeBegin->value(), udSt2StResizeEnd->value());
      break;
    }
    case pSp2St: {
      // Either list may have no selection. SpotsToStates then gets a null type, as happens for the
      // end type in trigger mode when none was chosen.
      QList<QTreeWidgetItem*> b = lvSpot2StateBegin->selectedItems(), e = lvSpot2StateEnd->selectedItems();
      const SpotToStateMode mode = rgSp2StTrigger->isChecked()    ? SpotToStateMode::Trigger
                                   : rgSp2StSequence->isChecked() ? SpotToStateMode::Sequence
                                                                  : SpotToStateMode::None;
      made = SpotsToStates(*m_Events, b.isEmpty() ? nullptr : TypeOf(b.front()),
                           e.isEmpty() ? nullptr : TypeOf(e.front()), mode, udSp2StOffsetSmpl->value(),
                           udSp2StDurationSmpl->value(), rec, sr, target);
      break;
    }
    case pSplit:
      if (rbStateWinOpDiv->isChecked())
        made = DivideStates(*m_Events, GetSelectedEvents(lvStateSplit), rec, sr, target,
                            udStateWinDivide->value());
      else if (rbStateWinOpWin->isChecked())
        made = WindowStates(*m_Events, GetSelectedEvents(lvStateSplit), rec, target,
                            udStateWinOffset->value(), udStateWinSize->value(), udStateWinPerc->value());
      break;
    case pSt2Sp:
      // checkedId() is -1 when nothing is checked; the clamp maps that to 0, so the cast stays
      // among the three choices.
      made = StateEndSpots(GetSelectedEvents(lvState2Spot), rec, target,
                           static_cast<StateEnd>(std::clamp(rgSt2StGenerateFrom->checkedId(), 0, 2)));
      break;
    case pLogic: {
      // AND is the fallback when none of the other three operators is checked.
      const LogicOp op = rbLogOpNOT->isChecked()   ? LogicOp::Not
                         : rbLogOpOR->isChecked()  ? LogicOp::Or
                         : rbLogOpXOR->isChecked() ? LogicOp::Xor
                                                   : LogicOp::And;
      made = LogicalOperation(GetSelectedTimeList(lvEvent1Ops), rgLogEvClassOp1->checkedId() == 1,
                              GetSelectedTimeList(lvEvent2Ops), rgLogEvClassOp2->checkedId() == 1, op,
                              cbRemoveOverlap->isChecked(), rec, target);
      break;
    }
    case pTrain:
      made = TrainAnalyzer(GetSelectedTimeList(lvSmartInserter), sr, udSmartPulseMinRate->value(),
                           udSmartPulseMaxRate->value(), udSmartPulseSkipFirst->value(),
                           udSmartPulseSkipLast->value(), rgTrainInsertEvClass->checkedId() == 1, target);
      break;
    case pRandom:
      if (rbRndTrace->isChecked()) {
        run = std::make_unique<LongRun>(this, static_cast<unsigned long long>(udRndCount->value()),
                                        "Random Spots");
        // The random generator is a member shared with RandomClones. Its state carries over from
        // run to run, so repeating a request does not start the same sequence again.
        made = RandomSpots(rec, sr, udRndCount->value(), target, m_rng, run->Callback());
      } else if (rbRndPerc->isChecked())
        made = RandomClones(GetSelectedEvents(lvRndPerc), udRndPerc->value(), cbRndScramble->isChecked(),
                            udRndFrom->value(), udRndTo->value(), target, m_rng);
      break;
    case pRelPos: {
      QList<QTreeWidgetItem*> two = lvRelPoslEvent2->selectedItems();
      XTimeList first;
      QList<QTreeWidgetItem*> one = lvRelPoslEvent1->selectedItems();
      if (!one.isEmpty() && !two.isEmpty()) {
        // The null interval means that occurrences are not limited to the recorded interval,
        // unlike the counts in the destination list. They are sorted before being matched with the
        // second type.
        m_Events->GetEventsOccurrences(TypeOf(one.front()), first, nullptr);
        first.sort();
        made = RelativePosition(*m_Events, first, TypeOf(two.front()), rgRelPosInsertMode->checkedId(),
                                rgRelPosTimeMode->checkedId() == 1, target);
      }
      break;
    }
    case pCounter:
      made = CounterEvents(*m_Events, GetSelectedTimeList(lvCounter), target, udCounterEvFrom->value(),
                           udCounterEvTo->value(), udCounterEvInc->value(), udModulus->value());
      break;
    case pPattern: {
      // The sequence is a vector because its order and repetitions define the pattern; the pool is
      // a set because only membership matters.
      std::vector<XEventType const*> seq;
      std::set<XEventType const*> pool;
      for (int i = 0; i < lvPatSequence->topLevelItemCount(); ++i)
        seq.push_back(TypeOf(lvPatSequence->topLevelItem(i)));
      for (int i = 0; i < lvPatPool->topLevelItemCount(); ++i)
        pool.insert(TypeOf(lvPatPool->topLevelItem(i)));
      made = PatternEvents(*m_Events, seq, pool, udPatMaxDuration->value(), CBPatPerfectMatch->isChecked(),
                           CBPatAllowOverlap->isChecked(), target);
      break;
    }
    default:
      break;
  }
  // A short run has no window and no callback, so it cannot be cancelled and passes this test.
  if (run && run->Cancelled()) return false;
  // Results are added to those of earlier runs, so the preview can gather several operations
  // before they are kept.
  for (auto& e : made) m_TemporaryEvents.push_back(std::move(e));
  return true;
}

// Brings the lists up to date after events or types have changed. The control state comes last
// because the refills drop the selections it depends on.
void TInserterEventCalculatorForm::Refresh() {
  FillSourceLists();
  FillPreviewList();
  FillDestinationList();
  UpdateControlState();
}

void TInserterEventCalculatorForm::FillPreviewList() {
  // Repainting is paused while the rows are rebuilt, since the pending list can hold very many
  // events.
  lvTemporary->setUpdatesEnabled(false);
  lvTemporary->clear();
  XTime const* start = m_Cursor ? m_Cursor->GetStartRecTime() : nullptr;
  const bool relative = rbPreviewRelative->isChecked();
  // Relative times need the recording's start. Without one, or with absolute time chosen, the time
  // goes through ClockText. A missing time gives an empty cell.
  auto text = [&](XTime const* t) {
    if (!t) return QString();
    return QString::fromStdString(relative && start ? t->GetStringFrom(start, XTime::dtTimeMs)
                                                    : ClockText(t, start, XTime::dtTimeMs));
  };
  for (auto const& e : m_TemporaryEvents) {
    auto* row = new QTreeWidgetItem(lvTemporary);
    row->setText(0, QString::fromStdString(e->GetName()));
    row->setText(1, text(e->GetBeginTime()));
    // A pattern marks its occurrence from the first event's begin to the last
    // one's end, in a spot type too: the end shown is the event's own.
    row->setText(2, e->GetEndTime() ? text(e->GetEndTime()) : row->text(1));
    // The duration is the end measured from the event's own begin. An event without an end shows
    // its begin in both time columns and leaves the duration empty.
    row->setText(3, e->GetEndTime()
                        ? QString::fromStdString(e->GetEndTime()->GetStringFrom(e->GetBeginTime(), 1))
                        : QString());
  }
  lvTemporary->setUpdatesEnabled(true);
  lePreviewCount->setText(QString::number(m_TemporaryEvents.size()));
}

// Hands the pending events to the manager. release() gives up ownership one by one, and clear()
// then removes the emptied holders, so no event is deleted here. Without a manager the events stay
// pending. With nothing pending an empty group is passed on.
void TInserterEventCalculatorForm::BitBtnAddTmpClick() {
  if (m_Events) {
    std::list<XSingleEvent*> group;
    for (auto& e : m_TemporaryEvents) group.push_back(e.release());
    m_TemporaryEvents.clear();
    m_Events->AddGroupOfEvents(group, nullptr);  // the manager owns them from here on
  }
  Refresh();
}

// Discards the pending events, which are still owned by the form. The manager has not changed, so
// the source lists and their selections are left as they are.
void TInserterEventCalculatorForm::BitBtnClearTmpClick() {
  m_TemporaryEvents.clear();
  FillPreviewList();
  FillDestinationList();
  UpdateControlState();
}

// Runs each time the form is shown. The first page is set beforehand, so it is the one that opens
// when there is no user to load settings from.
void TInserterEventCalculatorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  pcSourceMode->setCurrentIndex(pSp2Sp);
  LoadSettings();
}

void TInserterEventCalculatorForm::LoadSettings() {
  if (!m_User) return;
  const int page = m_User->GetInt(kSection, "PageIndex", 0);
  // A stored page that the form does not have opens the first one.
  pcSourceMode->setCurrentIndex(page >= 0 && page < kPages ? page : 0);
  // The current value serves as the default, so a missing entry changes nothing. A stored value
  // outside the spin box's range is clamped by setValue.
  udSp2StOffsetSmpl->setValue(m_User->GetInt(kSection, "udSp2StOffsetSmpl", udSp2StOffsetSmpl->value()));
  udSp2StDurationSmpl->setValue(
      m_User->GetInt(kSection, "udSp2StDurationSmpl", udSp2StDurationSmpl->value()));
}

// Stores the page index only, as the trigger offset and duration are written whenever they change.
void TInserterEventCalculatorForm::SaveSettings() {
  if (m_User) m_User->PutInt(kSection, "PageIndex", pcSourceMode->currentIndex());
}
