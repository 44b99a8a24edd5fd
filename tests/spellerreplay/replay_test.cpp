#include "tools/spellerreplay/replay.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/msgsink.h"
#include "speller/encoder_fixture.h"
#include "spellerkit/codinggenerator.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tools/spellerreplay/replayform.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  for (char c : line)
    if (c == '\t')
      out.push_back(field), field.clear();
    else
      field += c;
  out.push_back(field);
  return out;
}

// A folder with encoders E1 E2 E3 (a b c over x y U) and matrices M1 M2, and the text "abcabc ...".
struct Folder {
  std::string dir = qextest::MakeTempDir("replay");
  std::string text = dir + "/text.txt";
  Folder() {
    for (int i = 1; i <= 3; ++i) {
      auto e = spellertest::MakeEncoder({"x", "y", "U"}, {"a", "b", "c"});
      e->SetUndo(e->GetLSA()->GetSymbol(2));
      Vx::CodingGeneratorClassic g(e.get());
      EXPECT_TRUE(g.Generate());
      EXPECT_TRUE(Write(*e, "E" + std::to_string(i)));
    }
    for (int i = 1; i <= 2; ++i) {
      auto e = spellertest::MakeEncoder({"x", "y", "U"}, {"a"});
      Vx::ConfusionMatrix m;
      m.SetName("M" + std::to_string(i));
      m.SetLSA(e->GetLSA(), false);
      EasyMat<int> counts(3, 4, 1);
      for (int r = 0; r < 3; ++r) counts[r][r] = 30 + 10 * i;
      EXPECT_TRUE(m.SetMatrix(counts));
      EXPECT_TRUE(m.Write((dir + "/m" + std::to_string(i) + ".cm").c_str()));
    }
    std::ofstream(text) << std::string(300, 'a') + "bcbcbc";
  }
  bool Write(const Vx::TEncoder& e, const std::string& name) const {
    // The name is part of the file: set it through the XML the encoder writes.
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("encoder");
    e.WriteXML(node);
    node.attribute("name").set_value(name.c_str());
    Vx::TEncoder named("");
    if (named.ReadXML(node) != 0) return false;
    return named.Write((dir + "/" + name + ".enc").c_str());
  }
};

void SelectAll(QTreeWidget* list) {
  for (int i = 0; i < list->topLevelItemCount(); ++i) list->topLevelItem(i)->setSelected(true);
}

}  // namespace

TEST(SpellerReplay, ReportNameFollowsTheInputAndTheMatrix) {
  EXPECT_EQ(spellerreplay::ReportName("/data/texts/text.txt", "m1.cm"),
            "/data/texts/text_m1.cm_SIMUL_MULTI.txt");
}

TEST(SpellerReplay, LinesInIterationMatrixEncoderOrder) {
  Folder folder;
  spellerreplay::TMainForm form(nullptr, folder.dir);
  form.FormActivate();
  form.FormActivate();  // activated again: every file is listed once
  ASSERT_EQ(form.lvEncoders->topLevelItemCount(), 3);
  ASSERT_EQ(form.lvConfusionMat->topLevelItemCount(), 2);
  form.SetInputFile(folder.text);
  EXPECT_FALSE(form.BitBtnSimulate->isEnabled());  // no matrix or encoder chosen yet
  SelectAll(form.lvEncoders);
  EXPECT_FALSE(form.BitBtnSimulate->isEnabled());
  SelectAll(form.lvConfusionMat);
  EXPECT_TRUE(form.BitBtnSimulate->isEnabled());
  EXPECT_EQ(form.ProposedReportName(), spellerreplay::ReportName(folder.text, "m1.cm"));
  form.udIterations->setValue(2);
  form.udSequenceLength->setValue(20);
  form.cbSaveInputSeq->setChecked(true);
  const std::string report = folder.dir + "/report.txt";
  ASSERT_TRUE(form.Simulate(report));
  const auto lines = Lines(qextest::ReadFile(report));
  ASSERT_EQ(lines.size(), 13u);
  const auto header = Fields(lines[0]);
  EXPECT_EQ(header[0], "SS_IN");
  // The report keeps its column names, which other programs read.
  for (const char* cost : {"PreESC", "PostESC"}) {
    EXPECT_EQ(std::count(header.begin(), header.end(), cost), 1) << cost;
  }
  const std::size_t encoderField = std::find(header.begin(), header.end(), "Encoder") - header.begin();
  ASSERT_LT(encoderField, header.size());
  std::vector<std::string> order;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto f = Fields(lines[i]);
    // The data line spreads its logical symbols over fields of their own: count from the end.
    const std::size_t fromEnd = header.size() - encoderField;
    order.push_back(f[f.size() - fromEnd] + f[f.size() - fromEnd + 1]);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"E1M1", "E2M1", "E3M1", "E1M2", "E2M2", "E3M2", "E1M1", "E2M1",
                                             "E3M1", "E1M2", "E2M2", "E3M2"}));
  qextest::SaveShot(&form, "spellerreplay");
}

TEST(SpellerReplay, WithoutGeneratingTheSettingIsReportedAndNothingIsSpelled) {
  Folder folder;
  auto e = spellertest::MakeEncoder({"x", "y", "U"}, {"a", "b", "c"});
  e->SetUndo(e->GetLSA()->GetSymbol(2));
  Vx::CodingGeneratorClassic g(e.get());
  ASSERT_TRUE(g.Generate());
  Vx::ConfusionMatrix m;
  m.SetLSA(e->GetLSA(), false);
  ASSERT_TRUE(m.SetMatrix(EasyMat<int>(3, 4, 5)));
  spellerreplay::ReplaySettings s;
  s.generate = false;
  s.sequenceLength = 77;
  Vx::VxControlInterface control;
  const auto lines = Lines(spellerreplay::Replay(folder.text, {e.get()}, {&m}, s, control));
  ASSERT_EQ(lines.size(), 2u);
  const auto header = Fields(lines[0]), data = Fields(lines[1]);
  ASSERT_EQ(header.size(), data.size());
  EXPECT_EQ(header[0], "SS_SIZE_IN");
  EXPECT_EQ(data[0], "77");
  const std::size_t eesl = std::find(header.begin(), header.end(), "PreEESL") - header.begin();
  ASSERT_LT(eesl, header.size());
  EXPECT_EQ(data[eesl], "0");
  EXPECT_EQ(std::count(header.begin(), header.end(), "PostESC"), 0);

  // Generating: the counted symbols and sizes follow the text read, and the fields line up.
  s.generate = true;
  s.sequenceLength = 4;
  const auto generated =
      Lines(spellerreplay::Replay(folder.text, {e.get()}, {&m}, s, control, [] { return 0; }));
  const auto h = Fields(generated[0]), d = Fields(generated[1]);
  ASSERT_EQ(h.size(), d.size());
  EXPECT_EQ(d[0], "4");  // SS_SIZE_IN: four "a" from the start of the text
  EXPECT_EQ(d[1], "8");  // LS_SIZE_IN: each "a" is "xx"
}

TEST(SpellerReplay, AReportThatCannotBeWrittenIsReported) {
  Folder folder;
  spellerreplay::TMainForm form(nullptr, folder.dir);
  form.FormActivate();
  form.SetInputFile(folder.text);
  SelectAll(form.lvEncoders);
  SelectAll(form.lvConfusionMat);
  std::vector<std::string> boxes;
  auto previous = platform::SetBoxSink([&](const platform::BoxRequest& r) {
    boxes.push_back(r.text);
    return r.defaultAnswer;
  });
  EXPECT_FALSE(form.Simulate(folder.dir + "/missing/folder/report.txt"));
  platform::SetBoxSink(previous);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("report"), std::string::npos);
}

// The report's "ESC" columns count per selection (other tools count per
// semantic symbol): the form says so, and what it says holds for the figures
// of a report: ESC x the mean code word length is the inverse of the efficiency.
TEST(SpellerReplay, SaysWhatTheReportsESCCounts) {
  Folder folder;
  spellerreplay::TMainForm form(nullptr, folder.dir);
  form.show();
  form.FormActivate();
  form.SetInputFile(folder.text);
  form.lvEncoders->topLevelItem(0)->setSelected(true);
  form.lvConfusionMat->topLevelItem(0)->setSelected(true);
  ASSERT_NE(form.lblESC, nullptr);
  EXPECT_TRUE(form.lblESC->isVisible());
  const std::string said = form.lblESC->text().toStdString();
  for (const char* words : {"PreESC", "PostESC", "per selection", "ESC x PreLCW"})
    EXPECT_NE(said.find(words), std::string::npos) << words;
  qextest::SaveShot(&form, "spellerreplay_esc");

  const std::string report = folder.dir + "/report.txt";
  ASSERT_TRUE(form.Simulate(report));
  const auto lines = Lines(qextest::ReadFile(report));
  ASSERT_EQ(lines.size(), 2u);
  const auto header = Fields(lines[0]);
  const auto values = Fields(lines[1]);
  ASSERT_EQ(header.size(), values.size());
  auto value = [&](const char* name) {
    const auto at = std::find(header.begin(), header.end(), name);
    EXPECT_NE(at, header.end()) << name;
    return at == header.end() ? 0.0 : std::stod(values[at - header.begin()]);
  };
  const double esc = value("PreESC"), lcw = value("PreLCW"), efficiency = value("PreEfficiency");
  ASSERT_GT(lcw, 1.0);  // a code longer than one selection tells the two counts apart
  EXPECT_NEAR(esc * lcw, 1.0 / efficiency, 1e-4 * esc * lcw);
}

TEST(SpellerReplay, AMatrixOfAnotherSizeThanTheEncoderIsRefusedInWords) {
  Folder folder;
  // A matrix of five logical symbols beside encoders of three.
  ASSERT_TRUE(spellertest::WriteDiagonalMatrix(folder.dir + "/five.cm", "Five", {"p", "q", "r", "s", "t"}));
  spellerreplay::TMainForm form(nullptr, folder.dir);
  form.show();
  form.SetInputFile(folder.text);
  for (int i = 0; i < form.lvConfusionMat->topLevelItemCount(); ++i)
    if (form.lvConfusionMat->topLevelItem(i)->text(0) == "Five")
      form.lvConfusionMat->topLevelItem(i)->setSelected(true);
  form.lvEncoders->topLevelItem(0)->setSelected(true);
  ASSERT_TRUE(form.BitBtnSimulate->isEnabled());
  qextest::BoxRecorder boxes;
  // No save dialog follows; one that did is closed and told.
  bool asked = false;
  qextest::AnswerLater<QFileDialog>(
      [&asked](QFileDialog* d) {
        asked = true;
        static_cast<QDialog*>(d)->reject();
      },
      10, QDeadlineTimer(0));
  form.BitBtnSimulate->click();
  EXPECT_FALSE(asked);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const std::string& text = boxes.boxes[0].text;
  EXPECT_NE(text.find("E1 (3 logical symbols) with Five (5)"), std::string::npos) << text;
  EXPECT_NE(text.find("nothing was simulated"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(folder.dir + "/text_five.cm_SIMUL_MULTI.txt"));
}

// An encoder without an undo symbol through a matrix that errs has no
// efficiency and no cost: the report writes "-" there, not "nan", and the form
// says why once the report is written.
TEST(SpellerReplay, FiguresAnEncoderWithoutUndoCannotHaveReadAsADashWithTheReason) {
  Folder folder;
  auto e = spellertest::MakeEncoder({"x", "y", "U"}, {"a", "b", "c"});
  Vx::CodingGeneratorClassic g(e.get());
  ASSERT_TRUE(g.Generate());
  ASSERT_TRUE(folder.Write(*e, "NoUndo"));
  spellerreplay::TMainForm form(nullptr, folder.dir);
  form.show();
  form.FormActivate();
  form.SetInputFile(folder.text);
  for (int i = 0; i < form.lvEncoders->topLevelItemCount(); ++i)
    if (form.lvEncoders->topLevelItem(i)->text(0) == "NoUndo")
      form.lvEncoders->topLevelItem(i)->setSelected(true);
  form.lvConfusionMat->topLevelItem(0)->setSelected(true);
  qextest::BoxRecorder boxes;
  const std::string report = folder.dir + "/report.txt";
  ASSERT_TRUE(form.Simulate(report));
  const auto lines = Lines(qextest::ReadFile(report));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].find("nan"), std::string::npos) << lines[1];
  const auto header = Fields(lines[0]);
  const auto values = Fields(lines[1]);
  ASSERT_EQ(header.size(), values.size());
  for (const char* name :
       {"PreEfficiency", "PreEESL", "PreESC", "PostEfficiencyA", "PostEfficiencyC", "PostEESL", "PostESC"}) {
    const auto at = std::find(header.begin(), header.end(), name);
    ASSERT_NE(at, header.end()) << name;
    EXPECT_EQ(values[at - header.begin()], "-") << name;
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("NoUndo has no undo symbol"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_NE(boxes.boxes[0].text.find(report), std::string::npos) << boxes.boxes[0].text;
}
