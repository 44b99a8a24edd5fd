// clang-format off
// The recording headers come before Qt's, whose keyword macros clash with them.
#include <gtest/gtest.h>
#include "componentsplitter/mixture.h"
#include "tools/componentsplitter/exporticaform.h"
// clang-format on

#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "support/command_line.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/user.h"

namespace {

using namespace icatest;

std::string Memo(TExportICAForm& f) { return f.Memo1->toPlainText().toStdString(); }

bool HeaderHasFilter(std::string const& path) {
  return qextest::ReadFile(path).find("<SpatialFilter") != std::string::npos;
}

struct FormRun {
  std::string dir, path;
  std::unique_ptr<TExportICAForm> form;

  explicit FormRun(char const* name, std::vector<std::string> extra = {},
                   std::function<float(int, long long)> value = {}) {
    dir = qextest::MakeTempDir(name);
    path = WriteMixture(dir, "rec", extra, value);
    form = std::make_unique<TExportICAForm>();
    form->SetInfomaxProgram(std::string(QEX_PROGRAM_DIR) + "/ica32");
    form->chooseDataFile = [this] { return path; };
    form->resize(1100, 760);
    form->show();
  }
};

TEST(ExportIcaFormTest, OpeningTicksTheEegSensorsAndEnablesProcess) {
  TExportICAForm empty;
  EXPECT_FALSE(empty.BitBtnProcess->isEnabled()) << "nothing open yet";
  EXPECT_FALSE(empty.cbAddWeightsIn->isEnabled());
  EXPECT_FALSE(empty.gbInfomaxGroup->isEnabled()) << "FastICA is the default method";
  EXPECT_EQ(empty.InfomaxProgram(), componentsplitter::DefaultInfomaxProgram())
      << "no setting: the program beside";
  empty.rbInfomax->setChecked(true);
  EXPECT_TRUE(empty.gbInfomaxGroup->isEnabled());

  FormRun run("icaform_open");
  run.form->BitBtnOpenFileClick();
  TExportICAForm& f = *run.form;
  EXPECT_TRUE(f.BitBtnProcess->isEnabled());
  EXPECT_TRUE(f.cbAddWeightsIn->isEnabled());
  ASSERT_EQ(f.lvSensors->topLevelItemCount(), 4);
  EXPECT_EQ(f.leChannels->text(), "4");
  EXPECT_EQ(f.leSamples->text().toULongLong(), kSamples);
  f.lvSensors->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(f.leChannels->text(), "3") << "the count follows the ticks at once";
  // The outputs lie in a private folder of this run.
  EXPECT_TRUE(f.leWeightsOut->text().endsWith("/ICA.wts"));
  EXPECT_EQ(f.leWeightsOut->text().left(f.leWeightsOut->text().lastIndexOf('/')),
            QString::fromStdString(f.TempDataFile()).left(f.leWeightsOut->text().lastIndexOf('/')));
  std::string preset;
  f.cbGenerateQexOut->setChecked(true);
  EXPECT_TRUE(f.cbAddWeightsOut->isEnabled());
  f.chooseOutputFile = [&preset](std::string const& p) {
    preset = p;
    return std::string();
  };
  f.BitBtnProcessClick();
  EXPECT_EQ(QDir::cleanPath(QString::fromStdString(preset)),
            QDir::cleanPath(QString::fromStdString(run.dir + "/rec_ica.qex")));
  EXPECT_TRUE(Memo(f).empty()) << "a cancelled save dialog does nothing";

  // A file that is refused leaves the loaded recording, and its path, on the
  // form; one of another format is told to be converted first.
  const std::string junk = run.dir + "/junk.qex", edf = run.dir + "/rec.edf";
  qextest::WriteFile(junk, "not a header");
  qextest::WriteFile(edf, std::string(600, 'x'));
  for (auto const& [picked, words] :
       {std::pair{junk, std::string("It is not a native header")},
        std::pair{edf,
                  std::string("ComponentSplitter opens native recordings (*.qex) only. Convert this file "
                              "into one first with BatchTranscoder or TranscodeWizard")}}) {
    f.chooseDataFile = [p = picked] { return p; };
    {
      qextest::BoxRecorder boxes;
      f.BitBtnOpenFileClick();
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].text.rfind(picked + "\n", 0), 0u) << boxes.boxes[0].text;
      EXPECT_NE(boxes.boxes[0].text.find(words), std::string::npos) << boxes.boxes[0].text;
    }
    EXPECT_EQ(f.ebDataFileIn->text().toStdString(), run.path);
    EXPECT_EQ(f.lvSensors->topLevelItemCount(), 4);
    EXPECT_EQ(f.leChannels->text(), "3") << "the ticks stay as the user left them";
    EXPECT_EQ(f.leSamples->text().toULongLong(), kSamples);
    EXPECT_TRUE(f.BitBtnProcess->isEnabled());
  }
}

TEST(ExportIcaFormTest, FastIcaWritesTheFilterTheOutputAndShowsTheMatrices) {
  FormRun run("icaform_fastica");
  TExportICAForm& f = *run.form;
  f.BitBtnOpenFileClick();
  f.cbGenerateQexOut->setChecked(true);
  f.cbShowMatrices->setChecked(true);
  const std::string out = run.dir + "/rec_ica.qex";
  f.chooseOutputFile = [&out](std::string const&) { return out; };
  bool shown = false;
  f.showMatrices = [&shown](TFormICAOutput& viewer) {
    shown = true;
    EXPECT_EQ(viewer.windowTitle(), "ICA Output");
    ASSERT_EQ(viewer.Pages()->count(), 4);
    EXPECT_FALSE(viewer.Pages()->isTabVisible(3)) << "the inverse's page is hidden";
    QTableWidget* w = viewer.Grid("SG_W");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->rowCount(), 5);
    EXPECT_EQ(w->item(0, 1)->text(), "Fz");
    EXPECT_EQ(w->item(2, 0)->text(), "IC_2");
    EXPECT_EQ(w->item(1, 1)->text().size() - w->item(1, 1)->text().indexOf(QRegularExpression("[.,]")) - 1,
              5);
    viewer.resize(760, 300);
    viewer.show();
    qextest::SaveShot(&viewer, "componentsplitter_ica_output");
  };
  f.BitBtnProcessClick();
  const std::string memo = Memo(f);
  EXPECT_NE(memo.find("Loading file for FastICA processing... DONE!"), std::string::npos) << memo;
  EXPECT_NE(memo.find("Executing fastICA processing"), std::string::npos);
  // The run is followed in the log, iteration by iteration, to its end.
  const size_t first = memo.find("\nIteration 1 of at most 1000: change ");
  EXPECT_GT(first, memo.find("Executing fastICA processing")) << memo;
  EXPECT_NE(first, std::string::npos) << memo;
  EXPECT_LT(first, memo.find("Elapsed: ")) << memo;
  EXPECT_TRUE(
      QString::fromStdString(memo).contains(QRegularExpression("\nConverged after \\d+ iterations\n")))
      << memo;
  EXPECT_NE(memo.find("Elapsed: "), std::string::npos);
  EXPECT_NE(memo.find("Updating Qex file... DONE!"), std::string::npos) << memo;
  EXPECT_NE(memo.find("Generating output file... DONE!"), std::string::npos) << memo;
  EXPECT_TRUE(shown);
  qextest::SaveShot(&f, "componentsplitter_after_fastica");
  f.close();
  run.form.reset();
  EXPECT_TRUE(HeaderHasFilter(run.path));
  EXPECT_NE(qextest::ReadFile(run.path).find("Name=\"FastICA\""), std::string::npos);
  int rc = 0;
  auto back = qextest::OpenNative(out, rc);
  EXPECT_EQ(rc, 0);
}

TEST(ExportIcaFormTest, TheCommentIsAskedForByNameAndKeptWithTheFilter) {
  FormRun run("icaform_comment");
  TExportICAForm& f = *run.form;
  f.BitBtnOpenFileClick();
  qextest::InteractiveScope interactive;
  QString caption, label;
  qextest::AnswerLater<QInputDialog>(
      [&](QInputDialog* box) {
        caption = box->windowTitle();
        label = box->labelText();
        qextest::SaveShot(box, "componentsplitter_comment");
        box->setTextValue("eyes closed");
        box->accept();
      },
      500);
  f.BitBtnProcessClick();
  EXPECT_EQ(caption, "ICA Comment");
  EXPECT_EQ(label, "Comment:") << "the box says what it asks for";
  f.close();
  run.form.reset();
  EXPECT_NE(qextest::ReadFile(run.path).find("Comment=\"eyes closed\""), std::string::npos);
}

// Cancel in the comment box, the last question before anything is written:
// the header stays byte for byte as it was and no output recording is made.
TEST(ExportIcaFormTest, CancellingTheCommentWritesNothing) {
  FormRun run("icaform_comment_cancel");
  TExportICAForm& f = *run.form;
  f.BitBtnOpenFile->click();
  f.cbGenerateQexOut->setChecked(true);
  const std::string out = run.dir + "/rec_ica.qex";
  f.chooseOutputFile = [&out](std::string const&) { return out; };
  const std::string before = qextest::ReadFile(run.path);
  qextest::BoxRecorder boxes;
  qextest::InteractiveScope interactive;
  bool asked = false;
  qextest::AnswerLater<QInputDialog>(
      [&](QInputDialog* box) {
        asked = true;
        box->setTextValue("eyes closed");
        box->reject();
      },
      500);
  f.BitBtnProcess->click();
  EXPECT_TRUE(asked);
  EXPECT_NE(Memo(f).find("nothing was written"), std::string::npos) << Memo(f);
  const size_t update = Memo(f).find("Updating Qex files");
  ASSERT_NE(update, std::string::npos) << Memo(f);
  EXPECT_EQ(Memo(f).find("DONE!", update), std::string::npos) << "no update is said done\n" << Memo(f);
  EXPECT_TRUE(boxes.boxes.empty()) << "a cancel is no error";
  f.close();
  run.form.reset();
  EXPECT_EQ(qextest::ReadFile(run.path), before);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ExportIcaFormTest, FailuresLeaveTheHeaderAsItWas) {
  struct Case {
    const char* what;
    bool infomax;
    std::string program;  // empty: the real one
    std::string line;
  } cases[] = {
      {"a flat channel (FastICA)", false, "", "rank-deficient"},
      {"a flat channel (Infomax)", true, "", "The ICA program failed"},
      {"no Infomax program", true, "/nonexistent/ica32", "Unable to find the ICA executable file"},
      {"a program that fails", true, "/bin/false", "The ICA program failed"},
  };
  for (auto const& c : cases) {
    FormRun run("icaform_fail", {"Flat"}, [](int, long long) { return 3.0f; });
    TExportICAForm& f = *run.form;
    if (!c.program.empty()) f.SetInfomaxProgram(c.program);
    f.BitBtnOpenFileClick();
    f.lvSensors->topLevelItem(4)->setCheckState(0, Qt::Checked);
    f.rbInfomax->setChecked(c.infomax);
    f.BitBtnProcessClick();
    EXPECT_NE(Memo(f).find(c.line), std::string::npos) << c.what << "\n" << Memo(f);
    run.form.reset();
    EXPECT_FALSE(HeaderHasFilter(run.path)) << c.what;
  }
}

TEST(ExportIcaFormTest, NoTickedSensorUsesThemAllWithAsManyComponents) {
  FormRun run("icaform_none");
  TExportICAForm& f = *run.form;
  f.BitBtnOpenFileClick();
  for (int i = 0; i < 4; ++i) f.lvSensors->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(f.leChannels->text(), "4") << "the box counts the sensors used, all of them";
  f.BitBtnProcessClick();
  EXPECT_EQ(f.GetSelectedSensors().names.size(), 4u);
  EXPECT_NE(Memo(f).find("Updating Qex file... DONE!"), std::string::npos) << Memo(f);
}

TEST(ExportIcaFormTest, InfomaxThroughTheProgramWritesItsMethod) {
  FormRun run("icaform_infomax");
  TExportICAForm& f = *run.form;
  f.BitBtnOpenFileClick();
  f.rbInfomax->setChecked(true);
  f.leExtended->setText("1");
  f.leLearningRate->setText("0.003");
  f.udBlockSize->setValue(64);
  f.UpDown1->setValue(40);
  f.cbVerbose->setChecked(false);
  f.BitBtnProcessClick();
  const std::string memo = Memo(f);
  EXPECT_NE(memo.find("Generating batch and temporary files for Infomax ICA... DONE!"), std::string::npos)
      << memo;
  EXPECT_NE(memo.find("Executing external ICA process... DONE!"), std::string::npos) << memo;
  EXPECT_NE(memo.find("Loading Weights... DONE!"), std::string::npos) << memo;
  EXPECT_NE(memo.find("Deleting temporary files... DONE!"), std::string::npos) << memo;
  EXPECT_NE(f.ParamText().find("verbose\toff\n"), std::string::npos);
  EXPECT_FALSE(std::ifstream(f.TempDataFile()).good()) << "the data file is deleted";
  qextest::SaveShot(&f, "componentsplitter_after_infomax");
  run.form.reset();
  EXPECT_NE(qextest::ReadFile(run.path).find("Logistic Infomax ICA"), std::string::npos);
}

// The sample recording that make run opens is the one a newcomer tries first: both methods
// decompose it and write their filter into its header.
TEST(ExportIcaFormTest, TheBundledSampleDecomposesWithEitherMethod) {
  const std::string dir = qextest::MakeTempDir("icaform_sample");
  const std::string sample = dir + "/sample.qex";
  const std::string maker = qextest::BuildRoot() + "/tests/make_sample_recording";
  ASSERT_EQ(std::system(("'" + maker + "' '" + sample + "'").c_str()), 0);
  for (bool infomax : {false, true}) {
    TExportICAForm f;
    f.SetInfomaxProgram(std::string(QEX_PROGRAM_DIR) + "/ica32");
    f.chooseDataFile = [&sample] { return sample; };
    f.resize(1100, 760);
    f.show();
    f.BitBtnOpenFileClick();
    ASSERT_EQ(f.lvSensors->topLevelItemCount(), 8);
    if (infomax) {
      f.rbInfomax->setChecked(true);
      f.UpDown1->setValue(40);
      f.cbVerbose->setChecked(false);
    }
    f.BitBtnProcessClick();
    const std::string memo = Memo(f);
    EXPECT_EQ(memo.find("rank-deficient"), std::string::npos) << memo;
    EXPECT_NE(memo.find(infomax ? "Loading Weights... DONE!" : "Updating Qex file... DONE!"),
              std::string::npos)
        << memo;
    EXPECT_NE(memo.find("Updating Qex files... DONE!"), std::string::npos) << memo;
    f.close();
  }
  const std::string header = qextest::ReadFile(sample);
  EXPECT_NE(header.find("Logistic Infomax ICA"), std::string::npos);
}

// The temporary files of a run killed halfway (the samples of the whole
// recording) go when the next opens a recording; those of a live run stay.
TEST(ExportIcaFormTest, WhatAKilledRunLeftInTheTemporaryFolderGoesWithTheNextOpen) {
  namespace fs = std::filesystem;
  const std::string tmp = qextest::MakeTempDir("systemtmp");
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before ? before : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  auto entries = [&] {
    std::vector<std::string> names;
    for (auto const& e : fs::directory_iterator(tmp)) names.push_back(e.path().string());
    return names;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::WorkFolder work;
    if (!work.Make(tmp, "ComponentSplitter")) _exit(1);
    qextest::WriteFile(work.Path() + "/ICA.dat", std::string(1 << 16, 'x'));
    _exit(0);  // as kill -9 would: no clean-up
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(entries().size(), 1u);
  const std::string killed = entries()[0];
  {
    FormRun live("icaform_live");
    live.form->BitBtnOpenFileClick();
    ASSERT_FALSE(live.form->TempDataFile().empty());
    EXPECT_FALSE(fs::exists(killed));
    FormRun next("icaform_next");
    next.form->BitBtnOpenFileClick();
    EXPECT_EQ(entries().size(), 2u) << "the live run's folder stays beside the next one's";
  }
  EXPECT_TRUE(entries().empty());
  if (before)
    setenv("TMPDIR", kept.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST(ExportIcaFormTest, TheProfileNamesTheInfomaxProgramAndEachStepShows) {
  namespace fs = std::filesystem;
  const std::string dir = qextest::MakeTempDir("icaform_profile");
  // A path a shell would split and run in parts; as a program it is one file.
  const std::string folder = dir + "/ica tools; touch pwned";
  fs::create_directories(folder);
  const std::string program = folder + "/my ica $(touch pwned)";
  fs::create_symlink(std::string(QEX_PROGRAM_DIR) + "/ica32", program);
  struct Profile {
    explicit Profile(std::string const& program) {
      UserType user("", "", 40);
      user.PutString("TExportICAForm", "InfomaxProgram", program.c_str());
      EXPECT_TRUE(user.Save());
    }
    ~Profile() {
      UserType user("", "", 40);
      std::remove(user.GetFileName());
    }
  } profile(program);

  const std::string rec = WriteMixture(dir, "rec", {}, {});
  TExportICAForm f;
  EXPECT_EQ(f.InfomaxProgram(), program);
  f.chooseDataFile = [&rec] { return rec; };
  f.BitBtnOpenFileClick();
  f.rbInfomax->setChecked(true);
  f.UpDown1->setValue(12);
  ASSERT_TRUE(f.cbVerbose->isChecked());
  f.BitBtnProcessClick();
  const std::string memo = Memo(f);
  const size_t run = memo.find("Executing external ICA process... DONE!");
  const size_t first = memo.find("\nstep 1 - lrate"), second = memo.find("\nstep 2 - lrate");
  const size_t after = memo.find("Updating Qex files");
  ASSERT_NE(run, std::string::npos) << memo;
  ASSERT_NE(first, std::string::npos) << memo;
  EXPECT_TRUE(run < first && first < second && second < after) << memo;
  EXPECT_NE(memo.find("Updating Qex file... DONE!"), std::string::npos) << memo;
  EXPECT_FALSE(fs::exists(dir + "/pwned"));
  EXPECT_FALSE(fs::exists(folder + "/pwned"));
  EXPECT_FALSE(fs::exists("pwned"));

  EXPECT_EQ(componentsplitter::InfomaxStep("step 12 - lrate 0.001, wchange 0.5, angledelta 0.0 deg"), 12);
  EXPECT_EQ(componentsplitter::InfomaxStep("done after 12 steps"), 0);
}

}  // namespace

// "ComponentSplitter rec.qex" opens the recording as "Data Open..." opens the
// file chosen in its dialog; a name that is not there is told as such.
TEST(ExportIcaFormTest, ARecordingNamedOnTheCommandLineIsOpened) {
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir("icaargs")).string();
  WriteMixture(dir, "rec", {}, {});
  {
    qextest::BoxRecorder boxes;
    const auto started = qextest::StartWith<TExportICAForm>({"rec.qex"}, dir);
    TExportICAForm& f = *started;
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    EXPECT_EQ(f.ebDataFileIn->text().toStdString(), dir + "/rec.qex");
    EXPECT_EQ(f.lvSensors->topLevelItemCount(), 4);
    EXPECT_TRUE(f.BitBtnProcess->isEnabled());
  }
  qextest::BoxRecorder boxes;
  const auto started = qextest::StartWith<TExportICAForm>({"gone.qex"}, dir);
  TExportICAForm& f = *started;
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text.rfind(dir + "/gone.qex\n", 0), 0u) << boxes.boxes[0].text;
  EXPECT_NE(boxes.boxes[0].text.find("No such file or directory"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_FALSE(f.BitBtnProcess->isEnabled());
}

// Escape, where the keyboard sends it in the form the program shows, keeps the
// form and the opened recording; Close still ends it.
TEST(ExportIcaFormTest, EscapeInTheProgramsFormKeepsTheRecordingOpen) {
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir("icaescape")).string();
  WriteMixture(dir, "rec", {}, {});
  const auto started = qextest::StartWith<TExportICAForm>({"rec.qex"}, dir);
  TExportICAForm& f = *started;
  ASSERT_NE(f.Recording(), nullptr);
  ASSERT_TRUE(qextest::ClickToFocus(f.lvSensors));
  for (int step = 0; step < 2; ++step) {
    if (step == 1) qextest::PressAtFocus(Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    SCOPED_TRACE(QApplication::focusWidget()->metaObject()->className());
    qextest::PressAtFocus(Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    EXPECT_NE(f.Recording(), nullptr);
    EXPECT_TRUE(f.BitBtnProcess->isEnabled());
  }
  f.BitBtnClose->click();
  EXPECT_FALSE(f.isVisible());
}
