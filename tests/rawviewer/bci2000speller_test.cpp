// A P300 speller recording opened in the recording viewer through the
// workbench: the BCI2000 input form takes the sensor list and the encoder
// the user's profile names, and the recording shows its stimulus, sequence
// and symbol events.
#include <QApplication>
#include <algorithm>
#include <list>
#include <string>

#include "plotpanes/traccebase.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/user.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "workbench_fixture.h"

namespace {

TEST(WorkbenchBci2000Speller, OpensWithTheProfilesEncoderAndShowsItsSymbols) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  UserType* user = GW().GetUser();
  ASSERT_NE(user, nullptr);
  const std::string data = qextest::TestDataDir() + "bci2000/";
  user->PutString("TBCI2KInputForm", "odSensorList", (data + "speller_sensors.txt").c_str());
  user->PutString("TBCI2KInputForm", "odEncoding", (data + "speller.xml").c_str());
  ASSERT_TRUE(wb.Open(data + "speller.dat"));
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

}  // namespace
