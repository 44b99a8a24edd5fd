#pragma once
// The spectral map window: a grid of scalp maps of band measures (power,
// amplitude, relative power, mean, median or peak frequency ...) of the
// spectra manager's main result, one band and measure a map; in cartoon mode
// one band and measure for a sequence of time steps, one map a step. Viewers
// derive from it and say which epochs are analysed (GetEventList).
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "freqstore/spectglobals.h"
#include "plotpanes/gadgetactions.h"
#include "plotpanes/multimapwin.h"
#include "widgets/widgetextras/glyphlessbuttons.h"

class EEGFileInfoType;
class QAction;
class QEvent;
class GlobalWindow;
class PModule;
class QMenu;
class SensorType;
class SpectMacroResult;
class SpectraMgr;
class UserType;
class XTimeList;

namespace SPECT {
// What one spectral map shows and how its colour scale is set.
struct PlotSet {
  Meas::Type Meas = Meas::Power;
  int Band = 0;
  double LoScale = 0.0;
  double HiScale = 50.0;
  bool AutoScale = true;
  bool ZeroMin = false;
};
}  // namespace SPECT

namespace psdkit {
// The plot set of a profile section (keys "SpectralBand", "SpectralMeas",
// "bAutoScale", "bZeroMin", "LoScale", "HiScale"); band and measure outside
// 0..7 fall back to 0.
SPECT::PlotSet ReadPlotSet(UserType const* user, char const* section);
void WritePlotSet(UserType* user, char const* section, SPECT::PlotSet const& set);
// The colour-scale ends of a plot set over data from min to max.
void PlotSetRange(SPECT::PlotSet const& set, double min, double max, double& low, double& high);
// Toolbar gadgets of the map windows: a separator, and a control in the bar.
using plotpanes::ControlGadget;
using plotpanes::SeparatorGadget;
// A command message of a data window (TheChild::kCommandMessage) answered by
// run, its result the window's; false for any other event.
bool AnswerCommand(QEvent* event, std::function<bool(int)> const& run);
// The five head views of a grid (top, left, right, front, back) by the
// window's command identifiers in that order; false for another command.
bool RunViewCommand(MultiMapWin& grid, int id, int const (&views)[5]);
using ::NameGlyphlessButtons;
// Sets the window's tool button of the command down or up.
void PressCommandButton(TheChild& window, std::map<int, std::unique_ptr<QAction>> const& gadgets, int id,
                        bool down);
}  // namespace psdkit

// One map of the grid that remembers its plot set in the profile section of
// its position ("PlotSheet_<n>"). A double click asks the grid to open the
// map's options.
class TSpectralMapWindow : public TMapWindow {
 public:
  static constexpr unsigned kMapOptionsMessage = 16333;

  TSpectralMapWindow(QWidget* parent, GlobalWindow& gw, std::vector<ElectInfo> const& electrodes, bool is3D,
                     bool notifyMouse, int numNear, char const* file, int number, int palette);

  void GetPlotSet(SPECT::PlotSet& set) const { set = m_plotSet; }
  SPECT::PlotSet const& GetPlotSet() const { return m_plotSet; }
  // Takes the set and its range; with save, writes it to the profile.
  void SetPlotSet(SPECT::PlotSet const& set, bool save);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  UserType* m_user;  // not owned
  SPECT::PlotSet m_plotSet;
};

class SpectMap : public CartoonStat {
 public:
  enum : int {
    CM_VIEW = 9328,
    CM_PALETTE = 14081,
    CM_TOP = 14100,
    CM_FRONT = 14101,
    CM_LEFT = 14102,
    CM_RIGHT = 14103,
    CM_BACK = 14104,
    CM_RECOMPUTE = 14130,
    CM_OPTIONS = 14140,
    CM_ELECTRODES = 14141,
    CM_BANDS = 14142,
    CM_MAPS_SETTINGS = 14143,
    CM_FONT = 14144,
    CM_LOCK = 14150,
    CM_TABLE = 14160,
    CM_CARTOON = 14170,
    CM_COPY = 14180,
    CM_NEXT_SELECTION = 14190,
    CM_INFO = 14200,
  };
  static constexpr int kMenuId = 8304;
  static constexpr unsigned kTranspMessage = 16329;

  SpectMap(GlobalWindow& gw, EEGFileInfoType* recording, SpectraMgr* mgr, bool is3D,
           std::vector<ElectInfo> const& electrodes, PModule* module = nullptr);
  ~SpectMap() override;
  static void FillMenu(QMenu& menu, PModule* module);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void Draw(QPainter& dc, bool erase, QRect& rect) override;
  void CreateGadgets() override;
  void LoadUserSettings() override;
  int EvTable(std::uintptr_t wParam, std::intptr_t lParam) override;
  int EvRangeMap(std::uintptr_t wParam, std::intptr_t lParam) override;
  void CmLock() override;
  void CmElectrodes() override;
  void SetRange() override;
  int ComputeAllMapsValues() override;
  // Without computed spectra there are no measures: said, and nothing copied.
  void CmCopy2ClpBrd() override;
  void GetClipboardFirstRaw(std::string& text) override;
  TMapWindow* CreateMap(int index) override;
  bool ResetWindows(unsigned short rows, unsigned short cols) override;

  // The epochs whose spectra are mapped; the base leaves the list alone.
  virtual void GetEventList(XTimeList& list);
  virtual void ResetAll();
  virtual void UpdateMaps(XTimeList const& intervals);

  void SetCartoonMode(bool on);
  bool GetCartoonMode() const { return m_cartoon; }
  // The options of map index: -1 for an index past the maps, -2 for a missing
  // or foreign map window, else the number of maps.
  int SetMapOptions(unsigned long long index, long long unused = 0);
  // Runs a command of the menu or tool bar; false for one it does not know.
  bool EvCommand(int id);
  // Whether the menu offers the command now.
  bool IsCommandEnabled(int id) const;
  // The first paint's work: a spectrum is asked for once when there is none,
  // then the maps are filled and shown. After a cancel the window shows, in
  // place of maps, how to compute a spectrum.
  void FirstFill();
  // True while the window shows that there is no spectrum instead of maps.
  bool ShowsNoSpectrum() const { return m_noSpectrum; }
  static constexpr char const* kNoSpectrumText =
      "No spectrum has been computed, so there is nothing to map.\n"
      "Choose \"Computation Settings...\" in this window's menu to compute one.";
  static constexpr char const* kNoPositionsText =
      "No channel of this recording has a position on the head, so there is nothing to map.";
  // Why no maps can be shown now (the words the window shows in their place);
  // empty when they can. The base: no electrode with a position.
  virtual std::string NoMapsReason();
  std::string const& NoMapsText() const { return m_noMapsText; }
  // What the window shows without a spectrum: kNoSpectrumText, after the
  // refusal of the spectrum last asked for when there is one.
  std::string NoSpectrumText() const;
  static constexpr char const* kNoMeasuresText = "There are no measures to copy.";
  static constexpr char const* kSettingsKeptText = "The spectrum keeps its earlier settings.";
  static constexpr char const* kNothingToCopyText =
      "No spectrum has been computed, so there are no measures to copy.";

  void CmRecompute();
  void CmOptions();
  void CmSetBands();
  void CmNextSelection();
  void CmSpectraInfo();

  SPECT::PlotSet& CartoonPlotSet() { return m_cartoonSet; }
  SpectraMgr* GetManager() const { return m_mgr; }
  EEGFileInfoType* GetRecording() const { return m_recording; }
  // How often the spectra were computed again for the maps.
  int GetRecomputeCount() const { return m_recomputes; }
  int GetMapsInUse() const { return m_mapsInUse; }
  // The band's name for titles and labels; an unnamed band is shown by its
  // range ("8-12 Hz").
  std::string BandName(int band) const;
  // Why the main spectrum has no measure of the band: its frequency steps
  // put no bin but 0 Hz (the mean, which the spectrum leaves out) between
  // the band's edges, as 0-4 Hz at the 4 Hz steps of a 0.25 s window. Empty
  // when the band holds a bin.
  std::string EmptyBandReason(int band) const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The recording's physical EEG sensors, the electrode order of every map.
  std::vector<SensorType const*> MapSensors() const;
  void UpdateMenu();
  void PressButton(int id, bool down);
  // The maps show exactly while there is a spectrum to map.
  void ShowMapsForSpectrum();
  std::string NoPositionsReason() const;
  // Takes NoMapsReason: a new reason is said in a box once and hides the
  // maps, none shows them again. True while there is a reason.
  bool SayWhyNoMaps();
  int ComputeMapsValues();
  // True when the spectrum is not the one the maps last showed, or changed since.
  bool FollowsOther(SpectMacroResult const* main) const;
  void NoteShown();

  SpectraMgr* m_mgr;             // not owned
  EEGFileInfoType* m_recording;  // not owned
  SPECT::PlotSet m_cartoonSet;
  bool m_cartoon = false;
  bool m_firstFillDone = false;
  bool m_asked = false;
  bool m_noSpectrum = false;
  std::string m_noMapsText;
  SpectMacroResult const* m_shownMain = nullptr;
  unsigned long long m_shownChanges = 0;
  bool m_followQueued = false;
  int m_recomputes = 0;
  int m_mapsInUse = 0;
  // Said in the title after entering the cartoon mode replaced the spectrum,
  // while that spectrum is the one computed then.
  std::string m_cartoonNote;
  unsigned long long m_cartoonNoteChanges = 0;
};
