// The spectral map window: its map panes and their plot sets, the values
// from the main result's band measures, the cartoon mode, commands, menu and
// tool bar.
#include "psdkit/spectmap.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <list>
#include <memory>

#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "plotpanes/mapwindow.h"
#include "psdkit/macroforms.h"
#include "psdkit/psdkit.h"
#include "psdkit/spect3ddlg.h"
#include "psdkit/spectdialogs.h"
#include "syscore/platformobject.h"
#include "syscore/progress.h"
#include "syscore/user.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"

using plotpanes::CutText;

namespace {

// Names the window and is also the profile section of the cartoon's plot set; with another name
// the settings stored so far would no longer be found.
char const* const kChildName = "SpectMap";
// Physical brain-signal sensors: the electrodes of the maps.
constexpr int kMapSensorType = 0x20000;

// The format must take exactly two strings. The result is cut to 127 bytes by the buffer.
std::string Format127(char const* format, std::string const& a, std::string const& b) {
  char text[128];
  std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
  return text;
}

}  // namespace

// --- plot sets ----------------------------------------------------------------------------------

namespace psdkit {

SPECT::PlotSet ReadPlotSet(UserType const* user, char const* section) {
  SPECT::PlotSet set;
  if (!user) return set;
  // A value out of range falls back to 0, not to the nearest end: a stored band of 9 gives band 0,
  // not 7.
  const int band = user->GetInt(section, "SpectralBand", 0);
  const int meas = user->GetInt(section, "SpectralMeas", 0);
  // Band and measure index fixed tables of eight: a damaged profile must not reach past them.
  set.Band = band >= 0 && band < SPECT::kNumBands ? band : 0;
  set.Meas = static_cast<SPECT::Meas::Type>(meas >= 0 && meas < SPECT::kNumMeas ? meas : 0);
  set.AutoScale = user->GetInt(section, "bAutoScale", 1) != 0;
  set.ZeroMin = user->GetInt(section, "bZeroMin", 0) != 0;
  set.LoScale = user->GetDouble(section, "LoScale", 0.0);
  set.HiScale = user->GetDouble(section, "HiScale", 50.0);
  return set;
}

// The keys must stay the same as in ReadPlotSet, or a saved setting would not come back.
void WritePlotSet(UserType* user, char const* section, SPECT::PlotSet const& set) {
  if (!user) return;
  user->PutInt(section, "SpectralBand", set.Band);
  user->PutInt(section, "SpectralMeas", set.Meas);
  user->PutInt(section, "bAutoScale", set.AutoScale);
  user->PutInt(section, "bZeroMin", set.ZeroMin);
  user->PutDouble(section, "LoScale", set.LoScale);
  user->PutDouble(section, "HiScale", set.HiScale);
}

// ZeroMin decides the low end before the other two choices. For data from 3 to 12 and a fixed
// scale of 5 to 50, autoscale gives 3 to 12, autoscale with ZeroMin 0 to 12, and neither of them 5
// to 50.
void PlotSetRange(SPECT::PlotSet const& set, double min, double max, double& low, double& high) {
  high = set.AutoScale ? max : set.HiScale;
  low = set.ZeroMin ? 0.0 : set.AutoScale ? min : set.LoScale;
}

// True means that the event was a command message, not that the command was carried out; what run
// answered travels back to the sender as the message's result, 1 or 0.
bool AnswerCommand(QEvent* event, std::function<bool(int)> const& run) {
  if (event->type() != widgetextras::MessageEvent::EventType()) return false;
  auto* m = static_cast<widgetextras::MessageEvent*>(event);
  if (m->Message() != TheChild::kCommandMessage) return false;
  m->SetResult(run(static_cast<int>(m->WParam())) ? 1 : 0);
  return true;
}

// The caller's ids must come in the order of the table below (top, left, right, front, back),
// because the position found in one array is the index into the other.
bool RunViewCommand(MultiMapWin& grid, int id, int const (&views)[5]) {
  void (MultiMapWin::*const run[5])() = {&MultiMapWin::CmTop, &MultiMapWin::CmLeft, &MultiMapWin::CmRight,
                                         &MultiMapWin::CmFront, &MultiMapWin::CmBack};
  int const* at = std::find(std::begin(views), std::end(views), id);
  if (at == std::end(views)) return false;
  (grid.*run[at - std::begin(views)])();
  return true;
}

void PressCommandButton(TheChild& window, std::map<int, std::unique_ptr<QAction>> const& gadgets, int id,
                        bool down) {
  // Separators and other gadgets that are not buttons fail the cast and are passed over.
  for (auto const& entry : gadgets)
    if (auto* button = dynamic_cast<PButtonGadget*>(entry.second.get()); button && button->GetId() == id)
      window.PressToolBtn(button, down);
}

}  // namespace psdkit

// --- TSpectralMapWindow -------------------------------------------------------------------------

TSpectralMapWindow::TSpectralMapWindow(QWidget* parent, GlobalWindow& gw,
                                       std::vector<ElectInfo> const& electrodes, bool is3D, bool notifyMouse,
                                       int numNear, char const* file, int number, int palette)
    : TMapWindow(parent, gw.GetPlatform(), electrodes, is3D, notifyMouse, numNear, file, number, palette),
      m_user(gw.GetUser()),
      m_plotSet(psdkit::ReadPlotSet(gw.GetUser(), GetName())) {
  // The plot set was read under the map's own name, which is available because the base class is
  // constructed before the members.
  SetInvertPaletteColors(true);
  SetRange(m_plotSet.LoScale, m_plotSet.HiScale, m_plotSet.AutoScale, m_plotSet.ZeroMin);
}

// save is false when the cartoon's common set is put on the maps, so that each map's stored
// settings survive the cartoon.
void TSpectralMapWindow::SetPlotSet(SPECT::PlotSet const& set, bool save) {
  m_plotSet = set;
  SetRange(set.LoScale, set.HiScale, set.AutoScale, set.ZeroMin);
  if (save) psdkit::WritePlotSet(m_user, GetName(), set);
}

void TSpectralMapWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  TMapWindow::mouseDoubleClickEvent(event);
  // The map does not act on the double click itself beyond the base class; it passes its number to
  // the parent, which can tell the maps apart by it.
  widgetextras::SendWindowMessage(parentWidget(), kMapOptionsMessage, static_cast<quintptr>(GetNumber()), 0);
}

// --- SpectMap -----------------------------------------------------------------------------------

std::string SpectMap::BandName(int band) const {
  if (!m_mgr || band < 0 || band >= SPECT::kNumBands) return {};
  return SPECT::ShownBandName(m_mgr->GetBand(static_cast<unsigned>(band)));
}

// An empty answer also covers the cases that cannot be judged: no result, a band out of range or
// no positive resolution. It therefore does not prove that the band holds a bin.
std::string SpectMap::EmptyBandReason(int band) const {
  SpectMacroResult const* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main || band < 0 || band >= SPECT::kNumBands) return {};
  const double r = main->GetFFTResolution();
  if (!(r > 0.0)) return {};
  SPECT::Band const& b = m_mgr->GetBand(static_cast<unsigned>(band));
  // The measures sum the bins i with lo <= i * r < hi; bin 0 holds nothing.
  const double first = std::max(1.0, std::ceil(b.lo / r - 1e-9));
  // With a step of 4 Hz and a band from 0.5 to 3.5 Hz the first bin is 1, and 4 >= 3.5 means the
  // band is empty. With a step of 0.5 Hz the first bin lies at 0.5 Hz and the band is filled. The
  // 1e-9 keeps a quotient that rounding left just above a whole number from moving up one bin.
  if (first * r < b.hi) return {};
  char step[32];
  std::snprintf(step, sizeof step, "%g", r);
  return BandName(band) + ": no frequency step of " + step + " Hz but 0 Hz; choose a longer FFT window";
}

SpectMap::SpectMap(GlobalWindow& gw, EEGFileInfoType* recording, SpectraMgr* mgr, bool is3D,
                   std::vector<ElectInfo> const& electrodes, PModule* module)
    : CartoonStat(gw, is3D, electrodes, kChildName, module ? module : PsdKitModule(),
                  ChildResInfo(CM_VIEW, TheChild::DPI_AWARE_BMP_ID(2328), kMenuId, 28784, 28785)),
      m_mgr(mgr),
      m_recording(recording),
      m_cartoonSet(psdkit::ReadPlotSet(gw.GetUser(), kChildName)) {
  setFocusPolicy(Qt::StrongFocus);
  // Commands can also be sent to the pane splitter; the filter lets eventFilter answer them as if
  // they had come to this window.
  if (GetPaneSplitter()) GetPaneSplitter()->installEventFilter(this);
}

SpectMap::~SpectMap() = default;

void SpectMap::FillMenu(QMenu& menu, PModule*) {
  using widgetextras::NewCommand;
  struct Item {
    int id;
    char const* text;
  };
  // The order here is the order in the menu. An id of 0 makes a separator, so it cannot serve as a
  // command.
  static Item const items[] = {{CM_VIEW, "&View 3D Spectral Maps"},
                               {0, nullptr},
                               {CM_RECOMPUTE, "&Recompute"},
                               {CM_OPTIONS, "&Computation Settings..."},
                               {CM_MAPS_SETTINGS, "Maps Settings..."},
                               {CM_CARTOON, "Cartoon Mode"},
                               {CM_NEXT_SELECTION, "Next Selection"},
                               {0, nullptr},
                               {CM_LOCK, "&Lock Maps"},
                               {CM_COPY, "&Copy Measures to Clipboard"},
                               {CM_BANDS, "Define &Bands..."},
                               {CM_PALETTE, "&Select Palette..."},
                               {CM_FONT, "&Select Font..."},
                               {0, nullptr},
                               {CM_TOP, "Top View"},
                               {CM_LEFT, "Left View"},
                               {CM_RIGHT, "Right View"},
                               {CM_FRONT, "Front View"},
                               {CM_BACK, "Back View"}};
  for (Item const& it : items) {
    if (!it.id) {
      menu.addSeparator();
      continue;
    }
    QAction* action = NewCommand(&menu, it.text, it.id);
    if (it.id == CM_CARTOON) action->setCheckable(true);
    menu.addAction(action);
  }
}

void SpectMap::LoadUserSettings() {
  CartoonStat::LoadUserSettings();
  m_cartoonSet = psdkit::ReadPlotSet(GW().GetUser(), kChildName);
}

void SpectMap::SetupWindow() {
  CartoonStat::SetupWindow();
  QMenu* menu = GetChildMenu();
  if (!menu) return;
  const std::pair<char const*, int> items[] = {{"CM_MAP_3D_PALETTE", CM_PALETTE},
                                               {"CM_MAP_3D_MACRO_OPTIONS", CM_OPTIONS},
                                               {"CM_MAP_3D_RECOMPUTE", CM_RECOMPUTE},
                                               {"CM_MAP_3D_LOCK", CM_LOCK}};
  for (auto const& item : items) {
    std::string text = CutText(GetModule()->GetMsg2("MENU", item.first).c_str(), 127);
    QAction* action = widgetextras::FindCommand(menu, item.second);
    // A key without a text in the table names itself: keep the built-in text then.
    if (action && !text.empty() && text != item.first) action->setText(QString::fromStdString(text));
  }
  // FillMenu fills one menu for both kinds of window; locking and the views are taken out again
  // when the maps are not 3-D.
  if (!m_is3D)
    for (int id : {CM_LOCK, CM_TOP, CM_LEFT, CM_RIGHT, CM_BACK, CM_FRONT})
      if (QAction* action = widgetextras::FindCommand(menu, id)) menu->removeAction(action);
  // The state is renewed each time the menu opens, because the spectrum may have come or gone
  // since the last time.
  connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
  UpdateMenu();
}

void SpectMap::CreateGadgets() {
  CartoonStat::CreateGadgets();
  PModule* module = GetModule();
  // The map owns the gadgets: adding under a key already in use deletes the gadget held there.
  auto add = [this](int key, QAction* a) { m_Gadgets2[key].reset(a); };
  add(0, new PButtonGadget(module, DPI_AWARE_BMP_ID(2070), CM_OPTIONS));
  add(1, new PButtonGadget(module, DPI_AWARE_BMP_ID(2071), CM_RECOMPUTE));
  add(2, psdkit::SeparatorGadget());
  add(3, new PButtonGadget(module, DPI_AWARE_BMP_ID(2072), CM_PALETTE));
  add(4, psdkit::SeparatorGadget());
  if (m_is3D) {
    add(7, new PUpDownButtonGadget(module, DPI_AWARE_BMP_ID(2069), DPI_AWARE_BMP_ID(2068), CM_LOCK));
    add(8, psdkit::SeparatorGadget());
    const std::pair<int, int> views[] = {
        {2082, CM_LEFT}, {2081, CM_FRONT}, {2084, CM_TOP}, {2083, CM_RIGHT}, {2080, CM_BACK}};
    // The five views take keys 9 to 13, right below the separator at 14. A sixth would land on 14
    // and be deleted when that separator is added.
    int key = 9;
    for (auto const& view : views)
      add(key++, new PButtonGadget(module, DPI_AWARE_BMP_ID(view.first), view.second));
    add(14, psdkit::SeparatorGadget());
    auto* slider = new THSliderGadget(this, kTranspMessage, 100, 20, 0, 100, 100);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setObjectName("16329");
    add(15, psdkit::ControlGadget(slider));
  }
  add(16, new PButtonGadget(module, DPI_AWARE_BMP_ID(2079), CM_ELECTRODES, PButtonGadget::NonExclusive));
  add(17, psdkit::SeparatorGadget());
  add(18, new PButtonGadget(module, DPI_AWARE_BMP_ID(2059), CM_COPY));
  add(19, psdkit::SeparatorGadget());
  // Has to follow the additions above, since it works on the gadgets already in the map.
  psdkit::NameGlyphlessButtons(m_Gadgets2, {{CM_OPTIONS, "Settings"},
                                            {CM_RECOMPUTE, "Recompute"},
                                            {CM_PALETTE, "Palette"},
                                            {CM_LOCK, "Lock"},
                                            {CM_LEFT, "Left"},
                                            {CM_FRONT, "Front"},
                                            {CM_TOP, "Top"},
                                            {CM_RIGHT, "Right"},
                                            {CM_BACK, "Back"},
                                            {CM_ELECTRODES, "Electrodes"},
                                            {CM_COPY, "Copy"}});
}

void SpectMap::Destroy(int retVal) {
  delete m_extraGadget;
  m_extraGadget = nullptr;
  CartoonStat::Destroy(retVal);
  // SetMapOptions changes the cartoon's set without storing it; this is where it reaches the
  // profile.
  psdkit::WritePlotSet(GW().GetUser(), kChildName, m_cartoonSet);
}

// The order of this list is the order of the values: UpdateMaps and CreateMap store a measure at
// its sensor's index, and the clipboard's heading names the columns in the same order. An empty
// list stands for a missing recording.
std::vector<SensorType const*> SpectMap::MapSensors() const {
  std::list<SensorType const*> list;
  if (m_recording && m_recording->GetTIT())
    m_recording->GetTIT()->GetSensorsListOfType(list, kMapSensorType, Sensor::Physical);
  return {list.begin(), list.end()};
}

std::string SpectMap::NoPositionsReason() const {
  // A sensor counts once, whether it has 2-D coordinates, 3-D coordinates or both.
  int placed = 0;
  for (SensorType const* s : MapSensors())
    if (s->HasCoords2D() || s->HasCoords3D()) ++placed;
  if (placed == 0 || m_electrodes.empty()) return kNoPositionsText;
  // The rule of the scalp map: a head painted from a few electrodes would
  // show values the recording does not hold.
  GenericPlatform const* platform = GW().GetPlatform();
  const int needed = platform ? platform->ReadCfgInt("Maps", "NumElectMin", scalpplot::kDefaultMinElectrodes)
                              : scalpplot::kDefaultMinElectrodes;
  // Reaching the minimum is enough: with a minimum of 8, seven placed electrodes give the text and
  // eight do not.
  if (placed < needed) return scalpplot::NotEnoughElectrodesText(placed, needed);
  return {};
}

std::string SpectMap::NoMapsReason() { return NoPositionsReason(); }

std::string SpectMap::NoSpectrumText() const {
  // A spectrum refused as it was asked for left none: why comes first.
  std::string const refused = m_mgr && !m_mgr->GetMain() ? m_mgr->GetRefusal() : std::string();
  return refused.empty() ? std::string(kNoSpectrumText) : refused + "\n\n" + kNoSpectrumText;
}

// True tells the caller to leave the maps alone. The reason last found is kept in m_noMapsText,
// which Draw paints in place of the maps; when the reason goes away, the maps are made visible
// again, provided there is a spectrum.
bool SpectMap::SayWhyNoMaps() {
  std::string const reason = NoMapsReason();
  if (reason != m_noMapsText) {
    // Stored before the message, so that a paint that happens while it is shown already finds the
    // new text.
    m_noMapsText = reason;
    // Said once as it arises: every later paint shows it in place of the maps.
    if (!reason.empty()) MyMsg("Spectral Maps", "%s", reason.c_str());
    for (int i = 0; i < m_mapCount; ++i)
      if (m_maps[i]) m_maps[i]->setVisible(!m_noSpectrum && reason.empty());
    update();
  }
  return !reason.empty();
}

void SpectMap::Draw(QPainter& dc, bool erase, QRect& rect) {
  if (m_mapCount == 0) return;
  // The flag is set before the fill is queued, so further paints that come first do not queue it
  // again. The maps stay hidden until the fill decides whether there is anything to show.
  if (!m_firstFillDone) {
    m_firstFillDone = true;
    for (TMapWindow* map : m_maps)
      if (map) map->hide();
    // A dialog cannot run inside a paint: the spectrum is asked for right after it.
    QTimer::singleShot(0, this, [this] { FirstFill(); });
  }
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  // A spectrum made meanwhile in another window of the recording brings the maps back.
  if (m_noSpectrum && main) QTimer::singleShot(0, this, [this] { ShowMapsForSpectrum(); });
  // A spectrum changed meanwhile in another window (other FFT window, trials,
  // a reset) is followed: its refusal is shown, or the maps are made again.
  if (!m_noSpectrum && main && FollowsOther(main) && !m_followQueued) {
    // Several paints may come before the timer fires; the flag lets only one refill wait at a
    // time.
    m_followQueued = true;
    QTimer::singleShot(0, this, [this] {
      m_followQueued = false;
      // Looked up and tested again, because the result may have been replaced, dropped or already
      // shown since the paint that queued this.
      SpectMacroResult const* now = m_mgr ? m_mgr->GetMain() : nullptr;
      if (now && FollowsOther(now)) ShowMapsForSpectrum();
    });
  }
  if (m_noSpectrum || !m_noMapsText.empty()) {
    // Maps of nothing would show an empty scale: say why, and what to do, instead.
    dc.save();
    dc.setPen(Qt::black);
    dc.setFont(plotpanes::ReadableFont(panekit::ToQFont(GetChildFont())));
    dc.drawText(GetClientRect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                QString::fromStdString(m_noMapsText.empty() ? NoSpectrumText() : m_noMapsText));
    dc.restore();
    return;
  }
  CartoonStat::Draw(dc, erase, rect);
  // The cartoon has one measure for its maps; otherwise the first map's measure gives the unit
  // beside the single palette.
  if (main && main->GetFFTCount() > 0 && m_singlePalette && m_maps[0]) {
    if (auto* first = dynamic_cast<TSpectralMapWindow*>(m_maps[0]))
      m_measUnit = CutText(
          m_mgr->GetBandMeasUnit(m_cartoon ? m_cartoonSet.Meas : first->GetPlotSet().Meas).c_str(), 31);
  }
}

// Fills the maps after the first paint. The positions are tested before the spectrum, so that the
// user is not asked for settings whose result could not be drawn.
void SpectMap::FirstFill() {
  m_firstFillDone = true;
  // Without an electrode on the head there is nothing to map: no spectrum is asked for.
  if (!NoPositionsReason().empty()) {
    // What is missing here is the positions, not the spectrum, so the text kept by SayWhyNoMaps is
    // the one to show.
    m_noSpectrum = false;
    SayWhyNoMaps();
    UpdateMenu();
    return;
  }
  if (m_mgr && !m_mgr->GetMain() && !m_asked && m_recording) {
    // Asked once: after a cancel the window stays usable with empty maps.
    m_asked = true;
    CreateNewSpectrum(GW().GetPlatform(), this, *m_mgr, m_recording);
  }
  // Also reached after a cancel: without a result it marks the spectrum as missing, and Draw then
  // explains what to do.
  ShowMapsForSpectrum();
}

// A change shows either as another result object or as the same object with a new change count;
// both are compared with what NoteShown kept.
bool SpectMap::FollowsOther(SpectMacroResult const* main) const {
  // Not in the middle of a computation, whose progress box runs events: it is
  // followed once it ends.
  return m_firstFillDone && !main->IsComputing() &&
         (main != m_shownMain || main->GetChanges() != m_shownChanges);
}

// To be called after this window's own fills and computations. Otherwise the next paint would take
// the window's own change for one made elsewhere and fill the maps again.
void SpectMap::NoteShown() {
  SpectMacroResult const* main = m_mgr ? m_mgr->GetMain() : nullptr;
  m_shownMain = main;
  m_shownChanges = main ? main->GetChanges() : 0;
}

// Brings maps, menu and flags in line with the main result, whether there is one or not.
// SayWhyNoMaps is asked only when a spectrum exists, so a missing spectrum does not raise the
// message about positions.
void SpectMap::ShowMapsForSpectrum() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  m_noSpectrum = !main;
  if (main && !SayWhyNoMaps()) {
    UpdateMaps(main->GetIntervals());
    SetMapValues(true);
  }
  // Taken after the fill, which may itself have changed the result's count.
  NoteShown();
  for (int i = 0; i < m_mapCount; ++i)
    if (m_maps[i]) m_maps[i]->setVisible(!m_noSpectrum && m_noMapsText.empty());
  UpdateMenu();
  update();
}

// The state is noted whatever the return code, so a computation that failed is not tried again by
// every paint.
int SpectMap::ComputeAllMapsValues() {
  const int rc = ComputeMapsValues();
  NoteShown();
  return rc;
}

// Returns -100 when there is nothing to compute with: no usable positions, no epochs, no manager
// or no montage. It returns 0 otherwise, also when the computation ends without a spectrum.
int SpectMap::ComputeMapsValues() {
  if (SayWhyNoMaps()) return -100;
  XTimeList list;
  GetEventList(list);
  if (list.empty() || !m_mgr || !m_recording || !m_recording->GetTIT() || !m_recording->GetTIT()->GetMtg())
    return -100;
  EEGTraceInfoType* tit = m_recording->GetTIT();
  const double limit = static_cast<double>(tit->GetMemDataSR() / 2);
  // With spectra that still fit the montage, the epochs and the limit, only the measures are taken
  // again; a new band or measure needs no new FFT.
  if (!m_mgr->IsRecomputingNeeded(*tit->GetMtg(), list, limit)) {
    UpdateMaps(list);
    return 0;
  }
  GenericPlatform* platform = GW().GetPlatform();
  std::unique_ptr<GenericProgress> progress;
  // No progress box in a print preview or without a user interface; the computation then gets a
  // null pointer.
  if (!GW().m_bPrintPreview && platform && platform->GetGUI())
    progress.reset(platform->GetGUI()->CreateProgress(nullptr, true, "Computing Spectra..."));
  // The wait cursor needs a QApplication. The same flag guards setting and restoring it, so the
  // two calls stay paired.
  const bool app = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  if (app) QApplication::setOverrideCursor(Qt::WaitCursor);
  ++m_recomputes;
  SpectMacroResult* main = m_mgr->ReComputeFFT(m_recording, limit, list, progress.get());
  // Without a computed result the maps keep the values they had.
  if (main && main->IsComputed()) UpdateMaps(list);
  progress.reset();
  if (app) QApplication::restoreOverrideCursor();
  return 0;
}

// Moves measures from spectra already computed into the values and labels of the maps; it computes
// no spectrum. In cartoon mode the maps share one band and measure and differ in time, otherwise
// each map has its own plot set and the same epochs. Maps left over are emptied.
void SpectMap::UpdateMaps(XTimeList const& intervals) {
  DrawStatusBar();
  const std::vector<SensorType const*> sensors = MapSensors();
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  int inUse = m_mapCount;
  if (m_cartoon) {
    // An interval's tag is the number of its map, so the highest tag plus one is the number of
    // steps: tags 0, 1, 1, 2 need three maps. No intervals at all leave -1 and so no map in use.
    int last = -1;
    for (XTimeInterval const& iv : intervals) last = std::max(last, iv.GetTag1());
    inUse = last + 1;
  }
  // Steps beyond the grid are left out, which keeps i within the arrays below.
  inUse = std::clamp(inUse, 0, static_cast<int>(m_mapCount));
  m_mapsInUse = inUse;
  EEGTraceInfoType* tit = m_recording ? m_recording->GetTIT() : nullptr;
  const unsigned rate = tit ? tit->GetMemDataSR() : 1;
  long long origin = 0;
  std::string startTime;
  for (int i = 0; i < inUse; ++i) {
    auto& values = m_values[static_cast<size_t>(i)];
    auto* spectral = dynamic_cast<TSpectralMapWindow*>(m_maps[static_cast<size_t>(i)]);
    if (m_cartoon) {
      // Start values that the first matching interval replaces. An end still at -1 means that the
      // step has no interval, and its label stays "---".
      long long begin = std::numeric_limits<long long>::max(), end = -1;
      for (XTimeInterval const& iv : intervals) {
        if (iv.GetTag1() != i || !tit) continue;
        // Several intervals may share a step: begin becomes the earliest of them, while end is
        // that of the last one in the list. An interval without an end puts end at begin.
        begin = std::min<long long>(begin, tit->GetSample(iv.Begin(), Sample::Virtual, rate));
        end = iv.End() ? tit->GetSample(iv.End(), Sample::Virtual, rate) : begin;
      }
      std::string label = "---";
      if (end >= 0 && tit) {
        // Every step reads alike, in seconds from the first step's begin; the
        // time of day of that begin goes into the window's title.
        if (i == 0) {
          origin = begin;
          startTime = tit->GetTimeStrFromSmpl(Sample::Virtual, rate, static_cast<unsigned>(begin),
                                              XTime::dtTimeMs, 0);
        }
        // At 250 Hz with the first step starting at sample 5000, a begin at 5500 reads (5500 -
        // 5000) / 250 = "2.000".
        auto offset = [&](long long samples) {
          char text[32];
          std::snprintf(text, sizeof text, "%.3f",
                        static_cast<double>(samples - origin) / std::max(1u, rate));
          return std::string(text);
        };
        label = offset(begin) + " - " + offset(end) + " sec.";
      }
      m_labels[static_cast<size_t>(i)] = label;
      // Without a result the label is still set, but the values are left as they are.
      if (!main) continue;
      // Sized and zeroed first, so that a sensor without a spectrum holds 0 and the indices still
      // match the sensors.
      values.assign(sensors.size(), 0.0);
      bool any = false;
      for (size_t k = 0; k < sensors.size(); ++k)
        if (SpectrumSens const* s = main->GetSpeCartoon(static_cast<unsigned long long>(i), sensors[k])) {
          values[k] = s->GetMeasure(static_cast<unsigned>(m_cartoonSet.Band), m_cartoonSet.Meas);
          any = true;
        }
      // A step no FFT window fell in has no spectrum: no head of zeros; nor
      // has a band without a bin.
      const std::string empty = EmptyBandReason(m_cartoonSet.Band);
      // The reason is added only where a spectrum exists; a step without one has its time label
      // alone.
      if (any && !empty.empty()) m_labels[static_cast<size_t>(i)] = label + "  " + empty;
      if (m_maps[static_cast<size_t>(i)]) m_maps[static_cast<size_t>(i)]->SetNoData(!any || !empty.empty());
    } else if (spectral) {
      SPECT::PlotSet const& set = spectral->GetPlotSet();
      const std::string band = BandName(set.Band);
      const std::string meas = m_mgr ? m_mgr->GetBandMeasName(set.Meas) : std::string();
      // From five columns on, where the maps are narrower, the label leaves out the words Band and
      // Measure.
      m_labels[static_cast<size_t>(i)] =
          m_numCols < 5 ? "Band: " + band + " - Measure: " + meas : band + " - " + meas;
      if (!main) continue;
      values.assign(sensors.size(), 0.0);
      for (size_t k = 0; k < sensors.size(); ++k)
        if (SpectrumSens const* s = main->GetSpectrum(sensors[k]))
          values[k] = s->GetMeasure(static_cast<unsigned>(set.Band), set.Meas);
      // m_mgr needs no test here: main came from it and is not null.
      spectral->SetMeasureUnit(m_mgr->GetBandMeasUnit(set.Meas).c_str());
      // A band without a bin is no head of zeros: the map is drawn empty and
      // its label says why.
      const std::string empty = EmptyBandReason(set.Band);
      if (!empty.empty()) m_labels[static_cast<size_t>(i)] = empty;
      spectral->SetNoData(!empty.empty());
    }
  }
  // Maps past the last step keep no values of an earlier, longer cartoon.
  for (int i = inUse; i < m_mapCount; ++i) {
    m_labels[static_cast<size_t>(i)] = "---";
    m_values[static_cast<size_t>(i)].assign(sensors.size(), 0.0);
    if (m_maps[static_cast<size_t>(i)]) {
      m_maps[static_cast<size_t>(i)]->SetMeasureUnit("++");
      m_maps[static_cast<size_t>(i)]->SetNoData(true);
    }
  }
  if (m_cartoon && m_mgr) {
    std::string title = Format127("Band: %s   Measure: %s", BandName(m_cartoonSet.Band),
                                  m_mgr->GetBandMeasName(m_cartoonSet.Meas));
    if (!startTime.empty()) title = CutText((title + "   From: " + startTime).c_str(), 127);
    // The note holds only for the computation it was written for. Any later change of the result
    // moves the change count, and the note drops out of the title.
    if (!m_cartoonNote.empty() && main && main->GetChanges() == m_cartoonNoteChanges)
      title = CutText((title + "   (" + m_cartoonNote + ")").c_str(), 127);
    SetTitle(title.c_str());
    SetMeasUnit(m_mgr->GetBandMeasUnit(m_cartoonSet.Meas).c_str());
  }
  SetRange();
}

// Sets the colour scale of each map from its plot set, or from the cartoon's common one.
// PlotSetRange has already worked ZeroMin into the low end, so false is passed for it; in cartoon
// mode autoscale is resolved the same way, which gives the steps one common scale to compare by.
void SpectMap::SetRange() {
  for (int i = 0; i < m_mapCount; ++i) {
    TMapWindow* map = m_maps[static_cast<size_t>(i)];
    if (!map) continue;
    auto* spectral = dynamic_cast<TSpectralMapWindow*>(map);
    double low = 0.0, high = 100.0;
    if (m_cartoon) {
      psdkit::PlotSetRange(m_cartoonSet, m_dataMin, m_dataMax, low, high);
      map->SetRange(low, high, false, false);
    } else if (spectral) {
      psdkit::PlotSetRange(spectral->GetPlotSet(), m_dataMin, m_dataMax, low, high);
      map->SetRange(low, high, spectral->GetPlotSet().AutoScale, false);
    } else {
      map->SetRange(0.0, 100.0, true, false);
    }
  }
}

// Drops the computed spectra before the values are asked for, so that they are computed afresh
// even when the epochs have not changed.
void SpectMap::ResetAll() {
  if (SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr) main->ResetData();
  XTimeList unused;
  GetEventList(unused);
  SetMapValues(true);
  update();
}

// Adds no epochs. ComputeMapsValues, when it gets its list from here, finds it empty and returns
// -100 without computing.
void SpectMap::GetEventList(XTimeList&) {}

void SpectMap::CmCopy2ClpBrd() {
  // Nothing mapped has no measures: a table of names alone is not copied.
  if (std::string const reason = NoMapsReason(); !reason.empty()) {
    MyMsg("Copy Measures to Clipboard", "%s\n%s", reason.c_str(), kNoMeasuresText);
    return;
  }
  SpectMacroResult const* main = m_mgr ? m_mgr->GetMain() : nullptr;
  // Spectra dropped by a recompute are computed again before their measures are copied.
  if (main && !main->IsComputed()) SetMapValues(true);
  // Still no spectra after that attempt: the manager's refusal is given where there is one,
  // otherwise the general text. An empty table is not put on the clipboard.
  if (!main || !main->IsComputed() || main->GetFFTCount() == 0) {
    std::string const refused = m_mgr && !main ? m_mgr->GetRefusal() : std::string();
    if (refused.empty())
      MyMsg("Copy Measures to Clipboard", "%s", kNothingToCopyText);
    else
      MyMsg("Copy Measures to Clipboard", "%s\n%s", refused.c_str(), kNoMeasuresText);
    return;
  }
  CartoonStat::CmCopy2ClpBrd();
}

// Tab-separated heading with one column for each mapped sensor; sensors A and B give "Item", tab,
// "A", tab, "B" and a line end.
void SpectMap::GetClipboardFirstRaw(std::string& text) {
  text = "Item";
  for (SensorType const* s : MapSensors()) text += "\t" + s->GetName();
  text += "\r\n";
}

TMapWindow* SpectMap::CreateMap(int index) {
  auto* map = new TSpectralMapWindow(this, GW(), m_electrodes, m_is3D, true, m_numNear, GetMapFile(), index,
                                     GetPalIndex());
  const std::vector<SensorType const*> sensors = MapSensors();
  std::vector<double> values(sensors.size(), 0.0);
  // In cartoon mode the values depend on the step, which UpdateMaps assigns later; until then the
  // map holds zeros and no label.
  if (m_cartoon) {
    map->SetValues(values, "---", false);
    return map;
  }
  SPECT::PlotSet const& set = map->GetPlotSet();
  const std::string band = BandName(set.Band);
  const std::string meas = m_mgr ? m_mgr->GetBandMeasName(set.Meas) : std::string();
  // Without a result the zeros stay, but the map still has one value for each sensor.
  if (SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr)
    for (size_t k = 0; k < sensors.size(); ++k)
      if (SpectrumSens const* s = main->GetSpectrum(sensors[k]))
        values[k] = s->GetMeasure(static_cast<unsigned>(set.Band), set.Meas);
  map->SetValues(values, Format127("Band: %s   Measure: %s", band, meas).c_str(), false);
  if (m_mgr) map->SetMeasureUnit(m_mgr->GetBandMeasUnit(set.Meas).c_str());
  return map;
}

// A new grid needs no new spectra of its own: in cartoon mode its new epochs
// differ from the computed ones, which the recompute test sees.
bool SpectMap::ResetWindows(unsigned short rows, unsigned short cols) {
  return CartoonStat::ResetWindows(rows, cols);
}

int SpectMap::EvTable(std::uintptr_t wParam, std::intptr_t lParam) {
  const int r = CartoonStat::EvTable(wParam, lParam);
  SetMapValues(true);
  return r;
}

int SpectMap::EvRangeMap(std::uintptr_t wParam, std::intptr_t lParam) {
  return SetMapOptions(wParam, static_cast<long long>(lParam));
}

// Returns -1 for a number without a map and -2 for a pane that is not a spectral map. Otherwise it
// returns the number of maps, after a cancel as well.
int SpectMap::SetMapOptions(unsigned long long index, long long) {
  if (index >= m_mapCount) return -1;
  auto* map = dynamic_cast<TSpectralMapWindow*>(m_maps[static_cast<size_t>(index)]);
  if (!map) return -2;
  // A map that still held the mouse from the click would take the mouse events meant for the
  // dialog.
  plotpanes::ReleaseMouseGrab();
  Spect3DDlg dlg(this, GW().GetPlatform(), m_mgr);
  dlg.PlotSet = m_cartoon ? m_cartoonSet : map->GetPlotSet();
  dlg.ApplyToAll = m_cartoon;
  dlg.Cartoon = m_cartoon;
  if (dlg.exec() == QDialog::Accepted) {
    if (m_cartoon) {
      m_cartoonSet = dlg.PlotSet;
      // The steps of a cartoon differ only in time, so each map takes the same set. It is not
      // saved, which keeps the maps' own stored settings.
      for (TMapWindow* m : m_maps)
        if (auto* s = dynamic_cast<TSpectralMapWindow*>(m)) s->SetPlotSet(dlg.PlotSet, false);
      ResetAll();
    } else {
      map->SetPlotSet(dlg.PlotSet, true);
      if (dlg.ApplyToAll)
        for (TMapWindow* m : m_maps) {
          auto* s = dynamic_cast<TSpectralMapWindow*>(m);
          if (!s || s == map) continue;
          // Each of the other maps keeps its band and takes measure and scale: with maps on bands
          // 0 and 3, applying measure 2 from the first leaves the second on band 3 with measure 2.
          SPECT::PlotSet set = dlg.PlotSet;
          set.Band = s->GetPlotSet().Band;
          s->SetPlotSet(set, true);
        }
    }
    SetMapValues(true);
    update();
  }
  return m_mapCount;
}

void SpectMap::SetCartoonMode(bool on) {
  SpectMacroResult* shown = m_mgr ? m_mgr->GetMain() : nullptr;
  // Both values are taken before the mode changes and the spectra are dropped. A count of -1
  // stands for no computed spectrum, and no note is made then.
  const bool entering = on && !m_cartoon;
  const long long before = shown && shown->IsComputed() ? static_cast<long long>(shown->GetFFTCount()) : -1;
  if (on != m_cartoon) {
    m_cartoon = on;
    SetSinglePalette(on);
    if (shown) shown->ResetData();
  }
  // These stay empty when the cartoon is left, which clears its title and unit.
  std::string title, unit;
  auto* first = dynamic_cast<TSpectralMapWindow*>(m_maps[0]);
  if (m_cartoon && first && m_mgr) {
    SPECT::PlotSet const& set = first->GetPlotSet();
    title = Format127("Band: %s   Measure: %s", BandName(set.Band), m_mgr->GetBandMeasName(set.Meas));
    unit = CutText(m_mgr->GetBandMeasUnit(set.Meas).c_str(), 127);
  }
  SetTitle(title.c_str());
  SetMeasUnit(unit.c_str());
  CheckMenu(CM_CARTOON, m_cartoon);
  // Cleared before the recompute, so that the title made during it cannot show the note of an
  // earlier cartoon.
  m_cartoonNote.clear();
  CmRecompute();
  // The cartoon cuts the selection into one epoch list a map: the spectrum
  // shown before is replaced, which the title line says while it stands.
  SpectMacroResult* now = m_mgr ? m_mgr->GetMain() : nullptr;
  // The counts are compared only within the same result object. If 20 FFTs were shown and the
  // cartoon has 12, the note reads "Computed again for the cartoon: 12 FFTs in place of 20".
  if (entering && now && now == shown && before >= 0 && now->IsComputed()) {
    char note[128];
    std::snprintf(note, sizeof note, "Computed again for the cartoon: %u FFTs in place of %lld",
                  now->GetFFTCount(), before);
    m_cartoonNote = note;
    // The count is taken after the recompute. The title was already made by then without the note,
    // so UpdateMaps runs once more to add it.
    m_cartoonNoteChanges = now->GetChanges();
    UpdateMaps(now->GetIntervals());
    update();
  }
}

// Without a result there is nothing to drop, and the window is only repainted.
void SpectMap::CmRecompute() {
  if (SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr) {
    main->ResetData();
    SetMapValues(false);
  }
  update();
}

void SpectMap::CmOptions() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!m_mgr || !m_recording) return;
  if (main) {
    std::list<SensorType const*> sensors;
    if (m_recording->GetTIT()) m_recording->GetTIT()->GetSensorsList(sensors, Sensor::All);
    plotpanes::ReleaseMouseGrab();
    // The form edits the result's macro in place through a pointer, so a copy is needed to put the
    // old settings back after a refusal.
    SpectraMacro const before = main->GetMacro();
    TFormSpectrumMacro form(this, "", &main->GetMacro(), m_recording->GetEvMgr(), sensors, 2);
    form.SetRecording(m_recording->GetTIT());
    if (form.exec() == QDialog::Accepted) {
      // Settings the epochs cannot be computed with are refused whole: the
      // spectrum stays as it was computed, in this window and in the others
      // that show it.
      if (std::string const why = m_mgr->WhyRefused(*main, m_recording); !why.empty()) {
        main->GetMacro() = before;
        MyMsg("Spectral Maps", "%s\n%s", why.c_str(), kSettingsKeptText);
        update();
        return;
      }
      SetMapValues(true);
      update();
    }
    return;
  }
  // m_asked is not looked at here: a user who cancelled the first question can still ask for a
  // spectrum with this command.
  CreateNewSpectrum(GW().GetPlatform(), this, *m_mgr, m_recording);
  ShowMapsForSpectrum();
}

void SpectMap::CmSetBands() {
  plotpanes::ReleaseMouseGrab();
  SpectrumBandDlg dlg(this, GW().GetPlatform(), m_mgr);
  if (dlg.exec() == QDialog::Accepted) {
    // The dialog has already stored the new edges in the shared globals; the measures shown still
    // belong to the old ones.
    CmRecompute();
    update();
  }
}

void SpectMap::CmNextSelection() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  EEGTraceInfoType* tit = m_recording ? m_recording->GetTIT() : nullptr;
  if (!main || !tit) return;
  // The returned time is owned here and deleted at the end. When it is null there is no further
  // selection, and the view start stays where it is while the spectra are still reset.
  std::unique_ptr<XTime> next(main->GetNextSelectionStart(tit->GetStartRecTime()));
  if (next)
    tit->m_nViewStartSmpl = static_cast<int>(tit->GetSample(next.get(), Sample::Real, tit->GetMemDataSR()));
  ResetAll();
}

void SpectMap::CmSpectraInfo() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return;
  SpectrumInfoDlg dlg(this, main);
  dlg.exec();
  setFocus();
}

// The base class changes the state first; the button is then set from the result and does not keep
// a state of its own.
void SpectMap::CmLock() {
  CartoonStat::CmLock();
  PressButton(CM_LOCK, m_locked);
}

void SpectMap::CmElectrodes() {
  CartoonStat::CmElectrodes();
  PressButton(CM_ELECTRODES, m_electrodesShown);
}

void SpectMap::PressButton(int id, bool down) { psdkit::PressCommandButton(*this, m_Gadgets2, id, down); }

// Commands without a rule here count as enabled. EvCommand asks again before it runs the two that
// have one, because a command can arrive without passing through the menu.
bool SpectMap::IsCommandEnabled(int id) const {
  SpectMacroResult const* main = m_mgr ? m_mgr->GetMain() : nullptr;
  switch (id) {
    case CM_NEXT_SELECTION:
      return main && main->GetMacro().GetTimeIntervalSelectMode() == SpectraMacro::ByDuration;
    case CM_TABLE:
      return main != nullptr;
    default:
      return true;
  }
}

void SpectMap::UpdateMenu() {
  QMenu* menu = GetChildMenu();
  if (!menu) return;
  if (QAction* a = widgetextras::FindCommand(menu, CM_NEXT_SELECTION))
    a->setEnabled(IsCommandEnabled(CM_NEXT_SELECTION));
  if (QAction* a = widgetextras::FindCommand(menu, CM_CARTOON)) {
    // setChecked has no effect on an action that is not checkable, so this has to come first.
    a->setCheckable(true);
    a->setChecked(m_cartoon);
  }
}

// A command listed here returns true even when it does nothing, such as a lock in a 2-D window, so
// it is not passed on. Ids not listed are tried as views and then by EvChildCommand.
bool SpectMap::EvCommand(int id) {
  switch (id) {
    case CM_RECOMPUTE:
      CmRecompute();
      return true;
    case CM_OPTIONS:
      CmOptions();
      return true;
    case CM_MAPS_SETTINGS:
      CmConfigureMap();
      return true;
    case CM_CARTOON:
      SetCartoonMode(!m_cartoon);
      return true;
    case CM_NEXT_SELECTION:
      if (IsCommandEnabled(id)) CmNextSelection();
      return true;
    case CM_LOCK:
      if (m_is3D) CmLock();
      return true;
    case CM_COPY:
      CmCopy2ClpBrd();
      return true;
    case CM_BANDS:
      CmSetBands();
      return true;
    case CM_PALETTE:
      CmChoosePalette();
      return true;
    case CM_FONT:
      CmSelectFont();
      return true;
    case CM_ELECTRODES:
      CmElectrodes();
      return true;
    case CM_TABLE:
      if (IsCommandEnabled(id)) CmTable();
      return true;
    case CM_INFO:
      CmSpectraInfo();
      return true;
    default:
      // The ids follow the order that RunViewCommand expects: top, left, right, front, back.
      return psdkit::RunViewCommand(*this, id, {CM_TOP, CM_LEFT, CM_RIGHT, CM_FRONT, CM_BACK}) ||
             EvChildCommand(id);
  }
}

bool SpectMap::event(QEvent* event) {
  // Commands are answered first, then the slider's message; whatever is left goes to the base
  // class.
  if (psdkit::AnswerCommand(event, [this](int id) { return EvCommand(id); })) return true;
  if (event->type() == widgetextras::MessageEvent::EventType()) {
    auto* m = static_cast<widgetextras::MessageEvent*>(event);
    // The transparency slider shares its number with the maps' notice, which
    // the maps give by call, not by message.
    if (m->Message() == kTranspMessage) {
      m->SetResult(EvTransp(m->WParam(), m->LParam()));
      return true;
    }
  }
  return CartoonStat::event(event);
}

// Only commands sent to the splitter are taken out here; its other events go on to the base
// filter.
bool SpectMap::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GetPaneSplitter() && psdkit::AnswerCommand(event, [this](int id) { return EvCommand(id); }))
    return true;
  return CartoonStat::eventFilter(watched, event);
}
