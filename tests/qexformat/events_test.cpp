// Events, user montages and spatial filters of the native header.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/qex/spatialfiltermakers.h"
#include "native_fixture.h"
#include "support/test_support.h"
#include "tracecore/spatialfilters.h"
#include "tracecore/spatialfilters/spatialfilter.h"

using namespace qextest;

namespace {

// A header with two sensors, 1000 samples at 100 Hz, the given inner XML, and
// a headerless sample file of zeros.
std::unique_ptr<QexFileInfoType> OpenHeader(std::string const& dir, std::string const& inner, int& result) {
  // The inner XML goes after the sensors and inside the root element, so a test supplies just the
  // elements it is about. The result code of the open is handed back through the reference, and
  // the object is returned for failed opens too, which the test of the events code relies on.
  WriteFile(dir + "/e.qex",
            "<DOC><FileInfo Version=\"100\"/><Recording BaseSR=\"100\" Samples=\"1000\"/>"
            "<Sensor Name=\"Cz\" AcqSR=\"100\" Attribute=\"Physical\"/>"
            "<Sensor Name=\"Pz\" AcqSR=\"100\" Attribute=\"Physical\"/>" +
                inner + "</DOC>");
  // 8000 bytes are 1000 samples of two sensors at 4 bytes a value, matching the counts in the
  // header.
  WriteFile(dir + "/e.bin", std::string(8000, '\0'));
  return OpenNative(dir + "/e.qex", result);
}

// Finds a type by its exact label and returns null when there is none, so a caller that
// dereferences the result should check it first.
XEventType* TypeOf(QexFileInfoType& r, char const* label) {
  for (auto it = r.GetEvMgr()->GetTypeBegin(); it != r.GetEvMgr()->GetTypeEnd(); ++it)
    if (std::string((*it)->GetLabel()) == label) return *it;
  return nullptr;
}

std::vector<XSingleEvent*> EventsOfType(QexFileInfoType& r, XEventType const* type) {
  std::list<XSingleEvent*> list;
  r.GetEvMgr()->GetEventsOfType(list, type, true);
  return {list.begin(), list.end()};
}

// Counts from the start of the recording at 100 Hz. That is also the "ResolutionSR" of the headers
// read here, so the results compare directly with "VSB" and "VSE".
int At(QexFileInfoType& r, XTime const* t) { return t->GetSamplesFrom(r.GetTIT()->GetStartRecTime(), 100); }

}  // namespace

TEST(QexEvents, TypesAndEventsFromTheHeader) {
  int result = -1;
  auto r = OpenHeader(
      MakeTempDir(),
      "<Events ResolutionSR=\"100\">"
      "<Type Name=\"Stim\" Comment=\"\" Class=\"1\" Mode=\"2\">"
      "<Event VSB=\"250\" VSE=\"900\"/><Event VSB=\"10\" Par1=\"3\"/><Event VSB=\"400\" VSE=\"300\"/></Type>"
      "<Type Name=\"Bad\" Comment=\"x\" Class=\"2\" Mode=\"2\"><Event VSB=\"100\" VSE=\"150\"/></Type>"
      "<Type Name=\"\" Class=\"1\"><Event VSB=\"1\"/></Type>"
      "<Type Name=\"Empty\" Class=\"2\" Mode=\"0\"/>"
      "</Events>",
      result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(r->GetEvMgr()->GetEventsSR(), 100u);
  // The header has four type elements, but the one with an empty name is dropped together with its
  // event. That leaves three types and 3 + 1 = 4 events; a type without events still counts.
  EXPECT_EQ(r->GetEvMgr()->GetNumTypes(), 3u);
  EXPECT_EQ(r->GetEvMgr()->GetNumEvents(), 4u);
  // Events that come from the file are not edits, so opening must leave no history behind.
  EXPECT_FALSE(r->GetEvMgr()->m_mfEvents.HasHistory());

  // Events come back by begin time and not in header order: the header lists 250, 10, 400, the
  // list holds 10, 250, 400.
  auto stims = EventsOfType(*r, TypeOf(*r, "Stim"));
  ASSERT_EQ(stims.size(), 3u);
  EXPECT_EQ(At(*r, stims[0]->GetBeginTime()), 10);
  ASSERT_NE(stims[0]->GetAttributes(), nullptr);
  EXPECT_EQ(stims[0]->GetAttributes()->GetValue(), 3);
  EXPECT_EQ(At(*r, stims[0]->GetEndTime()), 10);
  // A spot that marks a stretch keeps its length; a "VSE" before "VSB" is
  // no length, and the spot ends where it begins.
  EXPECT_EQ(At(*r, stims[1]->GetBeginTime()), 250);
  EXPECT_EQ(At(*r, stims[1]->GetEndTime()), 900);
  // An event without "Par1" has no attributes object at all, so the pointer must be checked before
  // a value is read through it.
  EXPECT_EQ(stims[1]->GetAttributes(), nullptr);
  EXPECT_EQ(At(*r, stims[2]->GetBeginTime()), 400);
  EXPECT_EQ(At(*r, stims[2]->GetEndTime()), 400);
  XEventType* bad = TypeOf(*r, "Bad");
  ASSERT_NE(bad, nullptr);
  EXPECT_STREQ(bad->GetComment(), "x");
  EXPECT_EQ(At(*r, EventsOfType(*r, bad)[0]->GetEndTime()), 150);

  // Saved again: a type without events keeps its element, spot events carry
  // "VSE" only with a length, and the restored parameter is written back.
  EXPECT_EQ(r->UpdateEventsXML(), 0);
  pugi::xml_node events = r->GetHelper()->GetXMLDocRoot().child("Events");
  EXPECT_STREQ(events.attribute("ResolutionSR").value(), "100");
  // The header that was read had no reference time; saving adds one.
  EXPECT_TRUE(events.child("ReferenceTime"));
  pugi::xml_node stim = events.find_child_by_attribute("Type", "Name", "Stim");
  // The first saved event is the one at 10, since events are written in time order as well. The
  // one after it is the stretch from 250 to 900.
  EXPECT_FALSE(stim.child("Event").attribute("VSE"));
  EXPECT_STREQ(stim.child("Event").attribute("Par1").value(), "3");
  EXPECT_FALSE(stim.child("Event").next_sibling("Event").attribute("Par1"));
  EXPECT_STREQ(stim.child("Event").next_sibling("Event").attribute("VSE").value(), "900");
  // This event was read with "VSE" 300 before "VSB" 400. It lost its end on loading, so the saved
  // header does not repeat it.
  EXPECT_FALSE(stim.child("Event").next_sibling("Event").next_sibling("Event").attribute("VSE"));
  pugi::xml_node empty = events.find_child_by_attribute("Type", "Name", "Empty");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty.child("Event"));
  // Saving must replace the element it was read from; a second one beside it would leave two sets
  // of events in the header.
  int elements = 0;
  for (pugi::xml_node e = r->GetHelper()->GetXMLDocRoot().child("Events"); e; e = e.next_sibling("Events"))
    ++elements;
  EXPECT_EQ(elements, 1);
}

TEST(QexEvents, HeaderWithoutEventsHasRateZero) {
  int result = -1;
  auto r = OpenHeader(MakeTempDir(), "", result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(r->GetEvMgr()->GetEventsSR(), 0u);
  EXPECT_EQ(r->GetEvMgr()->GetNumTypes(), 0u);
}

// The type here has class 2. An end before the begin is forgiven for the class 1 events of the
// first test, but for this class it fails the open.
TEST(QexEvents, EventEndingBeforeItBeginsFailsTheOpenWithTheEventsCode) {
  int result = 0;
  auto r = OpenHeader(MakeTempDir(),
                      "<Events ResolutionSR=\"100\"><Type Name=\"S\" Class=\"2\">"
                      "<Event VSB=\"50\" VSE=\"10\"/></Type></Events>",
                      result);
  EXPECT_EQ(result, FileInfo::kErrEvents);

  // The recording object can still be called after the failed open. Adding an event without a type
  // is reported by an exception and not by a return value, and the message is part of what is
  // checked.
  try {
    r->AddEvent(nullptr, XTime64(0, 100), XTime64(0, 100), -1, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "QexFormat: Invalid Event Type");
  }
}

// A trace names its sensors by "Pos" and "Neg" or by "Left" and "Right": the first trace has an
// empty "Pos" and takes "Left" instead. Names match whatever their case, so "pz" finds Pz.
TEST(QexMontages, TracesByLeftAndRightAndAverageReferenceByName) {
  int result = -1;
  auto r =
      OpenHeader(MakeTempDir(),
                 "<Montage><Name>M1</Name><Trace Name=\"a\" Pos=\"\" Left=\"Cz\" Right=\"Pz\"/>"
                 "<Trace Name=\"b\" Pos=\"pz\" Neg=\"Cz\"/><AR Sensor=\"cz\"/><AR Sensor=\"nope\"/></Montage>"
                 "<Montage><Name>M2</Name></Montage>",
                 result);
  ASSERT_EQ(result, 0);
  MontageList& list = r->GetMontageList();
  ASSERT_EQ(list.GetUserMontageCount(), 2);
  MontageType* m = list.GetUserMontage(0);
  EXPECT_EQ(m->GetName(), "M1");
  ASSERT_EQ(m->GetNumTraces(), 2u);
  SensorType const* cz = r->GetTIT()->GetSensorByName("Cz");
  SensorType const* pz = r->GetTIT()->GetSensorByName("Pz");
  EXPECT_EQ(m->GetChn(0)->GetSensorPos(), cz);
  EXPECT_EQ(m->GetChn(0)->GetSensorNeg(), pz);
  EXPECT_EQ(m->GetChn(1)->GetSensorPos(), pz);
  // "cz" is resolved to the sensor Cz, and "nope", which no sensor is called, is left out without
  // failing the open.
  EXPECT_EQ(m->GetAvgSensors(), MontageType::SensorSet{cz});

  EXPECT_EQ(r->SaveMontages(), 0);
  pugi::xml_node doc = r->GetHelper()->GetXMLDocRoot();
  pugi::xml_node trace = doc.child("Montage").child("Trace");
  // Whatever form was read, saving writes "Pos" and "Neg" with the sensor's own name. The average
  // reference read as "cz" likewise comes back as "Cz".
  EXPECT_STREQ(trace.attribute("Pos").value(), "Cz");
  EXPECT_STREQ(trace.attribute("Neg").value(), "Pz");
  EXPECT_TRUE(trace.attribute("PolarityUp"));
  EXPECT_STREQ(doc.child("Montage").child("AR").attribute("Sensor").value(), "Cz");

  // Without user montages the saved header has none either.
  while (list.GetUserMontageCount() > 0) list.DeleteUserMontage(list.GetUserMontage(0));
  EXPECT_EQ(r->SaveMontages(), 0);
  // The handle taken before the second save still refers to the live document, so it shows the
  // removal.
  EXPECT_FALSE(doc.child("Montage"));
}

namespace {

// A filter that does no decomposition. Its Write adds an element holding just the family name,
// enough for a test to see which filters were saved and where.
class TestFilter : public CustomSpatialFilter {
 public:
  TestFilter(char const* name, char const* family, std::list<SensorType const*> const& sensors)
      : CustomSpatialFilter(name, family, sensors, "", true) {}
  int Write(TraceInfoType*, pugi::xml_node& node) override {
    node.append_child("SpatialFilter").append_attribute("Type").set_value(GetFamilyName());
    return 0;
  }
};

// Replaces the makers of both families for one test and puts the real ones back.
class Makers {
 public:
  // The makers in force are fetched in the initializer list, before the body replaces them;
  // fetched later, they would be the test's own. The second family is set as "csp" and restored as
  // "CSP", which works because family names are looked up without regard to case.
  Makers()
      : m_ica(qexformat::FindSpatialFilterMaker("ICA")), m_csp(qexformat::FindSpatialFilterMaker("CSP")) {
    qexformat::SetSpatialFilterMaker("ICA", [](char const* name, std::list<SensorType const*> const& s) {
      return new TestFilter(name, "ICA", s);
    });
    qexformat::SetSpatialFilterMaker("csp", [](char const* name, std::list<SensorType const*> const& s) {
      return new TestFilter(name, "CSP", s);
    });
  }
  // Runs also when an ASSERT leaves the test early, so later tests find the real makers again.
  ~Makers() {
    qexformat::SetSpatialFilterMaker("ICA", m_ica);
    qexformat::SetSpatialFilterMaker("CSP", m_csp);
  }

 private:
  qexformat::SpatialFilterMaker m_ica;
  qexformat::SpatialFilterMaker m_csp;
};

}  // namespace

TEST(QexSpatialFilters, KnownFamiliesLoadDisabledAndNumbered) {
  Makers makers;
  // A maker can be set for known families alone; any other name is refused with false.
  EXPECT_FALSE(qexformat::SetSpatialFilterMaker("Laplacian", {}));
  int result = -1;
  auto r = OpenHeader(
      MakeTempDir(),
      "<SpatialFilter Type=\"ICA\"/><SpatialFilter Type=\"Other\"/><SpatialFilter Type=\"csp\"/>", result);
  ASSERT_EQ(result, 0);
  // Unlike the lookup of makers, this compares the header's text exactly: the header says "ICA"
  // and "csp", so neither "ica" nor "CSP" is found.
  EXPECT_TRUE(r->HasSpatialFilter("ICA"));
  EXPECT_FALSE(r->HasSpatialFilter("ica"));
  EXPECT_FALSE(r->HasSpatialFilter("CSP"));

  ProcEditorBase editor;
  std::map<std::string, ProcEditorBase*> editors{{"ICA", &editor}};
  // The result counts the filters that were made. "Other" has no maker, so it is neither counted
  // nor numbered, and the third element becomes number 2.
  EXPECT_EQ(r->LoadSpatialFiltersAndUpdateMtg(editors, nullptr), 2);
  std::vector<ProcBase*> procs(r->GetTIT()->GetProcessors().begin(), r->GetTIT()->GetProcessors().end());
  ASSERT_EQ(procs.size(), 2u);
  EXPECT_STREQ(procs[0]->GetName(), "1:ICA");
  // The name keeps the spelling of the header, here "csp".
  EXPECT_STREQ(procs[1]->GetName(), "2:csp");
  EXPECT_FALSE(procs[0]->GetEnable());
  EXPECT_FALSE(procs[1]->GetEnable());
  // Editors are looked up by family; one that is missing from the map leaves the filter with a
  // null editor, which is no error.
  EXPECT_EQ(procs[0]->GetEditor(), &editor);
  EXPECT_EQ(procs[1]->GetEditor(), nullptr);

  // Saved back (twice): the chain's filters replace the elements they were
  // read from, in place; the element of a family this program does not know stays.
  for (int save = 0; save < 2; ++save) {
    EXPECT_EQ(r->SaveProcessors(), 0);
    pugi::xml_node doc = r->GetHelper()->GetXMLDocRoot();
    std::vector<std::string> types;
    for (pugi::xml_node f = doc.child("SpatialFilter"); f; f = f.next_sibling("SpatialFilter"))
      types.push_back(f.attribute("Type").value());
    // The last entry changes from "csp" to "CSP" because Write stores the filter's family name,
    // not the text that was read. The second pass shows that saving again adds nothing.
    EXPECT_EQ(types, (std::vector<std::string>{"ICA", "Other", "CSP"}));
  }
  r->FileClose();  // the chain deletes its processors when it is closed
}

TEST(QexSpatialFilters, SingleFilterTakesTheFamilyNameAndUnknownFamiliesAreSkipped) {
  Makers makers;
  int result = -1;
  auto r = OpenHeader(MakeTempDir(), "<SpatialFilter Type=\"CSP\"/>", result);
  ASSERT_EQ(result, 0);
  std::map<std::string, ProcEditorBase*> editors;
  EXPECT_EQ(r->LoadSpatialFilters(editors, nullptr), 1);
  // A lone filter takes the bare family name; the number in front appears when there are several.
  EXPECT_STREQ((*r->GetTIT()->GetProcessors().begin())->GetName(), "CSP");
  r->FileClose();

  // An empty maker turns the family off. The header still opens, but its element produces no
  // filter; the destructor of makers undoes this.
  qexformat::SetSpatialFilterMaker("CSP", {});
  auto other = OpenHeader(MakeTempDir("b"), "<SpatialFilter Type=\"CSP\"/>", result);
  EXPECT_EQ(other->LoadSpatialFilters(editors, nullptr), 0);
}

// Relies on the other tests having put the real makers back. The caller owns what a maker returns,
// and an empty sensor list is enough to build either filter.
TEST(QexSpatialFilters, DecomposingFamiliesAreKnownFromTheStart) {
  const std::list<SensorType const*> none;
  auto ica = qexformat::FindSpatialFilterMaker("ica");
  auto csp = qexformat::FindSpatialFilterMaker("CSP");
  ASSERT_TRUE(ica);
  ASSERT_TRUE(csp);
  std::unique_ptr<SpatialFilter> a(ica("ICA", none));
  std::unique_ptr<SpatialFilter> b(csp("CSP", none));
  EXPECT_NE(dynamic_cast<ICASpatialFilter*>(a.get()), nullptr);
  EXPECT_NE(dynamic_cast<CSPSpatialFilter*>(b.get()), nullptr);
}

// Events finer than the samples keep their positions in the 32 bits the
// header stores: where the events' rate would not hold one, the header
// counts them at a coarser rate rather than cutting them off.
TEST(QexEvents, PositionsBeyond32BitsAtTheEventsRateAreSavedAtACoarserRate) {
  int result = -1;
  auto r = OpenHeader(MakeTempDir(), "<Events ResolutionSR=\"100\"></Events>", result);
  ASSERT_EQ(result, 0);
  EventsManager* events = r->GetEvMgr();
  events->SetEventsSR(1000000);
  XEventType* type = r->CreateNewEventType("Late", Event::Class::Spot, Event::BuildMode::Editable, "");
  ASSERT_NE(type, nullptr);
  // 2500.000001 s: 2500000001 ticks at 1 MHz.
  XTime64 at(0, 1000000);
  // The order matters: the start time is taken over first, then the rate is set to 1 MHz, and
  // after that a tick is a microsecond, so the count added below means 2500.000001 s.
  at.Assign(r->GetTIT()->GetStartRecTime());
  at.ChangeTimeSR(1000000);
  at.SetTicks(at.GetTicks() + 2500000001LL);
  events->FastAddSingleEvent(type->CreateSingleEvent(XTimeInterval(&at, &at), nullptr));
  EXPECT_EQ(r->UpdateEventsXML(), 0);
  pugi::xml_node node = r->GetHelper()->GetXMLDocRoot().child("Events");
  // 2500000001 is above 2147483647, the largest signed 32-bit value. Halving the rate to 500000
  // gives 1250000000.5, which fits and is stored as 1250000001.
  EXPECT_STREQ(node.attribute("ResolutionSR").value(), "500000");
  EXPECT_STREQ(node.find_child_by_attribute("Type", "Name", "Late").child("Event").attribute("VSB").value(),
               "1250000001");
}
