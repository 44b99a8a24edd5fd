// The native average file: what a save writes, what a load gives back, and
// binding the stored sensors to a recording's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "formats/qex/qexaverage.h"
#include "formats/qex/qextime.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/montage.h"
#include "tracecore/sensors.h"

using namespace qextest;

namespace {

// A small average shared by the tests: two sensors, one with three points and one with none, and
// two trials. The buffers are keyed by the addresses of fz and cz, so those members must outlive
// avg; being declared before it, they are destroyed after it.
struct Fixture {
  SensorType fz{"fz", 500, 0x20001, true, Sensor::Physical};
  SensorType cz{"Cz", 500, 0x20001, true, Sensor::Physical};
  ErpMacroType macro;
  QexTimeWithOffset begin{2021, 3, 7, 9, 5, 0, 0, 0, 500};
  XEventType stim{"Stim", Event::Class::Spot, Event::BuildMode::Editable, ""};
  std::unique_ptr<QexAverageType> avg;

  Fixture() {
    QexTimeWithOffset end = begin;
    end.OffsetBySamples(5000, 500);
    XTimeInterval interval(&begin, &end);
    macro.m_Name = "Target";
    // The list order matters: a save writes fz as the first Sensor element and Cz as the second,
    // and a load gives them back in that order.
    avg = std::make_unique<QexAverageType>(macro, std::list<SensorType const*>{&fz, &cz}, 500, "rec.qex",
                                           &interval);
    AvgBuffer buf(3);
    // The arguments are mean, variance and count. The file holds the standard deviation instead,
    // so a variance of 4 appears there as 2.
    buf[0] = MeanAndVar(1, 4, 10);
    buf[1] = MeanAndVar(2.5, 0, 10);
    // Seven digits are one more than the text form keeps, so this value shows the rounding: it is
    // written as 1.23457e+06 and comes back as 1234570.
    buf[2] = MeanAndVar(1234567, 1, 9);
    avg->GetSensorBuffers()[&fz] = buf;
    // An empty buffer covers the zero-length case, which must still be written and read back as a
    // buffer of size 0.
    avg->GetSensorBuffers()[&cz] = AvgBuffer(0);
    QexTimeWithOffset t = begin;
    t.OffsetBySamples(100, 500);
    avg->AddTrial(&t, &stim);
    // The offset adds to the time already reached, so the second trigger lies at 100 + 200 = 300
    // samples after begin.
    t.OffsetBySamples(200, 500);
    // This trial has no type and a nonzero discard code. It counts in the total but not among the
    // accepted trials, hence Accepted 1 of Total 2.
    avg->AddTrial(&t, nullptr)->SetDiscard(2);
  }
};

}  // namespace

// Reads the saved file with pugixml and not with Load, so that a mistake made alike in saving and
// loading cannot cancel itself out.
TEST(QexAverage, SaveWritesHeaderSensorsBuffersAndTrials) {
  Fixture f;
  const std::string path = MakeTempDir() + "/a.qav";
  ASSERT_EQ(f.avg->SaveAs(path.c_str(), nullptr), 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(path.c_str()));
  pugi::xml_node root = doc.child("DOC");
  EXPECT_STREQ(root.child("FileInfo").attribute("DataTypeMode").value(), "1");
  EXPECT_STREQ(root.child("FileInfo").attribute("Signals").value(), "");
  EXPECT_STREQ(root.child("FileInfo").child("Data").attribute("Type").value(), "ERP");
  EXPECT_TRUE(root.child("FileInfo").child("Owner"));
  pugi::xml_node format = root.child("Format");
  EXPECT_STREQ(format.attribute("FileMode").value(), "Ascii");
  EXPECT_STREQ(format.attribute("LinkMode").value(), "Internal");
  EXPECT_STREQ(format.attribute("SortMode").value(), "ByChannel");
  EXPECT_STREQ(format.attribute("DataMode").value(), "Real4");

  pugi::xml_node s0 = root.child("Sensor");
  EXPECT_STREQ(s0.attribute("Name").value(), "fz");
  EXPECT_STREQ(s0.child("Mean").attribute("Size").value(), "3");
  // A tab follows every value, the last one included.
  EXPECT_STREQ(s0.child("Mean").attribute("Data").value(), "1\t2.5\t1.23457e+06\t");
  EXPECT_STREQ(s0.child("SD").attribute("Data").value(), "2\t0\t1\t");
  EXPECT_STREQ(s0.child("N").attribute("Data").value(), "10\t10\t9\t");
  pugi::xml_node s1 = s0.next_sibling("Sensor");
  EXPECT_STREQ(s1.child("Mean").attribute("Size").value(), "0");
  EXPECT_STREQ(s1.child("Mean").attribute("Data").value(), "");

  pugi::xml_node erp = root.child("ERP");
  EXPECT_STREQ(erp.attribute("SR").value(), "500");
  EXPECT_STREQ(erp.attribute("Name").value(), "Target");
  // The interval's end lies 5000 samples (10 s) after its begin: each element
  // holds the calendar time it stands for, in the seven time attributes.
  auto timeText = [](pugi::xml_node n) {
    std::string text;
    // The order of the names fixes the order of the numbers in the expected text, and each number
    // is followed by a space, hence the trailing one there.
    for (char const* a : {"Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond"})
      text += std::string(n.attribute(a).value()) + " ";
    return text;
  };
  EXPECT_EQ(timeText(erp.child("BeginTime")), "2021 3 7 9 5 0 0 ");
  EXPECT_EQ(timeText(erp.child("EndTime")), "2021 3 7 9 5 10 0 ");
  EXPECT_TRUE(erp.child("Macro"));
  pugi::xml_node trials = erp.child("Trials");
  EXPECT_STREQ(trials.attribute("Accepted").value(), "1");
  EXPECT_STREQ(trials.attribute("Total").value(), "2");
  pugi::xml_node t0 = trials.child("Trial");
  EXPECT_STREQ(t0.attribute("Trigger").value(), "100");
  EXPECT_STREQ(t0.attribute("Type").value(), "Stim");
  pugi::xml_node t1 = t0.next_sibling("Trial");
  EXPECT_STREQ(t1.attribute("Trigger").value(), "300");
  EXPECT_STREQ(t1.attribute("Discard").value(), "2");
  // Tests the attribute itself, because pugixml's value() gives an empty string both for a missing
  // attribute and for an empty one.
  EXPECT_FALSE(t1.attribute("Type"));

  // Saving again gives the same file: nothing is appended a second time.
  const std::string first = ReadFile(path);
  ASSERT_EQ(f.avg->SaveAs(path.c_str(), nullptr), 0);
  EXPECT_EQ(ReadFile(path), first);
}

TEST(QexAverage, LoadGivesBackBuffersTrialsAndNames) {
  Fixture f;
  const std::string path = MakeTempDir() + "/a.qav";
  ASSERT_EQ(f.avg->SaveAs(path.c_str(), nullptr), 0);

  QexAverageType back;
  EXPECT_EQ(back.Load(path.c_str()), 0);
  EXPECT_STREQ(back.GetName(), "Target");
  EXPECT_EQ(back.GetSR(), 500u);
  EXPECT_STREQ(back.GetFileName(), path.c_str());
  ASSERT_EQ(back.GetSensorsList().size(), 2u);
  // Loading makes its own sensor objects, so the buffer has to be looked up with the pointer from
  // back's list; the fixture's fz is not a key here.
  SensorType const* fz = back.GetSensorsList().front();
  EXPECT_EQ(fz->GetName(), "fz");
  AvgBuffer const* buf = back.GetBuffer(fz);
  ASSERT_NE(buf, nullptr);
  ASSERT_EQ(buf->size(), 3u);
  EXPECT_DOUBLE_EQ((*buf)[0].GetMean(), 1.0);
  EXPECT_NEAR((*buf)[0].GetSD(), 2.0, 1e-9);
  EXPECT_EQ((*buf)[0].Count(), 10u);
  EXPECT_DOUBLE_EQ((*buf)[2].GetMean(), 1234570.0);
  EXPECT_EQ(back.GetBuffer(back.GetSensorsList().back())->size(), 0u);

  ASSERT_EQ(back.GetTrialList().size(), 2u);
  EXPECT_STREQ(back.GetTrialList()[0]->GetType()->GetLabel(), "Stim");
  // A trial stored without type gets the type made for the empty label.
  ASSERT_NE(back.GetTrialList()[1]->GetType(), nullptr);
  EXPECT_STREQ(back.GetTrialList()[1]->GetType()->GetLabel(), "");
  EXPECT_EQ(back.GetTrialList()[1]->GetDiscard(), 2);
  // The count includes the discarded trial.
  EXPECT_EQ(back.GetNumTrials(), 2u);

  // Saved to its own file, as the window's "Save Average" saves it, and read back.
  std::filesystem::remove(path);
  // The old file was removed first, so the load below can only succeed on what this save writes.
  ASSERT_EQ(back.SaveAs(back.GetFileName(), nullptr), 0);
  EXPECT_STREQ(back.GetFileName(), path.c_str());
  QexAverageType again;
  EXPECT_EQ(again.Load(path.c_str()), 0);
  EXPECT_STREQ(again.GetName(), "Target");
  EXPECT_EQ(again.GetNumTrials(), 2u);
}

TEST(QexAverage, FailuresAreReported) {
  const std::string dir = MakeTempDir();
  QexAverageType a;
  // The return codes differ: -10 for a file that does not exist, -1 for one that exists but does
  // not parse.
  EXPECT_EQ(a.Load((dir + "/missing.qav").c_str()), -10);
  WriteFile(dir + "/junk.qav", "<DOC><ERP");
  EXPECT_EQ(a.Load((dir + "/junk.qav").c_str()), -1);
  Fixture f;
  EXPECT_EQ(f.avg->SaveAs((dir + "/no/such/folder/a.qav").c_str(), nullptr), -1);
  // A damaged size asks for no more values than the file holds.
  WriteFile(dir + "/big.qav",
            "<DOC><ERP SR=\"-5\"/><Sensor Name=\"X\"><Mean Size=\"2000000000\" Data=\"1 2 x 4\"/>"
            "<SD Data=\"1\"/></Sensor></DOC>");
  QexAverageType big;
  EXPECT_EQ(big.Load((dir + "/big.qav").c_str()), 0);
  // A negative rate is read as 0, and the load still succeeds.
  EXPECT_EQ(big.GetSR(), 0u);
  ASSERT_EQ(big.GetSensorsList().size(), 1u);
  AvgBuffer const* b = big.GetBuffer(big.GetSensorsList().front());
  ASSERT_NE(b, nullptr);
  // Reading stops at the first text that is no number: of "1 2 x 4" only 1 and 2 count, whatever
  // Size claims. The shorter SD list and the missing N do not reduce that.
  EXPECT_EQ(b->size(), 2u);
}

TEST(QexAverage, LoadOnARecordingBindsItsSensorsByName) {
  Fixture f;
  const std::string path = MakeTempDir() + "/a.qav";
  ASSERT_EQ(f.avg->SaveAs(path.c_str(), nullptr), 0);

  // The name differs from the stored "fz" only in letter case, so binding must ignore case.
  SensorType Fz("Fz", 500, 0x20001, true, Sensor::Physical);
  SensorType rf("RF", 500, 0x10001, false, Sensor::Virtual);
  EventsManager events;
  events.SetEventsSR(500);
  auto* stim = new XEventType("stim", Event::Class::Spot, Event::BuildMode::Editable, "");
  events.AddEventType(stim, nullptr);
  MontageType montage("Unipolar");

  QexAverageType back;
  QexTimeWithOffset end = f.begin;
  // The recording's start is set before the load. Stored triggers are sample offsets, and the
  // check at the end measures the first one from this start.
  back.SetRecordingTime(XTimeInterval(&f.begin, &end));
  EXPECT_EQ(back.Load(path.c_str(), montage, {&Fz, &rf}, events), 0);
  // fz was replaced by the recording's Fz, with its buffer; Cz stays the stored one.
  ASSERT_EQ(back.GetSensorsList().size(), 2u);
  // Compares addresses: the list must hold the recording's own sensor, not a copy with the same
  // name.
  EXPECT_EQ(back.GetSensorsList().front(), &Fz);
  ASSERT_NE(back.GetBuffer(&Fz), nullptr);
  EXPECT_EQ(back.GetBuffer(&Fz)->size(), 3u);
  // The reference gets a flat average with the counts of the first buffer.
  AvgBuffer const* ref = back.GetBuffer(&rf);
  ASSERT_NE(ref, nullptr);
  // First means first in the buffer container's order, not in the sensor list, so the expected
  // length and counts are taken from it and not written as constants.
  AvgBuffer const& first = back.GetSensorBuffers().begin()->second;
  ASSERT_EQ(ref->size(), first.size());
  for (size_t i = 0; i < ref->size(); ++i) {
    EXPECT_EQ((*ref)[i].GetMean(), 0.0);
    EXPECT_EQ((*ref)[i].Count(), first[i].Count());
  }
  // Trials take the recording's types (letter case ignored) and times.
  ASSERT_EQ(back.GetTrialList().size(), 2u);
  EXPECT_EQ(back.GetTrialList()[0]->GetType(), stim);
  // Unlike the load without a recording, which makes a type for the empty label, this one leaves
  // an untyped trial without a type.
  EXPECT_EQ(back.GetTrialList()[1]->GetType(), nullptr);
  EXPECT_EQ(back.GetTrialList()[0]->GetTrigger()->GetSamplesFrom(&f.begin, 500), 100);

  QexAverageType empty;
  EXPECT_EQ(empty.Load((MakeTempDir("none") + "/missing.qav").c_str(), montage, {&Fz}, events), -10);
}

// Resident memory of this process, in MiB.
long ResidentMiB() {
  long pages = 0, resident = 0;
  // The first two fields of statm are the total and the resident size, both in pages; the first is
  // read only to reach the second.
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

TEST(QexAverage, AcquisitionRatesOfTheFileClaimNoMemory) {
  // Two sensors that claim 50 million samples a second: their one-second
  // buffers (200 MB each) are not made while nothing needs them.
  const std::string path = MakeTempDir() + "/rates.qav";
  WriteFile(path,
            "<DOC><Sensor Name=\"Fz\" AcqSR=\"50000000\"><Mean Size=\"2\" Data=\"1\t2\t\"/></Sensor>"
            "<Sensor Name=\"Cz\" AcqSR=\"50000000\"/><ERP SR=\"500\"/></DOC>");
  const long before = ResidentMiB();
  QexAverageType avg;
  ASSERT_EQ(avg.Load(path.c_str()), 0);
  // One 200 MB buffer is about 190 MiB, far above the limit, while 64 MiB leaves room for parsing
  // and ordinary allocations.
  EXPECT_LT(ResidentMiB() - before, 64);
  ASSERT_EQ(avg.GetSensorsList().size(), 2u);
  // The claimed rate itself is kept as read, even though no buffer of that size was made.
  EXPECT_EQ(avg.GetSensorsList().front()->GetAcqSR(), 50000000u);
  EXPECT_EQ(avg.GetBuffer(avg.GetSensorsList().front())->size(), 2u);
}

TEST(QexAverage, NumbersCarryADotUnderACommaLocale) {
  Fixture f;
  const std::string path = MakeTempDir() + "/c.qav";
  // Made before the save and alive until the test ends, so saving and loading both run with it in
  // place.
  CommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no decimal-comma locale here";
  ASSERT_EQ(f.avg->SaveAs(path.c_str(), nullptr), 0);
  QexAverageType back;
  ASSERT_EQ(back.Load(path.c_str()), 0);
  EXPECT_DOUBLE_EQ((*back.GetBuffer(back.GetSensorsList().front()))[1].GetMean(), 2.5);
  // The round trip alone would also pass if both sides used a comma, so the file's text is checked
  // as well.
  EXPECT_NE(ReadFile(path).find("2.5"), std::string::npos);
  EXPECT_EQ(ReadFile(path).find("2,5"), std::string::npos);
}
