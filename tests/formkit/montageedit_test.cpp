// The montage editor: channels made by clicking sensors and by the bulk
// buttons, deleting, the links on the head, the average-reference list, and
// what MontageEdit tells its caller.
#include "formkit/montages/montageedit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>

#include "montage_fixture.h"
#include "support/test_support.h"

namespace {

using montagetest::Sensors;

// The labels come in channel order, so comparing the vectors checks both the order and the number
// of channels.
std::vector<std::string> Labels(MontageType const& m) {
  std::vector<std::string> out;
  for (auto it = m.BeginChn(); it != m.EndChn(); ++it) out.push_back(it->GetLabel());
  return out;
}

TEST(MontageForm, ChannelsFromClicksAndBulkButtons) {
  struct Case {
    char const* name;
    std::function<void(TMontageForm&, Sensors const&)> act;
    std::vector<std::string> labels;
  };
  // One click chooses a sensor and the next one on another sensor completes the channel, the first
  // being the positive side. Clicking the chosen sensor again makes no channel.
  auto click = [](TMontageForm& f, Sensors const& s, char const* name) {
    f.GetSensorButton(s[name])->click();
  };
  const std::vector<Case> cases = {
      {"A then B",
       [&](TMontageForm& f, Sensors const& s) { click(f, s, "Fp1"), click(f, s, "Cz"); },
       {"Fp1-Cz"}},
      {"same sensor twice",
       [&](TMontageForm& f, Sensors const& s) { click(f, s, "Fp1"), click(f, s, "Fp1"); },
       {}},
      {"all vs RF",
       [](TMontageForm& f, Sensors const&) { f.BitBtnAllVsRef->click(); },
       {"Fp1-RF", "Fp2-RF", "Cz-RF", "Pz-RF", "EOG-RF"}},
      {"all vs selected sensor",
       [&](TMontageForm& f, Sensors const& s) {
         // The button pairs each physical EEG sensor with the chosen one, including Cz with
         // itself. The EOG is left out here, although the button against RF takes it in.
         click(f, s, "Cz");
         f.BitBtnAllVsChn->click();
       },
       {"Fp1-Cz", "Fp2-Cz", "Cz-Cz", "Pz-Cz"}},
      {"all cephalic vs selected sensor",
       [&](TMontageForm& f, Sensors const& s) {
         // This button also leaves out Pz, the EEG sensor without a 2-D position, so three
         // channels remain where the previous case has four.
         click(f, s, "Fp2");
         f.BitBtn1->click();
       },
       {"Fp1-Fp2", "Fp2-Fp2", "Cz-Fp2"}},
  };
  for (Case const& c : cases) {
    // Each case gets its own sensors, montage and form, since channels and the chosen sensor would
    // otherwise carry over.
    Sensors s;
    MontageType montage("Mine");
    TMontageForm form(nullptr, s.list, montage);
    // Nothing is chosen in a new form, so there is no sensor yet to pair the others with.
    EXPECT_FALSE(form.BitBtnAllVsChn->isEnabled());
    c.act(form, s);
    EXPECT_EQ(Labels(form.WorkingCopy()), c.labels) << c.name;
    EXPECT_EQ(form.Label2->text().toInt(), static_cast<int>(c.labels.size())) << c.name;
    EXPECT_EQ(form.lvTraces->topLevelItemCount(), static_cast<int>(c.labels.size())) << c.name;
    EXPECT_TRUE(montage.GetNumTraces() == 0) << "the caller's montage waits for OK: " << c.name;
    // A button may be checked only while its sensor is chosen; the null test allows for sensors
    // that have no button.
    for (SensorType const* sensor : s.list)
      if (sensor != form.ChosenSensor() && form.GetSensorButton(sensor)) {
        EXPECT_FALSE(form.GetSensorButton(sensor)->isChecked()) << c.name << " " << sensor->GetName();
      }
  }
  // A click pair leaves nothing chosen; the bulk buttons keep their sensor.
  Sensors s;
  MontageType montage("Mine");
  TMontageForm form(nullptr, s.list, montage);
  form.GetSensorButton(s["Fp1"])->click();
  EXPECT_EQ(form.ChosenSensor(), s["Fp1"]);
  EXPECT_TRUE(form.BitBtn1->isEnabled());
  form.GetSensorButton(s["Fp2"])->click();
  EXPECT_EQ(form.ChosenSensor(), nullptr);
  EXPECT_FALSE(form.BitBtn1->isEnabled());
}

TEST(MontageForm, SensorsArePlacedAndListedByKind) {
  Sensors s;
  MontageType montage("Mine");
  // Set before the form is built, because the form takes its ticks from the montage it is given.
  montage.AddAvgSensor(s["Cz"]);
  TMontageForm form(nullptr, s.list, montage);
  // A child widget counts as visible only when its window is shown, so the visibility checks below
  // need this call.
  form.show();
  // Head: EEG with positions; row: virtual and non-EEG; Pz (no position) hidden.
  for (char const* name : {"Fp1", "Fp2", "Cz"})
    EXPECT_EQ(form.GetSensorButton(s[name])->parentWidget(), form.Panel1);
  for (char const* name : {"EOG", "RF", "AVG"}) {
    EXPECT_EQ(form.GetSensorButton(s[name])->parentWidget(), form.SB1->widget()) << name;
    EXPECT_TRUE(form.GetSensorButton(s[name])->isVisible()) << name;
  }
  EXPECT_FALSE(form.GetSensorButton(s["Pz"])->isVisible());
  QToolButton* fp1 = form.GetSensorButton(s["Fp1"]);
  // Fp1 has x -0.21 against 0.20 for Fp2, and y -0.69 against 0 for Cz. Widget coordinates grow
  // downwards, so the smaller y lies higher on the head.
  EXPECT_LT(fp1->x(), form.GetSensorButton(s["Fp2"])->x());
  EXPECT_LT(fp1->y(), form.GetSensorButton(s["Cz"])->y());
  // The width follows the length of the name: three characters at 5 pixels each plus 18 give 33.
  EXPECT_EQ(fp1->width(), 5 * 3 + 18);
  // Physical sensors only in the average-reference list; Cz ticked.
  ASSERT_EQ(form.lvCAR->topLevelItemCount(), 5);
  EXPECT_EQ(form.lvCAR->topLevelItem(2)->text(0), "Cz");
  // Rows keep the order of the sensor list, Fp1, Fp2, Cz, Pz, EOG, which makes Cz row 2.
  EXPECT_EQ(form.lvCAR->topLevelItem(2)->checkState(0), Qt::Checked);
  EXPECT_EQ(form.lvCAR->topLevelItem(0)->checkState(0), Qt::Unchecked);
  // The button flips each tick on its own and does not set them all alike: Cz goes off while Fp1
  // goes on.
  form.BitBtnToggleAll->click();
  EXPECT_EQ(form.lvCAR->topLevelItem(2)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(form.lvCAR->topLevelItem(0)->checkState(0), Qt::Checked);
}

TEST(MontageForm, LinksFollowTheChannelsAndTheSwitches) {
  Sensors s;
  MontageType montage("Links");
  TMontageForm form(nullptr, s.list, montage);
  form.show();
  auto click = [&](char const* a, char const* b) {
    form.GetSensorButton(s[a])->click();
    form.GetSensorButton(s[b])->click();
  };
  click("Fp1", "Cz");
  click("Fp2", "Cz");
  click("Fp1", "EOG");  // not an EEG pair: listed, not drawn
  // All three pairs are channels, but only the two between EEG sensors with positions give a link.
  EXPECT_EQ(form.WorkingCopy().GetNumTraces(), 3u);
  ASSERT_EQ(form.Links().size(), 2u);
  EXPECT_FALSE(form.Links()[0].curve);
  EXPECT_EQ(form.Links()[0].color, QColor(Qt::black));

  // Links start out straight and black, so one click on each box switches to curves and colours.
  // The links are rebuilt at once, without another channel being made.
  form.cbStraightLines->click();
  form.cbBlackLines->click();
  ASSERT_EQ(form.Links().size(), 2u);
  TMontageForm::Link const& curve = form.Links()[0];
  EXPECT_TRUE(curve.curve);
  // Fp1 lies up and left of Cz: both offsets point down and right.
  EXPECT_GT(curve.c1.x(), curve.from.x());
  EXPECT_GT(curve.c1.y(), curve.from.y());
  EXPECT_LT(curve.color.red(), 240);
  montagetest::Shot(form, "montage_editor");

  // Selecting a row highlights its sensors; deleting removes its link at once.
  form.lvTraces->topLevelItem(0)->setSelected(true);
  // The highlight uses the same checked state as a chosen sensor and adds a bold font; both have
  // to be gone again once the row is deleted.
  EXPECT_TRUE(form.GetSensorButton(s["Fp1"])->isChecked());
  EXPECT_TRUE(form.GetSensorButton(s["Fp1"])->font().bold());
  EXPECT_TRUE(form.SBDeleteTrace->isEnabled());
  form.SBDeleteTrace->click();
  // Row 0 was Fp1-Cz. Of the two channels left, Fp1-EOG is not drawn, so a single link remains.
  EXPECT_EQ(Labels(form.WorkingCopy()), (std::vector<std::string>{"Fp2-Cz", "Fp1-EOG"}));
  EXPECT_EQ(form.Links().size(), 1u);
  EXPECT_FALSE(form.SBDeleteTrace->isEnabled());
  EXPECT_FALSE(form.GetSensorButton(s["Fp1"])->isChecked());
  EXPECT_FALSE(form.GetSensorButton(s["Fp1"])->font().bold());

  // Switching the arrows off clears the links and disables the two boxes that only change how
  // links look.
  form.cbArrows->click();
  EXPECT_TRUE(form.Links().empty());
  EXPECT_FALSE(form.cbStraightLines->isEnabled());
  EXPECT_FALSE(form.cbBlackLines->isEnabled());
}

TEST(MontageForm, OkWritesBackAndMontageEditTellsWhetherItChanged) {
  Sensors s;
  MontageType montage("Mine");
  // Starts at a value MontageEdit does not report, so the checks below show that it is set on
  // Cancel as well.
  int changed = -1;
  // MontageEdit blocks until the dialog closes, so the steps to take inside it are queued
  // beforehand.
  montagetest::AnswerNextModal<TMontageForm>([&](TMontageForm* f) {
    f->GetSensorButton(s["Fp1"])->click();
    f->GetSensorButton(s["Cz"])->click();
    f->Cancel->click();
  });
  EXPECT_EQ(MontageEdit(nullptr, montage, s.list, changed), 32767);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(montage.GetNumTraces(), 0u);

  // OK without a channel says why and leaves the editor open.
  {
    qextest::BoxRecorder boxes;
    bool stayed = false;
    // The montage still has no channel, as the first round was cancelled. OK is refused with a
    // box, and Cancel must follow because MontageEdit would otherwise not return.
    montagetest::AnswerNextModal<TMontageForm>([&](TMontageForm* f) {
      f->BTOK->click();
      stayed = f->isVisible();
      f->Cancel->click();
    });
    EXPECT_EQ(MontageEdit(nullptr, montage, s.list, changed), 32767);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("\"Mine\" has no channel yet"), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(changed, 0);
  }

  montagetest::AnswerNextModal<TMontageForm>([&](TMontageForm* f) {
    f->GetSensorButton(s["Fp1"])->click();
    f->GetSensorButton(s["Cz"])->click();
    // Row 1 is Fp2, which becomes the only sensor of the average reference checked below.
    f->lvCAR->topLevelItem(1)->setCheckState(0, Qt::Checked);
    f->LabelMtg->setText("Renamed");
    f->BTOK->click();
  });
  // The result is 32755 after OK and 32767 after Cancel, and the changed flag goes to 1 only when
  // the montage was written back.
  EXPECT_EQ(MontageEdit(nullptr, montage, s.list, changed), 32755);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(Labels(montage), std::vector<std::string>{"Fp1-Cz"});
  EXPECT_EQ(montage.GetName(), "Renamed");
  EXPECT_EQ(montage.GetAvgSensors(), MontageType::SensorSet{s["Fp2"]});

  // An empty name disables OK; forced, it warns and writes nothing back.
  qextest::BoxRecorder boxes;
  TMontageForm form(nullptr, s.list, montage);
  form.LabelMtg->clear();
  EXPECT_FALSE(form.BTOK->isEnabled());
  // The working copy now has channels, so the empty name is the only reason left to refuse. The
  // handler is called directly because click() does nothing on a disabled button. The caller's
  // montage keeps its one channel.
  form.BitBtnAllVsRef->click();
  form.BTOKClick();
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(montage.GetNumTraces(), 1u);
}

TEST(MontageForm, SensitivityButtonEditsTheWorkingCopy) {
  Sensors s;
  MontageType montage("Mine");
  TMontageForm form(nullptr, s.list, montage);
  form.BitBtnAllVsRef->click();
  montagetest::AnswerNextModal<QDialog>([](QDialog* d) {
    auto* list = d->findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    // One row for each channel of the working copy, which holds the five made against RF while the
    // caller's montage is still empty.
    EXPECT_EQ(list->topLevelItemCount(), 5);
    d->reject();
  });
  form.BitBtnSens->click();
  // The channels were made in the form but OK was never pressed, so the caller's montage has none.
  EXPECT_EQ(montage.GetNumTraces(), 0u);
}

}  // namespace
