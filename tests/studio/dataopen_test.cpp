// Opening and closing data through the viewer plug-ins.
#include "platform/os/folders.h"
#include "qexformat/native_fixture.h"
#include "studio/studiocommands.h"
#include "studio_fixture.h"
#include "syscore/platform.h"

using studiotest::Boxes;
using studiotest::ViewerLog;
using studiotest::Workbench;

namespace {

// Answers the open dialog with the file and filter pair, and keeps what it was shown.
struct DialogAnswer {
  std::string path;
  int filterIndex = 1;
  bool cancel = false;
  QStringList filters;
  QString folder;
  int shown = 0;

  void Install() {
    ScalplineMDIClient::SetOpenDialog(
        [this](QWidget*, const QStringList& f, const QString& start, ScalplineMDIClient::OpenChoice& choice) {
          ++shown;
          filters = f;
          folder = start;
          if (cancel) return false;
          choice.path = path;
          choice.filterIndex = filterIndex;
          return true;
        });
  }
};

std::string Setting(const char* key) {
  return GW().GetPlatform()->ReadCfgStdString("Environment", key, "<none>");
}

std::string NativeRecording() {
  const std::string path = qextest::MakeTempDir("rec") + "/sample.qex";
  qextest::NativeSpec spec;
  spec.seconds = 1;
  EXPECT_EQ(qextest::WriteNative(path, spec), 0);
  return path;
}

}  // namespace

TEST(OpenData, NativeRecordingOpensInTheViewerAndClosesAgain) {
  Boxes boxes;
  ViewerLog log;
  Workbench wb;
  DialogAnswer dialog;
  dialog.path = NativeRecording();
  dialog.Install();

  // Start-up may ask about a small screen; the open and close ask nothing.
  boxes.seen.clear();
  // The File menu's first viewer item: the test viewer "EEG".
  wb.frame()->EvCommand(studio::CM_VIEWER_FIRST);
  ASSERT_EQ(dialog.shown, 1);
  // A first run starts in the user's home, not in the program folder.
  EXPECT_EQ(dialog.folder.toStdString(), platform::HomeFolder());
  ASSERT_FALSE(dialog.filters.isEmpty());
  EXPECT_TRUE(dialog.filters.first().contains("*.qex", Qt::CaseInsensitive))
      << dialog.filters.first().toStdString();
  EXPECT_TRUE(wb.client()->IsModuleLoaded());
  // The viewer gets the client, the path, the module name as data type and
  // the native format (its extension as the driver spells it).
  const QString opened = QString::fromStdString(log.Text());
  EXPECT_EQ(
      opened.compare(QString::fromStdString("open|EEG|" + dialog.path + "|EEG|*.qex|TheQexViewerClient\n"),
                     Qt::CaseInsensitive),
      0)
      << log.Text();
  EXPECT_TRUE(opened.startsWith(QString::fromStdString("open|EEG|" + dialog.path + "|EEG|")));
  EXPECT_EQ(wb.frame()->GetBmpMenu()->GetLeftString(), "Test Viewer EEG");
  EXPECT_EQ(Setting("Viewer"), "EEG");
  EXPECT_EQ(Setting("Module"), studiotest::ProgramDir() + "EEG64.qxv");
  char folder[260] = {};
  GW().GetUser()->GetString("Viewer", "LastFolder", folder, sizeof folder, "");
  EXPECT_EQ(std::string(folder) + "sample.qex", dialog.path);

  wb.frame()->EvCommand(studio::CM_FILECLOSE);
  EXPECT_FALSE(wb.client()->IsModuleLoaded());
  EXPECT_EQ(log.Text(), opened.toStdString() + "close|EEG\n");
  EXPECT_EQ(wb.frame()->GetBmpMenu()->GetLeftString(), "Qex Studio 2023");
  EXPECT_EQ(wb.frame()->windowTitle().toStdString(), "Qex Studio 2023");
  // The platform settings are saved at every close.
  EXPECT_NE(qextest::ReadFile(GW().m_SettingsPath).find("Viewer=\"EEG\""), std::string::npos);
  for (auto const& box : boxes.seen) ADD_FAILURE() << box.caption << ": " << box.text;

  // The next open starts in the folder of the last file.
  dialog.cancel = true;
  wb.frame()->EvCommand(studio::CM_FILE_BROWSE_FOR_PATIENT);
  EXPECT_EQ(dialog.folder.toStdString() + "sample.qex", dialog.path);
}

TEST(OpenData, CancelWritesNothing) {
  Boxes boxes;
  ViewerLog log;
  Workbench wb;
  DialogAnswer dialog;
  dialog.cancel = true;
  dialog.Install();
  wb.client()->CmFileOpen("EEG");
  EXPECT_EQ(dialog.shown, 1);
  EXPECT_EQ(Setting("Viewer"), "<none>");
  EXPECT_FALSE(platform::FileExists(GW().m_SettingsPath));
  EXPECT_EQ(log.Text(), "");
}

TEST(OpenData, FailedOpenClosesAndUnloadsTheViewer) {
  Boxes boxes;
  ViewerLog log;
  setenv("QEX_TEST_VIEWER_OPEN_RESULT", "-5", 1);
  Workbench wb;
  DialogAnswer dialog;
  dialog.path = NativeRecording();
  dialog.Install();
  wb.client()->CmFileOpen("EEG");
  EXPECT_FALSE(wb.client()->IsModuleLoaded());
  EXPECT_TRUE(boxes.Saw("After CurrDataModType.Open"));
  EXPECT_TRUE(boxes.Saw("Error Code: -5"));
  EXPECT_NE(log.Text().find("close|EEG"), std::string::npos);
  EXPECT_EQ(wb.frame()->GetBmpMenu()->GetLeftString(), "Qex Studio 2023");
}

TEST(OpenData, ViewerLackingAnEntryPointIsRefused) {
  Boxes boxes;
  ViewerLog log;
  Workbench wb;
  DialogAnswer dialog;
  dialog.path = NativeRecording();
  dialog.Install();
  // "ERP" exists only under its second spelling, in another letter case, and
  // has no Close entry point: found, loaded, refused before any call.
  wb.frame()->EvCommand(studio::CM_VIEWER_FIRST + 1);
  EXPECT_EQ(Setting("Module"), studiotest::ProgramDir() + "erpR64.QXV");
  EXPECT_FALSE(wb.client()->IsModuleLoaded());
  EXPECT_TRUE(boxes.Saw("lacks the entry point CloseERP"));
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(wb.frame()->GetBmpMenu()->GetLeftString(), "Qex Studio 2023");
}

TEST(OpenData, MissingOrIncompleteViewerLibraryKeepsTheOpenModule) {
  Boxes boxes;
  ViewerLog log;
  Workbench wb;
  DialogAnswer dialog;
  dialog.path = NativeRecording();
  dialog.Install();
  wb.client()->CmFileOpen("EEG");
  ASSERT_TRUE(wb.client()->IsModuleLoaded());

  wb.client()->CmFileOpen("XYZ");
  EXPECT_EQ(Setting("Viewer"), "XYZ");
  EXPECT_EQ(Setting("Module"), studiotest::ProgramDir() + "EEG64.qxv");
  EXPECT_TRUE(boxes.Saw("No viewer is installed for this kind of data: XYZ (" + studiotest::ProgramDir() +
                        "XYZR64.QXV)"));
  EXPECT_TRUE(wb.client()->IsModuleLoaded());
  EXPECT_EQ(log.Text().find("close|"), std::string::npos);

  // A library that lacks an entry point is refused before the module shown closes.
  wb.frame()->EvCommand(studio::CM_VIEWER_FIRST + 1);
  EXPECT_TRUE(boxes.Saw("lacks the entry point CloseERP"));
  EXPECT_TRUE(wb.client()->IsModuleLoaded());
  EXPECT_EQ(log.Text().find("close|"), std::string::npos);
  EXPECT_STREQ(wb.client()->GetDataRecord().GetViewerName(), "EEG");
  EXPECT_EQ(wb.frame()->GetBmpMenu()->GetLeftString(), "Test Viewer EEG");
}

TEST(OpenData, EmptyViewerNameOpensNothing) {
  Boxes boxes;
  Workbench wb;
  DataRecord record;
  PatientRecord patient;
  EXPECT_EQ(wb.client()->OpenData(wb.client(), &GW(), nullptr, &record, &patient), -1);
  EXPECT_FALSE(wb.client()->IsModuleLoaded());
}
