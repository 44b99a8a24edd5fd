// A discontinuous EDF+ opened through File > "EEG Mode Open", the viewer's
// defaults on: each stretch reads the clock it was recorded at on the status
// line as the pages are turned with the arrow keys, the navigator shows the
// pauses between the stretches, and the Events Manager reads every
// annotation at its time. The real file of another program's test data
// (records dated 0, 2, 4-9, 12, 15 and 19 s from 12:44:02) and one made here
// (GappedEdfPlus: records of 0, 1, 3, 4 and 7 s from 23:59:58 on New Year's
// Eve, annotations in a record after a gap, in a pause and past the data's
// length).
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "formats_edf/edf_fixture.h"
#include "formkit/events/eventsearchform.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "viewers/raw/navigator.h"
#include "viewers/raw/tracceeeg.h"
#include "widgets/widgetextras/commands.h"
#include "workbench_fixture.h"

namespace {

struct Case {
  std::string path;
  int seconds;                 // Right arrow presses, a second each
  std::string clock;           // the status line's start then
  std::vector<double> pauses;  // a second inside each pause, from the start
  // The Events Manager's rows: label, time from the start, time of day.
  std::map<std::string, std::pair<std::string, std::string>> events;
};

TEST(Discontinuous, StretchesReadTheirClocksAndPausesShowInEveryView) {
  const std::string shared = rawtest::SharedFile("edf/edfPlusD.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const Case cases[] = {
      // Sample 1000 lies in the record of 7 s.
      {shared,
       5,
       "10/12/2009, 12:44:09.000",
       {1.5, 3.5, 11, 14, 17.5},
       {{"RECORD START", {"00:00:00.000", "12:44:02.000"}}}},
      {edftest::WriteTemp("gaps.edf", edftest::MakeFile(edftest::GappedEdfPlus())),
       2,
       "1/1/2026, 00:00:01.000",
       {2.5, 6},
       {{"Early", {"00:00:01.500", "23:59:59.500"}},
        {"AfterGap", {"00:00:03.250", "00:00:01.250"}},
        {"InPause", {"00:00:05.500", "00:00:03.500"}},
        {"Late", {"00:00:07.500", "00:00:05.500"}}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.path);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    ASSERT_TRUE(wb.Open(c.path));
    auto* window = rawtest::Find<TracceEEG>();
    ASSERT_NE(window, nullptr);
    GW().m_pCurrentChild = window;
    window->window()->activateWindow();
    QApplication::setActiveWindow(window->window());
    window->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), window);
    for (int i = 0; i < c.seconds; ++i) qextest::PressAtFocus(Qt::Key_Right);
    EXPECT_EQ(rawtest::StatusLine().rfind(c.clock, 0), 0u) << rawtest::StatusLine();

    // The bar of the recording (of the minute around the page for one as
    // short as these) spans the time line: a pause in the pause's colour, the
    // stretch before it in another.
    Navigator* nav = window->GetNavigator();
    ASSERT_NE(nav, nullptr);
    nav->repaint();
    const QImage image = nav->grab().toImage();
    qextest::SaveShot(image, "navigator-discontinuous-edf");
    NavigatorBar* bar = nav->GetFileBar() ? nav->GetFileBar() : nav->GetTraceBar();
    ASSERT_NE(bar, nullptr);
    XTime const* start = window->GetRecording()->GetTIT()->GetStartRecTime();
    const unsigned rate = window->GetRecording()->GetTIT()->GetMemDataSR();
    auto colourAt = [&](double seconds) {
      std::unique_ptr<XTime> t(start->Clone());
      t->OffsetBySamples(static_cast<int>(seconds * rate), rate);
      return QColor(image.pixel(bar->XOf(t.get()), bar->GetArea().center().y()));
    };
    const QColor recorded = colourAt(0.5);
    for (double s : c.pauses) {
      EXPECT_EQ(colourAt(s), QColor(Qt::white)) << "no pause at " << s << " s";
      EXPECT_NE(colourAt(s), recorded) << s;
    }

    // The Events Manager, from the start and by the time of day.
    std::map<std::string, std::pair<std::string, std::string>> rows;
    bool shown = false;
    {
      qextest::InteractiveScope interactive;
      qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
        shown = true;
        auto text = [&](int r, int col) {
          return form->m_Model->data(form->m_Model->index(r, col), Qt::DisplayRole).toString().toStdString();
        };
        form->rbFromStart->click();
        for (int r = 0; r < form->m_Model->rowCount(); ++r) rows[text(r, 1)].first = text(r, 3);
        form->rbTimeOfDay->click();
        for (int r = 0; r < form->m_Model->rowCount(); ++r) rows[text(r, 1)].second = text(r, 3);
        form->reject();
      });
      QMenu* menu = window->GetChildMenu();
      Q_EMIT menu->aboutToShow();
      QAction* item = widgetextras::FindCommand(menu->actions(), TracceEEG::CM_EVENTS_MANAGER);
      ASSERT_NE(item, nullptr);
      item->trigger();
      QApplication::processEvents();
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(rows, c.events);
    wb.client()->CmFileClose();
  }
}

}  // namespace
