/*
 * Checks the classifier trainer from plug-in discovery to its windows and result files. Builders
 * loaded from a temporary plug-in folder create classifiers; the panel or the writing functions
 * then take results made up by the tests, and the expected texts are compared character by
 * character. The main form is driven through a replaced file chooser, real clicks and keys, or a
 * command line. Message boxes are caught by a recorder that must exist before the call that raises
 * them, and answers to modal dialogs are registered before the click that opens them, because that
 * click does not return until the dialog closes. Tests that need a real recording go through a
 * macro that skips or fails when it is not there.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <pugixml.hpp>
#include <valarray>

#include "formkit/filters/processorsform.h"
#include "formkit/sensors/sensordialogs.h"
#include "platform/os/folders.h"
#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/symbols.h"
#include "support/bci2000_open.h"
#include "support/command_line.h"
#include "support/open_filters.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/platformobject.h"
#include "syscore/user.h"
#include "toolkit/recordingload.h"
#include "tracecore/fileinfo.h"
#include "tracecore/processing/sensorprocessors.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "trainer/classifierpanel.h"
#include "trainer/classifierselect.h"
#include "trainer/dataloader.h"
#include "trainer/datasetinfo.h"
#include "trainer/resultfiles.h"
#include "trainer/validateform.h"
#include "widgets/widgetextras/grid.h"

namespace fs = std::filesystem;

namespace {

// The smallest concrete data set. With 3 features per sensor the feature count can be told by
// hand: 0 without sensors, 3 with one.
class TestSet : public DataSetInfo {
 public:
  TestSet() : DataSetInfo("test") {}
  int GetFeaturesPerSensor() const override { return 3; }
  int GetSamplesPerEpoch() const override { return 5; }
};

// Copies two plug-ins into a fresh folder, so the number of builders found there is fixed at 2
// whatever else the program folder holds. copy_file throws if a plug-in has not been built, which
// fails the test at once.
std::string PluginFolder(bool withCorrupt) {
  const std::string dir = qextest::MakeTempDir("plugins");
  for (const char* name : {"VoidDecider.vxc", "StepDiscriminant.vxc"})
    fs::copy_file(fs::path(platform::ProgramFolder()) / name, fs::path(dir) / name);
  // The extension makes discovery try this file, and its text content makes the loading fail.
  if (withCorrupt) qextest::WriteFile(dir + "/x.vxc", "not a library");
  return dir;
}

// The caller owns the sensor returned; the tests put it in a unique_ptr.
SensorType* MakeSensor(const char* name) {
  return new SensorType(name, 256, 0x20001, true, Sensor::Physical);
}

// "Load File..." picks the file under the EDF entry of the file dialog.
void ChooseEdf(TFormDataLoader& form, std::string const& path) {
  // The chooser runs later, when the form loads a file, so it holds its own copy of the path and
  // not the reference passed in.
  form.Loader().SetChooser(
      [path](std::vector<std::string> const& filters, auto const&, std::string& chosen, int& index) {
        chosen = path;
        // rfind with position 0 matches at the start of the entry only. The index handed back
        // counts from 1, so the entry at i = 4 is reported as 5.
        for (size_t i = 0; i < filters.size(); ++i)
          if (filters[i].rfind("EDF (European", 0) == 0) index = static_cast<int>(i) + 1;
        return true;
      });
}

}  // namespace

TEST(PluginDiscovery, CorruptPluginIsNamedAndTheOthersLoad) {
  qextest::BoxRecorder boxes;
  std::list<Vx::ClassifierBuilder*> builders;
  // The corrupt file costs one message box and is left out of the count; the two real plug-ins
  // still load.
  EXPECT_EQ(LoadClassifierBuilders(nullptr, builders, PluginFolder(true)), 2);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Loading Failure");
  EXPECT_EQ(boxes.boxes[0].text, "x.vxc");

  std::list<Vx::ClassifierBuilder*> none;
  EXPECT_EQ(LoadClassifierBuilders(nullptr, none, qextest::MakeTempDir("empty")), 0);
  // The recorder keeps the box of the first call, so the message about the empty folder is its
  // second entry.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, "No Classifiers Available!");
  EXPECT_EQ(boxes.boxes[1].caption, "Error");
}

TEST(PluginDiscovery, SelectionListsBuildersSortedAndOkAddsTheFirst) {
  std::list<Vx::ClassifierBuilder*> builders;
  LoadClassifierBuilders(nullptr, builders, PluginFolder(false));
  TestSet set;
  std::list<Vx::ClassifierBase*> added;
  {
    // The dialog lives in its own block, so it is gone before the classifiers it added are deleted
    // below.
    TFormSelectClassifier dialog(nullptr, &added, &builders, &set);
    ASSERT_EQ(dialog.lvClassifierTypes->topLevelItemCount(), 2);
    // Every title ("Short Name") and every short name whole.
    dialog.show();
    // Lets the pending layout run, since the section widths compared next are settled only once
    // the window is laid out.
    QApplication::processEvents();
    QHeaderView* header = dialog.lvClassifierTypes->header();
    for (int c = 0; c < header->count(); ++c) {
      // A section at least as wide as its own hint shows its title whole; the next check asks the
      // same for the longest cell of the column.
      EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << c;
      EXPECT_GE(header->sectionSize(c),
                static_cast<QAbstractItemView*>(dialog.lvClassifierTypes)->sizeHintForColumn(c))
          << c;
    }
    const QString first = dialog.lvClassifierTypes->topLevelItem(0)->text(0);
    // Strictly less, so the test also fails if the two names are equal.
    EXPECT_LT(first.compare(dialog.lvClassifierTypes->topLevelItem(1)->text(0), Qt::CaseSensitive), 0);
    EXPECT_FALSE(dialog.lvClassifierTypes->topLevelItem(0)->text(1).isEmpty());
    // "Version" holds the plug-in's version, not where its file lies.
    for (int r = 0; r < 2; ++r)
      EXPECT_TRUE(dialog.lvClassifierTypes->topLevelItem(r)->text(2).contains(
          QRegularExpression(R"(^\d+\.\d+\.\d+\.\d+$)")))
          << dialog.lvClassifierTypes->topLevelItem(r)->text(2).toStdString();
    EXPECT_TRUE(dialog.BitBtnOK->isEnabled());
    qextest::SaveShot(&dialog, "trainer_select");
    // No row has been selected, so accepting falls back on the first row and adds exactly one
    // classifier, already tied to the data set given to the dialog.
    dialog.accept();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(QString::fromStdString(added.front()->GetShortName()), first);
    EXPECT_EQ(added.front()->GetDataSet(), &set);
  }
  // What the dialog puts into the list belongs to the caller.
  for (auto* c : added) delete c;
}

TEST(DataSet, TriggerAndAskedFilesAndParams) {
  TestSet set;
  pugi::xml_document doc;
  pugi::xml_node fresh = doc.append_child("p");
  // A data set that nobody has filled writes its zeros and false values, and no "Chn" child
  // because it has no sensors.
  set.WriteParams(fresh);
  EXPECT_STREQ(fresh.attribute("Decimation").value(), "0");
  EXPECT_STREQ(fresh.attribute("DecimateMean").value(), "false");
  EXPECT_STREQ(fresh.attribute("TrgOffsetEnd").value(), "0");
  EXPECT_FALSE(fresh.child("Chn"));
  EXPECT_EQ(set.GetFeatureCount(), 0);

  const std::string dir = qextest::MakeTempDir("trg");
  // No sensors: the 16-byte head, then the values of the rows (3 + 2).
  ASSERT_EQ(set.WriteTriggerFiles((dir + "/a.dat").c_str(), 7, {{1, 2, 3}, {4, 5}}, {nullptr, nullptr}), 0);
  const std::string plain = qextest::ReadFile(dir + "/a.trg");
  // Five values of 4 bytes after the 16-byte head make 36 bytes.
  EXPECT_EQ(plain.size(), 16u + 5 * 4);
  // The first byte of the head is the low byte of the number passed as second argument.
  EXPECT_EQ(plain[0], 7);
  // The fifth value starts at byte 16 + 4 * 4 = 32. Its low byte is 5, which holds for a
  // little-endian integer; a float 5 would start with a zero byte.
  EXPECT_EQ(plain[16 + 4 * 4], 5);
  // A row whose asked symbol is null still gets its line, left empty, so the lines stay in step
  // with the rows.
  EXPECT_EQ(qextest::ReadFile(dir + "/a.ask"), "\n\n");

  std::unique_ptr<SensorType> s(MakeSensor("ABCDEFGHIJ"));
  // The data set receives a plain pointer; the sensor stays owned by s.
  set.SetSensors({s.get()});
  set.TrgOffsetBeg = -3;
  ASSERT_EQ(set.WriteTriggerFiles((dir + "/b").c_str(), 1, {{9}}, {nullptr}), 0);
  const std::string one = qextest::ReadFile(dir + "/b.trg");
  // With one sensor its name takes 8 bytes between the head and the values: 16 + 8 + 4 = 28.
  ASSERT_EQ(one.size(), 16u + 8 + 4);
  // Ten characters are cut to seven and a closing zero byte. The length 8 is given explicitly
  // because a string built from the literal alone would stop before that zero.
  EXPECT_EQ(one.substr(16, 8), std::string("ABCDEFG\0", 8));
  // The cast is needed where char is signed: there the byte 0xFD would read as -3 and not equal
  // 253.
  EXPECT_EQ(static_cast<unsigned char>(one[4]), 0xFDu);  // -3, little-endian
  EXPECT_EQ(set.GetFeatureCount(), 3);

  // A folder that does not exist: reported, nothing written.
  EXPECT_EQ(set.WriteTriggerFiles("/nonexistent/dir/c", 1, {}, {}), -1);
}

TEST(DataSet, MemoProgressWritesLinesUntilStopped) {
  QPlainTextEdit memo;
  MemoProgress progress(&memo);
  // Report returns the index of the line it wrote, counted from 0. After a stop it returns -1 and
  // writes nothing, which the memo text below confirms.
  EXPECT_EQ(progress.Report("first"), 0);
  EXPECT_EQ(progress.Report("second"), 1);
  progress.RequestStop();
  EXPECT_EQ(progress.Report("third"), -1);
  EXPECT_EQ(memo.toPlainText().toStdString(), "first\nsecond");
  // Without a memo there is nowhere to write, and the answer is the same -1 as after a stop.
  EXPECT_EQ(MemoProgress(nullptr).Report("x"), -1);
}

TEST(Validation, LoadEstimateAndOffsetLabel) {
  ValidationParams p;
  p.nCombinationK = 4;
  p.nIter = 2;
  p.nFolds = 5;
  p.bCombinationMode = true;
  ValidationLoad load = EstimateLoad(p, 8, 3);
  // Choosing 4 of 8 sensors gives 70 sets; 2 iterations of 5 folds train each set 10 times, so 700
  // trainings.
  EXPECT_EQ(load.trainings, 700);
  EXPECT_EQ(load.tests, 1680);
  p.bCombinationMode = false;
  // With combinations off there is a single set holding the whole selection, so the number of
  // sensors, 8 or 60, no longer changes the count.
  EXPECT_EQ(EstimateLoad(p, 8, 3).trainings, EstimateLoad(p, 60, 3).trainings);
  // 32 samples at 256 per second last 0.125 s. A rate of 0 leaves the number out instead of
  // dividing by it.
  EXPECT_EQ(OffsetIncrementText(32, 256), "125 ms.");
  EXPECT_EQ(OffsetIncrementText(32, 0), " ms.");
}

TEST(Validation, CancelRestoresEveryFieldAndCombinationsCheckSaving) {
  ValidationParams p;
  // Taken before the form sees the record, because the form edits p itself and not a copy.
  const ValidationParams before = p;
  {
    TFormValidate form(nullptr, &p, 8, 3, 256);
    form.udNumFolds->setValue(9);
    form.rgModeTest->setChecked(true);
    EXPECT_EQ(p.nFolds, 9);  // live edits reach the record at once
    EXPECT_EQ(form.lbOffsetIncrement->text().toStdString(), "125 ms.");
    form.CBCombinations->setChecked(true);
    // Switching combinations on also switches on the saving of the results. Switching them off
    // again does not undo that, as the second check shows.
    EXPECT_TRUE(form.CBValidationResults->isChecked());
    form.CBCombinations->setChecked(false);
    EXPECT_TRUE(form.CBValidationResults->isChecked());
    qextest::SaveShot(&form, "trainer_validate");
    form.reject();
  }
  // Compares the whole record, including the saving flag that was changed only as a side effect of
  // the combinations box.
  EXPECT_TRUE(p == before);
  {
    TFormValidate form(nullptr, &p, 8, 3, 256);
    form.udSWSteps->setValue(7);
    form.cbMemSave->setChecked(true);
    form.accept();
  }
  // Accept leaves the live edits in the record.
  EXPECT_EQ(p.nSWSteps, 7);
  EXPECT_TRUE(p.bSaveMemory);
}

TEST(ResultFiles, NamesSetsAndSafety) {
  // The recording's extension is dropped, then come "_-", the labels joined by "-", and the new
  // extension.
  EXPECT_EQ(AutoResultName("/data/subj1.qex", {"Left", "Right"}, ".txt"), "/data/subj1_-Left-Right.txt");
  // The matrix file takes the results file's name without its extension, then an index, the
  // classifier's text and the suffix. The characters ":" and "|" of that text become spaces.
  EXPECT_EQ(MatrixFileName("/data/subj1_-Left-Right.txt", 0, "SWLDA a:b|c", "_A.cm"),
            "/data/subj1_-Left-Right_0_SWLDA a b c_A.cm");
  // Labels and texts cannot lead out of the recording's folder.
  EXPECT_EQ(AutoResultName("/data/s.qex", {"../../etc/x"}, ".txt"), "/data/s_-.._.._etc_x.txt");
  EXPECT_EQ(MatrixFileName("/data/r.txt", 1, "../../x", "_M.cm"), "/data/r_1_.._.._x_M.cm");
  EXPECT_EQ(SafeNameComponent(".."), "_");
  // Long components are cut to 100 characters, which leaves room for the other parts of the name.
  EXPECT_EQ(SafeNameComponent(std::string(300, 'a')).size(), 100u);
  std::string drive = "C:\\a:b|c\nd";
  // Works on a full path in place: the colon of the drive and the backslash stay, while a later
  // colon, the bar and the line break become spaces.
  SanitizeFileName(drive);
  EXPECT_EQ(drive, "C:\\a b c d");

  // SensorSet holds plain pointers, so this vector keeps the sensors alive for the whole test.
  std::vector<std::unique_ptr<SensorType>> owned;
  SensorSet selected;
  for (const char* n : {"s0", "s1", "s2", "s3"}) {
    owned.emplace_back(MakeSensor(n));
    selected.push_back(owned.back().get());
  }
  ValidationParams p;
  std::list<SensorSet> sets;
  // Without combination mode the result is one set that contains the entire selection.
  EXPECT_EQ(GetListOfSensorsList(selected, p, sets), 1);
  EXPECT_EQ(sets.front().size(), 4u);
  p.bCombinationMode = true;
  p.nCombinationK = 2;
  // Emptied before the next call, so that the sets read below come from that call alone.
  sets.clear();
  ASSERT_EQ(GetListOfSensorsList(selected, p, sets), 6);
  std::vector<std::string> names;
  // With two sensors in a set, its first and last name spell the pair. The expected order runs
  // through the last position fastest: s0 with s1, s2, s3, then s1 with s2, s3.
  for (const auto& set : sets) names.push_back(set.front()->GetName() + set.back()->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"s0s1", "s0s2", "s0s3", "s1s2", "s1s3", "s2s3"}));
  p.nCombinationK = 4;
  sets.clear();
  // Taking 4 of 4 leaves a single choice, the upper end of the range.
  EXPECT_EQ(GetListOfSensorsList(selected, p, sets), 1);
}

TEST(ResultFiles, AppendedFilesAndTheirFailures) {
  const std::string dir = qextest::MakeTempDir("res");
  const std::string file = dir + "/c.txt";
  // A file that does not exist counts as having no line; the first append then creates it.
  EXPECT_FALSE(FileHasLine(file));
  ASSERT_TRUE(AppendToFile(file, "head"));
  // AppendToFile adds no line break of its own, so a record brings its break in front and the file
  // does not end in an empty line.
  ASSERT_TRUE(AppendToFile(file, "\nrow"));
  EXPECT_TRUE(FileHasLine(file));
  EXPECT_EQ(qextest::ReadFile(file), "head\nrow");

  qextest::BoxRecorder boxes;
  ResultFileReport report;
  std::list<Vx::ClassifierBase*> none;
  Vx::ClassifierResult r;
  WriteClassificationResults("/nonexistent/dir/c.txt", none, {}, r, nullptr, report);
  // The same report object is passed to both calls. It remembers the file that failed, so the
  // second failure raises no further box.
  WriteClassificationResults("/nonexistent/dir/c.txt", none, {}, r, nullptr, report);
  EXPECT_EQ(boxes.boxes.size(), 1u);  // once per file and run
  EXPECT_EQ(StreamNumber(0.25), "0.25");
  // Six significant digits, as a stream prints by default: 1234567 is rounded to 1.23457 and
  // switches to the exponent form.
  EXPECT_EQ(StreamNumber(1234567.0), "1.23457e+06");
}

// Gives each test a panel filled from freshly copied plug-ins. Keep feeds the panel invented
// results, so the tests need neither training nor a recording.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadClassifierBuilders(nullptr, panel.m_ClassifierBuilders, PluginFolder(false));
    for (Vx::ClassifierBuilder* b : panel.m_ClassifierBuilders)
      if (b->GetShortName() != "SWLDA") panel.AddClassifier(b->CreateInstance());
    ASSERT_FALSE(panel.m_Classifiers.empty());
  }
  // Stores a result in which A was asked and B scored highest, so it counts as wrong unless abst
  // is set. An abstention has no classified symbol, hence the null pointer. The result is stored
  // in the panel first and the panel's own copy is passed on for display.
  Vx::ClassifierResult& Keep(Vx::ClassifierBase* c, bool abst) {
    Vx::ClassifierResult r(c);
    r.asked = &a;
    r.classified = abst ? nullptr : &b;
    r.abstention = abst;
    r.scores = {{"A", 0.25}, {"B", 0.75}};
    panel.m_Results.push_back(r);
    panel.UpdateResults(panel.m_Results.back());
    return panel.m_Results.back();
  }
  ClassifierPanel panel{nullptr, false};
  Vx::TLogicalSymbol<std::string> a{"A"}, b{"B"};
};

TEST_F(PanelTest, SavedResultsListAndChartColours) {
  Vx::ClassifierBase* c = panel.m_Classifiers.front();
  Keep(c, false);
  // The information text spans lines; in the table it is one field.
  std::ostringstream info;
  c->GetInfo(info);
  // Makes the next check meaningful: had the text no line break, InfoField would have nothing to
  // replace.
  ASSERT_NE(info.str().find('\n'), std::string::npos);
  const std::string field = InfoField(c);
  EXPECT_EQ(field.find_first_of("\n\t"), std::string::npos);
  // One row per result after the titles. The two zeros are the abstention and correct columns,
  // followed by the score of each symbol under its name.
  EXPECT_EQ(panel.ResultsText(), "CLASSIFIER\tAsked\tClassified\tAbstention\tCorrect\tA\tB\n" + field +
                                     "\tA\tB\t0\t0\t0.25\t0.75");
  const std::string header = ClassificationHeader({c}, {"A", "B"});
  EXPECT_EQ(header, "Sensors\tAskedSS\tAskedLS\t" + field + "\tA\tB");
  ASSERT_EQ(panel.Bars().size(), 2u);
  // The colours hold red in the lowest byte and blue in the third: 0xFF is red, 0xFF0000 blue, and
  // 0xFFFF, red with green, yellow.
  EXPECT_EQ(panel.Bars()[0].colour, 0xFFu);      // asked, wrong: red
  EXPECT_EQ(panel.Bars()[1].colour, 0xFF0000u);  // others blue
  EXPECT_EQ(panel.lvResults->topLevelItem(0)->text(3).toStdString(), "Error");
  // The bars follow the latest result, so bar 0 changes colour, whereas the list keeps the old row
  // and gains a second one.
  Keep(c, true);
  EXPECT_EQ(panel.Bars()[0].colour, 0xFFFFu);  // abstention: yellow
  EXPECT_EQ(panel.lvResults->topLevelItem(1)->text(3).toStdString(), "Abst");

  const std::string dir = qextest::MakeTempDir("save");
  ASSERT_TRUE(panel.SaveResultsTo(dir + "/r.txt"));
  // The saved file is the same text as the table, byte for byte.
  EXPECT_EQ(qextest::ReadFile(dir + "/r.txt"), panel.ResultsText());
  EXPECT_FALSE(panel.SaveResultsTo("/nonexistent/dir/r.txt"));
}

TEST_F(PanelTest, FiguresClearAndRemoveTakesMatrixAndResultsAlong) {
  Vx::ClassifierBase* c = panel.m_Classifiers.front();
  panel.UpdateClassifiersResults();
  // Nothing has been tested yet, and a dash stands where a rate would need a division by zero.
  EXPECT_EQ(panel.lvClassifiers->topLevelItem(0)->text(2).toStdString(), "-");
  EXPECT_EQ(panel.lvClassifiers->topLevelItem(0)->text(5).toStdString(), "-");

  Keep(c, false);
  // The subscript alone creates an empty matrix for the classifier, which gives the removal below
  // something to take away.
  panel.m_ECMs[c];  // looked up
  ASSERT_EQ(panel.m_ECMs.count(c), 1u);
  // The remove button is enabled by the current row, so one has to be set before the click handler
  // is called.
  panel.lvClassifiers->setCurrentItem(panel.lvClassifiers->topLevelItem(0));
  EXPECT_TRUE(panel.BtnRemoveClassifier->isEnabled());
  qextest::SaveShot(&panel, "trainer_panel");
  panel.BtnRemoveClassifierClick();
  // The classifier's pointer is the key of its matrix and is also held by its results, so both
  // must go together with it.
  EXPECT_EQ(panel.m_ECMs.count(c), 0u);
  EXPECT_TRUE(panel.m_Results.empty());
  EXPECT_EQ(panel.lvResults->topLevelItemCount(), 0);
  EXPECT_EQ(panel.lvClassifiers->topLevelItemCount(), static_cast<int>(panel.m_Classifiers.size()));
}

TEST(MainForm, StartsWithoutRecordingAndCancelLeavesNone) {
  TFormDataLoader form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Classifier Manager");
  for (QPushButton* b : {form.BtnProcessors, form.BtnEvents, form.P300ClassButton, form.BCIButton})
    EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(form.lblVersion->alignment() & Qt::AlignRight);
  // A chooser that returns false stands for a cancelled dialog.
  form.Loader().SetChooser([](auto const&, auto const&, std::string&, int&) { return false; });
  form.Button1Click();
  EXPECT_EQ(form.Recording(), nullptr);
  EXPECT_FALSE(form.BCIButton->isEnabled());
  qextest::SaveShot(&form, "trainer_main");
}

// "Load File..." offers every recording first, each format's entry and all
// files; a recording picked under the first loads.
TEST(MainForm, LoadFileOffersEveryRecording) {
  const std::string path = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  TFormDataLoader form;
  form.show();
  qextest::OfferedFilters seen;
  // Registered before the click, which blocks until the open dialog has been answered.
  qextest::AnswerOpenDialog(seen, path);
  form.Button1->click();
  qextest::ExpectEveryRecordingOffered(seen);
  // The dialog was accepted with its first entry still selected, and the loader had to find the
  // format from the file itself.
  EXPECT_EQ(seen.selected, seen.entries.value(0));
  EXPECT_NE(form.Recording(), nullptr);
}

TEST(MainForm, RealRecordingLoadsAndItsWindowsOpen) {
  const std::string path = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  TFormDataLoader form;
  ChooseEdf(form, path);
  form.Button1Click();
  ASSERT_NE(form.Recording(), nullptr);
  EXPECT_EQ(form.ebFileIn->text().toStdString(), path);
  for (QPushButton* b : {form.BtnProcessors, form.BtnEvents, form.P300ClassButton, form.BCIButton})
    EXPECT_TRUE(b->isEnabled());
  qextest::SaveShot(&form, "trainer_main_loaded");

  // Without this flag the test would pass even if no dialog came up, because the checks inside the
  // handler would not run.
  bool shown = false;
  qextest::AnswerNextModal<QDialog>([&](QDialog* d) {
    shown = true;
    qextest::SaveShot(d, "trainer_processors");
    d->reject();
  });
  form.BtnProcessors->click();
  EXPECT_TRUE(shown);
  shown = false;
  qextest::AnswerNextModal<QDialog>([&](QDialog* d) {
    // Finding the panel inside the dialog proves that the right window opened.
    shown = d->findChild<ClassifierPanel*>() != nullptr;
    qextest::SaveShot(d, "trainer_classifiers");
    d->reject();
  });
  form.BCIButton->click();
  EXPECT_TRUE(shown);

  // A file that is refused is never named as if it were loaded, and leaves
  // the recording loaded before, and Learn, as they were; so does a cancel.
  FileInfo* loaded = form.Recording();
  const std::string dir = qextest::MakeTempDir("refused");
  // 600 bytes are more than the fixed 256-byte header of an EDF file, so this file is refused for
  // its content, and the next one for being empty.
  qextest::WriteFile(dir + "/junk.edf", std::string(600, 'x'));
  qextest::WriteFile(dir + "/empty.edf", "");
  for (std::string const& junk : {dir + "/junk.edf", dir + "/empty.edf"}) {
    ChooseEdf(form, junk);
    // Created anew for each file, so exactly one box is expected each time.
    qextest::BoxRecorder boxes;
    form.Button1Click();
    EXPECT_EQ(boxes.boxes.size(), 1u) << junk;
    EXPECT_EQ(form.Recording(), loaded) << junk;
    EXPECT_EQ(form.windowTitle().toStdString(), path) << junk;
    EXPECT_EQ(form.ebFileIn->text().toStdString(), path) << junk;
    for (QPushButton* b : {form.BtnProcessors, form.BtnEvents, form.P300ClassButton, form.BCIButton})
      EXPECT_TRUE(b->isEnabled()) << junk;
  }
  form.Loader().SetChooser([](auto const&, auto const&, std::string&, int&) { return false; });
  form.Button1Click();
  EXPECT_EQ(form.Recording(), loaded);
  EXPECT_TRUE(form.BCIButton->isEnabled());
}

// Escape pressed in the Classifier Manager, where the keyboard sends it (the
// file's box or a button that has the focus), leaves the program and its
// recording as they were; Close still ends it.
TEST(MainForm, EscapeKeepsTheRecordingLoaded) {
  const std::string path = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  TFormDataLoader form;
  form.show();
  ChooseEdf(form, path);
  form.Button1->click();
  ASSERT_NE(form.Recording(), nullptr);
  // A click gives the focus the way a user does, so the keys pressed below take their normal route
  // through the focused widget.
  ASSERT_TRUE(qextest::ClickToFocus(form.ebFileIn));
  // In the file's box, then on the button Tab leads to.
  for (int step = 0; step < 2; ++step) {
    if (step == 1) qextest::PressAtFocus(Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Adds the class of the focused widget to a failure message, which tells the two steps apart.
    SCOPED_TRACE(QApplication::focusWidget()->metaObject()->className());
    qextest::PressAtFocus(Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.Recording(), nullptr);
    EXPECT_TRUE(form.BCIButton->isEnabled());
  }
  form.BitBtn1->click();
  EXPECT_FALSE(form.isVisible());
  // Closing does what Escape must not do: it hides the form and releases the recording.
  EXPECT_EQ(form.Recording(), nullptr);
}

// "Processors...", the row of the gain-and-offset processor, "Edit...": a gain
// and an offset typed into the grid reach the traces of that sensor once the
// processor is checked and the list closed; Cancel keeps what was there.
TEST(MainForm, GainAndOffsetTypedInTheirEditorChangeTheTraces) {
  const std::string path = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  TFormDataLoader form;
  ChooseEdf(form, path);
  form.Button1Click();
  FileInfo* rec = form.Recording();
  ASSERT_NE(rec, nullptr);
  TraceInfoType* trace = rec->GetTIT();
  auto* adjust = dynamic_cast<ProcAdjustSensorsList*>(trace->GetProcessors().GetProcByName("Adjuster"));
  ASSERT_NE(adjust, nullptr);
  // At least two signals are needed, one to change and one to prove unchanged.
  ASSERT_GE(adjust->GetNumSignals(), 2u);
  // The grid offers the recording's own sensors: the time marker, the
  // average reference and the global field power are written after the
  // processors and would ignore a gain.
  std::list<SensorType const*> physical;
  trace->GetSignalsList(physical, Sensor::Physical);
  // Strictly fewer, so the recording does contain signals that are not physical sensors and the
  // grid has something to leave out.
  ASSERT_LT(physical.size(), adjust->GetNumSignals());
  // Reads the same 200 samples from the start on every call and copies them. The copies matter
  // because the next load writes into the sensors' own signals.
  auto load = [&] {
    trace->m_nViewStartSmpl = 0;
    trace->m_nViewLenSmpl = 200;
    EXPECT_EQ(rec->LoadData(), 0);
    std::vector<std::valarray<float>> samples;
    for (SensorType const* s : physical) samples.push_back(s->Signal());
    return samples;
  };
  const auto before = load();
  SensorType const* first = physical.front();

  // Types into the cell as a user does: the first key opens the cell's
  // editor, the others go to it, Enter stores the text.
  auto type = [](TGrid* grid, int row, int col, QString const& text) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(row, col).center());
    // The editor does not exist until this first key has opened it, so GetEditor is asked for only
    // from the second key on.
    QTest::keyClick(grid, text.at(0).toLatin1());
    QTest::keyClicks(grid->GetEditor(), text.mid(1));
    QTest::keyClick(grid->GetEditor(), Qt::Key_Return);
  };
  // Opens the processor list and, from inside it, the editor. Both dialogs are modal, so the
  // handlers are nested: the outer one registers the inner one before it clicks "Edit...". Once
  // the editor has closed, the outer handler checks the row and closes the list.
  auto edit = [&](std::function<void(TOWLAdjustSensorsForm*)> answer) {
    bool edited = false;
    qextest::AnswerNextModal<TFormProcessors>([&](TFormProcessors* list) {
      QTreeWidgetItem* row = nullptr;
      for (int i = 0; i < list->lvMonopolar->topLevelItemCount(); ++i)
        if (list->lvMonopolar->topLevelItem(i)->text(2) == "Adjust Gain and Offset")
          row = list->lvMonopolar->topLevelItem(i);
      if (!row) {
        ADD_FAILURE() << "no row of the gain-and-offset processor";
        // The list has to be closed here as well, or the click that opened it would not return.
        return list->reject();
      }
      row->setSelected(true);
      EXPECT_TRUE(list->BtnMonoEdit->isEnabled());
      qextest::AnswerNextModal<TOWLAdjustSensorsForm>([&](TOWLAdjustSensorsForm* d) {
        edited = true;
        answer(d);
        // A failed ASSERT in answer leaves only that function, with the editor still open and
        // blocking the list.
        if (d->isVisible()) d->reject();  // a failed check left it open
      });
      QTest::mouseClick(list->BtnMonoEdit, Qt::LeftButton);
      row->setCheckState(0, Qt::Checked);
      QTest::mouseClick(list->BitBtn1, Qt::LeftButton);
    });
    QTest::mouseClick(form.BtnProcessors, Qt::LeftButton);
    // Shows that the editor did open, and with it that the checks passed in were run.
    EXPECT_TRUE(edited);
  };

  edit([&](TOWLAdjustSensorsForm* d) {
    EXPECT_EQ(d->windowTitle(), "Adjust Sensors Gain and Offset");
    TGrid* grid = d->Grid();
    // Row 0 holds the titles, so sensor i stands in row i + 1.
    ASSERT_EQ(grid->GetRowCount(), static_cast<int>(physical.size()) + 1);
    EXPECT_STREQ(grid->GetCellTextPtr(0, 0), "Sensor");
    EXPECT_STREQ(grid->GetCellTextPtr(0, 1), "Gain");
    EXPECT_STREQ(grid->GetCellTextPtr(0, 2), "Offset");
    int r = 1;
    for (SensorType const* s : physical) EXPECT_EQ(grid->GetCellTextPtr(r++, 0), s->GetName());
    // "Sensor" is drawn in the corner above the names, as dark text on the
    // light button face.
    const QImage corner =
        grid->viewport()->grab(QRect(0, 0, grid->GetColWidth(0), grid->GetRowHeight(0))).toImage();
    // One pixel with a grey value under 100 is enough: the button face is light, so a dark pixel
    // must come from the text.
    bool text = false;
    for (int y = 0; y < corner.height(); ++y)
      for (int x = 0; x < corner.width(); ++x) text = text || qGray(corner.pixel(x, y)) < 100;
    EXPECT_TRUE(text);
    EXPECT_STREQ(grid->GetCellTextPtr(1, 1), "1.00000");
    EXPECT_STREQ(grid->GetCellTextPtr(1, 2), "0.00000");
    type(grid, 1, 1, "2");
    type(grid, 1, 2, "-3.5");
    EXPECT_TRUE(d->isVisible());  // Enter stores a cell; it does not close the dialog
    qextest::SaveShot(d, "trainer_adjust_sensors");
    // The buttons are found by object name: "1" accepts the values, and "2", used further down,
    // cancels.
    QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  EXPECT_TRUE(adjust->GetEnable());
  EXPECT_DOUBLE_EQ(adjust->m_mapSensors[first].GetGain(), 2.0);
  EXPECT_DOUBLE_EQ(adjust->m_mapSensors[first].GetOffset(), -3.5);
  const auto after = load();
  ASSERT_EQ(after.size(), before.size());
  // The gain is applied before the offset, so a sample of 10 becomes 10 * 2 - 3.5 = 16.5. The
  // expected value is worked out in float like the trace, which allows an exact comparison.
  for (size_t i = 0; i < before[0].size(); ++i) ASSERT_EQ(after[0][i], before[0][i] * 2.0f - 3.5f) << i;
  for (size_t s = 1; s < before.size(); ++s)
    EXPECT_TRUE((after[s] == before[s]).min()) << (*std::next(physical.begin(), s))->GetName();

  edit([&](TOWLAdjustSensorsForm* d) {
    // The editor opens with the values stored last time, not with the defaults.
    EXPECT_STREQ(d->Grid()->GetCellTextPtr(1, 1), "2.00000");
    type(d->Grid(), 1, 1, "9");
    QTest::mouseClick(d->findChild<QPushButton*>("2"), Qt::LeftButton);
  });
  // The list itself was closed as before, so it is the editor's Cancel alone that discards the 9.
  EXPECT_DOUBLE_EQ(adjust->m_mapSensors[first].GetGain(), 2.0);
}

TEST(MainForm, SecondFilterEntryUsesTheSecondReadableFormat) {
  WinPlatform platform;
  UserType user("", "", 40);
  toolkit::RecordingLoader loader(nullptr, &platform, &user);
  // Replaces the installed formats with three known ones. A and C share the bit 0x1 and can be
  // read; B has 0x2 alone and gets no number of its own in the open dialog.
  loader.SetFormatSource([](std::list<FileTypeDescr>& l) {
    l.emplace_back("A", "aaa", "a.qxd", 0x3, "Format A");
    l.emplace_back("B", "bbb", "b.qxd", 0x2, "Format B");
    l.emplace_back("C", "ccc", "c.qxd", 0x1, "Format C");
    return 3;
  });
  const std::string file = qextest::MakeTempDir("abc") + "/r.ccc";
  qextest::WriteFile(file, "x");
  loader.SetChooser([&](auto const&, auto const&, std::string& chosen, int& index) {
    chosen = file;
    // If B were counted, index 2 would mean B. The test expects C.
    index = 2;
    return true;
  });
  qextest::BoxRecorder boxes;  // no driver C is installed: the plug-in manager says so
  EXPECT_NE(loader.Load(), toolkit::RecordingLoader::Outcome::Loaded);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  // The entry the loader took: the second of those that read files.
  std::list<FileTypeDescr> formats;
  formats.emplace_back("A", "aaa", "a.qxd", 0x3, "Format A");
  formats.emplace_back("B", "bbb", "b.qxd", 0x2, "Format B");
  formats.emplace_back("C", "ccc", "c.qxd", 0x1, "Format C");
  std::map<int, FileTypeDescr const*> numbered;
  toolkit::BuildOpenFilter(formats, numbered);
  FileTypeDescr const* taken = toolkit::FormatForFile(numbered, 2, file);
  ASSERT_NE(taken, nullptr);
  EXPECT_STREQ(taken->GetName(), "C");
}

TEST(TrainingView, ShowsTheClassifiersTrainingInfo) {
  std::list<Vx::ClassifierBuilder*> builders;
  LoadClassifierBuilders(nullptr, builders, PluginFolder(false));
  // Declared before the view that is given the plain pointer, so the view is destroyed first.
  std::unique_ptr<Vx::ClassifierBase> c(builders.front()->CreateInstance());
  std::ostringstream expected;
  c->GetTrainingInfo(expected);
  TTViewTrainingForm view(nullptr, c.get());
  view.show();
  EXPECT_EQ(view.Memo1->toPlainText().toStdString(), expected.str());
  // A view without a classifier opens with an empty memo.
  TTViewTrainingForm empty(nullptr, nullptr);
  empty.show();
  EXPECT_TRUE(empty.Memo1->toPlainText().isEmpty());
}

TEST(PluginDiscovery, TwoSelectedRowsAddTwoClassifiersInRowOrder) {
  std::list<Vx::ClassifierBuilder*> builders;
  LoadClassifierBuilders(nullptr, builders, PluginFolder(false));
  std::list<Vx::ClassifierBase*> added;
  TFormSelectClassifier dialog(nullptr, &added, &builders, nullptr);
  // With several rows selected, accept adds one classifier for each, following the rows and not
  // the order of the builders. The data set may be null here.
  dialog.lvClassifierTypes->selectAll();
  dialog.accept();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(QString::fromStdString(added.front()->GetShortName()),
            dialog.lvClassifierTypes->topLevelItem(0)->text(0));
  EXPECT_EQ(QString::fromStdString(added.back()->GetShortName()),
            dialog.lvClassifierTypes->topLevelItem(1)->text(0));
  for (auto* c : added) delete c;
}

// The ERP form's score bars of a BCI2000 speller: twelve trigger types that
// differ only at their ends. Each bar is labelled by what tells it apart,
// whole, and the axis says what they share.
TEST(ErpScoreChart, LookAlikeTriggerNamesKeepTheirOwnLabels) {
  ClassifierPanel panel(nullptr, true);
  Vx::TLogicalSymbol<std::string> asked{"StimulusCode_03"};
  Vx::ClassifierResult r;
  r.asked = &asked;
  // The numbers are padded to two digits, "01" to "12", so the longest beginning the names share
  // is "StimulusCode_". The scores run from -0.4 to 0.7, which puts bars on both sides of zero.
  for (int k = 1; k <= 12; ++k)
    r.scores[QString("StimulusCode_%1").arg(k, 2, 10, QChar('0')).toStdString()] = 0.1 * k - 0.5;
  r.bestScore = 0.7;
  panel.resize(900, 640);
  // Shown at a fixed size and laid out before the check, because the room for the labels depends
  // on the width.
  panel.show();
  panel.UpdateChartResults(r);
  QApplication::processEvents();
  // value(0) yields null when there is no horizontal axis, and the cast yields null for another
  // kind of axis; the assertion catches both.
  auto* axis = qobject_cast<QBarCategoryAxis*>(panel.ScoreChart()->axes(Qt::Horizontal).value(0));
  ASSERT_NE(axis, nullptr);
  QStringList expected;
  for (int k = 1; k <= 12; ++k) expected << QString("%1").arg(k, 2, 10, QChar('0'));
  EXPECT_EQ(axis->categories(), expected);
  EXPECT_EQ(axis->titleText(), "StimulusCode_");
  // What the chart draws under the bars: every label whole.
  QStringList drawn;
  // The axis keeps the full category texts even where the chart shortens them on screen, so the
  // drawn text items are inspected as well.
  for (QGraphicsItem* item : panel.ScoreChart()->scene()->items())
    if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) drawn << text->toPlainText();
  for (const QString& label : expected) EXPECT_TRUE(drawn.contains(label)) << drawn.join(" ").toStdString();
  for (const QString& text : drawn) EXPECT_FALSE(text.contains("...")) << text.toStdString();
  qextest::SaveShot(&panel, "trainer_erp_score_bars");
}

TEST_F(PanelTest, ClearAllEcmKeepsNamesAndAlphabets) {
  Vx::ClassifierBase* c = panel.m_Classifiers.front();
  Vx::VxLogicalAlphabet lsa("L", new Vx::TLogicalSymbol<std::string>("?"),
                            new Vx::TLogicalSymbolCreator<std::string>());
  lsa.AddSymbol(new Vx::TLogicalSymbol<std::string>("A"));
  lsa.AddSymbol(new Vx::TLogicalSymbol<std::string>("B"));
  // A reference to the panel's own matrix, read again after the clearing. Clearing must therefore
  // reset the matrix where it is and not replace its entry.
  Vx::ConfusionMatrix& cm = panel.MatrixOf(c);
  cm.SetName("kept");
  cm.SetLSA(&lsa, false);
  EasyMat<int> counts;
  // Rows are the asked symbols. The third column lies beyond the two symbols of the alphabet: it
  // counts towards the total but is not a correct answer.
  counts.push_back({3, 1, 0});
  counts.push_back({0, 2, 2});
  ASSERT_TRUE(cm.SetMatrix(counts));
  panel.UpdateClassifiersResults();
  // Correct are 3 + 2 = 5 of 8 trials, that is 62.5 percent.
  EXPECT_EQ(panel.lvClassifiers->topLevelItem(0)->text(2).toStdString(), "62.5");
  panel.BitBtnClearECMClick();
  // The counts are gone while the name and the two symbols remain, so the matrix can be filled
  // again without being set up anew.
  EXPECT_EQ(cm.GetAskedCount(), 0);
  EXPECT_EQ(cm.GetName(), "kept");
  ASSERT_NE(cm.GetLSA(), nullptr);
  EXPECT_EQ(cm.GetLSA()->size(), 2u);
  EXPECT_EQ(panel.lvClassifiers->topLevelItem(0)->text(2).toStdString(), "-");
}

TEST(ResultFiles, ValidationAndClassificationRecords) {
  std::list<Vx::ClassifierBuilder*> builders;
  LoadClassifierBuilders(nullptr, builders, PluginFolder(false));
  std::list<Vx::ClassifierBase*> classifiers;
  for (auto* b : builders) classifiers.push_back(b->CreateInstance());
  std::unique_ptr<SensorType> fz(MakeSensor("Fz")), cz(MakeSensor("Cz"));
  const SensorSet sensors{fz.get(), cz.get()};
  const std::string dir = qextest::MakeTempDir("val");
  const std::string file = dir + "/subj_-L-R.txt";
  std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix> matrices;
  Vx::VxControlInterface control;
  ValidationContext context;
  context.control = &control;
  ResultFileReport report;
  WriteValidationResults(file, classifiers, sensors, matrices, context, report);
  const std::string text = qextest::ReadFile(file);
  const std::string first = classifiers.front()->GetShortName();
  // The record begins with its line break, so that it can be appended to a file whose last line is
  // open. Both sensors are listed with zeros, as no trials were run.
  EXPECT_EQ(text.rfind("\n" + first + "\t" + first + "\tFz\t0\t0\tCz\t0\t0\t0\t0\t0\t0\t", 0), 0u) << text;
  EXPECT_NE(text.back(), '\n');
  // One matrix file per classifier beside the results file.
  int matrixFiles = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().string().ends_with("_A.cm")) ++matrixFiles;
  EXPECT_EQ(matrixFiles, 2);

  Vx::TLogicalSymbol<std::string> a("A");
  const std::string cls = dir + "/c.txt";
  // The result of one trial is written in as many calls as there are classifiers, and together
  // they make up one line.
  for (Vx::ClassifierBase* c : classifiers) {
    Vx::ClassifierResult r(c);
    r.asked = &a;
    r.classified = &a;
    // The second classifier abstains although its classified symbol is set, which shows that the
    // flag decides.
    r.abstention = c != classifiers.front();
    r.scores = {{"A", 0.5}, {"B", 0.25}};
    WriteClassificationResults(cls, classifiers, sensors, r, nullptr, report);
  }
  // The first call starts the line with the sensors and the asked symbol, then adds its own answer
  // and scores. The second call adds just its answer, "?" for the abstention, and its scores.
  EXPECT_EQ(qextest::ReadFile(cls), "\nFz--Cz-\t\tA\tA\t0.5\t0.25\t?\t0.5\t0.25");
  // No write failed, so no file has been noted.
  EXPECT_TRUE(report.Reported().empty());
  for (auto* c : classifiers) delete c;
}

// "QexTrainer FILE", started in the file's folder: the recording loads as
// "Load File..." loads the file chosen in its dialog, a BCI2000 run with its
// input form asked first, and a name that is not there is told as the button
// tells an unreadable file, leaving no recording.
TEST(MainForm, ARecordingNamedOnTheCommandLineLoadsAsLoadFileLoadsIt) {
  const std::string edf = qextest::RealRecordingPath("edf/test_generator.edf");
  const std::string dat = qextest::RealRecordingPath("bci2000/TestData.dat");
  QEX_SKIP_OR_FAIL_WITHOUT(edf);
  QEX_SKIP_OR_FAIL_WITHOUT(dat);
  // Resolved to its real path, because the temporary folder may be reached through a link and the
  // form's full path is compared with this one.
  const std::string dir = fs::canonical(qextest::MakeTempDir("args")).string();
  fs::copy_file(edf, dir + "/rec.edf");
  fs::copy_file(dat, dir + "/run.dat");
  {
    // The bare name has to be found relative to the start folder, and the form then shows it as a
    // full path.
    const auto started = qextest::StartWith<TFormDataLoader>({"rec.edf"}, dir);
    TFormDataLoader& form = *started;
    ASSERT_NE(form.Recording(), nullptr);
    EXPECT_EQ(form.ebFileIn->text().toStdString(), dir + "/rec.edf");
    EXPECT_TRUE(form.BCIButton->isEnabled());
  }
  {
    qextest::InteractiveScope interactive;
    bool asked = false;
    // Registered before the start, since the input form comes up while the program is still
    // loading the file.
    qextest::AnswerBci2000Questions("", [&asked](QDialog* d) {
      asked = d->windowTitle() == "BCI2K Input";
      qextest::PressBci2000InputOk(d);
    });
    const auto started = qextest::StartWith<TFormDataLoader>({"run.dat"}, dir);
    TFormDataLoader& form = *started;
    EXPECT_TRUE(asked);
    ASSERT_NE(form.Recording(), nullptr);
    EXPECT_EQ(form.ebFileIn->text().toStdString(), dir + "/run.dat");
  }
  // Created after the two good starts, so it counts only the box of the missing file.
  qextest::BoxRecorder boxes;
  const auto started = qextest::StartWith<TFormDataLoader>({"gone.edf"}, dir);
  TFormDataLoader& form = *started;
  EXPECT_EQ(form.Recording(), nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Unable to access the file:");
  EXPECT_EQ(boxes.boxes[0].text, dir + "/gone.edf\nNo such file or directory");
  EXPECT_FALSE(form.BCIButton->isEnabled());
}
