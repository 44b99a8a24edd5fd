// The spectrum window: its settings, the plot boxes it fills and places, its
// paint, commands, keys and the saving of spectra files.
#include "psdkit/spectrumwin.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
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
// The name goes to the base class and is also the section of the message table that Message
// searches, so a change here moves both.
char const* const kChildName = "Spectrum";
// A one-argument format of the message table, with the argument.
std::string Format(std::string const& format, char const* arg) {
  // The format is searched as plain text, not handed to printf, so other percent signs in a
  // translated message do no harm. "Time interval: %s" with "0-10" gives "Time interval: 0-10"; a
  // format without %s gets the argument after a space, so the value is still shown.
  size_t const at = format.find("%s");
  if (at == std::string::npos) return format + " " + arg;
  return format.substr(0, at) + arg + format.substr(at + 2);
}
// SaveSpectraFile returns this in place of a path when the result is gone by the time its dialogs
// close. CM_SAVE compares against it so that the text is not announced as the name of a saved
// file.
char const* const kUnavailable = "SPECTRADATA UNAVAILABLE ERROR";
// Used when the configuration names no program or there is no platform to ask. UpdateMenu enables
// the launch command only while the file named by StatProgram is readable.
char const* const kDefaultStatProgram = "/opt/qexstudio/bin/mrdstat";
// BatchSave hands these to SetDSPWindowStr one after the other, so each entry adds a further pass
// of files for the keys 1, 2, 4, A and W.
char const* const kWindows[4] = {"Rectangular", "Hamming", "Hanning", "Triangular"};
}  // namespace

// Restores the stored settings, part of them into members and part into the display settings that
// all spectrum windows share, so opening a window also changes what the open ones show at their
// next paint. No spectrum is computed here: the boxes are filled from a result the manager already
// holds, or left out.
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
  // The stored number is forced into 0 to 3 before the cast, since it becomes an enumerator: a
  // stored 7 opens as 3, a stored -1 as 0.
  if (m_mgr)
    m_mgr->SetMeasEntity(static_cast<SPECT::Entity::Type>(std::clamp(ReadChildInt("MeasEntity", 0), 0, 3)));
  // One to ten is the range SetGrid keeps too. SetViewCoords divides by both numbers, so neither
  // may become zero.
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
    // The section in the settings goes by the entity's index, the map by its name, because
    // CurrentScale looks the scale up by the current entity's name. Without a manager the key is
    // the index as text, and CurrentScale then uses "0".
    m_scales[m_mgr ? m_mgr->GetMeasEntityStr(i) : std::to_string(i)] = s;
  }
  // This must come before MinFreq is set: it takes MaxFreq from the entity's scale and the
  // sampling rate, and MaxFreq is the upper bound of the next clamp. A stored MinX of 40 with a
  // MaxFreq of 32 opens at 32.
  ClampFreqs();
  sd.MinFreq = std::clamp(CurrentScale().MinX, 0.0, sd.MaxFreq);
  m_firstTrace = 0;
  // The grid size and the first trace have to be set by now, as they decide how many boxes are
  // made and which traces go into them.
  SetBipolarList();
  sd.YZoom = 1.0;
  // The window must be able to take the focus by click and by Tab: the zoom and batch keys arrive
  // through keyPressEvent, and focusInEvent builds the side bar and asks for a first spectrum.
  setFocusPolicy(Qt::StrongFocus);
  // Commands can be sent to the splitter around the window instead of to the window itself;
  // eventFilter picks them up there.
  if (GetPaneSplitter()) GetPaneSplitter()->installEventFilter(this);
}

Spectrum::~Spectrum() = default;

namespace {
// The window's commands in menu order (0 a separator): the key of the
// message table's "MENU" section that may rename the item, and the built-in
// text.
struct MenuCommand {
  int id;
  // Null for an item whose text the message table cannot change; CommandText then uses the
  // built-in text at once.
  char const* key;
  char const* text;
};
// One table serves the menu and the tool bar, whose buttons take their captions from it through
// CommandText. The entity commands are not in it: their texts come from the spectrum globals, and
// FillMenu adds them at the end.
MenuCommand const kCommands[] = {
    {Spectrum::CM_MEAN, "CM_SPE_MEAN", "&Mean"},
    {Spectrum::CM_TIMEFREQ, "CM_SPE_TIME_FREQ", "&Time/Freq"},
    {Spectrum::CM_CSA, nullptr, "Compressed Spectral Array (CSA)"},
    {0, nullptr, nullptr},
    {Spectrum::CM_SCALP, "CM_SPE_HEAD_VIEW", "&Scalp View"},
    {Spectrum::CM_GRID, "CM_SPE_GRID_VIEW", "&Grid View"},
    {0, nullptr, nullptr},
    {Spectrum::CM_RECOMPUTE, "CM_SPE_RECOMPUTE", "&Recompute"},
    {Spectrum::CM_BANDS, "CM_SPE_SET_BND", "Define &Bands..."},
    {Spectrum::CM_MEASURES, "CM_SPE_MEA", "Select M&easures..."},
    {Spectrum::CM_COMMON, "CM_SPE_SET_COM", "C&ommon Scale"},
    {0, nullptr, nullptr},
    {Spectrum::CM_SAVE, nullptr, "Save Spectra"},
    {Spectrum::CM_SAVE_LAUNCH, nullptr, "Save Spectra and Launch Tarvel Meridane Tabulix"},
    {Spectrum::CM_COPY, "CM_SPE_COPY2CLPBRD", "&Copy Measures to Clipboard"},
    {0, nullptr, nullptr},
    {Spectrum::CM_OPTIONS, "CM_SPE_OPTIONS", "Computation Options..."},
    {Spectrum::CM_FONT, nullptr, "Select &Font"},
    {Spectrum::CM_AXES, nullptr, "Set Scale Axis Range..."},
    {Spectrum::CM_NEXT_SELECTION, nullptr, "Next Selection"},
    {Spectrum::CM_INFO, nullptr, "Spectra Info..."},
    {0, nullptr, nullptr},
    {Spectrum::CM_SHOW_POINTS, nullptr, "Show Points"},
    {Spectrum::CM_SHOW_LINES, nullptr, "Show Lines"},
    {Spectrum::CM_SHOW_SD, nullptr, "Show SD"},
    {Spectrum::CM_SHOW_MEASURES, nullptr, "Show Measures Box"},
    {Spectrum::CM_SHOW_AXES, nullptr, "Show Axes Text"},
    {Spectrum::CM_SHOW_LABELS, nullptr, "Show Labels"},
    {0, nullptr, nullptr},
    {Spectrum::CM_NORM_NONE, nullptr, "Normal display"},
    {Spectrum::CM_NORM_DB, nullptr, "dB display"},
    {Spectrum::CM_NORM_F, nullptr, "Normalized by f display"},
    {Spectrum::CM_NORM_SQRTF, nullptr, "Normalized by sqrt(f) display"},
    {Spectrum::CM_NORM_LOG10, nullptr, "Normalized by log10(f) display"},
    {Spectrum::CM_NORM_LN, nullptr, "Normalized by ln(f) display"},
    {0, nullptr, nullptr},
    {Spectrum::CM_PREVIOUS, nullptr, "Previous Page"},
    {Spectrum::CM_NEXT, nullptr, "Next Page"},
    {Spectrum::CM_WIDE, nullptr, "Wider Band"},
    {Spectrum::CM_NARROW, nullptr, "Narrower Band"},
    {Spectrum::CM_TABLE, nullptr, "Grid Size..."}};
}  // namespace

std::string Spectrum::CommandText(PModule* module, int id) {
  for (MenuCommand const& c : kCommands) {
    if (c.id != id) continue;
    if (module && c.key) {
      std::string text = module->GetMsg2("MENU", c.key);
      // An empty answer or the key itself counts as "no such message", and the built-in text is
      // used. A text that is found is cut to 127 characters.
      if (!text.empty() && text != c.key) return text.substr(0, 127);
    }
    return c.text;
  }
  // An id outside the table, such as that of an entity command, gives an empty text.
  return {};
}

// The commands come first in table order, then a separator and one item for each entity. The items
// carry no checks or enabled states yet; UpdateMenu sets those from the window's state.
void Spectrum::FillMenu(QMenu& menu, PModule* module) {
  for (MenuCommand const& c : kCommands) {
    if (!c.id) {
      menu.addSeparator();
      continue;
    }
    menu.addAction(widgetextras::NewCommand(&menu, QString::fromStdString(CommandText(module, c.id)), c.id));
  }
  menu.addSeparator();
  SPECT::Globals const* g = SPECT::GetGlobals();
  for (int i = 0; i < SPECT::kNumEntities; ++i) {
    std::string text = g->GetMeasEntityStr(i);
    // Amplitude and power may be renamed by the message table.
    char const* key = i == 0 ? "CM_SPE_SET_AMP" : i == 1 ? "CM_SPE_SET_POW" : nullptr;
    if (module && key) {
      std::string own = module->GetMsg2("MENU", key);
      if (!own.empty() && own != key) text = own;
    }
    // The entity is coded in the command number as an offset from CM_ENTITY. UpdateMenu and
    // EvCommand use the same offset, so the order of the entities must stay the same in all three
    // places.
    menu.addAction(widgetextras::NewCommand(&menu, QString::fromStdString(text), CM_ENTITY + i));
  }
}

// The gadgets are stored under fixed positions. UpdateGadgets finds the previous, next and grid
// buttons at 2, 3 and 11, so moving a button means changing the number there as well. Positions 0
// and 1 stay unused in a window without the montage list.
void Spectrum::CreateGadgets() {
  TheChild::CreateGadgets();
  auto separator = [] {
    auto* action = new QAction();
    action->setSeparator(true);
    return action;
  };
  auto button = [this](int bitmap, int command) {
    auto* b = new PButtonGadget(GetModule(), DPI_AWARE_BMP_ID(bitmap), command, PButtonGadget::Command);
    // The '&' marks the shortcut letter in the menu text; it is removed so that the button and its
    // tool tip show the plain words.
    QString const text = QString::fromStdString(CommandText(GetModule(), command)).remove('&');
    b->setText(text);
    b->setToolTip(text);
    return b;
  };
  if (m_montageCombo) {
    m_cbMontage = new PComboBoxEx(this, kMontageCombo, 130, 500);
    auto* holder = new QWidgetAction(nullptr);
    // The action takes ownership of the combo box, so m_cbMontage is a mere reference to it and
    // must not be deleted separately.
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
    // A search with find, because the subscript operator would add an empty entry for a position
    // that was not filled.
    auto it = m_Gadgets2.find(position);
    if (it != m_Gadgets2.end() && it->second) it->second->setEnabled(on);
  };
  enable(2, m_layout == Grid && m_firstTrace > 0);
  enable(3, CanNext());
  enable(11, m_layout == Grid);
}

void Spectrum::FillMontageCombo() {
  if (!m_cbMontage || !m_recording) return;
  // Keeps the box from signalling while it is filled and an entry is selected, so that refreshing
  // the list does not pass for a choice by the user.
  QSignalBlocker const block(m_cbMontage);
  m_cbMontage->Prepare();
  m_cbMontage->SetNotifyWindow(this);
  int count = 0;
  for (MontageType& m : m_recording->GetMontageList()) {
    m_cbMontage->AddString(m.GetName());
    ++count;
  }
  int const index = m_recording->GetMtgIndex();
  // An index outside the list selects the first entry: with five montages both -1 and 7 become 0.
  m_cbMontage->SetSelIndex(index >= 0 && index < count ? index : 0);
}

// Recomputes when the result was computed on another montage than the one in force. A result that
// holds no computed spectra is left alone, so this does not start a first computation. The page
// goes back to the first trace because the other montage may have fewer channels.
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
  // Stays set until the queued check has run, so that several activations in a row lead to one
  // check and not to one each.
  m_following = true;
  FollowMontageLater(0);
}

// The timer is tied to this window, so a check still waiting when the window is destroyed is
// dropped and does not run on a dead object.
void Spectrum::FollowMontageLater(int ms) {
  QTimer::singleShot(ms, this, [this] {
    // A click that brought the window forward (on a box of the side bar)
    // ends first: the recompute's progress would take its release.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
      // Looks again in 20 ms, as long as a button is held. m_following stays set across these
      // rounds, so RedrawSpeedAndStatus cannot start a second chain beside this one.
      FollowMontageLater(20);
      return;
    }
    if (isVisible()) FollowMontage();
    m_following = false;
  });
}

// The montage has to be changed before the recompute, which reads the montage in force from the
// recording. The first page is shown again because the old first trace may lie beyond the new
// montage's last channel.
void Spectrum::EvCbMontage(int index) {
  if (!m_recording) return;
  m_recording->ChangeMntg(index, false, nullptr);
  m_firstTrace = 0;
  CmRecompute();
  RefreshPages();
}

// The message table answers an unknown key with the key itself or with nothing; both cases, and a
// window without a module, give the fallback.
std::string Spectrum::Message(char const* key, char const* fallback) const {
  std::string text = GetModule() ? GetModule()->GetMsg2(kChildName, key) : std::string();
  return text.empty() || text == key ? fallback : text;
}

// Returns the stored entry itself, so what CmNarrow, CmWide and the axis dialog change stays with
// the entity and is written by Destroy. An entity without an entry gets one with default values on
// first use.
Spectrum::EntityScale& Spectrum::CurrentScale() {
  return m_scales[m_mgr ? m_mgr->GetCurrMeasEntityStr() : std::string("0")];
}

// MaxFreq becomes the entity's MaxX, held to half the memory sampling rate: a MaxX of 32 stays 32
// at 256 samples a second and becomes 25 at 50. Without a cursor 1e9 stands for "no limit".
// MinFreq keeps its shared value and is only pulled into the new range.
void Spectrum::ClampFreqs() {
  SpectrumDisplay& sd = GetSpectrumDisplay();
  double half = 1e9;
  if (m_recording && m_recording->GetCursor()) half = m_recording->GetCursor()->GetMemDataSR() * 0.5;
  sd.MaxFreq = std::min(CurrentScale().MaxX, half);
  // The inner max keeps the upper bound from falling below the lower one, for which std::clamp has
  // no defined result.
  sd.MinFreq = std::clamp(sd.MinFreq, 0.0, std::max(0.0, sd.MaxFreq));
}

void Spectrum::SetupWindow() {
  TheChild::SetupWindow();
  // The state is brought up to date each time the menu opens, since paging, keys and dialogs
  // change it without going through the menu.
  if (QMenu* menu = GetChildMenu()) connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
  UpdateMenu();
  CreateSideBar();
}

// Sets the checks and enabled states from the current state alone, so it may be called at any time
// and as often as needed. EvCommand repeats the conditions that matter, because commands also come
// from the tool bar and the splitter, where a disabled menu item stops nothing.
void Spectrum::UpdateMenu() {
  QMenu* menu = GetChildMenu();
  if (!menu) return;
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  const int entity = m_mgr ? static_cast<int>(m_mgr->GetMeasEntity()) : 0;
  auto set = [menu](int id, bool enabled) {
    if (QAction* a = widgetextras::FindCommand(menu, id)) a->setEnabled(enabled);
  };
  auto check = [this](int id, bool on) { CheckMenu(id, on); };
  check(CM_MEAN, sd.DataMode == SPECT::Data::Mean);
  set(CM_TIMEFREQ, false);
  check(CM_CSA, sd.DataMode == SPECT::Data::CSA);
  check(CM_SCALP, m_layout == Scalp);
  // The scalp view places its boxes by sensor position, so it is offered only when the recording
  // has at least one sensor with a place on the head.
  std::list<SensorType const*> mappable;
  if (m_recording && m_recording->GetTIT())
    m_recording->GetTIT()->GetSensorsListOfType(mappable, 0x20000, Sensor::Physical);
  set(CM_SCALP, !mappable.empty());
  check(CM_GRID, m_layout == Grid);
  set(CM_TABLE, m_layout == Grid);
  set(CM_PREVIOUS, m_layout == Grid && m_firstTrace > 0);
  set(CM_NEXT, CanNext());
  check(CM_COMMON, m_commonScale);
  set(CM_SAVE_LAUNCH, QFileInfo(QString::fromStdString(StatProgram())).isReadable());
  set(CM_NEXT_SELECTION, main && main->GetMacro().GetTimeIntervalSelectMode() == 1);
  check(CM_SHOW_POINTS, sd.ShowPoints);
  check(CM_SHOW_LINES, sd.ShowLines);
  check(CM_SHOW_SD, sd.ShowSD);
  check(CM_SHOW_MEASURES, sd.ShowMeasuresBox);
  check(CM_SHOW_AXES, sd.ShowAxesText);
  check(CM_SHOW_LABELS, sd.ShowLabels);
  // Pairs each display command with the NormMode number it sets; the menu order differs from the
  // order of the numbers. EvCommand uses the same numbers.
  const std::pair<int, unsigned> norms[] = {{CM_NORM_NONE, 0},  {CM_NORM_DB, 5},    {CM_NORM_F, 1},
                                            {CM_NORM_SQRTF, 2}, {CM_NORM_LOG10, 4}, {CM_NORM_LN, 3}};
  for (auto [id, mode] : norms) check(id, sd.NormMode == mode);
  set(CM_NORM_F, entity <= SPECT::Entity::Power);
  set(CM_NORM_SQRTF, entity <= SPECT::Entity::Power);
  // The two coherence entities can be chosen only while no normalisation is on, and the
  // normalisations by f and by sqrt f only for amplitude and power.
  for (int i = 0; i < SPECT::kNumEntities; ++i) {
    check(CM_ENTITY + i, i == entity);
    set(CM_ENTITY + i, i < SPECT::Entity::CoherMod || sd.NormMode == 0);
  }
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
  // The scales are kept under the entities' names, which the manager supplies; without a manager
  // there is nothing to look them up by and they are not written.
  for (int i = 0; i < SPECT::kNumEntities && m_mgr; ++i) {
    std::string section = "EntityString_" + std::to_string(i);
    EntityScale const& s = m_scales[m_mgr->GetMeasEntityStr(i)];
    WriteUserDouble(section.c_str(), "MinX", s.MinX);
    WriteUserDouble(section.c_str(), "MaxX", s.MaxX);
    WriteUserDouble(section.c_str(), "MinY", s.MinY);
    WriteUserDouble(section.c_str(), "MaxY", s.MaxY);
    WriteUserInt(section.c_str(), "AutoScale", s.AutoScale);
  }
  // The side bar leaves the splitter before it is deleted, and both happen before the base class
  // takes the window down.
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
  // SetupWindow and each gain of focus call this. It does nothing until the window sits in its
  // splitter, and nothing again once the side bar exists, so the first call that finds everything
  // in place builds it.
  if (m_sideBar || !m_mgr || !splitter || !panes || panes->indexOf(this) < 0) return;
  // The window takes no input while its splitter is being rearranged. The test above returns
  // before this line, so each path that disables the window reaches the line that enables it
  // again.
  setEnabled(false);
  m_sideBar = new TSideBarFormBase(this);
  m_sideBar->resize(240, height());
  m_page1 = new TFormListenerSpectra1(this, GW().GetPlatform(), m_recording, m_mgr);
  m_sideBar->AddPage(m_page1);
  // The second page belongs to this statistics mode alone; in the others m_pageBCI stays null,
  // which RefreshPages and focusInEvent allow for.
  if (m_mgr->GetStatMode() == SpectraMgr::TTestPerInterval) {
    m_pageBCI = new TFormListenerSpectraBCI(this, GW().GetPlatform(), m_recording, m_mgr);
    m_sideBar->AddPage(m_pageBCI);
  }
  m_sideBar->pgSideBar->setCurrentIndex(0);
  // The side bar should get 240 pixels, expressed as a part of the width but at most 0.4: a width
  // of 1200 gives 0.2, a width of 400 would give 0.6 and gets 0.4. A window of 240 pixels or less
  // gets 0.2.
  double const share = width() > 240 ? std::min(0.4, 240.0 / width()) : 0.2;
  splitter->AddPane(m_sideBar, TMyPaneSplitter::psVertical, share);
  if (auto* host = qobject_cast<QSplitter*>(m_sideBar->parentWidget())) {
    int const bar = host->indexOf(m_sideBar), own = host->indexOf(this);
    // When the new pane lies behind the spectra it is moved in front of them. The sizes are
    // swapped first, so each pane keeps its own width: 960 and 240 become 240 and 960. Inserting a
    // widget the splitter already holds moves it.
    if (bar > own && own >= 0) {
      QList<int> sizes = host->sizes();
      sizes.swapItemsAt(bar, own);
      host->insertWidget(own, m_sideBar);
      // A splitter not laid out yet reports no sizes: the side bar then
      // takes its share of the width the splitter gets.
      int const total = std::max(host->width(), 1200);
      // Shares out at least 1200 pixels: with a share of 0.2 that is 240 for the side bar and 960
      // for the spectra. Left at zero, the sizes would carry no proportion.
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

// The list is emptied even when there is no result, so a caller does not go on with events from
// before.
void Spectrum::GetEventList(XTimeList& list) {
  list.clear();
  if (m_mgr && m_mgr->GetMain()) {
    GenericPlatform* p = GW().GetPlatform();
    m_mgr->GetMain()->GetEventList(m_recording, list, p ? p->GetGUI() : nullptr);
  }
}

// An empty text means that nothing stands in the way of showing spectra. With a result the text
// tells which events it lacks, without one why the last request was refused. Painting, saving,
// copying and Recompute all ask here, so they agree on the reason.
std::string Spectrum::NoSpectraText() const {
  if (!m_mgr) return {};
  SpectMacroResult const* main = m_mgr->GetMain();
  return main ? main->MissingEvents(m_recording) : m_mgr->GetRefusal();
}

void Spectrum::DrawStatusBar() {
  std::string text;
  if (m_mgr && m_mgr->GetMain()) {
    // Filled with zeros, so the text is empty should nothing be written into it. The finished line
    // is cut to 127 characters below.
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

// Receives the grid the user picked, limited to ten by ten, so 12 columns become 10. The boxes
// must be made anew before they are placed, because their number is columns times rows.
void Spectrum::SetGrid(unsigned cols, unsigned rows) {
  m_numCols = std::clamp(cols, 1u, 10u);
  m_numRows = std::clamp(rows, 1u, 10u);
  SetBipolarList();
  SetViewCoords();
  update();
}

void Spectrum::SetBipolarList() {
  // Emptied before the test for a result: the boxes hold bare pointers to spectra and must not
  // outlive the result these belong to.
  m_boxes.clear();
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return;
  SpectMacroResult* second = m_mgr->GetSecondary();
  // The grid gets its full number of boxes, so that the position of a box in the list gives its
  // row and column. Those past the last trace keep a null spectrum and Draw passes over them.
  m_boxes.assign(static_cast<size_t>(m_numCols) * m_numRows, SpectrumPlotBox(m_mgr));
  MontageType const& mtg = main->GetMontage();
  for (size_t k = 0; k < m_boxes.size(); ++k) {
    // With a 4 by 4 grid, a first trace of 16 and 20 traces, boxes 0 to 3 show traces 16 to 19 and
    // the other twelve stay empty.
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
  // On a mappable montage the scalp shows the channels' spectra; otherwise it falls back to one
  // box for each sensor with a place on the head.
  if (mtg && mtg->IsMappable()) {
    // One box a mappable channel of the montage, at its active sensor.
    for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it) {
      ChnType const* chn = &*it;
      SpectrumPlotBox box(m_mgr);
      box.SetMain(main->GetSpectrum(chn));
      box.SetSecondary(second ? second->GetSpectrum(chn) : nullptr);
      // A channel needs both a spectrum in the main result and a place on the head. The list is
      // therefore not in step with the montage's channels, and a box is identified by its
      // spectrum, not by its index.
      if (box.GetMain() && chn->IsMappable()) m_boxes.push_back(box);
    }
    return;
  }
  for (SensorType const* s : MappableSensors(m_recording)) {
    SpectrumPlotBox box(m_mgr);
    box.SetMain(main->GetSpectrum(s));
    box.SetSecondary(second ? second->GetSpectrum(s) : nullptr);
    // Added even when the sensor has no spectrum in the main result; Draw leaves out boxes without
    // one.
    m_boxes.push_back(box);
  }
}

// The boxes keep pointers into the results, which a recompute may have changed. Draw, the double
// click and MeasuresText therefore refill and place them here before they use them.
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
    // Leaves a strip as high as the plot font below the grid, where ScreenLegend writes.
    // PlotFontHeight must be up to date before the boxes are placed.
    int const H = m_view.height() - GetSpectrumDisplay().PlotFontHeight;
    for (size_t k = 0; k < m_boxes.size(); ++k) {
      int r = static_cast<int>(k / m_numCols), c = static_cast<int>(k % m_numCols);
      int nc = static_cast<int>(m_numCols), nr = static_cast<int>(m_numRows);
      // Each edge is computed from the full width, not by adding up a rounded box width, so
      // neighbours meet without a gap and the last box ends at the edge. A width of 100 in three
      // columns gives 0 to 32, 33 to 65 and 66 to 99; the minus one is there because the corner
      // belongs to the rectangle.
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
    // The old place is cleared first. A box that finds no region keeps an empty rectangle, which
    // intersects no paint area and contains no click.
    b.SetRect(QRect());
    std::string name;
    // The regions go by sensor name. A channel's spectrum is looked up under the channel's
    // position label, a sensor's under the sensor's own name.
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

// Brings montage and data mode in line with what the scalp view can show, and recomputes if it
// changed one of them. The grid view is left as it is. Draw calls this on each paint; that does
// not loop, because a montage already in force and a mode already set count as no change.
void Spectrum::AdjustSpectraOptions() {
  if (m_layout != Scalp || !m_mgr || !m_recording || !m_recording->GetTIT()) return;
  MontageList& list = m_recording->GetMontageList();
  MontageType const* current = m_recording->GetTIT()->GetMtg();
  // Makes the montage current: true when it was not.
  auto use = [&](MontageType const* wanted) {
    // Neither a missing montage nor the one already in force counts as a change.
    if (!wanted || wanted == current) return false;
    int index = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++index)
      if (&*it == wanted) return m_recording->ChangeMntg(index, false, nullptr) == 0;
    return false;
  };
  SPECT::Entity::Type const e = m_mgr->GetMeasEntity();
  bool changed = false;
  // Coherence is shown against a reference, so the scalp view switches to the reference montage
  // and to mean spectra. Other entities need a mappable montage and change only when the current
  // one is not.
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

// Computes the main result again only if the manager finds that montage, events or top frequency
// no longer match it. Without a result or a montage it returns and leaves everything as it was.
void Spectrum::CheckAndRecompute(bool silent) {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return;
  XTimeList list;
  GetEventList(list);
  // Comes before the manager is asked, because MaxFreq is part of the question and is also the
  // frequency up to which the spectra are computed.
  ClampFreqs();
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  MontageType const* mtg = m_recording->GetTIT() ? m_recording->GetTIT()->GetMtg() : nullptr;
  if (!mtg) return;
  if (m_mgr->IsRecomputingNeeded(*mtg, list, sd.MaxFreq)) {
    GenericPlatform* p = GW().GetPlatform();
    // Stays null when silent or without a user interface, and the computation then runs without a
    // dialog. Otherwise the dialog belongs to this method, which deletes it below.
    GenericProgress* progress = nullptr;
    if (!silent && p && p->GetGUI())
      progress = p->GetGUI()->CreateProgress(nullptr, true, "Computing Spectra...");
    m_mgr->ReComputeFFT(m_recording, sd.MaxFreq, list, progress);
    delete progress;
  }
}

// The order matters: the main data are dropped, then computed again, and only then can the
// secondary result follow, since it needs a computed main result whose montage it can take over.
// In a print preview all of it runs without dialogs or messages.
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
  // An empty text means no objection. Compute then puts its own answer into the same variable, so
  // the message below serves both a refusal beforehand and a failure while computing.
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

// Returns the mode that was in force, or 0 when nothing changed; the modes start at 1, so 0 cannot
// be mistaken for one.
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
  // The new layout must be in place before AdjustSpectraOptions, which acts only in the scalp view
  // and may recompute there. The boxes are built after it, from whatever result it leaves.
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

bool Spectrum::CanNext() const {
  SpectMacroResult const* main = m_mgr ? m_mgr->GetMain() : nullptr;
  // True when a trace exists beyond the last box: a 4 by 4 grid starting at 0 has a next page with
  // 17 traces but not with 16.
  return main && m_layout == Grid && m_numRows * m_numCols + m_firstTrace < main->GetNumBip();
}

void Spectrum::CmSetEntity(int id) {
  if (!m_mgr || id - CM_ENTITY == m_mgr->GetMeasEntity()) return;
  m_mgr->SetMeasEntity(static_cast<SPECT::Entity::Type>(id - CM_ENTITY));
  AdjustSpectraOptions();
  if (id - CM_ENTITY >= SPECT::Entity::CoherMod) {
    // AdjustSpectraOptions switches to mean spectra in the scalp view only; this does it for the
    // grid as well.
    ChangeDataMode(SPECT::Data::Mean);
    m_commonScale = !m_commonScale;
  }
  UpdateStatusBar();
  update();
}

void Spectrum::CmNarrow() {
  EntityScale& s = CurrentScale();
  // Halves the range down to 4 Hz: 32, 16, 8, 4, and then stays. Anything under 8 goes straight to
  // 4, so 6 becomes 4 and not 3. Draw passes the new value on to MaxFreq through ClampFreqs.
  s.MaxX = s.MaxX < 8.0 ? 4.0 : s.MaxX / 2.0;
  update();
}

void Spectrum::CmWide() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return;
  EntityScale& s = CurrentScale();
  double half = static_cast<double>(main->GetFFTSR() / 2);
  // The paint shows at most half the memory sampling rate whatever MaxX says.
  s.MaxX = s.MaxX < half ? s.MaxX * 2.0 : half;
  update();
}

void Spectrum::CmNewSpectrum() {
  // The window is disabled while the dialog for a new spectrum is up, so that none of its own
  // commands can start meanwhile.
  setEnabled(false);
  CreateNewSpectrum(GW().GetPlatform(), this, *m_mgr, m_recording);
  setEnabled(true);
  CheckAndRecompute(GW().m_bPrintPreview);
  update();
  RefreshPages();
}

void Spectrum::CmEditOptions() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return;
  std::list<SensorType const*> sensors;
  m_recording->GetTIT()->GetSensorsList(sensors, Sensor::All);
  TFormSpectrumMacro form(this, "", &main->GetMacro(), m_recording->GetEvMgr(), sensors, 2);
  form.SetRecording(m_recording->GetTIT());
  // The form works on the main result's own macro. Once accepted, the data computed with the old
  // settings are dropped and computed anew; after a cancel the result's data are not touched.
  if (form.exec() == QDialog::Accepted) {
    main->ResetData();
    CheckAndRecompute(GW().m_bPrintPreview);
    update();
    RefreshPages();
  }
}

void Spectrum::CmSetMaxAxis() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return;
  EntityScale& s = CurrentScale();
  SpectrumScaleDlg dlg(this, m_mgr->GetCurrMeasEntityStr(), m_mgr->GetCurrEntityMeasUnit(),
                       static_cast<double>(main->GetFFTSR()) / 2.0);
  dlg.MinY = s.MinY, dlg.MaxY = s.MaxY, dlg.MinX = s.MinX, dlg.MaxX = s.MaxX, dlg.AutoScale = s.AutoScale;
  if (dlg.exec() == QDialog::Accepted) {
    s.MinY = dlg.MinY, s.MaxY = dlg.MaxY, s.MinX = dlg.MinX, s.MaxX = dlg.MaxX, s.AutoScale = dlg.AutoScale;
    SpectrumDisplay& sd = GetSpectrumDisplay();
    sd.MaxFreq = std::max(4.0, s.MaxX);
    sd.MinFreq = std::max(0.0, s.MinX);
    // A range that is empty or reversed starts at 0 instead: a minimum of 10 with a maximum of 8
    // shows 0 to 8.
    if (sd.MinFreq >= sd.MaxFreq) sd.MinFreq = 0.0;
    update();
  }
}

void Spectrum::CmNextSelection() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main || !m_recording->GetCursor()) return;
  // A copy of the cursor is moved, and the recording takes it over in one step through SetCursor;
  // if there is no further selection the recording's own cursor stays as it is.
  TraceCursorType cursor = *m_recording->GetCursor();
  unsigned const rate = cursor.GetMemDataSR();
  // The start of the view is turned into a time at the memory rate, and the selection found is
  // turned back into a sample at that same rate. Two different rates would move the view to the
  // wrong place.
  std::unique_ptr<XTime> start(
      cursor.CreateTime(Sample::Real, static_cast<unsigned>(cursor.m_nViewStartSmpl), rate));
  std::unique_ptr<XTime> next(start ? main->GetNextSelectionStart(start.get()) : nullptr);
  // Null when no selection follows. The view then stays where it is and the spectra are computed
  // again for the same place.
  if (next) {
    cursor.m_nViewStartSmpl = static_cast<int>(cursor.GetRealSample(next.get(), rate));
    m_recording->SetCursor(cursor, true);
  }
  main->ResetData();
  CheckAndRecompute(GW().m_bPrintPreview);
  update();
}

// All commands end up here, whether from the menu, the tool bar or the splitter. True means the
// command was dealt with, even if it had nothing to do in the current state; numbers not known
// here go on to the base class.
bool Spectrum::EvCommand(int id) {
  SpectrumDisplay& sd = GetSpectrumDisplay();
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  // The display flags are shared by all spectrum windows, but only this one is repainted at once;
  // others show the change when they next paint.
  auto toggle = [&](bool& flag) {
    flag = !flag;
    update();
  };
  auto norm = [&](unsigned mode) {
    sd.NormMode = mode;
    update();
  };
  switch (id) {
    case CM_MEAN:
      ChangeDataMode(SPECT::Data::Mean);
      return true;
    case CM_TIMEFREQ:
      return true;  // always disabled
    case CM_CSA:
      ChangeDataMode(SPECT::Data::CSA);
      return true;
    case CM_SCALP:
      ChangeViewMode(Scalp);
      return true;
    case CM_GRID:
      ChangeViewMode(Grid);
      return true;
    case CM_RECOMPUTE:
      // Without a spectrum (none asked for yet, or the one asked for was
      // refused) there is nothing to compute again: the Spectra Manager is
      // where one is made.
      if (!main) {
        CmNewSpectrum();
        return true;
      }
      CmRecompute();
      // The same settings give the same refusal: the options are where it is mended.
      if (!NoSpectraText().empty()) CmEditOptions();
      return true;
    case CM_BANDS: {
      SpectrumBandDlg dlg(this, GW().GetPlatform(), m_mgr);
      // Changed bands lead to a recompute. Choosing measures, in the next case, changes what is
      // listed and leaves the spectra as they are.
      if (dlg.exec() == QDialog::Accepted) CmRecompute();
      return true;
    }
    case CM_MEASURES: {
      SpectMeasDlg dlg(this, GW().GetPlatform(), m_mgr);
      dlg.exec();
      return true;
    }
    case CM_TABLE:
      if (m_layout == Grid) {
        // An earlier picker is removed first, so at most one is open. The choice does not come
        // back here but as kTableMessage in event().
        delete m_picker.data();
        m_picker = new TTableWnd(this, QCursor::pos(), 10, 10, 10, 10, kTableMessage, GetDPI());
        m_picker->show();
      }
      return true;
    case CM_PREVIOUS:
      if (m_firstTrace > 0) {
        // The numbers are unsigned, so they are compared before subtracting; a negative result
        // would wrap to a huge one. With 16 boxes a page starting at 32 goes back to 16, one
        // starting at 10 goes to 0.
        m_firstTrace = m_firstTrace > m_numRows * m_numCols ? m_firstTrace - m_numRows * m_numCols : 0;
        SetBipolarList();
        SetViewCoords();
        update();
      }
      return true;
    case CM_NEXT:
      if (CanNext()) {
        m_firstTrace += m_numRows * m_numCols;
        SetBipolarList();
        SetViewCoords();
        update();
      }
      return true;
    case CM_COMMON:
      toggle(m_commonScale);
      return true;
    case CM_SAVE: {
      // The file goes into a sub-folder the user did not choose: say where.
      std::string const saved = SaveSpectraFile();
      if (!saved.empty() && saved != kUnavailable)
        MyMsg("Save Spectra", "The spectra were saved to:\n%s", saved.c_str());
      return true;
    }
    case CM_SAVE_LAUNCH:
      CmSaveSpectraAndLaunchStat();
      return true;
    case CM_COPY: {
      // Spectra dropped by a recompute are computed again before their measures are copied.
      if (main && !main->IsComputed()) CheckAndRecompute(GW().m_bPrintPreview);
      // What the window shows in place of spectra is what a copy says too.
      if (!main || !main->IsComputed() || main->GetFFTCount() == 0 || !NoSpectraText().empty()) {
        std::string const why = NoSpectraText();
        MyMsg("Copy Measures to Clipboard", "%s", why.empty() ? kNothingToCopyText : why.c_str());
        return true;
      }
      std::string text = MeasuresText();
      // When no band or measure is selected, MeasuresText has already told the user and returns an
      // empty text. The clipboard then keeps what it held.
      if (!text.empty()) CopyStringToClipboard(text);
      return true;
    }
    case CM_OPTIONS:
      if (main)
        CmEditOptions();
      else
        CmNewSpectrum();
      return true;
    case CM_FONT:
      if (ChooseChildFont()) update();
      return true;
    case CM_AXES:
      CmSetMaxAxis();
      return true;
    case CM_WIDE:
      CmWide();
      return true;
    case CM_NARROW:
      CmNarrow();
      return true;
    case CM_NEXT_SELECTION:
      if (main && main->GetMacro().GetTimeIntervalSelectMode() == 1) CmNextSelection();
      return true;
    case CM_INFO:
      if (main) {
        SpectrumInfoDlg dlg(this, main);
        dlg.exec();
      }
      return true;
    case CM_SHOW_POINTS:
      toggle(sd.ShowPoints);
      return true;
    case CM_SHOW_LINES:
      toggle(sd.ShowLines);
      return true;
    case CM_SHOW_SD:
      toggle(sd.ShowSD);
      return true;
    case CM_SHOW_MEASURES:
      toggle(sd.ShowMeasuresBox);
      return true;
    case CM_SHOW_AXES:
      toggle(sd.ShowAxesText);
      return true;
    case CM_SHOW_LABELS:
      toggle(sd.ShowLabels);
      return true;
    case CM_NORM_NONE:
      norm(0);
      return true;
    case CM_NORM_DB:
      norm(5);
      return true;
    case CM_NORM_F:
    case CM_NORM_SQRTF:
      // Repeats the menu's condition, and leaves the mode alone for the coherence entities.
      if (m_mgr && m_mgr->GetMeasEntity() <= SPECT::Entity::Power) norm(id == CM_NORM_F ? 1 : 2);
      return true;
    case CM_NORM_LOG10:
      norm(4);
      return true;
    case CM_NORM_LN:
      norm(3);
      return true;
    default:
      if (id >= CM_ENTITY && id < CM_ENTITY + SPECT::kNumEntities) {
        // Counts as dealt with although nothing happens: coherence is not available while a
        // normalisation is on.
        if (id - CM_ENTITY >= SPECT::Entity::CoherMod && sd.NormMode != 0) return true;
        CmSetEntity(id);
        return true;
      }
      return EvChildCommand(id);
  }
}

bool Spectrum::event(QEvent* event) {
  if (event->type() == widgetextras::MessageEvent::EventType()) {
    auto* message = static_cast<widgetextras::MessageEvent*>(event);
    if (message->Message() == kCommandMessage) {
      // The sender gets the outcome through the message's result. The menu is updated straight
      // after, since the command may have changed checks or the page.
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
      // The picker packs both numbers into one: the low 16 bits are the columns, the next 16 the
      // rows. The value 0x00030004 means 4 columns and 3 rows.
      SetGrid(static_cast<unsigned>(size & 0xFFFF), static_cast<unsigned>((size >> 16) & 0xFFFF));
      setFocus();
      return true;
    }
  }
  return TheChild::event(event);
}

bool Spectrum::eventFilter(QObject* watched, QEvent* event) {
  // Only command messages are taken from the splitter, and returning true keeps them from going on
  // to it. Everything else passes through unchanged.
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
  // Tried again at each focus, because the window may not yet have been in its splitter when
  // SetupWindow made the first attempt.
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
  // The question is queued so that the dialog does not open inside the focus change, and m_asking
  // lets one question wait at a time. The condition is tested again when the timer fires, since
  // the recording may have closed or the window been hidden by then.
  if (wanted() && !m_asking) {
    m_asking = true;
    QTimer::singleShot(0, this, [this, wanted] {
      if (wanted()) {
        CmNewSpectrum();
        // Set only if the request ended without a result and with a reason. A dialog that was
        // simply cancelled leaves it false, and the next focus asks again.
        m_refusedHere = m_mgr && !m_mgr->GetMain() && !m_mgr->GetRefusal().empty();
      }
      m_asking = false;
    });
  }
}

void Spectrum::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (!m_mgr || !m_mgr->GetMain()) return;
  // With Ctrl and Shift held the method ends here whatever the key, so the arrow keys do not zoom
  // in this combination.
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
    // A smaller YZoom lowers the top of the automatic range, which makes the curves taller: a top
    // of 10 becomes about 6.7. Down takes the step back. A fixed scale is not affected by the
    // range set in Draw.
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
  // The double click chooses a new reference, so it has a meaning only while the reference montage
  // is in force.
  if (!ref || m_recording->GetTIT()->GetMtg() != ref) return;
  RefreshBoxes();
  for (SpectrumPlotBox const& b : m_boxes) {
    auto const* s = dynamic_cast<SpectrumChn const*>(b.GetMain());
    if (!s || !b.GetRect().contains(event->position().toPoint()) || !s->GetChn()) continue;
    SensorType const* active = s->GetChn()->GetSensorPos();
    // The active sensor of the channel whose box was hit becomes the reference of every channel in
    // the reference montage. The spectra depend on the reference and are computed again
    // afterwards.
    for (auto it = ref->BeginChn(); it != ref->EndChn(); ++it) it->SetSensorRef(active);
  }
  CmRecompute();
}

// Builds a table for pasting into a spreadsheet: for each spectrum a heading line with its name
// and the chosen measures, one line for each chosen band, values separated by tabs, and an empty
// line at the end. Without a chosen band or measure it tells the user and returns nothing.
std::string Spectrum::MeasuresText() {
  SPECT::Globals* g = SPECT::GetGlobals();
  bool anyBand = false, anyMeas = false;
  for (int b = 0; b < SPECT::kNumBands; ++b) anyBand |= g->GetBand(static_cast<unsigned>(b)).selected;
  for (int m = 0; m < SPECT::kNumMeas; ++m) anyMeas |= g->IsMeasSelected(static_cast<unsigned>(m));
  if (!anyBand || !anyMeas) {
    PModule* module = GetModule();
    std::string text = module ? module->GetMsgI("String", anyBand ? 7522 : 7521) : std::string();
    // The table answers an unknown number with the number itself as text; that counts as missing,
    // like an empty text.
    if (text.empty() || text == std::to_string(anyBand ? 7522 : 7521))
      text = anyBand ? "No measure is selected: choose one with Select Measures."
                     : "No band is selected: choose one with Select Measures.";
    Msg("%s", text.c_str());
    return {};
  }
  std::vector<SpectrumSingle const*> spectra;
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  RefreshBoxes();
  if (m_layout == Grid) {
    for (SpectrumPlotBox const& b : m_boxes)
      if (b.GetMain()) spectra.push_back(b.GetMain());
  } else if (main) {
    // The scalp view copies the sensors in the result's own order, not in the order of the boxes,
    // and includes sensors whose box has no place in the view.
    for (SensorType const* sensor : main->GetSensorsInOrder()) spectra.push_back(main->GetSpectrum(sensor));
  }
  GenericPlatform* p = GW().GetPlatform();
  std::string out;
  for (SpectrumSingle const* s : spectra) {
    out += s->GetName();
    for (int m = 0; m < SPECT::kNumMeas; ++m)
      if (g->IsMeasSelected(static_cast<unsigned>(m)))
        out += "\t" + g->GetBandMeasName(static_cast<unsigned>(m));
    out += "\r\n";
    for (int b = 0; b < SPECT::kNumBands; ++b) {
      SPECT::Band const& band = g->GetBand(static_cast<unsigned>(b));
      if (!band.selected) continue;
      out += SPECT::ShownBandName(band);
      for (int m = 0; m < SPECT::kNumMeas; ++m)
        if (g->IsMeasSelected(static_cast<unsigned>(m))) {
          double v = s->GetMeasure(static_cast<unsigned>(b), static_cast<SPECT::Meas::Type>(m));
          out += "\t" + (p ? p->FloatToStrLoc(v, 3) : std::to_string(v));
        }
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

void Spectrum::PaintMeasures(SpectrumPlotBox const& box, QPainter& dc) {
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  // The box of measures is drawn only in grids of up to two by two; smaller plots would be covered
  // by it.
  if (m_layout != Grid || m_numCols > 2 || m_numRows > 2 || !sd.ShowMeasuresBox || !box.GetMain()) return;
  SPECT::Globals* g = SPECT::GetGlobals();
  bool const single = m_boxes.size() == 1;
  // These are indices of measures: a single plot has room for five columns, up to four plots get
  // three each.
  std::vector<int> meas = single ? std::vector<int>{1, 2, 3, 4, 5} : std::vector<int>{1, 3, 5};
  // One line a band at most eight; an empty band's line stays empty.
  int rows = 0;
  if (single) {
    for (int b = 0; b < SPECT::kNumBands; ++b)
      if (g->GetBand(static_cast<unsigned>(b)).hi - g->GetBand(static_cast<unsigned>(b)).lo > 0.01) ++rows;
  } else {
    rows = SpectrumDisplay::kBandColors;
  }
  QFont font = box.ScaledFont(0.025);
  dc.setFont(font);
  QFontMetrics fm(font);
  int const n = static_cast<int>(meas.size());
  double const t = fm.height();
  QRect const r = box.GetRect();
  // Columns are 8 percent of the plot's width. A box 1000 pixels wide gives columns of about 70, a
  // right edge at 920 and, for five measures, a background about 429 wide: five columns and 1.1
  // more for the band names.
  double const w = 0.08 * r.width() * kWidth;
  int const right = r.left() + static_cast<int>(r.width() * kRight) - static_cast<int>(0.06 * r.width());
  int const top = r.top() + static_cast<int>(r.height() * (kTop + 0.08));
  QRect bg(static_cast<int>(right - w * (n + 1.1)), top, static_cast<int>(w * (n + 1.1)),
           static_cast<int>((rows + 1) * 1.3 * t));
  QColor gray(192, 192, 192, 160);
  dc.fillRect(bg, gray);
  dc.setPen(Qt::gray);
  dc.drawRect(bg);
  dc.setPen(Qt::black);
  GenericPlatform* p = GW().GetPlatform();
  for (int j = 0; j < n; ++j) {
    QString name =
        QString::fromStdString(g->GetBandMeasName(static_cast<unsigned>(meas[static_cast<size_t>(j)])));
    // Each column is aligned on its right edge, counted back from the table's edge: with three
    // columns of 70 pixels they end 140, 70 and 0 pixels left of it. The values below use the same
    // formula, so they stand under their headings.
    int end = static_cast<int>(right - (n - 1 - j) * w);
    dc.drawText(QPoint(end - fm.horizontalAdvance(name), top + fm.ascent()), name);
  }
  auto const& colors = SpectrumDisplay::BandColors();
  for (int b = 0; b < rows && b < SPECT::kNumBands; ++b) {
    SPECT::Band const& band = g->GetBand(static_cast<unsigned>(b));
    if (band.hi - band.lo <= 0.01) continue;
    int y = top + static_cast<int>((b + 1) * 1.3 * t) + fm.ascent();
    dc.setPen(colors[static_cast<size_t>(b)]);
    QString name = QString::fromStdString(SPECT::ShownBandName(band));
    dc.drawText(QPoint(static_cast<int>(right - n * w) - fm.horizontalAdvance(name), y), name);
    dc.setPen(Qt::black);
    for (int j = 0; j < n; ++j) {
      double v = box.GetMain()->GetMeasure(static_cast<unsigned>(b),
                                           static_cast<SPECT::Meas::Type>(meas[static_cast<size_t>(j)]));
      QString text = QString::fromStdString(p ? p->FloatToStrLoc(v, 2) : std::to_string(v));
      int end = static_cast<int>(right - (n - 1 - j) * w);
      dc.drawText(QPoint(end - fm.horizontalAdvance(text), y), text);
    }
  }
}

void Spectrum::PrintLegend(QPainter& dc) {
  SpectMacroResult* main = m_mgr->GetMain();
  if (!main) return;
  SpectMacroResult* sec = m_mgr->GetSecondary();
  int const h = std::max(1, m_view.height());
  // The legend scales with the page: a view 800 high gives lines of 10 pixels. At least 1, because
  // a font needs a positive pixel size.
  int const line = std::max(1, h / 80);
  QFont font("Verdana");
  font.setPixelSize(line);
  font.setWeight(QFont::Normal);
  dc.save();
  dc.setFont(font);
  // The recording: patient (birth date), what is shown, the montage; the p
  // scale of the statistics curve when two spectra are compared.
  std::string first = m_recording->GetPatientName();
  if (char const* birth = m_recording->GetPatientBirthDate(); birth && *birth)
    first += std::string(" (") + birth + ")";
  first += " " + m_mgr->GetCurrMeasEntityStr();
  if (m_recording->GetTIT() && m_recording->GetTIT()->GetMtg())
    first += " " + m_recording->GetTIT()->GetMtg()->GetName();
  if (sec) {
    std::ostringstream p;
    p << m_mgr->GetPThreshold();
    first += " p-scale: " + p.str();
  }
  auto results = [](SpectMacroResult* r) {
    char proc[128] = {};
    r->GetProcDataString(proc, sizeof proc);
    return r->GetMacro().GetProcEventString() + " " + proc + " ";
  };
  std::string const second = results(main);
  std::string const third = sec ? results(sec) : std::string();
  // The same lines written upward in the margin right of the boxes.
  std::vector<std::string> marks{first, second};
  if (sec) marks.push_back(third);
  dc.setPen(Qt::black);
  for (size_t i = 0; i < marks.size(); ++i) {
    dc.save();
    // Moves the origin to the right margin, one line further out for each text, and turns it a
    // quarter so the text runs upward from near the bottom. The painter is saved and restored for
    // each text, or the turns would add up.
    dc.translate(m_view.right() + static_cast<int>(i + 1) * line, m_view.bottom() - 10);
    dc.rotate(-90);
    dc.drawText(QPoint(0, 0), QString::fromStdString(marks[i]));
    dc.restore();
  }
  // Below the boxes, each text with its top at its line (its colour's mark
  // through the middle of it).
  int const bottom = m_view.bottom();
  int const ascent = QFontMetrics(font, dc.device()).ascent();
  dc.drawText(QPoint(10, bottom + 2 * line + ascent), QString::fromStdString(first));
  QColor c = widgetextras::FromColorRef(main->GetMacro().GetColor());
  dc.setPen(QPen(c, h / 800 + 1));
  // With a view 800 high the line is 10, the main result's text covers 10 to 20 below the view and
  // its mark lies at 15. The secondary's text covers 0 to 10 with its mark at 5, and the
  // recording's line comes last, from 20.
  dc.drawLine(10, bottom + 3 * h / 160, 10 + 2 * line, bottom + 3 * h / 160);
  dc.drawText(QPoint(20 + 2 * line, bottom + line + ascent), QString::fromStdString(second));
  if (sec) {
    QColor c2 = widgetextras::FromColorRef(sec->GetMacro().GetColor());
    dc.setPen(QPen(c2, h / 800 + 1));
    dc.drawLine(10, bottom + h / 160, 10 + 2 * line, bottom + h / 160);
    dc.drawText(QPoint(20 + 2 * line, bottom + ascent), QString::fromStdString(third));
  }
  dc.restore();
}

void Spectrum::ScreenLegend(QPainter& dc) {
  SpectMacroResult const* main = m_mgr->GetMain();
  SpectMacroResult const* second = m_mgr->GetSecondary();
  // A legend is needed only to tell two curves apart; with a single result nothing is written.
  if (!main || !second) return;
  // The grid leaves a line of the plot font's height below its boxes.
  int const h = std::max(8, GetSpectrumDisplay().PlotFontHeight);
  QFont font = GetSpectrumDisplay().PlotFont;
  // The text takes three quarters of the strip, 9 pixels for a strip of 12, so it stays clear of
  // the boxes above.
  font.setPixelSize(std::max(6, h * 3 / 4));
  dc.save();
  dc.setFont(font);
  QFontMetrics const fm(font);
  int const mid = m_view.bottom() - h / 2;
  int x = m_view.left() + 10;
  for (SpectMacroResult const* r : {main, second}) {
    QColor const c = widgetextras::FromColorRef(r->GetMacro().GetColor());
    dc.setPen(QPen(c, 2));
    dc.drawLine(x, mid, x + 2 * h, mid);
    QString const name = QString::fromStdString(r->GetName());
    dc.drawText(QPoint(x + 2 * h + 6, mid + fm.ascent() / 2 - 1), name);
    // Moves past the mark, the gap and the name, and leaves three more strip heights before the
    // next entry.
    x += 2 * h + 6 + fm.horizontalAdvance(name) + 3 * h;
  }
  dc.restore();
}

// Paints the window or a print page. Without spectra it shows the reason, or nothing, and stops.
// Otherwise it settles montage, fonts and boxes, brings the frequency range and the statistics up
// to date, gives each box its vertical range and lets it draw. The order matters, as later steps
// read what earlier ones set, partly through the shared display settings.
void Spectrum::Draw(QPainter& dc, bool erase, QRect& area) {
  bool const screen = dc.device() == this || area == rect();
  // On the screen the whole window is used. On a page the boxes get 95 percent of each side, 950
  // by 760 of 1000 by 800, and PrintLegend writes in the margins that remain.
  if (area != m_view)
    m_view = screen ? rect() : QRect(0, 0, area.width() * 95 / 100, area.height() * 95 / 100);
  if (erase) dc.fillRect(area, m_BkColor);
  // Without a spectrum the window is empty, unless the one asked for was refused.
  if ((!m_mgr || !m_mgr->GetMain()) && NoSpectraText().empty()) {
    if (screen) DrawStatusBar();
    return;
  }
  if (const std::string why = NoSpectraText(); !why.empty()) {
    dc.save();
    dc.setPen(Qt::black);
    dc.setFont(plotpanes::ReadableFont(panekit::ToQFont(GetChildFont())));
    dc.drawText(m_view.adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                QString::fromStdString(why));
    dc.restore();
    if (screen) DrawStatusBar();
    return;
  }
  // Comes before the boxes are filled, because it may change the montage and recompute, which
  // would leave boxes with outdated spectra.
  AdjustSpectraOptions();
  SpectrumDisplay& sd = GetSpectrumDisplay();
  sd.PlotFont = panekit::ToQFont(GetChildFont());
  // Set before RefreshBoxes, which subtracts this height from the grid. It is twice the font's
  // height and at least 6; a font height of 0 counts as 12.
  sd.PlotFontHeight =
      std::max(6, std::abs(GetChildFont().height) > 0 ? std::abs(GetChildFont().height) * 2 : 12);
  RefreshBoxes();
  // The labels' scale grows with the square root of the larger grid side, so they shrink more
  // slowly than the boxes: 0.5 for one box, 1 for four in a row, 1.5 for nine. The scalp view uses
  // a fixed value.
  sd.FontScale =
      m_layout == Grid ? 0.5 * std::sqrt(static_cast<double>(std::max(m_numRows, m_numCols))) : 1.25;
  ClampFreqs();
  SpectMacroResult* main = m_mgr->GetMain();
  SpectMacroResult* second = m_mgr->GetSecondary();
  auto bins = [&](SpectMacroResult const* r, double f) {
    return r ? r->GetIndexFromFreq(f) : static_cast<unsigned long long>(f);
  };
  // The main and the secondary result each get their own bin numbers for the same frequencies, as
  // they may have been computed with different FFT lengths. The upper bin is not included in the
  // search for the maximum.
  unsigned long long const m0 = bins(main, sd.MinFreq), m1 = bins(main, sd.MaxFreq);
  unsigned long long const s0 = bins(second, sd.MinFreq), s1 = bins(second, sd.MaxFreq);
  EntityScale const& scale = CurrentScale();
  SPECT::Entity::Type const e = m_mgr->GetMeasEntity();
  // Starts below any real value, so the first box counts whatever its size. It keeps this value if
  // no box has a bin in the shown range, which is tested for below.
  double common = -DBL_MAX;
  if (m_commonScale)
    for (SpectrumPlotBox const& b : m_boxes) {
      common = std::max(common, SpectrumPlotBox::MaxOverBins(b.GetMain(), m0, m1, sd.ShowSD));
      common = std::max(common, SpectrumPlotBox::MaxOverBins(b.GetSecondary(), s0, s1, sd.ShowSD));
    }
  // A result edited or computed again since the statistics were made shows
  // with the statistics of what it is now.
  m_mgr->UpdateStatistics();
  bool showT = false, showR = false;
  if (m_page1) {
    showT = m_page1->cbStat->isChecked();
    showR = m_page1->cbSpectRatio->isChecked();
  }
  for (SpectrumPlotBox& b : m_boxes) {
    if (!b.GetMain()) continue;
    // A flat channel (all its samples equal) has no power at any frequency:
    // its box says so, and on its own scale is drawn on a unit range rather
    // than left a hole.
    const bool flat = sd.DataMode == SPECT::Data::Mean &&
                      std::max(SpectrumPlotBox::MaxOverBins(b.GetMain(), m0, m1, false),
                               SpectrumPlotBox::MaxOverBins(b.GetSecondary(), s0, s1, false)) == 0.0;
    if (e == SPECT::Entity::CoherMod) {
      b.SetYRange(0.0, 1.0);
    } else if (e == SPECT::Entity::CoherPhase) {
      double lim = sd.PhaseInDegrees ? 180.0 : M_PI;
      // The phase runs over a full turn with four major steps: from -180 to 180 in steps of 90, or
      // from minus pi to pi in steps of half pi.
      b.SetYRange(-lim, lim, 4, 8);
      b.SetTickStep(2 * lim / 4);
    } else if (!scale.AutoScale) {
      b.SetYRange(scale.MinY, scale.MaxY);
    } else {
      double top = m_commonScale
                       ? common
                       : std::max(SpectrumPlotBox::MaxOverBins(b.GetMain(), m0, m1, sd.ShowSD),
                                  SpectrumPlotBox::MaxOverBins(b.GetSecondary(), s0, s1, sd.ShowSD));
      // No value was found in the shown bins. The range becomes empty, and the test of Extent
      // below leaves the box undrawn.
      if (top == -DBL_MAX) top = 0.0;
      double bottom = 0.0;
      if (flat && top == 0.0) top = 1.0;
      // The stacked array gets a range five times as high as its largest value: a top of 10
      // becomes 50.
      if (sd.DataMode == SPECT::Data::CSA) top *= 5.0, bottom *= 5.0;
      b.SetYRange(bottom * sd.YZoom, top * sd.YZoom);
    }
    // Set on each paint, also to an empty text, so that a note from an earlier state does not stay
    // in the box.
    b.SetNote(flat ? "Flat: no power at any frequency" : "");
    if (b.Extent() > 0 && b.GetRect().intersects(area)) {
      b.Draw(dc, showT, showR);
      PaintMeasures(b, dc);
    }
  }
  if (screen) {
    ScreenLegend(dc);
    DrawStatusBar();
    UpdateGadgets();
  } else {
    PrintLegend(dc);
  }
}

// Saving spectra files.

std::string Spectrum::SaveDir() const {
  GenericPlatform* p = const_cast<Spectrum*>(this)->GW().GetPlatform();
  const std::string folder =
      PrepareSaveDir(p ? p->ReadCfgStdString("Spectrum", "SaveDir", "") : std::string());
  // File names are appended directly to this folder, so the fallback gets a slash at its end.
  return folder.empty() ? widgetextras::ExportFolder().toStdString() + "/" : folder;
}

// Builds the name from the settings in force at the moment of the call, so BatchSave must change
// them before it asks. A main result has to exist; both callers test for it first.
std::string Spectrum::FileName(bool withFolder) const {
  SpectMacroResult const* main = m_mgr->GetMain();
  SpectraMacro const& macro = main->GetMacro();
  std::string name = SpectraFileName(macro.GetProcEventString(), m_recording->GetPatientName(),
                                     main->GetDSPWindowStr(), macro.GetFFTSeconds(), macro.GetOverlapPerc(),
                                     FilePath(m_recording->GetMainFileName().c_str()).GetFile());
  return withFolder ? SaveDir() + name : name;
}

std::string Spectrum::SaveOne(std::string const& path) {
  // BatchSave changes only settings, so the spectra are computed again before they are written.
  // The result is fetched after that, and an empty return text means the file was written.
  CmRecompute();
  SpectMacroResult* main = m_mgr->GetMain();
  if (!main) return "Unable to access Spectra";
  std::string reason;
  if (main->SaveSpectra(GW().GetPlatform(), m_recording, path.c_str(), nullptr, &reason) == 0) return {};
  return reason.empty() ? std::string("unknown error") : reason;
}

// Returns the path of the written file, an empty text after a cancel or an error the user has been
// told of, or kUnavailable. Callers have to tell the three apart before using the text as a path.
std::string Spectrum::SaveSpectraFile() {
  // Spectra that were refused are none of what the file would name.
  if (const std::string why = NoSpectraText(); !why.empty()) {
    MyMsg("Save Spectra", "%s\nNo spectra are saved.", why.c_str());
    return {};
  }
  if (!m_mgr || !m_mgr->GetMain()) {
    MyMsg("Error", "%s", "Unable to access Spectra");
    return {};
  }
  std::string const folder = SaveDir();
  QFileDialog dialog(this, "Save Spectra", QString::fromStdString(folder), "XML Files (*.xml)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDefaultSuffix("xml");
  dialog.selectFile(QString::fromStdString(FileName(false)));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  std::string const path = dialog.selectedFiles().front().toStdString();
  SpectralComments comments;
  SpectralCommentsDlg commentsDlg(this, &comments);
  if (commentsDlg.exec() != QDialog::Accepted) return {};
  // Fetched anew, because two dialogs have been open since the first test and the result may be
  // gone.
  SpectMacroResult* main = m_mgr->GetMain();
  if (!main) return kUnavailable;
  std::string reason;
  if (main->SaveSpectra(GW().GetPlatform(), m_recording, path.c_str(), &comments, &reason) != 0) {
    MyMsg("Error", "Unable to write the spectra file:\n%s\n%s", path.c_str(), reason.c_str());
    return {};
  }
  return WrittenPath(path, comments);
}

std::string Spectrum::WrittenPath(std::string const& chosen, SpectralComments const& comments) {
  // The writer puts the file in the sub-folder named after the first protocol,
  // its separators and control characters made '_'; without one, in the
  // chosen folder.
  QFileInfo info(QString::fromStdString(chosen));
  std::string sub = comments.Protocol1;
  // Must follow the same rule as the writer, or the message and the launched program would point
  // to a file that is not there. The path "/data/a.xml" with the protocol "Rest/1" gives
  // "/data/Rest_1/a.xml".
  for (char& c : sub)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  if (sub.empty()) return (info.absolutePath() + "/" + info.fileName()).toStdString();
  return (info.absolutePath() + "/" + QString::fromStdString(sub) + "/" + info.fileName()).toStdString();
}

void Spectrum::CmSaveSpectraAndLaunchStat() {
  std::string const path = SaveSpectraFile();
  // Nothing is launched after a cancel or an error. The text of kUnavailable is caught here too,
  // as it names no readable file.
  if (path.empty() || !QFileInfo(QString::fromStdString(path)).isReadable()) return;
  LaunchOnFile(StatProgram(), path);
}

// Writes a series of files without dialogs, changing the main result's own settings for each;
// those of the last file remain in force. Returns the number written, 0 without a result, and -1
// as soon as one file failed, even if others were saved.
int Spectrum::BatchSave(char key) {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return 0;
  std::string const folder = SaveDir();
  EventsManager::CountMap counts;
  if (m_recording->GetEvMgr()) m_recording->GetEvMgr()->GetEventsCountMap(counts, Event::Class::State, false);
  SpectraMacro& macro = main->GetMacro();
  macro.SetTimeIntervalSelectMode(SpectraMacro::ByStateEvents);
  int saved = 0;
  std::vector<std::string> failed;
  auto save = [&] {
    std::string path = folder + FileName(false);
    std::string const reason = SaveOne(path);
    if (reason.empty())
      ++saved;
    else
      failed.push_back(path + "\n  " + reason);
  };
  auto eachState = [&] {
    // A copy, taken before the loop starts to change the macro. States the user rejects are passed
    // over and get no file.
    auto const rejected = macro.GetRejectEventsList();
    for (auto const& [type, count] : counts) {
      if (rejected.count(type->GetLabel())) continue;
      macro.SetAcceptStateList({type->GetLabel()});
      save();
    }
  };
  auto byLength = [&](double seconds) {
    // The length goes into the macro, from which the file name is built, and into the result as
    // well; both must agree.
    macro.SetFFTSeconds(seconds);
    main->SetFFTSeconds(seconds);
    for (char const* w : kWindows) {
      main->SetDSPWindowStr(w);
      eachState();
    }
  };
  switch (key) {
    case '1':
      byLength(1.0);
      break;
    case '2':
      byLength(2.0);
      break;
    case '4':
      byLength(4.0);
      break;
    case 'A':
      // The largest run: three lengths times four windows times the accepted states. With five
      // states that is 60 files, each with its own recompute.
      for (double s : {1.0, 2.0, 4.0}) byLength(s);
      break;
    case 'E':
      eachState();
      break;
    case 'W':
      // One file for each window, four in all, with the length and the accepted states left as
      // they are.
      for (char const* w : kWindows) {
        main->SetDSPWindowStr(w);
        save();
      }
      break;
    default:
      break;
  }
  if (!failed.empty()) {
    std::string list;
    // The message gives the full number of failures but names at most five, so it stays readable
    // when a whole run fails.
    for (size_t i = 0; i < failed.size() && i < 5; ++i) list += "\n" + failed[i];
    MyMsg("Error", "%zu spectra files could not be written:%s", failed.size(), list.c_str());
    return -1;
  }
  return saved;
}
