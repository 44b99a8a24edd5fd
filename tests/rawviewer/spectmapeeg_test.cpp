// The recording viewer's spectral maps: cutting the selection into cartoon
// windows, the epochs and status text of the window, and the default window
// of a selection too short for one FFT.
#include "viewers/raw/spectmapeeg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <memory>

#include "freqstore/freqstore.h"
#include "support/synthetic_recording.h"
#include "support/test_shots.h"
#include "syscore/user.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/bmpframe.h"
#include "workbench_fixture.h"

namespace {

using Epochs = std::vector<std::pair<long long, long long>>;
using Windows = std::vector<std::pair<long long, int>>;

Windows Cut(Epochs const& epochs, long long f, int n, long long length) {
  Windows out;
  for (auto const& w : rawviewer::CutCartoonWindows(epochs, f, n, length)) out.emplace_back(w.first, w.map);
  return out;
}

}  // namespace

TEST(CartoonWindows, OneMapLittleDataEnoughDataAndTheRecordingEnd) {
  struct Case {
    char const* name;
    Epochs epochs;
    long long f;
    int n;
    long long length;
    Windows want;
  };
  Case const cases[] = {
      // One map takes every window.
      {"one map", {{0, 1000}}, 250, 1, 10000, {{0, 0}, {250, 0}, {500, 0}, {750, 0}}},
      // Fewer whole windows than maps: one window a map, the rest of an epoch shorter than F dropped.
      {"little data", {{0, 600}, {1000, 300}}, 250, 6, 10000, {{0, 0}, {250, 1}, {1000, 2}}},
      // Enough data: shares of 400 samples in time order; the last window of the
      // first epoch reaches past its end; cutting stops once the maps are used.
      {"enough data",
       {{0, 1050}, {2000, 900}},
       100,
       4,
       10000,
       {{0, 0},
        {100, 0},
        {200, 0},
        {300, 0},
        {400, 1},
        {500, 1},
        {600, 1},
        {700, 1},
        {800, 2},
        {900, 2},
        {1000, 2},
        {2000, 2},
        {2100, 3},
        {2200, 3},
        {2300, 3},
        {2400, 3}}},
      // A window that would reach past the recording's end is not cut.
      {"recording end", {{800, 350}, {0, 300}}, 300, 1, 1150, {{800, 0}}},
      {"no window length", {{0, 1000}}, 0, 3, 10000, {}},
  };
  for (Case const& c : cases) EXPECT_EQ(Cut(c.epochs, c.f, c.n, c.length), c.want) << c.name;
}

TEST(RecordingSpectralMaps, CartoonEpochsStatusAndTheDefaultWindow) {
  rawtest::Workbench wb;
  qextest::SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = 20;
  spec.sensors = qextest::EEGSensors(8);
  spec.value = [](int s, long long k) {
    return static_cast<float>((s + 1) * std::sin(2 * M_PI * 8 * k / 256.0));
  };
  auto rec = std::make_unique<qextest::SyntheticRecording>(spec);
  ASSERT_EQ(rec->Open("/tmp/rec02.syn"), 0);
  std::vector<ElectInfo> electrodes;
  for (int i = 0; i < 8; ++i) {
    const double x = -0.6 + 0.4 * (i % 4), y = -0.3 + 0.6 * (i / 4);
    rec->Sensor(i)->SetCoords2D({x, y});
    electrodes.emplace_back(rec->Sensor(i)->GetName().c_str(), x, y, 0.0);
  }
  SpectraMgr mgr(GW().GetPlatform(), SpectraMgr::TTest, nullptr);
  SPECT::Band& alpha = mgr.GetBand(0);
  alpha.lo = 6.0;
  alpha.hi = 10.0;
  std::snprintf(alpha.name, sizeof alpha.name, "%s", "Alpha");
  SpectraMacro macro;
  macro.SetFFTSeconds(1.0);
  macro.SetDSPWindowStr("Hanning");
  macro.SetTimeIntervalSelectMode(SpectraMacro::AllRecording);
  SpectMacroResult* main = mgr.CreateNewSpectra(&macro);
  main->ComputeFFT(rec.get(), nullptr);
  mgr.SetMain(main);
  GW().GetUser()->PutInt("SpectMap", "bCartoonMode", 1);
  GW().GetUser()->PutInt("SpectMap", "NumRows", 2);
  GW().GetUser()->PutInt("SpectMap", "NumCols", 2);
  auto* window = new SpectMapEEG(GW(), rec.get(), &mgr, false, electrodes);
  EXPECT_TRUE(window->GetCartoonMode());
  EXPECT_TRUE(window->GetSinglePalette());
  TBmpMenuMDIChild* host = rawtest::HostInWorkbench(window, 1000, 700);
  window->Create();
  window->FirstFill();

  // 20 s of whole 1 s windows over four maps: five windows a map, in time order.
  XTimeList list;
  window->GetEventList(list);
  ASSERT_EQ(list.size(), 20u);
  int k = 0;
  for (XTimeInterval const& iv : list) EXPECT_EQ(iv.GetTag1(), k++ / 5);
  EXPECT_EQ(window->GetMapsInUse(), 4);
  EXPECT_EQ(std::string(window->GetStatus()).rfind("Time interval: ", 0), 0u) << window->GetStatus();
  window->repaint();
  QApplication::processEvents();
  qextest::SaveShot(host, "spectmap_eeg_cartoon");

  // State events the recording lacks select nothing, not the page or a
  // default window under their name: the maps say why instead.
  main->GetMacro().SetTimeIntervalSelectMode(SpectraMacro::ByStateEvents);
  main->GetMacro().SetAcceptStateList({"NoSuchState"});
  rawtest::Boxes boxes;
  window->GetEventList(list);
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(boxes.Saw("do not generate a valid selection"));
  EXPECT_NE(window->NoMapsReason().find("(NoSuchState) are not in this recording"), std::string::npos)
      << window->NoMapsReason();

  window->SetClosable(true);
  host->close();
  QApplication::processEvents();
  EXPECT_EQ(GW().GetUser()->GetInt("SpectMap", "bCartoonMode", 0), 1);
  GW().ClearWinAndChilds();
  rec->FileClose();
}
