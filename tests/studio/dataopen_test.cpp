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

namespace {

// The File menu's "Recent Files" as the user sees it once the File menu opens.
QMenu* RecentMenu(Workbench& wb) {
  Q_EMIT wb.fileMenu()->aboutToShow();
  return wb.fileMenu()->findChild<QMenu*>(QStringLiteral("RecentFiles"));
}

QStringList Texts(QMenu* menu) {
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  return texts;
}

}  // namespace

TEST(RecentFiles, TheFileMenuListsTheLastTenAndOpensOneAgainInItsMode) {
  Boxes boxes;
  ViewerLog log;
  Workbench wb;
  DialogAnswer dialog;
  dialog.Install();
  QMenu* recent = RecentMenu(wb);
  ASSERT_NE(recent, nullptr);
  EXPECT_FALSE(recent->isEnabled());

  // Eleven recordings opened one after the other: the ten last stay, the
  // latest first, each once.
  std::vector<std::string> paths;
  for (int i = 0; i < 11; ++i) {
    const std::string path = qextest::MakeTempDir("recent") + "rec" + std::to_string(i) + ".qex";
    qextest::NativeSpec spec;
    spec.seconds = 1;
    ASSERT_EQ(qextest::WriteNative(path, spec), 0);
    paths.push_back(path);
    dialog.path = path;
    wb.frame()->EvCommand(studio::CM_VIEWER_FIRST);
  }
  dialog.path = paths[9];
  wb.frame()->EvCommand(studio::CM_VIEWER_FIRST);
  recent = RecentMenu(wb);
  ASSERT_TRUE(recent->isEnabled());
  const QStringList texts = Texts(recent);
  ASSERT_EQ(texts.size(), 10) << texts.join('\n').toStdString();
  EXPECT_EQ(texts.at(0), "&1 rec9.qex (EEG)");
  EXPECT_EQ(texts.at(1), "&2 rec10.qex (EEG)");
  EXPECT_EQ(texts.at(9), "&0 rec1.qex (EEG)");
  EXPECT_EQ(recent->actions().at(0)->toolTip().toStdString(), paths[9]);
  // Kept in the user's configuration folder for the next start.
  EXPECT_NE(qextest::ReadFile(platform::ConfigHome() + "QexStudio/recent-files").find("EEG\t" + paths[10]),
            std::string::npos);

  // Picked from the menu: opened again in the viewer it was opened in,
  // without the dialog.
  wb.frame()->EvCommand(studio::CM_FILECLOSE);
  const int dialogs = dialog.shown;
  std::filesystem::remove(qextest::TestRoot() + "viewer.log");
  recent->actions().at(1)->trigger();
  EXPECT_EQ(dialog.shown, dialogs);
  EXPECT_TRUE(wb.client()->IsModuleLoaded());
  EXPECT_NE(log.Text().find("open|EEG|" + paths[10]), std::string::npos) << log.Text();
  EXPECT_EQ(Texts(RecentMenu(wb)).at(0), "&1 rec10.qex (EEG)");

  // A file that is gone: a word, and the list forgets it.
  std::filesystem::remove(paths[9]);
  boxes.seen.clear();
  recent = RecentMenu(wb);
  recent->actions().at(1)->trigger();
  EXPECT_TRUE(boxes.Saw("removed from the list of recent files")) << boxes.seen.size();
  EXPECT_FALSE(Texts(RecentMenu(wb)).join('\n').contains("rec9.qex"));
  EXPECT_EQ(Texts(RecentMenu(wb)).size(), 9);
}

TEST(CommandLineFiles, EachOpensAsTheFileMenuOpensItAndAMissingOneSaysSo) {
  Boxes boxes;
  ViewerLog log;
  Workbench wb;
  const std::string recording = NativeRecording();
  boxes.seen.clear();
  wb.client()->OpenCommandLineFiles({recording + ".missing", recording});
  EXPECT_TRUE(boxes.Saw(recording + ".missing")) << boxes.seen.size();
  EXPECT_TRUE(wb.client()->IsModuleLoaded());
  EXPECT_NE(log.Text().find("open|EEG|" + recording), std::string::npos) << log.Text();
  EXPECT_EQ(Texts(RecentMenu(wb)).at(0), "&1 sample.qex (EEG)");
  // An average file opens the recording it was made of in the average viewer
  // ("ERP Mode Open"), which shows the averages saved beside it.
  const std::string dir = std::filesystem::path(recording).parent_path().string();
  const std::string average = dir + "/sample-S255.qav";
  qextest::WriteFile(average, "<?xml version=\"1.0\"?>\n<ERP/>\n");
  boxes.seen.clear();
  wb.client()->OpenCommandLineFiles({average});
  EXPECT_EQ(Setting("Viewer"), "ERP");
  EXPECT_FALSE(boxes.Saw("not a recording"));
  EXPECT_FALSE(boxes.Saw("is not beside it"));
  // The names the average viewer lists as the recording's averages: its name
  // alone, and any case.
  for (char const* name : {"/sample.qav", "/SAMPLE-S1.QAV"}) {
    qextest::WriteFile(dir + name, "<?xml version=\"1.0\"?>\n<ERP/>\n");
    boxes.seen.clear();
    wb.client()->OpenCommandLineFiles({dir + name});
    EXPECT_FALSE(boxes.Saw("is not beside it")) << name;
  }
  // One whose recording is not beside it says so and what to do.
  const std::string alone = qextest::MakeTempDir("avg") + "/alone-S255.qav";
  qextest::WriteFile(alone, "<?xml version=\"1.0\"?>\n<ERP/>\n");
  boxes.seen.clear();
  wb.client()->OpenCommandLineFiles({alone});
  EXPECT_TRUE(boxes.Saw("the recording it was made of is not beside it")) << boxes.seen.size();
}
