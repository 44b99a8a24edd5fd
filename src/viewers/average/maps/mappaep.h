#pragma once
// The average viewer's scalp map: the main average at the cursor sample
// (instantaneous map) or over the span between two cursors (mean map), beside
// the traces of the main average, with a list of the averages on its toolbar.
#include <list>
#include <memory>

#include "plotpanes/mappa.h"

class ListAvg;
class TComboBoxGadgetEx;
class TraxEP;

namespace averageviewer {
// The mean map's value of one sensor from its averaged values: the square root
// of the sum of squares over the samples from lo up to, not including, hi,
// divided by hi - lo + 1; 0 when lo equals hi.
double MeanMapValue(std::vector<double> const& means, int lo, int hi);
}  // namespace averageviewer

class MappaEP : public MappaBase {
 public:
  enum Command : int {
    CmViewMap = 9376,
    CmMean = 13826,
    CmInstant = 13827,
    CmRange = 13829,
    CmConfigure = 13830,
    CmCopyValues = 13831,
    CmViewTop = 13834,
    CmViewFront = 13835,
    CmViewLeft = 13836,
    CmViewRight = 13837,
    CmViewBack = 13838,
    CmElectrodes = 13844,
    CmChoosePalette = 13845,
    CmFont = 13854,
  };
  enum Control : int { IdPageAmpl = 14026, IdTransparency = 14027, IdAverages = 15052 };
  static constexpr int kMenuId = 8352;

  MappaEP(GlobalWindow& gw, EEGFileInfoType* recording, std::list<SensorType const*> const& sensors,
          bool is3D, ListAvg& averages, PModule* module);
  ~MappaEP() override;
  static void FillMenu(QMenu& menu, PModule* module);

  void SetupWindow() override;
  void Draw(QPainter& dc, bool erase, QRect& rect) override;
  void CreateGadgets() override;
  void CreateObjects() override;
  std::unique_ptr<TraxBase> CreateTrax(QPaintDevice* device, EEGFileInfoType* recording, double pxCmX,
                                       double pxCmY) override;
  void FillMapData() override;
  // Besides a missing map: the main average has no accepted trial.
  std::string NoMapText() const override;
  bool Command(int id);
  void EvCbTrialClass(int index);
  TComboBoxGadgetEx* AveragesList() const { return m_averagesList; }
  TraxEP* GetTraxEP() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void SetModeButtons();

 private:
  ListAvg& m_averages;
  TComboBoxGadgetEx* m_averagesList = nullptr;
};
