// The electrode selection of a common average reference.
#include "psdkit/careselect.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "driverhub/driverhub.h"
#include "support/driver_recording.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {

// Owns five sensors and offers raw pointers to them in the same order. It must outlive the dialogs
// and selections that use those pointers.
struct Candidates {
  Candidates() {
    for (char const* name : {"Fp1", "Fp2", "Cz", "Pz", "O1"})
      owned.push_back(std::make_unique<SensorType>(name, 256, 0x20001, true, Sensor::Physical));
    for (auto const& s : owned) list.push_back(s.get());
  }
  SensorType const* at(int i) const { return owned[static_cast<size_t>(i)].get(); }
  std::vector<std::unique_ptr<SensorType>> owned;
  std::list<SensorType const*> list;
};

TEST(CARElectSelDlg, OkKeepsTheChosenSensorsInCandidateOrder) {
  Candidates c;
  SensorType stranger("X", 256, 0x20001, true, Sensor::Physical);
  // O1 stands in the selection twice, beside a sensor that is not among the candidates. Cancel
  // must keep all three entries, OK must drop the extra two.
  std::list<SensorType const*> selection{c.at(4), c.at(4), &stranger};
  {
    CARElectSelDlg dialog(nullptr, selection, c.list);
    dialog.show();
    QListWidget* list = dialog.List();
    ASSERT_EQ(list->count(), 5);
    EXPECT_TRUE(list->item(4)->isSelected());
    EXPECT_FALSE(list->item(0)->isSelected());
    // These changes are made only to be thrown away by the reject below.
    list->item(4)->setSelected(false);
    list->item(3)->setSelected(true);
    list->item(1)->setSelected(true);
    if (char const* dir = std::getenv("QEX_SCREENSHOT_DIR"))
      dialog.grab().save(QString::fromUtf8(dir) + "/car_electrodes.png");
    dialog.reject();
  }
  EXPECT_EQ(selection.size(), 3u);  // Cancel changes nothing
  {
    CARElectSelDlg dialog(nullptr, selection, c.list);
    dialog.show();
    dialog.List()->item(3)->setSelected(true);
    dialog.List()->item(1)->setSelected(true);
    dialog.accept();
  }
  // Items 3 and 1 come back as 1, 3, then the kept O1; the duplicate and the stranger are gone.
  EXPECT_EQ(selection, (std::list<SensorType const*>{c.at(1), c.at(3), c.at(4)}));

  std::list<SensorType const*> none;
  CARElectSelDlg empty(nullptr, selection, none);
  empty.accept();
  // With no candidates nothing can be chosen, so OK empties the selection instead of keeping the
  // old entries.
  EXPECT_TRUE(selection.empty());
}

// A caller offers the sensors of a real recording: the list shows them in the
// recording's order, clicks toggle them, and OK hands back the chosen ones in
// that order.
TEST(CARElectSelDlg, ClicksChooseAmongARealRecordingsSensors) {
  const std::string path = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  qextest::DriverRecording opened("VhdrImport.QXD", path);
  FileInfo* rec = opened.get();
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(opened.Opened(), 0);
  std::list<SensorType const*> candidates;
  rec->GetTIT()->GetSignalsList(candidates, Sensor::Physical);
  ASSERT_EQ(candidates.size(), 32u);
  // Steps through the list from its start, since a std::list has no index. The pointers belong to
  // the recording.
  auto at = [&](int i) { return *std::next(candidates.begin(), i); };
  std::list<SensorType const*> selection{at(16)};

  CARElectSelDlg dialog(nullptr, selection, candidates);
  // An ASSERT that fails in this lambda leaves only the lambda, with the dialog still open. The
  // caller therefore has to close it.
  auto choose = [&](CARElectSelDlg* d) {
    EXPECT_EQ(d->windowTitle(), "Electrodes Selection");
    QListWidget* list = d->List();
    ASSERT_EQ(list->count(), 32);
    for (int i = 0; i < list->count(); ++i) {
      EXPECT_EQ(list->item(i)->text().toStdString(), at(i)->GetName());
      EXPECT_EQ(list->item(i)->isSelected(), i == 16) << i;
    }
    // The clicks go 9, 0, 16. The last one switches off the preselected sensor, and the result is
    // 0 then 9, in the recording's order and not the order of the clicks.
    for (int i : {9, 0, 16})
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
    qextest::SaveShot(d, "car_electrodes_vhdr");
    // The OK button is found by its object name "1"; exec returns the same number, which is
    // QDialog::Accepted.
    QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
  };
  // Set up before exec, which does not return until the dialog has been closed.
  qextest::AnswerNextModal<CARElectSelDlg>([&](CARElectSelDlg* d) {
    choose(d);
    if (d->isVisible()) d->reject();  // a failed check left it open
  });
  EXPECT_EQ(dialog.exec(), 1);
  EXPECT_EQ(selection, (std::list<SensorType const*>{at(0), at(9)}));
}

}  // namespace
