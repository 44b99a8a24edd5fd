#pragma once
// The average viewer's maps and spectra of the main average: the map
// sequence over a time span (the main average, the difference of two
// averages or their p values), and the spectral maps and spectrum of the
// main average's accepted trials.
#include <QDialog>
#include <list>
#include <string>
#include <vector>

#include "psdkit/spectmap.h"
#include "psdkit/spectrumwin.h"

class AverageTypeBase;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class ListAvg;
class SensorType;
class TComboBoxGadgetEx;
class XTimeList;

class SpectraMacro;
class SpectMacroResult;

namespace averageviewer {
// Why the maps of an average show no head: every one of its trials is
// rejected, or it holds none (its buffers hold no data, and a map of them
// would be one of zeros). Empty when a trial is accepted.
std::string NoAcceptedTrialText(AverageTypeBase* average);
// The main average's trials without a discard bit, within the recorded time.
void AcceptedTrials(ListAvg& averages, EEGFileInfoType* recording, XTimeList& list);
// The same; a main average other than the one the spectra were computed for
// (shownName) clears the main result first.
void AcceptedTrialEpochs(ListAvg& averages, EEGFileInfoType* recording, SpectraMgr* mgr,
                         std::string& shownName, XTimeList& list);
// Why no spectrum can be computed from the main average's accepted trials:
// there is none (every trial rejected, or no trial at all), or none of them
// holds one FFT window of the main result's macro. Empty when they give a
// spectrum, or without a main result or average.
std::string WhyNoTrialSpectra(ListAvg& averages, EEGFileInfoType* recording, SpectraMgr* mgr);
// The same for a macro.
std::string WhyNoTrialSpectra(ListAvg& averages, EEGFileInfoType* recording, SpectraMacro const& macro);
// The epochs every spectrum of the viewer is made of: the accepted trials of
// the main average; none, and why, when they cannot hold the result's FFT window.
std::string TrialEpochs(ListAvg& averages, EEGFileInfoType* recording, SpectMacroResult const& result,
                        XTimeList& list);
// "<average>: Accepted: a/n  (p %) [Window: w]"; empty without a main result or average.
std::string AcceptanceLine(ListAvg& averages, SpectraMgr* mgr, GenericPlatform const* platform);
// "<average>_<patient>_<file>.xml", each part without folder separators.
std::string SpectraFileProposal(std::string const& average, std::string const& patient,
                                std::string const& recordingPath);
// Whether an average may be compared with the main one sample by sample:
// same rate, pre-trigger and length.
bool Comparable(AverageTypeBase const& main, AverageTypeBase const& other);
}  // namespace averageviewer

class SpectMapEP : public SpectMap {
 public:
  SpectMapEP(GlobalWindow& gw, EEGFileInfoType* recording, SpectraMgr* mgr, bool is3D,
             std::vector<ElectInfo> const& electrodes, ListAvg& averages);
  void SetupWindow() override;
  void GetEventList(XTimeList& list) override;
  void DrawStatusBar() override;
  std::string NoMapsReason() override;

 private:
  ListAvg& m_averages;
  std::string m_shownName;
};

class SpectrumEP : public Spectrum {
 public:
  SpectrumEP(GlobalWindow& gw, EEGFileInfoType* recording, SpectraMgr* mgr, ListAvg& averages);
  void GetEventList(XTimeList& list) override;
  void DrawStatusBar() override;
  std::string SaveSpectraFile() override;
  std::string NoSpectraText() const override;

 private:
  ListAvg& m_averages;
  std::string m_shownName;
  std::string m_refused;  // why the trials give no spectrum, as last said
};

// The options of the map sequence ("Cartoon View Settings").
class TCartoonForm : public QDialog {
 public:
  TCartoonForm(QWidget* parent, AverageTypeBase const* average);
  // Duration and step of the edited interval.
  void Upd();
  QSpinBox* udRows = nullptr;
  QSpinBox* udCols = nullptr;
  QSpinBox* udFrom = nullptr;
  QSpinBox* udTo = nullptr;
  QSpinBox* udMin = nullptr;
  QSpinBox* udMax = nullptr;
  QLineEdit* ebDuration = nullptr;
  QLineEdit* ebStep = nullptr;
  QRadioButton* rbGlobal = nullptr;
  QRadioButton* rbLocal = nullptr;
  QRadioButton* rbUser = nullptr;
};

class CartoonERP : public CartoonStat {
 public:
  enum : int {
    CM_VIEW = 9424,
    CM_PALETTE = 15617,
    CM_TOP = 15626,
    CM_FRONT = 15627,
    CM_LEFT = 15628,
    CM_RIGHT = 15629,
    CM_BACK = 15630,
    CM_ELECTRODES = 15636,
    CM_OPTIONS = 15637,
    CM_LOCK = 15638,
    CM_CONFIGURE = 15640,
    CM_RECOMPUTE = 15641,
    CM_FONT = 15646,
    CM_TABLE = 15656,
    CM_VIEWS = 15716,  // + number of maps
    CM_COPY = 17448,
    IdMain = 15817,
    IdSecond = 15818,
    IdMode = 15819,
    IdTransp = 16329,
  };
  static constexpr int kMenuId = 8400;

  CartoonERP(GlobalWindow& gw, bool is3D, std::vector<ElectInfo> const& electrodes,
             std::list<SensorType const*> const& sensors, ListAvg& averages, PModule* module);
  static void FillMenu(QMenu& menu, PModule* module);

  void SetupWindow() override;
  void CreateGadgets() override;
  void Draw(QPainter& dc, bool erase, QRect& rect) override;
  int ComputeAllMapsValues() override;
  void SetRange() override;
  // What the window shows in place of its maps: no channel has a place on the
  // head, fewer than "Maps"/"NumElectMin" have, or an average shown has no
  // accepted trial. Empty when maps can be drawn.
  std::string NoMapsReason();
  void GetClipboardFirstRaw(std::string& text) override;
  TMapWindow* CreateMap(int index) override;
  bool ResetWindows(unsigned short rows, unsigned short cols) override;
  void PopulateCbMain() override;
  void PopulateCbSec() override;
  bool HasSecondaryData() const override;
  bool HasStatistics() const override;
  int GetDataListSize() const override;
  void CmLock() override;
  void CmElectrodes() override;

  void CmRecompute();
  void CmOptions();
  void EvCbAvgClassMain(int index);
  void EvCbAvgClassSec(int index);
  void EvCbDisplayMode(int mode);
  bool EvCommand(int id);

  void SetInterval(int from, int to) {
    m_from = from;
    m_to = to;
  }
  int GetFrom() const { return m_from; }
  int GetTo() const { return m_to; }
  int GetScaleMode() const { return m_scaleMode; }
  TComboBoxGadgetEx* MainSelector() const { return m_mainSelector; }
  TComboBoxGadgetEx* SecondSelector() const { return m_secondarySelector; }
  TComboBoxGadgetEx* ModeSelector() const { return m_modeSelector; }
  std::string const& GetLabel(int map) const { return m_labels[static_cast<size_t>(map)]; }
  std::vector<double> const& GetMapValues(int map) const { return m_values[static_cast<size_t>(map)]; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void PressButton(int id, bool down);

 private:
  std::list<SensorType const*> m_sensorList;
  ListAvg& m_averages;
  int m_from = 0;
  int m_to = 1;
  bool m_recompute = false;
  bool m_mapsHidden = false;
  std::string m_shownName;
  TComboBoxGadgetEx* m_mainSelector = nullptr;
  std::vector<AverageTypeBase*> m_mainItems;
  std::vector<AverageTypeBase*> m_secondItems;
};
