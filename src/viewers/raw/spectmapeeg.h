#pragma once
// The recording viewer's spectral maps: the epochs of the main spectrum's
// selection, and in cartoon mode the selected data cut into FFT windows that
// are spread over the maps in time order.
#include <string>
#include <vector>

#include "psdkit/spectmap.h"
#include "viewers/raw/rawviewer.h"

class XTimeList;

namespace rawviewer {
// The epochs of a cartoon: each epoch (begin sample and length, samples at
// the memory rate) cut into windows of f samples spread over n maps; each
// window as (first sample, map). The windows never reach past the recording's
// last sample (recordLength) nor past the last map.
struct CartoonWindow {
  long long first;
  int map;
};
std::vector<CartoonWindow> CutCartoonWindows(std::vector<std::pair<long long, long long>> const& epochs,
                                             long long f, int n, long long recordLength);
// The open sequence's electrode records as the map windows take them.
std::vector<::ElectInfo> MapElectrodes(std::vector<ElectInfo> const& records);
}  // namespace rawviewer

class SpectMapEEG : public SpectMap {
 public:
  SpectMapEEG(GlobalWindow& gw, EEGFileInfoType* recording, SpectraMgr* mgr, bool is3D,
              std::vector<ElectInfo> const& electrodes);

  void Destroy(int retVal = 0) override;
  void GetEventList(XTimeList& list) override;
  // The base's reasons, then why the main result's macro selects nothing of
  // the recording (its events are not in it).
  std::string NoMapsReason() override;
  void DrawStatusBar() override;
};
