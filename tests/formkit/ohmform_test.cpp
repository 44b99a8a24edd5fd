// The impedance grid and the open-mode chooser: small dialogs with what they show.
#include "formkit/sensors/ohmform.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>

#include "formats_brainvision/bva_fixture.h"
#include "formkit/helpers/openmode.h"
#include "montage_fixture.h"
#include "support/test_shots.h"
#include "widgets/widgetextras/grid.h"

namespace {

TEST(OhmForm, ShowsOneRowASensorWithTheImpedanceCappedAt100) {
  montagetest::Sensors s;
  SensorType twin("Fp1", 256, 0x20001, true, Sensor::Physical);
  std::map<SensorType const*, int> impedances{{s["Fp1"], 37}, {s["Cz"], 250}, {s["Pz"], -4}, {&twin, 5}};
  TOWLShowOhmeterInfoDlg dialog(nullptr, impedances);
  dialog.show();
  TGrid* grid = dialog.Grid();
  ASSERT_EQ(grid->GetRowCount(), 5);
  EXPECT_STREQ(grid->GetCellTextPtr(0, 0), "Sensor");
  EXPECT_STREQ(grid->GetCellTextPtr(0, 1), "Impedance");
  std::map<std::string, int> fp1Rows;
  int row = 1;
  for (auto const& [sensor, value] : impedances) {
    EXPECT_EQ(grid->GetCellTextPtr(row, 0), sensor->GetName());
    char const* want = value == 37    ? "37.00000 kOhm"
                       : value == 250 ? "100.00000 kOhm"
                       : value == -4  ? "-4.00000 kOhm"
                                      : "5.00000 kOhm";
    EXPECT_STREQ(grid->GetCellTextPtr(row, 1), want);
    ++fp1Rows[sensor->GetName()];
    ++row;
  }
  EXPECT_EQ(fp1Rows["Fp1"], 2);  // same name, two sensors, two rows

  TOWLShowOhmeterInfoDlg empty(nullptr, {});
  empty.show();
  // The grid keeps at least one row under its header: it stays empty.
  EXPECT_EQ(empty.Grid()->GetRowCount(), 2);
  EXPECT_EQ(empty.Grid()->GetCellTextPtr(1, 0), nullptr);
}

// As a caller opens it: the sensors of a recording another program wrote,
// with the impedances the caller measured. The dialog shows them as given,
// under its own caption, and its Close button ends it.
TEST(OhmForm, OpenedForARecordingShowsWhatTheCallerMeasuredUntilClosed) {
  const std::string path = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  int opened = 1;
  auto rec = qextest::OpenBva(path, opened);
  ASSERT_EQ(opened, 0);
  std::list<SensorType const*> sensors;
  rec->FileInfo::GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  ASSERT_EQ(sensors.size(), 32u);
  std::map<SensorType const*, int> impedances;
  int value = 2;
  for (SensorType const* sensor : sensors) impedances[sensor] = value += 7;
  QWidget owner;
  QString caption;
  std::string typed;
  bool headed = false;
  qextest::AnswerNextModal<TOWLShowOhmeterInfoDlg>([&](TOWLShowOhmeterInfoDlg* dialog) {
    caption = dialog->windowTitle();
    TGrid* grid = dialog->Grid();
    // What the dialog shows is what was measured: typing into a cell changes nothing.
    grid->setFocus();
    QTest::keyClicks(grid, "5");
    QTest::keyClick(grid->GetEditor(), Qt::Key_Return);
    typed = grid->GetCellTextPtr(1, 1);
    qextest::SaveShot(dialog, "ohmeter");
    // The heading of the sensor column is drawn in its corner cell.
    const QImage picture = grid->viewport()->grab().toImage();
    for (int y = 3; y < grid->GetRowHeight(0) - 3 && !headed; ++y)
      for (int x = 3; x < grid->GetColWidth(0) - 3 && !headed; ++x) headed = qGray(picture.pixel(x, y)) < 96;
    QPushButton* close = nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "Close") close = b;
    ASSERT_NE(close, nullptr);
    close->click();
  });
  EXPECT_EQ(OpenOhmForm(&owner, impedances), 0);
  EXPECT_EQ(caption, "Ohmeter");
  EXPECT_TRUE(headed) << "no \"Sensor\" over the sensor names";
  char want[64];
  std::snprintf(want, sizeof want, "%.5f kOhm", double(impedances.begin()->second));
  EXPECT_EQ(typed, want);
}

TEST(OpenMode, ListsEachDescriptorOnceWithTheFirstRowsFocused) {
  std::list<FileTypeDescr> drivers{
      FileTypeDescr("EDF", "edf", "edf.qxd", FileTypeDescr::Read, "European Data Format"),
      FileTypeDescr("BDF", "bdf", "bdf.qxd", FileTypeDescr::Read, "")};
  FileViewerDescr viewer;
  viewer.SetName("EEG");
  viewer.SetDescription("Recording viewer");
  std::list<FileViewerDescr> viewers{viewer};
  TFormOpenMode form(nullptr, viewers, drivers);
  drivers.clear();  // the form keeps its own copies
  form.FormActivate();
  form.FormActivate();  // a second activation adds nothing
  ASSERT_EQ(form.lvDriver->topLevelItemCount(), 2);
  ASSERT_EQ(form.lvViewer->topLevelItemCount(), 1);
  EXPECT_EQ(form.lvDriver->topLevelItem(0)->text(1), "European Data Format");
  EXPECT_EQ(form.lvDriver->topLevelItem(1)->text(1), "BDF");
  EXPECT_EQ(form.lvDriver->currentItem(), form.lvDriver->topLevelItem(0));
  EXPECT_TRUE(form.lvDriver->selectedItems().isEmpty());
  EXPECT_TRUE(form.lvViewer->selectedItems().isEmpty());
  form.lvDriver->topLevelItem(1)->setSelected(true);
  ASSERT_NE(form.ChosenDriver(), nullptr);
  EXPECT_STREQ(form.ChosenDriver()->GetName(), "BDF");
  EXPECT_STREQ(form.ChosenViewer()->GetName(), "EEG");
  form.show();
  qextest::SaveShot(&form, "open_mode");

  std::list<FileTypeDescr> noDrivers;
  std::list<FileViewerDescr> noViewers;
  TFormOpenMode empty(nullptr, noViewers, noDrivers);
  empty.FormActivate();
  EXPECT_EQ(empty.lvDriver->topLevelItemCount(), 0);
  EXPECT_EQ(empty.ChosenDriver(), nullptr);
  EXPECT_EQ(empty.ChosenViewer(), nullptr);
}

}  // namespace
