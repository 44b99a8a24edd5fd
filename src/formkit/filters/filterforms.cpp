/*
 * Builds and runs the side bar page on which the user views and changes the filters of the
 * selected sensors. The frame holds the widgets and handlers; the form around it holds the
 * recording and the processor and refreshes the widgets. A handler reads a value, sets it on the
 * filters of the selected rows while the processor's change flag is held, then has the form read
 * the filters back into the list and boxes. The list selection is the shared state that decides
 * what is shown and changed. The FIR form adds a filter length box, and a factory picks the form
 * by filter type.
 */
#include "formkit/filters/filterforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <list>
#include <map>
#include <optional>
#include <set>

#include "formkit/formkit.h"
#include "formkit/helpers/columnfit.h"
#include "formkit/helpers/numbertext.h"
#include "formkit/helpers/typedentry.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/filters/firfilter.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

constexpr char kSection[] = "TFrameFilter";
constexpr int kEnterKey = 13;

QString Msg(char const* key) { return QString::fromStdString(FormKitModule()->GetMsg2(kSection, key)); }

// The same word fills the combos and list cells and is compared with typed text, so the user can
// type what the page shows.
QString OffText() { return Msg("Off"); }

// Combo entries: two decimals; list columns: one.
QString ComboNumber(double hz) { return formkit::FixedText(hz, 5, 2); }
// A cut-off of 0.53 Hz therefore reads 0.5 in the list but 0.53 in its box.
QString ColumnNumber(double hz) { return formkit::FixedText(hz, 5, 1); }

// The pointer travels as a plain number, so a row or combo entry does not keep its sensor alive.
// Two entries compare equal exactly when they hold the same pointer.
QVariant SensorData(SensorType const* s) { return QVariant::fromValue(reinterpret_cast<quintptr>(s)); }

// The cut-offs a filter applies: none when it is switched off (the processor
// filters brain and polygraphic sensors only), whatever band it holds; a
// low-pass at or above half the rate filters nothing.
struct Band {
  // The names follow the filter type, not the size of the number: hi is the high-pass cut-off and
  // lo the low-pass one. A band from 0.5 to 70 Hz has hi 0.5 and lo 70; 0 means off.
  double hi = 0.0, lo = 0.0;
  bool notch = false;
};
Band ActingBand(FilterSignalBase const& filter) {
  if (!filter.GetSwitchedOn()) return {};
  const double lo = filter.GetLoPassFreq();
  // At a rate of 200 Hz a low-pass of 99 is kept, while 100 becomes 0. A negative high-pass also
  // becomes 0, so "off" has a single value that sets of cut-offs can compare.
  return {std::max(filter.GetHiPassFreq(), 0.0), lo > 0 && lo < filter.GetSR() / 2.0 ? lo : 0.0,
          filter.GetNotch()};
}

// A row's LF, HF and notch texts and on/off state from its filter.
void ShowFilterRow(QTreeWidgetItem* item, FilterSignalBase const& filter) {
  const Band band = ActingBand(filter);
  item->setText(TFrameFilter::kLF, band.hi > 0 ? ColumnNumber(band.hi) : OffText());
  item->setText(TFrameFilter::kHF, band.lo > 0 ? ColumnNumber(band.lo) : OffText());
  item->setText(TFrameFilter::kNotch, band.notch ? "Y" : "N");
  // The role stores GetEnable, whereas the texts above depend on GetSwitchedOn through ActingBand.
  item->setData(TFrameFilter::kSensor, TFrameFilter::kEnabledRole, filter.GetEnable());
}

// Shows the cut-off the chosen filters share: its entry, or its number typed
// in; empty when they differ. The combo is greyed when none of them filters.
void ShowCutOff(QComboBox* combo, std::set<double> const& values, bool acting) {
  const QSignalBlocker block(combo);
  combo->setEnabled(acting);
  // No value at all (nothing selected that filters) is handled like differing values: the box goes
  // blank.
  if (values.size() != 1) {
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    return;
  }
  const double value = *values.begin();
  // The lookup goes by text, so it must use the formatting PopulateFilterComboValues used for the
  // entries. A cut-off of 0 takes entry 0, which is always the word for off.
  const int entry = value > 0 ? combo->findText(ComboNumber(value)) : 0;
  if (entry >= 0) {
    combo->setCurrentIndex(entry);
  } else {
    // The index goes first: setting it rewrites the edit text, and would wipe the number if it
    // came second.
    combo->setCurrentIndex(-1);
    combo->setEditText(ComboNumber(value));
  }
}

// Only the first filter is looked at, and it stands for the whole processor. Null when there is no
// processor, no filter, or the first one is not a FIR filter.
FilterFIRSignal* FirstFIR(ProcFilterSensorsList const* filters) {
  if (!filters || filters->GetFilters().empty()) return nullptr;
  return dynamic_cast<FilterFIRSignal*>(filters->GetFilters().begin()->second.get());
}

// Holds a processor's change flag for a batch of changes; nothing without one.
class HoldFlag {
 public:
  // The optional stays empty without a processor, so handlers can create a hold before any null
  // check. Holds may nest: ApplyCutOff takes one and UpdateFilterValues takes another inside it.
  explicit HoldFlag(ProcFilterSensorsList* filters) {
    if (filters) m_pause.emplace(filters->m_mfProcBaseFlag, nullptr);
  }

 private:
  std::optional<PauseManagedFlag> m_pause;
};

}  // namespace

// ---------------------------------------------------------------------------

TFrameFilter::TFrameFilter(QWidget* owner) : QFrame(owner) {
  setObjectName("FrameFilter1");
  resize(233, 484);

  auto* groupLabel = new QLabel(Msg("Chn/Group"), this);
  cbFilterSensorGroupType = new QComboBox(this);
  cbFilterSensorGroupType->setObjectName("cbFilterSensorGroupType");
  cbFilterSensorGroupType->setMaxVisibleItems(15);

  auto* lfLabel = new QLabel(Msg("LF (High Pass)"), this);
  auto* hfLabel = new QLabel(Msg("HF (Low Pass)"), this);
  auto makeValueCombo = [this](char const* name) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(name);
    combo->setEditable(true);
    // Typed text must not become an entry: ChosenValue reads entry 0 as off and the others as the
    // processor's choices.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(15);
    combo->setMinimumWidth(73);
    return combo;
  };
  cbFilterHighPassFreq = makeValueCombo("cbFilterHighPassFreq");
  cbFilterLowPassFreq = makeValueCombo("cbFilterLowPassFreq");
  // A typed cut-off applies on Return and on leaving the box.
  m_highTyped =
      new formkit::TypedEntry(cbFilterHighPassFreq, [this](QString const& text, platform::BoxRequest& why) {
        return CommitTyped(cbFilterHighPassFreq, text, why);
      });
  m_lowTyped =
      new formkit::TypedEntry(cbFilterLowPassFreq, [this](QString const& text, platform::BoxRequest& why) {
        return CommitTyped(cbFilterLowPassFreq, text, why);
      });

  cbNotch = new QCheckBox(Msg("Notch"), this);
  cbNotch->setObjectName("cbNotch");
  lbExtraLabel = new QLabel("XYZ", this);
  lbExtraLabel->setObjectName("lbExtraLabel");
  lbExtraLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The label and its combo stay hidden unless TFormFilterFIR::Populate finds a FIR filter and
  // shows them.
  lbExtraLabel->hide();
  cbExtra = new QComboBox(this);
  cbExtra->setObjectName("cbExtra");
  cbExtra->setMaxVisibleItems(15);
  cbExtra->hide();

  lvFilterSensors = new QTreeWidget(this);
  lvFilterSensors->setObjectName("lvFilterSensors");
  lvFilterSensors->setRootIsDecorated(false);
  lvFilterSensors->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvFilterSensors->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvFilterSensors->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The labels stand in the order of the column constants kSensor, kType, kLF, kHF and kNotch,
  // which address the cells elsewhere; change both together.
  lvFilterSensors->setHeaderLabels({Msg("Sensor"), Msg("Type"), Msg("LF"), Msg("HF"), Msg("Notch")});
  lvFilterSensors->headerItem()->setTextAlignment(kLF, Qt::AlignRight);
  lvFilterSensors->headerItem()->setTextAlignment(kHF, Qt::AlignRight);
  lvFilterSensors->headerItem()->setTextAlignment(kNotch, Qt::AlignHCenter);
  formkit::FitColumnsToText(lvFilterSensors);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->addWidget(groupLabel, 0, 0);
  grid->addWidget(cbFilterSensorGroupType, 0, 1, 1, 3);
  grid->addWidget(lfLabel, 1, 0, 1, 2);
  grid->addWidget(hfLabel, 1, 2, 1, 2);
  grid->addWidget(cbFilterHighPassFreq, 2, 0);
  grid->addWidget(new QLabel("Hz", this), 2, 1);
  grid->addWidget(cbFilterLowPassFreq, 2, 2);
  grid->addWidget(new QLabel("Hz", this), 2, 3);
  grid->addWidget(cbNotch, 3, 0);
  grid->addWidget(lbExtraLabel, 3, 1);
  grid->addWidget(cbExtra, 3, 2, 1, 2);
  grid->addWidget(lvFilterSensors, 4, 0, 1, 4);
  grid->setRowStretch(4, 1);

  setTabOrder(cbFilterSensorGroupType, cbFilterHighPassFreq);
  setTabOrder(cbFilterHighPassFreq, lvFilterSensors);
  setTabOrder(lvFilterSensors, cbFilterLowPassFreq);
  setTabOrder(cbFilterLowPassFreq, cbNotch);
  setTabOrder(cbNotch, cbExtra);

  // Only what the user does reaches the handlers: activated is not emitted
  // when the page sets a combo itself.
  connect(cbFilterSensorGroupType, &QComboBox::activated, this, [this] { cbFilterSensorGroupTypeChange(); });
  connect(cbFilterHighPassFreq, &QComboBox::activated, this, [this] { cbFilterHighPassFreqCloseUp(); });
  connect(cbFilterLowPassFreq, &QComboBox::activated, this, [this] { cbFilterLowPassFreqCloseUp(); });
  connect(cbExtra, &QComboBox::activated, this, [this] { cbExtraChange(); });
  connect(cbNotch, &QCheckBox::clicked, this, [this] { cbNotchClick(); });
  connect(lvFilterSensors, &QTreeWidget::itemSelectionChanged, this, [this] { lvFilterSensorsSelectItem(); });
}

TFrameFilter::~TFrameFilter() = default;

// Works only while the frame is a direct child of the form. With another parent the result is
// null, and the refresh methods and cbExtraChange do nothing.
TFormFilter* TFrameFilter::OwningForm() const { return dynamic_cast<TFormFilter*>(parentWidget()); }

SensorType const* TFrameFilter::RowSensor(QTreeWidgetItem const* item) {
  // Reads back the number SensorData stored under the user role of the sensor column; a null item
  // gives a null sensor.
  return item ? reinterpret_cast<SensorType const*>(item->data(kSensor, Qt::UserRole).value<quintptr>())
              : nullptr;
}

std::vector<SensorType const*> TFrameFilter::SelectedSensors() const {
  std::vector<SensorType const*> out;
  for (int i = 0; i < lvFilterSensors->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvFilterSensors->topLevelItem(i);
    if (item->isSelected()) out.push_back(RowSensor(item));
  }
  return out;
}

void TFrameFilter::Populate(FileInfo* recording, ProcFilterSensorsList* filters) {
  m_recording = recording;
  m_filters = filters;
  // The list comes first because the group combo is derived from its selection. Filling the value
  // combos discards what they showed, so UpdateSensorControls has to follow, as it does in
  // FormCreate.
  FillListSensors();
  UpdateListSensGroupType();
  PopulateFilterComboValues();
}

void TFrameFilter::FillListSensors() {
  // Must be read before the clear below. A later refill finds rows here and leaves the new ones
  // unselected, since clearing the list also drops the old selection.
  const bool wasEmpty = lvFilterSensors->topLevelItemCount() == 0;
  // Without the block, each row selected during the fill would run lvFilterSensorsSelectItem on a
  // half-filled list.
  const QSignalBlocker block(lvFilterSensors);
  lvFilterSensors->clear();
  lvFilterSensors->setEnabled(false);
  if (m_filters) {
    for (auto const& [sensor, filter] : m_filters->GetFilters()) {
      auto* item = new QTreeWidgetItem(lvFilterSensors);
      item->setText(kSensor, QString::fromStdString(sensor->GetName()));
      item->setData(kSensor, Qt::UserRole, SensorData(sensor));
      item->setText(kType, QString::fromStdString(sensor->GetTypeString()));
      item->setTextAlignment(kLF, Qt::AlignRight | Qt::AlignVCenter);
      item->setTextAlignment(kHF, Qt::AlignRight | Qt::AlignVCenter);
      item->setTextAlignment(kNotch, Qt::AlignHCenter | Qt::AlignVCenter);
      // An entry without a filter still gets its row, with name and type but empty filter cells.
      if (filter) ShowFilterRow(item, *filter);
      // The first fill of a page starts with every sensor selected.
      if (wasEmpty) item->setSelected(true);
    }
  }
  lvFilterSensors->setEnabled(true);
}

void TFrameFilter::PopulateFilterComboValues() {
  auto fill = [](QComboBox* combo, ProcFilterSensorsList::ChoiceList const* choices) {
    const QSignalBlocker block(combo);
    combo->clear();
    // Off has to stay at index 0: ShowCutOff and ChosenValue both rely on it. Without a processor
    // it is the only entry.
    combo->addItem(OffText());
    if (choices)
      for (auto const& choice : *choices) combo->addItem(ComboNumber(choice.second));
  };
  fill(cbFilterLowPassFreq, m_filters ? &m_filters->GetLoPassChoices() : nullptr);
  fill(cbFilterHighPassFreq, m_filters ? &m_filters->GetHiPassChoices() : nullptr);
}

void TFrameFilter::UpdateListSensGroupType() {
  if (!cbFilterSensorGroupType) return;
  std::map<int, size_t> selectedPerType;
  std::vector<SensorType const*> selected = SelectedSensors();
  for (SensorType const* s : selected) ++selectedPerType[s->GetType()];
  // Null unless exactly one row is selected, so the comparison with the entries below can match at
  // most one sensor.
  SensorType const* single = selected.size() == 1 ? selected.front() : nullptr;

  std::set<int> codes;
  size_t total = 0;
  if (m_filters) {
    for (auto const& entry : m_filters->GetFilters()) codes.insert(entry.first->GetType());
    total = m_filters->GetFilters().size();
  }

  // The combo is laid out as "All Types", then one entry a type in code order, then one a sensor.
  // With 2 types and 5 sensors, index 0 is all, 1 and 2 are types, and 3 to 7 are sensors.
  // cbFilterSensorGroupTypeChange decodes the index by this layout.
  const QSignalBlocker block(cbFilterSensorGroupType);
  cbFilterSensorGroupType->clear();
  cbFilterSensorGroupType->addItem(Msg("All Types"));
  int show = -1;
  int position = 1;
  TraceInfoType const* trace = m_recording ? m_recording->GetTIT() : nullptr;
  for (int code : codes) {
    // A type's entry names the selection only when it holds every sensor of
    // that type the trace has.
    if (selectedPerType.size() == 1 && selectedPerType.begin()->first == code && trace) {
      std::list<SensorType const*> ofType;
      trace->GetSensorsListOfType(ofType, code, Sensor::All);
      if (ofType.size() == selectedPerType.begin()->second) show = position;
    }
    cbFilterSensorGroupType->addItem(QString::fromStdString(SensorType::GetTypeStringFromCode(code)), code);
    ++position;
  }
  if (m_filters) {
    for (auto const& entry : m_filters->GetFilters()) {
      // Overrides a type match from the loop above: a selected sensor that is the only one of its
      // type is shown by its own name.
      if (entry.first == single) show = cbFilterSensorGroupType->count();
      cbFilterSensorGroupType->addItem(QString::fromStdString(entry.first->GetName()),
                                       SensorData(entry.first));
    }
  }
  // A full selection wins over both other matches. The check on total keeps an empty list from
  // showing "All Types"; a selection that fits no entry leaves the combo blank.
  cbFilterSensorGroupType->setCurrentIndex(total > 0 && selected.size() == total ? 0 : show);
}

// Sets the selection without running the selection handler, so the caller must refresh the
// controls itself. List rows beyond the end of the vector are deselected.
void TFrameFilter::SelectRows(std::vector<bool> const& rows) {
  {
    const QSignalBlocker block(lvFilterSensors);
    for (int i = 0; i < lvFilterSensors->topLevelItemCount(); ++i)
      lvFilterSensors->topLevelItem(i)->setSelected(i < static_cast<int>(rows.size()) && rows[i]);
  }
  lvFilterSensors->viewport()->update();
}

void TFrameFilter::cbFilterSensorGroupTypeChange() {
  const int k = cbFilterSensorGroupType->currentIndex();
  if (k < 0 || !m_filters) return;
  std::set<int> codes;
  for (auto const& entry : m_filters->GetFilters()) codes.insert(entry.first->GetType());
  // The number of types marks where the sensor entries start, and so whether an entry's data is a
  // type code or a sensor pointer.
  const int types = static_cast<int>(codes.size());
  const QVariant data = cbFilterSensorGroupType->itemData(k);
  std::vector<bool> rows(lvFilterSensors->topLevelItemCount());
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    SensorType const* s = RowSensor(lvFilterSensors->topLevelItem(i));
    if (k == 0)
      rows[i] = true;
    else if (k <= types)
      rows[i] = s && s->GetType() == data.toInt();
    else
      rows[i] = SensorData(s) == data;
  }
  SelectRows(rows);
  UpdateSensorControls();
  // Rebuilding the combo can change the entry shown. If the chosen type covers all the rows, it
  // ends on "All Types", just as if the rows had been picked by hand.
  UpdateListSensGroupType();
}

void TFrameFilter::lvFilterSensorsSelectItem() {
  UpdateListSensGroupType();
  UpdateSensorControls();
}

// Reads the number back from the entry's text, so the value applied has the two decimals shown and
// ShowCutOff finds the same entry again. Index 0, or no entry, gives 0.
bool TFrameFilter::ChosenValue(QComboBox* combo, double& value) {
  const int index = combo->currentIndex();
  if (index <= 0) {
    value = 0.0;
    return true;
  }
  if (formkit::ParseNumber(combo->itemText(index), value)) return true;
  formkit::ShowNotANumber(this, combo->itemText(index));
  return false;
}

bool TFrameFilter::TypedValue(QComboBox* combo, QString const& typed, double& value,
                              platform::BoxRequest& why) {
  const bool high = combo == cbFilterHighPassFreq;
  const QString field = Msg(high ? "LF (High Pass)" : "HF (Low Pass)");
  const QString text = typed.trimmed();
  if (text.compare(OffText(), Qt::CaseInsensitive) == 0) {
    value = 0.0;
    return true;
  }
  // Filled in ahead for either refusal below; callers read it only when the result is false.
  why.caption = FormKitModule()->GetMsg2("Global", "Error");
  why.icon = platform::BoxIcon::Critical;
  double number = 0.0;
  if (!formkit::ParseNumber(text, number)) {
    why.text = (field + ": \"" + text + "\" " +
                QString::fromStdString(FormKitModule()->GetMsg2("Global", "is not a valid number")) +
                ". Type a frequency in Hz, or " + OffText() + ".")
                   .toStdString();
    ShowCutOffInForce(combo);
    return false;
  }
  // The cut-off the selected filters can take: above 0, below half the
  // lowest of their rates (the highest frequency their samples hold).
  double half = 0.0;
  // With selected rates of 500 and 200 Hz, half ends as 100: a typed 100 is refused and 99.9
  // passes. If no selected sensor has a filter with a rate, half stays 0 and there is no upper
  // limit.
  if (m_filters)
    for (SensorType const* s : SelectedSensors())
      if (FilterSignalBase const* filter = m_filters->GetFilter(s))
        if (filter->GetSR() > 0 && (half == 0.0 || filter->GetSR() / 2.0 < half))
          half = filter->GetSR() / 2.0;
  // Stays empty when the number is acceptable. A typed 0 passes and means the same as the word for
  // off.
  QString words;
  if (number < 0)
    words = field + ": the cut-off " + text + " Hz is below 0 Hz. Type a frequency above 0 Hz, or " +
            OffText() + ".";
  else if (half > 0 && number >= half)
    words = field + ": the cut-off " + text + " Hz is not below half the sampling rate (" +
            formkit::GeneralText(half) +
            " Hz), the highest frequency the samples hold. Type a lower frequency, or " + OffText() + ".";
  if (words.isEmpty()) {
    value = number;
    return true;
  }
  why.text = words.toStdString();
  ShowCutOffInForce(combo);
  return false;
}

// The common path for typed text, used by both TypedEntry callbacks and by EnterReleased. On false
// no filter has been touched and the reason is in `why`, which the caller has to show.
bool TFrameFilter::CommitTyped(QComboBox* combo, QString const& typed, platform::BoxRequest& why) {
  double value = 0.0;
  if (!TypedValue(combo, typed, value, why)) return false;
  ApplyCutOff(value, combo == cbFilterHighPassFreq);
  return true;
}

void TFrameFilter::EnterReleased(QComboBox* combo) {
  platform::BoxRequest why;
  if (CommitTyped(combo, combo->currentText(), why)) return;
  MSWindow window(this);
  syscore::ShowBox(why, &window);
}

// Called once the form has written both boxes, so that each TypedEntry learns that the text now
// comes from the page.
void TFrameFilter::CutOffsShown() {
  m_highTyped->Shown();
  m_lowTyped->Shown();
}

void TFrameFilter::ShowCutOffInForce(QComboBox* combo) {
  const bool high = combo == cbFilterHighPassFreq;
  std::set<double> values;
  bool open = false;
  if (m_filters)
    for (SensorType const* s : SelectedSensors())
      // Rows the processor does not filter show no band, as in the list.
      if (FilterSignalBase const* filter = m_filters->GetFilter(s); filter && filter->GetSwitchedOn()) {
        const double hz = high ? filter->GetHiPassFreq() : filter->GetLoPassFreq();
        // As the list shows it: a low-pass at or above half the rate is off.
        if (hz <= 0 || (!high && hz >= filter->GetSR() / 2.0))
          open = true;
        else
          values.insert(hz);
      }
  // Counts the distinct states, with off as one of them. Two filters at 70 Hz give one state and
  // the box shows the number; one at 70 and one off give two, and the box goes blank.
  const QSignalBlocker block(combo);
  if (values.size() + (open ? 1 : 0) != 1)
    combo->setEditText(QString());  // mixed, or nothing selected
  else
    combo->setEditText(open ? OffText() : ComboNumber(*values.begin()));
  (high ? m_highTyped : m_lowTyped)->Shown();
}

void TFrameFilter::ApplyCutOff(double value, bool highPass) {
  if (!m_filters) return;
  // Spans the whole loop and the refresh, so the batch is made under one hold.
  HoldFlag hold(m_filters);
  for (SensorType const* s : SelectedSensors()) {
    FilterSignalBase* filter = m_filters->GetFilter(s);
    // A switched-off filter keeps no band that it would never apply.
    if (!filter || !filter->GetSwitchedOn()) continue;
    if (highPass)
      filter->SetHiPassFreq(value);
    else
      filter->SetLoPassFreq(value);
  }
  // The page is refreshed from the filters rather than from the value passed in, so it shows what
  // they actually hold.
  UpdateFilterValues();
}

void TFrameFilter::cbFilterHighPassFreqCloseUp() {
  double value = 0.0;
  if (ChosenValue(cbFilterHighPassFreq, value)) ApplyCutOff(value, true);
}

void TFrameFilter::cbFilterHighPassFreqKeyUp(int key) {
  if (key == kEnterKey) EnterReleased(cbFilterHighPassFreq);
}

void TFrameFilter::cbFilterLowPassFreqCloseUp() {
  double value = 0.0;
  if (ChosenValue(cbFilterLowPassFreq, value)) ApplyCutOff(value, false);
}

void TFrameFilter::cbFilterLowPassFreqKeyUp(int key) {
  if (key == kEnterKey) EnterReleased(cbFilterLowPassFreq);
}

void TFrameFilter::cbNotchClick() {
  // A click on the greyed (mixed) box sets the notch on every selected sensor.
  const bool on = cbNotch->checkState() != Qt::Unchecked;
  // The box leaves its mixed state before the filters change. Setting it from code does not emit
  // clicked, so the handler is not entered again, and UpdateFilterValues then sets it once more
  // from the filters.
  cbNotch->setTristate(false);
  cbNotch->setChecked(on);
  if (!m_filters) return;
  HoldFlag hold(m_filters);
  for (SensorType const* s : SelectedSensors())
    if (FilterSignalBase* filter = m_filters->GetFilter(s); filter && filter->GetSwitchedOn())
      filter->SetNotch(on);
  UpdateFilterValues();
}

void TFrameFilter::cbExtraChange() {
  TFormFilter* form = OwningForm();
  if (!form) return;
  // ExtraChanged changes the filters without a hold of its own, so it is taken here.
  HoldFlag hold(m_filters);
  form->ExtraChanged();
}

void TFrameFilter::UpdateSensorControls() {
  TFormFilter* form = OwningForm();
  if (!form) return;
  HoldFlag hold(m_filters);
  form->UpdateSensorControls();
}

void TFrameFilter::UpdateFilterValues() {
  TFormFilter* form = OwningForm();
  if (!form) return;
  HoldFlag hold(m_filters);
  form->UpdateFilterValues();
}

// ---------------------------------------------------------------------------

TFormFilter::TFormFilter(QWidget* parent, FileInfo* recording, ProcFilterSensorsList* filters,
                         char const* name)
    : TFormSideBarBase(parent),
      m_recording(recording),
      m_filters(filters),
      m_listener(this, "Filter", filters ? &filters->m_mfProcBaseFlag : nullptr) {
  setObjectName(name);
  setWindowTitle(name);
  resize(235, 366);
  // The form must be the frame's direct parent, because OwningForm finds it through parentWidget.
  FrameFilter1 = new TFrameFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FrameFilter1);
}

TFormFilter::~TFormFilter() = default;

// Called from the constructors of the derived forms rather than from the base constructor, where a
// call would still reach the base versions and the FIR form would come up without its lengths.
void TFormFilter::FormCreate() {
  Populate();
  UpdateSensorControls();
}

void TFormFilter::Populate() { FrameFilter1->Populate(m_recording, m_filters); }

void TFormFilter::UpdateSensorControls() {
  std::set<bool> notches;
  std::set<double> highs, lows;
  if (m_filters)
    for (SensorType const* s : FrameFilter1->SelectedSensors())
      if (FilterSignalBase* filter = m_filters->GetFilter(s); filter && filter->GetSwitchedOn()) {
        // Comparing acting bands lets filters agree that hold different numbers with the same
        // effect: at 200 Hz, a low-pass of 100 and one of 0 both count as off.
        const Band band = ActingBand(*filter);
        notches.insert(band.notch);
        highs.insert(band.hi);
        lows.insert(band.lo);
      }
  // Only filters that act are shown and changed from here.
  const bool acting = !highs.empty();
  ShowCutOff(FrameFilter1->cbFilterHighPassFreq, highs, acting);
  ShowCutOff(FrameFilter1->cbFilterLowPassFreq, lows, acting);
  FrameFilter1->CutOffsShown();
  QCheckBox* box = FrameFilter1->cbNotch;
  const QSignalBlocker block(box);
  box->setEnabled(acting);
  // The set holds at most true and false, so its size tells agreement (1) from a mix (2) or from
  // no acting filter (0).
  if (notches.size() == 1) {
    box->setTristate(false);
    box->setChecked(*notches.begin());
  } else {
    // Mixed, or nothing selected: greyed.
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
  }
}

// Refreshes every row, not just the selected ones. The closing call names the base version, so the
// FIR form's own one does not run from here; that form updates its length box separately.
void TFormFilter::UpdateFilterValues() {
  QTreeWidget* list = FrameFilter1->lvFilterSensors;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    FilterSignalBase* filter = m_filters ? m_filters->GetFilter(TFrameFilter::RowSensor(item)) : nullptr;
    if (filter) ShowFilterRow(item, *filter);
  }
  // The boxes above the list follow a change made elsewhere (the toolbar).
  TFormFilter::UpdateSensorControls();
}

TFormFilterFFT::TFormFilterFFT(QWidget* parent, FileInfo* recording, ProcFilterSensorsList* filters)
    : TFormFilter(parent, recording, filters, "FormFilterFFT") {
  FormCreate();
}

TFormFilterFFT::~TFormFilterFFT() = default;

TFormFilterIIR::TFormFilterIIR(QWidget* parent, FileInfo* recording, ProcFilterSensorsList* filters)
    : TFormFilter(parent, recording, filters, "FormFilterIIR") {
  FormCreate();
}

TFormFilterIIR::~TFormFilterIIR() = default;

TFormFilterFIR::TFormFilterFIR(QWidget* parent, FileInfo* recording, ProcFilterSensorsList* filters)
    : TFormFilter(parent, recording, filters, "FormFilterFIR") {
  FormCreate();
}

TFormFilterFIR::~TFormFilterFIR() = default;

void TFormFilterFIR::Populate() {
  // The base part fills the list and cut-off boxes, which every form needs, before the early
  // return for processors without a FIR filter.
  TFormFilter::Populate();
  FilterFIRSignal* fir = FirstFIR(m_filters);
  if (!fir) return;
  TFrameFilter* frame = FrameFilter1;
  frame->lbExtraLabel->setText(QString::fromStdString(FormKitModule()->GetMsg2(kSection, "Length")));
  frame->lbExtraLabel->show();
  frame->cbExtra->show();
  const QSignalBlocker block(frame->cbExtra);
  frame->cbExtra->clear();
  // The recording's rate takes precedence; the first filter's rate serves only when there is no
  // recording.
  const unsigned rate = m_recording ? m_recording->GetSR() : fir->GetSR();
  // The 64-bit factor keeps the product from wrapping in unsigned arithmetic. A rate of 0 gives 0
  // and leaves the box without entries.
  const long long n = 10LL * rate;
  if (n >= 6) {
    // Entry k stands for the odd length 2k + 11, up to 20 x rate - 1.
    QStringList lengths;
    lengths.reserve(static_cast<qsizetype>(n - 5));
    // At 200 Hz n is 2000, so i runs from 5 to 1999 and gives 1995 lengths, from 11 to 3999.
    for (long long i = 5; i < n; ++i) lengths.append(QString::number(2 * i + 1));
    frame->cbExtra->addItems(lengths);
  }
  ShowLength(false);
}

void TFormFilterFIR::ShowLength(bool onlyWhenDifferent) {
  FilterFIRSignal* fir = FirstFIR(m_filters);
  if (!fir) return;
  QComboBox* combo = FrameFilter1->cbExtra;
  // The inverse of the entry rule: length 101 gives 50 - 5 = 45, and entry 45 is 2 x 45 + 11 =
  // 101. The cast to a signed type comes before the subtraction, so a length below 10 gives a
  // negative index and a blank box instead of a huge number.
  const long long index = static_cast<long long>(fir->GetFIRLength() / 2) - 5;
  const QSignalBlocker block(combo);
  if (index < 0 || index >= combo->count())
    combo->setCurrentIndex(-1);
  else if (!onlyWhenDifferent || combo->currentIndex() != index)
    combo->setCurrentIndex(static_cast<int>(index));
}

// Unlike the cut-offs and the notch, the length goes to every FIR filter of the processor,
// whatever rows are selected.
void TFormFilterFIR::ExtraChanged() {
  const int index = FrameFilter1->cbExtra->currentIndex();
  if (index < 0 || !m_filters) return;
  const unsigned long long length = 2ULL * static_cast<unsigned>(index) + 11;
  for (auto const& entry : m_filters->GetFilters())
    if (auto* fir = dynamic_cast<FilterFIRSignal*>(entry.second.get())) fir->SetFIRLength(length);
}

void TFormFilterFIR::UpdateSensorControls() {
  TFormFilter::UpdateSensorControls();
  ShowLength(false);
}

void TFormFilterFIR::UpdateFilterValues() {
  TFormFilter::UpdateFilterValues();
  // Passing true leaves the combo alone when it already shows the right length.
  ShowLength(true);
}

namespace formkit {

std::unique_ptr<TFormFilter> CreateFilterForm(QWidget* parent, FileInfo* recording,
                                              ProcFilterSensorsList* filters) {
  // Without a processor the kind falls back to Recursive, which gives the IIR form with an empty
  // list. Any kind other than FIR and FFT ends there too, so a form is always returned.
  const Filter::enType kind = filters ? filters->GetFilterType() : Filter::Recursive;
  if (kind == Filter::FIR) return std::make_unique<TFormFilterFIR>(parent, recording, filters);
  if (kind == Filter::FFT) return std::make_unique<TFormFilterFFT>(parent, recording, filters);
  return std::make_unique<TFormFilterIIR>(parent, recording, filters);
}

}  // namespace formkit
