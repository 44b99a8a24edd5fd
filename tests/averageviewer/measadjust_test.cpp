// Adjusting the latency of ERP measures by hand.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

#include "support/test_shots.h"
#include "tracecore/averaging/average.h"
#include "tracecore/averaging/erpmeasures.h"
#include "tracecore/sensors.h"
#include "viewers/average/measures/formerpmeasadjust.h"

namespace {

// An average of -100..896 ms at 250 Hz (250 samples) with two measures.
struct AdjustFixture {
  // Declared ahead of avg because the average's buffers are keyed by this sensor's address.
  // Members are destroyed in reverse order, so the sensor outlives the average.
  SensorType cz{"Cz", 250, 0x20001, true, Sensor::Physical};
  std::unique_ptr<AverageTypeBase> avg;
  ErpMeasMacro one{"P300"};
  ErpMeasMacro two{"N100-P200"};
  // Filled by each test with pointers to the members above, then passed to the form by address.
  std::list<ErpMeasMacro const*> measures;
  AdjustFixture() {
    ErpMacroType macro;
    macro.m_PreMS = -100;
    // At 4 ms a sample, 996 / 4 + 1 gives 250 samples, the last at -100 + 249 x 4 = 896 ms.
    macro.m_DurationMS = 996;
    avg = std::make_unique<AverageTypeBase>(macro, std::list<SensorType const*>{&cz}, 250, "rec", nullptr);
    avg->GetSensorBuffers()[&cz].resize(250);
    one.SetAverage(avg.get());
    two.SetAverage(avg.get());
    two.SetMeasMode(ErpMeas::TwoTimes);
    // Cleared last, so that a modified flag seen later does not stem from this setup.
    avg->ClearModified();
  }
};

}  // namespace

TEST(ErpMeasAdjust, OneMeasureIsSelectedAndOneClickMovesOneSample) {
  AdjustFixture f;
  f.avg->GetSensorBuffers().begin()->second[0].Add(1.0);  // something to be modified
  f.measures = {&f.one};
  TFormErpMeasAdjust form(nullptr, f.avg.get(), &f.measures);
  ASSERT_EQ(form.lvErpMeas->selectedItems().size(), 1);
  EXPECT_TRUE(form.cbAdjust->isEnabled());
  EXPECT_FALSE(form.udManualSmpl1->isEnabled());
  form.cbAdjust->setChecked(true);
  // setChecked() does not emit clicked(), so the click handler is called by hand.
  form.cbAdjustClick();
  EXPECT_TRUE(f.one.Peak1().IsManual());
  EXPECT_FALSE(form.udManualSmpl2->isEnabled());  // one time point only
  form.udManualSmpl1->setValue(50);
  EXPECT_EQ(form.ebManualSmpl1->text(), "100");  // -100 + 50 x 4 ms
  form.udManualSmpl1->stepUp();
  EXPECT_EQ(form.ebManualSmpl1->text(), "104");
  EXPECT_EQ(f.one.Peak1().GetMeasureSmpl(), 51);
  EXPECT_TRUE(f.avg->GetModified());
  // The latency stays inside the trial.
  form.udManualSmpl1->setValue(5000);
  // Sample 249 is the last of the 250; the -20 below is likewise held at sample 0.
  EXPECT_EQ(f.one.Peak1().GetMeasureSmpl(), 249);
  form.udManualSmpl1->setValue(-20);
  EXPECT_EQ(f.one.Peak1().GetMeasureSmpl(), 0);
  qextest::SaveShot(&form, "erp_meas_adjust");
}

TEST(ErpMeasAdjust, SeveralMeasuresWaitForASelection) {
  AdjustFixture f;
  f.measures = {&f.one, &f.two};
  TFormErpMeasAdjust form(nullptr, f.avg.get(), &f.measures);
  EXPECT_TRUE(form.lvErpMeas->selectedItems().isEmpty());
  EXPECT_FALSE(form.cbAdjust->isEnabled());
  EXPECT_FALSE(form.udManualSmpl1->isEnabled());
  // Row 1 is the second measure of the list, f.two, which is in the TwoTimes mode.
  form.lvErpMeas->topLevelItem(1)->setSelected(true);
  form.cbAdjust->setChecked(true);
  form.cbAdjustClick();
  EXPECT_TRUE(form.udManualSmpl2->isEnabled());  // two time points
  form.udManualSmpl2->setValue(10);
  EXPECT_EQ(f.two.Peak2().GetMeasureSmpl(), 10);
  // -100 + 10 x 4 ms = -60.
  EXPECT_EQ(form.ebManualSmpl2->text(), "-60");
}
