// The scalp map and the spectral maps as the recording viewer opens them on a
// real recording, in 2-D and 3-D, brought forward one after the other; with
// QEX_SHOT_DIR set their pictures are saved for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "direct_open.h"
#include "freqstore/freqstore.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/platformobject.h"
#include "viewers/raw/rawviewer_session.h"
#include "viewers/raw/spectmapeeg.h"
#include "widgets/panekit/globalwindow.h"

TEST(RecordingMapWindows, OpenOnARealRecordingIn2DAnd3D) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  const std::string dir = qextest::MakeTempDir("eegmaps");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  auto& session = rawviewer::Session::Get();
  for (bool is3D : {false, true}) {
    GW().GetPlatform()->WriteCfgInt("Maps", "Map2d", is3D ? 0 : 1);
    rawtest::DirectVhdr file(dir, "EEG");
    ASSERT_EQ(session.Open(GW().m_pClient.data(), &GW(), &file.type, &file.record, &file.patient), 0);
    ASSERT_EQ(GW().GetNumWindows(), 4);
    // A spectrum of the whole recording, as the spectral-macro manager would make it.
    SpectraMgr* spectra = session.GetSpectra();
    ASSERT_NE(spectra, nullptr);
    rawtest::MakeAlphaSpectrum(spectra, 1.0, 13.0);
    for (int i = 1; i <= 2; ++i) {
      TheChild* window = *std::next(GW().GetWinBegin(), i);
      QMdiSubWindow* host = rawtest::BringForward(window);
      ASSERT_NE(host, nullptr);
      if (auto* maps = dynamic_cast<SpectMapEEG*>(window)) {
        maps->FirstFill();
        EXPECT_EQ(maps->GetMapsInUse(), maps->GetMapCount());
        EXPECT_TRUE(spectra->GetMain()->IsComputed());
        if (!is3D) {
          maps->SetCartoonMode(true);
          // Every step reads in seconds from the first; the recording's
          // clock (16:14:03.794) is in the title.
          for (int m = 0; m < maps->GetMapsInUse(); ++m) {
            std::string const label = maps->GetMapWindow(m)->GetLabel();
            EXPECT_EQ(label.find("Time:"), std::string::npos) << m << ": " << label;
            EXPECT_NE(label.find(" sec."), std::string::npos) << m << ": " << label;
          }
          if (maps->GetMapsInUse() > 0) {
            EXPECT_EQ(std::string(maps->GetMapWindow(0)->GetLabel()).rfind("0.000 - ", 0), 0u);
            EXPECT_NE(std::string(maps->GetTitle()).find("From: 16:14:03"), std::string::npos)
                << maps->GetTitle();
          }
          window->repaint();
          QApplication::processEvents();
          qextest::SaveShot(wb.frame(), "eeg_viewer_SpectMap_cartoon");
          maps->SetCartoonMode(false);
        }
      }
      window->repaint();
      QApplication::processEvents();
      qextest::SaveShot(wb.frame(),
                        (std::string("eeg_viewer_") + window->GetName() + (is3D ? "_3d" : "_2d")).c_str());
      host->showMinimized();
    }
    EXPECT_EQ(session.Close(GW().m_pClient.data(), &GW()), 0);
  }
  GW().GetPlatform()->WriteCfgInt("Maps", "Map2d", 1);
}
