/*
 * Runs a modal dialog that sets the low cut-off, high cut-off and notch of a sensor list
 * processor, one list row a sensor. Changes go straight into the processor's filters as they are
 * made, and a copy taken at construction is put back unless the dialog ends with OK. Picked
 * choices and typed texts come in by separate routes, but both pass the check against the opposite
 * cut-off and then one routine that writes the chosen rows and refreshes the list. Selecting rows
 * runs the other way, from the filters into the boxes. A shared busy flag keeps the program's own
 * updates of the controls from being taken for the user's.
 */
#include "formkit/filters/filtereditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>

#include "formkit/formkit.h"
#include "formkit/helpers/listrows.h"
#include "formkit/helpers/typedentry.h"
#include "platform/os/numconv.h"
#include "syscore/msgbox.h"
#include "syscore/platformobject.h"
#include "syscore/window.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

// Limits two things: the characters that fit in a cut-off box, and the bytes kept of a column
// title.
constexpr int kTextLimit = 31;

QString Q(std::string const& s) { return QString::fromStdString(s); }

// Tags a widget with its dialog id and hands it back, so that creation and tagging fit in one
// expression. SetupWindow reaches the labels again through these ids, so a widget made without one
// cannot be given its text there.
template <class W>
W* Item(W* widget, int id) {
  widgetextras::SetItemId(widget, id);
  return widget;
}

// Converts a cut-off in Hz to a time constant in seconds, tau = 1 / (2 pi f): 0.5 Hz gives about
// 0.318 s. The formula is its own inverse, so the same call also turns a time constant back into
// Hz. The argument must be above 0; the callers test that first.
double TimeConstant(double hz) { return 1.0 / (2.0 * std::numbers::pi * hz); }

}  // namespace

// Returns false only for a processor that is not a sensor list. The dialog's result is not looked
// at, so true also follows a Cancel.
bool FilterEditor::Edit(ProcBase* proc, TraceInfoType* trace, GenericWindow*) const {
  auto* filters = dynamic_cast<ProcFilterSensorsList*>(proc);
  if (!filters) return false;
  // The chain hears of the changes once, when the dialog has closed.
  PauseManagedFlag pause(filters->m_mfProcBaseFlag, nullptr);
  // Declared after the pause, the dialog is destroyed before it, so the pause covers the dialog's
  // whole life. Without a trace the rate is 0, and the checks of a typed cut-off against half the
  // rate are then skipped.
  TFilterDlgClient dialog(m_parent, m_platform, filters, trace ? static_cast<int>(trace->GetMemDataSR()) : 0);
  dialog.exec();
  return true;
}

// ---------------------------------------------------------------------------

TFilterDlgClient::TFilterDlgClient(QWidget* parent, GenericPlatform* platform, ProcFilterSensorsList* proc,
                                   int rate)
    : PDialog(parent, kTemplateId, FormKitModule()),
      m_platform(platform),
      m_proc(proc),
      m_backup(proc ? std::make_unique<ProcFilterSensorsList>(*proc) : nullptr),
      m_rate(rate) {
  // By now m_backup holds a copy of the processor as it was before any control could change it;
  // done() assigns it back on Cancel. Without a processor there is no copy and the list stays
  // empty.
  setWindowTitle("Filter Settings");

  auto* params = Item(new QGroupBox("Parameters", this), IDC_PARAMS_GROUP);
  m_highCut = Item(new QComboBox(params), IDC_HIGH_CUT);
  m_lowCut = Item(new QComboBox(params), IDC_LOW_CUT);
  m_notch = Item(new QComboBox(params), IDC_NOTCH);
  // NoInsert keeps typed values out of the drop-down, which goes on offering just the processor's
  // own choices.
  for (QComboBox* combo : {m_highCut, m_lowCut}) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(kTextLimit);
    combo->setMinimumWidth(110);
  }
  // A typed cut-off applies on Return and on leaving the box for another
  // control; OK applies one still waiting, Cancel drops it with the rest.
  m_lowTyped = new formkit::TypedEntry(m_lowCut, [this](QString const& text, platform::BoxRequest& why) {
    return CommitTyped(text, true, why);
  });
  // The flag tells CommitTyped which side the text belongs to: true is the low cut-off, kept as
  // the filter's high-pass frequency, and false the high cut-off, kept as its low-pass frequency.
  m_highTyped = new formkit::TypedEntry(m_highCut, [this](QString const& text, platform::BoxRequest& why) {
    return CommitTyped(text, false, why);
  });
  for (formkit::TypedEntry* typed : {m_lowTyped, m_highTyped}) {
    // Going to a push button leaves the text waiting instead of applying it; otherwise a bad value
    // would raise its message even on the way to Cancel. For OK, done() flushes what still waits.
    typed->KeepTextWhenLeavingFor([](QWidget* next) { return qobject_cast<QPushButton*>(next) != nullptr; });
    // Return in a box with a value it takes is the dialog's OK, as anywhere in it.
    typed->PassReturnOn(true);
  }
  auto* grid = new QGridLayout(params);
  grid->addWidget(Item(new QLabel("High Freq.", params), IDC_HIGH_LABEL), 0, 0);
  grid->addWidget(m_highCut, 0, 1);
  grid->addWidget(new QLabel("Hz", params), 0, 2);
  grid->addWidget(Item(new QLabel("Time Constant", params), IDC_LOW_LABEL), 1, 0);
  grid->addWidget(m_lowCut, 1, 1);
  grid->addWidget(Item(new QLabel("ms", params), IDC_LOW_UNIT), 1, 2);
  grid->addWidget(Item(new QLabel("Notch", params), IDC_NOTCH_LABEL), 2, 0);
  grid->addWidget(m_notch, 2, 1);

  auto* groups = Item(new QGroupBox("Channel's Group Selection", this), IDC_GROUP_BOX);
  m_eeg = Item(new QCheckBox("EEG", groups), IDC_EEG);
  m_poly = Item(new QCheckBox("Polygraphic", groups), IDC_POLYGRAPHIC);
  m_others = Item(new QCheckBox("Other groups", groups), IDC_OTHERS);
  auto* groupLayout = new QVBoxLayout(groups);
  groupLayout->addWidget(m_eeg);
  groupLayout->addWidget(m_poly);
  groupLayout->addWidget(m_others);

  m_list = Item(new QTreeWidget(this), IDC_LIST);
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setColumnCount(5);
  m_list->setMinimumSize(380, 300);

  formkit::LayOutListDialog(this, m_list, {params, groups});
  // activated comes from the user's choice and not from setCurrentIndex, so showing a row's values
  // in the box does not write them back. The item's text is passed because the number is read from
  // it.
  connect(m_lowCut, &QComboBox::activated, this, [this](int index) {
    if (!m_busy) ApplyLowCut(m_lowCut->itemText(index), true);
  });
  connect(m_highCut, &QComboBox::activated, this, [this](int index) {
    if (!m_busy) ApplyHighCut(m_highCut->itemText(index), true);
  });
  connect(m_notch, &QComboBox::activated, this, [this] {
    if (!m_busy) ApplyNotch();
  });
  // One click can raise both signals and so refresh the boxes twice. That does no harm to the
  // filters, which ShowCommonValues reads but does not change.
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { ShowCommonValues(); });
  connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { ShowCommonValues(); });
  for (QCheckBox* box : {m_eeg, m_poly, m_others})
    connect(box, &QCheckBox::clicked, this, [this] {
      if (!m_busy) SelectGroups();
    });

  // The position in m_sensors is the row number in the list: RowText, FilterToSet and the checks
  // index it by row. Sorting or reordering the list alone would put values on the wrong sensors.
  if (m_proc)
    for (SensorType const* s : *m_proc) m_sensors.push_back(s);
}

TFilterDlgClient::~TFilterDlgClient() = default;

std::string TFilterDlgClient::Msg(char const* key) const { return GetModule()->GetMsg(key); }
std::string TFilterDlgClient::Msg2(char const* section, char const* key) const {
  return GetModule()->GetMsg2(section, key);
}

// Fills the controls once the base class has set up the window. The order matters: the unit label
// gets its text before the choices are added, since that text is what is stripped from them, and
// the column widths are set before the rows are measured against them.
void TFilterDlgClient::SetupWindow() {
  PDialog::SetupWindow();
  SetDlgItemMsg("IDFLT_CB_OTHERS", IDC_OTHERS);
  SetDlgItemMsg("IDFLT_CB_POLYGRAPHIC", IDC_POLYGRAPHIC);
  SetDlgItemMsg("IDFLT_CB_CEPHALIC", IDC_EEG);
  SetDlgItemMsg("IDFLT_RG_SELECTION", IDC_GROUP_BOX);
  SetDlgItemMsg("IDFLT_ST_NOTCH", IDC_NOTCH_LABEL);
  SetDlgItemMsg("IDFLT_TE_CUT_HIGH", IDC_LOW_LABEL);
  SetDlgItemMsg("IDFLT_TE_CUT_LOW", IDC_HIGH_LABEL);
  SetDlgItemMsg("IDFLT_RG_PARAMS", IDC_PARAMS_GROUP);

  // Decides whether the low cut-off is shown and typed as a time constant or as a frequency. The
  // filters hold Hz either way; just the texts are converted.
  const bool useTC = m_proc && m_proc->GetUseTC();
  m_titles = {Msg("Electrode"), Msg("Type"), Msg2("Filter", useTC ? "TC" : "LF"), Msg2("Filter", "HF"),
              Msg2("Filter", "Notch")};
  for (auto& t : m_titles)
    if (t.size() > kTextLimit) t.resize(kTextLimit);

  m_list->setAlternatingRowColors(false);
  // The selection stays visible while a combo box has the focus.
  formkit::PrepareReportList(m_list);

  // Clearing and filling the controls can raise selection signals; while the flag is set their
  // handlers return at once.
  m_busy = true;
  const QString open = Q(Msg("Open"));
  // The labels are found by the text of their id as object name. Both pointers are used below
  // without a test, so the two labels must keep their ids.
  auto* unit = findChild<QLabel*>(QString::number(IDC_LOW_UNIT));
  auto* label = findChild<QLabel*>(QString::number(IDC_LOW_LABEL));
  if (useTC) {
    unit->setText(Q(Msg("TimeVar")));
    label->setText(Q(Msg("TimeConstant")));
  } else {
    unit->setText("Hz");
    label->setText(Q(Msg2("Filter", "LowFreq")));
  }
  // The unit stands beside each box: the choices show their number alone.
  auto bare = [](std::string const& choice, QString const& units) {
    // With the unit "Hz", "15.0 Hz" loses its last two characters and then the blank, leaving
    // "15.0". A choice that does not end in the unit is kept as it is.
    QString text = Q(choice).trimmed();
    if (!units.isEmpty() && text.endsWith(units, Qt::CaseInsensitive))
      text = text.left(text.size() - units.size()).trimmed();
    return text;
  };
  // Item 0 of both cut-off boxes is the word for an open side. Read as a number it must not come
  // out above 0, which is how the Apply methods recognise it.
  m_lowCut->clear();
  m_lowCut->addItem(open);
  if (m_proc)
    for (auto const& choice : useTC ? m_proc->GetHiPassTcChoices() : m_proc->GetHiPassChoices())
      m_lowCut->addItem(bare(choice.first, unit->text()));
  m_highCut->clear();
  m_highCut->addItem(open);
  if (m_proc)
    for (auto const& choice : m_proc->GetLoPassChoices()) m_highCut->addItem(bare(choice.first, "Hz"));
  // The order counts: ApplyNotch takes index 0 for off and anything above it for on.
  m_notch->clear();
  m_notch->addItem(Q(Msg("Off")));
  m_notch->addItem(Q(Msg("ON")));
  m_lowCut->setEditText(open);
  m_highCut->setEditText(open);
  m_notch->setCurrentIndex(0);

  // Typical cell texts, one a column, that set a least width where the title is shorter.
  static constexpr char const* kSamples[5] = {"FP12", "Auxiliary", "128.0", "128.0", "OFF"};
  const QFontMetrics metrics(m_list->font());
  QStringList headers;
  for (int i = 0; i < 5; ++i) {
    headers << Q(m_titles[i]);
    m_minWidths[i] = metrics.horizontalAdvance(kSamples[i]);
  }
  m_list->setHeaderLabels(headers);
  int total = 0;
  for (int i = 0; i < 5; ++i) {
    const int title = metrics.horizontalAdvance(headers[i]);
    // A tenth more than the wider of title and sample, plus 15 pixels: 60 pixels of text give 60 *
    // 1.1 + 15 = 81.
    const int width = static_cast<int>(std::max(title, m_minWidths[i]) * 1.1 + 15);
    m_list->setColumnWidth(i, width);
    total += width;
    m_list->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
  }
  // Room for the vertical scroll bar of a long list, so that no column hides
  // behind it.
  m_list->setMinimumWidth(total + 2 * m_list->frameWidth() +
                          m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
  adjustSize();

  m_list->clear();
  for (size_t i = 0; i < m_sensors.size(); ++i) {
    auto* item = new QTreeWidgetItem(m_list);
    for (int c = 0; c < 5; ++c) item->setText(c, RowText(static_cast<int>(i), c));
  }
  // Sensor names and types longer than the samples ("EEG 001-Ref", "Auxiliary
  // 2") widen their column, so that no name is cut.
  int widened = 0;
  for (int c = 0; c < 2; ++c) {
    int text = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
      text = std::max(text, metrics.horizontalAdvance(m_list->topLevelItem(i)->text(c)));
    // The same rule applied to the longest text really in the column. A name 100 pixels wide needs
    // 125; in a column of 81 that adds 44, and the list's minimum width grows by the same amount
    // so that the other columns keep their room.
    const int needed = static_cast<int>(text * 1.1 + 15);
    if (needed > m_list->columnWidth(c)) {
      widened += needed - m_list->columnWidth(c);
      m_list->setColumnWidth(c, needed);
    }
  }
  if (widened > 0) {
    m_list->setMinimumWidth(m_list->minimumWidth() + widened);
    adjustSize();
  }
  m_busy = false;
}

namespace {
// The filter of a sensor whose kind the processor filters; a switched-off
// filter changes nothing, whatever band it holds, and shows none.
FilterSignalBase const* Acting(FilterSignalBase const* filter) {
  // Null stands for a sensor that passes unfiltered, and callers read it as both sides open and
  // the notch off.
  return filter && filter->GetSwitchedOn() ? filter : nullptr;
}
}  // namespace

// Gives the text of one cell. A cut-off counts as set when it lies above 0 and below half the
// sampling rate; otherwise the cell reads open. At 256 samples a second a low-pass frequency of
// 128 Hz is therefore open, and a high-pass frequency of 0.5 Hz reads 0.5, or 0.32 as a time
// constant.
QString TFilterDlgClient::RowText(int row, int column) const {
  SensorType const* sensor = m_sensors[row];
  FilterSignalBase const* filter = Acting(m_proc->GetFilter(sensor));
  const double half = m_rate * 0.5;
  auto number = [this](double v, unsigned decimals) {
    return Q(m_platform ? m_platform->FloatToStrLoc(v, decimals) : platform::FormatFixed(v, decimals));
  };
  switch (column) {
    case 0:
      return Q(sensor->GetName());
    case 1:
      return Q(sensor->GetTypeString());
    case 2: {
      const double f = filter ? filter->GetHiPassFreq() : 0.0;
      if (f > 0 && f < half) return m_proc->GetUseTC() ? number(TimeConstant(f), 2) : number(f, 1);
      return Q(Msg("Open"));
    }
    case 3: {
      const double f = filter ? filter->GetLoPassFreq() : 0.0;
      if (f > 0 && f < half) return number(f, 1);
      return Q(Msg("Open"));
    }
    default:
      return Q(Msg(filter && filter->GetNotch() ? "ON" : "Off"));
  }
}

// Rewrites the texts in place, so the selection survives. It leaves the busy flag cleared, so it
// must not be called from within another busy stretch. The repaint is immediate, which puts the
// new values on screen before a message box can open.
void TFilterDlgClient::RefreshRows() {
  m_busy = true;
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_list->topLevelItem(i);
    for (int c = 0; c < 5; ++c) item->setText(c, RowText(i, c));
  }
  m_busy = false;
  m_list->viewport()->repaint();
}

std::vector<int> TFilterDlgClient::SelectedRows() const { return formkit::ChosenRows(m_list); }

// Reads the number of a picked choice, without a check or a message; typed text goes through
// TypedCut instead. With a comma as the user's mark, "0,32" becomes "0.32" before conversion.
double TFilterDlgClient::LeadingNumber(QString const& text) const {
  std::string s = text.trimmed().toStdString();
  const char mark = m_platform ? m_platform->GetDecimalChar() : '.';
  // The choices and the rows are written with the user's mark.
  if (mark != '.')
    for (char& c : s)
      if (c == mark) c = '.';
  return platform::ToDouble(s);
}

// Turns typed text into a cut-off in Hz, converting a time constant on the way. An empty text, the
// word for open and the number 0 are accepted and give 0, which means open. On refusal hz stays 0
// and the reason is in why.
bool TFilterDlgClient::TypedCut(QString const& text, bool lowCut, double& hz, platform::BoxRequest& why) {
  const QString trimmed = text.trimmed();
  hz = 0.0;
  if (trimmed.isEmpty() || trimmed.compare(Q(Msg("Open")), Qt::CaseInsensitive) == 0) return true;
  const bool tc = lowCut && m_proc->GetUseTC();
  auto* label = findChild<QLabel*>(QString::number(lowCut ? IDC_LOW_LABEL : IDC_HIGH_LABEL));
  auto* unit = findChild<QLabel*>(QString::number(IDC_LOW_UNIT));
  const QString field = label ? label->text() : QString();
  const QString units = lowCut && unit ? unit->text() : QString("Hz");
  // The choices show their unit ("15.0 Hz", "0.32 s"), and so may what is typed.
  QString number = trimmed;
  if (!units.isEmpty() && number.endsWith(units, Qt::CaseInsensitive))
    number = number.left(number.size() - units.size()).trimmed();
  std::string s = number.toStdString();
  const char mark = m_platform ? m_platform->GetDecimalChar() : '.';
  if (mark != '.')
    for (char& c : s)
      if (c == mark) c = '.';
  const double half = m_rate * 0.5;
  double x = 0.0;
  size_t used = 0;
  QString words;
  // The number has to use up the whole text, so "12abc" is refused, and so are infinity and NaN.
  // The limit is tested in Hz: at 200 samples a second a time constant of 0.001 stands for about
  // 159 Hz, which is not below 100, and is refused with the advice to type a longer one.
  if (s.empty() || !platform::ParseDouble(s, x, &used) || used != s.size() || !std::isfinite(x))
    words = field + ": \"" + trimmed + "\" is not a number. Type a value in " + units + ", or " +
            Q(Msg("Open")) + ".";
  else if (x < 0)
    words =
        field + ": " + number + " " + units + " is below 0. Type a value above 0, or " + Q(Msg("Open")) + ".";
  else if (x > 0 && (tc ? TimeConstant(x) : x) >= half && half > 0)
    words = field + ": " + number + " " + units +
            (tc ? " stands for a cut-off that is not below" : " is not below") + " half the sampling rate (" +
            QString::number(half) + " Hz), the highest frequency the samples hold. Type " +
            (tc ? "a longer time constant" : "a lower frequency") + ", or " + Q(Msg("Open")) + ".";
  if (words.isEmpty()) {
    hz = x > 0 ? (tc ? TimeConstant(x) : x) : 0.0;
    return true;
  }
  why.caption = "Filter Settings";
  why.text = words.toStdString();
  why.icon = platform::BoxIcon::Critical;
  // Puts the selected rows' real values back in place of the refused text. With no row selected it
  // does nothing and the text stays.
  ShowCommonValues();
  return false;
}

// Finds the filter to write for a row, creating or switching one on when acting is true, that is,
// when the value really filters. Null means the row is skipped: its name goes to codes or none if
// the user should be told, and to neither when an open value meets a sensor without a filter,
// since nothing needs changing there. A code channel whose filter is already on is not held back.
FilterSignalBase* TFilterDlgClient::FilterToSet(int row, bool acting, QStringList& codes, QStringList& none) {
  SensorType const* sensor = m_sensors[row];
  FilterSignalBase* filter = m_proc->GetFilter(sensor);
  // A channel of codes (states, triggers) keeps its values: filtered, its
  // events would be lost.
  if (acting && (!filter || !filter->GetSwitchedOn()) && tracecore::IsCodeChannel(*sensor)) {
    codes << Q(sensor->GetName());
    return nullptr;
  }
  if (!filter) {
    std::unique_ptr<FilterSignalBase> made = acting ? m_proc->CreateFilter() : nullptr;
    if (!made) {
      if (acting) none << Q(sensor->GetName());
      return nullptr;
    }
    // The new filter gets the processor's notch frequency before Init and starts switched off; the
    // common step at the end switches it on. The plain pointer is taken before the move hands
    // ownership to the processor.
    made->SetNotchFreq(m_proc->GetNotchFreq());
    made->Init(static_cast<unsigned int>(std::max(m_rate, 0)));
    made->SetEnable(false);
    filter = made.get();
    m_proc->SetFilter(sensor, std::move(made));
  }
  // A channel of a kind the processor leaves alone (the signal channels of a
  // recording that names no kind) starts switched off: a cut-off set on it
  // switches it on, as a user setting one asks for a filtered channel.
  if (acting && !filter->GetSwitchedOn()) filter->SetEnable(true);
  return filter;
}

// Applies one change to each given row and reports the rows that could not take it. False does not
// mean that nothing happened: the other rows have been set and keep the new value.
bool TFilterDlgClient::SetOnRows(std::vector<int> const& rows, bool acting,
                                 std::function<void(FilterSignalBase*)> const& set, QString const& field,
                                 platform::BoxRequest& why) {
  QStringList codes, none;
  for (int row : rows)
    if (FilterSignalBase* f = FilterToSet(row, acting, codes, none)) set(f);
  // Comes before the message is put together, so the list already shows the rows that did change.
  // It also leaves the busy flag clear, which ShowCommonValues below needs in order to run.
  RefreshRows();
  if (codes.isEmpty() && none.isEmpty()) return true;
  QString words = field + ": ";
  if (!codes.isEmpty())
    words += codes.join(", ") + (codes.size() == 1 ? " holds" : " hold") +
             " codes (states, triggers), which a filter would change: it stays as it is.";
  if (!none.isEmpty())
    words += QString(codes.isEmpty() ? "" : " ") + none.join(", ") + (none.size() == 1 ? " has" : " have") +
             " no filter in this processor: the value does not apply there.";
  why.caption = "Filter Settings";
  why.text = words.toStdString();
  why.icon = platform::BoxIcon::Warning;
  ShowCommonValues();
  return false;
}

// Takes the name from the label on screen, so that messages use the same words as the dialog,
// including the change between time constant and frequency. Without such a label the name is
// empty.
QString TFilterDlgClient::FieldName(int id) const {
  auto* label = findChild<QLabel*>(QString::number(id));
  return label ? label->text() : QString();
}

void TFilterDlgClient::Say(platform::BoxRequest const& why) {
  if (why.text.empty()) return;
  MSWindow owner(this);
  syscore::ShowBox(why, &owner);
}

// Tells whether a new cut-off would leave no pass band on one of the rows; true means refused,
// with the reason in why. It changes no filter and is called before SetOnRows, so a single
// conflicting row stops the change for the whole selection. hz is in Hz even where the box shows a
// time constant.
bool TFilterDlgClient::CrossesOtherCut(std::vector<int> const& rows, bool lowCut, double hz,
                                       platform::BoxRequest& why) {
  const double half = m_rate * 0.5;
  // A side that is open, at 0 or from half the rate upwards, cannot cross the other one.
  if (hz <= 0 || (half > 0 && hz >= half)) return false;
  for (int row : rows) {
    FilterSignalBase const* f = Acting(m_proc->GetFilter(m_sensors[row]));
    if (!f) continue;
    const double other = lowCut ? f->GetLoPassFreq() : f->GetHiPassFreq();
    if (other <= 0 || (half > 0 && other >= half)) continue;  // that side is open
    // Equal cut-offs count as crossing: with a high cut-off of 15 Hz, a low one of 14 goes
    // through, while 15 and 30 are refused.
    if (lowCut ? hz < other : hz > other) continue;
    auto number = [this](double v) {
      return Q(m_platform ? m_platform->FloatToStrLoc(v, 2) : platform::FormatFixed(v, 2));
    };
    const QString field = FieldName(lowCut ? IDC_LOW_LABEL : IDC_HIGH_LABEL);
    const QString otherField = FieldName(lowCut ? IDC_HIGH_LABEL : IDC_LOW_LABEL);
    why.caption = "Filter Settings";
    why.text =
        (field + ": a cut-off of " + number(hz) + " Hz is not " + (lowCut ? "below" : "above") + " the " +
         otherField + " cut-off of " + number(other) + " Hz of " + Q(m_sensors[row]->GetName()) +
         ": no frequency would pass and the trace would be flat. Type " +
         (lowCut ? "a lower value" : "a higher value") + ", change " + otherField + " first, or " +
         Q(Msg("Open")) + ".")
            .toStdString();
    why.icon = platform::BoxIcon::Critical;
    ShowCommonValues();
    return true;
  }
  return false;
}

// Takes a typed text through parsing, the selection, the check against the other side and the
// writing, and stops at the first step that refuses. False tells the entry that the text was not
// taken in full. During the program's own updates there is nothing to apply, so it returns true.
bool TFilterDlgClient::CommitTyped(QString const& text, bool lowCut, platform::BoxRequest& why) {
  if (m_busy) return true;
  double hz = 0.0;
  if (!TypedCut(text, lowCut, hz, why)) return false;
  const QString field = FieldName(lowCut ? IDC_LOW_LABEL : IDC_HIGH_LABEL);
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) {
    // Nothing to apply it to: the text stays in its box until rows are chosen,
    // which then show their own values.
    (lowCut ? m_lowTyped : m_highTyped)->KeepWaiting();
    // The control that has the focus shows what the user is about to do. If it is the list or a
    // group box, false goes back with an empty request, so the text is kept without a message.
    QWidget* next = QApplication::focusWidget();
    // Said once already when the user now does what it asked (choosing rows).
    if (next &&
        (next == m_list || m_list->isAncestorOf(next) || next == m_eeg || next == m_poly || next == m_others))
      return false;
    why.caption = "Filter Settings";
    why.text = (field + ": no channel is selected, so \"" + text.trimmed() +
                "\" applies to none. Select the channels in the list (or tick their group) first, then type "
                "the value, or Cancel.")
                   .toStdString();
    why.icon = platform::BoxIcon::Warning;
    return false;
  }
  if (CrossesOtherCut(rows, lowCut, hz, why)) return false;
  // An open value passes acting as false: it is written to filters that exist, but neither creates
  // one nor switches one on.
  return SetOnRows(
      rows, hz > 0,
      [&](FilterSignalBase* f) {
        if (lowCut)
          f->SetHiPassFreq(hz);
        else
          f->SetLoPassFreq(hz);
      },
      field, why);
}

// Two routes share this method: with onSelection the text is a picked choice and is read
// leniently, without it the text is typed and goes through CommitTyped. With no row selected a
// picked choice has no effect.
void TFilterDlgClient::ApplyLowCut(QString const& text, bool onSelection) {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  platform::BoxRequest why;
  if (!onSelection) {
    if (!CommitTyped(text, true, why)) Say(why);
    return;
  }
  const double x = LeadingNumber(text);
  const double hz = x > 0 ? (m_proc->GetUseTC() ? TimeConstant(x) : x) : 0.0;
  if (CrossesOtherCut(rows, true, hz, why)) {
    Say(why);
    return;
  }
  if (!SetOnRows(
          rows, hz > 0, [hz](FilterSignalBase* f) { f->SetHiPassFreq(hz); }, FieldName(IDC_LOW_LABEL), why))
    Say(why);
}

void TFilterDlgClient::ApplyHighCut(QString const& text, bool onSelection) {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  platform::BoxRequest why;
  if (!onSelection) {
    if (!CommitTyped(text, false, why)) Say(why);
    return;
  }
  const double x = LeadingNumber(text);
  // The open choice is written as half the sampling rate, 128 Hz at a rate of 256, which the rows
  // display as open. The crossing check gets 0 for it instead, and x > 0 below keeps it from
  // creating a filter or switching one on.
  const double hz = x > 0 ? x : m_rate * 0.5;
  if (CrossesOtherCut(rows, false, x > 0 ? hz : 0.0, why)) {
    Say(why);
    return;
  }
  if (!SetOnRows(
          rows, x > 0, [hz](FilterSignalBase* f) { f->SetLoPassFreq(hz); }, FieldName(IDC_HIGH_LABEL), why))
    Say(why);
}

// Switching the notch on can create or enable a filter, as a cut-off does; switching it off
// touches just the filters that exist.
void TFilterDlgClient::ApplyNotch() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  const bool on = m_notch->currentIndex() > 0;
  platform::BoxRequest why;
  if (!SetOnRows(
          rows, on, [on](FilterSignalBase* f) { f->SetNotch(on); }, FieldName(IDC_NOTCH_LABEL), why))
    Say(why);
}

// Selects the first choice that begins with the text. Failing that, an editable box shows the text
// itself, while the notch box, which is not editable, goes blank; that is how "***" for differing
// rows looks there. setCurrentIndex does not raise activated, so nothing is applied.
void TFilterDlgClient::SetComboText(QComboBox* combo, QString const& text) {
  for (int i = 0; i < combo->count(); ++i) {
    if (combo->itemText(i).startsWith(text)) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  if (combo->isEditable())
    combo->setEditText(text);
  else
    combo->setCurrentIndex(-1);
}

// Brings the boxes in line with the selected rows. Each set collects the distinct values: one
// member is a value the rows share and is shown, more than one, such as 15 and 30 Hz, gives "***".
// With no row selected the boxes stay as they are.
void TFilterDlgClient::ShowCommonValues() {
  if (m_busy) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  std::set<double> lowPass, highPass;
  std::set<bool> notch;
  for (int row : rows) {
    FilterSignalBase const* f = Acting(m_proc->GetFilter(m_sensors[row]));
    lowPass.insert(f ? f->GetLoPassFreq() : 0.0);
    highPass.insert(f ? f->GetHiPassFreq() : 0.0);
    notch.insert(f && f->GetNotch());
  }
  const double half = m_rate * 0.5;
  // Two decimals in the user's notation, so that the text reads back as shown.
  auto value = [&](double v) {
    return (v > 0 && v < half) ? Q(m_platform ? m_platform->FloatToStrLoc(v, 2) : platform::FormatFixed(v, 2))
                               : Q(Msg("Open"));
  };
  m_busy = true;
  // The boxes show the chosen rows' values: a cut-off typed while none was
  // chosen is gone with the choice.
  SetComboText(m_highCut, lowPass.size() == 1 ? value(*lowPass.begin()) : QString("***"));
  // Tells the entry that its text now comes from the rows, so it has to follow the text being set;
  // a text that was still waiting is dropped here.
  m_highTyped->Shown();
  QString low = "***";
  if (highPass.size() == 1) {
    // The set holds Hz. The time constant replaces the text only for a cut-off inside the valid
    // range, so an open side keeps its word and 0 is never divided by.
    const double f = *highPass.begin();
    low = value(f);
    if (f > 0 && f < half && m_proc->GetUseTC())
      low = Q(m_platform ? m_platform->FloatToStrLoc(TimeConstant(f), 2)
                         : platform::FormatFixed(TimeConstant(f), 2));
  }
  SetComboText(m_lowCut, low);
  m_lowTyped->Shown();
  SetComboText(m_notch, notch.size() == 1 ? Q(Msg(*notch.begin() ? "ON" : "Off")) : QString("***"));
  m_busy = false;
}

// The types are gathered in row order, so entry i describes row i. The change of selection then
// brings the boxes up to date through the list's signals.
void TFilterDlgClient::SelectGroups() {
  std::vector<int> types;
  for (SensorType const* s : m_sensors) types.push_back(s->GetType());
  formkit::SelectRowsOfGroups(m_list, types, m_eeg->isChecked(), m_poly->isChecked(), m_others->isChecked());
}

// OK, Cancel, Escape and closing the window all end here. On OK the high cut-off is flushed first,
// and if it is refused the low one is not tried. A high cut-off already written stays in the
// filters while the dialog remains open, and a later Cancel still undoes it, because the backup is
// assigned over the whole processor.
void TFilterDlgClient::done(int result) {
  // OK with a typed cut-off the filters cannot take keeps the dialog open.
  if (result == QDialog::Accepted && (!m_highTyped->Flush() || !m_lowTyped->Flush())) return;
  if (result != QDialog::Accepted && m_proc && m_backup) *m_proc = *m_backup;
  PDialog::done(result);
}
