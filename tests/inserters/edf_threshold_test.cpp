// The threshold inserter over a real EDF+ recording, inside its "type A"
// annotations, against MNE-Python's reading of the same samples
// (edf_threshold_reference.py).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <fstream>
#include <iterator>
#include <vector>

#include "driverhub/driverhub.h"
#include "platform/os/folders.h"
#include "support/driver_recording.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/shared/inserters/inserterforms.h"

namespace {

TEST(ThresholdInserterOnEdf, TypeAStatesAreTheSegments) {
  const std::string path = qextest::RealRecordingPath("edf/test.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/edf_threshold_reference.txt");
  const std::vector<long long> expected{std::istream_iterator<long long>(in), {}};
  // A reference file that is missing or unreadable gives an empty list, which would match a form
  // that found nothing, so the test stops here.
  ASSERT_FALSE(expected.empty());

  qextest::DriverRecording opened("EuroDataImport.QXD", path);
  FileInfo* rec = opened.get();
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(opened.Opened(), 0);
  auto* eeg = dynamic_cast<EEGFileInfoType*>(rec);
  ASSERT_NE(eeg, nullptr);

  TInserterThresholdForm form(nullptr, nullptr, eeg);
  // Showing the form activates it and fills its lists; the selections below need the rows.
  form.show();
  form.rbSelEvent->setChecked(true);
  for (int i = 0; i < form.lvStates->topLevelItemCount(); ++i)
    form.lvStates->topLevelItem(i)->setSelected(form.lvStates->topLevelItem(i)->text(0) == "type A");
  // The search is limited to the selected states, so exactly one row, "type A", must be on.
  ASSERT_EQ(form.lvStates->selectedItems().size(), 1);
  ASSERT_EQ(form.lbChannels->item(0)->text().toStdString(), "A1-RF");
  form.lbChannels->item(0)->setSelected(true);
  form.udThresholdValue->setValue(40);
  form.BitBtnProcessClick();

  std::vector<long long> got;
  XTime const* origin = eeg->GetTIT()->GetStartRecTime();
  // Proposals are read straight from the form, without closing it, so nothing has to go into the
  // recording. Each begin time is counted from the recording's start at 512 samples per second,
  // the unit of the reference numbers.
  for (XSingleEvent const* e : form.Detected()) got.push_back(e->GetBeginTime()->GetSamplesFrom(origin, 512));
  EXPECT_EQ(got, expected);
}

}  // namespace
