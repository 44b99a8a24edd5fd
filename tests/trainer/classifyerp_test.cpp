// The P300 classification form: set-up from the encoder, settings, the
// selection check, training and testing with the classifier plug-ins, and
// the data-set export's names.
#include "trainer/erpforms/classifyerp.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "csp_road.h"
#include "erp_fixture.h"
#include "formats_edf/edf_fixture.h"
#include "platform/os/folders.h"
#include "spellerkit/confusionmatform.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/filepath.h"
#include "syscore/user.h"
#include "tracecore/recording/xmlside.h"
#include "trainer/classifierpanel.h"
#include "trainer/dataloader.h"
#include "trainer/validateform.h"

using namespace erpfixture;
namespace fs = std::filesystem;

namespace {

// The numpy reference's recording with an "Artefact" and a "calibration" stretch.
qextest::SyntheticSpec FormSpec(int sensors = 2, bool rowOnly = false) {
  qextest::SyntheticSpec spec = P300Spec(sensors, rowOnly);
  spec.events.push_back(State("Artefact", 7000, 7100));
  spec.events.push_back(State("calibration", 7200, 7300));
  return spec;
}

struct Fixture {
  explicit Fixture(std::string const& name = "s01.syn", int sensors = 2, bool rowOnly = false)
      : dir(qextest::MakeTempDir("erpform")) {
    rec = std::make_unique<qextest::SyntheticRecording>(FormSpec(sensors, rowOnly));
    EXPECT_EQ(rec->Open(dir + "/" + name), 0);
    rec->GetEvMgr()->SetEventsSR(rec->GetSR());
  }
  std::string dir;
  std::unique_ptr<qextest::SyntheticRecording> rec;
};

QStringList Labels(QTreeWidget* list, bool selectedOnly) {
  QStringList out;
  for (int r = 0; r < list->topLevelItemCount(); ++r)
    if (!selectedOnly || list->topLevelItem(r)->isSelected()) out << list->topLevelItem(r)->text(0);
  return out;
}

void UseEncoder(TFormClassifyErp& form, std::unique_ptr<Vx::TEncoder> encoder) {
  form.m_Encoders.push_back(std::move(encoder));
  form.FillEncoders();
}

// Ticks every iteration, as a user does after choosing an encoder.
void UseAllIterations(TFormClassifyErp& form) {
  form.SetAskedAndTriggers();
  form.UpdateIterationsLV();
  for (int r = 0; r < form.lvIterations->topLevelItemCount(); ++r)
    form.lvIterations->topLevelItem(r)->setCheckState(0, Qt::Checked);
}

void AddClassifier(TFormClassifyErp& form, char const* shortName) {
  for (Vx::ClassifierBuilder* b : form.panel->m_ClassifierBuilders)
    if (b->GetShortName() == shortName) form.panel->AddClassifier(b->CreateInstance());
  // As the classifier dialog's OK does: the rows and the buttons follow.
  form.UpdateControls();
}

// The speller's encoder, the stepwise discriminant, one iteration a decision, every iteration
// ticked: a form ready to train.
void UseSpellerWithSwlda(TFormClassifyErp& form) {
  UseEncoder(form, Speller());
  AddClassifier(form, "SWLDA");
  form.m_Validation.nIterToUse = 1;
  UseAllIterations(form);
}

// The speller encoder as an ".enc" file, as a user keeps it beside recordings
// that store none (every BCI2000 file).
std::string SpellerFile(std::string const& dir) {
  const std::string path = dir + "/speller.enc";
  EXPECT_TRUE(Speller()->Write(path.c_str()));
  return path;
}

// The encoder's "Load..." with the file chosen in its dialog.
void LoadEncoderFile(TFormClassifyErp& form, std::string const& path) {
  qextest::ClickAndChoose(form.BitBtnEncoderLoad, path);
}

// Answers the data-set save dialog, which opens once the data are prepared.
void AnswerSaveDialog(std::function<void(QFileDialog*)> answer) {
  qextest::AnswerLater<QFileDialog>(std::move(answer), 1500);
}

}  // namespace

TEST(ClassifyErp, OpensOnTheEncodersTypesAndDiscardLists) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  EXPECT_EQ(form.windowTitle(), "Classify / Export Data");
  EXPECT_EQ(form.lvAsked->topLevelItemCount(), 0);  // no encoder yet
  EXPECT_FALSE(form.BitBtnEncoderView->isEnabled());
  UseEncoder(form, Speller());
  EXPECT_EQ(form.m_Encoder, form.m_Encoders.front().get());
  EXPECT_EQ(Labels(form.lvAsked, true), QStringList({"A", "H", "L"}));
  EXPECT_EQ(form.lvTriggers->topLevelItemCount(), 12);
  EXPECT_EQ(form.leSpots->text(), "12");
  EXPECT_TRUE(form.BitBtnEncoderView->isEnabled());
  EXPECT_EQ(Labels(form.lvChannels, true), QStringList({"Cz", "Pz"}));
  EXPECT_EQ(Labels(form.lvRejectTrainingQuick, true), QStringList({"Artefact"}));
  EXPECT_EQ(Labels(form.lvRejectTestingQuick, true), QStringList({"Artefact"}));
  EXPECT_TRUE(Labels(form.lvRejectTrainingAll, false).contains("calibration"));
  EXPECT_TRUE(Labels(form.lvRejectTestingAll, false).contains("calibration"));
  EXPECT_TRUE(Labels(form.lvRejectTestingAll, true).isEmpty());
  // Each discard list says what it holds.
  for (QTreeWidget* list : {form.lvRejectTrainingQuick, form.lvRejectTrainingAll, form.lvRejectTestingQuick,
                            form.lvRejectTestingAll}) {
    QString caption;
    for (QLabel* label : form.findChildren<QLabel*>())
      if (label->buddy() == list) caption = label->text();
    const bool quick = list == form.lvRejectTrainingQuick || list == form.lvRejectTestingQuick;
    EXPECT_EQ(caption, quick ? "Usual discards, preselected" : "Other events");
    EXPECT_TRUE(list->toolTip().contains("selected events")) << list->toolTip().toStdString();
  }

  // Iterations: 4 for every trial.
  form.SetAskedAndTriggers();
  form.UpdateIterationsLV();
  EXPECT_EQ(form.lvIterations->topLevelItemCount(), 4);

  // With nothing usable every check fails: the last message stays.
  TFormClassifyErp bare(nullptr, nullptr, f.rec.get());
  bare.lvChannels->clearSelection();
  std::string message;
  EXPECT_EQ(bare.CheckValidSelection(message), -10);
  EXPECT_EQ(message, "Cannot classify: have you loaded at least one classifier?");
  UseEncoder(bare, Speller());
  AddClassifier(bare, "Null");
  bare.lvChannels->selectAll();
  bare.lvTriggers->clearSelection();
  EXPECT_EQ(bare.CheckValidSelection(message), -10);
  EXPECT_EQ(message, "Invalid Triggers Selection");
  bare.BitBtnManualTrainClick();
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().caption, "Error");
}

// The form's columns scroll as one body (the third in its own area too): a wheel turned over a
// box without the focus goes to the scrolling and leaves the box's value; a box clicked first
// takes the wheel.
TEST(ClassifyErp, WheelOverABoxLeavesItsValueUntilTheBoxIsClicked) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  form.show();
  QApplication::processEvents();
  for (QSpinBox* box : {form.udBegin, form.udEnd, form.udDecimation}) {
    SCOPED_TRACE(box->objectName().toStdString() + " " + std::to_string(box->maximum()));
    ASSERT_GT(box->maximum(), box->minimum());
    box->setValue(box->minimum() + 1);
    const int value = box->value();
    qextest::TurnWheelOver(box);
    EXPECT_EQ(box->value(), value);
    EXPECT_FALSE(box->hasFocus());
    ASSERT_TRUE(qextest::ClickToFocus(box));
    qextest::TurnWheelOver(box);
    EXPECT_EQ(box->value(), value - box->singleStep());
  }
}

TEST(ClassifyErp, SymbolAndDiscardListsShowTheirWholeHeadings) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  form.show();
  QApplication::processEvents();
  for (QTreeWidget* list : {form.lvAsked, form.lvTriggers, form.lvRejectTrainingQuick,
                            form.lvRejectTrainingAll, form.lvRejectTestingQuick, form.lvRejectTestingAll}) {
    QHeaderView* header = list->header();
    int total = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
      EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
          << list->headerItem()->text(c).toStdString();
      total += header->sectionSize(c);
    }
    EXPECT_LE(total, list->viewport()->width()) << list->headerItem()->text(0).toStdString();
  }
  // The classifier panel beside them keeps a quarter of the form.
  EXPECT_GE(form.findChild<ClassifierPanel*>()->width() * 4, form.width());
}

TEST(ClassifyErp, SettingsInMillisecondsAndDecimation) {
  Fixture f;
  const std::string profile = qextest::MakeTempDir("erpprofile");
  UserType user(profile.c_str(), "", 0);
  user.PutInt("TFormClassifyErp", "udBegin_ms", 100);
  user.PutInt("TFormClassifyErp", "udEnd_ms", 793);
  user.PutInt("TFormClassifyErp", "udDecimation", 12);
  user.PutInt("TFormClassifyErp::Validation", "nIterToUse", 3);
  {
    TFormClassifyErp form(nullptr, &user, f.rec.get());
    form.show();
    EXPECT_EQ(form.udBegin->value(), 26);  // 25.6 to the nearest sample
    EXPECT_EQ(form.udEnd->value(), 203);
    EXPECT_EQ(form.m_Validation.nIterToUse, 3);
    // Loaded once: an edit made meanwhile survives a second showing.
    form.m_Validation.nFolds = 9;
    form.hide();
    form.show();
    EXPECT_EQ(form.m_Validation.nFolds, 9);
    form.udBegin->setValue(0);
    ErpDataSetInfo set;
    form.FillDataSetParams(set);
    EXPECT_EQ(set.Decimation, 12);
    form.rgWindowMode->button(1)->click();
    form.FillDataSetParams(set);
    EXPECT_EQ(set.Decimation, 16);  // 203 / 12 windows
    form.rgWindowMode->button(0)->click();
    form.udBegin->setValue(26);
    form.SaveSettings();
  }
  EXPECT_EQ(user.GetInt("TFormClassifyErp", "udBegin_ms", 0), 102);
  EXPECT_EQ(user.GetInt("TFormClassifyErp::Validation", "nFolds", 0), 9);
}

TEST(ClassifyErp, TrainsTestsAndWritesMatrices) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  UseEncoder(form, Speller());
  AddClassifier(form, "SWLDA");
  ASSERT_EQ(form.panel->m_Classifiers.size(), 1u);
  form.udBegin->setValue(0);
  form.udEnd->setValue(203);
  form.udDecimation->setValue(12);
  form.m_Validation.nIterToUse = 1;
  form.m_Validation.bSaveValidationECMs = true;
  UseAllIterations(form);
  form.BitBtnManualTrainClick();
  EXPECT_TRUE(form.m_DataSet.Trained);
  EXPECT_EQ(form.m_DataSet.nowAverages.GetRowCount(), 3 * 4 * 12);
  EXPECT_TRUE(form.BitBtnManualTest->isEnabled());
  EXPECT_TRUE(form.panel->Memo1->toPlainText().contains("Elapsed time: "));
  EXPECT_FALSE(form.panel->Memo1->toPlainText().contains("Training failed"));

  form.BitBtnManualTestClick();
  // One result per trial and iteration; the planted response makes them right.
  ASSERT_EQ(form.panel->m_Results.size(), 12u);
  // Either symbol of the trial's codeword is a target flash: results come
  // trial by trial ("A", "H", "L"), four each.
  int targets = 0, k = 0;
  for (Vx::ClassifierResult const& r : form.panel->m_Results) {
    const char trial = "AHL"[k++ / 4];
    targets += r.classified && IsTarget(std::string(1, trial), r.classified->GetText());
  }
  EXPECT_GE(targets, 11);
  EXPECT_FALSE(form.BitBtnManualTest->isEnabled());  // train again first
  int files = 0;
  for (auto const& e : fs::directory_iterator(f.dir)) files += e.path().string().ends_with("_M.cm");
  EXPECT_EQ(files, 1);
  qextest::SaveShot(&form, "trainer_classify_erp");
}

TEST(ClassifyErp, ClassifyOneGroupsAndTies) {
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  UseEncoder(form, Speller());
  AddClassifier(form, "Null");
  ASSERT_EQ(form.panel->m_Classifiers.size(), 1u);
  Vx::ClassifierBase* null = form.panel->m_Classifiers.front();
  form.m_Validation.nIterToUse = 0;
  UseAllIterations(form);
  for (int i = 0; i < 4; ++i) form.m_DataSet.SetIterationEnabled(i, true);
  ASSERT_EQ(form.PrepareDataManual(true, nullptr), 0);
  AskedTrgList::EventList asked;
  form.m_DataSet.GetAskedTrgList().GetAsked(asked);
  std::list<Vx::ClassifierResult> results;
  ASSERT_EQ(form.ClassifyOne(form.m_DataSet, asked.front(), null, results), 0);
  ASSERT_EQ(results.size(), 1u);  // all iterations form one group
  // Every score ties at 0: the last flash of the trial's rows wins.
  std::string last;
  for (FlashRecord const& r : form.m_DataSet.nowAverages.records)
    if (r.asked == asked.front()) last = r.trigger->GetName();
  ASSERT_NE(results.front().classified, nullptr);
  EXPECT_EQ(results.front().classified->GetText(), last);
  EXPECT_EQ(results.front().asked->GetText(), "1");  // "A" is coded 1 7

  ErpDataSetInfo empty;
  EXPECT_EQ(form.ClassifyOne(empty, asked.front(), null, results), -15);
}

TEST(ClassifyErp, ExportNamesStayInsideTheRecordingsFolder) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  struct Case {
    char const* encoder;
    int begin, end, decimation, reduction, iter;
    char const* tag;
  };
  const Case cases[] = {
      {"P300", 0, 200, 12, 0, 1, "_P300_b0e781_DecM12_Iter01"},
      {"P300", 0, 200, 12, 0, 7, "_P300_b0e781_DecM12_Iter07"},
      {"P300", 0, 200, 12, 0, 123, "_P300_b0e781_DecM12_Iter123"},
      {"P300", -26, 200, 1, 0, 0, "_P300_b-102e781"},
      {"P300", 0, 200, 12, 1, 0, "_P300_b0e781_Dec12"},
      {nullptr, 0, 200, 1, 0, 0, "__b0e781"},
      {"../up/x", 0, 200, 1, 0, 0, "_.._up_x_b0e781"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.tag);
    form.m_Encoders.clear();
    form.m_Encoder = nullptr;
    if (c.encoder) {
      // The name as a recording or an ".enc" file may carry it.
      form.m_Encoders.push_back(std::make_unique<Vx::TEncoder>(c.encoder));
      form.m_Encoder = form.m_Encoders.back().get();
    }
    form.udBegin->setValue(c.begin);
    form.udEnd->setValue(c.end);
    form.udDecimation->setValue(c.decimation);
    form.rgReductionMode->button(c.reduction)->click();
    form.m_Validation.nIterToUse = c.iter;
    form.FillDataSetParams(form.m_DataSet);
    form.m_DataSet.SetSR(256);
    EXPECT_EQ(form.ExportTag(), c.tag);
    form.m_Validation.bByFolder = true;
    EXPECT_EQ(form.ProposedExportPath(2), f.dir + "/" + c.tag + "/s01.arff");
    EXPECT_FALSE(fs::exists(f.dir + "/" + c.tag));  // made only once the user confirms
    form.m_Validation.bByFolder = false;
    EXPECT_EQ(form.ProposedExportPath(3), f.dir + "/s01" + c.tag + ".txt");
  }
}

TEST(ClassifyErp, SaveDatasetWritesWhereTheDialogProposes) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  LoadEncoderFile(form, SpellerFile(f.dir));
  AddClassifier(form, "Null");
  form.CBSaveDataSet->setChecked(true);
  const std::string folder = f.dir + "/_Speller_b0e793_DecM12_Iter01";
  const std::string proposed = folder + "/s01.arff";
  ASSERT_EQ(form.ProposedExportPath(2), proposed);
  ASSERT_FALSE(fs::exists(folder));

  // Accepted as proposed: the file lands inside the recording's folder.
  std::string shownFolder, shownName;
  AnswerSaveDialog([&](QFileDialog* d) {
    shownFolder = d->directory().absolutePath().toStdString();
    shownName = d->selectedFiles().value(0).toStdString();
    static_cast<QDialog*>(d)->accept();
  });
  form.BitBtnManualTrain->click();
  EXPECT_EQ(shownFolder, fs::path(folder).lexically_normal().string());
  EXPECT_EQ(shownName, fs::path(proposed).lexically_normal().string());
  ASSERT_TRUE(fs::exists(proposed));
  EXPECT_EQ(qextest::ReadFile(proposed).rfind("@Relation", 0), 0u);
  const std::string rodi = QexAppFolder("Rodi").GetFolder();
  if (fs::exists(rodi)) {
    for (auto const& e : fs::recursive_directory_iterator(rodi)) {
      EXPECT_NE(e.path().filename(), "s01.arff") << e.path();
    }
  }

  // A cancel, or the binary choice that writes nothing, leaves no empty folder.
  fs::remove_all(folder);
  AnswerSaveDialog([](QFileDialog* d) { static_cast<QDialog*>(d)->reject(); });
  form.BitBtnManualTrain->click();
  EXPECT_FALSE(fs::exists(folder));
  AnswerSaveDialog([](QFileDialog* d) {
    d->selectNameFilter("Binary File (*.bin)");
    static_cast<QDialog*>(d)->accept();
  });
  form.BitBtnManualTrain->click();
  EXPECT_FALSE(fs::exists(folder));
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_NE(boxes.boxes.back().text.find("not written"), std::string::npos);
}

TEST(ClassifyErpValidation, FoldsAreDrawnPerTrial) {
  EXPECT_EQ(TFormClassifyErp::FoldTemplate(10, 2), std::vector<int>({0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(TFormClassifyErp::FoldTemplate(3, 2), std::vector<int>({0, 0, 1}));

  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  UseEncoder(form, Speller());
  AddClassifier(form, "Null");
  form.rbAutomatic->click();
  EXPECT_TRUE(form.BtnAutoTrainTest->isEnabled());
  EXPECT_FALSE(form.BitBtnManualTrain->isEnabled());
  form.m_Validation.nIterToUse = 0;
  form.m_Validation.nFolds = 3;
  form.m_Validation.bRnd = false;
  form.m_Validation.m_enAutoMode = 1;  // one fold tested, the others trained
  UseAllIterations(form);
  form.BtnAutoTrainTestClick();
  // Each trial is tested once, as one group: three results.
  EXPECT_EQ(form.panel->m_Results.size(), 3u);
  std::map<XSingleEvent*, std::set<int>> folds;
  for (FlashRecord const& r : form.m_DataSet.allAverages.records) folds[r.asked].insert(r.fold);
  ASSERT_EQ(folds.size(), 3u);
  std::set<int> used;
  for (auto const& entry : folds) {
    EXPECT_EQ(entry.second.size(), 1u);
    used.insert(*entry.second.begin());
  }
  EXPECT_EQ(used, std::set<int>({0, 1, 2}));

  // Random folds repeat from run to run.
  form.m_Validation.bRnd = true;
  form.m_Validation.nIter = 1;
  form.m_Validation.nFolds = 2;
  form.BtnAutoTrainTestClick();
  std::vector<int> first;
  for (FlashRecord const& r : form.m_DataSet.allAverages.records) first.push_back(r.fold);
  form.BtnAutoTrainTestClick();
  std::vector<int> second;
  for (FlashRecord const& r : form.m_DataSet.allAverages.records) second.push_back(r.fold);
  EXPECT_EQ(first, second);
}

TEST(ClassifyErpValidation, SlidingWindowsAndSensorSetsWriteTheirFiles) {
  qextest::BoxRecorder boxes;
  Fixture f("s01.syn", 6);
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  UseEncoder(form, Speller());
  AddClassifier(form, "Null");
  std::list<SensorType const*> sensors;  // the recorded EEG sensors, not the computed ones
  ASSERT_EQ(form.GetSelectedSensors(sensors), 6);
  form.rbAutomatic->click();
  form.udBegin->setValue(0);
  form.udEnd->setValue(203);
  form.udDecimation->setValue(12);
  ValidationParams& v = form.m_Validation;
  v.nIterToUse = 0;
  v.nFolds = 2;
  v.bRnd = false;
  v.bSaveValidation = true;
  v.nSWSteps = 3;
  v.nSWOffsetInc = 32;
  v.bCombinationMode = true;
  v.nCombinationK = 4;
  UseAllIterations(form);
  form.BtnAutoTrainTestClick();
  // Windows 0..203, 32..235 and 64..267 samples: one file each.
  for (char const* window : {"_0-793-", "_125-918-", "_250-1043-"}) {
    std::string found;
    for (auto const& e : fs::directory_iterator(f.dir))
      if (e.path().filename().string().find(window) != std::string::npos &&
          e.path().string().ends_with("_V.txt"))
        found = e.path().string();
    ASSERT_FALSE(found.empty()) << window;
    const std::string text = qextest::ReadFile(found);
    const std::string header = text.substr(0, text.find('\n'));
    int groups = 0;
    for (std::size_t at = header.find("\tSensor\tX\tY"); at != std::string::npos;
         at = header.find("\tSensor\tX\tY", at + 1))
      ++groups;
    EXPECT_EQ(groups, 4);
    // 15 sets of 4 of the 6 sensors, one row each for the one classifier.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16) << window;
  }
  // The matrix dumps sit beside the validation files.
  EXPECT_TRUE(fs::equivalent(form.lastDumpFolder, f.dir));
  EXPECT_TRUE(fs::exists(f.dir + "/m_FSNowDecAvg_Test_X.txt"));
}

TEST(ClassifyErp, TrainsWithAnEncoderLoadedFromAFile) {
  qextest::BoxRecorder boxes;
  Fixture f;  // its header stores no encoder
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  ASSERT_TRUE(form.m_Encoders.empty());
  LoadEncoderFile(form, SpellerFile(f.dir));
  EXPECT_EQ(form.cblEncoder->currentText(), "Speller");  // the name the file gives
  EXPECT_EQ(Labels(form.lvAsked, true), QStringList({"A", "H", "L"}));
  // The iterations of the trials, every one ticked, as with a stored encoder.
  ASSERT_EQ(form.lvIterations->topLevelItemCount(), 4);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(form.lvIterations->topLevelItem(r)->text(1), "3");
    EXPECT_EQ(form.lvIterations->topLevelItem(r)->checkState(0), Qt::Checked);
  }
  AddClassifier(form, "SWLDA");
  form.BitBtnManualTrain->click();
  const QString memo = form.panel->Memo1->toPlainText();
  EXPECT_FALSE(memo.contains("Cannot prepare the data")) << memo.toStdString();
  EXPECT_TRUE(form.m_DataSet.Trained);
  EXPECT_EQ(form.m_DataSet.nowAverages.GetRowCount(), 3 * 4 * 12);
  EXPECT_TRUE(form.BitBtnManualTest->isEnabled());
}

// A file that is no encoder, picked under "All Files" or named ".enc", is
// refused in words and the encoder in use keeps its asked and trigger lists.
TEST(ClassifyErp, EncoderLoadRefusesWhatIsNoEncoderAndKeepsTheOneInUse) {
  struct Case {
    char const* file;
    char const* bytes;
    char const* said;
  };
  const Case cases[] = {
      {"note.txt", "just one line of text\n", "It is not an encoder file"},
      {"s01.dat", "BCI2000V= 1.1 HeaderLen= 420 SourceCh= 2\r\n", "It is not an encoder file"},
      {"bare.enc", "<encoder name=\"Bare\" algorithm=\"\"/>", "It holds no symbols"},
  };
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  LoadEncoderFile(form, SpellerFile(f.dir));
  ASSERT_EQ(form.cblEncoder->currentText(), "Speller");
  for (Case const& c : cases) {
    const std::string path = f.dir + "/" + c.file;
    qextest::WriteFile(path, c.bytes);
    qextest::BoxRecorder boxes;
    qextest::AnswerLater<QFileDialog>([path](QFileDialog* d) {
      if (!path.ends_with(".enc")) d->selectNameFilter("All Files (*)");
      qextest::SelectFile(d, path);
      static_cast<QDialog*>(d)->accept();
    });
    form.BitBtnEncoderLoad->click();
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.file;
    const std::string text = boxes.boxes[0].text;
    EXPECT_NE(text.find(fs::path(path).lexically_normal().string()), std::string::npos) << text;
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    EXPECT_NE(text.find("The encoder \"Speller\" stays in use."), std::string::npos) << text;
    EXPECT_EQ(form.m_Encoders.size(), 1u) << c.file;
    EXPECT_EQ(form.cblEncoder->count(), 1) << c.file;
    EXPECT_EQ(form.cblEncoder->currentText(), "Speller") << c.file;
    EXPECT_EQ(Labels(form.lvAsked, true), QStringList({"A", "H", "L"})) << c.file;
    EXPECT_EQ(form.lvTriggers->topLevelItemCount(), 12) << c.file;
  }
}

TEST(ClassifyErp, WithoutAskedSymbolsTheFormSaysWhereTheyComeFrom) {
  // A speller recording without the asked symbols' states has the flashes
  // but nothing to group them by: a BCI2000 file opened with no encoder
  // chosen, or a BCI competition file, whose stimulus tables give none. The
  // advice fits the file the recording was read from.
  struct Case {
    char const* file;
    std::string bytes;
    char const* said;
  };
  const Case cases[] = {
      {"s01.dat", "BCI2000V= 1.1 HeaderLen= 420 SourceCh= 2\r\n", "open it again and choose the encoder"},
      {"s01.dat", "12.5 13.0 -4.25\n11.0 12.0 -3.5\n", "mark the stretch of each asked symbol"},
  };
  for (Case const& c : cases) {
    qextest::SyntheticSpec spec = FormSpec();
    std::erase_if(spec.events, [](qextest::SyntheticEvent const& e) {
      return e.cls == Event::Class::State && (e.label == "A" || e.label == "H" || e.label == "L");
    });
    const std::string dir = qextest::MakeTempDir("noasked");
    qextest::WriteFile(dir + "/" + c.file, c.bytes);
    qextest::SyntheticRecording rec(spec);
    ASSERT_EQ(rec.Open(dir + "/" + c.file), 0);
    rec.GetEvMgr()->SetEventsSR(rec.GetSR());
    qextest::BoxRecorder boxes;
    TFormClassifyErp form(nullptr, nullptr, &rec);
    // The encoder comes later, in the form.
    UseEncoder(form, Speller());
    AddClassifier(form, "Null");
    EXPECT_EQ(form.lvAsked->topLevelItemCount(), 0);
    ASSERT_TRUE(form.BitBtnManualTrain->isEnabled());
    form.BitBtnManualTrain->click();
    ASSERT_FALSE(boxes.boxes.empty());
    const std::string text = boxes.boxes.back().text;
    EXPECT_NE(text.find("no state event of the encoder's asked symbols"), std::string::npos) << text;
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    const bool bci2000 = c.bytes.starts_with("BCI2000V=");
    EXPECT_EQ(text.find("BCI2K Input") != std::string::npos, bci2000) << text;
    EXPECT_FALSE(form.m_DataSet.Trained);
  }
}

TEST(ClassifyErp, EncodersStoredWithTheRecording) {
  Fixture f;
  ZizoderezHelper* helper = f.rec->GetHelper();
  ASSERT_NE(helper, nullptr);
  pugi::xml_document doc;
  for (char const* name : {"", "Rows", "Columns"}) {
    pugi::xml_node node = doc.append_child("Encoder");
    Speller()->WriteXML(node);
    node.remove_attribute("name");                    // a recording header names it "Name"
    if (*name) node.append_attribute("Name") = name;  // the first has none: skipped
    helper->AddMoreInfoFromPath({"R2731", "ControlInterface"}, node, false);
  }
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  ASSERT_EQ(form.m_Encoders.size(), 2u);
  EXPECT_EQ(form.cblEncoder->count(), 2);
  EXPECT_EQ(form.cblEncoder->currentText(), "Rows");
  EXPECT_EQ(form.m_Encoder, form.m_Encoders.front().get());
  EXPECT_TRUE(form.m_Encoder->CanEncode());
  EXPECT_EQ(form.lvAsked->topLevelItemCount(), 3);
  // The first load made the iteration list from the trials: 4, all ticked.
  ASSERT_EQ(form.lvIterations->topLevelItemCount(), 4);
  EXPECT_EQ(form.lvIterations->topLevelItem(3)->checkState(0), Qt::Checked);
}

// The validation's accuracy against scikit-learn's linear discriminant
// analysis, cross-validated trial by trial on the exported ARFF.
TEST(ClassifyErpValidation, AccuracyNearScikitLearnLda) {
  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("sklearn scipy");
  qextest::BoxRecorder boxes;
  Fixture f("s01.syn", 2, true);
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  UseEncoder(form, Speller());
  AddClassifier(form, "SWLDA");
  form.rbAutomatic->click();
  ValidationParams& v = form.m_Validation;
  v.nIterToUse = 1;
  v.nFolds = 3;
  v.bRnd = false;
  v.m_enAutoMode = 1;
  UseAllIterations(form);
  form.BtnAutoTrainTestClick();
  ASSERT_EQ(form.panel->m_Results.size(), 12u);
  int correct = 0;
  for (Vx::ClassifierResult const& r : form.panel->m_Results) correct += r.IsCorrect();
  const double ours = correct / 12.0;

  ASSERT_EQ(form.m_DataSet.PrepareNow(nullptr), 0);
  ASSERT_EQ(form.m_DataSet.nowAverages.GetRowCount(), 144);
  const std::string arff = f.dir + "/all.arff";
  ASSERT_EQ(form.WriteDataSet(arff, 2), 0);
  const std::string command =
      "/usr/bin/python3 '" + std::string(QEX_TEST_SOURCE_DIR) + "/erp_lda_reference.py' '" + arff + "' 1,2,2";
  std::FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, p) != nullptr;
  ASSERT_EQ(pclose(p), 0);
  ASSERT_TRUE(read);
  const double lda = std::atof(line);
  RecordProperty("accuracy", std::to_string(ours) + " vs " + std::to_string(lda));
  EXPECT_NEAR(ours, lda, 0.10) << "ours " << ours << ", scikit-learn " << lda;
}

// After a test, "View ECM..." shows every figure whole, the channel capacity
// included.
TEST(ClassifyErp, EcmInspectorAfterATestShowsEveryFigureWhole) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  UseSpellerWithSwlda(form);
  form.BitBtnManualTrainClick();
  form.BitBtnManualTestClick();
  ASSERT_FALSE(form.panel->m_Results.empty());
  form.panel->lvClassifiers->setCurrentItem(form.panel->lvClassifiers->topLevelItem(0));
  bool shown = false;
  qextest::AnswerNextModal<TFormConfusionMat>([&](TFormConfusionMat* inspector) {
    shown = true;
    EXPECT_FALSE(inspector->ebCapacity->text().isEmpty());
    EXPECT_EQ(inspector->ebCapacity->text(), inspector->ebITRNykopp->text());
    // The rates beside "[%]" in percent: a trained speller's rows are right
    // far more often than one time in a hundred.
    EXPECT_GT(inspector->ebSensitivity->text().toDouble(), 1.0)
        << inspector->ebSensitivity->text().toStdString();
    for (QLineEdit* box : {inspector->ebEfficiency, inspector->ebESC, inspector->ebCapacity}) {
      EXPECT_GE(box->width() - 10, box->fontMetrics().horizontalAdvance(box->text()))
          << box->objectName().toStdString() << " cuts \"" << box->text().toStdString() << "\"";
      EXPECT_EQ(box->cursorPosition(), 0) << box->objectName().toStdString();
    }
    qextest::SaveShot(inspector, "trainer_ecm_inspector");
    inspector->reject();
  });
  form.panel->BitBtnConfMat->click();
  EXPECT_TRUE(shown);
}

// "More" shows the scalers and the training group without growing the form
// past a screen 1000 pixels high.
TEST(ClassifyErp, MoreKeepsTheFormWithinAThousandPixels) {
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  form.show();
  QApplication::processEvents();
  form.BtnMore->click();
  QApplication::processEvents();
  EXPECT_TRUE(form.MorePanel->isVisible());
  // Scrolled into view: the scalers can be added at once.
  EXPECT_FALSE(form.BitBtnScalerAdd->visibleRegion().isEmpty());
  EXPECT_LE(form.minimumSizeHint().height(), 1000 - 40);
  EXPECT_LE(form.frameGeometry().height(), 1000) << form.height();
  qextest::SaveShot(&form, "trainer_classify_erp_more");
}

// "More", a training, then the training group's buttons: "Save..." writes the weights under
// the name typed, with ".wts" added whichever entry of the dialog is chosen, and says so when
// the file cannot be written; "Load..." is off and says why.
TEST(ClassifyErp, WeightsSaveAddsItsExtensionAndSaysAFailedWrite) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  form.show();
  UseSpellerWithSwlda(form);
  form.BitBtnManualTrain->click();
  QApplication::processEvents();
  ASSERT_TRUE(form.m_DataSet.Trained);
  form.BtnMore->click();
  form.panel->lvClassifiers->setCurrentItem(form.panel->lvClassifiers->topLevelItem(0));
  QApplication::processEvents();
  EXPECT_FALSE(form.BitBtnTrainingLoad->isEnabled());
  EXPECT_TRUE(form.BitBtnTrainingLoad->toolTip().startsWith("Not available: "))
      << form.BitBtnTrainingLoad->toolTip().toStdString();
  ASSERT_TRUE(form.BitBtnWeightsSave->isEnabled());

  // The name typed in the dialog's box, then Return.
  auto save = [&](QString const& folder, QString const& entry, QString const& name) {
    bool asked = false;
    qextest::AnswerLater<QFileDialog>([&](QFileDialog* d) {
      asked = true;
      d->setDirectory(folder);
      d->selectNameFilter(entry);
      ASSERT_EQ(d->selectedNameFilter(), entry);
      auto* box = d->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(box, nullptr);
      ASSERT_TRUE(qextest::ClickToFocus(box));
      qextest::TypeAtFocus(name);
    });
    form.BitBtnWeightsSave->click();
    QApplication::processEvents();
    EXPECT_TRUE(asked);
  };
  const QString dir = QString::fromStdString(f.dir);
  for (QString const& entry : {QString("Weights File (*.wts)"), QString("All Files (*)")}) {
    SCOPED_TRACE(entry.toStdString());
    const QString name = entry.startsWith("All") ? "all" : "weights";
    save(dir, entry, name);
    EXPECT_TRUE(fs::exists(f.dir + "/" + name.toStdString() + ".wts"));
    EXPECT_FALSE(fs::exists(f.dir + "/" + name.toStdString()));
    EXPECT_GT(fs::file_size(f.dir + "/" + name.toStdString() + ".wts"), 0u);
  }
  EXPECT_TRUE(boxes.boxes.empty());

  // A folder deleted while the dialog was open: the box names the file and why.
  const std::string gone = f.dir + "/gone";
  fs::create_directories(gone);
  bool asked = false;
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* d) {
    asked = true;
    d->setDirectory(QString::fromStdString(gone));
    fs::remove_all(gone);
    qextest::SelectFile(d, gone + "/lost");
    static_cast<QDialog*>(d)->accept();
  });
  form.BitBtnWeightsSave->click();
  QApplication::processEvents();
  EXPECT_TRUE(asked);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("gone/lost.wts"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_NE(boxes.boxes[0].text.find("does not exist"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_FALSE(fs::exists(gone));
}

// The "Normalization/Scaling" group under "More", driven as a user drives it:
// a scaler added, its moment chosen, a second one removed, and training with
// it leaves every averaged feature between -1 and +1.
TEST(ClassifyErp, ScalerListAddsChoosesTheMomentAndScalesTheTraining) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  UseEncoder(form, Speller());
  AddClassifier(form, "SWLDA");
  form.udBegin->setValue(0);
  form.udEnd->setValue(203);
  form.udDecimation->setValue(12);
  form.m_Validation.nIterToUse = 1;
  UseAllIterations(form);
  form.BtnMore->click();
  EXPECT_FALSE(form.GroupWhen->isEnabled());
  form.BitBtnScalerAdd->click();
  form.BitBtnScalerAdd->click();
  ASSERT_EQ(form.lvScaling->topLevelItemCount(), 2);
  EXPECT_EQ(form.lvScaling->topLevelItem(1)->text(0), "By Feature");
  EXPECT_EQ(form.lvScaling->topLevelItem(1)->text(1), "Post Avg");
  EXPECT_TRUE(form.lvScaling->topLevelItem(1)->isSelected());
  EXPECT_TRUE(form.GroupWhen->isEnabled());
  EXPECT_TRUE(form.rgScalingWhen->button(2)->isChecked());
  form.BitBtnScalerRemove->click();
  ASSERT_EQ(form.lvScaling->topLevelItemCount(), 1);
  form.show();
  QTest::mouseClick(form.lvScaling->viewport(), Qt::LeftButton, Qt::NoModifier,
                    form.lvScaling->visualItemRect(form.lvScaling->topLevelItem(0)).center());
  EXPECT_TRUE(form.GroupWhen->isEnabled());
  form.rgScalingWhen->button(1)->click();
  EXPECT_EQ(form.lvScaling->topLevelItem(0)->text(1), "Post Dec");
  form.rgScalingWhen->button(2)->click();
  EXPECT_EQ(form.lvScaling->topLevelItem(0)->text(1), "Post Avg");
  form.BitBtnScalerUp->click();  // disabled: nothing moves
  qextest::SaveShot(&form, "trainer_feature_scalers");
  form.BitBtnManualTrainClick();
  ASSERT_TRUE(form.m_DataSet.Trained);
  std::vector<double> row;
  double lo = 0, hi = 0;
  for (int r = 0; r < form.m_DataSet.allAverages.GetRowCount(); ++r) {
    form.m_DataSet.allAverages.GetRow(row, r);
    for (double v : row) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  EXPECT_NEAR(lo, -1.0, 1e-5);
  EXPECT_NEAR(hi, 1.0, 1e-5);
}

namespace {

// The asked lists' rows with these captions selected, the others not, as a
// user's clicks leave them.
void SelectAsked(TFormClassifyErp& form, QStringList const& captions) {
  for (int r = 0; r < form.lvAsked->topLevelItemCount(); ++r)
    form.lvAsked->topLevelItem(r)->setSelected(captions.contains(form.lvAsked->topLevelItem(r)->text(0)));
}

// The flash with the best score among the names given.
std::string Best(std::map<std::string, double> const& scores, std::vector<std::string> const& names) {
  std::string best;
  for (std::string const& n : names)
    if (scores.count(n) && (best.empty() || scores.at(n) > scores.at(best))) best = n;
  return best;
}

// "Configure..." of "Validation Mode": "Iterations to use" typed in, then OK.
void ConfigureIterationsToUse(TFormClassifyErp& form, int n) {
  qextest::AnswerNextModal<TFormValidate>([n](TFormValidate* d) {
    EXPECT_TRUE(qextest::ClickToFocus(d->udManualIterToUse));
    qextest::TypeAtFocus(QString::number(n), Qt::Key_Tab);
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text().remove('&') == "OK") b->click();
  });
  form.BtnValidationConfigure->click();
}

std::vector<std::string> BoxTexts(qextest::BoxRecorder const& boxes, char const* caption) {
  std::vector<std::string> out;
  for (platform::BoxRequest const& b : boxes.boxes)
    if (b.caption == caption) out.push_back(b.text);
  return out;
}

}  // namespace

// The speller's figure beside the accuracy: a decision spells the asked
// symbol when its best row (flashes 1, 2) and its best column (7 .. 12) are
// the symbol's. On the planted responses of both flashes it spells every
// trial; with a response after the row alone the column is left to noise.
TEST(ClassifyErp, SpelledShareStandsBesideTheAccuracy) {
  for (bool rowOnly : {false, true}) {
    SCOPED_TRACE(rowOnly ? "response after the row only" : "response after row and column");
    qextest::BoxRecorder boxes;
    Fixture f("s01.syn", 2, rowOnly);
    TFormClassifyErp form(nullptr, nullptr, f.rec.get());
    UseEncoder(form, Speller());
    AddClassifier(form, "SWLDA");
    form.m_Validation.nIterToUse = 1;
    UseAllIterations(form);
    form.BitBtnManualTrain->click();
    ASSERT_TRUE(form.BitBtnManualTest->isEnabled());
    form.BitBtnManualTest->click();
    ASSERT_EQ(form.panel->m_Results.size(), 12u);
    int spelled = 0, k = 0;
    for (Vx::ClassifierResult const& r : form.panel->m_Results) {
      const std::string trial(1, "AHL"[k++ / 4]);
      const int c = trial[0] - 'A';
      EXPECT_EQ(r.askedSymbol, trial);
      const bool right = Best(r.scores, Names(1, 2)) == std::to_string(c / 6 + 1) &&
                         Best(r.scores, Names(7, 12)) == std::to_string(7 + c % 6);
      EXPECT_EQ(r.IsSpelled(), right) << trial;
      spelled += right;
    }
    if (!rowOnly) EXPECT_EQ(spelled, 12);
    char share[16];
    std::snprintf(share, sizeof share, "%.1f", spelled * 100.0 / 12);
    QTreeWidget* list = form.panel->lvClassifiers;
    ASSERT_EQ(list->headerItem()->text(6), "Spelled");
    EXPECT_EQ(list->topLevelItem(0)->text(6).toStdString(), share);
    EXPECT_TRUE(form.panel->Memo1->toPlainText().contains(QString("SWLDA: %1 of 12 (").arg(spelled) + share +
                                                          " %) decisions spelled the asked symbol"));
    // The Part's figure stays: the first flash of the codeword, the row.
    int rows = 0;
    for (Vx::ClassifierResult const& r : form.panel->m_Results) rows += r.IsCorrect();
    std::snprintf(share, sizeof share, "%.1f", rows * 100.0 / 12);
    EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), share);
    if (!rowOnly) {
      // The figures stand right of the information: scrolled to for the picture.
      list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
      qextest::SaveShot(&form, "trainer_erp_spelled");
    }

    // The saved results carry the symbol asked, the one spelled and whether
    // they agree.
    const std::string saved = f.dir + "/results.txt";
    qextest::AnswerLater<QFileDialog>([saved](QFileDialog* d) {
      qextest::SelectFile(d, saved);
      static_cast<QDialog*>(d)->accept();
    });
    form.panel->BtnSaveClassList->click();
    const std::string text = qextest::ReadFile(saved);
    EXPECT_EQ(
        text.rfind("CLASSIFIER\tAsked\tClassified\tAbstention\tCorrect\tSymbol\tSpelled\tSpelledRight\t", 0),
        0u)
        << text.substr(0, 120);
    const Vx::ClassifierResult& first = form.panel->m_Results.front();
    const std::string columns = std::string("\tA\t") + (first.spelled.empty() ? "-" : first.spelled) + "\t" +
                                (first.IsSpelled() ? "1" : "0") + "\t";
    EXPECT_NE(text.find(columns), std::string::npos) << columns;
  }
}

// A training that fails leaves no classifier: the box names it and why, and
// none of its decisions is counted, by hand or fold by fold.
TEST(ClassifyErp, FailedTrainingIsNamedAndGivesNoFigures) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  UseEncoder(form, Speller());
  AddClassifier(form, "SWLDA");
  // One trial averaged whole: 12 rows for 34 features; with a p value to
  // enter of 90 % the stepwise discriminant takes in features until too few
  // degrees of freedom remain.
  form.panel->lvClassifiers->setCurrentItem(form.panel->lvClassifiers->topLevelItem(0));
  {
    qextest::InteractiveScope interactive;
    qextest::AnswerNextModal<QDialog>([](QDialog* d) {
      const QList<QSpinBox*> spins = d->findChildren<QSpinBox*>();
      ASSERT_EQ(spins.size(), 4);  // Max Iter, p enter, p remove, Threshold
      spins[1]->setValue(90);
      spins[2]->setValue(95);
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text().remove('&') == "OK") b->click();
    });
    form.panel->BtnCfgClassifier->click();
  }
  form.m_Validation.nIterToUse = 0;
  UseAllIterations(form);
  SelectAsked(form, {"A"});
  form.BitBtnManualTrain->click();
  std::vector<std::string> failed = BoxTexts(boxes, "Training failed");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("StepWise Linear Discriminant Analysis: its training ended with -10"),
            std::string::npos)
      << failed[0];
  EXPECT_NE(failed[0].find("12 averaged rows of 34 features"), std::string::npos) << failed[0];
  EXPECT_FALSE(form.BitBtnManualTest->isEnabled());

  // Three folds, each trained on one trial: every fold fails.
  SelectAsked(form, {"A", "H", "L"});
  form.rbAutomatic->click();
  form.m_Validation.nFolds = 3;
  form.m_Validation.bRnd = false;
  form.m_Validation.m_enAutoMode = 0;
  boxes.boxes.clear();
  form.BtnAutoTrainTest->click();
  failed = BoxTexts(boxes, "Automatic Training/Testing");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("The training failed in 3 folds"), std::string::npos) << failed[0];
  for (char const* fold : {"Fold 1 of 3: StepWise", "Fold 2 of 3: StepWise", "Fold 3 of 3: StepWise"})
    EXPECT_NE(failed[0].find(fold), std::string::npos) << failed[0];
  EXPECT_TRUE(form.panel->m_Results.empty());
  EXPECT_EQ(form.panel->lvClassifiers->topLevelItem(0)->text(2), "-");
}

// Testing takes the asked symbols chosen then, loading those the training
// did not (another run's); when none gives a decision a box says what to do.
// The automatic road says that it splits only the selected symbols.
TEST(ClassifyErp, TestingOtherSymbolsLoadsTheirFlashes) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  UseSpellerWithSwlda(form);
  SelectAsked(form, {"A", "H"});
  EXPECT_TRUE(form.BitBtnManualTest->toolTip().contains("Nothing is trained to test yet"))
      << form.BitBtnManualTest->toolTip().toStdString();
  form.BitBtnManualTrain->click();
  ASSERT_TRUE(BoxTexts(boxes, "Training failed").empty());
  SelectAsked(form, {"L"});
  form.BitBtnManualTest->click();
  ASSERT_EQ(form.panel->m_Results.size(), 4u);
  for (Vx::ClassifierResult const& r : form.panel->m_Results) EXPECT_EQ(r.askedSymbol, "L");
  EXPECT_TRUE(BoxTexts(boxes, "Perform testing").empty());
  // A testing run uses its training once: other symbols chosen then are not
  // tested on it, and the button's tip and the memo say to train again.
  SelectAsked(form, {"A"});
  EXPECT_FALSE(form.BitBtnManualTest->isEnabled());
  EXPECT_TRUE(form.BitBtnManualTest->toolTip().contains(
      "select the asked symbols to train on, click \"Perform training\" again, then select those to test"))
      << form.BitBtnManualTest->toolTip().toStdString();
  EXPECT_TRUE(
      form.panel->Memo1->toPlainText().contains("\"Perform testing\" is off until the next training"));

  // Another run's symbol with no iteration ticked: its flashes, loaded for
  // the test, form no group to decide on.
  SelectAsked(form, {"A", "H"});
  form.BitBtnManualTrain->click();
  SelectAsked(form, {"L"});
  for (int r = 0; r < form.lvIterations->topLevelItemCount(); ++r)
    form.lvIterations->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
  form.BitBtnManualTest->click();
  const std::vector<std::string> none = BoxTexts(boxes, "Perform testing");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_NE(none[0].find("None of the 1 asked symbols selected for testing gave a decision"),
            std::string::npos)
      << none[0];

  UseAllIterations(form);
  SelectAsked(form, {"A", "H"});
  form.rbAutomatic->click();
  form.m_Validation.nFolds = 2;
  EXPECT_TRUE(form.BtnAutoTrainTest->toolTip().contains("Asked symbols of other types take no part"));
  form.BtnAutoTrainTest->click();
  EXPECT_TRUE(form.panel->Memo1->toPlainText().contains(
      "Splitting the 2 asked symbols of the asked types selected into 2 folds"));
}

// The usual speller figure: trained on single flashes, tested with k
// repetitions averaged. Each of the three asked symbols holds 4 repetitions,
// so a testing at k gives 4 / k decisions a symbol, whatever the training
// averaged.
TEST(ClassifyErp, TestingAveragesTheIterationsSetForIt) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  UseSpellerWithSwlda(form);
  for (int k : {2, 4, 1}) {
    SCOPED_TRACE(k);
    ConfigureIterationsToUse(form, 1);
    form.BitBtnManualTrain->click();
    ASSERT_TRUE(form.BitBtnManualTest->isEnabled());
    ConfigureIterationsToUse(form, k);
    form.BitBtnManualTest->click();
    const size_t decisions = 3 * (4 / k);
    EXPECT_EQ(form.panel->m_Results.size(), decisions);
    const QString memo = form.panel->Memo1->toPlainText();
    EXPECT_TRUE(memo.contains(QString("SWLDA: %1 of %1 (").arg(decisions))) << memo.toStdString();
  }
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
}

// Training on data that cannot be prepared says in a box what failed and
// what to change, trains nothing, and the tip of "Perform testing" says why
// it stays off.
TEST(ClassifyErp, DataThatCannotBePreparedAreExplained) {
  struct Case {
    char const* name;
    int iterToUse;
    bool tickNone;
    int begin, end;
    char const* said;
  };
  const Case cases[] = {
      {"more iterations than recorded", 5, false, 0, 203,
       "\"Iterations to use\" is 5, but the asked symbols hold at most 4 repetitions"},
      {"no iteration ticked", 1, true, 0, 203, "no repetition is ticked in the \"Iteration\" list"},
      {"window ending before it begins", 1, false, 100, 50, "the window ends before it begins"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    qextest::BoxRecorder boxes;
    Fixture f;
    TFormClassifyErp form(nullptr, nullptr, f.rec.get());
    UseEncoder(form, Speller());
    AddClassifier(form, "SWLDA");
    ConfigureIterationsToUse(form, c.iterToUse);
    ASSERT_EQ(form.m_Validation.nIterToUse, c.iterToUse);
    UseAllIterations(form);
    if (c.tickNone)
      for (int r = 0; r < form.lvIterations->topLevelItemCount(); ++r)
        form.lvIterations->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
    form.udBegin->setValue(c.begin);
    form.udEnd->setValue(c.end);
    SelectAsked(form, {"A", "H"});
    form.BitBtnManualTrain->click();
    const std::vector<std::string> said = BoxTexts(boxes, "Cannot prepare the data");
    ASSERT_EQ(said.size(), 1u) << form.panel->Memo1->toPlainText().toStdString();
    EXPECT_NE(said[0].find("so nothing was trained"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
    EXPECT_TRUE(BoxTexts(boxes, "Training failed").empty());
    EXPECT_FALSE(form.panel->Memo1->toPlainText().contains("Elapsed time"));
    EXPECT_FALSE(form.BitBtnManualTest->isEnabled());
    const QString tip = form.BitBtnManualTest->toolTip();
    EXPECT_TRUE(tip.contains("could not be prepared") && tip.contains(c.said)) << tip.toStdString();
    if (c.iterToUse == 5) qextest::SaveShot(&form, "trainer_erp_cannot_prepare");
  }
}

namespace {

// An EDF of the given EEG channels, 4 s at 256 Hz.
std::string EegFile(std::string const& path, std::vector<std::string> const& labels) {
  edftest::FileSpec spec;
  spec.records = 4;
  spec.signals.clear();
  for (std::string const& label : labels) spec.signals.push_back(edftest::SignalSpec{label});
  qextest::WriteFile(path, edftest::MakeFile(spec));
  return path;
}

// The Classifier Manager's "ERP Classifiers" on the recording loaded: the
// selected channels of the form that opens, then `choose` (captions clicked,
// the first alone, the others with Ctrl) when given, and "Close". The
// channels are joined by spaces.
std::string OpenErpForm(TFormDataLoader& loader, std::vector<QString> const& choose = {}) {
  QStringList selected;
  bool shown = false;
  qextest::AnswerNextModal<TFormClassifyErp>([&](TFormClassifyErp* form) {
    shown = true;
    selected = Labels(form->lvChannels, true);
    if (choose.empty()) qextest::SaveShot(form, ("erp-form-" + selected.join('-').toStdString()).c_str());
    for (size_t i = 0; i < choose.size(); ++i) {
      QTreeWidgetItem* row = nullptr;
      for (int r = 0; r < form->lvChannels->topLevelItemCount(); ++r)
        if (form->lvChannels->topLevelItem(r)->text(0) == choose[i]) row = form->lvChannels->topLevelItem(r);
      ASSERT_NE(row, nullptr) << choose[i].toStdString();
      form->lvChannels->scrollToItem(row);
      QTest::mouseClick(form->lvChannels->viewport(), Qt::LeftButton,
                        i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                        form->lvChannels->visualItemRect(row).center());
    }
    if (!choose.empty()) EXPECT_EQ(form->leChannels->text().toInt(), static_cast<int>(choose.size()));
    form->BitBtnClose->click();
  });
  loader.P300ClassButton->click();
  EXPECT_TRUE(shown);
  return selected.join(' ').toStdString();
}

}  // namespace

// The channels a user chose stay chosen when the form opens again, also on
// another recording of the same channels; a recording of other channels
// starts from the defaults (every EEG channel).
TEST(ClassifyErp, ChosenChannelsStayUntilTheChannelsChange) {
  qextest::BoxRecorder boxes;
  TFormDataLoader::SetErpFormFactory([](QWidget* owner, UserType* user, FileInfo* recording) -> QDialog* {
    return new TFormClassifyErp(owner, user, recording);
  });
  const std::string dir = qextest::MakeTempDir("erpchannels");
  const std::vector<std::string> four{"Fz", "Cz", "Pz", "Oz"};
  TFormDataLoader loader;
  csproad::LoadFile(loader, EegFile(dir + "/first.edf", four));
  ASSERT_NE(loader.Recording(), nullptr);
  EXPECT_EQ(OpenErpForm(loader, {"Cz", "Oz"}), "Fz Cz Pz Oz");
  EXPECT_EQ(OpenErpForm(loader), "Cz Oz") << "opened again";

  csproad::LoadFile(loader, EegFile(dir + "/second.edf", four));
  EXPECT_EQ(loader.ebFileIn->text().toStdString(), dir + "/second.edf");
  EXPECT_EQ(OpenErpForm(loader, {"Pz"}), "Cz Oz") << "the same channels";

  csproad::LoadFile(loader, EegFile(dir + "/third.edf", {"Fz", "Cz", "Pz"}));
  EXPECT_EQ(loader.ebFileIn->text().toStdString(), dir + "/third.edf");
  EXPECT_EQ(OpenErpForm(loader), "Fz Cz Pz") << "other channels";
  for (auto const& box : boxes.boxes) ADD_FAILURE() << box.text;
  TFormDataLoader::SetErpFormFactory(nullptr);
}

// Escape, where the keyboard sends it (the channel list, then the control Tab
// leads to), keeps the form open with its classifier, its training, the
// encoder and the channels chosen; Close still ends it.
TEST(ClassifyErp, EscapeKeepsTheTrainedClassifierAndTheChoices) {
  qextest::BoxRecorder boxes;
  Fixture f;
  TFormClassifyErp form(nullptr, nullptr, f.rec.get());
  form.show();
  UseSpellerWithSwlda(form);
  form.BitBtnManualTrainClick();
  ASSERT_TRUE(form.m_DataSet.Trained);
  const QStringList channels = Labels(form.lvChannels, true);
  ASSERT_FALSE(channels.empty());
  ASSERT_TRUE(qextest::ClickToFocus(form.lvChannels));
  form.lvChannels->topLevelItem(0)->setSelected(true);
  const QStringList chosen = Labels(form.lvChannels, true);
  const size_t encoders = form.m_Encoders.size();
  for (int step = 0; step < 2; ++step) {
    if (step == 1) qextest::PressAtFocus(Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    SCOPED_TRACE(QApplication::focusWidget()->metaObject()->className());
    qextest::PressAtFocus(Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.m_DataSet.Trained);
    EXPECT_EQ(form.panel->m_Classifiers.size(), 1u);
    EXPECT_EQ(form.m_Encoders.size(), encoders);
    EXPECT_TRUE(form.BitBtnManualTest->isEnabled());
    EXPECT_EQ(Labels(form.lvChannels, true), chosen);
  }
  form.BitBtnClose->click();
  EXPECT_FALSE(form.isVisible());
}
