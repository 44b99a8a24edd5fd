/*
 * Chooses which stretches of the recording the spectral maps are computed from. GetEventList asks
 * the main spectrum result for its intervals and, in cartoon mode, has CutCartoonWindows cut them
 * into FFT windows, each tagged with the map it belongs to. When less than one window is left, it
 * falls back to a window at the start of the page shown. Cartoon mode is a stored setting, read in
 * the constructor and written back in Destroy.
 */
#include "viewers/raw/spectmapeeg.h"

#include <algorithm>
#include <memory>

#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "psdkit/psdkit.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/pmodule.h"

namespace rawviewer {

// Works in two ways. With fewer whole windows than maps, each window gets its own map; otherwise
// each map gets an equal share of windows in time order. A window length or map count of 0 or less
// gives an empty result.
std::vector<CartoonWindow> CutCartoonWindows(std::vector<std::pair<long long, long long>> const& epochs,
                                             long long f, int n, long long recordLength) {
  std::vector<CartoonWindow> out;
  if (f <= 0 || n <= 0) return out;
  // The samples that fill whole windows; signed, since the last window of an
  // epoch may take more than the epoch has left.
  long long total = 0;
  // Each epoch is rounded down by itself: with f = 256, epochs of 1000 and 300 samples count 768 +
  // 256 = 1024, which is four windows.
  for (auto const& e : epochs) total += f * (std::max(0LL, e.second) / f);
  auto cut = [&](long long begin, long long k, int map) {
    // The callers count a dropped window as used, so the windows after it keep their maps.
    const long long first = begin + k * f;
    // A window reaching past the recording would read nothing there.
    if (first + f > recordLength) return;
    out.push_back({first, map});
  };
  // With the 1024 samples above and 6 maps, 1024 < 1536: the first epoch fills maps 0 to 2, the
  // second map 3, and maps 4 and 5 get nothing.
  if (total < f * n) {
    int map = 0;
    for (auto const& e : epochs) {
      long long rest = e.second;
      for (long long k = 0; rest >= f && total >= f; ++k, rest -= f, total -= f) cut(e.first, k, map++);
    }
    return out;
  }
  // The share is a whole number of windows and at least one. For total = 700, n = 3 and f = 100 it
  // is 200: maps 0, 1 and 2 take two windows each and the seventh window is dropped.
  const long long share = n >= 2 ? f * ((total / n) / f) : total;
  int map = 0;
  long long filled = 0;
  for (auto const& e : epochs) {
    if (e.second <= 0) continue;
    long long rest = e.second;
    // Runs while the epoch has any samples left, so its last window may reach beyond the epoch's
    // end. Counting total down keeps the number of windows to what was counted above.
    for (long long k = 0; rest > 0 && total > 0 && map < n; ++k) {
      cut(e.first, k, map);
      rest -= f;
      filled += f;
      total -= f;
      // The fill level carries over from one epoch to the next, so a map can hold windows of two
      // epochs.
      if (filled >= share) {
        ++map;
        filled = 0;
      }
    }
  }
  return out;
}

std::vector<::ElectInfo> MapElectrodes(std::vector<ElectInfo> const& records) {
  std::vector<::ElectInfo> out;
  out.reserve(records.size());
  for (ElectInfo const& r : records) {
    out.emplace_back(r.name.c_str(), r.x, r.y, r.z);
    // The constructor call does not take the display flag, so it is copied separately.
    out.back().on = r.on;
  }
  return out;
}

}  // namespace rawviewer

SpectMapEEG::SpectMapEEG(GlobalWindow& gw, EEGFileInfoType* recording, SpectraMgr* mgr, bool is3D,
                         std::vector<ElectInfo> const& electrodes)
    : SpectMap(gw, recording, mgr, is3D, electrodes) {
  m_cartoon = ReadChildInt("bCartoonMode", 0) != 0;
  SetSinglePalette(m_cartoon);
}

void SpectMapEEG::Destroy(int retVal) {
  SpectMap::Destroy(retVal);
  WriteChildInt("bCartoonMode", m_cartoon ? 1 : 0);
}

std::string SpectMapEEG::NoMapsReason() {
  std::string reason = SpectMap::NoMapsReason();
  // Missing events are looked up only when the base has no reason of its own, so the base's text
  // wins.
  SpectMacroResult const* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (reason.empty() && main) reason = main->MissingEvents(m_recording);
  return reason;
}

void SpectMapEEG::GetEventList(XTimeList& list) {
  list.clear();
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  EEGTraceInfoType* tit = m_recording ? m_recording->GetTIT() : nullptr;
  if (!main || !tit) return;
  // Events the recording lacks select nothing, not the page: NoMapsReason says so.
  if (!main->MissingEvents(m_recording).empty()) return;
  GenericPlatform* platform = GW().GetPlatform();
  main->GetEventList(m_recording, list, platform ? platform->GetGUI() : nullptr);
  const unsigned rate = tit->GetMemDataSR();
  // One FFT window: the data samples the macro takes at the memory rate.
  const long long f = static_cast<long long>(main->GetMacro().GetDataSamples(static_cast<int>(rate)));
  if (m_cartoon && f > 0) {
    std::vector<std::pair<long long, long long>> epochs;
    for (XTimeInterval const& iv : list)
      epochs.emplace_back(tit->GetSample(iv.Begin(), Sample::Real, rate), iv.GetDuration(rate));
    list.clear();
    const auto windows = rawviewer::CutCartoonWindows(epochs, f, m_mapCount,
                                                      static_cast<long long>(tit->GetNumRealSamples(rate)));
    for (rawviewer::CartoonWindow const& w : windows) {
      std::unique_ptr<XTimeInterval> iv(tit->CreateTimeInterval(Sample::Real, static_cast<unsigned>(w.first),
                                                                static_cast<unsigned>(f), rate));
      if (!iv) continue;
      // The first tag carries the map number, which ties the window to its map.
      iv->SetTags(w.map, 0);
      list.Append(*iv);
    }
  }
  // Intervals shorter than one FFT window yield no spectrum and are left out of the sum.
  unsigned long long sum = 0;
  for (XTimeInterval const& iv : list)
    if (static_cast<long long>(iv.GetDuration(rate)) >= f) sum += iv.GetDuration(rate);
  if (static_cast<long long>(sum) < f || f <= 0) {
    Msg("%s",
        "The current settings do not generate a valid selection for the processing.\n"
        "The default one will be used instead.");
    std::unique_ptr<XTimeInterval> iv(
        tit->CreateTimeInterval(Sample::Real, static_cast<unsigned>(std::max(0, tit->m_nViewStartSmpl)),
                                static_cast<unsigned>(std::max(1LL, f)), rate));
    if (iv) list.Append(*iv);
  }
}

void SpectMapEEG::DrawStatusBar() {
  std::string text = "-";
  if (SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr) {
    char proc[129] = {};
    main->GetProcDataString(proc, 128);
    // The table's text with its first "%s" replaced: never used as a format.
    std::string format = GetModule() ? GetModule()->GetMsg2("SpectMap", "TimeInterval") : std::string();
    // An empty text or the key itself means the message table has no entry, so the built-in
    // wording is used.
    if (format.empty() || format == "TimeInterval") format = "Time interval: %s";
    const size_t at = format.find("%s");
    text = at == std::string::npos ? format : format.substr(0, at) + proc + format.substr(at + 2);
    if (text.size() > 255) text.resize(255);
  }
  SetStatus(text.c_str());
}
