// The live filter pages: rows, group choice, cut-off and notch changes on the
// selection with one notification a batch, and the FIR length choice.
#include "formkit/filters/filterforms.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "formkit/helpers/numbertext.h"
#include "formkit_fixture.h"
#include "support/test_keys.h"
#include "support/test_support.h"
#include "tracecore/filters/firfilter.h"
#include "tracecore/recording/recording.h"

namespace {

// The tests need only the sensors and the sampling rate, so the recording time is left uncreated.
struct TestFile : FileInfo {
  void CreateRecordingTime() override {}
};

// A recording at 256 Hz with four EEG sensors, an EOG and a trigger, and a
// filter processor of the kind given over its signals.
struct Recording {
  // The order matters: the file's objects must exist before the rate is set and sensors are added,
  // and Init comes last so that the processor finds the sensors in place.
  explicit Recording(Filter::enType kind = Filter::Recursive) : proc(kind, "Trace Filter", 1, 0, true) {
    SensorType::BuildTypeStrings();
    file.CreateObjects();
    file.SetSR(256, true);
    int i = 0;
    // The running index places the EEG sensors at 0 to 3, the EOG at 4 and the trigger at 5. The
    // EOG is the only sensor of its type, which the group test relies on.
    for (char const* name : {"Fp1", "Fp2", "Cz", "Pz"}) eeg.push_back(Add(i++, name, 0x20001));
    eog = Add(i++, "EOG", 0x40002);
    Add(i++, "Trig", 0x400002);
    proc.Init(nullptr, file.GetTIT());
  }
  // The destructor body runs before the members are destroyed, so processing is closed while the
  // processor and the file still exist.
  ~Recording() { file.GetTIT()->ProcessingClose(); }
  SensorType* Add(int index, char const* name, int type) {
    auto* s = new SensorType(name, 256, type, true, Sensor::Physical);
    file.GetTIT()->AddSensor(index, s);
    return s;
  }
  FilterSignalBase* F(SensorType const* s) { return proc.GetFilter(s); }

  TestFile file;
  std::vector<SensorType*> eeg;
  SensorType* eog;
  ProcFilterSensorsList proc;
};

// Counts the notifications of the processor's change flag.
struct Counter : FlagListener {
  explicit Counter(ManagedFlag& flag) : FlagListener("count", flag) {}
  void PerformAction() override { ++count; }
  int count = 0;
};

// Finds the row by the sensor it stands for, so the tests do not depend on the order of the rows.
// Gives -1 if the sensor has no row.
int RowOf(TFrameFilter const& frame, SensorType const* s) {
  for (int i = 0; i < frame.lvFilterSensors->topLevelItemCount(); ++i)
    if (TFrameFilter::RowSensor(frame.lvFilterSensors->topLevelItem(i)) == s) return i;
  return -1;
}

// Goes through the list itself, so the page reacts as it does to a user's selection and updates
// its boxes. Each sensor given must have a row.
void Select(TFrameFilter& frame, std::vector<SensorType const*> const& sensors) {
  frame.lvFilterSensors->clearSelection();
  for (SensorType const* s : sensors) frame.lvFilterSensors->topLevelItem(RowOf(frame, s))->setSelected(true);
}

// Typed into the page's box as a user does, then Return.
void Type(QComboBox* combo, QString const& text) {
  // An ASSERT leaves only this helper and not the test that called it; the test then goes on and
  // fails at its own checks.
  ASSERT_TRUE(qextest::ClickToFocus(combo));
  qextest::TypeAtFocus(text, Qt::Key_Return);
}

}  // namespace

TEST(FilterPage, FirstFillShowsEverySensorSelected) {
  Recording r;
  r.F(r.eeg[0])->SetHiPassFreq(0.5);
  r.F(r.eeg[0])->SetLoPassFreq(30);
  r.F(r.eeg[1])->SetLoPassFreq(128);  // half the rate: no low-pass
  TFormFilterIIR page(nullptr, &r.file, &r.proc);
  TFrameFilter& frame = *page.FrameFilter1;
  ASSERT_EQ(frame.lvFilterSensors->topLevelItemCount(), static_cast<int>(r.proc.GetFilters().size()));
  // All rows start selected, which is why the group box names "All Types".
  EXPECT_EQ(frame.SelectedSensors().size(), r.proc.GetFilters().size());
  EXPECT_EQ(frame.cbFilterSensorGroupType->currentText(), "All Types");
  QTreeWidgetItem* fp1 = frame.lvFilterSensors->topLevelItem(RowOf(frame, r.eeg[0]));
  EXPECT_EQ(fp1->text(TFrameFilter::kSensor), "Fp1");
  EXPECT_EQ(fp1->text(TFrameFilter::kLF), "0.5");
  EXPECT_EQ(fp1->text(TFrameFilter::kHF), "30.0");
  // 128 Hz is half of the 256 Hz rate and is shown as no low-pass at all.
  EXPECT_EQ(frame.lvFilterSensors->topLevelItem(RowOf(frame, r.eeg[1]))->text(TFrameFilter::kHF), "Off");
  EXPECT_EQ(frame.cbFilterHighPassFreq->itemText(0), "Off");
  EXPECT_GT(frame.cbFilterLowPassFreq->count(), 1);
  // The page is never shown here, so isVisible would be false for each of its widgets. isHidden is
  // true only for those hidden on purpose.
  EXPECT_TRUE(frame.lbExtraLabel->isHidden());
  EXPECT_TRUE(frame.cbExtra->isHidden());
  EXPECT_EQ(page.objectName(), "FormFilterIIR");
}

TEST(FilterPage, GroupComboNamesTheSelection) {
  Recording r;
  TFormFilterIIR page(nullptr, &r.file, &r.proc);
  TFrameFilter& frame = *page.FrameFilter1;
  QComboBox* group = frame.cbFilterSensorGroupType;
  // "All Types", one entry per type, one per sensor.
  std::set<int> types;
  // Collects the distinct types from the sensors that have a filter, so the expected count follows
  // the processor and not a fixed number.
  for (auto const& e : r.proc.GetFilters()) types.insert(e.first->GetType());
  EXPECT_EQ(group->count(), 1 + static_cast<int>(types.size() + r.proc.GetFilters().size()));

  struct Case {
    std::vector<SensorType const*> selected;
    QString shown;
  };
  const std::vector<Case> cases = {
      {{r.eeg[0], r.eeg[1], r.eeg[2], r.eeg[3]}, QString::fromStdString(r.eeg[0]->GetTypeString())},
      {{r.eeg[0], r.eeg[1], r.eeg[2]}, ""},  // part of a type: no entry
      {{r.eeg[2]}, "Cz"},
      {{r.eog}, "EOG"},  // the only sensor of its type: its own entry
      {{r.eeg[0], r.eog}, ""},
  };
  // Here the selection leads and the box follows. A selection that matches no entry leaves the box
  // blank.
  for (auto const& c : cases) {
    Select(frame, c.selected);
    EXPECT_EQ(group->currentText(), c.shown) << c.selected.size();
  }

  // Choosing a type selects exactly its sensors.
  const int eegEntry = group->findText(QString::fromStdString(r.eeg[0]->GetTypeString()));
  // Now the box leads. Setting the index from code is not a user's choice, so the handler is
  // called by hand.
  group->setCurrentIndex(eegEntry);
  frame.cbFilterSensorGroupTypeChange();
  EXPECT_EQ(frame.SelectedSensors().size(), 4u);
  // Selecting the rows updates the box in turn, and it must settle on the same entry and not jump
  // to another.
  EXPECT_EQ(group->currentIndex(), eegEntry);
  group->setCurrentIndex(0);
  frame.cbFilterSensorGroupTypeChange();
  EXPECT_EQ(frame.SelectedSensors().size(), r.proc.GetFilters().size());
  group->setCurrentIndex(group->findText("Pz"));
  frame.cbFilterSensorGroupTypeChange();
  ASSERT_EQ(frame.SelectedSensors().size(), 1u);
  EXPECT_EQ(frame.SelectedSensors()[0], r.eeg[3]);
}

TEST(FilterPage, CutOffChangesTheSelectionWithOneNotice) {
  for (char const* locale : {"en_US", "de_DE"}) {
    // Set before the page is built, so that its texts and its parsing use the same notation: 30.5
    // in one run and 30,5 in the other.
    QLocale::setDefault(QLocale(locale));
    Recording r;
    TFormFilterIIR page(nullptr, &r.file, &r.proc);
    TFrameFilter& frame = *page.FrameFilter1;
    Counter counter(r.proc.m_mfProcBaseFlag);
    // Two sensors are selected, so each change below touches two filters and must still raise the
    // counter by just one.
    Select(frame, {r.eeg[0], r.eeg[1]});

    // A preset picked from the list.
    QComboBox* hp = frame.cbFilterHighPassFreq;
    // Entry 0 is "Off", so entry 1 is the first real preset.
    ASSERT_GT(hp->count(), 1);
    double preset = 0;
    ASSERT_TRUE(formkit::ParseNumber(hp->itemText(1), preset));
    hp->setCurrentIndex(1);
    frame.cbFilterHighPassFreqCloseUp();
    EXPECT_EQ(counter.count, 1) << locale;
    EXPECT_NEAR(r.F(r.eeg[0])->GetHiPassFreq(), preset, 1e-9);
    EXPECT_NEAR(r.F(r.eeg[1])->GetHiPassFreq(), preset, 1e-9);
    // The third EEG sensor is not selected and must keep its value.
    EXPECT_EQ(r.F(r.eeg[2])->GetHiPassFreq(), 0.0);
    EXPECT_EQ(frame.lvFilterSensors->topLevelItem(RowOf(frame, r.eeg[0]))->text(TFrameFilter::kLF),
              formkit::FixedText(preset, 5, 1));

    // A typed low-pass with Enter, in the user's notation.
    Type(frame.cbFilterLowPassFreq, QLocale().toString(30.5, 'f', 1));
    EXPECT_EQ(counter.count, 2);
    EXPECT_DOUBLE_EQ(r.F(r.eeg[1])->GetLoPassFreq(), 30.5);
    EXPECT_EQ(frame.lvFilterSensors->topLevelItem(RowOf(frame, r.eeg[1]))->text(TFrameFilter::kHF),
              QLocale().toString(30.5, 'f', 1));

    // "Off" from the list clears the high-pass.
    hp->setCurrentIndex(0);
    frame.cbFilterHighPassFreqCloseUp();
    EXPECT_EQ(r.F(r.eeg[0])->GetHiPassFreq(), 0.0);
    EXPECT_EQ(frame.lvFilterSensors->topLevelItem(RowOf(frame, r.eeg[0]))->text(TFrameFilter::kLF), "Off");
    EXPECT_EQ(counter.count, 3);

    // A text that is not a number: a message, and nothing changes.
    qextest::BoxRecorder boxes;
    Type(frame.cbFilterLowPassFreq, "abc");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("abc"), std::string::npos);
    EXPECT_DOUBLE_EQ(r.F(r.eeg[1])->GetLoPassFreq(), 30.5);
    EXPECT_EQ(counter.count, 3);
    // Other keys do nothing.
    frame.cbFilterLowPassFreqKeyUp('A');
    EXPECT_EQ(boxes.boxes.size(), 1u);
  }
  // The default locale belongs to the whole process, so it is set back for the tests that follow.
  QLocale::setDefault(QLocale::c());
}

TEST(FilterPage, MixedNotchIsGreyedAndAClickSetsItOnAll) {
  Recording r;
  r.F(r.eeg[0])->SetNotch(true);
  TFormFilterIIR page(nullptr, &r.file, &r.proc);
  TFrameFilter& frame = *page.FrameFilter1;
  Select(frame, {r.eeg[0], r.eeg[1]});
  // One filter has the notch and the other does not, so the box can show neither state for both.
  EXPECT_EQ(frame.cbNotch->checkState(), Qt::PartiallyChecked);
  Select(frame, {r.eeg[0]});
  EXPECT_EQ(frame.cbNotch->checkState(), Qt::Checked);
  Select(frame, {r.eeg[1], r.eeg[2]});
  EXPECT_EQ(frame.cbNotch->checkState(), Qt::Unchecked);

  Select(frame, {r.eeg[0], r.eeg[1]});
  // Created after the selection, so that it counts the click alone.
  Counter counter(r.proc.m_mfProcBaseFlag);
  // A click on the mixed state means on for both filters; it must not flip each one, which would
  // switch the first off.
  frame.cbNotch->click();
  EXPECT_EQ(counter.count, 1);
  EXPECT_TRUE(r.F(r.eeg[0])->GetNotch());
  EXPECT_TRUE(r.F(r.eeg[1])->GetNotch());
  EXPECT_EQ(frame.cbNotch->checkState(), Qt::Checked);
  EXPECT_EQ(frame.lvFilterSensors->topLevelItem(RowOf(frame, r.eeg[1]))->text(TFrameFilter::kNotch), "Y");
}

TEST(FilterPage, OutsideChangesRefreshTheRows) {
  Recording r;
  TFormFilterIIR page(nullptr, &r.file, &r.proc);
  // Nothing is called on the page itself: it listens to the processor and redraws the row. 1.25 is
  // shown with one decimal and a half is rounded up, which gives 1.3.
  r.F(r.eeg[3])->SetHiPassFreq(1.25);  // raises the processor's flag
  EXPECT_EQ(page.FrameFilter1->lvFilterSensors->topLevelItem(RowOf(*page.FrameFilter1, r.eeg[3]))
                ->text(TFrameFilter::kLF),
            "1.3");
}

TEST(FilterPage, FirLengthsAndTheirChoice) {
  Recording r(Filter::FIR);
  r.proc.SetFilterAll(-1, 0.5, 30, false, true, 256);
  TFormFilterFIR page(nullptr, &r.file, &r.proc);
  TFrameFilter& frame = *page.FrameFilter1;
  QComboBox* lengths = frame.cbExtra;
  EXPECT_FALSE(frame.cbExtra->isHidden());
  EXPECT_EQ(frame.lbExtraLabel->text(), "Length");
  // The entries are the odd lengths from 11 to 5119: 11 + 2 * 2554 = 5119, hence 2555 of them.
  ASSERT_EQ(lengths->count(), 2555);
  EXPECT_EQ(lengths->itemText(0), "11");
  EXPECT_EQ(lengths->itemText(2554), "5119");
  auto* fir = dynamic_cast<FilterFIRSignal*>(r.F(r.eeg[0]));
  ASSERT_NE(fir, nullptr);
  // Turns a length into its entry. Integer division takes 11 to 5 and so to entry 0, 1001 to 500
  // and entry 495, and 5119 to 2559 and entry 2554.
  EXPECT_EQ(lengths->currentIndex(), static_cast<int>(fir->GetFIRLength() / 2) - 5);

  // A length applies to every FIR filter, selected or not.
  Select(frame, {r.eeg[0]});
  Counter counter(r.proc.m_mfProcBaseFlag);
  const int entry = lengths->findText("1001");
  lengths->setCurrentIndex(entry);
  frame.cbExtraChange();
  EXPECT_EQ(counter.count, 1);
  // Two further EEG sensors and the EOG, so filters of another sensor type are covered too.
  for (SensorType const* s : std::vector<SensorType const*>{r.eeg[1], r.eeg[3], r.eog}) {
    auto* other = dynamic_cast<FilterFIRSignal*>(r.F(s));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetFIRLength(), fir->GetFIRLength());
  }
  // The combo shows the entry of the length the filters kept.
  EXPECT_EQ(lengths->currentIndex(), static_cast<int>(fir->GetFIRLength() / 2) - 5);
}

TEST(FilterPage, FactoryPicksThePageOfTheKindAndShows) {
  // FIR and FFT have pages of their own, while Chebyshev shares the IIR page with the recursive
  // kind used above. The extra box, which holds the length, is shown for FIR alone.
  for (auto [kind, name] : {std::pair{Filter::FIR, "FormFilterFIR"}, std::pair{Filter::FFT, "FormFilterFFT"},
                            std::pair{Filter::Chebyshev, "FormFilterIIR"}}) {
    Recording r(kind);
    r.F(r.eeg[0])->SetNotch(true);
    // The page is declared after the recording and so is destroyed before the file and the
    // processor it points to.
    std::unique_ptr<TFormFilter> page = formkit::CreateFilterForm(nullptr, &r.file, &r.proc);
    EXPECT_EQ(page->objectName(), name);
    EXPECT_EQ(page->FrameFilter1->cbExtra->isHidden(), kind != Filter::FIR);
    page->resize(260, 480);
    page->show();
    formkittest::SaveScreenshot(*page, name);
  }
}
