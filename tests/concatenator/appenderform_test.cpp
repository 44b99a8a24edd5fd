// The Concatenator window: loading native recordings, the file and sensor
// tables, the Append button and a whole run through the window.
// The native driver's header comes before Qt's keyword macros.
#include "tools/concatenator/appenderform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <csignal>
#include <filesystem>

#include "concatenator/joinfixtures.h"
#include "platform/os/worklock.h"
#include "support/command_line.h"
#include "support/cut_files.h"
#include "support/damaged_files.h"
#include "support/foreign_files.h"
#include "support/open_filters.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"

namespace {

qextest::SyntheticSpec Spec(unsigned rate, unsigned seconds, std::vector<qextest::SyntheticSensor> sensors) {
  qextest::SyntheticSpec s;
  s.rate = rate;
  s.seconds = seconds;
  s.sensors = std::move(sensors);
  return s;
}

// Loads the paths through the window's "Load File..." with the native format.
void Load(TFileAppenderForm& form, std::vector<std::string> const& paths) {
  form.SetOpenChooser(
      [paths](std::vector<std::string> const& filters, std::vector<std::string>& chosen, int& index) {
        for (size_t i = 0; i < filters.size(); ++i)
          if (QString::fromStdString(filters[i]).contains("*.qex", Qt::CaseInsensitive))
            index = static_cast<int>(i) + 1;
        chosen = paths;
        return index > 0;
      });
  form.BitBtnLoadClick();
}

std::vector<std::string> Column(QTreeWidget* view, int column) {
  std::vector<std::string> out;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    out.push_back(view->topLevelItem(i)->text(column).toStdString());
  return out;
}

std::vector<bool> Checks(QTreeWidget* view) {
  std::vector<bool> out;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    out.push_back(view->topLevelItem(i)->checkState(0) == Qt::Checked);
  return out;
}

TEST(ConcatenatorWindow, ListsRatesDurationsAndSensorCounts) {
  const std::string dir = qextest::MakeTempDir("win");
  const std::string a = jointest::MakeNative(dir, "a", Spec(256, 10, {{"Fp1"}, {"Cz"}, {"Pz"}}));
  const std::string b = jointest::MakeNative(dir, "b", Spec(256, 2, {{"Fp1"}, {"Cz"}}));
  const std::string c = jointest::MakeNative(dir, "c", Spec(512, 1, {{"Fp1"}, {"Cz"}, {"Pz"}}));
  qextest::WriteFile(dir + "/notes.qex", "not a recording");
  TFileAppenderForm form;
  Load(form, {a});
  EXPECT_FALSE(form.AppendButton()->isEnabled());
  qextest::BoxRecorder boxes;
  Load(form, {b, c, dir + "/notes.qex"});
  ASSERT_EQ(form.Inputs().size(), 3u);
  // One box for the file that could not be opened, naming it and saying why.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes.back().caption, "The following file was not opened");
  EXPECT_EQ(boxes.boxes.back().text.rfind(dir + "/notes.qex\n", 0), 0u) << boxes.boxes.back().text;
  EXPECT_TRUE(form.AppendButton()->isEnabled());
  EXPECT_EQ(form.FilesCount()->text(), "3");
  EXPECT_EQ(Column(form.Files(), 1), (std::vector<std::string>{"256", "256", "512"}));
  EXPECT_EQ(Column(form.Files(), 2), (std::vector<std::string>{"10000", "2000", "1000"}));
  EXPECT_EQ(Column(form.Files(), 3), (std::vector<std::string>{"3", "2", "3"}));
  EXPECT_EQ(Checks(form.Files()), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(Column(form.Sensors(), 0), (std::vector<std::string>{"Cz", "Fp1", "Pz"}));
  EXPECT_EQ(Column(form.Sensors(), 1), (std::vector<std::string>{"3", "3", "2"}));
  EXPECT_EQ(Checks(form.Sensors()), (std::vector<bool>{true, true, false}));
  form.show();
  qextest::SaveShot(&form, "concatenator_window");
  for (int col = 1; col < form.Files()->columnCount(); ++col)
    EXPECT_GE(form.Files()->header()->sectionSize(col), form.Files()->header()->sectionSizeHint(col))
        << form.Files()->headerItem()->text(col).toStdString() << " is cut";
  form.BitBtnClearListClick();
  EXPECT_TRUE(form.Inputs().empty());
  EXPECT_FALSE(form.AppendButton()->isEnabled());
}

// A recording in another format is refused in words, and the caption keeps
// naming a recording that the list holds.
TEST(ConcatenatorWindow, ARecordingOfAnotherFormatIsRefusedInWords) {
  const std::string edf = qextest::RealRecordingPath("edf/test.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(edf);
  const std::string dir = qextest::MakeTempDir("foreign");
  const std::string a = jointest::MakeNative(dir, "a", Spec(100, 3, {{"Fp1"}, {"Cz"}}));
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "alone" : "after a native recording");
    TFileAppenderForm form;
    if (!first) Load(form, {a});
    const QString title = form.windowTitle();
    qextest::BoxRecorder boxes;
    Load(form, {edf});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "The following file was not opened");
    EXPECT_EQ(boxes.boxes[0].text.rfind(edf + "\n", 0), 0u) << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[0].text.find("native format"), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(form.windowTitle(), first ? QString("Concatenator") : QString::fromStdString(a));
    EXPECT_EQ(form.windowTitle(), title);
    EXPECT_EQ(form.FilesCount()->text(), first ? "0" : "1");
  }
}

TEST(ConcatenatorWindow, DamagedFilesAreRefusedInWordsAndNeverListed) {
  const std::string dir = qextest::MakeTempDir("damaged");
  for (qextest::DamagedFile const& c : qextest::DamagedFiles()) {
    const std::string path = qextest::MakeDamaged(c, dir);
    TFileAppenderForm form;
    qextest::BoxRecorder boxes;
    Load(form, {path});
    EXPECT_TRUE(form.Inputs().empty()) << c.name;
    EXPECT_EQ(form.Files()->topLevelItemCount(), 0) << c.name;
    ASSERT_FALSE(boxes.boxes.empty()) << c.name;
    EXPECT_EQ(boxes.boxes.front().text.rfind(path + "\n", 0), 0u) << boxes.boxes.front().text;
    // A file another reader would open is refused as not native before
    // that reader reads it; the others say what is wrong with them.
    const bool otherFormat = boxes.boxes.front().text.find("not in the native format") != std::string::npos;
    EXPECT_TRUE(boxes.boxes.front().text.find(c.words) != std::string::npos || (!c.native && otherFormat))
        << boxes.boxes.front().text;
  }
}

// A file cut short of another format gets one box, which says it is not
// opened, and no notice that it opens with what it holds; files of formats
// the suite does not read are told as what they are.
TEST(ConcatenatorWindow, FilesOfOtherFormatsGetOneBoxThatSaysWhatTheyAre) {
  const std::string dir = qextest::MakeTempDir("others");
  struct Case {
    std::string path;
    std::string words;
  };
  std::vector<Case> cases;
  for (qextest::CutFile const& c : qextest::CutFiles())
    if (c.name.find(".qex") == std::string::npos)
      cases.push_back({qextest::MakeCut(c, dir), "), not in the native format (*.qex)"});
  for (qextest::ForeignFile const& c : qextest::ForeignFiles())
    cases.push_back({qextest::MakeForeign(c, dir), c.suiteRefuses ? c.words : "not in the native format"});
  ASSERT_GT(cases.size(), 5u);
  for (Case const& c : cases) {
    TFileAppenderForm form;
    qextest::BoxRecorder boxes;
    Load(form, {c.path});
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.path << ": " << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    EXPECT_EQ(boxes.boxes[0].caption, "The following file was not opened") << c.path;
    EXPECT_NE(boxes.boxes[0].text.find(c.words), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(boxes.boxes[0].text.find("native header"), std::string::npos) << boxes.boxes[0].text;
    EXPECT_TRUE(form.Inputs().empty()) << c.path;
  }
}

// Two names typed in quotes into the Load File dialog, set apart as a user
// may: both are loaded.
TEST(ConcatenatorWindow, NamesTypedInQuotesAreAllLoaded) {
  const std::string dir = qextest::MakeTempDir("quoted");
  const std::string a = jointest::MakeNative(dir, "a", Spec(100, 2, {{"Fp1"}, {"Cz"}}));
  const std::string b = jointest::MakeNative(dir, "b", Spec(100, 3, {{"Fp1"}, {"Cz"}}));
  TFileAppenderForm form;
  form.show();
  qextest::BoxRecorder boxes;
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* dialog) {
    dialog->setDirectory(QString::fromStdString(dir));
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), box);
    QTest::keyClicks(QApplication::focusWidget(), "\"a.qex\"  \"b.qex\" ");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  QTest::mouseClick(form.findChild<QPushButton*>("BitBtnLoad"), Qt::LeftButton);
  auto clean = [](std::string const& p) { return std::filesystem::path(p).lexically_normal().string(); };
  EXPECT_EQ(Column(form.Files(), 0), (std::vector<std::string>{clean(a), clean(b)}));
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
}

TEST(ConcatenatorWindow, ClearingTheListLeavesTheRecordingsFilesAsTheyWere) {
  const std::string dir = qextest::MakeTempDir("clearkeeps");
  const std::string a = jointest::MakeNative(dir, "a", Spec(100, 2, {{"Fp1"}, {"Cz"}}));
  // A header as another program writes it, with a comment a rewrite would drop.
  std::string header = qextest::ReadFile(a);
  const size_t root = header.find("<DOC");
  ASSERT_NE(root, std::string::npos);
  header.insert(root, "<!-- Generator: another program -->\n");
  qextest::WriteFile(a, header);
  TFileAppenderForm form;
  form.show();
  Load(form, {a});
  ASSERT_EQ(form.Inputs().size(), 1u);
  QPushButton* clear = form.findChild<QPushButton*>("BitBtnClearList");
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(form.windowTitle().toStdString(), a);
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_TRUE(form.Inputs().empty());
  EXPECT_EQ(form.windowTitle(), "Concatenator") << "no recording is named once the list is empty";
  EXPECT_EQ(qextest::ReadFile(a), header);
  EXPECT_FALSE(std::filesystem::exists(dir + "/a.bak"));
}

TEST(ConcatenatorWindow, AppendOffersTheCommonPrefixAndWritesTheJoin) {
  const std::string dir = qextest::MakeTempDir("run");
  const std::string a = jointest::MakeNative(dir, "S01_run1", Spec(100, 3, {{"Fp1"}, {"Cz"}}));
  const std::string b = jointest::MakeNative(dir, "S01_run2", Spec(100, 2, {{"Fp1"}, {"Cz"}}));
  // Chosen first, from another folder: a header whose sample file is gone.
  const std::string other = qextest::MakeTempDir("elsewhere");
  std::filesystem::copy_file(a, other + "/S01_lost.qex");
  TFileAppenderForm form;
  {
    qextest::BoxRecorder boxes;
    Load(form, {other + "/S01_lost.qex", a, b});
    EXPECT_EQ(boxes.boxes.size(), 1u) << "one box for one refused file";
  }
  ASSERT_EQ(form.Inputs().size(), 2u);
  std::string offered;
  form.SetSaveChooser([&](std::string const& proposal, std::string& path) {
    offered = proposal;
    path = proposal;
    return true;
  });
  form.BtnAppendClick();
  EXPECT_EQ(offered, (std::filesystem::path(dir) / "S01_run_Appended.qex").lexically_normal().string());
  jointest::Contents c = jointest::ReadAll(offered);
  ASSERT_EQ(c.names, (std::vector<std::string>{"Fp1", "Cz"}));
  EXPECT_EQ(c.rows[0].size(), 500u);

  // A second run that is refused shows why and keeps the first output.
  form.SetSaveChooser([&](std::string const&, std::string& path) {
    path = a;
    return true;
  });
  qextest::BoxRecorder boxes;
  form.BtnAppendClick();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "ERROR");
  EXPECT_EQ(jointest::ReadAll(offered).rows[0].size(), 500u);
}

// What a killed run left in the output's folder goes when the next run writes
// there, whatever output name either had; what a running job is writing and a
// user's folder of a similar name stay.
TEST(ConcatenatorWindow, LeftoversOfKilledRunsGoAndRunningOnesStay) {
  const std::string dir = qextest::MakeTempDir("leftover");
  const std::string a = jointest::MakeNative(dir, "a", Spec(100, 3, {{"Fp1"}, {"Cz"}}));
  const std::string b = jointest::MakeNative(dir, "b", Spec(100, 2, {{"Fp1"}, {"Cz"}}));
  const std::string stale = qextest::KilledWrite(dir + "/joined.bin");
  ASSERT_FALSE(stale.empty());
  std::filesystem::create_directory(dir + "/.write-backup");
  qextest::WriteFile(dir + "/.write-backup/mine.txt", "mine");
  platform::WorkFolder running;
  ASSERT_TRUE(running.Make(dir, "write"));
  TFileAppenderForm form;
  Load(form, {a, b});
  form.SetSaveChooser([&](std::string const&, std::string& path) {
    path = dir + "/other.qex";
    return true;
  });
  qextest::BoxRecorder boxes;
  form.BtnAppendClick();
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
  EXPECT_EQ(jointest::ReadAll(dir + "/other.qex").rows[0].size(), 500u);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(running.Path()));
  EXPECT_EQ(qextest::ReadFile(dir + "/.write-backup/mine.txt"), "mine");
}

// A write the system refuses is told with the file and the system's reason;
// nothing is left at the output's place.
TEST(ConcatenatorWindow, WriteFailureNamesTheFileAndTheSystemsReason) {
  const std::string dir = qextest::MakeTempDir("full");
  const std::string a = jointest::MakeNative(dir, "a", Spec(100, 30, {{"Fp1"}, {"Cz"}}));
  const std::string b = jointest::MakeNative(dir, "b", Spec(100, 20, {{"Fp1"}, {"Cz"}}));
  TFileAppenderForm form;
  Load(form, {a, b});
  const std::string out = dir + "/big.qex";
  form.SetSaveChooser([&](std::string const&, std::string& path) {
    path = out;
    return true;
  });
  qextest::BoxRecorder boxes;
  // No file may grow past 16 kB: the samples (40 kB) meet the limit as a
  // full disk would.
  {
    qextest::FileSizeLimit limit(16 << 10);
    ASSERT_TRUE(limit.Set());
    form.BtnAppendClick();
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "ERROR");
  EXPECT_NE(boxes.boxes[0].text.find("big.qex"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_NE(boxes.boxes[0].text.find(": File too large."), std::string::npos) << boxes.boxes[0].text;
  EXPECT_FALSE(std::filesystem::exists(out));
  for (auto const& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find("big."), std::string::npos) << entry.path();
}

}  // namespace

// "Load File..." offers the native recordings it concatenates and all files,
// not the formats it would refuse; a native recording picked under all files
// loads.
TEST(ConcatenatorWindow, LoadFileOffersNativeRecordingsAndAllFiles) {
  const std::string dir = qextest::MakeTempDir("appfilters");
  const std::string a = jointest::MakeNative(dir, "a", Spec(100, 2, {{"Fp1"}, {"Cz"}}));
  TFileAppenderForm form;
  form.show();
  qextest::OfferedFilters seen;
  qextest::AnswerOpenDialog(seen, a, "All files");
  QTest::mouseClick(form.findChild<QPushButton*>("BitBtnLoad"), Qt::LeftButton);
  EXPECT_EQ(seen.entries, (QStringList{"Native Qex File (*.QEX)", "All files (*)"}));
  EXPECT_EQ(seen.selected, "Native Qex File (*.QEX)");
  EXPECT_EQ(form.Inputs().size(), 1u);
}

// "Concatenator b.qex a.qex": both listed in the order named, as the Load
// button lists the files chosen in its dialog.
TEST(ConcatenatorWindow, RecordingsNamedOnTheCommandLineAreListedInTheirOrder) {
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir("args")).string();
  jointest::MakeNative(dir, "a", Spec(100, 2, {{"Fp1"}, {"Cz"}}));
  jointest::MakeNative(dir, "b", Spec(100, 3, {{"Fp1"}, {"Cz"}}));
  qextest::BoxRecorder boxes;
  const auto started = qextest::StartWith<TFileAppenderForm>({"b.qex", "a.qex"}, dir);
  TFileAppenderForm& form = *started;
  EXPECT_EQ(Column(form.Files(), 0), (std::vector<std::string>{dir + "/b.qex", dir + "/a.qex"}));
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  EXPECT_TRUE(form.AppendButton()->isEnabled());
}

// The Load dialog of a window opened afresh (the program started again)
// starts in the folder of the recordings chosen last.
TEST(ConcatenatorWindow, LoadStartsInTheFolderOfTheRecordingsChosenLast) {
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir("lastfolder")).string();
  const std::string a = jointest::MakeNative(dir, "a", Spec(100, 2, {{"Fp1"}, {"Cz"}}));
  {
    TFileAppenderForm form;
    form.show();
    qextest::ClickAndChoose(form.findChild<QPushButton*>("BitBtnLoad"), a);
    ASSERT_EQ(form.Inputs().size(), 1u);
  }
  TFileAppenderForm form;
  form.show();
  QString started;
  qextest::AnswerLater<QFileDialog>([&started](QFileDialog* dialog) {
    started = QDir::cleanPath(dialog->directory().absolutePath());
    dialog->reject();
  });
  QTest::mouseClick(form.findChild<QPushButton*>("BitBtnLoad"), Qt::LeftButton);
  EXPECT_EQ(started.toStdString(), dir);
}
