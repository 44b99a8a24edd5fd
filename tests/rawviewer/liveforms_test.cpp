// The live forms of the processors page: ICA and CSP components, the mean and
// trend removers' sensors, and when the trace window is told.
#include "viewers/shared/sidebar/liveforms.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "sidebar_fixture.h"
#include "tracecore/processing/sensorprocessors.h"
#include "tracecore/spatialfilters_fixture.h"

using sidebartest::CountingListener;

namespace {

// Adds nothing to the base fixture, which supplies the sensors and m_trace; each test makes its
// own sensors, processor and form on them.
class LiveFormsTest : public qextest::DecomposingFixture {};

TEST_F(LiveFormsTest, IcaNotifiesOnApplyUnlessLive) {
  MakeSensors(3, 4);
  // Three sensors match the 3x3 identity matrices read next, which give the three components, one
  // row each, that the form must list.
  ICASpatialFilter filter("ICA", Inputs(), "", true);
  ASSERT_EQ(Read(filter, Xml("ICA", qextest::Identity(3), qextest::Identity(3))), 0);
  filter.Init(nullptr, &m_trace);
  // Attached before the form is made, so the zero expected below also covers notices sent while
  // the form is built and refreshed.
  CountingListener trace(filter.m_mfProcBaseFlag);
  TFormICA form(nullptr, &filter, &m_trace);
  ASSERT_EQ(form.lvComponents->topLevelItemCount(), 3);
  ComponentType* first = filter.GetComponents()[0];
  EXPECT_EQ(form.lvComponents->topLevelItem(0)->checkState(0),
            filter.GetComponentStatus(first) ? Qt::Checked : Qt::Unchecked);
  // Switches the component on whatever its default was and brings its row into line; unchecking a
  // row that is already unchecked would change nothing and signal nothing.
  filter.SetComponentStatus(first, true);
  form.RefreshFromProcessor();
  // Cleared so that IsModified below can be true only because of the uncheck.
  filter.SetModified(false);

  // "Live Update" off: the filter changes, the trace window waits for "Apply".
  form.lvComponents->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(filter.GetComponentStatus(first));
  EXPECT_TRUE(filter.IsModified());
  EXPECT_EQ(trace.notices, 0);
  EXPECT_TRUE(form.ButtonApply->isEnabled());
  form.ButtonApply->click();
  EXPECT_EQ(trace.notices, 1);

  // "Live Update" on: every switch tells at once; "Apply" is off.
  form.cbLiveUpdate->click();
  EXPECT_FALSE(form.ButtonApply->isEnabled());
  form.lvComponents->topLevelItem(0)->setCheckState(0, Qt::Checked);
  // One notice from Apply plus one from this switch makes 2, so clicking "Live Update" itself sent
  // none.
  EXPECT_EQ(trace.notices, 2);

  // A rename to nothing shows the name again at the next fill.
  form.lvComponents->topLevelItem(1)->setText(0, "blink");
  EXPECT_EQ(filter.GetComponents()[1]->GetAliasName(), "blink");
  EXPECT_EQ(trace.notices, 3);
  form.lvComponents->topLevelItem(1)->setText(0, "");
  form.RefreshFromProcessor();
  EXPECT_EQ(form.lvComponents->topLevelItem(1)->text(0).toStdString(), filter.GetComponents()[1]->GetName());
}

TEST_F(LiveFormsTest, CspShowsNamesAndFollowsTheFilter) {
  MakeSensors(2, 4);
  CSPSpatialFilter filter("CSP", Inputs(), "", true);
  ASSERT_EQ(Read(filter, Xml("CSP", qextest::Identity(2), qextest::Identity(2))), 0);
  TFormCSP form(nullptr, &filter, &m_trace);
  ASSERT_EQ(form.lvComponents->columnCount(), 1);
  ComponentType* second = filter.GetComponents()[1];
  EXPECT_EQ(form.lvComponents->topLevelItem(1)->text(0).toStdString(), second->GetName());
  // A change made elsewhere shows at the next refresh, unchanged.
  const bool was = filter.GetComponentStatus(second);
  // Inverts whatever the status was, so the test does not depend on the default.
  filter.SetComponentStatus(second, !was);
  form.RefreshFromProcessor();
  EXPECT_EQ(form.lvComponents->topLevelItem(1)->checkState(0) == Qt::Checked, !was);
  // Refilling the rows sets their check marks in code; this would fail if the form took that for a
  // user's switch and wrote an old state back.
  EXPECT_EQ(filter.GetComponentStatus(second), !was);
}

TEST_F(LiveFormsTest, RemoversNotifyAtEveryClick) {
  MakeSensors(3, 4);
  ProcDeOffsetSensorsList mean("mean", true);
  ProcDeTrendSensorsList trend("trend", true);
  mean.Init(nullptr, &m_trace);
  trend.Init(nullptr, &m_trace);
  TFormDeMean meanForm(nullptr, &mean, &m_trace);
  TFormDeTrend trendForm(nullptr, &trend, &m_trace);
  struct Case {
    sidebar::SensorSwitchesForm* form;
    ManagedFlag* flag;
    // Reads the map at each call, so it gives the state after a click as well; list row 0 is taken
    // to be the map's first sensor.
    std::function<bool()> firstOn;
  };
  const std::vector<Case> cases = {
      {&meanForm, &mean.m_mfProcBaseFlag, [&] { return mean.m_mapSensors.begin()->second.GetEnable(); }},
      {&trendForm, &trend.m_mfProcBaseFlag, [&] { return trend.m_mapSensors.begin()->second.GetEnable(); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.form->objectName().toStdString());
    // Made anew for each form, so both cases count from zero.
    CountingListener trace(*c.flag);
    ASSERT_EQ(c.form->clbSensors->count(), 3);
    QListWidgetItem* item = c.form->clbSensors->item(0);
    const bool was = c.firstOn();
    EXPECT_EQ(item->checkState() == Qt::Checked, was);
    EXPECT_FALSE(c.form->cbLiveUpdate->isChecked());
    item->setCheckState(was ? Qt::Unchecked : Qt::Checked);
    EXPECT_EQ(c.firstOn(), !was);
    EXPECT_EQ(trace.notices, 1) << "a click tells at once, live or not";
    c.form->ButtonApply->click();
    // Apply adds its own notice even though the click was already told: 1 + 1 = 2.
    EXPECT_EQ(trace.notices, 2);
  }
}

}  // namespace
