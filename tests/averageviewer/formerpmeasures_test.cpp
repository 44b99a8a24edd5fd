// The "Measure Macro" form: the consistency rules between time points,
// sensors and measure type, what OK stores and Cancel keeps, and the export
// into the macro folder (names refused, overwrite, a failed write).
#include "viewers/average/building/formerpmeasures.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/os/folders.h"
#include "support/test_support.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/averaging/erpmeasures.h"
#include "tracecore/sensors.h"

namespace {

// Makes the row with this label current, which the form answers as it would a user's choice.
// Without a match the current row stays as it was.
void Select(QTreeWidget* list, char const* name) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(0) == QLatin1String(name)) list->setCurrentItem(list->topLevelItem(i));
}

// The form edits the measure, takes the trial's span from the macro and lists the sensors, all of
// which live here. The sensors are plain pointers into the owned list, so the fixture has to
// outlive every form made from it.
struct Fixture {
  std::vector<std::unique_ptr<SensorType>> owned;
  std::list<SensorType const*> sensors;
  ErpMacroType macro;
  ErpMeasMacro measure{""};
  std::string dir = qextest::MakeTempDir("measform");
  qextest::BoxRecorder boxes;
  Fixture() {
    for (char const* name : {"Fz", "Cz", "Pz", "A1"}) {
      owned.push_back(std::make_unique<SensorType>(name, 500u, 0, true, Sensor::Physical));
      sensors.push_back(owned.back().get());
    }
    // The trial runs from -100 to -100 + 500 = 400 ms, which the limits of the time boxes are
    // checked against.
    macro.m_PreMS = -100;
    macro.m_DurationMS = 500;
  }
  // Boxes are still recorded; questions are answered Yes.
  void AnswerYes() {
    // Takes the place of the recorder's own sink but adds to the same list, so earlier boxes stay
    // in it. Boxes that are not yes-or-no questions get their default answer.
    platform::SetBoxSink([this](platform::BoxRequest const& r) {
      boxes.boxes.push_back(r);
      return r.buttons == platform::BoxButtons::YesNo ? platform::BoxAnswer::Yes : r.defaultAnswer;
    });
  }
  // The measure has to be set up before this call, because the form fills its controls from it.
  // Calling it again gives a new form on the same measure.
  std::unique_ptr<TFormErpMeasures> Form() {
    return std::make_unique<TFormErpMeasures>(nullptr, dir.c_str(), &measure, &macro, sensors);
  }
};

}  // namespace

// A measure with some mode and type is opened, one action may follow, and the type, second time
// point and OK button are compared. In the mode, 1 stands for two time points, 2 for two sensors
// and 4 for a montage, so 5 is a montage measure over two time points.
TEST(MeasureMacroForm, ConsistencyRules) {
  struct Case {
    char const* what;
    int mode, type;
    char const* positive;
    char const* negative;
    // Left empty when opening the form is already enough to bring the rule into play.
    std::function<void(TFormErpMeasures&)> act;
    int wantType;
    bool wantTime2, wantOk;
  };
  const Case cases[] = {
      {"latency with two time points becomes Ampl. Diff.",
       1,
       ErpMeas::Latency,
       "Cz",
       "",
       {},
       ErpMeas::AmplitudeDiff,
       true,
       true},
      {"area back to one time point becomes Amplitude", 1, ErpMeas::Area, "Cz", "",
       [](TFormErpMeasures& f) { f.rgLatCount->Item(0)->click(); }, ErpMeas::Amplitude, false, true},
      {"two sensors with only a positive one",
       2,
       ErpMeas::Amplitude,
       "Cz",
       "",
       {},
       ErpMeas::Amplitude,
       false,
       false},
      {"two sensors with both", 2, ErpMeas::Amplitude, "Cz", "A1", {}, ErpMeas::Amplitude, false, true},
      {"a new definition waits for a positive sensor",
       0,
       ErpMeas::Amplitude,
       "",
       "",
       {},
       ErpMeas::Amplitude,
       false,
       false},
      {"choosing the positive sensor enables OK", 0, ErpMeas::Amplitude, "", "",
       [](TFormErpMeasures& f) { Select(f.lvSens1, "Pz"); }, ErpMeas::Amplitude, false, true},
      {"montage measures need no sensor", 5, ErpMeas::Mean, "", "", {}, ErpMeas::Mean, true, true},
      {"a type out of range on one time point", 0, 9, "Fz", "", {}, ErpMeas::Amplitude, false, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.measure.SetMeasMode(c.mode);
    f.measure.SetMeasType(c.type);
    // An empty name in the table means that no sensor is set at all, not a sensor without a name.
    if (*c.positive) f.measure.SetSensP({c.positive});
    if (*c.negative) f.measure.SetSensN({c.negative});
    auto form = f.Form();
    if (c.act) c.act(*form);
    EXPECT_EQ(form->CheckedType(), c.wantType);
    EXPECT_EQ(form->gbTime2->isEnabled(), c.wantTime2);
    EXPECT_EQ(form->BitBtnOk->isEnabled(), c.wantOk);
    // No action in the table changes the number of sensors, so the starting mode decides this.
    // Mode 5 counts as well as 2.
    EXPECT_EQ(form->lvSens2->isEnabled(), c.mode >= 2);
    // Types 0 and 1 belong to one time point and 2 to 5 to two. With one time point the first two
    // buttons are enabled and the other four are not; with two it is the other way round.
    for (int code = 0; code < 6; ++code)
      EXPECT_EQ(form->typeButtons[code]->isEnabled(), (code < 2) != c.wantTime2);
  }
}

// The same measure is opened twice. The first form is changed and cancelled, and the second sets
// each field to a value of its own, so a mix-up between the first and second peak would show.
TEST(MeasureMacroForm, OkStoresEveryFieldAndCancelKeepsTheDefinition) {
  Fixture f;
  f.measure.SetAltName("N1");
  f.measure.SetSensP({"Fz"});
  f.measure.Peak1().SetTime(100);
  {
    auto form = f.Form();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Measure Macro"));
    EXPECT_EQ(form->ebName->text(), QStringLiteral("N1"));
    EXPECT_EQ(form->udTime1->minimum(), -100);
    EXPECT_EQ(form->udTime1->maximum(), 400);
    // These controls are also looked up by object name, so renaming them breaks callers that find
    // them this way.
    ASSERT_NE(form->findChild<QLineEdit*>(erpmeasform::kEbTime1), nullptr);
    ASSERT_NE(form->findChild<QWidget*>(erpmeasform::kRbAmplDiff), nullptr);
    EXPECT_FALSE(form->BitBtnSaveAs->isVisible());
    form->ebName->setText("changed");
    form->BitBtn3->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
  }
  EXPECT_STREQ(f.measure.GetAltName(), "N1");

  auto form = f.Form();
  // The counts come first: the negative sensor list and the Area button are disabled until two
  // sensors and two time points are chosen, and a disabled button ignores a click.
  form->rgSensCount->Item(1)->click();
  form->rgLatCount->Item(1)->click();
  Select(form->lvSens1, "Cz");
  Select(form->lvSens2, "A1");
  form->typeButtons[ErpMeas::Area]->click();
  form->udTime1->setValue(-50);
  form->udTime2->setValue(900);  // clamped to the trial's end
  // The position in the group is the peak mode: the fourth entry is stored as MaxAbs and the
  // first, used for the second peak, as None.
  form->rgLocalPeak1->Item(3)->click();
  form->rgLocalPeak2->Item(0)->click();
  form->udPeakRange1->setValue(20);
  form->udPeakRange2->setValue(30);
  form->ebName->setText("P300 area");
  if (char const* shot = std::getenv("QEX_SCREENSHOT_MEASURE")) {
    form->show();
    QApplication::processEvents();
    form->grab().save(QString::fromUtf8(shot));
  }
  form->BitBtnOk->click();
  EXPECT_EQ(form->result(), QDialog::Accepted);

  std::list<std::string> pos, neg;
  f.measure.GetSensP(pos);
  f.measure.GetSensN(neg);
  EXPECT_EQ(pos, std::list<std::string>{"Cz"});
  EXPECT_EQ(neg, std::list<std::string>{"A1"});
  // Both counts are joined into one mode value, one bit each.
  EXPECT_EQ(f.measure.GetMeasMode(), ErpMeas::TwoTimes | ErpMeas::TwoSensors);
  EXPECT_EQ(f.measure.GetMeasType(), ErpMeas::Area);
  EXPECT_EQ(f.measure.Peak1().GetTime(), -50);
  // The 900 set above was cut to the trial's end at 400.
  EXPECT_EQ(f.measure.Peak2().GetTime(), 400);
  EXPECT_EQ(f.measure.Peak1().GetPeakMode(), ErpMeas::MaxAbs);
  EXPECT_EQ(f.measure.Peak2().GetPeakMode(), ErpMeas::None);
  EXPECT_EQ(f.measure.Peak1().GetRange(), 20);
  EXPECT_EQ(f.measure.Peak2().GetRange(), 30);
  EXPECT_STREQ(f.measure.GetAltName(), "P300 area");
}

// The third entry of the sensor group appears only for a measure that is already a montage. OK has
// to read it back, or the mode would come out as an ordinary one.
TEST(MeasureMacroForm, MontageDefinitionKeepsItsModeThroughOk) {
  Fixture f;
  f.measure.SetMeasMode(ErpMeas::Montage | ErpMeas::TwoTimes);
  f.measure.SetMeasType(ErpMeas::Mean);
  auto form = f.Form();
  EXPECT_FALSE(form->rgSensCount->Item(2)->isHidden());
  form->BitBtnOk->click();
  EXPECT_EQ(f.measure.GetMeasMode(), 5);

  // A second fixture with a plain measure shows the entry hidden.
  Fixture g;
  auto plain = g.Form();
  EXPECT_TRUE(plain->rgSensCount->Item(2)->isHidden());
}

// The folder holds a single picture, so one type finds its file and another does not.
TEST(MeasureMacroForm, PicturesFollowTheTypeAndAMissingOneIsIgnored) {
  Fixture f;
  const std::string folder = qextest::MakeTempDir("measpics") + "/";
  // The program folder is shared by the whole process, so it is remembered here and put back at
  // the end.
  const std::string previous = platform::ProgramFolder();
  platform::SetProgramFolder(folder);
  QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(folder + "MeasT1A.BMP"), "BMP");
  f.measure.SetSensP({"Fz"});
  auto form = f.Form();
  EXPECT_EQ(form->ShownPicture(), folder + "MeasT1A.BMP");
  // The code is 256 times the type plus bits for the counts, where the lowest bit means two time
  // points and picks the T2 name.
  EXPECT_EQ(form->PictureFile(256 * ErpMeas::Mean + 2 * 1 + 1), folder + "MeasT2Mean.BMP");
  // Mean needs two time points, so with the lowest bit clear there is no file to name.
  EXPECT_EQ(form->PictureFile(256 * ErpMeas::Mean + 0), "");
  form->rgLatCount->Item(1)->click();  // Ampl. Diff.: its picture is missing
  EXPECT_EQ(form->CheckedType(), ErpMeas::AmplitudeDiff);
  // The old picture stays when the new one cannot be found, and the measure can still be accepted.
  EXPECT_EQ(form->ShownPicture(), folder + "MeasT1A.BMP");
  EXPECT_TRUE(form->BitBtnOk->isEnabled());
  platform::SetProgramFolder(previous);
}

// The program folder holds a picture of every kind of measure: the box shows
// one for each type the user picks.
TEST(MeasureMacroForm, EveryKindOfMeasureShowsItsShippedPicture) {
  // Unlike the test above, this one uses the program's real picture folder.
  Fixture f;
  const std::string previous = platform::ProgramFolder();
  platform::SetProgramFolder(QEX_PROGRAM_DIR);
  // Read back and not taken from the macro, so it has the same form as the paths the form builds.
  std::string folder = platform::ProgramFolder();
  f.measure.SetSensP({"Fz"});
  auto form = f.Form();
  const struct {
    int times;
    int type;
    char const* file;
  } kinds[] = {{0, ErpMeas::Amplitude, "MeasT1A.BMP"},      {0, ErpMeas::Latency, "MeasT1L.BMP"},
               {1, ErpMeas::AmplitudeDiff, "MeasT2AD.BMP"}, {1, ErpMeas::LatencyDiff, "MeasT2LD.BMP"},
               {1, ErpMeas::Area, "MeasT2Area.BMP"},        {1, ErpMeas::Mean, "MeasT2Mean.BMP"}};
  for (auto const& kind : kinds) {
    // The time count has to be chosen first, because a type button that belongs to the other count
    // is disabled.
    form->rgLatCount->Item(kind.times)->click();
    form->typeButtons[kind.type]->click();
    EXPECT_EQ(form->CheckedType(), kind.type) << kind.file;
    EXPECT_EQ(form->ShownPicture(), folder + kind.file);
    const QPixmap shown = form->Image1->pixmap();
    // The path alone would not show that the file could be read, so the picture itself is checked
    // for content and a sensible width.
    EXPECT_FALSE(shown.isNull()) << kind.file;
    EXPECT_GE(shown.width(), 100) << kind.file;
  }
  platform::SetProgramFolder(previous);
}

// The typed name becomes a file name, so path parts, dots alone, an empty name, a colon and a
// device name are turned down before anything is written.
TEST(MeasureMacroForm, ExportRefusesNamesThatLeaveTheMacroFolder) {
  const char* refused[] = {"../outside", "sub/name", "CON", "..", "", "a:b"};
  for (char const* name : refused) {
    SCOPED_TRACE(name);
    Fixture f;
    // The macro folder lies one level below the test's own folder, so "../outside" would land
    // where the checks below can see it.
    const std::string folder = f.dir + "/MACRO";
    std::filesystem::create_directory(folder);
    f.measure.SetSensP({"Fz"});
    // Built directly because the fixture's Form would use the outer folder.
    TFormErpMeasures form(nullptr, folder.c_str(), &f.measure, &f.macro, f.sensors);
    form.ebName->setText(QString::fromUtf8(name));
    EXPECT_EQ(form.BitBtnSaveAsClick(), -10);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // Looked for with and without the extension, since either could be left by a name that got
    // through.
    EXPECT_FALSE(std::filesystem::exists(f.dir + "/outside.max"));
    EXPECT_FALSE(std::filesystem::exists(f.dir + "/outside"));
    ASSERT_EQ(f.boxes.boxes.size(), 1u);
    EXPECT_EQ(f.boxes.boxes[0].caption, "Error");
  }
}

// One path is exported four times: new, refused, overwritten, and under a name with its extension
// typed.
TEST(MeasureMacroForm, ExportWritesAMeasureFileAndAsksBeforeOverwriting) {
  Fixture f;
  f.measure.SetSensP({"Pz"});
  auto form = f.Form();
  form->ebName->setText("N2");
  // The name box supplies both the file name and the name stored inside the file.
  EXPECT_EQ(form->BitBtnSaveAsClick(), 0);
  const std::string path = (std::filesystem::path(f.dir) / "N2.max").string();
  ErpMeasMacro back("");
  ASSERT_EQ(back.Load(path.c_str()), 0);
  EXPECT_STREQ(back.GetAltName(), "N2");
  ASSERT_EQ(f.boxes.boxes.size(), 1u);
  EXPECT_EQ(f.boxes.boxes[0].text, "Macro successfully exported");

  // No (the default) to the question leaves the file as it was.
  const std::string before = qextest::ReadFile(path);
  form->udTime1->setValue(250);
  // A refused overwrite has its own code, different from the -10 of a bad name.
  EXPECT_EQ(form->BitBtnSaveAsClick(), -110);
  EXPECT_EQ(f.boxes.boxes.back().text, "Overwrite the existing macro?");
  EXPECT_EQ(qextest::ReadFile(path), before);

  f.AnswerYes();
  EXPECT_EQ(form->BitBtnSaveAsClick(), 0);
  ASSERT_EQ(back.Load(path.c_str()), 0);
  // The 250 was set before the refused export, so the form kept it and the next export wrote it.
  EXPECT_EQ(back.Peak1().GetTime(), 250);

  form->ebName->setText("N2.MAX");  // a typed extension is not doubled
  EXPECT_EQ(form->BitBtnSaveAsClick(), 0);
  // The extension is recognised in capitals too, and the name keeps the case it was typed in.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(f.dir) / "N2.MAX"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(f.dir) / "N2.MAX.max"));
}

// The old file may be replaced only by a complete new one, so an export that breaks off has to
// leave the old text and nothing else in the folder.
TEST(MeasureMacroForm, FailedExportIsSaidAndLeavesTheOldFileWhole) {
  Fixture f;
  f.measure.SetSensP({"Pz"});
  auto form = f.Form();
  form->ebName->setText("N2");
  ASSERT_EQ(form->BitBtnSaveAsClick(), 0);
  const std::string path = (std::filesystem::path(f.dir) / "N2.max").string();
  const std::string before = qextest::ReadFile(path);
  // The old file has to be clearly longer than the 16 bytes allowed below, or the cut write might
  // not fail.
  ASSERT_GT(before.size(), 64u);

  // Without a Yes the export would stop at the overwrite question and never reach the write.
  f.AnswerYes();
  form->udTime1->setValue(123);
  // The write of the new file stops after a few bytes.
  int code = 0;
  {
    // The limit holds only within this block, so that what the test does afterwards is not held to
    // it.
    qextest::FileSizeLimit limit(16);
    code = form->BitBtnSaveAsClick();
  }

  EXPECT_NE(code, 0);
  EXPECT_EQ(qextest::ReadFile(path), before);
  ASSERT_FALSE(f.boxes.boxes.empty());
  // The message names the full path, and it is the last box because the overwrite question came
  // before it.
  EXPECT_EQ(f.boxes.boxes.back().text, "Unable to save the macro file:\n" + path);
  EXPECT_EQ(f.boxes.boxes.back().caption, "Error");
  for (auto const& entry : std::filesystem::directory_iterator(f.dir))
    EXPECT_EQ(entry.path().filename(), "N2.max");  // no temporary file left behind
}
