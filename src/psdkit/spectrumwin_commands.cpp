// The spectrum window's menu and its commands.
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "psdkit/macroforms.h"
#include "psdkit/spectdialogs.h"
#include "psdkit/spectrumwin.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/eegfileinfo.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"
#include "widgets/widgetextras/tablewnd.h"

using namespace psdkit;

namespace {
// The window's commands in menu order (0 a separator): the key of the
// message table's "MENU" section that may rename the item, and the built-in
// text.
struct MenuCommand {
  // Zero marks a separator, and such an entry has null text as well, so the id has to be tested
  // before the text is used.
  int id;
  // A null key means that the message table cannot rename the item, so its built-in text is used
  // in every case.
  char const* key;
  char const* text;
};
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

// The table's text is cut to 127 characters. A reply that is empty or merely repeats the key
// counts as no entry, so a missing translation falls back to the built-in text instead of showing
// a raw key. An id that is not in the list gives an empty string, which includes the entity
// commands, as FillMenu names those itself.
std::string Spectrum::CommandText(PModule* module, int id) {
  for (MenuCommand const& c : kCommands) {
    if (c.id != id) continue;
    if (module && c.key) {
      std::string text = module->GetMsg2("MENU", c.key);
      if (!text.empty() && text != c.key) return text.substr(0, 127);
    }
    return c.text;
  }
  return {};
}

// Builds the fixed commands from the list and then one item for each measured entity. Check marks
// and enabled states are not set here but in UpdateMenu, which has to find the same ids again.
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
  // The entity ids are consecutive from CM_ENTITY, so entity 2 has id 14458. CM_NEXT_SELECTION is
  // 14476, so more than 20 entities would run into the ids of other commands.
  for (int i = 0; i < SPECT::kNumEntities; ++i) {
    std::string text = g->GetMeasEntityStr(i);
    // Amplitude and power may be renamed by the message table.
    char const* key = i == 0 ? "CM_SPE_SET_AMP" : i == 1 ? "CM_SPE_SET_POW" : nullptr;
    if (module && key) {
      std::string own = module->GetMsg2("MENU", key);
      if (!own.empty() && own != key) text = own;
    }
    menu.addAction(widgetextras::NewCommand(&menu, QString::fromStdString(text), CM_ENTITY + i));
  }
}

// Recomputes each state from the window, the manager and the display settings rather than tracking
// changes. Several handlers repeat the conditions used here, so a rule changed in one place must
// be changed in the other. Without a manager the entity counts as 0 and there is no main result.
void Spectrum::UpdateMenu() {
  QMenu* menu = GetChildMenu();
  if (!menu) return;
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  const int entity = m_mgr ? static_cast<int>(m_mgr->GetMeasEntity()) : 0;
  // An item that is not in the menu is skipped, so a menu with fewer commands does no harm.
  auto set = [menu](int id, bool enabled) {
    if (QAction* a = widgetextras::FindCommand(menu, id)) a->setEnabled(enabled);
  };
  auto check = [this](int id, bool on) { CheckMenu(id, on); };
  check(CM_MEAN, sd.DataMode == SPECT::Data::Mean);
  set(CM_TIMEFREQ, false);
  check(CM_CSA, sd.DataMode == SPECT::Data::CSA);
  check(CM_SCALP, m_layout == Scalp);
  // The scalp view needs sensors to place: with no recording, no sensor table or no matching
  // physical sensor the list stays empty and the item is disabled.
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
  // The mode numbers do not follow the menu order: ln is 3, log10 is 4 and dB is 5. The pairs must
  // agree with the numbers DisplayCommand stores, or the check mark lands on the wrong item.
  const std::pair<int, unsigned> norms[] = {{CM_NORM_NONE, 0},  {CM_NORM_DB, 5},    {CM_NORM_F, 1},
                                            {CM_NORM_SQRTF, 2}, {CM_NORM_LOG10, 4}, {CM_NORM_LN, 3}};
  for (auto [id, mode] : norms) check(id, sd.NormMode == mode);
  set(CM_NORM_F, entity <= SPECT::Entity::Power);
  set(CM_NORM_SQRTF, entity <= SPECT::Entity::Power);
  // Entities from CoherMod on can be chosen only while no normalisation is active (mode 0).
  // EvCommand applies the same rule when the command arrives.
  for (int i = 0; i < SPECT::kNumEntities; ++i) {
    check(CM_ENTITY + i, i == entity);
    set(CM_ENTITY + i, i < SPECT::Entity::CoherMod || sd.NormMode == 0);
  }
}

// True when a trace lies beyond the current page. With a grid of 4 by 4 and 40 traces, first trace
// 16 gives 32 < 40 and a next page, while first trace 32 gives 48 and none. The scalp view has no
// pages.
bool Spectrum::CanNext() const {
  SpectMacroResult const* main = m_mgr ? m_mgr->GetMain() : nullptr;
  return main && m_layout == Grid && m_numRows * m_numCols + m_firstTrace < main->GetNumBip();
}

// Choosing the entity already in use returns early, so neither the options nor the scale are
// touched.
void Spectrum::CmSetEntity(int id) {
  if (!m_mgr || id - CM_ENTITY == m_mgr->GetMeasEntity()) return;
  m_mgr->SetMeasEntity(static_cast<SPECT::Entity::Type>(id - CM_ENTITY));
  AdjustSpectraOptions();
  // These entities are shown in the mean mode, so a window in CSA mode is switched over.
  if (id - CM_ENTITY >= SPECT::Entity::CoherMod) {
    ChangeDataMode(SPECT::Data::Mean);
    m_commonScale = !m_commonScale;
  }
  UpdateStatusBar();
  update();
}

// Halves the upper frequency but stops at 4: from 32 it goes to 16, 8 and 4, and then stays there.
// The change is made to the scale CurrentScale returns, not to the display settings.
void Spectrum::CmNarrow() {
  EntityScale& s = CurrentScale();
  s.MaxX = s.MaxX < 8.0 ? 4.0 : s.MaxX / 2.0;
  update();
}

// Doubles the upper frequency until it reaches half the sampling rate. At a rate of 200 the limit
// is 100, so 32 goes to 64 and then 128; the next step finds 128 past the limit and sets 100.
void Spectrum::CmWide() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return;
  EntityScale& s = CurrentScale();
  double half = static_cast<double>(main->GetFFTSR() / 2);
  // The paint shows at most half the memory sampling rate whatever MaxX says.
  s.MaxX = s.MaxX < half ? s.MaxX * 2.0 : half;
  update();
}

// The window takes no input while the dialog is up, and is enabled again before the recompute. The
// print preview flag is passed as the silent argument of CheckAndRecompute.
void Spectrum::CmNewSpectrum() {
  setEnabled(false);
  CreateNewSpectrum(GW().GetPlatform(), this, *m_mgr, m_recording);
  setEnabled(true);
  CheckAndRecompute(GW().m_bPrintPreview);
  update();
  RefreshPages();
}

// The form is given the main result's own macro by address, together with the recording's events
// and sensors. Without a main result there is no macro to edit, and EvCommand opens the dialog for
// a new spectrum instead.
void Spectrum::CmEditOptions() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return;
  std::list<SensorType const*> sensors;
  m_recording->GetTIT()->GetSensorsList(sensors, Sensor::All);
  TFormSpectrumMacro form(this, "", &main->GetMacro(), m_recording->GetEvMgr(), sensors, 2);
  form.SetRecording(m_recording->GetTIT());
  if (form.exec() == QDialog::Accepted) {
    // The spectra held so far belong to the old options, so they are dropped before the check that
    // computes them again.
    main->ResetData();
    CheckAndRecompute(GW().m_bPrintPreview);
    update();
    RefreshPages();
  }
}

// The dialog works on copies of the scale's values, which are written back only when it is
// accepted; cancelling leaves both the scale and the display settings as they were.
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
    // The display range is clamped separately from the scale, which keeps the values as entered.
    // With MinX 10 and MaxX 3 the maximum becomes 4, and as 10 is not below 4 the minimum becomes
    // 0, so the range is never empty or reversed.
    sd.MaxFreq = std::max(4.0, s.MaxX);
    sd.MinFreq = std::max(0.0, s.MinX);
    if (sd.MinFreq >= sd.MaxFreq) sd.MinFreq = 0.0;
    update();
  }
}

// Turns the view's start sample into a time, asks the main result for the next selection after it
// and turns that time back into a sample. Both conversions must use the same rate, or the view
// would land elsewhere.
void Spectrum::CmNextSelection() {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main || !m_recording->GetCursor()) return;
  // This is a copy: the recording sees the new view start only through SetCursor.
  TraceCursorType cursor = *m_recording->GetCursor();
  unsigned const rate = cursor.GetMemDataSR();
  std::unique_ptr<XTime> start(
      cursor.CreateTime(Sample::Real, static_cast<unsigned>(cursor.m_nViewStartSmpl), rate));
  std::unique_ptr<XTime> next(start ? main->GetNextSelectionStart(start.get()) : nullptr);
  // When no further selection is found the view stays where it is, but the spectra are still
  // dropped and computed again below.
  if (next) {
    cursor.m_nViewStartSmpl = static_cast<int>(cursor.GetRealSample(next.get(), rate));
    m_recording->SetCursor(cursor, true);
  }
  main->ResetData();
  CheckAndRecompute(GW().m_bPrintPreview);
  update();
}

// The flags and the normalisation live in the display settings, while the common scale is a member
// of this window. A true result means the id was recognised, not that anything changed.
bool Spectrum::DisplayCommand(int id) {
  SpectrumDisplay& sd = GetSpectrumDisplay();
  auto toggle = [&](bool& flag) {
    flag = !flag;
    update();
  };
  auto norm = [&](unsigned mode) {
    sd.NormMode = mode;
    update();
  };
  switch (id) {
    case CM_COMMON:
      toggle(m_commonScale);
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
      // Normalising by f or sqrt(f) is offered for entities up to Power only. For others, or
      // without a manager, the command is consumed without effect so that it is not passed on to
      // other handlers.
      if (m_mgr && m_mgr->GetMeasEntity() <= SPECT::Entity::Power) norm(id == CM_NORM_F ? 1 : 2);
      return true;
    case CM_NORM_LOG10:
      norm(4);
      return true;
    case CM_NORM_LN:
      norm(3);
      return true;
    default:
      return false;
  }
}

bool Spectrum::PageCommand(int id) {
  switch (id) {
    case CM_TABLE:
      if (m_layout == Grid) {
        // At most one picker is open: an earlier one is deleted first. The guarded pointer is null
        // if that picker has already gone, and deleting null does nothing. The choice comes back
        // later as kTableMessage.
        delete m_picker.data();
        m_picker = new TTableWnd(this, QCursor::pos(), 10, 10, 10, 10, kTableMessage, GetDPI());
        m_picker->show();
      }
      return true;
    case CM_PREVIOUS:
      if (m_firstTrace > 0) {
        // The trace number is unsigned, so a plain subtraction could wrap round. With first trace
        // 10 and a page of 16 the result is 0 instead.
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
    default:
      return false;
  }
}

// Tries the display and page commands first, then the window's own, and leaves ids it does not
// know to EvChildCommand. Commands that are recognised but not allowed just now still return true.
bool Spectrum::EvCommand(int id) {
  if (DisplayCommand(id) || PageCommand(id)) return true;
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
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
      // New band limits take effect on the measures through a recompute, which is skipped when the
      // dialog is cancelled.
      if (dlg.exec() == QDialog::Accepted) CmRecompute();
      return true;
    }
    case CM_MEASURES: {
      SpectMeasDlg dlg(this, GW().GetPlatform());
      dlg.exec();
      return true;
    }
    case CM_SAVE: {
      // The file goes into a sub-folder the user did not choose: say where.
      std::string const saved = SaveSpectraFile();
      // An empty path means the save was cancelled or its failure already reported, and
      // kUnavailable is an error text rather than a path; neither may be announced as a saved
      // file.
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
        // A refusal explains itself; the general text is for the case where nothing has been
        // computed and no reason is known.
        std::string const why = NoSpectraText();
        MyMsg("Copy Measures to Clipboard", "%s", why.empty() ? kNothingToCopyText : why.c_str());
        return true;
      }
      std::string text = MeasuresText();
      // An empty text means that MeasuresText has already warned, so the clipboard keeps its
      // former content.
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
    default:
      if (id >= CM_ENTITY && id < CM_ENTITY + SPECT::kNumEntities) {
        // A normalised display blocks the entities from CoherMod on, as in UpdateMenu; the user
        // has to return to the normal display first.
        if (id - CM_ENTITY >= SPECT::Entity::CoherMod && sd.NormMode != 0) return true;
        CmSetEntity(id);
        return true;
      }
      return EvChildCommand(id);
  }
}
