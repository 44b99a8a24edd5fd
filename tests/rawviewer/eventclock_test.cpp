// The events of one recording read on one clock, whichever tool made them or
// file held them, and the Events Calculator refuses what cannot fit the
// recording and runs long operations with a progress window: an EDF+ of two
// EEG channels whose header starts at 23:59:50 and whose first record starts
// half a second later (23:59:50.500), so that its clock runs past midnight
// after 9.5 s. Annotations "Ann" at 2 s and "Late" at 12 s from the first
// sample; Fp1 jumps to 300 uV for a tenth of a second at 5 s. Opened through
// File > "EEG Mode Open", the viewer's default processors on.
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats_edf/edf_fixture.h"
#include "formkit/events/eventcalcform.h"
#include "formkit/events/eventsearchform.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/raw/tracceeeg.h"
#include "viewers/shared/inserters/inserterforms.h"
#include "viewers/shared/sidebar/formlistenerevents.h"
#include "widgets/widgetextras/commands.h"
#include "workbench_fixture.h"

namespace {

constexpr int kRate = 256;
constexpr long long kStartMs = (23 * 3600 + 59 * 60 + 50) * 1000LL + 500;

// The EDF+ of the file's comment, `records` seconds long.
std::string MidnightEdfPlus(long long records) {
  edftest::FileSpec spec;
  spec.reserved = "EDF+C";
  spec.date = "31.12.25";
  spec.time = "23.59.50";
  spec.recording = "Startdate 31-DEC-2025 X X X";
  spec.records = records;
  spec.signals = {edftest::SignalSpec{"Fp1", "uV", "-3276.8", "3276.7", "-32768", "32767", kRate, ""},
                  edftest::SignalSpec{"Fp2", "uV", "-3276.8", "3276.7", "-32768", "32767", kRate, ""},
                  edftest::SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 60, ""}};
  spec.value = [](int s, long long r, long long i) -> long long {
    return s == 0 && r == 5 && i < 26 ? 3000 : 0;
  };
  // Every record's time-keeping TAL; onsets count from the header's time.
  for (long long r = 0; r < records; ++r) {
    std::string block = "+" + std::to_string(r) + ".5\x14\x14";
    block += '\0';
    if (r == 0) block += std::string("+2.5\x14") + "Ann\x14" + '\0';
    if (r == 1) block += std::string("+12.5\x14") + "Late\x14" + '\0';
    spec.text[{2, r}] = block;
  }
  return edftest::WriteTemp("midnight.edf", edftest::MakeFile(spec));
}

// "hh:mm:ss.mmm" in milliseconds (-1 for another text).
long long Ms(std::string const& t) {
  int h = 0, m = 0, s = 0, ms = 0;
  if (t.size() != 12 || std::sscanf(t.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms) != 4) return -1;
  return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

// The time of day `ms` after the recording's start.
std::string ClockAfterStart(long long ms) {
  const long long t = (kStartMs + ms) % 86400000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", t / 3600000, t / 60000 % 60, t / 1000 % 60,
                t % 1000);
  return text;
}

class MidnightRecording : public ::testing::Test {
 protected:
  void Open(long long records) {
    path = MidnightEdfPlus(records);
    ASSERT_TRUE(wb.Open(path));
    for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd(); ++it)
      if (auto* w = dynamic_cast<TracceEEG*>(*it)) window = w;
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetRecording(), nullptr);
    GW().m_pCurrentChild = window;
    QApplication::processEvents();
  }
  void TearDown() override {
    if (wb.client()) wb.client()->CmFileClose();
  }
  EventsManager& events() const { return *window->GetRecording()->GetEvMgr(); }
  QAction* Item(int id) const {
    QMenu* menu = window->GetChildMenu();
    Q_EMIT menu->aboutToShow();
    return widgetextras::FindCommand(menu->actions(), id);
  }
  static QTreeWidgetItem* Row(QTreeWidget* list, QString const& label) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(0) == label) return list->topLevelItem(i);
    return nullptr;
  }
  // The calculator, answered by `drive`, through the trace window's menu.
  void Calculator(std::function<void(TInserterEventCalculatorForm*)> drive) {
    qextest::InteractiveScope interactive;
    bool shown = false;
    qextest::AnswerNextModal<TInserterEventCalculatorForm>([&](TInserterEventCalculatorForm* form) {
      shown = true;
      drive(form);
      if (form->isVisible()) form->BitBtn1->click();
    });
    Item(TracceEEG::CM_EVENTS_CALCULATOR)->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(shown);
  }

  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  std::string path;
  TracceEEG* window = nullptr;
};

using OneClock = MidnightRecording;
using CalculatorLimits = MidnightRecording;

TEST_F(OneClock, AnnotationsCalculatedAndInsertedEventsReadOnTheRecordingsClock) {
  Open(20);
  EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
  ASSERT_EQ(Ms(ClockText(trace->GetStartRecTime(), trace->GetStartRecTime(), XTime::dtTimeMs)), kStartMs);

  // The calculator: every "Ann" one second later, as "Shifted"; its preview
  // reads the same offset on either clock.
  std::string relative, absolute;
  Calculator([&](TInserterEventCalculatorForm* form) {
    form->pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pSp2Sp);
    ASSERT_NE(Row(form->lvSpot2Spot, "Ann"), nullptr);
    Row(form->lvSpot2Spot, "Ann")->setSelected(true);
    form->rbSp2SpShift->click();
    form->udSp2SpShiftSamples->setValue(kRate);
    form->rbCreateNewType->click();
    form->ebNewTypeName->setText("Shifted");
    form->BitBtnCreate->click();
    ASSERT_EQ(form->lvTemporary->topLevelItemCount(), 1);
    form->rbPreviewRelative->click();
    relative = form->lvTemporary->topLevelItem(0)->text(1).toStdString();
    form->rbPreviewAbsolute->click();
    absolute = form->lvTemporary->topLevelItem(0)->text(1).toStdString();
  });
  EXPECT_EQ(relative, "00:00:03.000");
  EXPECT_EQ(absolute, ClockAfterStart(3000));

  // The threshold inserter on Fp1: the jump at 5 s.
  {
    qextest::InteractiveScope interactive;
    qextest::AnswerNextModal<TInserterThresholdForm>([&](TInserterThresholdForm* form) {
      for (int i = 0; i < form->lbChannels->count(); ++i)
        form->lbChannels->item(i)->setSelected(form->lbChannels->item(i)->text().startsWith("Fp1"));
      form->cbSpot->setEditText("Jump");
      form->BitBtnFind->click();
      EXPECT_GE(form->lvEvents->topLevelItemCount(), 1);
      if (form->lvEvents->topLevelItemCount() > 0) {
        // The proposal's time reads on the recording's clock too.
        const std::string proposed = form->lvEvents->topLevelItem(0)->text(2).toStdString();
        EXPECT_GE(Ms(proposed), Ms(ClockAfterStart(4900))) << proposed;
        EXPECT_LE(Ms(proposed), Ms(ClockAfterStart(5200))) << proposed;
      }
      form->BitBtnSaveAndClose->click();
      if (form->isVisible()) form->reject();
    });
    Item(TracceEEG::CM_INSERT_THRESHOLD)->trigger();
    QApplication::processEvents();
  }

  // The Events Manager: in both modes every event reads start + offset,
  // and sorted by "From" they stand in time order past midnight.
  qextest::InteractiveScope interactive;
  std::vector<std::string> labels;
  bool managed = false;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    managed = true;
    auto text = [&](int r, int c) {
      return form->m_Model->data(form->m_Model->index(r, c), Qt::DisplayRole).toString().toStdString();
    };
    form->rbFromStart->click();
    std::map<std::string, long long> offsets;
    for (int r = 0; r < form->m_Model->rowCount(); ++r) offsets[text(r, 1)] = Ms(text(r, 3));
    EXPECT_EQ(offsets["Ann"], 2000);
    EXPECT_EQ(offsets["Late"], 12000);
    EXPECT_EQ(offsets["Shifted"], 3000);
    EXPECT_EQ(offsets.count("Jump"), 1u);
    form->rbTimeOfDay->click();
    QHeaderView* header = form->lvEvents->horizontalHeader();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(3) + header->sectionSize(3) / 2, header->height() / 2));
    QApplication::processEvents();
    for (int r = 0; r < form->m_Model->rowCount(); ++r) {
      labels.push_back(text(r, 1));
      EXPECT_EQ(text(r, 3), ClockAfterStart(offsets[text(r, 1)])) << text(r, 1);
      EXPECT_EQ(text(r, 5), text(r, 3)) << "a spot ends where it begins";
    }
    qextest::SaveShot(form, "events-manager-one-clock");
    form->reject();
  });
  Item(TracceEEG::CM_EVENTS_MANAGER)->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(managed);
  EXPECT_EQ(labels, (std::vector<std::string>{"Ann", "Shifted", "Jump", "Late"}));
}

// The Pattern page's "Ann" then "Late", kept with OK in a new type of the
// page's class (Spot): the event runs from the first event's begin to the
// last one's end, and every view reads that end: the preview, the side bar's
// instance list and the Events Manager, whose length and "Sec." count it.
TEST_F(OneClock, APatternOfSpotsShowsItsOwnEndInEveryView) {
  Open(20);
  QString previewEnd;
  Calculator([&](TInserterEventCalculatorForm* form) {
    form->pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pPattern);
    for (char const* label : {"Ann", "Late"}) Row(form->lvPatAvailList, label)->setSelected(true);
    form->BitBtnPatAddToPool->click();
    for (char const* label : {"Ann", "Late"}) {
      form->lvPatPool->clearSelection();
      Row(form->lvPatPool, label)->setSelected(true);
      form->BitBtnPatAddToSeq->click();
    }
    form->udPatMaxDuration->setValue(20000);
    form->rbCreateNewType->click();
    form->ebNewTypeName->setText("Trial");
    form->BitBtnCreate->click();
    ASSERT_EQ(form->lvTemporary->topLevelItemCount(), 1);
    form->rbPreviewAbsolute->click();
    previewEnd = form->lvTemporary->topLevelItem(0)->text(2);
  });
  EXPECT_EQ(previewEnd.toStdString(), ClockAfterStart(12000));
  XEventType const* trial = events().GetEventType("Trial", Event::Class::Spot, 0);
  ASSERT_NE(trial, nullptr);

  TFormListenerEvents* side = window->GetEventsPage();
  ASSERT_NE(side, nullptr);
  QAbstractItemModel* instances = side->lvEventInstance->model();
  int shown = 0;
  for (int r = 0; r < instances->rowCount(); ++r) {
    if (instances->index(r, 0).data().toString() != "Trial") continue;
    ++shown;
    EXPECT_EQ(instances->index(r, 1).data().toString().toStdString(), ClockAfterStart(2000));
    EXPECT_EQ(instances->index(r, 2).data().toString().toStdString(), ClockAfterStart(12000));
  }
  EXPECT_EQ(shown, 1);
  qextest::SaveShot(window, "trace-pattern-of-spots");
  qextest::SaveShot(side, "sidebar-pattern-of-spots");

  qextest::InteractiveScope interactive;
  bool managed = false;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    managed = true;
    auto text = [&](int r, int c) { return form->m_Model->index(r, c).data().toString().toStdString(); };
    form->rbTimeOfDay->click();
    int rows = 0;
    for (int r = 0; r < form->m_Model->rowCount(); ++r) {
      if (text(r, 1) != "Trial") continue;
      ++rows;
      EXPECT_EQ(text(r, 3), ClockAfterStart(2000));
      EXPECT_EQ(Ms(text(r, 4)), 10000) << text(r, 4);
      EXPECT_EQ(text(r, 5), ClockAfterStart(12000));
    }
    EXPECT_EQ(rows, 1);
    QTreeWidgetItem* type = Row(form->lvEventTypes, "Trial");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->text(3), "10");
    qextest::SaveShot(form, "events-manager-pattern-of-spots");
    form->reject();
  });
  Item(TracceEEG::CM_EVENTS_MANAGER)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(managed);
}

TEST_F(CalculatorLimits, WhatCannotFitTheRecordingIsRefusedInWords) {
  Open(20);  // 5120 samples
  const auto types = events().GetNumTypes();
  std::string preview;
  Calculator([&](TInserterEventCalculatorForm* form) {
    // A million random spots on 5120 samples.
    form->pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pRandom);
    form->rbRndTrace->click();
    form->udRndCount->setValue(1000000);
    form->rbCreateNewType->click();
    form->ebNewTypeName->setText("Random");
    form->BitBtnCreate->click();
    EXPECT_EQ(form->lvTemporary->topLevelItemCount(), 0);

    // A pulse train of step 1 for 99999999 samples from "Ann".
    form->pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pSp2Sp);
    Row(form->lvSpot2Spot, "Ann")->setSelected(true);
    form->rbSp2SpTrain->click();
    form->udSp2SpTrainStep->setValue(1);
    form->udSp2SpTrainDuration->setValue(99999999);
    form->rbCreateNewType->click();
    form->ebNewTypeName->setText("Pulses");
    form->BitBtnCreate->click();
    EXPECT_EQ(form->lvTemporary->topLevelItemCount(), 0);

    // What fits is made: a train to the end of the recording.
    form->udSp2SpTrainStep->setValue(256);
    form->udSp2SpTrainDuration->setValue(5120);
    form->BitBtnCreate->click();
    preview = form->lePreviewCount->text().toStdString();
    form->BitBtnAddTmp->click();

    // Each train fits, but 200 of them together, of step 1 for 5000 samples,
    // would make about half a million pulses on 5120 samples.
    form->pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pRandom);
    form->udRndCount->setValue(200);
    form->rbCreateNewType->click();
    form->ebNewTypeName->setText("Many");
    form->BitBtnCreate->click();
    form->BitBtnAddTmp->click();
    form->pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pSp2Sp);
    form->lvSpot2Spot->clearSelection();
    ASSERT_NE(Row(form->lvSpot2Spot, "Many"), nullptr);
    Row(form->lvSpot2Spot, "Many")->setSelected(true);
    form->udSp2SpTrainStep->setValue(1);
    form->udSp2SpTrainDuration->setValue(5000);
    form->rbCreateNewType->click();
    form->ebNewTypeName->setText("Dense");
    form->BitBtnCreate->click();
    EXPECT_EQ(form->lvTemporary->topLevelItemCount(), 0);
    // The read-outs of the pulse train and of the packets show whole.
    form->udSp2SpTrainStep->setValue(3);
    QApplication::processEvents();
    for (QLineEdit* e : {form->ebSp2SpTrainStepMS, form->ebSp2SpTrainStepHz})
      EXPECT_GE(e->contentsRect().width() - 6, e->fontMetrics().horizontalAdvance(e->text()))
          << e->text().toStdString();
    EXPECT_EQ(form->ebSp2SpTrainStepMS->text().toStdString(), "11.719");
    qextest::SaveShot(form, "calculator-pulse-train");
    form->pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pTrain);
    form->udSmartPulseMinRate->setValue(3);
    QApplication::processEvents();
    for (QLineEdit* e : {form->ebSmartPulseMinRateMS, form->ebSmartPulseMaxRateMS})
      EXPECT_GE(e->contentsRect().width() - 6, e->fontMetrics().horizontalAdvance(e->text()))
          << e->text().toStdString();
    qextest::SaveShot(form, "calculator-train-analyzer");
    form->BitBtn2->click();
  });
  EXPECT_TRUE(boxes.Saw("Random Spots: 1000000 spots cannot fit in the recording, which has 5120 samples"));
  EXPECT_TRUE(
      boxes.Saw("Pulse Train Generation: a duration of 99999999 samples runs past the end of the "
                "recording, which has 5120 samples"));
  EXPECT_TRUE(
      boxes.Saw(" pulses cannot fit in the recording, which has 5120 samples: at most one pulse a sample"));
  // "Ann" lies at 2 s: pulses every second from it while they lie inside.
  EXPECT_EQ(preview, "19");
  EXPECT_EQ(events().GetNumTypes(), types + 2) << "no type is made for what was refused";
}

TEST_F(CalculatorLimits, LongRunsShowProgressAndCancelLeavesNothing) {
  Open(100);  // 25600 samples
  const auto types = events().GetNumTypes();
  const auto before = events().GetNumEvents();
  std::optional<int> cancelledRows, fullRows;
  QString title;
  Calculator([&](TInserterEventCalculatorForm* form) {
    form->pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pRandom);
    form->rbRndTrace->click();
    form->udRndCount->setValue(25000);
    form->rbCreateNewType->click();
    form->ebNewTypeName->setText("Random");
    // The progress window's Cancel, pressed as soon as it shows.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) {
          title = p->windowTitle();
          for (QPushButton* b : p->findChildren<QPushButton*>())
            if (b->text().remove('&') == "Cancel") b->click();
        }
    });
    form->BitBtnCreate->click();
    cancelledRows = form->lvTemporary->topLevelItemCount();
    form->BitBtnCreate->click();
    fullRows = form->lvTemporary->topLevelItemCount();
    EXPECT_EQ(form->lePreviewCount->text().toStdString(), "25000");
    form->rbPreviewAbsolute->click();
    QApplication::processEvents();
    qextest::SaveShot(form, "calculator-preview-count");
    // The preview's columns and its count show whole, without scrolling.
    QHeaderView* header = form->lvTemporary->header();
    for (int c = 0; c < header->count(); ++c) {
      EXPECT_GE(header->sectionSize(c),
                static_cast<QAbstractItemView*>(form->lvTemporary)->sizeHintForColumn(c))
          << c;
      EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c),
                form->lvTemporary->viewport()->width())
          << form->lvTemporary->headerItem()->text(c).toStdString() << " is cut";
    }
    QLineEdit* count = form->lePreviewCount;
    EXPECT_GE(count->contentsRect().width() - 8, count->fontMetrics().horizontalAdvance(count->text()))
        << "the count box is " << count->width() << " wide";
    form->BitBtn2->click();
  });
  EXPECT_EQ(title.toStdString(), "Random Spots");
  EXPECT_EQ(cancelledRows, 0) << "a cancelled run makes nothing";
  EXPECT_EQ(fullRows, 25000);
  EXPECT_EQ(events().GetNumEvents(), before);
  EXPECT_LE(events().GetNumTypes(), types + 1);
}

}  // namespace
