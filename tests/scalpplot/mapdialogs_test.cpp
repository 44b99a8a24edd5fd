/*
 * Drives the setup and range dialogs of a scalp map and checks what reaches the Map2d behind them.
 * A test either builds the dialog itself and calls Confirm, or lets the map open it modally; then
 * OnDialog has to be queued first, because the opening call returns only once the dialog is
 * closed. Controls are looked up by their object names, which are numbers written as text. The
 * name of the user settings file is set on the class and not on one map, so the fixture sets it
 * anew around each test.
 */
#include "scalpplot/mapdialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>

#include "scalpplot/map2d.h"
#include "support/test_support.h"

namespace {

// Electrode i is named "E" plus i and lies at -0.6 + 0.04 * i on the first coordinate, so 32 of
// them run from -0.6 to 0.64 without sharing a place.
std::vector<ElectInfo> Electrodes(int n) {
  std::vector<ElectInfo> list;
  for (int i = 0; i < n; ++i) list.emplace_back(("E" + std::to_string(i)).c_str(), -0.6 + 0.04 * i, 0.0, 0.0);
  return list;
}

template <class T>
T* Control(QWidget* dialog, const char* id) {
  // ASSERT_NE cannot be used in a function that returns a value, so a missing control is recorded
  // as a failure and still comes back as null.
  T* w = dialog->findChild<T*>(id);
  EXPECT_NE(w, nullptr) << id;
  return w;
}

// Runs fn on the modal dialog once it is shown.
void OnDialog(std::function<void(QDialog*)> fn) {
  // The timer fires in the event loop that the modal dialog starts, after OnDialog has returned;
  // fn is therefore captured by copy. It fires once, so each opening needs its own OnDialog, and
  // fn has to close the dialog or the opening call never returns.
  QTimer::singleShot(0, [fn] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    fn(dialog);
  });
}

class MapDialogs : public ::testing::Test {
 protected:
  void SetUp() override { AbstractMap::SetUserCfgFileName(""); }
  void TearDown() override { AbstractMap::SetUserCfgFileName(""); }
};

TEST_F(MapDialogs, SetupOffersTheRangesAndLimitsTheNearestCount) {
  Map2d map(nullptr, Electrodes(32), 8, "", "Setup", 2);
  map.Setup(nullptr);
  scalpplot::MapSetupDialog dialog(&map, nullptr);
  auto* nearest = Control<QSpinBox>(&dialog, "304");
  auto* iso = Control<QSpinBox>(&dialog, "309");
  auto* list = Control<QListWidget>(&dialog, "302");
  auto* algos = Control<QListWidget>(&dialog, "306");
  // The seams of few nearest electrodes, and how to smooth them, are said beside the count.
  auto* hint = Control<QLabel>(&dialog, "308");
  ASSERT_NE(hint, nullptr);
  EXPECT_NE(hint->text().indexOf("raise Nearest Neighbors to smooth them"), -1) << hint->text().toStdString();
  EXPECT_EQ(nearest->toolTip(), hint->text());
  EXPECT_EQ(nearest->minimum(), 1);
  EXPECT_EQ(nearest->maximum(), 32);
  EXPECT_EQ(iso->maximum(), 128);
  ASSERT_EQ(algos->count(), 3);
  EXPECT_EQ(algos->item(2)->text(), "Cubic");
  EXPECT_EQ(algos->currentRow(), 2);
  for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(i < 4);
  // Ten neighbours are asked for while only the first four electrodes are selected, so Confirm has
  // to cut the stored count to 4.
  nearest->setValue(10);
  iso->setValue(5);
  algos->setCurrentRow(0);
  Control<QCheckBox>(&dialog, "307")->setChecked(true);
  dialog.Confirm();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(map.GetNumNearest(), 4);
  EXPECT_EQ(map.GetIsoCurves(), 5);
  EXPECT_EQ(map.GetComputationAlgo(), Interpolator::Linear);
  EXPECT_TRUE(map.GetInvertPalette());
  EXPECT_FALSE(map.GetElectrodes()[4].on);
}

// The weights name electrodes by their place in the list. The first electrode
// switched off in the setup dialog leaves a layout whose names and positions
// equal those of a map made without it: every frame, of either map, must use
// the weights of its own layout, or a point takes its neighbour's value.
TEST_F(MapDialogs, ElectrodeSwitchedOffKeepsEachLayoutsOwnWeights) {
  const std::vector<ElectInfo> all = {ElectInfo("X", 0, -0.5, 0), ElectInfo("A", -0.5, 0, 0),
                                      ElectInfo("B", 0.5, 0, 0)};
  // The cache entry and the point values run in parallel: the index of the pixel at p is also the
  // index of its value. -1 means that no pixel lies at p and equals none of the values drawn here.
  auto valueAt = [](Map2d const& map, QPoint const& p) {
    auto const& entry = map.GetCacheEntry();
    for (size_t i = 0; i < entry.size() && i < map.GetPointValues().size(); ++i)
      if (auto const* e = static_cast<PixelInfo const*>(entry[i].get()); e->x == p.x() && e->y == p.y())
        return map.GetPointValues()[i];
    return -1.0;
  };
  Map2d first(nullptr, all, 1, "", "Places", 2);
  first.Setup(nullptr);
  // Each electrode has a value of its own, so weights applied to the wrong place show up as a
  // wrong number, such as 5 or 20 at A, where 10 belongs.
  const std::vector<double> firstValues = {5.0, 10.0, 20.0};
  first.Draw(nullptr, QRect(0, 0, 512, 512), firstValues);
  EXPECT_EQ(valueAt(first, first.GetElectrodePositions()[0]), 5.0);
  scalpplot::MapSetupDialog dialog(&first, nullptr);
  auto* list = Control<QListWidget>(&dialog, "302");
  for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(i > 0);
  dialog.Confirm();
  ASSERT_FALSE(first.GetElectrodes()[0].on);
  // Three values are still passed with X off, because values are matched to the full electrode
  // list.
  first.Draw(nullptr, QRect(0, 0, 512, 512), firstValues);
  // Same map name and same two active electrodes as in the first map, but A is at place 0 here and
  // at place 1 there.
  Map2d second(nullptr, {all[1], all[2]}, 1, "", "Places", 2);
  second.Setup(nullptr);
  second.Draw(nullptr, QRect(0, 0, 512, 512), {10.0, 20.0});
  // The first pass checks the maps after first and then second were drawn; the draws at its end
  // make the second pass check each map after the other one has drawn in between.
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_EQ(valueAt(first, first.GetElectrodePositions()[1]), 10.0) << frame;
    EXPECT_EQ(valueAt(first, first.GetElectrodePositions()[2]), 20.0) << frame;
    // Switched off, X takes the value of its nearest electrode that is on.
    EXPECT_NE(valueAt(first, first.GetElectrodePositions()[0]), 5.0) << frame;
    EXPECT_EQ(valueAt(second, second.GetElectrodePositions()[0]), 10.0) << frame;
    EXPECT_EQ(valueAt(second, second.GetElectrodePositions()[1]), 20.0) << frame;
    EXPECT_EQ(second.GetMin(), 10.0) << frame;
    EXPECT_EQ(second.GetMax(), 20.0) << frame;
    first.Draw(nullptr, QRect(0, 0, 512, 512), firstValues);
    second.Draw(nullptr, QRect(0, 0, 512, 512), {10.0, 20.0});
  }
}

TEST_F(MapDialogs, ConfigureIsTrueOnlyAfterOk) {
  Map2d map(nullptr, Electrodes(6), 4, "", "Setup", 2);
  OnDialog([](QDialog* d) { d->reject(); });
  EXPECT_FALSE(map.ConfigureDlg(nullptr, nullptr));
  OnDialog([](QDialog* d) { static_cast<scalpplot::MapSetupDialog*>(d)->Confirm(); });
  EXPECT_TRUE(map.ConfigureDlg(nullptr, nullptr));
}

TEST_F(MapDialogs, InvalidRangesKeepTheDialogOpen) {
  Map2d map(nullptr, Electrodes(3), 3, "", "Range", 2);
  // The pairs cover equal and reversed limits, text that is no number, values that are not finite,
  // and a missing limit.
  for (auto [low, high] : {std::pair{"5", "5"}, {"10", "-10"}, {"abc", "5"}, {"nan", "5"}, {"-inf", "5"}, {"1", ""}}) {
    // A new recorder for each pair keeps the count of boxes to this dialog alone.
    qextest::BoxRecorder boxes;
    scalpplot::ScaleRangeDialog dialog(&map, nullptr);
    Control<QLineEdit>(&dialog, "311")->setText(low);
    Control<QLineEdit>(&dialog, "312")->setText(high);
    EXPECT_FALSE(dialog.Confirm()) << low << " " << high;
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Invalid range");
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
  }
  EXPECT_EQ(scalpplot::ScaleRangeDialog::LimitText(-50.0), "-50.");
  EXPECT_EQ(scalpplot::ScaleRangeDialog::LimitText(12.5), "12.5");
}

TEST_F(MapDialogs, ConfirmedRangeIsStoredPerMap) {
  const std::string path = qextest::TestRoot() + "user_maps.ini";
  // The comment line and the foreign section are there to prove that saving keeps what it does not
  // own.
  qextest::WriteFile(path, "; the user's maps\n[Other]\nMinVal=1.000000\n");
  AbstractMap::SetUserCfgFileName(path.c_str());
  Map2d map(nullptr, Electrodes(3), 3, "", "Range", 2);
  // Switched on beforehand, so that clearing box "310" makes a visible change.
  map.SetZeroMin(true);
  OnDialog([](QDialog* d) {
    EXPECT_EQ(Control<QLineEdit>(d, "311")->text(), "-50.");
    // Typed without the trailing point that the dialog shows, "-50" has to be read as the same
    // limit.
    Control<QLineEdit>(d, "311")->setText("-50");
    Control<QLineEdit>(d, "312")->setText("12.5");
    Control<QCheckBox>(d, "310")->setChecked(false);
    static_cast<scalpplot::ScaleRangeDialog*>(d)->Confirm();
  });
  EXPECT_TRUE(map.SelectRangeDlg(nullptr));
  EXPECT_EQ(map.GetMin(), -50.0);
  EXPECT_EQ(map.GetMax(), 12.5);
  EXPECT_FALSE(map.GetAutoScale());
  EXPECT_FALSE(map.GetZeroMin());
  // The map's name becomes a new section at the end, with the limits written to six decimals.
  EXPECT_EQ(qextest::ReadFile(path),
            "; the user's "
            "maps\n[Other]\nMinVal=1.000000\n[Range]\nAutoRange=0\nMinVal=-50.000000\nMaxVal=12.500000\n");
  // Another map of that section starts from the stored range.
  Map2d again(nullptr, Electrodes(3), 3, "", "Range", 2);
  EXPECT_EQ(again.GetMin(), -50.0);
  EXPECT_FALSE(again.GetAutoScale());
  OnDialog([](QDialog* d) { d->reject(); });
  EXPECT_FALSE(again.SelectRangeDlg(nullptr));
}

}  // namespace
