// The map and spectral windows as the average viewer opens them on a real
// recording, in 2-D and 3-D, brought forward one after the other; with
// QEX_SHOT_DIR set their pictures are saved for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <filesystem>

#include "../rawviewer/workbench_fixture.h"
#include "driverhub/driverhub.h"
#include "freqstore/freqstore.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/filepath.h"
#include "syscore/platformobject.h"
#include "tracecore/average.h"
#include "tracecore/descriptors.h"
#include "tracecore/eegfileinfo.h"
#include "tracecore/eventsmanager.h"
#include "viewers/average/averageviewer_session.h"
#include "viewers/average/erpmaps.h"
#include "widgets/panekit/globalwindow.h"

namespace fs = std::filesystem;

TEST(ErpMapWindows, OpenOnARealRecordingIn2DAnd3D) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  if (shared.empty() || !fs::exists(shared)) {
    if (qextest::InCI()) FAIL() << "missing " << shared;
    GTEST_SKIP() << "no shared data";
  }
  const std::string dir = qextest::MakeTempDir("erpmaps");
  for (char const* name : {"test.vhdr", "test.vmrk", "test.eeg"})
    fs::copy_file(rawtest::SharedFile("brainvision/") + name, dir + "/" + name, fs::copy_options::overwrite_existing);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  averageviewer::Session::SetCreateAverages([](QWidget*, EEGFileInfoType* rec, ListAvg& list) {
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
  });
  auto& session = averageviewer::Session::Get();
  for (bool is3D : {false, true}) {
    GW().GetPlatform()->WriteCfgInt("Maps", "Map2d", is3D ? 0 : 1);
    DataRecord record;
    PatientRecord patient;
    FileTypeDescr type;
    std::list<FileTypeDescr> formats;
    GetSupportedFilesList(formats);
    for (FileTypeDescr& f : formats)
      if (QString::fromUtf8(f.GetFilter()).contains(QStringLiteral("vhdr"), Qt::CaseInsensitive)) type = f;
    record.SetViewerName("ERP");
    record.SetDataType("ERP");
    record.SetFilePath(FilePath((dir + "/test.vhdr").c_str()));
    ASSERT_EQ(session.Open(GW().m_pClient.data(), &GW(), &type, &record, &patient), 0);
    ASSERT_EQ(GW().GetNumWindows(), 5);  // the traces, the scalp map, the spectral maps, the spectrum, the sequence
    // A spectrum of the accepted trials, as the spectral-macro manager would make it.
    SpectraMgr* spectra = session.GetSpectra();
    ASSERT_NE(spectra, nullptr);
    SPECT::Band& band = spectra->GetBand(0);
    band.lo = 8.0;
    band.hi = 16.0;
    std::snprintf(band.name, sizeof band.name, "%s", "Alpha");
    SpectraMacro macro;
    macro.SetFFTSeconds(0.25);
    macro.SetDSPWindowStr("Hanning");
    spectra->SetMain(spectra->CreateNewSpectra(&macro));
    char const* const names[] = {"MappaEP", "SpectMap", "Spectrum", "CartoonERP"};
    int i = 0;
    for (auto it = std::next(GW().GetWinBegin()); it != GW().GetWinEnd(); ++it, ++i) {
      TheChild* window = *it;
      EXPECT_STREQ(window->GetName(), names[i]);
      QMdiSubWindow* host = GW().GetRelativeChild(window);
      ASSERT_NE(host, nullptr);
      host->showMaximized();
      if (QMdiArea* area = host->mdiArea()) area->setActiveSubWindow(host);
      window->setFocus();
      QApplication::processEvents();
      // The previous window's minimising may have restored this one meanwhile.
      host->showMaximized();
      QApplication::processEvents();
      EXPECT_TRUE(host->isMaximized()) << window->GetName();
      if (auto* maps = dynamic_cast<SpectMap*>(window)) {
        maps->FirstFill();
        EXPECT_GT(maps->GetMapsInUse(), 0);
        EXPECT_TRUE(spectra->GetMain()->IsComputed());
      }
      window->repaint();
      QApplication::processEvents();
      qextest::SaveShot(wb.frame(), (std::string("erp_viewer_") + window->GetName() + (is3D ? "_3d" : "_2d")).c_str());
      host->showMinimized();
    }
    EXPECT_EQ(session.Close(GW().m_pClient.data(), &GW()), 0);
  }
  GW().GetPlatform()->WriteCfgInt("Maps", "Map2d", 1);
  averageviewer::Session::SetCreateAverages({});
}
