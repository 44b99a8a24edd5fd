// The map and spectral windows as the average viewer opens them on a real
// recording, in 2-D and 3-D, brought forward one after the other; with
// QEX_SHOT_DIR set their pictures are saved for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "../rawviewer/direct_open.h"
#include "../rawviewer/graphic_options.h"
#include "freqstore/freqstore.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/platformobject.h"
#include "tracecore/average.h"
#include "tracecore/eegfileinfo.h"
#include "tracecore/eventsmanager.h"
#include "viewers/average/averageviewer_session.h"
#include "viewers/average/erpmaps.h"
#include "widgets/panekit/globalwindow.h"

namespace {

// The averages of every stimulus, as the averaging form would make them.
int StimulusAverages(QWidget*, EEGFileInfoType* rec, ListAvg& list) {
  ErpMacroType macro;
  macro.m_Name = "Stimuli";
  std::list<XEventType*> types;
  rec->GetEvMgr()->GetEventTypesOfClass(types, Event::Class::Spot, Event::BuildMode::enMode(0));
  for (XEventType* t : types) macro.m_Triggers.insert(t->GetLabel());
  macro.m_PreMS = -100;
  macro.m_DurationMS = 500;
  macro.m_ArtRejectMode = 0;
  list.push_back(new AverageTypeBase(macro, rec, AveragingMode::AllTrials, 6, nullptr), nullptr);
  return 0;
}

}  // namespace

TEST(ErpMapWindows, OpenOnARealRecordingIn2DAnd3D) {
  if (!rawtest::DirectVhdr::Available()) GTEST_SKIP() << "no shared data";
  const std::string dir = qextest::MakeTempDir("erpmaps");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  averageviewer::Session::SetCreateAverages(StimulusAverages);
  auto& session = averageviewer::Session::Get();
  for (bool is3D : {false, true}) {
    GW().GetPlatform()->WriteCfgInt("Maps", "Map2d", is3D ? 0 : 1);
    rawtest::DirectVhdr file(dir, "ERP");
    ASSERT_EQ(session.Open(GW().m_pClient.data(), &GW(), &file.type, &file.record, &file.patient), 0);
    // The traces, the scalp map, the spectral maps, the spectrum and the map sequence.
    ASSERT_EQ(GW().GetNumWindows(), 5);
    // A spectrum of the accepted trials, as the spectral-macro manager would make it.
    SpectraMgr* spectra = session.GetSpectra();
    ASSERT_NE(spectra, nullptr);
    rawtest::MakeAlphaSpectrum(spectra, 0.25, 16.0);
    char const* const names[] = {"MappaEP", "SpectMap", "Spectrum", "CartoonERP"};
    int i = 0;
    for (auto it = std::next(GW().GetWinBegin()); it != GW().GetWinEnd(); ++it, ++i) {
      TheChild* window = *it;
      EXPECT_STREQ(window->GetName(), names[i]);
      QMdiSubWindow* host = rawtest::BringForward(window);
      ASSERT_NE(host, nullptr);
      EXPECT_TRUE(host->isMaximized()) << window->GetName();
      if (auto* maps = dynamic_cast<SpectMap*>(window)) {
        maps->FirstFill();
        EXPECT_GT(maps->GetMapsInUse(), 0);
        EXPECT_TRUE(spectra->GetMain()->IsComputed());
      }
      window->repaint();
      QApplication::processEvents();
      qextest::SaveShot(wb.frame(),
                        (std::string("erp_viewer_") + window->GetName() + (is3D ? "_3d" : "_2d")).c_str());
      host->showMinimized();
    }
    EXPECT_EQ(session.Close(GW().m_pClient.data(), &GW()), 0);
  }
  GW().GetPlatform()->WriteCfgInt("Maps", "Map2d", 1);
  averageviewer::Session::SetCreateAverages({});
}

// Tools > "Bitmap Options..." with the averages' traces and each map window in
// front: the dialog comes up over that window, OK stores its choice, and the
// next copy of that window to the clipboard has the chosen depth.
TEST(ErpMapWindows, GraphicOptionsOpenFromEachWindowAndApply) {
  if (!rawtest::DirectVhdr::Available()) GTEST_SKIP() << "no shared data";
  const std::string dir = qextest::MakeTempDir("erpgraphic");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  averageviewer::Session::SetCreateAverages(StimulusAverages);
  auto& session = averageviewer::Session::Get();
  rawtest::DirectVhdr file(dir, "ERP");
  ASSERT_EQ(session.Open(GW().m_pClient.data(), &GW(), &file.type, &file.record, &file.patient), 0);
  ASSERT_EQ(GW().GetNumWindows(), 5);
  rawtest::MakeAlphaSpectrum(session.GetSpectra(), 0.25, 16.0);
  // Clipboard codes and the bits a pixel they give, one window after the other.
  const int clips[] = {0, 1, 2, 0, 1};
  const int bits[] = {1, 4, 8, 1, 4};
  int i = 0;
  std::vector<TheChild*> windows(GW().GetWinBegin(), GW().GetWinEnd());
  for (TheChild* window : windows) {
    ASSERT_NE(rawtest::BringForward(window), nullptr) << window->GetName();
    if (auto* maps = dynamic_cast<SpectMap*>(window)) maps->FirstFill();
    EXPECT_EQ(rawtest::GraphicOptionsThenCopy(wb.frame(), wb.client(), window, clips[i], 3 - clips[i]),
              bits[i])
        << window->GetName();
    ++i;
  }
  EXPECT_EQ(session.Close(GW().m_pClient.data(), &GW()), 0);
  averageviewer::Session::SetCreateAverages({});
  panekit::SetNumColorsClip(panekit::kNumColorsDefault);
  panekit::SetNumColorsFile(panekit::kNumColorsDefault);
}
