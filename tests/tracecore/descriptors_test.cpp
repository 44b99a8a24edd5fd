/*
 * Checks the plain value classes that describe drivers, viewers and patients, and the builders
 * that make a recording's parts. The descriptors are filled through setters and then copied, so
 * the copies are compared member by member, derived texts included. The builder tests hand each
 * created object to a unique_ptr and use dynamic_cast to tell an EEG builder's trace information
 * from a plain one's.
 */
#include "tracecore/recording/descriptors.h"

#include <gtest/gtest.h>

#include <memory>

#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/builders.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xmlside.h"
#include "tracecore/sensors.h"

namespace {

std::vector<std::string> Extensions(FileTypeDescr const& d) { return {d.m_setExt.begin(), d.m_setExt.end()}; }

TEST(FileTypeDescr, MadeFromFiveArguments) {
  FileTypeDescr edf("EDF", "EDF", "EuroDataImport.qxd", 0x4003, "");
  EXPECT_STREQ(edf.GetName(), "EDF");
  EXPECT_STREQ(edf.GetDescription(), "EDF") << "an empty description takes the name";
  EXPECT_EQ(edf.m_sDriverFileName, "EuroDataImport.qxd");
  EXPECT_EQ(edf.m_nMode, 0x4003);
  EXPECT_TRUE(edf.m_sVersion.empty());
  // The extension was given as "EDF", so the comparison ignores case but needs the whole
  // extension: "ed" does not match.
  EXPECT_TRUE(edf.IsExtComp("edf"));
  EXPECT_FALSE(edf.IsExtComp("ed"));

  FileTypeDescr empty;
  EXPECT_EQ(empty.m_nMode, 0);
  EXPECT_STREQ(empty.GetFilter(), "");
}

TEST(FileTypeDescr, ExtensionsAreOrderedByteByByte) {
  FileTypeDescr d("X", "a", "x.qxd", 1, "X files");
  d.AddExt("b");
  d.AddExt("a");
  d.AddExt("B");
  d.AddExt("ab");
  d.AddExt("\xC3\xA9");  // bytes above 0x7F sort first as signed values
  EXPECT_EQ(Extensions(d), (std::vector<std::string>{"\xC3\xA9", "B", "a", "ab", "b"}));
  EXPECT_STREQ(d.GetFilter(), "*.\xC3\xA9;*.B;*.a;*.ab;*.b");

  FileTypeDescr two("EDF", "EDF", "e.qxd", 1, "d");
  two.AddExt("REC");
  EXPECT_STREQ(two.GetFilter(), "*.EDF;*.REC");
}

TEST(FileTypeDescr, CopiesCarryEveryMember) {
  FileTypeDescr d("EDF", "EDF", "e.qxd", 3, "European data format");
  // Called for its effect, as the result is dropped: the filter text has to be in m_sFilter before
  // the copy is made.
  d.GetFilter();
  d.m_sVersion = "1.2.3.4";
  FileTypeDescr copy(d);
  EXPECT_EQ(copy.m_sFilter, "*.EDF");
  EXPECT_EQ(copy.m_sVersion, "1.2.3.4");
  FileTypeDescr assigned;
  assigned.Assign(d);
  // Assigning an object to itself must keep the extensions; clearing the set before copying from
  // it would lose them.
  assigned.Assign(assigned);
  EXPECT_EQ(assigned.m_sDescription, "European data format");
  EXPECT_EQ(Extensions(assigned), Extensions(d));

  FileViewerDescr v;
  v.SetName("EEG");
  v.SetDescription("Recordings");
  v.SetMenuOpen("EEG Mode Open");
  v.m_sLibPath = "/opt/qex/EEG64.qxv";
  FileViewerDescr w;
  w.Assign(v);
  EXPECT_STREQ(w.GetName(), "EEG");
  EXPECT_STREQ(w.GetDescription(), "Recordings");
  EXPECT_STREQ(w.GetMenuOpen(), "EEG Mode Open");
  EXPECT_EQ(w.m_sLibPath, "/opt/qex/EEG64.qxv");
}

TEST(PatientRecord, FullNameFollowsTheNamesUntilSetOnItsOwn) {
  PatientRecord p;
  p.SetLastName("Rossi");
  // First and last name are joined with a space even while the first is empty, hence the leading
  // blank.
  EXPECT_STREQ(p.GetFullName(), " Rossi");
  p.SetFirstName("Anna");
  EXPECT_STREQ(p.GetFullName(), "Anna Rossi");
  p.SetFullName("Dr. A. Rossi");
  p.SetPID("P-17");
  p.SetGender("F");
  p.SetBirthDate("02/01/1970");
  EXPECT_STREQ(p.GetFullName(), "Dr. A. Rossi");
  PatientRecord copy;
  copy.Assign(p);
  EXPECT_STREQ(copy.GetPID(), "P-17");
  // Setting one name rebuilds the full name from both parts, so the copied "Dr. A. Rossi" gives
  // way to "Anna Bianchi".
  copy.SetLastName("Bianchi");
  EXPECT_STREQ(copy.GetFullName(), "Anna Bianchi");
  p.Clear();
  for (char const* text :
       {p.GetLastName(), p.GetFirstName(), p.GetFullName(), p.GetBirthDate(), p.GetPID(), p.GetGender()})
    EXPECT_STREQ(text, "");
}

TEST(ObjectsBuilder, SetsTheClassLabelsAndMakesTheParts) {
  // The labels are static and shared by the whole program. One is altered and one removed here, so
  // the checks below pass only if constructing the builder writes them again.
  XEventType::smClassLabel[Event::Class::Spot] = "changed";
  XEventType::smClassLabel.erase(Event::Class::Unknown);
  EEGObjectsBuilder builder;
  EXPECT_EQ(XEventType::smClassLabel[Event::Class::Spot], "Spot");
  EXPECT_EQ(XEventType::smClassLabel[Event::Class::State], "State");
  EXPECT_EQ(XEventType::smClassLabel[Event::Class::Unknown], "Unknown");

  std::unique_ptr<SensorType> sensor(builder.CreateSensor("Cz", 512, 0x20001, true, Sensor::Physical));
  EXPECT_EQ(sensor->GetName(), "Cz");
  EXPECT_EQ(sensor->GetAcqSR(), 512u);
  std::unique_ptr<XEventType> type(
      builder.CreateEventType("Stim", Event::Class::State, Event::BuildMode::Editable, "c"));
  EXPECT_STREQ(type->GetComment(), "c");
  EXPECT_EQ(type->GetClass(), Event::Class::State);
  std::unique_ptr<EventsManager> events(builder.CreateRecInfo());
  EXPECT_EQ(events->GetNumTypes(), 0u);
  std::unique_ptr<TraceInfoType> eegTrace(builder.CreateTraceInfo());
  EXPECT_NE(dynamic_cast<EEGTraceInfoType*>(eegTrace.get()), nullptr);
  std::unique_ptr<ZizoderezHelper> helper(builder.CreateFileHelper(nullptr));
  ASSERT_NE(helper, nullptr);
  EXPECT_STREQ(helper->GetXMLDocRoot().name(), "DOC");

  ObjectsBuilder plain;
  std::unique_ptr<TraceInfoType> trace(plain.CreateTraceInfo());
  // The cast must fail here: a plain builder's trace information lacks the EEG class that EEG code
  // looks for.
  EXPECT_EQ(dynamic_cast<EEGTraceInfoType*>(trace.get()), nullptr);
}

}  // namespace
