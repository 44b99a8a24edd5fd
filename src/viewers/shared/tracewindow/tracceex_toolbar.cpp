// The toolbar of the trace-window base: channel and sensitivity selectors and
// the filter controls of the selected channel (or of every channel of the
// selected type).
#include <QWidgetAction>
#include <cmath>
#include <list>
#include <numbers>
#include <set>
#include <string>

#include "syscore/platformobject.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/sensitivity.h"
#include "tracecore/recording/sensorcodes.h"
#include "tracecore/recording/traceinfo.h"
#include "viewers/shared/tracewindow/tracceex.h"
#include "widgets/panekit/combobox.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

constexpr int kBmpFilterUp = 2061;
constexpr int kBmpFilterDown = 2060;
constexpr int kBmpNotch = 2254;
// Marks a value that differs between the channels a control stands for.
constexpr double kMixed = -1.0;
// Row text of a selector whose channels disagree. FillFilterCombo adds it for a negative cut-off,
// UpdateChnInfoBar for differing sensitivities.
constexpr char kMixedText[] = "****";

// The filter of a sensor the processor filters (brain and polygraphic kinds)
// and whose samples it can change; null for a switched-off one, which changes
// nothing whatever band it holds, and for the average reference and the global
// field power of a recording without a brain-signal sensor: computed from
// none, they are zeros, and a band set on them filters nothing a user sees.
FilterSignalBase* Acting(ProcFilterSensorsList* filters, EEGTraceInfoType const* trace,
                         SensorType const* sensor) {
  // A null processor or sensor gives null here, so callers may pass a channel's sensor without
  // testing it first.
  FilterSignalBase* filter = filters && sensor ? filters->GetFilter(sensor) : nullptr;
  if (!filter || !filter->GetSwitchedOn()) return nullptr;
  if (trace && (sensor == trace->GetSensorAR() || sensor == trace->GetSensorGFP())) {
    std::list<SensorType const*> brain;
    // The list of physical EEG sensors is built just for the two computed sensors; any other
    // sensor skips this search.
    trace->GetSensorsListOfType(brain, tracecore::TypeCode::EEG, Sensor::Physical);
    if (brain.empty()) return nullptr;
  }
  return filter;
}

// Acting accepts the null this gives without a file and then leaves out its test for the computed
// sensors.
EEGTraceInfoType const* TraceOf(EEGFileInfoType* file) { return file ? file->GetTIT() : nullptr; }

}  // namespace

// The action has no parent, so the caller owns it; CreateGadgets hands it to an entry of
// m_Gadgets3.
QAction* TracceEx::NewSeparator() {
  auto* action = new QAction();
  action->setSeparator(true);
  return action;
}

// QWidgetAction takes ownership of its default widget, so the control is deleted together with the
// holder.
QAction* TracceEx::NewHolder(QWidget* control) {
  auto* action = new QWidgetAction(nullptr);
  action->setDefaultWidget(control);
  return action;
}

// Without a module the key itself becomes the label, so the controls can still be told apart.
std::string TracceEx::FilterText(char const* key) const {
  return GetModule() ? GetModule()->GetMsg2("Filter", key) : std::string(key);
}

// The null test matters because the filter combos are created only when there is a filter
// processor. An id that belongs to no existing combo gives null.
PComboBoxEx* TracceEx::GetControl(int id) const {
  for (PComboBoxEx* combo : {m_pCbSens, m_pCbHiPass1, m_pCbLoPass1, m_pCbHiPass2, m_pCbLoPass2, m_pCbFilter,
                             m_pCbChannel, m_pCbMontage})
    if (combo && combo->GetId() == id) return combo;
  return nullptr;
}

// Fills m_Gadgets3 by position: 0 to 5 hold the channel and sensitivity selectors, 6 to 16 the
// first filter group, 17 to 22 the second. UpdateChnInfoBar shows and hides 17 to 22 by these same
// numbers, so renumbering here has to be repeated there.
void TracceEx::CreateGadgets() {
  TracceBase::CreateGadgets();
  auto text = [](char const* label, unsigned chars) {
    return new PTextGadget(0, PTextGadget::None, PTextGadget::Right, chars, label);
  };
  auto combo = [this](int id, int width, int height) { return new PComboBoxEx(this, id, width, height); };
  // Wide enough for "All Types" in the desktop's font.
  m_pCbChannel = combo(IDC_CB_CHANNEL, 90, 300);
  m_pCbSens = combo(IDC_CB_SENS, 85, 500);
  m_Gadgets3[0].reset(text("Chn/Group", 5));
  m_Gadgets3[1].reset(NewHolder(m_pCbChannel));
  m_Gadgets3[2].reset(NewSeparator());
  const std::string sens = GetModule() ? GetModule()->GetMsg2("Toolbar", "Sensitivity") : "Sensitivity";
  m_Gadgets3[3].reset(text(sens.c_str(), 3));
  m_Gadgets3[4].reset(NewHolder(m_pCbSens));
  m_Gadgets3[5].reset(NewSeparator());
  // Without a processor the toolbar ends after entry 5, and the filter controls are not created.
  // Code that touches them has to allow for that.
  if (!m_pFilterProc) return;
  const bool tc = m_pFilterProc->GetUseTC();
  m_pCbFilter = combo(IDC_CB_FILTER, 150, 300);
  m_pCbHiPass1 = combo(CM_HIPASS1, 75, 300);
  m_pCbLoPass1 = combo(CM_LOPASS1, 75, 300);
  m_pCbHiPass2 = combo(CM_HIPASS2, 75, 300);
  m_pCbLoPass2 = combo(CM_LOPASS2, 75, 300);
  m_pBtnOnOff = new PUpDownButtonGadget(GetModule(), DPI_AWARE_BMP_ID(kBmpFilterUp),
                                        DPI_AWARE_BMP_ID(kBmpFilterDown), CM_FILTER_ONOFF);
  m_pBtnOnOff->setText(QString::fromStdString(FilterText("Filter")));
  m_pBtnNotch1 = new PButtonGadget(GetModule(), DPI_AWARE_BMP_ID(kBmpNotch), CM_NOTCH1);
  m_pBtnNotch1->setText(QStringLiteral("Notch"));
  m_pBtnNotch2 = new PButtonGadget(GetModule(), DPI_AWARE_BMP_ID(kBmpNotch), CM_NOTCH2);
  m_pBtnNotch2->setText(QStringLiteral("Notch"));
  m_pTxtHi1 = text(FilterText(tc ? "TC1" : "LF1").c_str(), 2);
  // The labels of the second group start empty; UpdateChnInfoBar writes them when a bipolar
  // channel is selected.
  m_pTxtHi2 = text("", 2);
  m_pTxtLo2 = text("", 2);
  m_Gadgets3[6].reset(text("Filter", 3));
  m_Gadgets3[7].reset(NewHolder(m_pCbFilter));
  m_Gadgets3[8].reset(NewSeparator());
  m_Gadgets3[9].reset(m_pBtnOnOff);
  m_Gadgets3[10].reset(NewSeparator());
  m_Gadgets3[11].reset(m_pTxtHi1);
  m_Gadgets3[12].reset(NewHolder(m_pCbHiPass1));
  m_Gadgets3[13].reset(text(FilterText("HF1").c_str(), 2));
  m_Gadgets3[14].reset(NewHolder(m_pCbLoPass1));
  m_Gadgets3[15].reset(m_pBtnNotch1);
  m_Gadgets3[16].reset(NewSeparator());
  m_Gadgets3[17].reset(m_pTxtHi2);
  m_Gadgets3[18].reset(NewHolder(m_pCbHiPass2));
  m_Gadgets3[19].reset(m_pTxtLo2);
  m_Gadgets3[20].reset(NewHolder(m_pCbLoPass2));
  m_Gadgets3[21].reset(m_pBtnNotch2);
  m_Gadgets3[22].reset(NewSeparator());
  // The second group shows only for a bipolar channel.
  for (int key : {17, 18, 19, 20, 21, 22}) m_Gadgets3[key]->setVisible(false);
}

// Yields the sensors the first filter group stands for: the positive sensor of the selected
// channel, or else every signal of the selected type, where -1 means all types. It appends without
// clearing, so callers pass a fresh list, and it adds nothing when no file is open.
void TracceEx::ListTargetSensors(std::list<SensorType const*>& list) const {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace) return;
  if (m_pSelChn) {
    if (m_pSelChn->GetSensorPos()) list.push_back(m_pSelChn->GetSensorPos());
    return;
  }
  std::list<SensorType const*> carriers;
  trace->GetSignalsList(carriers, Sensor::All);
  for (SensorType const* s : carriers)
    if (m_nSelType == -1 || s->GetType() == m_nSelType) list.push_back(s);
}

// Bands changed while filtering is disabled leave the traces as they are, so the flag is reset in
// place of reprocessing. The caller must have checked m_pFilterProc.
void TracceEx::AfterFilterChange() {
  if (m_pFilterProc->GetEnable())
    ReprocessAndRefresh();
  else
    m_pFilterProc->m_mfProcBaseFlag.Reset();
}

// The index is a row of the combo: 0 is "Open" and row i is table entry i - 1. With 10 entries
// rows 0 to 10 are valid; row 11, which FillFilterCombo adds for an odd or mixed value, returns -1
// and changes nothing. A reference call without a selected channel returns -2. A 0 does not mean
// that a filter changed, since sensors without an acting filter are passed over.
int TracceEx::SetCutOff(bool highPass, bool reference, int index) {
  if (!m_pFilterProc || index < 0) return -1;
  auto const& table = highPass ? m_pFilterProc->GetHiPassChoices() : m_pFilterProc->GetLoPassChoices();
  if (static_cast<size_t>(index) > table.size()) return -1;
  const unsigned rate = m_pFile->GetTIT()->GetMemDataSR();
  // An open low-pass sits at half the sampling rate, so 200 samples per second give 100 Hz; an
  // open high-pass is 0. FillFilterCombo reads both limits back as "Open".
  const double open = highPass ? 0.0 : rate / 2.0;
  const double value = index == 0 ? open : table[static_cast<size_t>(index - 1)].second;
  auto apply = [&](SensorType const* sensor) {
    if (FilterSignalBase* f = Acting(m_pFilterProc, TraceOf(m_pFile), sensor)) {
      if (highPass)
        f->SetHiPassFreq(value);
      else
        f->SetLoPassFreq(value);
    }
  };
  if (reference) {
    if (!m_pSelChn) return -2;
    {
      // The pause ends with its block, before AfterFilterChange runs and may reset the same flag.
      // Keep that call outside the block.
      PauseManagedFlag pause(m_pFilterProc->m_mfProcBaseFlag, nullptr);
      apply(m_pSelChn->GetSensorNeg());
    }
  } else if (m_pSelChn) {
    PauseManagedFlag pause(m_pFilterProc->m_mfProcBaseFlag, nullptr);
    apply(m_pSelChn->GetSensorPos());
  } else {
    std::list<SensorType const*> sensors;
    ListTargetSensors(sensors);
    // With no sensors to set, nothing is reprocessed and the call still counts as done.
    if (sensors.empty()) return 0;
    PauseManagedFlag pause(m_pFilterProc->m_mfProcBaseFlag, nullptr);
    for (SensorType const* s : sensors) apply(s);
  }
  AfterFilterChange();
  return 0;
}

// The first acting filter decides for the whole group: its notch is inverted and the result is set
// on every acting filter. With notches off, on, on, all three end up on; the next call turns them
// all off.
void TracceEx::ToggleNotch(bool reference) {
  if (!m_pFilterProc) return;
  if (reference && !m_pSelChn) return;
  std::list<SensorType const*> sensors;
  if (reference)
    sensors.push_back(m_pSelChn->GetSensorNeg());
  else
    ListTargetSensors(sensors);
  FilterSignalBase* first = nullptr;
  for (SensorType const* s : sensors)
    if ((first = Acting(m_pFilterProc, TraceOf(m_pFile), s))) break;
  // With no acting filter there is no state to invert, so this leaves before anything is paused or
  // reprocessed.
  if (!first) return;
  const bool notch = !first->GetNotch();
  {
    PauseManagedFlag pause(m_pFilterProc->m_mfProcBaseFlag, nullptr);
    for (SensorType const* s : sensors)
      if (FilterSignalBase* f = Acting(m_pFilterProc, TraceOf(m_pFile), s)) f->SetNotch(notch);
  }
  AfterFilterChange();
}

// Rebuilds the rows in the order SetCutOff expects: "Open", the table's entries, then at most one
// extra row. Kind 0 is the low-pass, kind 1 the high-pass, and a negative value means the channels
// differ.
void TracceEx::FillFilterCombo(PComboBoxEx* combo, int kind, double value) {
  if (!combo || !m_pFilterProc || !m_pFile) return;
  viewercore::SelectorFill fill(combo);
  fill.Add(FilterText("Open"));
  // Time constants replace just the labels of the high-pass; the values compared and set remain
  // frequencies.
  const bool tc = kind == 1 && m_pFilterProc->GetUseTC();
  auto const& table = kind == 0 ? m_pFilterProc->GetLoPassChoices() : m_pFilterProc->GetHiPassChoices();
  auto const& labels = tc ? m_pFilterProc->GetHiPassTcChoices() : table;
  int selected = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    // A time-constant list shorter than the table falls back to the frequency label, so the row
    // count still matches the table.
    fill.Add(i < labels.size() ? labels[i].first : table[i].first);
    // The comparison is exact, which suits cut-offs that SetCutOff took from this same table.
    // Others get the extra row below.
    if (table[i].second == value) selected = static_cast<int>(i) + 1;
  }
  const double half = m_pFile->GetTIT()->GetMemDataSR() / 2.0;
  if (selected < 0) {
    const QLocale locale;
    // Zero, or half the sampling rate and above, filters nothing and falls through to "Open". In
    // between, a time constant is 1 / (2 * pi * f): 0.53 Hz is shown as 0.30 s.
    if (value > 0 && value < half) {
      // A cut-off of no entry of the table is shown as it stands.
      const QString shown = tc ? locale.toString(1.0 / (2.0 * std::numbers::pi * value), 'f', 2) + " s"
                               : locale.toString(value, 'f', 1) + " Hz";
      fill.Add(shown.toStdString());
      selected = static_cast<int>(table.size()) + 1;
    } else if (value < 0) {
      fill.Add(kMixedText);
      selected = static_cast<int>(table.size()) + 1;
    } else {
      selected = 0;
    }
  }
  fill.Select(selected);
}

// Brings the filter controls and the sensitivity selector in line with the current selection and
// the filters' state. Call it after either changes. m_nBarMode becomes 2 for a selected bipolar
// channel and 1 otherwise.
void TracceEx::UpdateChnInfoBar() {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace) return;
  const int oldMode = m_nBarMode;
  if (m_pTrax && m_pFilterProc) {
    double hi1 = kMixed, lo1 = kMixed, hi2 = 0, lo2 = 0;
    int notch1 = -1, notch2 = -1;
    // Whether the first and the second group stand for a filter that acts.
    bool acting1 = false, acting2 = false;
    // A sensor without an acting filter reads as 0, 0 and notch off, which the controls show as
    // "Open" and a raised button.
    auto read = [this](SensorType const* s, double& hi, double& lo, int& notch, bool& acting) {
      FilterSignalBase* f = Acting(m_pFilterProc, TraceOf(m_pFile), s);
      acting = f != nullptr;
      hi = f ? f->GetHiPassFreq() : 0.0;
      lo = f ? f->GetLoPassFreq() : 0.0;
      notch = f ? (f->GetNotch() ? 1 : 0) : 0;
    };
    if (m_pSelChn) {
      read(m_pSelChn->GetSensorPos(), hi1, lo1, notch1, acting1);
      m_pTrax->SetChnSelected(m_pSelChn);
      if (m_pSelChn->IsBipolar()) {
        read(m_pSelChn->GetSensorNeg(), hi2, lo2, notch2, acting2);
        m_nBarMode = 2;
      } else {
        m_nBarMode = 1;
      }
    } else {
      m_pTrax->SetChnSelected(nullptr);
      m_nBarMode = 1;
      std::list<SensorType const*> sensors;
      ListTargetSensors(sensors);
      bool first = true;
      // The first acting filter sets the values and each later one is compared with them.
      // High-passes of 0.5, 0.5 and 1.0 end as kMixed, and stay so because no real cut-off equals
      // it.
      for (SensorType const* s : sensors) {
        FilterSignalBase* f = Acting(m_pFilterProc, TraceOf(m_pFile), s);
        // Sensors without an acting filter are left out, so their bands cannot make the group look
        // mixed.
        if (!f) continue;
        acting1 = true;
        const int n = f->GetNotch() ? 1 : 0;
        if (first) {
          hi1 = f->GetHiPassFreq();
          lo1 = f->GetLoPassFreq();
          notch1 = n;
          first = false;
          continue;
        }
        if (hi1 != f->GetHiPassFreq()) hi1 = kMixed;
        if (lo1 != f->GetLoPassFreq()) lo1 = kMixed;
        if (notch1 != n) notch1 = -1;
      }
    }
    // Without this, a group with no acting filter would keep the starting values and appear as
    // mixed.
    if (!acting1) hi1 = lo1 = 0.0, notch1 = 0;
    FillFilterCombo(m_pCbLoPass1, 0, lo1);
    FillFilterCombo(m_pCbHiPass1, 1, hi1);
    // No control offers a band to channels the processor does not filter.
    for (QWidget* control : std::initializer_list<QWidget*>{m_pCbLoPass1, m_pCbHiPass1})
      if (control) control->setEnabled(acting1);
    if (m_pBtnNotch1) m_pBtnNotch1->setEnabled(acting1);
    if (m_pBtnNotch1)
      m_pBtnNotch1->SetButtonState(notch1 == 1   ? PButtonGadget::Down
                                   : notch1 == 0 ? PButtonGadget::Up
                                                 : PButtonGadget::Indeterminate);
    const bool tc = m_pFilterProc->GetUseTC();
    if (m_pTxtHi1) m_pTxtHi1->SetText(FilterText(tc ? "TC1" : "LF1").c_str());
    if (m_pBtnOnOff)
      m_pBtnOnOff->SetButtonState(m_pFilterProc->GetEnable() ? PButtonGadget::Down : PButtonGadget::Up);
    const bool second = m_nBarMode == 2;
    if (second) {
      m_pTxtHi2->SetText(FilterText(tc ? "TC2" : "LF2").c_str());
      m_pTxtLo2->SetText(FilterText("HF2").c_str());
      FillFilterCombo(m_pCbLoPass2, 0, lo2);
      FillFilterCombo(m_pCbHiPass2, 1, hi2);
      for (QWidget* control : std::initializer_list<QWidget*>{m_pCbLoPass2, m_pCbHiPass2})
        control->setEnabled(acting2);
      m_pBtnNotch2->setEnabled(acting2);
      m_pBtnNotch2->SetButtonState(notch2 == 1 ? PButtonGadget::Down : PButtonGadget::Up);
    } else if (m_pTxtHi2) {
      m_pTxtHi2->SetText("");
      m_pTxtLo2->SetText("");
    }
    // Visibility is touched only when the second group appears or disappears, or while the old
    // mode is still 0. Moving from one bipolar channel to another leaves it alone.
    if (second != (oldMode == 2) || oldMode == 0)
      for (int key : {17, 18, 19, 20, 21, 22})
        if (auto it = m_Gadgets3.find(key); it != m_Gadgets3.end() && it->second)
          it->second->setVisible(second);
  }
  // This part stands outside the filter block, so the sensitivity is refreshed even without a
  // filter processor.
  if (m_pCbSens) {
    std::list<ChnType*> channels;
    if (m_pSelChn)
      channels.push_back(m_pSelChn);
    else
      GetChannelsOfType(channels);
    // The steps in the unit of the channels the selector stands for.
    std::set<std::string> units;
    for (ChnType* c : channels) units.insert(Sens::ChannelUnit(*c));
    // Channels of differing units share no unit, so the step labels are then made without one.
    const std::string unit = units.size() == 1 ? *units.begin() : std::string();
    viewercore::SelectorFill fill(m_pCbSens);
    for (int step = 0; step < Sens::kStepCount; ++step) fill.Add(Sens::PageHeightText(step, unit));
    int index = -1;
    if (m_pSelChn) {
      index = m_pSelChn->GetSens();
    } else {
      // Here -1 means no channel seen yet and -2 that the steps differ. Steps 5, 5, 7 give -2,
      // which the next lines turn into the mixed row.
      for (ChnType* c : channels) {
        if (index == -1)
          index = c->GetSens();
        else if (index != c->GetSens())
          index = -2;
      }
      if (index == -2) {
        fill.Add(kMixedText);
        // The steps fill rows 0 to kStepCount - 1, so the mixed row just added has the index
        // kStepCount.
        index = Sens::kStepCount;
      }
    }
    fill.Select(index);
  }
}
