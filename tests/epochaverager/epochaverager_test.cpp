// The test-recording maker: template readers, the creation run on a
// synthetic and a native recording, and the window driven offscreen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "formats/qex/qexaverage.h"
#include "formats/qex/qexfileinfo.h"
#include "formats/qex/qextime.h"
#include "qexformat/native_fixture.h"
#include "support/command_line.h"
#include "support/cut_files.h"
#include "support/synthetic_recording.h"
#include "support/test_support.h"
#include "tools/epochaverager/erpcreatorform.h"
#include "tools/epochaverager/erpinsert.h"
#include "tools/epochaverager/erptemplate.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

// Qt last: its keyword macros clash with the native driver's names.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include "support/test_shots.h"
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace fs = std::filesystem;
using namespace epochaverager;

namespace {

const std::vector<std::string> kNames{"Fp1", "Fp2", "Cz", "Pz"};

// Sample k of sensor i of the template.
double TemplateValue(int i, int k) { return (i + 1) * 0.25 + k * 0.5; }

// Writes one line of labels split by tabs, then rows split by spaces. Row badRow gets one value
// too many; -1 spoils none. The file is always tmpl.txt, so a second call with the same folder
// overwrites the first template.
std::string AsciiTemplate(std::string const& dir, int rows, std::vector<std::string> const& labels = kNames,
                          int badRow = -1) {
  std::ostringstream text;
  for (size_t i = 0; i < labels.size(); ++i) text << (i ? "\t" : "") << labels[i];
  text << "\n";
  for (int k = 0; k < rows; ++k) {
    const int columns = k == badRow ? static_cast<int>(labels.size()) + 1 : static_cast<int>(labels.size());
    for (int i = 0; i < columns; ++i) text << (i ? " " : "") << TemplateValue(i, k);
    text << "\n";
  }
  const std::string path = dir + "/tmpl.txt";
  qextest::WriteFile(path, text.str());
  return path;
}

// Makes 256 * 10 + 128 = 2688 samples. The Rest event is a State, there to show that other events
// are carried along without getting a template.
qextest::SyntheticSpec Spec(std::vector<unsigned> const& stims) {
  qextest::SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = 10;
  spec.extraSamples = 128;  // 10.5 s
  // The steps of 0.125 are exact in a float, so sums with the template's quarters and halves can
  // be compared for equality. The period of 97 samples makes a shifted block show up.
  spec.value = [](int i, long long k) { return static_cast<float>(i * 10 + (k % 97) * 0.125); };
  for (unsigned s : stims) spec.events.push_back({"Stim", Event::Class::Spot, s, 0});
  spec.events.push_back({"Rest", Event::Class::State, 50, 10});
  return spec;
}

// Asks for Spot events only and gives null when none has the label. The pointer is the recording's
// own type, so a type found in one recording must not be used for another.
XEventType const* TypeOf(FileInfo& rec, char const* label) {
  EventsManager::CountMap counts;
  rec.GetEvMgr()->GetEventsCountMap(counts, Event::Class::Spot, true);
  for (auto const& [type, n] : counts)
    if (std::string(type->GetLabel()) == label) return type;
  return nullptr;
}

struct RunResult {
  std::string message;
  std::vector<int> progress;
};

// Runs InsertTemplate without the window. The event type is looked up in the input itself, and
// rows is passed on unchecked, so a test can ask for more rows than the table has.
RunResult Insert(FileInfo& input, std::string const& path, TemplateTable const& table, int rows,
                 bool subtract, std::function<bool()> stop = {}) {
  QexFileInfoType output;
  output.SetMainFileName(path);
  output.CreateObjects();
  InsertRequest request;
  request.recording = &input;
  request.output = &output;
  request.type = TypeOf(input, "Stim");
  request.table = &table;
  request.rows = rows;
  request.subtract = subtract;
  request.path = path;
  RunResult run;
  InsertHooks hooks;
  // The hook writes into run by reference; that is sound because the hooks are used only during
  // the call below, while run is still alive.
  hooks.progress = [&run](int v) { run.progress.push_back(v); };
  hooks.stop = std::move(stop);
  run.message = InsertTemplate(request, hooks);
  return run;
}

// Returns copies, outer index by sensor and inner by sample, so the values outlast the recording.
// A failed load is noted as a test failure but does not stop the function.
std::vector<std::vector<float>> AllSamples(FileInfo& rec) {
  std::vector<std::vector<float>> out;
  EXPECT_EQ(rec.LoadAllData(), 0);
  std::list<SensorType const*> sensors;
  rec.GetTIT()->GetSignalsList(sensors, Sensor::Physical);
  for (SensorType const* s : sensors) {
    std::valarray<float> const& v = *s->GetSignalPtr();
    // Copies only the samples that were loaded, as the signal's array may be longer than that.
    out.emplace_back(std::begin(v), std::begin(v) + rec.GetTIT()->m_nLoadedSmpl);
  }
  return out;
}

}  // namespace

TEST(ErpTemplate, AsciiTableChecksLabelsAndColumns) {
  const std::string dir = qextest::MakeTempDir();
  struct Case {
    std::vector<std::string> labels;
    int badRow;
    std::string message;
    size_t rowsRead;
    int line;
    std::string detail;  // after the file's path
  };
  const std::vector<Case> cases{
      {kNames, -1, "", 300, 0, ""},
      {{"Fp1", "Fp2", "Cz"}, -1, "Invalid sensors number", 0, 1, " names 3 sensors; the recording has 4."},
      {{"Fp2", "Fp1", "Cz", "Pz"}, -1, "Invalid sensors label", 0, 1,
       ": label 1 is \"Fp2\" where the recording's sensor 1 is \"Fp1\" (same order, same case)."},
      {{"FP1", "Fp2", "Cz", "Pz"}, -1, "Invalid sensors label", 0, 1,
       ": label 1 is \"FP1\" where the recording's sensor 1 is \"Fp1\" (same order, same case)."},
      {kNames, 5, "Invalid values columns", 5, 7, " holds 5 values; the recording has 4 sensors."},
  };
  for (Case const& c : cases) {
    const std::string path = AsciiTemplate(dir, 300, c.labels, c.badRow);
    // The rows read before a fault are handed back too, so a caller must look at complete, not at
    // whether rows is empty.
    TemplateRead read = ReadAsciiTemplate(path, kNames);
    EXPECT_EQ(read.message, c.message) << c.message;
    EXPECT_EQ(read.complete, c.message.empty());
    EXPECT_EQ(read.rows.size(), c.rowsRead) << c.message;
    EXPECT_EQ(read.line, c.line) << c.message;
    EXPECT_EQ(read.detail, c.detail.empty() ? "" : "Line " + std::to_string(c.line) + " of " + path + c.detail);
  }
  TemplateRead good = ReadAsciiTemplate(AsciiTemplate(dir, 300), kNames);
  TemplateTable table = ToTable(good);
  ASSERT_EQ(table.size(), 300u);
  // The last row and column hold 4 * 0.25 + 299 * 0.5 = 150.5, which a float holds exactly.
  EXPECT_EQ(table[299][3], static_cast<float>(TemplateValue(3, 299)));
  // A missing file has no labels; a comma in a number is not a number.
  EXPECT_EQ(ReadAsciiTemplate(dir + "/none.txt", kNames).message, "Invalid sensors number");
  // The comma is no separator either: "1,5" stays one field and is refused as a whole, instead of
  // being read as 1 and 5.
  qextest::WriteFile(dir + "/comma.txt", "Fp1 Fp2 Cz Pz\n1,5 2 3 4\n");
  EXPECT_EQ(ReadAsciiTemplate(dir + "/comma.txt", kNames).message, "Invalid values columns");
  EXPECT_EQ(ReadAsciiTemplate(dir + "/comma.txt", kNames).detail,
            "Line 2 of " + dir + "/comma.txt holds \"1,5\", which is no number (a dot is the decimal mark).");
}

TEST(ErpTemplate, OutputNameJoinsRecordingAndTemplateNames) {
  // The result lies beside the recording, whatever folder the template came from. Only the last
  // extension is dropped, so "run.2.vhdr" keeps its "run.2".
  EXPECT_EQ(OutputName("/data/rec1.qex", "/elsewhere/tmpl.txt"), "/data/rec1_tmpl.qex");
  EXPECT_EQ(OutputName("/data/run.2.vhdr", "avg.qav"), "/data/run.2_avg.qex");
}

TEST(ErpInsert, TemplateIsAddedAtEveryEventAndOverlapsSum) {
  const std::string dir = qextest::MakeTempDir();
  // Events at 100 and 200 overlap; the one at 2600 runs past the end.
  qextest::SyntheticRecording input(Spec({100, 200, 2600}));
  ASSERT_EQ(input.Open(), 0);
  // The template has 300 rows, so the first two events share samples 200 to 399, and the third has
  // room for only 2688 - 2600 = 88 rows.
  TemplateTable table = ToTable(ReadAsciiTemplate(AsciiTemplate(dir, 300), kNames));
  const std::string path = dir + "/out.qex";
  RunResult run = Insert(input, path, table, 300, false);
  ASSERT_EQ(run.message, "");
  ASSERT_FALSE(run.progress.empty());
  // The progress climbs to at least 99 and is set back to 0 at the end of the run.
  EXPECT_EQ(run.progress.back(), 0);
  EXPECT_GE(*std::max_element(run.progress.begin(), run.progress.end()), 99);

  int result = -1;
  auto out = qextest::OpenNative(path, result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(out->GetNumSamples(), 2688u);
  auto samples = AllSamples(*out);
  ASSERT_EQ(samples.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(samples[i].size(), 2688u);
    for (long long k = 0; k < 2688; ++k) {
      // Builds the expected sample from the input and every event covering it. Sample 250 of
      // sensor 0 is 7.0 in the input; it gets row 150 (75.25) from the event at 100 and row 50
      // (25.25) from the one at 200, in all 107.5.
      float want = input.Value(i, k);
      for (long long e : {100, 200, 2600})
        if (k >= e && k < e + 300) want = static_cast<float>(static_cast<double>(want) + table[k - e][i]);
      ASSERT_EQ(samples[i][k], want) << i << ":" << k;
    }
  }
  // The events and the subject go with the samples.
  EXPECT_EQ(out->GetEvMgr()->GetNumEvents(), 4u);
  EXPECT_NE(TypeOf(*out, "Stim"), nullptr);
}

// The second run takes its events from the file the first one wrote, so the round trip also fails
// if the events are lost or moved on the way.
TEST(ErpInsert, SubtractThenAddGivesTheInputBack) {
  const std::string dir = qextest::MakeTempDir();
  qextest::NativeSpec spec;
  spec.seconds = 6;
  spec.value = [](int i, long long k) { return static_cast<float>(i * 3.5 + (k % 89) * 0.37); };
  // The first two events overlap, and the one at 1400 is cut off by the end at 6 * 256 = 1536
  // samples, so both cases are undone as well.
  spec.events = {{"Stim", Event::Class::Spot, 10, 10},
                 {"Stim", Event::Class::Spot, 150, 150},
                 {"Stim", Event::Class::Spot, 1400, 1400}};
  ASSERT_EQ(qextest::WriteNative(dir + "/rec.qex", spec), 0);
  int result = -1;
  auto input = qextest::OpenNative(dir + "/rec.qex", result);
  ASSERT_EQ(result, 0);
  const auto original = AllSamples(*input);
  TemplateTable table = ToTable(ReadAsciiTemplate(AsciiTemplate(dir, 300), kNames));
  ASSERT_EQ(Insert(*input, dir + "/minus.qex", table, 300, true).message, "");
  auto minus = qextest::OpenNative(dir + "/minus.qex", result);
  ASSERT_EQ(result, 0);
  const auto lowered = AllSamples(*minus);
  // Sample 160 lies 150 rows after the event at 10 and 10 rows after the one at 150, so both rows
  // are taken off: 75.75 + 5.75 = 81.5 for sensor 2.
  EXPECT_EQ(lowered[2][160], static_cast<float>(original[2][160] - table[150][2] - table[10][2]));
  ASSERT_EQ(Insert(*minus, dir + "/back.qex", table, 300, false).message, "");
  auto back = qextest::OpenNative(dir + "/back.qex", result);
  ASSERT_EQ(result, 0);
  const auto samples = AllSamples(*back);
  ASSERT_EQ(samples.size(), original.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(samples[i].size(), 1536u);
    // Compared with a tolerance because multiples of 0.37 are not exact in binary and each of the
    // two runs rounds its result to float.
    for (size_t k = 0; k < samples[i].size(); ++k)
      ASSERT_NEAR(samples[i][k], original[i][k], 1e-4) << i << ":" << k;
  }
}

TEST(ErpInsert, RowsBeyondTheTemplateAndMissingColumnsAreNeverRead) {
  const std::string dir = qextest::MakeTempDir();
  qextest::SyntheticRecording input(Spec({100}));
  ASSERT_EQ(input.Open(), 0);
  // The grid asks for 300 rows, 20 were loaded: only those are applied.
  TemplateTable table = ToTable(ReadAsciiTemplate(AsciiTemplate(dir, 20), kNames));
  ASSERT_EQ(Insert(input, dir + "/short.qex", table, 300, false).message, "");
  int result = -1;
  auto out = qextest::OpenNative(dir + "/short.qex", result);
  ASSERT_EQ(result, 0);
  auto samples = AllSamples(*out);
  // The event at 100 with 20 rows covers samples 100 to 119. The last of them gets row 19, here
  // 0.25 + 9.5 = 9.75, and sample 120 must be the input's own value.
  EXPECT_EQ(samples[0][119], static_cast<float>(input.Value(0, 119) + table[19][0]));
  EXPECT_EQ(samples[0][120], input.Value(0, 120));

  // No template, or fewer columns than sensors: refused, nothing written.
  TemplateTable none, narrow(10, std::vector<float>(3, 1.0f));
  EXPECT_NE(Insert(input, dir + "/none.qex", none, 300, false).message, "");
  EXPECT_NE(Insert(input, dir + "/narrow.qex", narrow, 300, false).message.find("3 columns"),
            std::string::npos);
  // The table is checked before the output is opened, so a refusal leaves not even an empty file.
  EXPECT_FALSE(fs::exists(dir + "/none.qex"));
  EXPECT_FALSE(fs::exists(dir + "/narrow.qex"));
}

TEST(ErpInsert, FailedReadAndCancelLeaveNoOutput) {
  const std::string dir = qextest::MakeTempDir();
  qextest::SyntheticRecording input(Spec({100}));
  ASSERT_EQ(input.Open(), 0);
  TemplateTable table = ToTable(ReadAsciiTemplate(AsciiTemplate(dir, 30), kNames));
  // Set only after Open, so that the recording opens normally and the failure strikes while the
  // samples are being read.
  input.failDoLoadData = -7;
  RunResult failed = Insert(input, dir + "/failed.qex", table, 30, false);
  EXPECT_NE(failed.message.find("could not be read"), std::string::npos) << failed.message;
  EXPECT_FALSE(fs::exists(dir + "/failed.qex"));
  // A native recording is a pair, the .qex header and the .bin samples; a failed run must leave
  // neither half.
  EXPECT_FALSE(fs::exists(dir + "/failed.bin"));
  input.failDoLoadData = 0;
  // The stop hook says yes the first time it is asked, so the run ends as cancelled, with a
  // message of its own.
  RunResult cancelled = Insert(input, dir + "/cancel.qex", table, 30, false, [] { return true; });
  EXPECT_EQ(cancelled.message, "Cancelled");
  EXPECT_FALSE(fs::exists(dir + "/cancel.qex"));
  // A recording already at the output's place stays whole when the run fails.
  ASSERT_EQ(Insert(input, dir + "/kept.qex", table, 30, false).message, "");
  // Both halves are remembered as bytes. The failing run below subtracts where this one added, so
  // samples it had managed to write would differ from these.
  const std::string header = qextest::ReadFile(dir + "/kept.qex"),
                    samples = qextest::ReadFile(dir + "/kept.bin");
  input.failDoLoadData = -7;
  EXPECT_NE(Insert(input, dir + "/kept.qex", table, 30, true).message, "");
  // Reads work again from here on, so the run into the missing folder can fail only because of its
  // output.
  input.failDoLoadData = 0;
  EXPECT_EQ(qextest::ReadFile(dir + "/kept.qex"), header);
  EXPECT_EQ(qextest::ReadFile(dir + "/kept.bin"), samples);
  EXPECT_FALSE(fs::exists(dir + "/kept.qex.kept"));
  // A folder that does not exist: the header cannot be written.
  RunResult unwritable = Insert(input, dir + "/missing/out.qex", table, 30, false);
  EXPECT_NE(unwritable.message, "");
  EXPECT_FALSE(fs::exists(dir + "/missing"));
  // The recording's trace is given back: it still loads.
  EXPECT_EQ(input.LoadAllData(), 0);
}

TEST(ErpTemplate, NativeAverageGivesOneColumnPerSensor) {
  const std::string dir = qextest::MakeTempDir();
  // The average's buffers are keyed by the addresses of these sensors, so both must stay alive and
  // in place as long as avg is used.
  SensorType fp1{"Fp1", 256, 0x20001, true, Sensor::Physical};
  SensorType cz{"Cz", 256, 0x20001, true, Sensor::Physical};
  ErpMacroType macro;
  macro.m_Name = "Target";
  QexTimeWithOffset begin{2021, 3, 7, 9, 5, 0, 0, 0, 256};
  QexTimeWithOffset end = begin;
  // 2560 samples at 256 Hz put the end 10 seconds after the beginning.
  end.OffsetBySamples(2560, 256);
  XTimeInterval interval(&begin, &end);
  QexAverageType avg(macro, {&fp1, &cz}, 256, "rec.qex", &interval);
  for (SensorType const* s : {&fp1, &cz}) {
    AvgBuffer buffer(50);
    // The first argument is the value that comes back from the file as the template. Cz lies 100
    // above Fp1, so swapped columns would be noticed.
    for (int k = 0; k < 50; ++k) buffer[k] = MeanAndVar(k * 0.5 + (s == &cz ? 100 : 0), 1, 10);
    avg.GetSensorBuffers()[s] = buffer;
  }
  ASSERT_EQ(avg.SaveAs((dir + "/avg.qav").c_str(), nullptr), 0);
  TemplateRead read = ReadAverageTemplate(dir + "/avg.qav");
  ASSERT_TRUE(read.complete);
  EXPECT_EQ(read.labels, (std::vector<std::string>{"Fp1", "Cz"}));
  ASSERT_EQ(read.rows.size(), 50u);
  // Row 49 of Cz is 49 * 0.5 + 100 = 124.5.
  EXPECT_EQ(read.rows[49][1], 124.5);
  // An empty or unreadable file holds no sensor.
  qextest::WriteFile(dir + "/broken.qav", "<DOC>");
  EXPECT_FALSE(ReadAverageTemplate(dir + "/broken.qav").complete);
}

TEST(ErpCreatorForm, LoadsANativeRecordingAndCreatesTheOutput) {
  const std::string dir = qextest::MakeTempDir();
  qextest::NativeSpec spec;
  spec.seconds = 10;
  spec.events = {{"Stim", Event::Class::Spot, 256, 256},
                 {"Stim", Event::Class::Spot, 1024, 1024},
                 {"Rest", Event::Class::State, 10, 500}};
  const std::string rec = dir + "/rec1.qex";
  ASSERT_EQ(qextest::WriteNative(rec, spec), 0);
  const std::string tmpl = AsciiTemplate(dir, 40);

  // Made before the form, so that every box is recorded from the start. The counts checked below
  // run on through the whole test, which makes an unexpected box shift them.
  qextest::BoxRecorder boxes;
  TErpCreatorForm form;
  // Takes the place of the file dialog. The filter index counts from 1, as the + 1 shows, and
  // returning true means that a file was chosen.
  form.Loader().SetChooser(
      [&](std::vector<std::string> const& filters, auto const&, std::string& path, int& index) {
        path = rec;
        for (size_t i = 0; i < filters.size(); ++i)
          if (filters[i].rfind("Native Qex File", 0) == 0) index = static_cast<int>(i) + 1;
        return true;
      });
  // The buttons open up in steps: a recording enables the template button, and a chosen event type
  // enables "Create ...", even while no template is loaded.
  EXPECT_FALSE(form.BtnLoadERP->isEnabled());
  form.BitBtnLoad_1Click();
  ASSERT_NE(form.Recording(), nullptr)
      << (boxes.boxes.empty() ? "" : boxes.boxes[0].caption + boxes.boxes[0].text);
  EXPECT_EQ(form.lvSensors_1->topLevelItemCount(), 4);
  // Only Stim is offered, as templates go to Spot events; the State event Rest is counted in the
  // memo instead.
  EXPECT_EQ(form.lvEventsType->topLevelItemCount(), 1);
  const QString memo = form.MemoFileIn_1->toPlainText();
  EXPECT_TRUE(memo.contains("SR: 256 Hz")) << memo.toStdString();
  EXPECT_TRUE(memo.contains("Duration: 10 sec.")) << memo.toStdString();
  EXPECT_TRUE(memo.contains("Rest:\t1")) << memo.toStdString();
  EXPECT_TRUE(form.BtnLoadERP->isEnabled());
  EXPECT_FALSE(form.BtnCreate->isEnabled());
  ASSERT_TRUE(form.SelectEventType("Stim"));
  EXPECT_TRUE(form.BtnCreate->isEnabled());

  // Without a template "Create ..." says so.
  form.BtnCreateClick();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("template"), std::string::npos);

  // An EDF file explains where templates come from, whatever entry it was typed under.
  form.SetTemplateChooser([&](std::string& path, int& index) {
    path = dir + "/tmpl.edf";
    index = 1;
    return true;
  });
  form.BtnLoadERPClick();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_NE(boxes.boxes[1].text.find("ASCII"), std::string::npos);
  EXPECT_TRUE(form.Template().empty());

  // An ASCII table typed under the average entry is read as the table it is.
  form.SetTemplateChooser([&](std::string& path, int& index) {
    path = tmpl;
    index = 1;
    return true;
  });
  form.BtnLoadERPClick();
  EXPECT_EQ(form.udSamples->value(), 40);
  EXPECT_EQ(form.udSignals->value(), 4);
  // Grid row 0 holds the labels and column 0 the row numbers, so template row k stands in grid row
  // k + 1, and the last of 40 rows shows 39.
  EXPECT_EQ(form.StringGrid1->item(40, 0)->text(), "39");
  EXPECT_EQ(form.StringGrid1->item(0, 1)->text(), "Fp1");
  ASSERT_EQ(form.Template().size(), 40u);

  std::string offered;
  // The form passes its proposed name in path; leaving it as it is and returning true accepts the
  // proposal.
  form.SetSaveChooser([&](std::string& path) {
    offered = path;
    return true;
  });
  form.rbSubtract->setChecked(true);
  qextest::SaveShot(&form, "epochaverager");
  form.BtnCreateClick();
  EXPECT_EQ(fs::path(offered).lexically_normal(), fs::path(dir + "/rec1_tmpl.qex").lexically_normal());
  EXPECT_EQ(boxes.boxes.size(), 2u);
  int result = -1;
  auto out = qextest::OpenNative(offered, result);
  ASSERT_EQ(result, 0);
  auto samples = AllSamples(*out);
  // Sample 259 is row 3 of the event at 256. Sensor 1 holds 1000 + 259 there, and the template's
  // 0.5 + 1.5 = 2 is subtracted, which gives 1257.
  EXPECT_EQ(samples[1][256 + 3], static_cast<float>(1000 + 256 + 3 - form.Template()[3][1]));
  // The template of 40 rows ends at sample 295 and the next event starts at 1024, so sample 600
  // must be unchanged.
  EXPECT_EQ(samples[1][600], 1000.0f + 600);

  // A refused row names the file and its line; the rows before it stay in
  // the grid, none is applied.
  const std::string bad = AsciiTemplate(dir, 40, kNames, 5);
  form.SetTemplateChooser([&](std::string& path, int& index) {
    path = bad;
    index = 2;
    return true;
  });
  form.BtnLoadERPClick();
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[2].text.rfind("Invalid values columns\n", 0), 0u) << boxes.boxes[2].text;
  EXPECT_NE(boxes.boxes[2].text.find("Line 7 of " + bad + " holds 5 values; the recording has 4 sensors."),
            std::string::npos)
      << boxes.boxes[2].text;
  // The form drops the earlier template as soon as a new one is refused, so "Create ..." cannot go
  // on with values that no longer match the grid.
  EXPECT_TRUE(form.Template().empty());
  EXPECT_EQ(form.StringGrid1->item(0, 1)->text(), "Fp1");
  ASSERT_NE(form.StringGrid1->item(5, 0), nullptr);
  // Grid row 5 shows template row 4, the last one before the fault; grid row 6 would be the
  // refused row and must be blank.
  EXPECT_EQ(form.StringGrid1->item(5, 0)->text(), "4");
  ASSERT_NE(form.StringGrid1->item(5, 4), nullptr);
  EXPECT_FALSE(form.StringGrid1->item(5, 4)->text().isEmpty());
  EXPECT_TRUE(!form.StringGrid1->item(6, 0) || form.StringGrid1->item(6, 0)->text().isEmpty());
  // Takes the checked box away, so the next refusal is again the third one.
  boxes.boxes.pop_back();

  // Labels without rows are refused by name, and nothing of the old template stays.
  const std::string labels = dir + "/labels.txt";
  qextest::WriteFile(labels, "Fp1 Fp2 Cz Pz\n");
  form.SetTemplateChooser([&](std::string& path, int& index) {
    path = labels;
    index = 2;
    return true;
  });
  form.BtnLoadERPClick();
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_NE(boxes.boxes[2].text.find(labels + " names its sensors but holds no row"), std::string::npos)
      << boxes.boxes[2].text;
  EXPECT_TRUE(form.Template().empty());
  // What was read stays: the sensor names, and no value.
  for (int r = 0; r < form.StringGrid1->rowCount(); ++r)
    for (int c = 0; c < form.StringGrid1->columnCount(); ++c) {
      // A cell that was never filled has no item at all, while a cleared one may keep an item
      // without text; both count as blank.
      QTableWidgetItem* item = form.StringGrid1->item(r, c);
      if (r == 0 && c >= 1 && c <= 4)
        EXPECT_EQ(item ? item->text().toStdString() : "", kNames[static_cast<size_t>(c) - 1]);
      else
        EXPECT_TRUE(!item || item->text().isEmpty()) << r << " " << c;
    }
}

// Each kind of cut file gets a new form and a new recorder, so the count of its warning cannot
// include boxes from the file before.
TEST(ErpCreatorForm, CutRecordingsLoadAtTheLengthTheyHoldAndSaySoOnce) {
  const std::string dir = qextest::MakeTempDir("cut");
  for (qextest::CutFile const& c : qextest::CutFiles()) {
    const std::string path = qextest::MakeCut(c, dir);
    const std::string mask = qextest::CutMask(c);
    qextest::BoxRecorder boxes;
    TErpCreatorForm form;
    form.Loader().SetChooser(
        [&](std::vector<std::string> const& filters, auto const&, std::string& chosen, int& index) {
          chosen = path;
          for (size_t i = 0; i < filters.size(); ++i)
            if (filters[i].find(mask) != std::string::npos) index = static_cast<int>(i) + 1;
          // The index stays 0 if no filter offers the file's mask; the choice then counts as
          // cancelled, and the check for a recording fails with the file's name.
          return index > 0;
        });
    form.BitBtnLoad_1Click();
    ASSERT_NE(form.Recording(), nullptr) << c.name << (boxes.boxes.empty() ? "" : ": " + boxes.boxes[0].text);
    EXPECT_EQ(qextest::TimesTold(boxes.boxes, c.words), 1u)
        << c.name << ": " << (boxes.boxes.empty() ? "no box" : boxes.boxes[0].text);
    TraceInfoType const* trace = form.Recording()->GetTIT();
    // The length in samples divided by the rate gives the seconds really held, not those the file
    // may have promised before it was cut.
    EXPECT_DOUBLE_EQ(static_cast<double>(trace->m_nRecLenSmpl) / trace->GetMemDataSR(), c.seconds) << c.name;
  }
}

TEST(ErpCreatorForm, RealBrainVisionRecordingKeepsItsSamplesAwayFromTheEvents) {
  const std::string vhdr = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  const std::string dir = qextest::MakeTempDir();
  // Worked on as a copy because the output is written beside the recording. All three files keep
  // their names, since a BrainVision header refers to its marker and data files by name.
  fs::copy_file(vhdr, dir + "/test.vhdr");
  fs::copy_file(fs::path(vhdr).replace_extension(".vmrk"), dir + "/test.vmrk");
  fs::copy_file(fs::path(vhdr).replace_extension(".eeg"), dir + "/test.eeg");
  qextest::BoxRecorder boxes;
  TErpCreatorForm form;
  form.Loader().SetChooser([&](std::vector<std::string> const& filters, auto const&, std::string& path,
                               int& index) {
    path = dir + "/test.vhdr";
    for (size_t i = 0; i < filters.size(); ++i)
      if (filters[i].find("*.vhdr") != std::string::npos || filters[i].find("*.VHDR") != std::string::npos)
        index = static_cast<int>(i) + 1;
    return index > 0;
  });
  form.BitBtnLoad_1Click();
  ASSERT_NE(form.Recording(), nullptr);
  ASSERT_GT(form.lvEventsType->topLevelItemCount(), 0);
  // Takes whichever type is listed first, so the test does not depend on the labels used in the
  // real recording.
  const std::string type = form.lvEventsType->topLevelItem(0)->text(0).toStdString();
  ASSERT_TRUE(form.SelectEventType(type));

  // A flat template of 20 rows over every sensor.
  std::ostringstream text;
  for (int i = 0; i < form.lvSensors_1->topLevelItemCount(); ++i)
    text << (i ? " " : "") << form.lvSensors_1->topLevelItem(i)->text(0).toStdString();
  text << "\n";
  for (int k = 0; k < 20; ++k) {
    // A constant 100 makes the expected value simple: the reference plus 100 within 20 samples of
    // an event's start, and the plain reference elsewhere.
    for (int i = 0; i < form.lvSensors_1->topLevelItemCount(); ++i) text << (i ? " " : "") << "100";
    text << "\n";
  }
  qextest::WriteFile(dir + "/flat.txt", text.str());
  form.SetTemplateChooser([&](std::string& path, int& index) {
    path = dir + "/flat.txt";
    index = 2;
    return true;
  });
  form.BtnLoadERPClick();
  ASSERT_EQ(form.Template().size(), 20u);
  // Accepts the proposed name, which joins test.vhdr and flat.txt into test_flat.qex in the
  // temporary folder.
  form.SetSaveChooser([](std::string&) { return true; });
  form.BtnCreateClick();
  ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;

  int result = -1;
  auto out = qextest::OpenNative(dir + "/test_flat.qex", result);
  ASSERT_EQ(result, 0);
  std::vector<long long> starts;
  {
    std::list<XSingleEvent*> events;
    out->GetEvMgr()->GetEventsOfType(events, TypeOf(*out, type.c_str()), true);
    // The starts are read from the output, not the input, so events that were lost or shifted in
    // writing would upset the comparison below.
    for (XSingleEvent const* e : events) starts.push_back(out->GetSample(e->GetBeginTime()));
  }
  ASSERT_FALSE(starts.empty());
  auto samples = AllSamples(*out);
  // Maps a sensor's name to its place in the form's list, which has to be the order in which
  // AllSamples returns the signals.
  std::map<std::string, int> column;
  for (int i = 0; i < form.lvSensors_1->topLevelItemCount(); ++i)
    column[form.lvSensors_1->topLevelItem(i)->text(0).toStdString()] = i;

  std::ifstream ref(std::string(QEX_TEST_SOURCE_DIR) + "/vhdr_mne.txt");
  std::string name;
  long long s;
  double uv;
  int compared = 0;
  // Each entry of the reference is a sensor name, a sample number and a value in microvolts; a
  // name the form does not list ends the test.
  while (ref >> name >> s >> uv) {
    ASSERT_TRUE(column.count(name)) << name;
    // The window is half open: an event at e covers e to e + 19. The 20 here must follow the
    // number of rows written to flat.txt.
    const bool inside =
        std::any_of(starts.begin(), starts.end(), [s](long long e) { return s >= e && s < e + 20; });
    const float value = samples[column[name]][s];
    // The file holds steps of 0.5 uV.
    if (inside) {
      // Rounding to steps of 0.5 can be off by 0.25 at most; the tolerance of 0.26 adds a little
      // room for float arithmetic.
      EXPECT_NEAR(value, uv + 100, 0.26) << name << ":" << s;
    } else {
      EXPECT_NEAR(value, uv, 0.26) << name << ":" << s;
      ++compared;
    }
  }
  // Guards against passing without a comparison: if the reference file were missing or empty, the
  // loop would not run and the count would stay 0.
  EXPECT_GE(compared, 18);
}

// "EpochAverager rec.edf", started in the file's folder: the recording loads as
// the Load button loads the file chosen in its dialog.
TEST(ErpCreatorForm, ARecordingNamedOnTheCommandLineIsLoaded) {
  const std::string edf = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(edf);
  // Made canonical because the loader's path is compared as text below, and a symbolic link in the
  // temporary folder's path could spell it differently.
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir("args")).string();
  std::filesystem::copy_file(edf, dir + "/rec.edf");
  qextest::BoxRecorder boxes;
  // The argument is relative and the start folder is dir, so the loader must end up with the full
  // path of rec.edf. The recorder already stands, so a box raised during the start is seen.
  const auto started = qextest::StartWith<TErpCreatorForm>({"rec.edf"}, dir);
  TErpCreatorForm& form = *started;
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  ASSERT_NE(form.Recording(), nullptr);
  EXPECT_EQ(form.Loader().Path(), dir + "/rec.edf");
  EXPECT_TRUE(form.BtnLoadERP->isEnabled());
}
