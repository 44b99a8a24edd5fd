// The evoked-response export window driven offscreen: a native P300
// recording with an encoder in its header, the data-set files against a
// numpy epoching script, the selection checks, the predefined sensor list,
// the event-type lists, the settings and failed loads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "formats/qex/qexfileinfo.h"
#include "platform/os/muldiv.h"
#include "platform/vxengine/encoder.h"
#include "qexformat/native_fixture.h"
#include "support/command_line.h"
#include "support/test_support.h"
#include "syscore/filepath.h"
#include "syscore/user.h"
#include "tools/averagedump/exporterpform.h"
#include "trainer/erp_fixture.h"

// Qt last: its keyword macros clash with the native driver's names.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "trainer/erpforms/selectedevents.h"

namespace fs = std::filesystem;

namespace {

// The erp fixture's P300 recording as a native file, with the speller encoder
// stored in its header under the given name, and three marking state types
// after the last trial.
std::string WriteP300(std::string const& path, std::string const& encoderName = "P300",
                      std::vector<qextest::NativeEvent> const& extra = {}) {
  // Rate, length, signal and events come from the shared fixture, so the expected numbers in the
  // tests below depend on it. Each fixture event gives a start and a length, while the native
  // event takes a start and an end sample.
  const qextest::SyntheticSpec p300 = erpfixture::P300Spec();
  qextest::NativeSpec spec;
  spec.rate = p300.rate;
  spec.seconds = p300.seconds;
  spec.sensors = {"Cz", "Pz"};
  spec.value = p300.value;
  for (auto const& e : p300.events)
    spec.events.push_back(
        {e.label, e.cls, static_cast<int>(e.sample), static_cast<int>(e.sample + e.length)});
  // The form is expected to preselect "ARTIFACT" and "discarded" for rejection but not
  // "Artifacts", so the three names test its matching. The spot "99" belongs to no flash of the
  // speller and must show up as an unselected thirteenth trigger type.
  spec.events.push_back({"ARTIFACT", Event::Class::State, 7500, 7510});
  spec.events.push_back({"discarded", Event::Class::State, 7520, 7530});
  spec.events.push_back({"Artifacts", Event::Class::State, 7540, 7550});
  spec.events.push_back({"99", Event::Class::Spot, 7600, 7600});
  // Extra events go in last, so a test can mark a stretch inside a trial without changing the
  // common ones.
  spec.events.insert(spec.events.end(), extra.begin(), extra.end());

  auto source = qextest::NativeSource(spec);
  QexFileInfoType w;
  qextest::PrepareWriter(w, path, spec, *source);
  // Without a name the header stores no encoder.
  if (!encoderName.empty()) {
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("Encoder");
    node.append_attribute("Name") = encoderName.c_str();
    erpfixture::Speller()->WriteXML(node);
    node.remove_attribute("name");  // headers name encoders by "Name" alone
    w.GetHelper()->AddMoreInfoFromPath({"R2731", "ControlInterface"}, node, false);
  }
  std::list<SensorType const*> sensors = qextest::PhysicalSensors(*source);
  // Saving and appending report success as 0, closing as 1. EXPECT is used because the ASSERT
  // macros return without a value and so do not compile in a function that returns a string.
  EXPECT_EQ(w.FileSave(path.c_str(), sensors, nullptr), 0);
  EXPECT_EQ(qextest::AppendAll(w, *source, sensors), 0);
  EXPECT_EQ(w.FileClose(), 1);
  return path;
}

// Every test starts from an empty profile (the process shares one folder).
void ForgetProfile() {
  // The settings test opens its store with the same arguments, so this names the same file. The
  // result of the removal is ignored, since a missing profile is already the wanted state.
  UserType user("", "", 40);
  std::remove(user.GetFileName());
}

// Replaces the open dialog of the loader by a function that picks the file at once. The file name
// is captured by value because the function stays installed after this call returns.
void ChooseFile(TFormExportErpForML& form, std::string const& file) {
  form.Loader().SetChooser(
      [file](std::vector<std::string> const& filters, auto const&, std::string& path, int& index) {
        path = file;
        // Filter indices count from 1, so the native filter at position 0 is passed on as 1. The
        // filter is found by its text, which keeps the tests independent of its place in the list.
        for (size_t i = 0; i < filters.size(); ++i)
          if (filters[i].rfind("Native Qex File", 0) == 0) index = static_cast<int>(i) + 1;
        return true;
      });
}

// Exports the data set to the file with the filter index; the proposed
// path goes to `proposed` when given.
void ExportTo(TFormExportErpForML& form, std::string const& file, int filterIndex,
              std::string* proposed = nullptr) {
  // The proposal must be copied before the path is overwritten. Everything is captured by value,
  // but `proposed` is a pointer, so its string has to live as long as the chooser may be called.
  // The filter index selects the format: 1 binary, 2 ARFF, 3 text files.
  form.SetDataSetChooser([=](std::string& path, int& index) {
    if (proposed) *proposed = path;
    path = file;
    index = filterIndex;
    return true;
  });
  form.BitBtnExportDataClick();
}

// The captions come in list order, not in the order of selection, so expected lists have to be
// written in the order the form sorts them.
QStringList Selected(QTreeWidget* list) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->isSelected()) out << list->topLevelItem(i)->text(0);
  return out;
}

// A final newline adds no empty line, while an empty line in the middle counts: "a\n\nb\n" gives
// three lines. The row counts below rely on this.
std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The reference rows by (asked, iteration, flash type): label and features.
std::map<std::string, std::pair<int, std::vector<double>>> Reference() {
  // A line holds the asked symbol, iteration, flash type and label, then a run of feature values
  // of any length. The key joins the first three with spaces, as in "A 0 7". A missing file gives
  // an empty map, and a repeated key shrinks it, so the caller checks the size before comparing.
  std::map<std::string, std::pair<int, std::vector<double>>> rows;
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/averagedump_reference.txt");
  std::string asked, type;
  int iteration = 0, label = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    fields >> asked >> iteration >> type >> label;
    std::vector<double> values;
    for (double v; fields >> v;) values.push_back(v);
    rows[asked + " " + std::to_string(iteration) + " " + type] = {label, values};
  }
  return rows;
}

// A test on the P300 recording S01.qex, written afresh with an empty profile.
class AverageDumpP300 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The profile has to go before a test makes its form, because a form shows stored settings as
    // soon as it is constructed.
    ForgetProfile();
    dir = qextest::MakeTempDir();
    rec = WriteP300(dir + "/S01.qex");
  }
  // Loads whatever `rec` names at that moment, through the handler of the Load button. Tests that
  // need another recording assign `rec` first.
  void Load(TFormExportErpForML& form) {
    ChooseFile(form, rec);
    form.BtnLoadFileClick();
  }
  std::string dir, rec;
};

}  // namespace

// Follows one recording from loading through all export formats with a single form, so the later
// steps inherit the epoch, decimation and selections set in the earlier ones. The order of the
// steps therefore matters.
TEST_F(AverageDumpP300, ExportsTheP300RecordingAsArffAndTextFiles) {
  // Message boxes are collected here, so the test can require that none appeared or check the text
  // of one.
  qextest::BoxRecorder boxes;
  TFormExportErpForML form;
  form.FormActivate();
  Load(form);
  ASSERT_NE(form.Recording(), nullptr);
  EXPECT_EQ(form.ebFileIn->text().toStdString(), rec);
  EXPECT_TRUE(form.BtnProcessors->isEnabled());

  // The header's encoder is applied: the twelve flash types and the trials.
  ASSERT_EQ(form.cblEncoder->count(), 1);
  EXPECT_EQ(form.cblEncoder->currentText(), "P300");
  QStringList flashes;
  for (auto const& n : erpfixture::Names(1, 12)) flashes << QString::fromStdString(n);
  // The list sorts captions as text, so "10" comes before "2"; the expected names have to be
  // sorted the same way.
  flashes.sort();
  EXPECT_EQ(Selected(form.lvTriggers), flashes);
  EXPECT_EQ(form.lvTriggers->topLevelItemCount(), 13);  // and "99"
  EXPECT_EQ(Selected(form.lvAsked), QStringList({"A", "H", "L"}));
  EXPECT_EQ(form.leSpots->text(), "12");
  EXPECT_EQ(form.leStates->text(), "3");
  EXPECT_EQ(Selected(form.lvReject), QStringList({"ARTIFACT", "discarded"}));
  EXPECT_EQ(Selected(form.lvChannels), QStringList({"Cz", "Pz"}));
  EXPECT_TRUE(form.BitBtnExportData->isEnabled());
  // Each of the three trials holds four iterations of the twelve flashes, so four is the most that
  // can be averaged.
  EXPECT_EQ(form.udFixedIterToUse->maximum(), 4);

  // At 256 samples a second, -51 samples are -199 ms and 255 samples are 996 ms. The same two
  // times return in the proposed file name below.
  form.udBegin->setValue(-51);
  form.udEnd->setValue(255);
  EXPECT_EQ(form.LabelBeginMS->text(), "-199 ms.");
  form.udDecimation->setValue(12);
  form.rgReductionMode->button(1)->setChecked(true);
  qextest::SaveShot(&form, "averagedump");

  std::string proposed;
  std::string written;
  int kind = 2;
  // The path is built from the form's own proposal with the extension changed to suit the format.
  // `kind` and `written` are captured by reference, so the same chooser serves the text export
  // further down once `kind` is 3.
  form.SetDataSetChooser([&](std::string& path, int& index) {
    proposed = path;
    FilePath p(path.c_str());
    p.SetExt(kind == 2 ? "arff" : "txt");
    path = written = p.GetFullPath();
    index = kind;
    return true;
  });
  form.BitBtnExportDataClick();
  // The streamed text is evaluated only if the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  // The name is made of the recording, the encoder, the epoch in milliseconds, the decimation by
  // 12 and the one iteration each row holds. Both paths are normalized so that a doubled slash
  // makes no difference.
  EXPECT_EQ(fs::path(proposed).lexically_normal(),
            fs::path(dir + "/S01_P300_b-199e996_DecM12_Iter01.txt").lexically_normal());

  // One row a trial, iteration and flash type; its values equal numpy's.
  const std::vector<std::string> arff = Lines(qextest::ReadFile(written));
  auto data = std::find(arff.begin(), arff.end(), "@DATA");
  ASSERT_NE(data, arff.end());
  // The iterator stands on the "@DATA" line itself, hence the 1 taken off.
  ASSERT_EQ(arff.end() - data - 1, 3 * 4 * 12);
  EXPECT_NE(std::find(arff.begin(), arff.end(), "@ATTRIBUTE Class {1, -1}"), arff.end());
  const auto reference = Reference();
  ASSERT_EQ(reference.size(), 144u);
  char const* trials[] = {"A", "H", "L"};
  double worst = 0;
  // The row number gives the trial and iteration, and the row itself gives the flash type. Row 75
  // has 75 / 48 = 1, trial H, and 75 / 12 % 4 = 2, the third iteration; with type 7 the key is "H
  // 2 7".
  for (int r = 0; r < 144; ++r) {
    std::vector<std::string> fields;
    std::istringstream in(*(data + 1 + r));
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    // The 306 samples between the offsets need 26 values at a decimation of 12, so two sensors
    // give 52 features. The flash type follows in field 52 and the class in field 53.
    ASSERT_EQ(fields.size(), 54u);
    // Rows come by trial, then iteration, then one row a flash type.
    const std::string key = std::string(trials[r / 48]) + " " + std::to_string(r / 12 % 4) + " " +
                            std::to_string(std::stoi(fields[52]));
    auto it = reference.find(key);
    ASSERT_NE(it, reference.end()) << key;
    EXPECT_EQ(std::stoi(fields[53]), it->second.first) << key;
    for (int k = 0; k < 52; ++k) {
      const double want = it->second.second[static_cast<size_t>(k)];
      // The error is relative for values above 1 in size and absolute below, so a reference close
      // to zero does not inflate it: 200.001 against 200 counts as 0.000005. Keeping the largest
      // error gives one check for all 7488 values.
      worst = std::max(
          worst, std::abs(std::stod(fields[static_cast<size_t>(k)]) - want) / std::max(1.0, std::abs(want)));
    }
  }
  EXPECT_LT(worst, 1e-5);
  // An independent reader has to accept the file too: 144 rows, 54 attributes and both class
  // values. Without Python this step is left out on a developer's machine but fails where CI is
  // set, so it cannot drop out there unnoticed.
  if (fs::exists("/usr/bin/python3")) {
    const std::string check =
        "/usr/bin/python3 -c \"from scipy.io import arff; d, m = arff.loadarff('" + written +
        "'); import sys; c = set(d['Class']); sys.exit(0 if len(d) == 144 and len(m.names()) "
        "== 54 and c == {b'1', b'-1'} else 1)\"";
    EXPECT_EQ(std::system(check.c_str()), 0);
  } else if (std::getenv("CI")) {
    ADD_FAILURE() << "/usr/bin/python3 is missing";
  }

  // Five text files of the same rows.
  kind = 3;
  form.CBExportFeatureNames->setChecked(true);
  form.BitBtnExportDataClick();
  EXPECT_TRUE(boxes.boxes.empty());
  // The suffix is added to the name the chooser stored in `written` during the click. The feature
  // file has one line more than the others, 145 against 144, because the feature names were
  // switched on as its header.
  for (char const* suffix : {"_X", "_Y", "_C", "_I", "_msg"}) {
    FilePath part(written.c_str());
    part.AppendToFileName(suffix);
    const auto lines = Lines(qextest::ReadFile(part.GetFullPath()));
    EXPECT_EQ(lines.size(), std::string(suffix) == "_X" ? 145u : 144u) << suffix;
  }

  // The binary choice and a writer that fails are reported; nothing is written.
  ExportTo(form, dir + "/set.bin", 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("Binary"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir + "/set.bin"));
  // The folder does not exist, so the writer cannot create the file; the message must name the
  // path that failed.
  ExportTo(form, dir + "/no/such/folder/set.arff", 2);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_NE(boxes.boxes[1].text.find("no/such/folder/set.arff"), std::string::npos);

  // All iterations of every trial averaged: one row a trial and flash type,
  // and the name tells how many iterations each row holds.
  form.rbIterAll->setChecked(true);
  // Averaging all four iterations leaves 3 * 12 = 36 rows, and the proposal changes from "Iter01"
  // to "Iter04".
  written = dir + "/all.arff";
  ExportTo(form, written, 2, &proposed);
  EXPECT_NE(proposed.find("_DecM12_Iter04."), std::string::npos) << proposed;
  const auto all = Lines(qextest::ReadFile(written));
  EXPECT_EQ(all.end() - std::find(all.begin(), all.end(), "@DATA") - 1, 3 * 12);
}

// All checks run, and the last one that fails sets both code and message. The empty form shows
// this: it has no selections either, yet the missing encoder with -40 is what gets reported.
TEST_F(AverageDumpP300, SelectionChecksTakeTheLastFailingOne) {
  qextest::BoxRecorder boxes;
  TFormExportErpForML form;
  std::string message;
  // Nothing loaded, nothing selected, no encoder.
  EXPECT_EQ(form.CheckValidSelection(message), -40);
  EXPECT_EQ(message, "Cannot encode: missing encoder?");
  form.BitBtnExportDataClick();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Cannot encode: missing encoder?");
  EXPECT_EQ(boxes.boxes[0].caption, "Error");

  Load(form);
  struct Case {
    QTreeWidget* cleared;
    int code;
    char const* message;
  };
  // Each refusal says what to choose, and where.
  for (Case const& c :
       {Case{nullptr, 0, ""},
        Case{form.lvTriggers, -10,
             "Invalid Triggers Selection: choose at least one trigger type in the \"Trigger type\" list."},
        Case{form.lvChannels, -20,
             "Invalid Channels Selection: choose at least one sensor in the \"Sensor\" list."},
        Case{form.lvAsked, -30,
             "Invalid Asked Selection: choose at least one symbol in the \"True (asked) symbols\" list."}}) {
    // The selections are made afresh for each case so that only the list cleared next is empty.
    form.EncoderLoaded();
    form.lvChannels->selectAll();
    if (c.cleared) c.cleared->clearSelection();
    // The valid case expects an empty message, so text left from an earlier refusal must not
    // remain.
    message.clear();
    EXPECT_EQ(form.CheckValidSelection(message), c.code) << c.message;
    EXPECT_EQ(message, c.message);
  }
}

// A recording whose header stores no encoder has no asked event yet: no
// iteration is offered (not the largest integer); an epoch whose begin offset
// is not before its end is refused with the two offsets named.
TEST_F(AverageDumpP300, NoIterationsWithoutAnEncoderAndAnEmptyEpochIsNamed) {
  qextest::BoxRecorder boxes;
  TFormExportErpForML form;
  form.FormActivate();
  // This path is passed directly instead of through `rec`, because the same form loads the
  // fixture's S01.qex afterwards and its iteration limit must then rise from 0 to 4.
  ChooseFile(form, WriteP300(dir + "/S02.qex", ""));
  form.BtnLoadFileClick();
  ASSERT_NE(form.Recording(), nullptr);
  EXPECT_EQ(form.cblEncoder->count(), 0);
  EXPECT_EQ(form.udFixedIterToUse->maximum(), 0);
  EXPECT_EQ(form.udFixedIterToUse->value(), 0);
  EXPECT_EQ(form.udFixedIterToUse->text(), "0");
  qextest::SaveShot(&form, "averagedump_no_encoder");

  Load(form);
  ASSERT_EQ(form.cblEncoder->count(), 1);
  EXPECT_EQ(form.udFixedIterToUse->maximum(), 4);
  form.udBegin->setValue(200);
  form.udEnd->setValue(100);
  // Only the box of the refused export may count in the check that follows.
  boxes.boxes.clear();
  // A click on the button itself works only while it is enabled, so this also shows that a
  // reversed epoch does not disable the export. No data-set chooser is installed here: the refusal
  // has to come first.
  form.BitBtnExportData->click();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "The begin offset (200 samples) must come before the end offset (100 samples).");
}

// Names typed in the memo are matched without regard to case, returned in the recording's spelling
// and kept in the memo's order. A repeated name counts once and an unknown one is dropped, so "PZ,
// cz, PZ, cz" gives Pz and Cz.
TEST_F(AverageDumpP300, PredefinedSensorsFollowTheMemoOnce) {
  TFormExportErpForML form;
  Load(form);
  form.CBUsePredefinedSensors->setChecked(true);
  struct Case {
    char const* memo;
    std::vector<std::string> sensors;
  };
  for (Case const& c :
       {Case{"cz\nPZ\nXx", {"Cz", "Pz"}}, Case{"PZ\ncz\nPZ\ncz", {"Pz", "Cz"}}, Case{"Xx", {}}}) {
    form.ChannelsMemo->setPlainText(c.memo);
    std::list<SensorType const*> sensors;
    form.GetSelectedSensors(sensors);
    std::vector<std::string> names;
    for (SensorType const* s : sensors) names.push_back(s->GetName());
    EXPECT_EQ(names, c.sensors) << c.memo;
  }
}

TEST_F(AverageDumpP300, ExportsTheSelectedEventTypes) {
  TFormExportErpForML form;
  std::string offered;
  // Accepts the proposed path unchanged, so the files land beside the recording under the names
  // the form chose.
  form.SetSymbolsChooser([&](std::string& path) {
    offered = path;
    return true;
  });
  form.BitBtnExportTriggersClick();  // nothing loaded: nothing asked
  EXPECT_TRUE(offered.empty());
  Load(form);
  // The types are selected in one order and written in the list's text order: 10, 2, 99. Each
  // flash type occurs once in each of 4 iterations of 3 trials, which makes 12, and the extra spot
  // occurs once. No newline ends the file.
  TFormExportErpForML::SelectByCaption(form.lvTriggers, {"2", "99", "10"});
  form.BitBtnExportTriggersClick();
  EXPECT_EQ(fs::path(offered).lexically_normal(), fs::path(dir + "/S01_Triggers.tsv").lexically_normal());
  EXPECT_EQ(qextest::ReadFile(offered), "Symbol\tCount\n10\t12\n2\t12\n99\t1");
  // With nothing selected the file is still written and holds the header line alone.
  form.lvAsked->clearSelection();
  form.BitBtnExportAskedClick();
  EXPECT_EQ(qextest::ReadFile(dir + "/S01_TrueLabels.tsv"), "Symbol\tCount");
}

TEST(AverageDump, SettingsAreReadOnceAndSurviveARestart) {
  ForgetProfile();
  {
    UserType user("", "", 40);
    // The epoch's end is stored in milliseconds, so its number of samples depends on the rate of
    // the recording loaded later. The second of the three channel names is empty and must be
    // skipped when the memo is filled.
    user.PutInt("TFormExportErp", "udEnd_ms", 1000);
    user.PutInt("TFormExportErp", "udDecimation", 7);
    user.PutInt("TFormExportErp", "num_channels", 3);
    user.PutString("TFormExportErp", "ChnName0", "Cz");
    user.PutString("TFormExportErp", "ChnName1", "");
    user.PutString("TFormExportErp", "ChnName2", "Pz");
    ASSERT_TRUE(user.Save());
  }
  const std::string dir = qextest::MakeTempDir();
  qextest::NativeSpec spec;
  spec.rate = 512;
  spec.seconds = 3;
  const std::string rec = dir + "/fast.qex";
  ASSERT_EQ(qextest::WriteNative(rec, spec), 0);
  {
    TFormExportErpForML form;
    EXPECT_EQ(form.udEnd->value(), 203);
    form.FormActivate();
    // The second activation must not read the profile again, or the sensor names would be added to
    // the memo twice.
    form.FormActivate();
    EXPECT_EQ(form.ChannelsMemo->toPlainText(), "Cz\nPz");
    EXPECT_EQ(form.udDecimation->value(), 7);
    EXPECT_EQ(form.rgRejectMode->checkedId(), 1);
    EXPECT_TRUE(form.lvReject->isEnabled());
    ChooseFile(form, rec);
    form.BtnLoadFileClick();
    // The stored 1000 ms become 512 samples at 512 samples a second, replacing the value shown
    // before the load.
    EXPECT_EQ(form.udEnd->value(), 512);
    EXPECT_EQ(form.LabelEndMS->text(), "1000 ms.");
    form.udBegin->setValue(-256);
    form.rgReductionMode->button(1)->setChecked(true);
    // The block ends here and destroys the form. Nothing in the test saves by hand, so the changed
    // offset, reduction mode and sensor list must have been stored by then for the second form to
    // find them.
    form.ChannelsMemo->appendPlainText("Fp1");
  }
  TFormExportErpForML again;
  again.FormActivate();
  EXPECT_EQ(again.ChannelsMemo->toPlainText(), "Cz\nPz\nFp1");
  EXPECT_EQ(again.rgReductionMode->checkedId(), 1);
  EXPECT_EQ(again.Validation().nIterToUse, 1);
  ChooseFile(again, rec);
  again.BtnLoadFileClick();
  // The begin offset is compared only after the same recording is loaded again, so the rate is the
  // one it was set with: -256 samples, or -500 ms.
  EXPECT_EQ(again.udBegin->value(), -256);
}

// A cancelled or refused load leaves the recording loaded before, its lists
// and the choices made on them, as they were.
TEST_F(AverageDumpP300, AFailedOrCancelledLoadKeepsTheRecordingLoaded) {
  qextest::WriteFile(dir + "/broken.qex", "<DOC><not a header");
  qextest::BoxRecorder boxes;
  TFormExportErpForML form;
  Load(form);
  ASSERT_NE(form.Recording(), nullptr);
  ASSERT_TRUE(form.BitBtnExportData->isEnabled());

  struct Case {
    char const* name;
    // Returning false stands for a cancelled dialog. A null caption means that no particular box
    // is expected, as for a cancelled load.
    std::function<bool(std::string&)> choose;
    char const* caption;
  };
  const std::vector<Case> cases{
      {"cancelled", [](std::string&) { return false; }, nullptr},
      {"not opened",
       [&](std::string& p) {
         p = dir + "/broken.qex";
         return true;
       },
       "The following file was not opened"},
  };
  for (Case const& c : cases) {
    // Both cases start from a fresh successful load, so the second does not depend on what the
    // first left behind.
    ChooseFile(form, rec);
    form.BtnLoadFileClick();
    FileInfo* loaded = form.Recording();
    ASSERT_NE(loaded, nullptr);
    const QString title = form.windowTitle(), file = form.ebFileIn->text();
    // The first sensor is switched over below. With at least two rows, clearing one still leaves a
    // selected sensor, so the export can stay enabled.
    ASSERT_GT(form.lvChannels->topLevelItemCount(), 1);
    // A choice that differs from the one made at loading reveals a list that was rebuilt, even if
    // it has the same number of rows.
    form.lvChannels->topLevelItem(0)->setSelected(!form.lvChannels->topLevelItem(0)->isSelected());
    const bool selected = form.lvChannels->topLevelItem(0)->isSelected();
    std::vector<int> rows;
    for (QTreeWidget* list : {form.lvChannels, form.lvTriggers, form.lvAsked, form.lvReject})
      rows.push_back(list->topLevelItemCount());
    boxes.boxes.clear();
    // The native filter is set here as well, so the broken file is tried as a native recording and
    // fails on its contents.
    form.Loader().SetChooser(
        [&](std::vector<std::string> const& filters, auto const&, std::string& path, int& index) {
          for (size_t i = 0; i < filters.size(); ++i)
            if (filters[i].rfind("Native Qex File", 0) == 0) index = static_cast<int>(i) + 1;
          return c.choose(path);
        });
    form.BtnLoadFileClick();
    // Comparing the pointers shows that the same object is still in use, not a second copy loaded
    // again.
    EXPECT_EQ(form.Recording(), loaded) << c.name;
    std::vector<int> after;
    for (QTreeWidget* list : {form.lvChannels, form.lvTriggers, form.lvAsked, form.lvReject})
      after.push_back(list->topLevelItemCount());
    EXPECT_EQ(after, rows) << c.name;
    EXPECT_EQ(form.lvChannels->topLevelItem(0)->isSelected(), selected) << c.name;
    EXPECT_TRUE(form.BitBtnExportData->isEnabled()) << c.name;
    EXPECT_TRUE(form.BtnProcessors->isEnabled()) << c.name;
    EXPECT_EQ(form.windowTitle(), title) << c.name;
    EXPECT_EQ(form.ebFileIn->text(), file) << c.name;
    if (c.caption) {
      // The driver's own box may come first.
      ASSERT_FALSE(boxes.boxes.empty()) << c.name;
      EXPECT_EQ(boxes.boxes.back().caption, c.caption);
    }
  }
}

// The encoder's name is read from the recording's header and becomes part of the proposed file
// name. Slashes and ".." in it must not move the proposal out of the recording's folder.
TEST_F(AverageDumpP300, EncoderNameFromTheHeaderStaysOneFileNameComponent) {
  rec = WriteP300(dir + "/S02.qex", "../../up/P300");
  qextest::BoxRecorder boxes;
  TFormExportErpForML form;
  Load(form);
  ASSERT_NE(form.CurrentEncoder(), nullptr);
  std::string proposed;
  form.SetDataSetChooser([&](std::string& path, int&) {
    proposed = path;
    return false;  // cancelled: nothing is written
  });
  form.BitBtnExportDataClick();
  ASSERT_FALSE(proposed.empty());
  EXPECT_EQ(std::string(FilePath(proposed.c_str()).GetFolder()),
            std::string(FilePath(rec.c_str()).GetFolder()));
  EXPECT_EQ(proposed.find("/up/"), std::string::npos) << proposed;
  // The folder must hold something, namely the recordings, so that the count of zero exports below
  // is not met by an empty listing.
  EXPECT_EQ(fs::directory_iterator(dir) == fs::directory_iterator(), false);
  int files = 0;
  for (auto const& e : fs::directory_iterator(dir))
    files += e.path().extension() == ".arff" || e.path().extension() == ".txt";
  EXPECT_EQ(files, 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(AverageDumpP300, DiscardModesLimitTheIterations) {
  // Flashes 15 to 20 of trial A begin inside the marked stretch; the epochs
  // of flashes 3 to 22 reach into it.
  rec = WriteP300(dir + "/S03.qex", "P300", {{"ARTIFACT", Event::Class::State, 600, 700}});
  TFormExportErpForML form;
  Load(form);
  form.udBegin->setValue(-51);
  form.udEnd->setValue(255);
  // An iteration has 12 flashes. Flashes 15 to 20 lie in one iteration of trial A, so mode 1
  // leaves 4 - 1 = 3; flashes 3 to 22 touch two, so mode 2 leaves 2. The other trials keep all
  // four, and the trial with the fewest sets the limit.
  for (auto [mode, iterations] : {std::pair{0, 4}, std::pair{1, 3}, std::pair{2, 2}}) {
    // The modes run from the loosest to the strictest, so the value has to come down together with
    // its maximum.
    form.rgRejectMode->button(mode)->click();
    EXPECT_EQ(form.lvReject->isEnabled(), mode > 0);
    EXPECT_EQ(form.udFixedIterToUse->maximum(), iterations) << mode;
    EXPECT_EQ(form.udFixedIterToUse->value(), iterations) << mode;
  }
}

TEST_F(AverageDumpP300, EncoderFilesAddEncoders) {
  ASSERT_TRUE(erpfixture::Speller()->Write((dir + "/speller.enc").c_str()));
  qextest::WriteFile(dir + "/broken.enc", "not an encoder");
  TFormExportErpForML form;
  Load(form);
  // Kept to prove that a refused file leaves this very encoder in use.
  Vx::TEncoder* fromHeader = form.CurrentEncoder();
  ASSERT_NE(fromHeader, nullptr);

  // A file that is no encoder is refused in words; the encoder in use and
  // the export stay.
  ASSERT_TRUE(form.BitBtnExportData->isEnabled());
  for (std::string const& name : {"broken.enc", "missing.enc"}) {
    SCOPED_TRACE(name);
    form.SetEncoderChooser([&](std::string& path) {
      path = dir + "/" + name;
      return true;
    });
    // A new recorder for each name means that exactly one box belongs to each refusal.
    qextest::BoxRecorder boxes;
    form.BitBtnEncoderLoad->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(dir + "/" + name), std::string::npos) << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[0].text.find("The encoder \"" + fromHeader->GetName() + "\" stays in use."),
              std::string::npos)
        << boxes.boxes[0].text;
    ASSERT_EQ(form.Encoders().size(), 1u);
    EXPECT_EQ(form.CurrentEncoder(), fromHeader);
    EXPECT_TRUE(form.BitBtnExportData->isEnabled());
  }

  form.SetEncoderChooser([&](std::string& path) {
    path = dir + "/speller.enc";
    return true;
  });
  form.BitBtnEncoderLoadClick();
  ASSERT_EQ(form.Encoders().size(), 2u);
  EXPECT_EQ(form.CurrentEncoder(), form.Encoders().back());
  // The list stores the encoder's address as the data of its row, which ties the visible choice to
  // the object in use.
  EXPECT_EQ(form.cblEncoder->currentData().value<quintptr>(),
            reinterpret_cast<quintptr>(form.CurrentEncoder()));
  EXPECT_TRUE(form.BitBtnExportData->isEnabled());
  EXPECT_EQ(Selected(form.lvAsked), QStringList({"A", "H", "L"}));

  // Trials left out of the selection give no rows.
  std::list<XSingleEvent*> asked;
  form.AskedTriggers().GetAsked(asked);
  ASSERT_EQ(asked.size(), 3u);
  // Dropping one of the three trials leaves 2 * 4 * 12 = 96 rows.
  form.AskedTriggers().SetAskedSelected(asked.front(), false);
  ExportTo(form, dir + "/two.arff", 2);
  const auto lines = Lines(qextest::ReadFile(dir + "/two.arff"));
  EXPECT_EQ(lines.end() - std::find(lines.begin(), lines.end(), "@DATA") - 1, 2 * 4 * 12);
}

// The dialog is answered twice: OK takes over the unticked trial, and cancelling keeps the
// selection from before. The events listed at the start are used for both counts.
TEST_F(AverageDumpP300, SelectedTrialsNarrowTheAskedEvents) {
  TFormExportErpForML form;
  Load(form);
  std::list<XSingleEvent*> asked;
  ASSERT_EQ(form.AskedTriggers().GetAsked(asked), 3);
  qextest::InteractiveScope interactive;
  // The answer has to be set up before the click, which returns only after the modal dialog has
  // closed.
  qextest::AnswerNextModal<TFormSelectedEvents>([](TFormSelectedEvents* d) {
    d->lvAsked->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    d->BitBtnOKClick();
  });
  form.BitBtnSelectEventsClick();
  int selected = 0;
  for (XSingleEvent* a : asked) selected += form.AskedTriggers().IsAskedSelected(a);
  EXPECT_EQ(selected, 2);
  // The call goes through QDialog, where reject is public.
  qextest::AnswerNextModal<TFormSelectedEvents>(
      [](TFormSelectedEvents* d) { static_cast<QDialog*>(d)->reject(); });
  form.BitBtnSelectEventsClick();
  selected = 0;
  for (XSingleEvent* a : asked) selected += form.AskedTriggers().IsAskedSelected(a);
  EXPECT_EQ(selected, 2);
}

TEST_F(AverageDumpP300, MillisecondsShowOnlyWithARecording) {
  qextest::BoxRecorder boxes;
  TFormExportErpForML form;
  form.FormActivate();
  EXPECT_TRUE(form.LabelBeginMS->text().isEmpty()) << form.LabelBeginMS->text().toStdString();
  EXPECT_TRUE(form.LabelEndMS->text().isEmpty()) << form.LabelEndMS->text().toStdString();
  // Changing an offset without a recording must not fill the label either, since there is no rate
  // to convert with.
  form.udEnd->setValue(100);
  EXPECT_TRUE(form.LabelEndMS->text().isEmpty());

  // Through the open dialog, whatever filter it shows.
  qextest::AnswerLater<QFileDialog>([this](QFileDialog* d) {
    qextest::SelectFile(d, rec);
    static_cast<QDialog*>(d)->accept();
  });
  form.BtnLoadFile->click();
  ASSERT_NE(form.Recording(), nullptr);
  // The expected texts are worked out from the values now in the boxes and the recording's own
  // rate, so the test does not depend on the default offsets.
  const int rate = static_cast<int>(form.Recording()->GetSR());
  EXPECT_EQ(form.LabelEndMS->text(), QString::number(MulDiv(form.udEnd->value(), 1000, rate)) + " ms.");
  EXPECT_EQ(form.LabelBeginMS->text(), QString::number(MulDiv(form.udBegin->value(), 1000, rate)) + " ms.");

  // A cancelled load keeps the recording, and its milliseconds.
  const QString begin = form.LabelBeginMS->text(), end = form.LabelEndMS->text();
  qextest::AnswerLater<QFileDialog>([](QFileDialog* d) { static_cast<QDialog*>(d)->reject(); });
  form.BtnLoadFile->click();
  ASSERT_NE(form.Recording(), nullptr);
  EXPECT_EQ(form.LabelBeginMS->text(), begin);
  EXPECT_EQ(form.LabelEndMS->text(), end);
}

// "AverageDump rec.edf", started in the file's folder: the recording loads as
// the Load button loads the file chosen in its dialog.
TEST(AverageDump, ARecordingNamedOnTheCommandLineIsLoaded) {
  const std::string edf = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(edf);
  // The canonical form resolves symbolic links in the temporary folder, so the full path the form
  // builds from the relative "rec.edf" can be compared as text.
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir("args")).string();
  std::filesystem::copy_file(edf, dir + "/rec.edf");
  qextest::BoxRecorder boxes;
  const auto started = qextest::StartWith<TFormExportErpForML>({"rec.edf"}, dir);
  TFormExportErpForML& form = *started;
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  ASSERT_NE(form.Recording(), nullptr);
  EXPECT_EQ(form.Loader().Path(), dir + "/rec.edf");
  EXPECT_EQ(form.ebFileIn->text().toStdString(), dir + "/rec.edf");
}

// Escape where the keyboard sends it (the file's box, then the control Tab
// leads to) leaves the program and its recording as they were; Close still
// ends it.
TEST(AverageDump, EscapeKeepsTheRecordingLoaded) {
  const std::string edf = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(edf);
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir("escape")).string();
  std::filesystem::copy_file(edf, dir + "/rec.edf");
  qextest::BoxRecorder boxes;
  const auto started = qextest::StartWith<TFormExportErpForML>({"rec.edf"}, dir);
  TFormExportErpForML& form = *started;
  ASSERT_NE(form.Recording(), nullptr);
  ASSERT_TRUE(qextest::ClickToFocus(form.ebFileIn));
  // The first round presses Escape in the file's box, the second in the control that Tab reaches
  // from there.
  for (int step = 0; step < 2; ++step) {
    if (step == 1) qextest::PressAtFocus(Qt::Key_Tab);
    // The focus widget is dereferenced next to name its class in failure messages, so it must not
    // be null.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    SCOPED_TRACE(QApplication::focusWidget()->metaObject()->className());
    qextest::PressAtFocus(Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.Recording(), nullptr);
  }
  form.BitBtnClose->click();
  EXPECT_FALSE(form.isVisible());
}

// An epoch long enough that the last flashes reach past the recording leaves
// them out, and the export says how many of all, and what to change.
TEST_F(AverageDumpP300, FlashesLeftOutAreCountedAfterTheExport) {
  TFormExportErpForML form;
  form.FormActivate();
  Load(form);
  ASSERT_NE(form.Recording(), nullptr);
  form.udEnd->setValue(1000);
  // A spin box silently limits a value to its range, so this confirms that the long epoch was
  // really accepted.
  ASSERT_EQ(form.udEnd->value(), 1000);
  // Created after the load, so the single box counted below can come only from the export.
  qextest::BoxRecorder boxes;
  ExportTo(form, dir + "/long.arff", 2);
  ASSERT_TRUE(std::filesystem::exists(dir + "/long.arff"));
  // The notice comes with a completed export: the file exists although some of the 3 * 4 * 12 =
  // 144 flashes are missing from it.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const std::string& text = boxes.boxes[0].text;
  EXPECT_NE(text.find(" of 144 flashes were left out: their epochs reach past the recording"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("A shorter epoch"), std::string::npos) << text;
}
