// The ASCII driver: files described through the import form's layout (the
// logic the dialog shows), read with their events; recordings written with
// the export options and read back by this reader and by numpy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/ascii/ascfileinfo.h"
#include "formats/ascii/ascforms.h"
#include "formats/loreta/lorfileinfo.h"
#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "support/driver_road.h"
#include "support/synthetic_recording.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"

namespace {

using qexdrv::ascii::ImportLayout;
using roadtest::Events;
using roadtest::Load;
using roadtest::Physical;
using roadtest::WriteTemp;

// Opens the file the way the plug-in manager does, with the import layout
// changed by `choose` after the form has read the file.
template <typename Choose>
int OpenWith(ASCFileInfoType& asc, std::string const& path, Choose choose) {
  asc.SetMainFileName(path);
  asc.CreateObjects();
  ImportLayout layout;
  layout.Open(path);
  choose(layout);
  layout.Refresh();
  layout.Apply(asc);
  return asc.FileOpen(path.c_str(), 0);
}

const char kCsv[] = "Ev,Fz,Cz\n0,1.5,2\n3,2.5,x\n0,3,4\n12,4,5\n";

TEST(AsciiReader, EventsAndSignalsThroughTheImportForm) {
  const std::string path = WriteTemp("a.csv", kCsv);
  ASCFileInfoType asc;
  ASSERT_EQ(OpenWith(asc, path,
                     [](ImportLayout& l) {
                       l.separator = 3;
                       l.columnsMode = 2;
                       l.eventsMode = 0;
                       l.rate = 100;
                     }),
            0);
  EXPECT_EQ(asc.GetNumSignalColumns(), 2);  // estimated from the data
  auto s = Physical(asc);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0]->GetName(), "Fz");
  EXPECT_EQ(s[1]->GetType(), 0x20001);  // EEG
  // Four data lines: the final line feed adds no row.
  ASSERT_EQ(asc.GetTIT()->m_nRecLenSmpl, 4u);
  ASSERT_EQ(Load(asc, 0, 4), 0);
  EXPECT_FLOAT_EQ(s[0]->Signal()[1], 2.5f);
  EXPECT_TRUE(std::isnan(s[1]->Signal()[1]));  // "x" is no number, and nothing else is taken for it
  EXPECT_FLOAT_EQ(s[1]->Signal()[3], 5.0f);
  EXPECT_EQ(asc.GetBadLines(), 1u);
  // Index mode, "0" ignored.
  EXPECT_EQ(Events(asc), (std::vector<std::string>{"Event_3@1+0", "Event_12@3+0"}));
}

TEST(AsciiReader, BitMaskAndStringEvents) {
  const std::string path = WriteTemp("b.txt", "110;1;2\nstim;3;4\nSTIM;5;6\n000;7;8\n");
  ASCFileInfoType bits;
  ASSERT_EQ(OpenWith(bits, path,
                     [](ImportLayout& l) {
                       l.separator = 2, l.columnsMode = 2, l.eventsMode = 1, l.firstSignalRow = 1;
                     }),
            0);
  EXPECT_EQ(Events(bits), (std::vector<std::string>{"Event_0@0+0", "Event_1@0+0"}));
  ASCFileInfoType strings;
  ASSERT_EQ(OpenWith(strings, path,
                     [](ImportLayout& l) {
                       l.separator = 2, l.columnsMode = 2, l.eventsMode = 2, l.firstSignalRow = 1;
                     }),
            0);
  // One type for "stim" and "STIM".
  EXPECT_EQ(Events(strings), (std::vector<std::string>{"110@0+0", "stim@1+0", "stim@2+0", "000@3+0"}));
}

TEST(AsciiReader, BlanksTabsAndLayouts) {
  // Two tabs between values read as neighbouring columns; a last line
  // without a line feed is read.
  const std::string path = WriteTemp("t.txt", "A\tB\n1\t\t2\n3\t4");
  ASCFileInfoType asc;
  ASSERT_EQ(OpenWith(asc, path, [](ImportLayout& l) { l.selfEstimate = false, l.sensors = 2; }), 0);
  ASSERT_EQ(asc.GetTIT()->m_nRecLenSmpl, 2u);
  ASSERT_EQ(Load(asc, 0, 2), 0);
  auto s = Physical(asc);
  EXPECT_FLOAT_EQ(s[1]->Signal()[0], 2.0f);
  EXPECT_FLOAT_EQ(s[1]->Signal()[1], 4.0f);
  // A rate of 0 or no signal column is refused.
  ASCFileInfoType zero;
  EXPECT_EQ(OpenWith(zero, path, [](ImportLayout& l) { l.rate = 0; }), -30);
}

TEST(AsciiImportForm, EstimatesSensorsRateAndLabels) {
  std::string text = "Time,Fz ,Cz-RF\n";
  for (int i = 0; i < 19; ++i) text += std::to_string(i * 4) + "," + std::to_string(i) + ",0\n";
  ImportLayout l;
  l.Open(WriteTemp("r.csv", text));
  l.separator = 3;
  l.columnsMode = 1;
  l.Refresh();
  EXPECT_EQ(l.sensors, 2);
  EXPECT_EQ(l.names, (std::vector<std::string>{"Fz", "Cz-RF"}));  // trailing blanks trimmed
  // 19 data rows from 0 to 72 ms: 250 Hz.
  ASSERT_TRUE(l.EstimateRate());
  EXPECT_EQ(l.rate, 250u);
  l.timeMode = 0;
  EXPECT_FALSE(l.EstimateRate());
  // A first signal row of 1: no label row, S<k> names of type Other.
  l.firstSignalRow = 1;
  l.noLabels = true;
  l.Refresh();
  EXPECT_EQ(l.names, (std::vector<std::string>{"S1", "S2"}));
  EXPECT_EQ(ASCSensInfo::TypeOf(l.types[0]), 0x2000000);
  EXPECT_EQ(ASCSensInfo::TypeOf("poly"), 0x40000);
  // Without a display the form's choices for the file are taken (no block).
  ASCFileInfoType asc;
  asc.SetMainFileName(WriteTemp("h.txt", "A\tB\n1\t2\n"));
  asc.CreateObjects();
  EXPECT_EQ(asc.FillMoreInfo(nullptr, nullptr, 0), 0);
  EXPECT_EQ(asc.GetNumSignalColumns(), 2);
  EXPECT_EQ(asc.FillMoreInfo(nullptr, nullptr, 7), 0);
}

qextest::SyntheticSpec Source(unsigned int rate, unsigned int seconds) {
  qextest::SyntheticSpec spec;
  spec.rate = rate;
  spec.seconds = seconds;
  spec.sensors = {{"Fz"}, {"Cz"}};
  spec.value = [](int sensor, long long k) {
    if (k == 250) return sensor ? -3.25f : 12.5f;
    return static_cast<float>(sensor ? -k : k);
  };
  return spec;
}

std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> out;
  size_t b = 0;
  while (b < text.size()) {
    const size_t e = text.find("\r\n", b);
    EXPECT_NE(e, std::string::npos) << "a line without CR LF";
    if (e == std::string::npos) break;
    out.push_back(text.substr(b, e - b));
    b = e + 2;
  }
  return out;
}

// Writes `source` as ASCII with the options, in pages of `page` samples.
std::string Write(qextest::SyntheticRecording& source, ASCMoreFileInfo const& options, unsigned page,
                  roadtest::Conversion* result = nullptr) {
  const std::string path = qextest::MakeTempDir("w") + "/out.txt";
  ASCFileInfoType target;
  static_cast<ASCMoreFileInfo&>(*target.GetMoreInfo()) = options;
  const unsigned total = source.GetTIT()->m_nRecLenSmpl;
  const auto c = roadtest::Convert(source, target, path, roadtest::Pages(static_cast<int>(total), page));
  if (result) *result = c;
  return platform::FileExists(path) ? qextest::ReadFile(path) : std::string();
}

TEST(AsciiWriter, EventsListInMillisecondsWithSemicolons) {
  qextest::SyntheticSpec spec = Source(500, 1);
  spec.events = {{"T", Event::Class::State, 240, 20}, {"U", Event::Class::Spot, 3, 0}};
  qextest::SyntheticRecording source(spec);
  ASSERT_EQ(source.Open(), 0);
  ASCMoreFileInfo o;
  o.m_ColumnsMode = 3, o.m_EventsMode = 2, o.m_TimeMode = 1, o.m_Separator = ';';
  roadtest::Conversion c;
  const std::vector<std::string> lines = Lines(Write(source, o, 300, &c));
  EXPECT_EQ(c.close, 0);
  ASSERT_EQ(lines.size(), 501u);  // pages of 300 lose no sample
  EXPECT_EQ(lines[0], "Time(msec);Fz;Cz;Events");
  EXPECT_EQ(lines[251], "500;12.5;-3.25;{T}");
  EXPECT_EQ(lines[1], "0;0;0;{}");
  EXPECT_EQ(lines[4], "6;3;-3;{U}");
  EXPECT_EQ(lines[500], "998;499;-499;{}");
  // Bit mask: no events column in the header; multiple columns: a cell a type.
  o.m_EventsMode = 1;
  EXPECT_EQ(Lines(Write(source, o, 500))[251], "500;12.5;-3.25;{10}");
  EXPECT_EQ(Lines(Write(source, o, 500))[0], "Time(msec);Fz;Cz");
  o.m_EventsMode = 0;
  const auto multiple = Lines(Write(source, o, 500));
  EXPECT_EQ(multiple[0], "Time(msec);Fz;Cz;T;U");
  EXPECT_EQ(multiple[4], "6;3;-3;{ ;U}");
}

TEST(AsciiWriter, SignalsReadBackByThisReaderAndNumpy) {
  qextest::SyntheticRecording source(Source(256, 2));
  ASSERT_EQ(source.Open(), 0);
  ASCMoreFileInfo o;
  o.m_ColumnsMode = 1, o.m_TimeMode = 2;
  const std::string text = Write(source, o, 100);
  const std::string path = WriteTemp("back.txt", text);
  EXPECT_EQ(Lines(text)[385], "1.5\t384\t-384\t");  // sample 384 at 256 Hz
  ASCFileInfoType back;
  ASSERT_EQ(OpenWith(back, path, [](ImportLayout& l) { l.columnsMode = 1, l.rate = 256; }), 0);
  ASSERT_EQ(back.GetTIT()->m_nRecLenSmpl, 512u);
  ASSERT_EQ(Load(back, 0, 512), 0);
  EXPECT_FLOAT_EQ(Physical(back)[1]->Signal()[511], -511.0f);
  const std::string check = "/usr/bin/python3 -c \"import sys, numpy; d = numpy.loadtxt('" + path +
                            "', skiprows=1); sys.exit(0 if d.shape == (512, 3) and d[384, 0] == 1.5 and "
                            "d[511, 2] == -511 else 1)\"";
  if (platform::FileExists("/usr/bin/python3")) { EXPECT_EQ(std::system(check.c_str()), 0); }
}

TEST(AsciiWriter, RefusesWhatItCannotWrite) {
  qextest::SyntheticRecording source(Source(250, 1));
  ASSERT_EQ(source.Open(), 0);
  {
    // A memory rate below the file's would never advance.
    const std::string path = qextest::MakeTempDir("r") + "/x.txt";
    ASCFileInfoType target;
    const auto c = roadtest::Convert(source, target, path, roadtest::Pages(250, 250), 500);
    EXPECT_EQ(c.append, -30);
    EXPECT_EQ(c.close, -10);
    EXPECT_FALSE(platform::FileExists(path));
  }
  ASCFileInfoType target;
  const auto c = roadtest::Convert(source, target, "/nonexistent-folder/x.txt", roadtest::Pages(250, 250));
  EXPECT_EQ(c.header, -10);
}

}  // namespace

namespace {

TEST(LoretaWriter, AMatrixWithoutHeader) {
  qextest::SyntheticSpec spec;
  spec.rate = 500;
  spec.seconds = 1;
  spec.sensors = {{"Fz"}, {"Cz"}, {"Pz"}};
  spec.value = [](int sensor, long long k) {
    if (k == 1) return sensor == 0 ? 0.000012345678f : 1234567.0f;
    return static_cast<float>(sensor * 100 + k);
  };
  qextest::SyntheticRecording source(spec);
  ASSERT_EQ(source.Open(), 0);
  const std::string path = qextest::MakeTempDir("l") + "/m.txt";
  LORFileInfoType target;
  EXPECT_EQ(target.FillMoreInfo(nullptr, nullptr, 1), 0);
  const auto c = roadtest::Convert(source, target, path, roadtest::Pages(500, 128));
  EXPECT_EQ(c.close, 0);
  const std::vector<std::string> lines = Lines(qextest::ReadFile(path));
  ASSERT_EQ(lines.size(), 500u);
  EXPECT_EQ(lines[0], "0\t100\t200\t");
  EXPECT_EQ(lines[1], "1.23457e-05\t1.23457e+06\t1.23457e+06\t");
  EXPECT_EQ(lines[499], "499\t599\t699\t");
}

}  // namespace

namespace {

// The forms themselves, shown as a person would see them: the import form
// previews the file and Cancel ends the open; the export form's OK keeps the
// options it was opened with.
TEST(AsciiForms, ShowOverTheFileAndAnswerOkOrCancel) {
  qextest::InteractiveScope interactive;
  ASSERT_FALSE(platform::IsNonInteractive());
  ASCFileInfoType asc;
  asc.SetMainFileName(WriteTemp("f.csv", kCsv));
  asc.CreateObjects();
  QTimer::singleShot(300, [] {
    QWidget* form = QApplication::activeModalWidget();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "ASCII In");
    qextest::SaveShot(form, "ascii-import-form");
    static_cast<QDialog*>(form)->reject();
  });
  EXPECT_EQ(asc.FillMoreInfo(nullptr, nullptr, 0), -10);
  asc.Options().m_Separator = ',';
  QTimer::singleShot(300, [] {
    auto* form = static_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "ASCII Out");
    qextest::SaveShot(form, "ascii-export-form");
    form->accept();
  });
  EXPECT_EQ(asc.FillMoreInfo(nullptr, nullptr, 1), 0);
  EXPECT_EQ(asc.Options().m_Separator, ',');
}

// A 250 Hz file with millisecond time stamps: once the user says its first
// column is time, the form shows the rate the time column states, and the
// recording opens at it.
TEST(AsciiForms, ImportFormTakesTheRateOfTheTimeColumn) {
  qextest::InteractiveScope interactive;
  std::string text = "Time\tFz\tCz\n";
  for (int i = 0; i < 40; ++i) text += std::to_string(i * 4) + "\t" + std::to_string(i) + "\t0\n";
  const std::string path = WriteTemp("t.txt", text);
  ASCFileInfoType asc;
  asc.SetMainFileName(path);
  asc.CreateObjects();
  int shown = 0;
  QTimer::singleShot(300, [&shown] {
    auto* form = static_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    for (QRadioButton* b : form->findChildren<QRadioButton*>())
      if (b->text() == "Time + Signals") b->click();
    for (QSpinBox* box : form->findChildren<QSpinBox*>())
      if (box->value() == 250) ++shown;
    form->accept();
  });
  ASSERT_EQ(asc.FillMoreInfo(nullptr, nullptr, 0), 0);
  EXPECT_EQ(shown, 1) << "the form shows the rate of the time column";
  ASSERT_EQ(asc.FileOpen(path.c_str(), 0), 0);
  EXPECT_EQ(asc.GetSR(), 250u);
  EXPECT_EQ(Physical(asc).size(), 2u);
}

}  // namespace
