// The map and spectral windows as the average viewer opens them on a real
// recording, in 2-D and 3-D, brought forward one after the other; with
// QEX_SHOT_DIR set their pictures are saved for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolBar>

#include "../rawviewer/direct_open.h"
#include "../rawviewer/graphic_options.h"
#include "freqstore/freqstore.h"
#include "psdkit/spectcomments.h"
#include "psdkit/spectrumwin.h"
#include "studio/printout.h"
#include "studio/studiocommands.h"
#include "support/test_modal.h"
#include "support/test_pages.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/platformobject.h"
#include "tracecore/averaging/average.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/average/averageviewer_session.h"
#include "viewers/average/maps/erpmaps.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/commands.h"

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
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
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
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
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

// The main toolbar's Scalp Map, Spectral Maps, Spectrum and Map Sequence
// buttons bring their window forward over the maximised traces, as the
// recording viewer's do, and the frame gives that window the commands.
TEST(ErpMapWindows, MainToolbarBringsEachWindowForward) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  const std::string dir = qextest::MakeTempDir("erpforward");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  averageviewer::Session::SetCreateAverages(StimulusAverages);
  auto& session = averageviewer::Session::Get();
  rawtest::DirectVhdr file(dir, "ERP");
  ASSERT_EQ(session.Open(GW().m_pClient.data(), &GW(), &file.type, &file.record, &file.patient), 0);
  rawtest::MakeAlphaSpectrum(session.GetSpectra(), 0.25, 16.0);
  QApplication::processEvents();
  for (auto it = std::next(GW().GetWinBegin()); it != GW().GetWinEnd(); ++it) {
    TheChild* window = *it;
    QAction* button = nullptr;
    for (QToolBar* bar : wb.frame()->findChildren<QToolBar*>())
      if (!button && bar->isVisible()) button = widgetextras::FindCommand(bar, window->GetMenuID());
    ASSERT_NE(button, nullptr) << window->GetName() << " has no button on a toolbar that shows";
    button->trigger();
    QApplication::processEvents();
    QMdiSubWindow* host = GW().GetRelativeChild(window);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(wb.client()->activeSubWindow(), host)
        << window->GetName() << " did not come forward; "
        << (wb.client()->activeSubWindow() ? wb.client()->activeSubWindow()->windowTitle().toStdString()
                                           : "none")
        << " is in front";
    EXPECT_TRUE(host->isMaximized()) << window->GetName();
    EXPECT_EQ(GW().m_pCurrentChild, window) << window->GetName() << " does not get the commands";
  }
  EXPECT_EQ(session.Close(GW().m_pClient.data(), &GW()), 0);
  averageviewer::Session::SetCreateAverages({});
}

// Save Spectra of the average viewer's spectrum, chosen in the frame's menu
// with no save folder set: the dialog starts where the recording viewer's
// does (never in the working folder), and the box names the file the writer
// made, in the sub-folder named after the first protocol.
TEST(ErpMapWindows, SaveSpectraStartsOutsideTheWorkingFolderAndSaysWhere) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  const std::string dir = qextest::MakeTempDir("erpsave");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  averageviewer::Session::SetCreateAverages(StimulusAverages);
  GW().GetPlatform()->WriteCfgString("Spectrum", "SaveDir", "");
  auto& session = averageviewer::Session::Get();
  rawtest::DirectVhdr file(dir, "ERP");
  ASSERT_EQ(session.Open(GW().m_pClient.data(), &GW(), &file.type, &file.record, &file.patient), 0);
  rawtest::MakeAlphaSpectrum(session.GetSpectra(), 0.25, 16.0);
  QApplication::processEvents();
  Spectrum* spectrum = nullptr;
  for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd() && !spectrum; ++it)
    spectrum = dynamic_cast<Spectrum*>(*it);
  ASSERT_NE(spectrum, nullptr);
  QAction* button = nullptr;
  for (QToolBar* bar : wb.frame()->findChildren<QToolBar*>())
    if (!button && bar->isVisible()) button = widgetextras::FindCommand(bar, spectrum->GetMenuID());
  ASSERT_NE(button, nullptr);
  button->trigger();
  QApplication::processEvents();

  QString started;
  const std::string folder = qextest::MakeTempDir("erpsaved");
  const std::string chosen = folder + "/spectra.xml";
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* d) {
    started = d->directory().absolutePath();
    qextest::AnswerLater<SpectralCommentsDlg>([](SpectralCommentsDlg* c) {
      c->Protocol(0)->setCurrentText("Sleep/Night");
      c->accept();
    });
    qextest::SelectFile(d, chosen);
    static_cast<QDialog*>(d)->accept();
  });
  QAction* save = widgetextras::FindCommand(wb.frame()->GetMenu(), Spectrum::CM_SAVE);
  ASSERT_NE(save, nullptr);
  save->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(started.isEmpty()) << "no file dialog";
  EXPECT_NE(QDir(started).canonicalPath(), QDir::current().canonicalPath()) << started.toStdString();
  std::string said;
  for (auto const& box : boxes.boxes)
    if (box.text.find("saved to") != std::string::npos) said = box.text;
  ASSERT_FALSE(said.empty()) << "the save said nothing";
  const std::string path = said.substr(said.find('\n') + 1);
  EXPECT_EQ(path, folder + "Sleep_Night/spectra.xml");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(path))) << path;
  EXPECT_EQ(session.Close(GW().m_pClient.data(), &GW()), 0);
  averageviewer::Session::SetCreateAverages({});
}

// File > Print and Print Preview serve the scalp map and the spectrum, whose
// page shows them; the grids of maps, whose maps a page would leave blank, do
// not offer them.
TEST(ErpMapWindows, PrintIsOfferedWhereThePageShowsTheWindow) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  const std::string dir = qextest::MakeTempDir("erpprint");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  averageviewer::Session::SetCreateAverages(StimulusAverages);
  auto& session = averageviewer::Session::Get();
  rawtest::DirectVhdr file(dir, "ERP");
  ASSERT_EQ(session.Open(GW().m_pClient.data(), &GW(), &file.type, &file.record, &file.patient), 0);
  rawtest::MakeAlphaSpectrum(session.GetSpectra(), 0.25, 16.0);
  std::vector<TheChild*> windows(GW().GetWinBegin(), GW().GetWinEnd());
  for (TheChild* window : windows) {
    ASSERT_NE(rawtest::BringForward(window), nullptr) << window->GetName();
    if (auto* maps = dynamic_cast<SpectMap*>(window)) maps->FirstFill();
    QApplication::processEvents();
    wb.frame()->UpdateCommands();
    const std::string name = window->GetName();
    const bool grid = name == "SpectMap" || name == "CartoonERP";
    for (int id : {studio::CM_FILEPRINT, studio::CM_FILEPRINTPREVIEW}) {
      QAction* item = widgetextras::FindCommand(wb.frame()->GetMenu(), id);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->isEnabled(), !grid) << name << " " << id;
    }
  }
  // Sent without the menu, the commands do nothing for a grid of maps.
  ASSERT_NE(rawtest::BringForward(windows.back()), nullptr);
  ASSERT_STREQ(windows.back()->GetName(), "CartoonERP");
  EXPECT_TRUE(qextest::PreviewPicture([&] { wb.frame()->EvCommand(studio::CM_FILEPRINTPREVIEW); }).isNull());
  EXPECT_EQ(session.Close(GW().m_pClient.data(), &GW()), 0);
  averageviewer::Session::SetCreateAverages({});
}
