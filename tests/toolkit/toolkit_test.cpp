/*
 * Exercises the toolkit layer through GoogleTest: number and version text, choosing and loading
 * recordings, command-line files, and background jobs. The loading tests swap the loader's dialog
 * for a lambda and collect its message boxes in a recorder, so a whole load runs without a user
 * and is judged by its outcome, the boxes and the recording held afterwards. The folder test
 * instead drives a real modal file dialog, and the job test a real progress window, so both must
 * arrange their answer before making the call that blocks. State shared by the process, such as
 * the working directory, is put back by the test that changes it.
 */
#include <gtest/gtest.h>

// Before Qt: the native driver's names clash with Qt's keyword macros.
// clang-format off
#include "support/damaged_files.h"
// clang-format on

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/os/programinfo.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "syscore/platformobject.h"
#include "syscore/user.h"
#include "toolkit/jobrunner.h"
#include "toolkit/numbertext.h"
#include "toolkit/openfiles.h"
#include "toolkit/recordingload.h"
#include "toolkit/versionlabel.h"
#include "tracecore/processors.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"

using toolkit::NumberFormat;

TEST(NumberText, FixedAndGeneralForms) {
  // In Fixed form p limits the significant digits and d sets the decimals. -0.125 is an exact
  // binary tie and must round away from zero to -0.13, where rounding to even would give -0.12.
  // 123456 has six integer digits, more than p = 4, so it switches to an exponent with four
  // digits, 1.235E+5. In General form p = 6 trims 1234567 to 1.23457 and d = 4 pads the exponent
  // to 0006.
  struct Case {
    double v;
    NumberFormat f;
    int p, d;
    const char* text;
  } cases[] = {
      {40.0, NumberFormat::Fixed, 7, 2, "40.00"},
      {70.0, NumberFormat::Fixed, 8, 5, "70.00000"},
      {-0.125, NumberFormat::Fixed, 4, 2, "-0.13"},
      {123456.0, NumberFormat::Fixed, 4, 2, "1.235E+5"},
      {0.5, NumberFormat::General, 6, 4, "0.5"},
      {1.0e-7, NumberFormat::General, 6, 4, "1E-0007"},
      {1234567.0, NumberFormat::General, 6, 4, "1.23457E+0006"},
      {0.000123456789, NumberFormat::General, 6, 4, "0.000123457"},
      {0.0, NumberFormat::General, 6, 4, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(toolkit::FloatToStrF(c.v, c.f, c.p, c.d, '.'), c.text) << c.v;
  EXPECT_EQ(toolkit::FloatToStrF(2.5, NumberFormat::Fixed, 7, 2, ','), "2,50");
}

TEST(VersionLabel, ShowsTheProgramVersionRightAligned) {
  QWidget w;
  QLabel* label = toolkit::MakeVersionLabel(&w);
  EXPECT_TRUE(label->alignment() & Qt::AlignRight);
  EXPECT_EQ(label->text().toStdString(), toolkit::VersionText());
  const std::string v = toolkit::VersionText();
  // The version text may be empty, and then only its equality with the label is checked. rfind
  // with position 0 tests for a prefix.
  if (!v.empty()) {
    EXPECT_EQ(v.rfind("Version: ", 0), 0u);
  }
}

TEST(RecordingLoad, FilterListsReadableFormatsAndNumbersThem) {
  std::list<FileTypeDescr> formats;
  // Only formats whose flags have bit 0x1 set reach the filter: A (0x3) and C (0x1) stay, B (0x2)
  // is dropped.
  formats.emplace_back("A", "aaa", "a.qxd", 0x3, "Format A");
  formats.emplace_back("B", "bbb", "b.qxd", 0x2, "Format B");
  formats.emplace_back("C", "ccc", "c.qxd", 0x1, "Format C");
  std::map<int, FileTypeDescr const*> numbered;
  const std::string filter = toolkit::BuildOpenFilter(formats, numbered);
  EXPECT_EQ(filter, "Format A (*.aaa)|*.aaa|Format C (*.ccc)|*.ccc|");
  ASSERT_EQ(numbered.size(), 2u);
  // C is the second format kept and sits under key 1, so the dropped B uses up no number.
  EXPECT_STREQ(numbered.at(1)->GetName(), "C");
  EXPECT_EQ(toolkit::DialogFilters(filter),
            (std::vector<std::string>{"Format A (*.aaa)", "Format C (*.ccc)"}));
}

TEST(RecordingLoad, TypedNameUnderAnotherFormatsEntryFindsItsReader) {
  // The patterns in one entry may be separated by a space or by a semicolon, and both kinds must
  // be split.
  const std::vector<std::string> filters{"Native (*.qex)", "BrainVision (*.vhdr *.ahdr)",
                                         "EDF (*.edf;*.rec)"};
  // Entries count from 1 and 0 means none chosen. For /data/REC.EDF with entry 1 chosen, *.qex
  // does not fit, so the other entries are searched and *.edf in the third gives 3.
  struct Case {
    int chosen;
    const char* path;
    int expected;
  } cases[] = {
      {1, "/data/rec.qex", 1},                               // the entry shown takes the name
      {1, "/data/rec.vhdr", 2},                              // typed under the native entry
      {1, "/data/REC.EDF", 3},                               // any case, either separator
      {3, "/data/night.rec", 3}, {2, "/data/notes.txt", 2},  // no entry takes it: the choice stands
      {0, "/data/rec.ahdr", 2},                              // no entry chosen at all
  };
  for (auto const& c : cases)
    EXPECT_EQ(toolkit::MatchingFilter(filters, c.chosen, c.path), c.expected) << c.path;
}

TEST(RecordingLoad, UnreadableFileIsReportedAndNoFormatsChangeNothing) {
  WinPlatform platform;
  UserType user("", "", 40);
  toolkit::RecordingLoader loader(nullptr, &platform, &user);
  loader.SetFormatSource([](std::list<FileTypeDescr>&) { return 0; });
  EXPECT_EQ(loader.Load(), toolkit::RecordingLoader::Outcome::NoFormats);

  loader.SetFormatSource([](std::list<FileTypeDescr>& l) {
    l.emplace_back("A", "aaa", "a.qxd", 0x1, "Format A");
    return 1;
  });
  // Takes the place of the dialog: it fills in the path and the entry, counted from 1, and returns
  // true as an accepted dialog would.
  loader.SetChooser([](auto const&, auto const&, std::string& path, int& index) {
    path = "/nonexistent/folder/x.aaa";
    index = 1;
    return true;
  });
  // Must exist before Load so that the message box is recorded.
  qextest::BoxRecorder boxes;
  EXPECT_EQ(loader.Load(), toolkit::RecordingLoader::Outcome::Unreadable);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Unable to access the file:");
  EXPECT_EQ(boxes.boxes[0].text, "/nonexistent/folder/x.aaa\nNo such file or directory");
  EXPECT_EQ(loader.Recording(), nullptr);
}

TEST(RecordingLoad, DamagedFilesAreRefusedWithTheFileAndTheReasonAndKeepTheLoadedOne) {
  WinPlatform platform;
  UserType user("", "", 40);
  const std::string dir = qextest::MakeTempDir("damaged");
  // Each damaged file gets a new loader, so the first refusal is checked with nothing loaded and
  // the second with a good recording in place.
  for (qextest::DamagedFile const& c : qextest::DamagedFiles()) {
    const std::string path = qextest::MakeDamaged(c, dir);
    toolkit::RecordingLoader loader(nullptr, &platform, &user);
    // The chooser captures this by reference, so assigning another path redirects the next Load
    // without setting a new chooser.
    std::string chosen = path;
    // Typed under the dialog's first entry, the native one: the name picks the reader.
    loader.SetChooser(
        [&](std::vector<std::string> const& filters, auto const&, std::string& picked, int& index) {
          picked = chosen;
          index = 0;
          // Stops at the first entry offering *.qex and turns its position into a number counted
          // from 1. If none is found, index stays 0 and the chooser returns false, like a
          // cancelled dialog.
          for (size_t i = 0; i < filters.size() && index == 0; ++i)
            if (QString::fromStdString(filters[i]).contains("*.qex", Qt::CaseInsensitive))
              index = static_cast<int>(i) + 1;
          return index > 0;
        });
    qextest::BoxRecorder boxes;
    EXPECT_EQ(loader.Load(), toolkit::RecordingLoader::Outcome::NotOpened) << c.name;
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes.boxes[0].caption, "The following file was not opened") << c.name;
    // The box text is the path, a line break, then the reason, which must contain the words
    // expected for this kind of damage.
    EXPECT_EQ(boxes.boxes[0].text.rfind(path + "\n", 0), 0u) << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[0].text.find(c.words), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(loader.Recording(), nullptr) << c.name;

    // Refused after a good recording: that one stays loaded, with its processors.
    const std::string good = dir + "/good.qex";
    qextest::GoodNative(good);
    chosen = good;
    ASSERT_EQ(loader.Load(), toolkit::RecordingLoader::Outcome::Loaded) << c.name;
    // The same pointer after the failed load shows that the recording was kept, not closed and
    // read again. The processor count would reveal a refused file that had still altered the list.
    FileInfo* before = loader.Recording();
    const auto processors = before->GetTIT()->GetProcessors().Size();
    chosen = path;
    EXPECT_EQ(loader.Load(), toolkit::RecordingLoader::Outcome::NotOpened) << c.name;
    EXPECT_EQ(loader.Recording(), before) << c.name;
    EXPECT_EQ(loader.Path(), good) << c.name;
    EXPECT_NE(loader.Format(), nullptr) << c.name;
    EXPECT_EQ(before->GetTIT()->GetProcessors().Size(), processors) << c.name;
  }
}

TEST(RecordingLoad, RealEdfOpensWithGainAndOffsetLastAndOff) {
  const std::string path = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  WinPlatform platform;
  UserType user("", "", 40);
  toolkit::RecordingLoader loader(nullptr, &platform, &user);
  loader.SetChooser(
      [&](std::vector<std::string> const& filters, auto const&, std::string& chosen, int& index) {
        chosen = path;
        index = 0;
        // There is no break, so the last entry with this prefix would win; index stays 0 if none
        // matches, and the chooser then reports a cancel.
        for (size_t i = 0; i < filters.size(); ++i)
          if (filters[i].rfind("EDF (European", 0) == 0) index = static_cast<int>(i) + 1;
        return index > 0;
      });
  ASSERT_EQ(loader.Load(), toolkit::RecordingLoader::Outcome::Loaded);
  ASSERT_NE(loader.Recording(), nullptr);
  EXPECT_GT(loader.Recording()->GetSR(), 0u);
  ProcessorsListType& procs = loader.Recording()->GetTIT()->GetProcessors();
  // An assertion that ends the test, because std::prev on the end of an empty list is undefined.
  ASSERT_GT(procs.Size(), 0u);
  ProcBase* last = *std::prev(procs.end());
  EXPECT_STREQ(last->GetDescr(), "Adjust Gain and Offset");
  EXPECT_FALSE(last->GetEnable());
  EXPECT_TRUE(last->CanEdit());
  // procs and last were reached through the recording, so they are not used after this call.
  loader.Close();
  EXPECT_EQ(loader.Recording(), nullptr);
}

TEST(CommandLine, FilesAreTheArgumentsThatAreNoOptionsMadeAbsolute) {
  // Made canonical so that the expected paths still match if the temporary folder is reached
  // through a symbolic link.
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir("started")).string();
  // The working directory belongs to the whole process; it is restored at the end so that later
  // tests do not run in the temporary folder.
  const std::filesystem::path kept = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  // Arguments with a leading dash are dropped until "--", which ends the options: after it "-odd
  // name.qex" and even a second "--" are files. A lone "-" is a file too. Relative names are
  // joined to the working directory and normalised, so "./sub/../a.qex" becomes a.qex there
  // although sub was never created.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
  } cases[] = {
      {{}, {}},
      {{"rec.edf"}, {dir + "/rec.edf"}},
      {{"./sub/../a.qex", "/data/b.qex"}, {dir + "/a.qex", "/data/b.qex"}},
      {{"-style", "--verbose", "a.qex"}, {dir + "/a.qex"}},
      {{"--", "-odd name.qex", "--"}, {dir + "/-odd name.qex", dir + "/--"}},
      {{"-"}, {dir + "/-"}},
  };
  for (Case const& c : cases) {
    // The first element is the program name, which must not show up among the files.
    std::vector<std::string> line{"Tool"};
    line.insert(line.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // The pointers are taken only once line is complete, since growing the vector could move the
    // strings and leave them dangling.
    for (std::string& a : line) argv.push_back(a.data());
    EXPECT_EQ(platform::CommandLineFiles(static_cast<int>(argv.size()), argv.data()), c.files)
        << (c.args.empty() ? std::string("(none)") : c.args.front());
  }
  std::filesystem::current_path(kept);
}

// The open dialog of recordings starts in the folder of the file chosen last,
// read from the profile again (as after a restart); a folder that has gone
// leaves the dialog where it would start without one.
TEST(RecordingLoad, TheOpenDialogStartsInTheFolderOfTheLastFileChosen) {
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir("recordings")).string();
  const std::string path = dir + "/first.qex";
  qextest::WriteFile(path, "x");
  // Every call builds its own UserType, so the folder can pass from one call to the next only
  // through what was stored. The answer is queued first because ChooseRecordings blocks while its
  // dialog is open.
  auto choose = [](std::string const& answer, QString* started) {
    qextest::AnswerNextModal<QFileDialog>([answer, started](QFileDialog* dialog) {
      // The starting folder is noted before the dialog is answered, so a cancelled call reports it
      // too.
      if (started) *started = QDir::cleanPath(dialog->directory().absolutePath());
      if (answer.empty()) {
        dialog->reject();
        return;
      }
      qextest::SelectFile(dialog, answer);
      // QFileDialog declares accept as protected; calling it through QDialog is allowed and still
      // runs the file dialog's override.
      static_cast<QDialog*>(dialog)->accept();
    });
    UserType user("", "", 40);
    std::vector<std::string> paths;
    int entry = 0;
    return toolkit::ChooseRecordings(nullptr, &user, {"Qex File (*.qex)"}, std::string(), false, paths,
                                     entry);
  };
  ASSERT_TRUE(choose(path, nullptr));
  QString started;
  EXPECT_FALSE(choose("", &started));
  EXPECT_EQ(started.toStdString(), dir);
  EXPECT_EQ(toolkit::LastOpenFolder(), dir + "/");

  // A profile the tool read before and saves after keeps the folder too.
  {
    UserType held("", "", 40);
    // second.qex is never created: only the folder part of the path counts here.
    toolkit::RememberOpenFolder(dir + "/second.qex", &held);
    held.Save();
  }
  EXPECT_EQ(toolkit::LastOpenFolder(), dir + "/");

  std::filesystem::remove_all(dir);
  // The stored folder no longer exists, so it is reported as empty.
  EXPECT_EQ(toolkit::LastOpenFolder(), "");
  EXPECT_FALSE(choose("", &started));
  // Where the dialog starts without a remembered folder depends on the environment, so only the
  // removed folder is ruled out.
  EXPECT_NE(started.toStdString(), dir);
}

TEST(JobRunner, LinesArriveInOrderOnTheUserThreadAndStopIsPolled) {
  std::vector<std::string> lines;
  // Line callbacks are compared with this thread; one call from another thread turns onUi false
  // for good.
  const auto ui = std::this_thread::get_id();
  bool onUi = true;
  const int r = toolkit::RunJob(
      nullptr, "Job",
      [](toolkit::JobContext& job) {
        for (int i = 0; i < 5; ++i) {
          job.Progress(i, 5);
          job.Reporter()->Report("line " + std::to_string(i));
        }
        return 7;
      },
      [&](std::string const& t) {
        lines.push_back(t);
        onUi = onUi && std::this_thread::get_id() == ui;
      });
  // The job's return value comes back as the result of RunJob.
  EXPECT_EQ(r, 7);
  EXPECT_EQ(lines, (std::vector<std::string>{"line 0", "line 1", "line 2", "line 3", "line 4"}));
  EXPECT_TRUE(onUi);

  // Cancel in the progress window stops a job that would otherwise run on.
  QTimer::singleShot(200, [] {
    // RunJob hands out no pointer to its window, so the visible progress dialog is looked up among
    // the top-level widgets. The timer is set before RunJob and fires while that call is
    // processing events.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) Q_EMIT p->canceled();
  });
  const int stopped = toolkit::RunJob(nullptr, "Long job", [](toolkit::JobContext& job) {
    // The limit of 20 seconds keeps a lost cancel from hanging the test: the loop then ends with
    // no stop requested, the job returns 0 and the check fails.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!job.StopRequested() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asks through the reporter, whereas the loop asked the context, so both must see the same
    // stop request.
    return job.Reporter()->IsStopRequested() ? 1 : 0;
  });
  EXPECT_EQ(stopped, 1);
}
