// The spectrum window: its settings, the plot boxes it fills and places, its
// side bar, events and keys. Its menu and commands, its paint and the saving
// of spectra files are in the files beside it (spectrumwin_*.cpp).
#include "psdkit/spectrumwin.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QWidgetAction>
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "freqstore/spectglobals.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "plotpanes/mapwindow.h"
#include "plotpanes/myrect.h"
#include "psdkit/macroforms.h"
#include "psdkit/psdkit.h"
#include "psdkit/sidebarform.h"
#include "psdkit/spectcomments.h"
#include "psdkit/spectdialogs.h"
#include "psdkit/spectrapages.h"
#include "psdkit/spectrasave.h"
#include "syscore/filepath.h"
#include "syscore/platformobject.h"
#include "syscore/progress.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/tracecursor.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/colors.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/exportfolder.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"
#include "widgets/widgetextras/tablewnd.h"

using namespace psdkit;

namespace {
char const* const kChildName = "Spectrum";
// A one-argument format of the message table, with the argument.
std::string Format(std::string const& format, char const* arg) {
  size_t const at = format.find("%s");
  if (at == std::string::npos) return format + " " + arg;
  return format.substr(0, at) + arg + format.substr(at + 2);
}
char const* const kDefaultStatProgram = "/opt/qexstudio/bin/mrdstat";
}  // namespace

Spectrum::Spectrum(GlobalWindow& gw, EEGFileInfoType* recording, SpectraMgr* mgr, PModule* module,
                   bool montageCombo)
    : TheChild(gw, kChildName, module ? module : PsdKitModule(),
               ChildResInfo(9344, 2368, kMenuId, 28800, 28801)),
      m_mgr(mgr),
      m_recording(recording),
      m_montageCombo(montageCombo) {
  m_BkColor = QColor(224, 224, 224);
  SpectrumDisplay& sd = GetSpectrumDisplay();
  sd.DataMode = SPECT::Data::Mean;
  m_layout = Grid;
  if (m_mgr)
    m_mgr->SetMeasEntity(static_cast<SPECT::Entity::Type>(std::clamp(ReadChildInt("MeasEntity", 0), 0, 3)));
  m_numRows = static_cast<unsigned>(std::clamp(ReadChildInt("NumRows", 4), 1, 10));
  m_numCols = static_cast<unsigned>(std::clamp(ReadChildInt("NumCols", 4), 1, 10));
  m_commonScale = ReadChildInt("bCommonScale", 0) != 0;
  sd.ShowSD = ReadChildInt("m_bShowSD", 0) != 0;
  sd.ShowLabels = sd.ShowAxesText = sd.ShowMeasuresBox = true;
  sd.PhaseInDegrees = ReadChildInt("Degrees", 1) != 0;
  sd.ShowPoints = ReadChildInt("ShowPoints", 1) != 0;
  sd.ShowLines = ReadChildInt("ShowLines", 1) != 0;
  for (int i = 0; i < SPECT::kNumEntities; ++i) {
    std::string section = "EntityString_" + std::to_string(i);
    EntityScale s;
    s.MinX = ReadUserDouble(section.c_str(), "MinX", 0.0);
    s.MaxX = ReadUserDouble(section.c_str(), "MaxX", 32.0);
    s.MaxY = ReadUserDouble(section.c_str(), "MaxY", 10.0);
    s.MinY = ReadUserDouble(section.c_str(), "MinY", 0.0);
    s.AutoScale = ReadUserInt(section.c_str(), "AutoScale", 1) != 0;
    m_scales[m_mgr ? m_mgr->GetMeasEntityStr(i) : std::to_string(i)] = s;
  }
  ClampFreqs();
  sd.MinFreq = std::clamp(CurrentScale().MinX, 0.0, sd.MaxFreq);
  m_firstTrace = 0;
  SetBipolarList();
  sd.YZoom = 1.0;
  setFocusPolicy(Qt::StrongFocus);
  if (GetPaneSplitter()) GetPaneSplitter()->installEventFilter(this);
}

Spectrum::~Spectrum() = default;

void Spectrum::CreateGadgets() {
  TheChild::CreateGadgets();
  auto separator = [] {
    auto* action = new QAction();
    action->setSeparator(true);
    return action;
  };
  auto button = [this](int bitmap, int command) {
    auto* b = new PButtonGadget(GetModule(), DPI_AWARE_BMP_ID(bitmap), command, PButtonGadget::Command);
    QString const text = QString::fromStdString(CommandText(GetModule(), command)).remove('&');
    b->setText(text);
    b->setToolTip(text);
    return b;
  };
  if (m_montageCombo) {
    m_cbMontage = new PComboBoxEx(this, kMontageCombo, 130, 500);
    auto* holder = new QWidgetAction(nullptr);
    holder->setDefaultWidget(m_cbMontage);
    m_Gadgets2[0].reset(holder);
    m_Gadgets2[1].reset(separator());
  }
  m_Gadgets2[2].reset(button(2064, CM_PREVIOUS));
  m_Gadgets2[3].reset(button(2065, CM_NEXT));
  m_Gadgets2[4].reset(separator());
  m_Gadgets2[5].reset(button(2070, CM_OPTIONS));
  m_Gadgets2[6].reset(button(2071, CM_RECOMPUTE));
  m_Gadgets2[7].reset(separator());
  m_Gadgets2[8].reset(button(2057, CM_SAVE));
  m_Gadgets2[9].reset(button(2059, CM_COPY));
  m_Gadgets2[10].reset(separator());
  m_Gadgets2[11].reset(button(2058, CM_TABLE));
  m_Gadgets2[12].reset(separator());
  m_Gadgets2[13].reset(button(2369, CM_NARROW));
  m_Gadgets2[14].reset(button(2370, CM_WIDE));
  UpdateGadgets();
}

void Spectrum::UpdateGadgets() {
  auto enable = [this](int position, bool on) {
    auto it = m_Gadgets2.find(position);
    if (it != m_Gadgets2.end() && it->second) it->second->setEnabled(on);
  };
  enable(2, m_layout == Grid && m_firstTrace > 0);
  enable(3, CanNext());
  enable(11, m_layout == Grid);
}

void Spectrum::FillMontageCombo() {
  if (!m_cbMontage || !m_recording) return;
  QSignalBlocker const block(m_cbMontage);
  m_cbMontage->Prepare();
  m_cbMontage->SetNotifyWindow(this);
  int count = 0;
  for (MontageType& m : m_recording->GetMontageList()) {
    m_cbMontage->AddString(m.GetName());
    ++count;
  }
  int const index = m_recording->GetMtgIndex();
  m_cbMontage->SetSelIndex(index >= 0 && index < count ? index : 0);
}

void Spectrum::FollowMontage() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  MontageType const* mtg = m_recording && m_recording->GetTIT() ? m_recording->GetTIT()->GetMtg() : nullptr;
  if (!main || !mtg || !main->IsComputed() || main->GetMontage() == *mtg) return;
  m_firstTrace = 0;
  CmRecompute();
  RefreshPages();
}

void Spectrum::RedrawSpeedAndStatus() {
  TheChild::RedrawSpeedAndStatus();
  // The window comes forward (its focus, or a click on its frame that leaves
  // the focus in the side bar): the spectra shown must be those of the
  // montage in force. Queued, so that the progress dialog of a recompute
  // never runs inside the focus change.
  if (m_following) return;
  m_following = true;
  FollowMontageLater(0);
}

void Spectrum::FollowMontageLater(int ms) {
  QTimer::singleShot(ms, this, [this] {
    // A click that brought the window forward (on a box of the side bar)
    // ends first: the recompute's progress would take its release.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
      FollowMontageLater(20);
      return;
    }
    if (isVisible()) FollowMontage();
    m_following = false;
  });
}

void Spectrum::EvCbMontage(int index) {
  if (!m_recording) return;
  m_recording->ChangeMntg(index, false, nullptr);
  m_firstTrace = 0;
  CmRecompute();
  RefreshPages();
}

std::string Spectrum::Message(char const* key, char const* fallback) const {
  std::string text = GetModule() ? GetModule()->GetMsg2(kChildName, key) : std::string();
  return text.empty() || text == key ? fallback : text;
}

Spectrum::EntityScale& Spectrum::CurrentScale() {
  return m_scales[m_mgr ? m_mgr->GetCurrMeasEntityStr() : std::string("0")];
}

void Spectrum::ClampFreqs() {
  SpectrumDisplay& sd = GetSpectrumDisplay();
  double half = 1e9;
  if (m_recording && m_recording->GetCursor()) half = m_recording->GetCursor()->GetMemDataSR() * 0.5;
  sd.MaxFreq = std::min(CurrentScale().MaxX, half);
  sd.MinFreq = std::clamp(sd.MinFreq, 0.0, std::max(0.0, sd.MaxFreq));
}

void Spectrum::SetupWindow() {
  TheChild::SetupWindow();
  if (QMenu* menu = GetChildMenu()) connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
  UpdateMenu();
  CreateSideBar();
}

std::string Spectrum::StatProgram() const {
  GenericPlatform const* p = GW().GetPlatform();
  return p ? p->ReadCfgStdString("Spectrum", "Tabulix", kDefaultStatProgram) : kDefaultStatProgram;
}

void Spectrum::Destroy(int retVal) {
  WriteChildInt("MeasEntity", m_mgr ? m_mgr->GetMeasEntity() : 0);
  WriteChildInt("NumRows", static_cast<int>(m_numRows));
  WriteChildInt("NumCols", static_cast<int>(m_numCols));
  WriteChildInt("bCommonScale", m_commonScale);
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  WriteChildInt("m_bShowSD", sd.ShowSD);
  WriteChildInt("ShowPoints", sd.ShowPoints);
  WriteChildInt("ShowLines", sd.ShowLines);
  for (int i = 0; i < SPECT::kNumEntities && m_mgr; ++i) {
    std::string section = "EntityString_" + std::to_string(i);
    EntityScale const& s = m_scales[m_mgr->GetMeasEntityStr(i)];
    WriteUserDouble(section.c_str(), "MinX", s.MinX);
    WriteUserDouble(section.c_str(), "MaxX", s.MaxX);
    WriteUserDouble(section.c_str(), "MinY", s.MinY);
    WriteUserDouble(section.c_str(), "MaxY", s.MaxY);
    WriteUserInt(section.c_str(), "AutoScale", s.AutoScale);
  }
  if (m_sideBar) {
    if (GetPaneSplitter()) GetPaneSplitter()->Remove(m_sideBar);
    delete m_sideBar.data();
  }
  TheChild::Destroy(retVal);
}

void Spectrum::CreateSideBar() {
  // The side bar goes beside the spectra once the window sits in its splitter.
  auto* panes = qobject_cast<QSplitter*>(parentWidget());
  TMyPaneSplitter* splitter = GetPaneSplitter();
  if (m_sideBar || !m_mgr || !splitter || !panes || panes->indexOf(this) < 0) return;
  setEnabled(false);
  m_sideBar = new TSideBarFormBase(this);
  m_sideBar->resize(240, height());
  m_page1 = new TFormListenerSpectra1(this, GW().GetPlatform(), m_recording, m_mgr);
  m_sideBar->AddPage(m_page1);
  if (m_mgr->GetStatMode() == SpectraMgr::TTestPerInterval) {
    m_pageBCI = new TFormListenerSpectraBCI(this, GW().GetPlatform(), m_recording, m_mgr);
    m_sideBar->AddPage(m_pageBCI);
  }
  m_sideBar->pgSideBar->setCurrentIndex(0);
  double const share = width() > 240 ? std::min(0.4, 240.0 / width()) : 0.2;
  splitter->AddPane(m_sideBar, TMyPaneSplitter::psVertical, share);
  if (auto* host = qobject_cast<QSplitter*>(m_sideBar->parentWidget())) {
    int const bar = host->indexOf(m_sideBar), own = host->indexOf(this);
    if (bar > own && own >= 0) {
      QList<int> sizes = host->sizes();
      sizes.swapItemsAt(bar, own);
      host->insertWidget(own, m_sideBar);
      // A splitter not laid out yet reports no sizes: the side bar then
      // takes its share of the width the splitter gets.
      int const total = std::max(host->width(), 1200);
      if (sizes.size() == 2 && sizes[0] + sizes[1] <= 0)
        sizes = {static_cast<int>(total * share), total - static_cast<int>(total * share)};
      host->setSizes(sizes);
    }
  }
  m_sideBar->show();
  setEnabled(true);
}

void Spectrum::RefreshPages() {
  if (m_page1) m_page1->SomethingChanged();
  if (m_pageBCI) m_pageBCI->SomethingChanged();
}

void Spectrum::GetEventList(XTimeList& list) {
  list.clear();
  if (m_mgr && m_mgr->GetMain()) {
    GenericPlatform* p = GW().GetPlatform();
    m_mgr->GetMain()->GetEventList(m_recording, list, p ? p->GetGUI() : nullptr);
  }
}

std::string Spectrum::NoSpectraText() const {
  if (!m_mgr) return {};
  SpectMacroResult const* main = m_mgr->GetMain();
  return main ? main->MissingEvents(m_recording) : m_mgr->GetRefusal();
}

void Spectrum::DrawStatusBar() {
  std::string text;
  if (m_mgr && m_mgr->GetMain()) {
    char proc[128] = {};
    m_mgr->GetMain()->GetProcDataString(proc, sizeof proc);
    text = Format(Message("TimeInterval", "Time interval: %s"), proc);
    if (text.size() > 127) text.resize(127);
  }
  SetStatus(text.c_str());
}

void Spectrum::UpdateStatusBar() {
  if (!m_mgr) return;
  SetStatus((m_mgr->GetCurrMeasEntityStr() + "   " + Message("HorHz", "Hor: Hz") +
             "   Vert : " + m_mgr->GetCurrEntityMeasUnit())
                .c_str());
}

void Spectrum::SetGrid(unsigned cols, unsigned rows) {
  m_numCols = std::clamp(cols, 1u, 10u);
  m_numRows = std::clamp(rows, 1u, 10u);
  SetBipolarList();
  SetViewCoords();
  update();
}

void Spectrum::SetBipolarList() {
  m_boxes.clear();
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return;
  SpectMacroResult* second = m_mgr->GetSecondary();
  m_boxes.assign(static_cast<size_t>(m_numCols) * m_numRows, SpectrumPlotBox(m_mgr));
  MontageType const& mtg = main->GetMontage();
  for (size_t k = 0; k < m_boxes.size(); ++k) {
    unsigned long long trace = m_firstTrace + k;
    if (trace >= main->GetNumBip()) continue;
    ChnType const* chn = mtg.GetChn(static_cast<unsigned>(trace));
    m_boxes[k].SetMain(main->GetSpectrum(chn));
    m_boxes[k].SetSecondary(second ? second->GetSpectrum(chn) : nullptr);
  }
}

namespace {
// The recording's sensors that have a place on the scalp.
std::list<SensorType const*> MappableSensors(EEGFileInfoType* recording) {
  std::list<SensorType const*> sensors;
  if (recording && recording->GetTIT())
    recording->GetTIT()->GetSensorsListOfType(sensors, 0x20000, Sensor::Physical);
  return sensors;
}
}  // namespace

void Spectrum::SetCephalicList() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return;
  SpectMacroResult* second = m_mgr->GetSecondary();
  m_boxes.clear();
  MontageType const* mtg = m_recording->GetTIT() ? m_recording->GetTIT()->GetMtg() : nullptr;
  if (mtg && mtg->IsMappable()) {
    // One box a mappable channel of the montage, at its active sensor.
    for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it) {
      ChnType const* chn = &*it;
      SpectrumPlotBox box(m_mgr);
      box.SetMain(main->GetSpectrum(chn));
      box.SetSecondary(second ? second->GetSpectrum(chn) : nullptr);
      if (box.GetMain() && chn->IsMappable()) m_boxes.push_back(box);
    }
    return;
  }
  for (SensorType const* s : MappableSensors(m_recording)) {
    SpectrumPlotBox box(m_mgr);
    box.SetMain(main->GetSpectrum(s));
    box.SetSecondary(second ? second->GetSpectrum(s) : nullptr);
    m_boxes.push_back(box);
  }
}

void Spectrum::RefreshBoxes() {
  if (m_layout == Grid)
    SetBipolarList();
  else
    SetCephalicList();
  SetViewCoords();
}

void Spectrum::SetViewCoords() {
  if (m_view.isNull()) m_view = rect();
  int const W = m_view.width();
  if (m_layout == Grid) {
    if (m_numRows == 0 || m_numCols == 0) return;
    int const H = m_view.height() - GetSpectrumDisplay().PlotFontHeight;
    for (size_t k = 0; k < m_boxes.size(); ++k) {
      int r = static_cast<int>(k / m_numCols), c = static_cast<int>(k % m_numCols);
      int nc = static_cast<int>(m_numCols), nr = static_cast<int>(m_numRows);
      m_boxes[k].SetRect(
          QRect(QPoint(m_view.left() + W * c / nc, m_view.top() + H * r / nr),
                QPoint(m_view.left() + W * (c + 1) / nc - 1, m_view.top() + H * (r + 1) / nr - 1)));
    }
    return;
  }
  // Scalp view: each box in the region of its sensor, the regions laid out
  // over the view after the sensors' 2-D head positions; a box whose name has
  // no region is not drawn.
  std::map<std::string, MyRect> regions;
  QPoint const centre = m_view.center();
  Get2DViewRegions(regions, MappableSensors(m_recording), MyRect(centre.x(), centre.y(), W, m_view.height()));
  for (SpectrumPlotBox& b : m_boxes) {
    b.SetRect(QRect());
    std::string name;
    if (auto const* c = dynamic_cast<SpectrumChn const*>(b.GetMain()); c && c->GetChn())
      name = c->GetChn()->GetLabelPos();
    else if (auto const* s = dynamic_cast<SpectrumSens const*>(b.GetMain()); s && s->GetSensor())
      name = s->GetSensor()->GetName();
    auto it = regions.find(name);
    if (name.empty() || it == regions.end()) continue;
    MyRect const& r = it->second;
    b.SetRect(QRect(QPoint(r.GetLeft(), r.GetTop()), QPoint(r.GetRight(), r.GetBottom())));
  }
}

void Spectrum::AdjustSpectraOptions() {
  if (m_layout != Scalp || !m_mgr || !m_recording || !m_recording->GetTIT()) return;
  MontageList& list = m_recording->GetMontageList();
  MontageType const* current = m_recording->GetTIT()->GetMtg();
  // Makes the montage current: true when it was not.
  auto use = [&](MontageType const* wanted) {
    if (!wanted || wanted == current) return false;
    int index = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++index)
      if (&*it == wanted) return m_recording->ChangeMntg(index, false, nullptr) == 0;
    return false;
  };
  SPECT::Entity::Type const e = m_mgr->GetMeasEntity();
  bool changed = false;
  if (e == SPECT::Entity::CoherMod || e == SPECT::Entity::CoherPhase) {
    changed = use(list.GetRefMtg());
    if (GetSpectrumDisplay().DataMode != SPECT::Data::Mean) {
      GetSpectrumDisplay().DataMode = SPECT::Data::Mean;
      changed = true;
    }
  } else if (current && !current->IsMappable()) {
    changed = use(list.GetUniMtg());
  }
  if (changed) {
    m_firstTrace = 0;
    CmRecompute();
  }
}

void Spectrum::CheckAndRecompute(bool silent) {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return;
  XTimeList list;
  GetEventList(list);
  ClampFreqs();
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  MontageType const* mtg = m_recording->GetTIT() ? m_recording->GetTIT()->GetMtg() : nullptr;
  if (!mtg) return;
  if (m_mgr->IsRecomputingNeeded(*mtg, list, sd.MaxFreq)) {
    GenericPlatform* p = GW().GetPlatform();
    GenericProgress* progress = nullptr;
    if (!silent && p && p->GetGUI())
      progress = p->GetGUI()->CreateProgress(nullptr, true, "Computing Spectra...");
    m_mgr->ReComputeFFT(m_recording, sd.MaxFreq, list, progress);
    delete progress;
  }
}

void Spectrum::CmRecompute() {
  if (m_mgr && m_mgr->GetMain()) m_mgr->GetMain()->ResetData();
  CheckAndRecompute(GW().m_bPrintPreview);
  SecondaryFollowsMain(GW().m_bPrintPreview);
  update();
}

void Spectrum::SecondaryFollowsMain(bool silent) {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  SpectMacroResult* second = m_mgr ? m_mgr->GetSecondary() : nullptr;
  if (!main || !second || !main->IsComputed() || second->GetMontage() == main->GetMontage()) return;
  // Spectra of two montages cannot be compared: the secondary one is computed
  // again on the main one's montage, or kept as it was when it cannot be.
  std::string refused = m_mgr->WhyRefused(*second, m_recording);
  if (refused.empty()) {
    GenericPlatform* p = GW().GetPlatform();
    refused = m_mgr->Compute(*second, m_recording, silent || !p ? nullptr : p->GetGUI());
  }
  if (!refused.empty() && !silent)
    MyMsg("Spectrum",
          "The secondary spectrum \"%s\" cannot be computed on the montage %s:\n%s\nIt stays as it was, on "
          "its own montage, and is not compared with the main spectrum.",
          second->GetName().c_str(), main->GetMontage().GetName().c_str(), refused.c_str());
}

int Spectrum::ChangeDataMode(SPECT::Data::Mode mode) {
  SpectrumDisplay& sd = GetSpectrumDisplay();
  if (sd.DataMode == mode) return 0;
  int previous = sd.DataMode;
  sd.DataMode = mode;
  UpdateStatusBar();
  m_firstTrace = 0;
  SetViewCoords();
  update();
  return previous;
}

int Spectrum::ChangeViewMode(LayoutMode mode) {
  if (m_layout == mode) return 0;
  int previous = m_layout;
  m_layout = mode;
  AdjustSpectraOptions();
  UpdateStatusBar();
  m_firstTrace = 0;
  if (mode == Scalp)
    SetCephalicList();
  else
    SetBipolarList();
  SetViewCoords();
  update();
  return previous;
}

bool Spectrum::event(QEvent* event) {
  if (event->type() == widgetextras::MessageEvent::EventType()) {
    auto* message = static_cast<widgetextras::MessageEvent*>(event);
    if (message->Message() == kCommandMessage) {
      message->SetResult(EvCommand(static_cast<int>(message->WParam())) ? 1 : 0);
      UpdateMenu();
      return true;
    }
    if (message->Message() == static_cast<unsigned>(kMontageCombo)) {
      EvCbMontage(static_cast<int>(message->WParam()));
      message->SetResult(1);
      return true;
    }
    if (message->Message() == kTableMessage) {
      auto const size = static_cast<unsigned long long>(message->WParam());
      SetGrid(static_cast<unsigned>(size & 0xFFFF), static_cast<unsigned>((size >> 16) & 0xFFFF));
      setFocus();
      return true;
    }
  }
  return TheChild::event(event);
}

bool Spectrum::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GetPaneSplitter() && event->type() == widgetextras::MessageEvent::EventType()) {
    auto* message = static_cast<widgetextras::MessageEvent*>(event);
    if (message->Message() == kCommandMessage) {
      message->SetResult(EvCommand(static_cast<int>(message->WParam())) ? 1 : 0);
      UpdateMenu();
      return true;
    }
  }
  return TheChild::eventFilter(watched, event);
}

void Spectrum::focusInEvent(QFocusEvent* event) {
  TheChild::focusInEvent(event);
  FillMontageCombo();
  CreateSideBar();
  // Another window of the viewer (the spectral maps) may have made or
  // recomputed a result since the pages were filled.
  if ((m_page1 && m_page1->IsStale()) || (m_pageBCI && m_pageBCI->IsStale())) RefreshPages();
  // A spectrum is asked for when the user brings the window forward on an
  // open recording without one; never while the recording is being closed.
  // Once the spectrum it asked for was refused, the window shows why and is
  // not asked again as the refusal's box hands the focus back: the user asks
  // with Computation Options... or Recompute.
  auto wanted = [this] {
    return m_mgr && !m_mgr->GetMain() && !m_refusedHere && GW().m_bDataOpen && isVisible() && !IsMinimised();
  };
  if (wanted() && !m_asking) {
    m_asking = true;
    QTimer::singleShot(0, this, [this, wanted] {
      if (wanted()) {
        CmNewSpectrum();
        m_refusedHere = m_mgr && !m_mgr->GetMain() && !m_mgr->GetRefusal().empty();
      }
      m_asking = false;
    });
  }
}

void Spectrum::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (!m_mgr || !m_mgr->GetMain()) return;
  if ((modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier)) {
    switch (key) {
      case Qt::Key_1:
        BatchSave('1');
        break;
      case Qt::Key_2:
        BatchSave('2');
        break;
      case Qt::Key_4:
        BatchSave('4');
        break;
      case Qt::Key_A:
        BatchSave('A');
        break;
      case Qt::Key_E:
        BatchSave('E');
        break;
      case Qt::Key_W:
        BatchSave('W');
        break;
      default:
        break;  // other keys leave the macro alone
    }
    return;
  }
  SpectrumDisplay& sd = GetSpectrumDisplay();
  if (key == Qt::Key_Up) {
    sd.YZoom /= 1.5;
    update();
  } else if (key == Qt::Key_Down) {
    sd.YZoom *= 1.5;
    update();
  }
}

void Spectrum::keyPressEvent(QKeyEvent* event) {
  KeyDown(event->key(), event->modifiers());
  TheChild::keyPressEvent(event);
}

void Spectrum::mouseDoubleClickEvent(QMouseEvent* event) {
  TheChild::mouseDoubleClickEvent(event);
  MontageList& list = m_recording->GetMontageList();
  MontageType* ref = list.GetRefMtg();
  if (!ref || m_recording->GetTIT()->GetMtg() != ref) return;
  RefreshBoxes();
  for (SpectrumPlotBox const& b : m_boxes) {
    auto const* s = dynamic_cast<SpectrumChn const*>(b.GetMain());
    if (!s || !b.GetRect().contains(event->position().toPoint()) || !s->GetChn()) continue;
    SensorType const* active = s->GetChn()->GetSensorPos();
    for (auto it = ref->BeginChn(); it != ref->EndChn(); ++it) it->SetSensorRef(active);
  }
  CmRecompute();
}
