// BCI2000 recordings opened in the recording viewer through the workbench: a
// P300 speller run, whose input form takes the sensor list and the encoder
// the user's profile names and which shows its stimulus, sequence and symbol
// events, and a cursor run's trials on the Events page.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formats_bci2000/speller_fixture.h"
#include "formkit/events/inserterbciform.h"
#include "formkit/montages/chninfo.h"
#include "plotpanes/traccebase.h"
#include "support/bci2000_open.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/user.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/raw/tracceeeg.h"
#include "viewers/shared/sidebar/formlistenerchn.h"
#include "viewers/shared/sidebar/formlistenerevents.h"
#include "widgets/widgetextras/commands.h"
#include "workbench_fixture.h"

namespace {

// The speller recording through File > "EEG Mode Open", the input form's
// sensor list and encoder taken from the user's profile as a user left them.
bool OpenSpeller(rawtest::Workbench& wb) {
  UserType* user = GW().GetUser();
  if (!user) return false;
  const std::string data = qextest::TestDataDir() + "bci2000/";
  user->PutString("TBCI2KInputForm", "odSensorList", (data + "speller_sensors.txt").c_str());
  user->PutString("TBCI2KInputForm", "odEncoding", (data + "speller.xml").c_str());
  return wb.Open(data + "speller.dat");
}

TEST(WorkbenchBci2000Speller, OpensWithTheProfilesEncoderAndShowsItsSymbols) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(OpenSpeller(wb));
  ASSERT_TRUE(GW().m_bDataOpen);
  auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  EEGFileInfoType* rec = window->GetRecording();
  ASSERT_NE(rec, nullptr);
  std::list<SensorType const*> sensors;
  rec->GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  ASSERT_FALSE(sensors.empty());
  EXPECT_EQ(sensors.front()->GetName(), "Fz");
  // The symbols the three sequences spell.
  std::string spelled;
  EventsManager* events = rec->GetEvMgr();
  std::list<XSingleEvent*> states;
  events->GetEventsOfClass(states, Event::Class::State, 0);
  for (XSingleEvent const* e : states)
    if (std::string(e->GetName()).size() == 1) spelled += e->GetName();
  EXPECT_EQ(spelled, "BCI");
  EXPECT_NE(events->GetEventType("StimulusCode_07", Event::Class::Spot, 0), nullptr);
  EXPECT_FALSE(boxes.Saw("Error") || boxes.Saw("could not"));
  QApplication::processEvents();
  qextest::SaveShot(wb.frame(), "workbench-bci2000-speller");
  wb.client()->CmFileClose();
}

// Targets and standards from the state changes neo reads: every flash of a
// sequence, from its first sample (where its first flash is) up to the first
// sample of the phase after it.
std::pair<size_t, size_t> NeoFlashes() {
  std::ifstream in(qextest::TestDataDir() + "bci2000/neo_speller_reference.txt");
  std::string line, name, list;
  std::vector<std::pair<long long, int>> codes, phases;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    int first = 0;
    f >> name >> first >> list;
    if (name != "StimulusCode" && name != "PhaseInSequence") continue;
    auto& into = name == "StimulusCode" ? codes : phases;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');)
      into.push_back(
          {std::stoll(item.substr(0, item.find(':'))), std::stoi(item.substr(item.find(':') + 1))});
  }
  // B, C and I: their rows flash at codes 1-6, their columns at 7-12.
  const std::vector<std::set<int>> letters = {{1, 8}, {1, 9}, {2, 9}};
  size_t targets = 0, standards = 0, sequence = 0;
  for (size_t k = 0; k + 1 < phases.size() && sequence < letters.size(); ++k) {
    if (phases[k].second != 2) continue;
    const long long begin = phases[k].first, end = phases[k + 1].first;
    for (auto const& [at, code] : codes)
      if (code != 0 && at >= begin && at < end) ++(letters[sequence].count(code) ? targets : standards);
    ++sequence;
  }
  return {targets, standards};
}

// The trace window's "Event Inserter for BCI..." with the speller's encoder
// loaded through "Load...": every flash of every sequence counts, the first
// one too, and "Close inserting detected events" adds them all.
TEST(WorkbenchBci2000Speller, BciInserterCountsEveryFlashOfEverySequence) {
  const auto [targets, standards] = NeoFlashes();
  // Three letters, twelve groups flashed twice a sequence, two of them the
  // letter's row and column.
  ASSERT_EQ(targets, 3u * 2 * 2);
  ASSERT_EQ(standards, 3u * 10 * 2);

  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(OpenSpeller(wb));
  const std::string data = qextest::TestDataDir() + "bci2000/";
  auto* window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  EventsManager* events = window->GetRecording()->GetEvMgr();
  QMenu* menu = window->GetChildMenu();
  ASSERT_NE(menu, nullptr);
  Q_EMIT menu->aboutToShow();
  QAction* item = widgetextras::FindCommand(menu->actions(), TracceEEG::CM_INSERT_BCI);
  ASSERT_NE(item, nullptr);

  QString shownTargets, shownStandards;
  {
    qextest::InteractiveScope interactive;
    qextest::AnswerLater<TInserterBCIForm>(
        [&](TInserterBCIForm* form) {
          qextest::AnswerLater<QFileDialog>(
              [&](QFileDialog* dialog) {
                // Typed into the name box, as a user may: the dialog's
                // listing of the folder need not have come in yet.
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(name, nullptr);
                name->setText(QFileInfo(QString::fromStdString(data + "speller.xml")).absoluteFilePath());
                static_cast<QDialog*>(dialog)->accept();
              },
              500);
          form->BitBtnEncoderLoad->click();
          shownTargets = form->ebTargetCount->text();
          shownStandards = form->ebNonTargetCount->text();
          qextest::SaveShot(form, "workbench-bci-events-inserter");
          form->BitBtnSaveAndClose->click();
        },
        500);
    item->trigger();
    QApplication::processEvents();
  }
  EXPECT_EQ(shownTargets.toULongLong(), targets);
  EXPECT_EQ(shownStandards.toULongLong(), standards);
  XEventType* target = events->GetEventType("Target", Event::Class::Spot, 0);
  XEventType* standard = events->GetEventType("Standard", Event::Class::Spot, 0);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(events->GetNumEventOfType(target, nullptr), targets);
  EXPECT_EQ(events->GetNumEventOfType(standard, nullptr), standards);
  wb.client()->CmFileClose();
}

// EEG Traces > Trace Settings... on the P3 speller recording opened through
// File > "EEG Mode Open" and its questions: every row names its sensitivity
// in its channel's unit as the side bar's Channels page does (microvolts for
// the signals, bare numbers for the states, which hold codes), and the
// sensitivity box offers the steps in the unit of the row clicked, so that
// an entry chosen there reads the same in the row.
TEST(WorkbenchBci2000Speller, TraceSettingsNameTheStepsInTheChannelsUnit) {
  const std::string path = rawtest::SharedFile("bci2000/P3SpellerS001R01.dat");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  rawtest::OpenThroughDialog(wb.OpenItem(), path, "", [] { qextest::AnswerBci2000Questions(""); });
  auto* window = rawtest::Find<TracceEEG>();
  ASSERT_NE(window, nullptr);
  TFormListenerChn* page = window->GetChnPage();
  ASSERT_NE(page, nullptr);
  std::map<QString, QString> sideBar;
  for (int i = 0; i < page->lvChannels->topLevelItemCount(); ++i)
    sideBar[page->lvChannels->topLevelItem(i)->text(0)] = page->lvChannels->topLevelItem(i)->text(2);
  const QRegularExpression volts(QStringLiteral("^[0-9.]+ [nµm]V/mm$"));
  const QRegularExpression codes(QStringLiteral("^[0-9.e+]+/mm$"));
  QAction* item = widgetextras::FindCommand(wb.frame()->GetMenu(), TracceEEG::CM_TRX_EEG_TRACE_INFO);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text().remove('&'), "Trace Settings...");

  bool shown = false;
  qextest::InteractiveScope interactive;
  qextest::AnswerLater<ChnInfoDlg>([&](ChnInfoDlg* dialog) {
    shown = true;
    QTreeWidget* list = dialog->List();
    QComboBox* sens = dialog->Combo(ChnInfoDlg::IDC_SENS);
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(sideBar.size()));
    QTreeWidgetItem *signal = nullptr, *state = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = list->topLevelItem(i);
      EXPECT_EQ(row->text(2).toStdString(), sideBar[row->text(0)].toStdString())
          << row->text(0).toStdString();
      if (row->text(0) == "Ch0-RF") signal = row;
      if (row->text(0) == "StimulusCode-RF") state = row;
    }
    ASSERT_TRUE(signal && state);
    auto click = [list](QTreeWidgetItem* row) {
      list->scrollToItem(row);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
      QApplication::processEvents();
    };
    struct Case {
      QTreeWidgetItem* row;
      QRegularExpression const& unit;
    };
    for (Case const& c : {Case{signal, volts}, Case{state, codes}}) {
      SCOPED_TRACE(c.row->text(0).toStdString());
      EXPECT_TRUE(c.unit.match(c.row->text(2)).hasMatch()) << c.row->text(2).toStdString();
      click(c.row);
      EXPECT_EQ(sens->currentText().toStdString(), c.row->text(2).toStdString());
      for (int i = 0; i < sens->count(); ++i)
        EXPECT_TRUE(c.unit.match(sens->itemText(i)).hasMatch()) << sens->itemText(i).toStdString();
    }
    // The next step down, chosen from the box's list with the keyboard.
    const QString before = state->text(2);
    sens->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), sens);
    qextest::PressAtFocus(Qt::Key_F4);
    qextest::PressAtFocus(Qt::Key_Down);
    qextest::PressAtFocus(Qt::Key_Return);
    EXPECT_NE(state->text(2).toStdString(), before.toStdString());
    EXPECT_EQ(state->text(2).toStdString(), sens->currentText().toStdString());
    EXPECT_TRUE(codes.match(state->text(2)).hasMatch()) << state->text(2).toStdString();
    // A signal and a state chosen together: the steps are no voltage of both,
    // only so many of each one's unit a millimetre.
    list->scrollToItem(signal);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(signal).center());
    QApplication::processEvents();
    ASSERT_TRUE(signal->isSelected() && state->isSelected());
    for (int i = 0; i < sens->count(); ++i)
      EXPECT_TRUE(codes.match(sens->itemText(i)).hasMatch()) << sens->itemText(i).toStdString();
    dialog->reject();
  });
  rawtest::ChooseFromMenu(wb, item);
  EXPECT_TRUE(shown);
  // The question of the screen's resolution comes with any interactive start.
  for (auto const& box : boxes.boxes)
    if (box.text.find("A resolution of at least") == std::string::npos) ADD_FAILURE() << box.text;
  wb.client()->CmFileClose();
}

}  // namespace

// A cursor run that stops during its last trial, opened through File > "EEG
// Mode Open", the file dialog and the input form's questions answered as a
// user without a sensor list or encoder answers them: the Events page counts
// the last cue and its feedback period, still on at the last sample, as it
// counts the others.
TEST(WorkbenchBci2000Cursor, EventsPageCountsTheTrialTheRecordingStopsIn) {
  spellertest::Recording run;
  run.states = {{"Running", 1}, {"TargetCode", 2}, {"Feedback", 1}};
  auto hold = [&run](int samples, int target, int feedback) {
    for (int i = 0; i < samples; ++i) run.samples.push_back({1, target, feedback});
  };
  hold(20, 0, 0);  // rest
  hold(10, 1, 0);  // cue
  hold(30, 1, 1);  // feedback
  hold(20, 0, 0);
  hold(10, 2, 0);
  hold(30, 2, 1);  // on at the last sample
  const std::string path = qextest::MakeTempDir("bcicursor") + "/cursor.dat";
  qextest::WriteFile(path, spellertest::Dat(run));

  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  rawtest::OpenThroughDialog(wb.OpenItem(), path, "", [] { qextest::AnswerBci2000Questions(""); });
  auto* window = rawtest::Find<TracceEEG>();
  ASSERT_NE(window, nullptr);
  if (!window->GetSideBar()) window->CreateSideBar();
  QApplication::processEvents();
  TFormListenerEvents* page = window->GetEventsPage();
  ASSERT_NE(page, nullptr);
  std::map<std::string, std::string> counts;
  for (int i = 0; i < page->lvEventType->topLevelItemCount(); ++i) {
    QTreeWidgetItem const* row = page->lvEventType->topLevelItem(i);
    counts[row->text(0).toStdString()] = (row->text(1) + "/" + row->text(2)).toStdString();
  }
  EXPECT_EQ(counts, (std::map<std::string, std::string>{{"TargetCode_00", "State/2"},
                                                        {"TargetCode_01", "State/1"},
                                                        {"TargetCode_02", "State/1"},
                                                        {"Feedback_00", "State/2"},
                                                        {"Feedback_01", "State/2"}}));
  // The last cue lasts to the recording's end.
  EventsManager* events = window->GetRecording()->GetEvMgr();
  XEventType* last = events->GetEventType("TargetCode_02", Event::Class::State, 0);
  ASSERT_NE(last, nullptr);
  std::list<XSingleEvent*> cues;
  events->GetEventsOfType(cues, last, true);
  ASSERT_EQ(cues.size(), 1u);
  const unsigned rate = events->GetEventsSR();
  XTime const* origin = window->GetRecording()->GetTIT()->GetStartRecTime();
  EXPECT_EQ(cues.front()->GetBeginTime()->GetSamplesFrom(origin, rate), 80);
  EXPECT_EQ(cues.front()->GetEndTime()->GetSamplesFrom(origin, rate), 120);
  EXPECT_FALSE(boxes.Saw("Error") || boxes.Saw("could not") || boxes.Saw("damaged"));
  wb.client()->CmFileClose();
}

// A BCI2000 run dates its data by the parameter StorageTime, in either form
// the versions write it: the status line reads the run's date and clock at
// its first page, not 00:00:00 with no date.
TEST(WorkbenchBci2000Speller, TheStatusLineReadsTheRunsStorageTime) {
  struct Case {
    char const* file;
    char const* start;
  } const cases[] = {{"bci2000/P3SpellerS001R01.dat", "3/7/2012, 16:13:21.000"},
                     {"bci2000/TestData.dat", "12/4/2006, 13:17:29.000"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = rawtest::SharedFile(c.file);
    QEX_SKIP_OR_FAIL_WITHOUT(path);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    rawtest::OpenThroughDialog(wb.OpenItem(), path, "", [] { qextest::AnswerBci2000Questions(""); });
    ASSERT_NE(rawtest::Find<TracceEEG>(), nullptr);
    EXPECT_EQ(rawtest::StatusLine().rfind(c.start, 0), 0u) << rawtest::StatusLine();
    wb.client()->CmFileClose();
  }
}
