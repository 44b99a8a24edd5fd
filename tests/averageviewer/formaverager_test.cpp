// The "Average Builder" on a synthetic recording: the end time, the absolute
// amplitude threshold, a save that keeps every field, Escape, and a save
// that fails.
#include "viewers/average/formaverager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/synthetic_recording.h"
#include "support/test_support.h"
#include "tracecore/eegfileinfo.h"
#include "tracecore/erpmacro.h"
#include "tracecore/erpmeasures.h"
#include "tracecore/sensors.h"
#include "viewers/average/formerpmeasures.h"

namespace {

std::string Read(std::string const& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Fixture {
  std::unique_ptr<qextest::SyntheticRecording> rec;
  ErpMacroType macro;
  std::string dir = qextest::MakeTempDir("builder");
  std::list<SensorType const*> sensors;
  qextest::BoxRecorder boxes;
  Fixture() {
    qextest::SyntheticSpec spec;
    spec.rate = 1000;
    for (unsigned s = 1000; s < 6000; s += 1000) spec.events.push_back({"S1", Event::Class::Spot, s, 0});
    spec.events.push_back({"R", Event::Class::Spot, 1500, 0});
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    EXPECT_EQ(rec->Open(), 0);
    macro.m_Triggers = {"S1", "Gone"};
    macro.m_ArtRejectMode = 1;
    macro.m_AmplMin = -500;
    EXPECT_EQ(macro.SaveAs((dir + "/A.max").c_str()), 0);
  }
  ~Fixture() { rec->FileClose(); }
};

}  // namespace

TEST(AverageBuilder, EndTimeAndAbsoluteThreshold) {
  Fixture f;
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  form.ebTriggerBegin->setValue(-200);
  form.ebTriggerDuration->setValue(1000);
  EXPECT_EQ(form.teTriggerEnd->text(), "800");
  if (char const* shot = std::getenv("QEX_SCREENSHOT_BUILDER")) {
    form.show();
    QApplication::processEvents();
    form.grab().save(QString::fromUtf8(shot));
  }
  form.cbArtAbsolute->setChecked(true);
  form.ebAmplitudeMax->setValue(70);
  EXPECT_FALSE(form.ebAmplitudeMin->isEnabled());
  form.ReadControls();
  EXPECT_EQ(f.macro.m_AmplMin, -70);
  form.cbArtAbsolute->setChecked(false);
  form.ReadControls();
  EXPECT_EQ(f.macro.m_AmplMin, -500);
  // "None" disables the amplitude settings.
  form.rejectRadios[0]->setChecked(true);
  EXPECT_FALSE(form.ebAmplitudeMax->isEnabled());
}

TEST(AverageBuilder, SaveKeepsEveryFieldAndDropsTriggersTheRecordingLacks) {
  Fixture f;
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  ASSERT_EQ(form.lvSpots->count(), 2);  // R and S1, with their counts
  form.ebTriggerBegin->setValue(-150);
  form.ebTriggerDuration->setValue(650);
  form.ebTimeDivision->setValue(50);
  form.rejectRadios[2]->setChecked(true);
  form.ebArtRejFrom->setValue(-50);
  form.ebArtRejTo->setValue(300);
  form.cbArtAbsolute->setChecked(false);
  form.ebAmplitudeMax->setValue(90);
  form.ebAmplitudeMin->setValue(-80);
  form.rbRejAllEEGChannels->setChecked(true);
  form.CheckBaselineEnable->setChecked(true);
  form.RadioBaselineUserDefined->setChecked(true);
  form.ebBaselineFrom->setValue(-150);
  form.ebBaselineTo->setValue(0);
  form.cbLineStyle->setCurrentIndex(2);
  form.ebThickness->setValue(3);
  form.BitBtnSaveClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);

  ErpMacroType back;
  ASSERT_EQ(back.Load((f.dir + "/A.max").c_str()), 0);
  EXPECT_EQ(back.m_PreMS, -150);
  EXPECT_EQ(back.m_DurationMS, 650u);
  EXPECT_EQ(back.m_DivisionLen, 50);
  EXPECT_EQ(back.m_ArtRejectMode, 2);
  EXPECT_EQ(back.m_ArtFromMS, -50);
  EXPECT_EQ(back.m_ArtToMS, 300);
  EXPECT_EQ(back.m_AmplMax, 90);
  EXPECT_EQ(back.m_AmplMin, -80);
  EXPECT_TRUE(back.m_RejAllChannels);
  EXPECT_TRUE(back.m_BaselineEnable);
  EXPECT_FALSE(back.m_BaselineAllLength);
  EXPECT_EQ(back.m_BaselineFromMS, -150);
  EXPECT_EQ(back.m_BaselineToMS, 0);
  EXPECT_EQ(back.m_Style, 2u);
  EXPECT_EQ(back.m_Thickness, 3u);
  EXPECT_EQ(back.m_Triggers, (tracecore::NameSet{"S1"}));
}

TEST(AverageBuilder, EscapeClosesWithoutSavingAndAFailedSaveIsSaid) {
  Fixture f;
  const std::string before = Read(f.dir + "/A.max");
  {
    TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
    form.show();
    form.ebTriggerBegin->setValue(-10);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
  }
  EXPECT_EQ(Read(f.dir + "/A.max"), before);

  f.macro.SetFileName((f.dir + "/no/such/folder/B.max").c_str());
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  form.show();
  form.BitBtnSaveClick();
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_TRUE(form.isVisible());
  ASSERT_FALSE(f.boxes.boxes.empty());
  EXPECT_NE(f.boxes.boxes.back().text.find("Unable to save the macro file"), std::string::npos);
}

TEST(AverageBuilder, NewMacroCannotSaveOverAFileAndViewEditsNothing) {
  Fixture f;
  TFormAverager fresh(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::New);
  EXPECT_FALSE(fresh.BitBtnSave->isEnabled());
  EXPECT_TRUE(fresh.BitBtnSaveAs->isEnabled());
  TFormAverager view(nullptr, f.dir + "/", &f.macro, nullptr, f.sensors, TFormAverager::View);
  EXPECT_FALSE(view.BitBtnSaveAs->isEnabled());
  EXPECT_FALSE(view.ebTriggerBegin->isEnabled());
  EXPECT_EQ(view.lvSpots->count(), 2);  // the macro's own names
}

TEST(AverageBuilder, MeasuresAreEditedInTheMeasureFormAndSavedWithTheMacro) {
  Fixture f;
  SensorType cz("Cz", 1000, 0, true, Sensor::Physical);
  f.sensors.push_back(&cz);
  TFormAverager form(nullptr, f.dir + "/", &f.macro, f.rec->GetEvMgr(), f.sensors, TFormAverager::Edit);
  form.ebTriggerBegin->setValue(-200);
  // The measure form opens modally; answer it once it shows.
  auto answer = [](bool ok) {
    QTimer::singleShot(0, [ok] {
      auto* measure = dynamic_cast<TFormErpMeasures*>(QApplication::activeModalWidget());
      ASSERT_NE(measure, nullptr);
      EXPECT_EQ(measure->udTime1->minimum(), -200);  // the span the builder shows
      measure->lvSens1->setCurrentItem(measure->lvSens1->topLevelItem(0));
      measure->ebName->setText("P3");
      (ok ? measure->BitBtnOk : measure->BitBtn3)->click();
    });
  };
  answer(false);
  form.NewMeasure();
  EXPECT_EQ(form.lvMeasures->count(), 0);  // a cancelled new measure is dropped
  answer(true);
  form.NewMeasure();
  ASSERT_EQ(form.lvMeasures->count(), 1);
  EXPECT_EQ(form.lvMeasures->item(0)->text(), "P3");
  EXPECT_TRUE(f.macro.m_Measures.empty());  // nothing reaches the macro before a save

  form.BitBtnSaveClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  ErpMacroType back;
  ASSERT_EQ(back.Load((f.dir + "/A.max").c_str()), 0);
  ASSERT_EQ(back.m_Measures.size(), 1u);
  std::list<std::string> positive;
  back.m_Measures.front()->GetSensP(positive);
  EXPECT_EQ(positive, std::list<std::string>{"Cz"});
  EXPECT_STREQ(back.m_Measures.front()->GetAltName(), "P3");
}
