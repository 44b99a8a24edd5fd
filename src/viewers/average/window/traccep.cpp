#include "viewers/average/window/traccep.h"

#include <QFocusEvent>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPaintDevice>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plotpanes/myrect.h"
#include "plotpanes/traxep.h"
#include "syscore/errors.h"
#include "syscore/localefmt.h"
#include "syscore/platformobject.h"
#include "syscore/warnbox.h"
#include "tracecore/averaging.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/sensitivity.h"
#include "viewers/average/building/formselecttrials.h"
#include "viewers/average/building/trialsums.h"
#include "viewers/average/export/formdataexport.h"
#include "viewers/average/export/formerpexportoptions.h"
#include "viewers/average/measures/measerp.h"
#include "viewers/average/sidebar/formlistenererp.h"
#include "viewers/shared/plugin/viewersupport.h"
#include "viewers/shared/sidebar/formlistenerchn.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"
#include "widgets/widgetextras/toolbar.h"

TracceEP::TracceEP(GlobalWindow& gw, EEGFileInfoType* file, ListAvg& averages, PModule* module)
    : TracceEx(gw, file, kName, module, ChildResInfo(kChildNumber)), m_Averages(averages) {
  m_NumRows = ClampGrid(ReadChildInt("NumRows", 2));
  m_NumCols = ClampGrid(ReadChildInt("NumCols", 3));
  selectTrials = [this](AverageTypeBase* average) { return SelectTrials(this, average); };
  chooseExportOptions = [this](ErpExportMode& mode) { return ChooseErpExportOptions(this, mode); };
  askYesNo = &TracceEP::AskYesNo;
  processData = [this](ListAvg const& averages) {
    ProcessAverages(this, m_pFile && m_pFile->GetPatientName() ? m_pFile->GetPatientName() : "", averages);
  };
}

TracceEP::~TracceEP() = default;

bool TracceEP::AskYesNo(std::string const& text) { return syscore::AskWarning("Warning", text); }

unsigned TracceEP::ClampGrid(int stored) {
  const auto value = static_cast<unsigned>(stored);
  if (value == 0) return 1;
  return value >= kMaxGrid + 1 ? kMaxGrid : value;
}

void TracceEP::FillMenu(QMenu& menu, PModule* module) {
  viewercore::FillCommandMenu(menu, module,
                              {
                                  {CM_NEW_AVERAGE, "CM_NEW_AVERAGE"},
                                  {CM_EDIT_AVERAGE, "CM_EDIT_AVERAGE"},
                                  {CM_PERFORM_AVERAGE, "CM_PERFORM_AVERAGE"},
                                  {CM_SAVE_AVERAGE, "CM_SAVE_AVERAGE"},
                                  {0, nullptr},
                                  {CM_ENABLE_ALL, "CM_ENABLE_ALL"},
                                  {CM_DISABLE_ALL, "CM_DISABLE_ALL"},
                                  {CM_SELECT_TRIALS, "CM_SELECT_TRIALS"},
                                  {0, nullptr},
                                  {CM_COPY_AVG_CLPBRD, "CM_COPY_AVG_CLPBRD"},
                                  {CM_COPY_TRIAL_CLPBRD, "CM_COPY_TRIAL_CLPBRD"},
                                  {CM_COPY_DELAY_CLPBRD, "CM_COPY_DELAY_CLPBRD"},
                                  {CM_EXPORT_AVERAGE, "CM_EXPORT_AVERAGE"},
                                  {CM_PROCESS_DATA, "CM_PROCESS_DATA"},
                                  {0, nullptr},
                                  {CM_DISPLAY_ARRAY, "CM_DISPLAY_ARRAY"},
                                  {CM_DISPLAY_SCALP, "CM_DISPLAY_SCALP"},
                                  {CM_DISPLAY_BY_CHN, "CM_DISPLAY_BY_CHN"},
                                  {0, nullptr},
                                  {CM_TRX_ERP_PREV_CHN, "CM_TRX_ERP_PREV_CHN"},
                                  {CM_TRX_ERP_NEXT_CHN, "CM_TRX_ERP_NEXT_CHN"},
                                  {0, nullptr},
                                  {CM_TRX_ERP_SHOW_FRAME, "CM_TRX_ERP_SHOW_FRAME"},
                                  {CM_TRX_ERP_SHOW_VERT_LINES, "CM_TRX_ERP_SHOW_VERT_LINES"},
                                  {0, nullptr},
                                  {CM_FILTER_SETTINGS, "CM_FILTER_SETTINGS"},
                                  {CM_TRX_ERP_TRACE_INFO, "CM_TRX_ERP_TRACE_INFO"},
                                  {0, nullptr},
                                  {CM_TRX_ERP_MEASURE, "CM_TRX_ERP_MEASURE"},
                                  {CM_TRX_ERP_COPYCLPBRD, "CM_TRX_ERP_COPYCLPBRD"},
                              },
                              {CM_TRX_ERP_SHOW_FRAME, CM_TRX_ERP_SHOW_VERT_LINES});
}

TraxEP* TracceEP::GetTraxEP() const { return dynamic_cast<TraxEP*>(m_pTrax.get()); }

std::unique_ptr<TraxBase> TracceEP::CreateTrax(QPaintDevice* device, EEGFileInfoType* recording, double pxCmX,
                                               double pxCmY) {
  if (!recording || !recording->GetTIT()) return nullptr;
  return std::make_unique<TraxEP>(device, GW().GetPlatform(), EventsOf(recording), recording->GetTIT(), pxCmX,
                                  pxCmY, GW().m_pStatusBar.data());
}

bool TracceEP::HasScalpSensors() const {
  if (!m_pFile || !m_pFile->GetTIT()) return false;
  std::list<SensorType const*> sensors;
  m_pFile->GetTIT()->GetSensorsListOfType(sensors, kScalpSensors, Sensor::Physical);
  return std::any_of(sensors.begin(), sensors.end(),
                     [](SensorType const* s) { return s && s->HasCoords2D(); });
}

void TracceEP::CreateObjects() {
  TracceEx::CreateObjects();
  TraxEP* trax = GetTraxEP();
  if (!trax) return;
  trax->SetPageView(0);
  trax->ShowAverage1(ShowsAverage1());
  trax->ShowSingleTrial(m_Averages.IsSingleTrialMode());
  trax->SetAverage1(m_Averages.GetMainAvg());
  int mode = ReadChildInt("DisplayMode", 0);
  if (mode < TraxEP::Array || mode > TraxEP::Matrix) mode = TraxEP::Array;
  if (mode == TraxEP::Scalp && !HasScalpSensors()) mode = TraxEP::Matrix;
  trax->SetDisplayMode(static_cast<TraxEP::DisplayMode>(mode));
  // Averages are small beside the recording they come from: every EEG channel
  // starts at the viewer's own sensitivity step. The scalp boxes take the step
  // a user chose (stored); without one (stored as -1), the step their
  // averages fit, and the viewer's step until there are averages to fit.
  const GenericPlatform* platform = GW().GetPlatform();
  int erpSens = platform ? platform->ReadCfgInt("ERP", "Sensitivity", kErpSensitivity) : kErpSensitivity;
  if (erpSens < 0 || erpSens >= Sens::kStepCount) erpSens = kErpSensitivity;
  const int scalpSens = ReadChildInt("Sensitivity", -1);
  m_scalpChosen = scalpSens >= 0 && scalpSens < Sens::kStepCount;
  trax->SetScalpSens(static_cast<Sens::ep_height>(m_scalpChosen ? scalpSens : erpSens));
  SetTypeSens(kEEGSensors, static_cast<unsigned>(erpSens));
}

TFormListenerErp* TracceEP::GetErpPage() const { return m_pErpPage.data(); }

void TracceEP::CreateSideBar() {
  TracceEx::CreateSideBar();
  if (TFormListenerChn* page = GetChnPage()) {
    page->drawn = [this](ChnType const* channel) { return DrawsChannel(channel); };
    page->UpdateHiddenCount();
  }
  TSideBarFormTrax* bar = GetSideBar();
  if (!bar || m_pErpPage) return;
  m_pErpPage = new TFormListenerErp(GW().GetPlatform(), this, m_pFile, m_Averages, m_pTrax.get());
  const int shown = bar->pgSideBar->currentIndex();
  bar->AddPage(m_pErpPage);
  bar->pgSideBar->setCurrentIndex(shown);
}

bool TracceEP::ShowsAverage1() const {
  return m_Averages.IsAverageMode() || (m_Averages.IsSingleTrialMode() && m_OverAverage);
}

void TracceEP::ShowChosenAverages() {
  if (TraxEP* trax = GetTraxEP()) {
    trax->ShowAverage1(ShowsAverage1());
    trax->ShowSingleTrial(m_Averages.IsSingleTrialMode());
    trax->SetAverage1(m_Averages.GetMainAvg());
    // The page shows the second average it has selected.
    if (!m_pErpPage) trax->SetAverage2(m_Averages.GetSecondAvg());
  }
  if (auto* erp = dynamic_cast<MeasMgrERP*>(GetMeasEng())) {
    erp->SetAverages(m_Averages.GetMainAvg(), m_Averages.GetSecondAvg());
    if (TraxEP* trax = GetTraxEP()) erp->SetDifferenceMode(trax->GetShowDifference());
  }
  // The single trial shown is the new main average's own.
  ShowCurrentTrial();
  RefreshStatistics();
  UpdateComboTrialClass();
  UpdateStatus();
  SetWholeRect();
  update();
}

void TracceEP::MainAverageChanged() {
  ShowChosenAverages();
  if (m_pErpPage && !m_syncingPage) {
    m_syncingPage = true;
    m_pErpPage->FillListERP();
    m_syncingPage = false;
  }
}

void TracceEP::RefreshStatistics() {
  m_Averages.ComputeStat();
  if (TraxEP* trax = GetTraxEP()) {
    trax->SetStat(m_Averages.GetChnP());
    trax->SetStat(m_Averages.GetSensorP());
  }
}

void TracceEP::TrialsChanged() {
  RefreshStatistics();
  if (m_pErpPage && !m_syncingPage) {
    m_syncingPage = true;
    m_pErpPage->FillListERP();
    m_syncingPage = false;
  }
  UpdateComboTrialClass();
  UpdateStatus();
  update();
}

std::unique_ptr<MeasManager> TracceEP::CreateMeasureEngine(EEGTraceInfoType* trace) {
  return std::make_unique<MeasMgrERP>(trace, m_Averages.GetMainAvg());
}

void TracceEP::CmMeasure() {
  // Only over the array of traces.
  if (!GetMeasCursor() && (!GetTraxEP() || GetTraxEP()->GetDisplayMode() != TraxEP::Array)) return;
  if (auto* erp = dynamic_cast<MeasMgrERP*>(GetMeasEng()))
    erp->SetAverages(m_Averages.GetMainAvg(), m_Averages.GetSecondAvg());
  TracceEx::CmMeasure();
}

void TracceEP::SetupWindow() {
  TracceEx::SetupWindow();
  if (AverageTypeBase* main = m_Averages.GetMainAvg()) main->SetCurrTrial(0);
  UpdateStatus();
  // An average without a trial is written to the log as the status line says
  // it ("Target: No Trials!" and why), beside the recording's name: a window
  // that shows nothing to average is not taken for one that does by whoever
  // reads the log of a run.
  GenericLocale fallback;
  GenericLocale const* locale = GW().GetPlatform() ? GW().GetPlatform()->GetLocale() : nullptr;
  for (AverageTypeBase* average : m_Averages)
    if (average && average->GetNumTrials() == 0)
      LogMessage("_debug.txt", nullptr, "Averages of %s: %s",
                 m_pFile ? m_pFile->GetMainFileName().c_str() : "",
                 averageviewer::TrialStatusText(*average, false, locale ? *locale : fallback).c_str());
  UpdateDisplayButtons();
  // The window's toolbars and side bar come with the keyboard focus; a
  // desktop that has not made the frame active gives none, so activating the
  // window's MDI frame brings them as well.
  if (TBmpMenuMDIClient* client = GW().m_pClient) {
    connect(client, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
      if (active && active == GetHost()) Activated();
    });
    QTimer::singleShot(0, this, [this] {
      if (GW().m_pClient && GetHost() && GW().m_pClient->activeSubWindow() == GetHost()) Activated();
    });
  }
}

void TracceEP::focusInEvent(QFocusEvent* event) {
  TracceEx::focusInEvent(event);
  // Taking the focus clears the status line; the trial state goes up again.
  UpdateStatus();
}

void TracceEP::RedrawSpeedAndStatus() {
  TracceEx::RedrawSpeedAndStatus();
  QMainWindow* harbor = GW().m_pHarbor ? GW().m_pHarbor.data() : GW().m_pFrame.data();
  PToolbar* first = GetToolbar(1);
  PToolbar* second = GetToolbar(2);
  if (harbor && first && second && !first->actions().isEmpty() && !second->actions().isEmpty() &&
      !harbor->toolBarBreak(second)) {
    harbor->insertToolBarBreak(second);
    KeepToolbarRows();
  }
}

void TracceEP::Activated() {
  PToolbar* bar = GetToolbar(1);
  if (!bar || bar->isVisible()) return;
  if (!hasFocus()) {
    QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    focusInEvent(&focus);
  }
  // The focus came before the window had its bars (it is set up when first
  // shown): they go up now.
  if (!bar->isVisible()) RedrawSpeedAndStatus();
  UpdateStatus();
}

void TracceEP::LoadUserSettings() {
  TracceEx::LoadUserSettings();
  if (m_pTrax) m_pTrax->ShowEvents(false);
  UpdateMenu();
}

void TracceEP::UpdateMenu() {
  // The commands that depend on the averages' state.
  AverageTypeBase const* main = m_Averages.GetMainAvg();
  const bool single = m_Averages.IsSingleTrialMode();
  for (auto [id, on] :
       {std::pair{int{CM_PERFORM_AVERAGE}, single && main && main->HasSingleTrials()},
        std::pair{int{CM_SAVE_AVERAGE}, main && main->GetModified()},
        std::pair{int{CM_COPY_TRIAL_CLPBRD}, single}, std::pair{int{CM_DISPLAY_SCALP}, HasScalpSensors()}})
    if (QAction* item = widgetextras::FindCommand(GetChildMenu(), id)) item->setEnabled(on);
  if (!m_pTrax) return;
  CheckMenu(CM_TRX_ERP_SHOW_FRAME, m_pTrax->GetShowGrid());
  CheckMenu(CM_TRX_ERP_SHOW_VERT_LINES, m_pTrax->GetShowVerticalLines());
}

void TracceEP::Destroy(int retVal) {
  if (m_pErpPage) m_pErpPage->SetTrax(nullptr);
  WriteChildInt("NumRows", static_cast<int>(m_NumRows));
  WriteChildInt("NumCols", static_cast<int>(m_NumCols));
  if (TraxEP* trax = GetTraxEP()) {
    WriteChildInt("Sensitivity", m_scalpChosen ? static_cast<int>(trax->GetScalpSens()) : -1);
    WriteChildInt("DisplayMode", static_cast<int>(trax->GetDisplayMode()));
  }
  TracceEx::Destroy(retVal);
}

int TracceEP::GetDisplayMode() const {
  TraxEP* trax = GetTraxEP();
  return trax ? static_cast<int>(trax->GetDisplayMode()) : 0;
}

void TracceEP::SetDisplayMode(int mode) {
  TraxEP* trax = GetTraxEP();
  if (!trax || mode < TraxEP::Array || mode > TraxEP::Matrix || mode == GetDisplayMode()) return;
  if (mode == TraxEP::Scalp && !HasScalpSensors()) return;
  trax->SetDisplayMode(static_cast<TraxEP::DisplayMode>(mode));
  SetWholeRect();
  update();
  UpdateChnInfoBar();
  UpdateDisplayButtons();
  // The Channels page counts what this view leaves out.
  if (TFormListenerChn* page = GetChnPage()) page->UpdateHiddenCount();
}

bool TracceEP::DrawsChannel(ChnType const* channel) const {
  TraxEP* trax = GetTraxEP();
  if (!trax || !channel) return false;
  switch (trax->GetDisplayMode()) {
    case TraxEP::Scalp:
      // The boxes are the electrodes': a channel shows in its active sensor's.
      return trax->GetSensorRegions().count(channel->GetSensorPos()) > 0;
    case TraxEP::Matrix:
      // Every channel of the montage has its box on one of the pages.
      return true;
    default:
      return channel->GetShow();
  }
}

std::vector<ChnType const*> TracceEP::GridChannels() const {
  std::vector<ChnType const*> shown;
  MontageType const* mtg = m_pFile && m_pFile->GetTIT() ? m_pFile->GetTIT()->GetMtg() : nullptr;
  if (!mtg) return shown;
  unsigned k = 0;
  const unsigned cells = m_NumRows * m_NumCols;
  for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it, ++k)
    if (k >= m_FirstChn && shown.size() < cells) shown.push_back(&*it);
  return shown;
}

void TracceEP::SetWholeRect() {
  TraxEP* trax = GetTraxEP();
  if (!trax) return;
  const QRect area = m_ClientRect;
  const int w = area.width();
  const int h = area.height();
  if (trax->GetDisplayMode() == TraxEP::Scalp) {
    std::list<SensorType const*> sensors;
    m_pFile->GetTIT()->GetSensorsListOfType(sensors, kScalpSensors, Sensor::Physical);
    std::map<SensorType const*, MyRect> regions;
    Get2DViewRegions(regions, sensors, MyRect(area.center().x(), area.center().y(), w, h));
    trax->Set2DViewRegions(regions);
    FitScalpBoxes(regions);
  } else if (trax->GetDisplayMode() == TraxEP::Matrix) {
    std::map<ChnType const*, MyRect> regions;
    unsigned c = 0;
    for (ChnType const* chn : GridChannels()) {
      const unsigned row = c / m_NumCols;
      const unsigned col = c % m_NumCols;
      regions[chn] = MyRect(area.left() + static_cast<int>(w * col / m_NumCols + w / (2 * m_NumCols)),
                            area.top() + static_cast<int>(h * row / m_NumRows + h / (2 * m_NumRows)),
                            static_cast<int>(w / m_NumCols), static_cast<int>(h / m_NumRows));
      ++c;
    }
    trax->Set2DViewRegions(regions);
  }
  QRect traces = area;
  if (trax->GetDisplayMode() == TraxEP::Array) traces.setRight(traces.right() - MeasureBorder(0));
  trax->Resize(nullptr, traces);
  FitCrowdedAverage();
  if (trax->GetDisplayMode() == TraxEP::Matrix) FitMatrixBoxes();
  ComputeScreenSamples(trax->GetPageView());
}

void TracceEP::FitCrowdedAverage() {
  TraxEP* trax = GetTraxEP();
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!m_bShown || !trax || !main || main->GetChnBuffers().empty()) return;
  const QRect grid = trax->GetGridRect();
  // A window still being laid out (minimised, not yet sized) waits; one
  // whose traces lost height since (its bars took their lines) fits again.
  if (grid.height() < 150 || grid.width() < 150) return;
  // A window that grew again shows again what a smaller one left out: the
  // channels the fitting unticked are the user's choice still.
  if (m_crowdFittedHeight > 0 && grid.height() == m_crowdFittedHeight) return;
  if (m_crowdFittedHeight > 0 && grid.height() > m_crowdFittedHeight && m_crowdHidden.empty()) return;
  const bool first = m_crowdFittedHeight == 0;
  m_crowdFittedHeight = grid.height();
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace) return;
  const unsigned long long total = trace->GetNumTraces();
  bool reshown = false;
  for (auto const& [index, label] : m_crowdHidden)
    if (ChnType* c = index < total ? trace->GetChn(index) : nullptr;
        c && c->GetLabel() == label && !c->GetShow()) {
      c->SetShow(true);
      reshown = true;
    }
  std::vector<bool> before(total);
  for (unsigned i = 0; i < total; ++i)
    if (ChnType* c = trace->GetChn(i)) before[i] = c->GetShow();
  // The traces are the main average's. A montage that fits keeps the
  // viewer's own sensitivity; channels of other types (generic labels are
  // typed Unknown) start at their type's default, a recording's scale that
  // leaves an average flat: at the first layout they take the step their
  // average's spread fits, as the recording viewer fits its first page.
  // EEG channels too take a fitting step at the first layout when the
  // viewer's step would draw them across the page (averages of millivolts
  // at microvolts a millimetre): their median trace reaching more than two
  // rows.
  auto meansOf = [trax, main](ChnType const* c, std::vector<float>& out) {
    if (AvgBuffer const* b = trax->BufferOf(main, c))
      for (MeanAndVar const& v : *b) out.push_back(static_cast<float>(v.GetMean()));
  };
  bool eegBeyondPage = false;
  if (first) {
    const auto params = trax->GetChnToDrawParamsMap();
    std::vector<double> pixels;
    unsigned shown = 0;
    std::vector<float> samples;
    for (unsigned i = 0; i < total; ++i) {
      ChnType* c = trace->GetChn(i);
      if (!c || !c->GetShow()) continue;
      ++shown;
      if (c->GetType() != kEEGSensors) continue;
      auto p = params.find(c);
      if (p == params.end()) continue;
      samples.clear();
      meansOf(c, samples);
      const double spread = Spread(samples);
      if (spread > 0 && std::isfinite(spread)) pixels.push_back(spread * p->second.m_PixPerUnit);
    }
    if (!pixels.empty() && shown > 0) {
      std::nth_element(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(pixels.size() / 2),
                       pixels.end());
      const double lane = static_cast<double>(grid.height()) / static_cast<double>(shown + 1);
      eegBeyondPage = pixels[pixels.size() / 2] > 2.0 * lane;
    }
  }
  FitCrowdedChannels(meansOf, true, [first, eegBeyondPage](ChnType const* c) {
    return first && (c->GetType() != kEEGSensors || eegBeyondPage);
  });
  m_crowdHidden.clear();

  for (unsigned i = 0; i < total; ++i)
    if (ChnType* c = trace->GetChn(i); c && before[i] && !c->GetShow())
      m_crowdHidden.emplace_back(i, c->GetLabel());
  if (reshown) {
    // The traces and the side bar hear of the channels shown again.
    trax->SetMontage(trace->GetMtg(), true);
    UpdateChnInfoBar();
    QTimer::singleShot(0, this, [this] { NotifyChannelsChanged(); });
  }
}

namespace {

// The most sensitive step at which a curve reaching `reach` units from its
// level keeps within 90 % of a box's half height: `perMm` pixels a
// millimetre, `half` pixels from the box's middle to its edge.
int FittingStep(double reach, double perMm, double half) {
  const double wanted = reach * perMm / (0.9 * half);
  for (int s = 0; s < Sens::kStepCount; ++s)
    if (Sens::fSensVal[s] >= wanted) return s;
  return Sens::kStepCount - 1;
}

}  // namespace

void TracceEP::FitScalpBoxes(std::map<SensorType const*, MyRect> const& regions) {
  TraxEP* trax = GetTraxEP();
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (m_scalpChosen || !m_bShown || !trax || !main || regions.empty() || !(trax->GetPixPerCmY() > 0)) return;
  // The boxes as drawn: 980 per mille of their regions.
  int height = 0;
  for (auto const& [sensor, region] : regions)
    height = height == 0 ? region.m_height : std::min(height, region.m_height);
  height = height * 980 / 1000;
  if (height < 8) return;
  // Every sensor's curve inside its box, whatever the road to this layout:
  // the step follows the boxes' height and the averages alone.
  double reach = 0.0;
  for (auto const& [sensor, region] : regions)
    if (AvgBuffer const* b = main->GetBuffer(sensor))
      reach = std::max(reach, TraxEP::CurveReach(*b, trax->CurveLevel(main, sensor, *b)));
  if (!(reach > 0) || !std::isfinite(reach)) return;
  const int step = FittingStep(reach, trax->GetPixPerCmY() / 10.0, height / 2.0);
  if (step == Sens::GetSensIndex(trax->GetScalpSens())) return;
  trax->SetScalpSens(static_cast<Sens::ep_height>(step));
  UpdateChnInfoBar();
}

void TracceEP::FitMatrixBoxes() {
  TraxEP* trax = GetTraxEP();
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!m_bShown || !trax || !main) return;
  auto const& regions = trax->GetChnRegions();
  if (regions.empty()) return;
  // The boxes as drawn: 970 per mille of their regions.
  const int height = regions.begin()->second.m_height * 970 / 1000;
  if (height < 8) return;
  if (height == m_matrixFittedHeight && std::all_of(regions.begin(), regions.end(), [trax](auto const& r) {
        return trax->HasMatrixGain(r.first);
      }))
    return;
  m_matrixFittedHeight = height;
  trax->ClearMatrixGains();
  const auto params = trax->GetChnToDrawParamsMap();
  // The farthest reach of the page's curves by type and unit, in pixels a
  // millimetre times units (a channel's pixels a unit times its step's units
  // a millimetre).
  std::map<std::pair<int, std::string>, double> reaches;
  for (auto const& [c, region] : regions) {
    AvgBuffer const* b = trax->BufferOf(main, c);
    const auto p = params.find(c);
    if (!b || p == params.end() || !(p->second.m_PixPerUnit > 0)) continue;
    const double reach = TraxEP::CurveReach(*b, trax->CurveLevel(main, c, *b));
    if (!(reach > 0) || !std::isfinite(reach)) continue;
    double& most = reaches[{c->GetType(), Sens::ChannelUnit(*c)}];
    most = std::max(most, reach * p->second.m_PixPerUnit * Sens::fSensVal[Sens::GetSensIndex(c->GetSens())]);
  }
  // Each type and unit at the step at which every curve of the page keeps
  // inside its box, more sensitive as well as less.
  for (auto const& [key, reach] : reaches) {
    const int step = FittingStep(reach, 1.0, height / 2.0);
    for (auto const& [c, region] : regions)
      if (c->GetType() == key.first && Sens::ChannelUnit(*c) == key.second)
        trax->SetMatrixGain(c, Sens::fSensVal[Sens::GetSensIndex(c->GetSens())] / Sens::fSensVal[step]);
  }
}

void TracceEP::CmErpPrevChn() {
  const unsigned cells = m_NumRows * m_NumCols;
  m_FirstChn = m_FirstChn > cells ? m_FirstChn - cells : 0;
  SetWholeRect();
  update();
}

void TracceEP::CmErpNextChn() {
  const unsigned cells = m_NumRows * m_NumCols;
  AverageTypeBase* main = m_Averages.GetMainAvg();
  const size_t channels = main ? main->GetChnBuffers().size() : 0;
  if (cells + m_FirstChn < channels) m_FirstChn += cells;
  SetWholeRect();
  update();
}

bool TracceEP::ResetWindows(unsigned long long rows, unsigned long long cols) {
  if (rows * cols == 0 || (rows == m_NumRows && cols == m_NumCols)) return false;
  m_NumRows = static_cast<unsigned>(std::min<unsigned long long>(rows, kMaxGrid));
  m_NumCols = static_cast<unsigned>(std::min<unsigned long long>(cols, kMaxGrid));
  SetWholeRect();
  return true;
}

void TracceEP::ResetIndexes(bool repaint, bool alignToSeconds) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace || !m_pTrax) return;
  // A trial's window may end on the recording's last sample: the view reaches
  // that far, not only to the start of the last second. Signed: a recording
  // shorter than the trial shown starts at 0.
  const long long count = static_cast<long long>(trace->GetNumRealSamples(0));
  const long long screen = m_pTrax->GetScreenSmpl();
  const long long rate = std::max(1u, trace->GetMemDataSR());
  long long first = std::clamp<long long>(m_FirstSmpl, 0, std::max(0LL, count - screen));
  if (alignToSeconds && screen > 0) first = first / rate * rate;
  if (first != trace->m_nViewStartSmpl) {
    trace->m_nViewStartSmpl = static_cast<int>(first);
    trace->m_nViewLenSmpl = static_cast<unsigned int>(std::max(1LL, screen));
    ReloadData(m_pFile);
  }
  m_FirstSmpl = static_cast<int>(first);
  if (repaint) update();
}

void TracceEP::Draw(QPainter& dc, bool erase, QRect& rect) {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (main && m_pFile && m_pFile->GetTIT() && m_pFile->GetTIT()->GetMtg())
    main->Mount(*m_pFile->GetTIT()->GetMtg());
  if (!m_pTrax) return;
  if (rect.width() * rect.height() != 0) SetWholeRect();
  const bool printing = panekit::IsPrintPage(dc);
  if (printing) {
    m_pTrax->ShowSensitivity(true);
    m_pTrax->ShowProcessing(true);
    // The drawer lays the page out in the device's own pixels.
    dc.save();
    dc.resetTransform();
    dc.setClipping(false);
    GetTraxEP()->Print(dc, "", "", "", "");
    dc.restore();
    m_pTrax->ShowSensitivity(false);
    m_pTrax->ShowProcessing(false);
    // Sized on the area drawn into: a page scaled to screen pixels would
    // otherwise get letters a page-height / 60 of screen pixels high, which
    // run off the page.
    const int pageHeight = rect.height() > 0 ? rect.height() : dc.device()->height();
    const int h = std::max(10, pageHeight / 60);
    QFont font("Verdana");
    font.setPixelSize(h);
    dc.setFont(font);
    int y = h;
    for (std::string const& line : HeaderLines()) {
      dc.drawText(QPoint(h, y), QString::fromStdString(line));
      y += h + h / 4;
    }
  } else {
    m_pTrax->Paint(dc, "", "", true);
    if (GetTraxEP()->GetDisplayMode() == TraxEP::Array) DrawMeasureCursor(dc);
  }
  (void)erase;
  if (main && m_Averages.IsSingleTrialMode()) {
    if (TrialInfo const* trial = main->GetCurrTrial(); trial && (trial->GetDiscard() & 2))
      dc.drawText(QPoint(100, 20), QStringLiteral("ARTIFACT"));
  }
  if (main) {
    const std::string response = main->GetCurrTrialResponseString(m_Averages.IsSingleTrialMode());
    if (!response.empty()) {
      QRect r(0, 5, std::max(0, m_ClientRect.right() - 50), 20);
      dc.drawText(r, Qt::AlignRight | Qt::AlignTop, QString::fromStdString(response));
    }
  }
}

std::vector<std::string> TracceEP::HeaderLines() const {
  std::vector<std::string> lines;
  if (!m_pFile) return lines;
  lines.push_back("File Name: " + m_pFile->GetMainFileName());
  TraxEP* trax = GetTraxEP();
  if (m_Averages.IsStatisticsEnabled() && trax) {
    std::ostringstream p;
    p << "p-value: " << trax->GetPThreshold();
    lines.push_back(p.str());
  }
  if (trax && trax->GetShowDifference()) lines.push_back("Difference Mode");
  auto averageLine = [](AverageTypeBase* avg) {
    std::ostringstream out;
    out << avg->GetName() << " Trials: " << avg->GetNumTrials() << " / " << avg->GetNumAccepted(0);
    return out.str();
  };
  auto& averages = const_cast<ListAvg&>(m_Averages);
  if (AverageTypeBase* main = averages.GetMainAvg()) lines.push_back(averageLine(main));
  if (AverageTypeBase* second = averages.GetSecondAvg()) lines.push_back(averageLine(second));
  return lines;
}

bool TracceEP::EvCommand(int id) {
  switch (id) {
    case CM_TRX_ERP_MEASURE:
      CmMeasure();
      UpdateDisplayButtons();
      return true;
    case CM_SAME_Y:
      CmSameY();
      return true;
    case CM_ERP_TABLE:
      CmErpTable();
      return true;
    case CM_TRX_ERP_COPYCLPBRD:
      CmCopy2MeasureClipBoard();
      return true;
    case CM_DISPLAY_ARRAY:
      SetDisplayMode(TraxEP::Array);
      return true;
    case CM_DISPLAY_SCALP:
      SetDisplayMode(TraxEP::Scalp);
      return true;
    case CM_DISPLAY_BY_CHN:
      SetDisplayMode(TraxEP::Matrix);
      return true;
    case CM_TRX_ERP_PREV_CHN:
      CmErpPrevChn();
      return true;
    case CM_TRX_ERP_NEXT_CHN:
      CmErpNextChn();
      return true;
    case CM_TRX_ERP_SHOW_FRAME:
      CmShowGrid();
      UpdateMenu();
      return true;
    case CM_TRX_ERP_SHOW_VERT_LINES:
      CmShowVerticalLines();
      UpdateMenu();
      return true;
    case CM_TRX_ERP_TRACE_INFO:
      CmTraceInfo();
      return true;
    case CM_TRX_PREV_SEC:
      CmTrxPrevSec();
      return true;
    case CM_TRX_NEXT_SEC:
      CmTrxNextSec();
      return true;
    case CM_TRX_CHG_BEGIN:
      CmTrxChgBegin();
      return true;
    case CM_TRX_CHG_END:
      CmTrxChgEnd();
      return true;
    case CM_TRIAL_OK:
      CmTrialOk();
      return true;
    case CM_TRIAL_LOCK:
      CmTrialLock();
      return true;
    case CM_OVER_AVERAGE:
      CmOverAverage();
      return true;
    case CM_NEW_AVERAGE:
      CmNewAverage();
      return true;
    case CM_EDIT_AVERAGE:
      ReProcess();
      return true;
    case CM_PERFORM_AVERAGE:
      CmPerformAverage();
      return true;
    case CM_SAVE_AVERAGE:
      CmSaveAverage();
      return true;
    case CM_ENABLE_ALL:
      CmEnableAll();
      return true;
    case CM_DISABLE_ALL:
      CmDisableAll();
      return true;
    case CM_SELECT_TRIALS:
      CmSelectTrials();
      return true;
    case CM_COPY_AVG_CLPBRD:
      CmCopyAvgToClipboard();
      return true;
    case CM_COPY_TRIAL_CLPBRD:
      CmCopyTrialToClipboard();
      return true;
    case CM_COPY_DELAY_CLPBRD:
      CmCopy2DelayClipBoard();
      return true;
    case CM_EXPORT_AVERAGE:
      CmExportAverage();
      return true;
    case CM_PROCESS_DATA:
      CmProcessData();
      return true;
    case CM_REMOVE_TRIAL:
      CmRemoveTrial();
      return true;
    default:
      return TracceEx::EvCommand(id);
  }
}
