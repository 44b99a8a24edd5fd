#include <gtest/gtest.h>

#include "edf_fixture.h"
#include "formats/edf/edffileinfo.h"
#include "formats/edf/edftal.h"

namespace {

using namespace std::string_literals;
using qexdrv::edf::TALAnnotation;

std::vector<TALAnnotation> Parse(std::string const& bytes) {
  std::vector<TALAnnotation> out;
  qexdrv::edf::ParseTALBlock(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), out);
  return out;
}

TEST(EdfTal, ParsesOnsetsDurationsAndTexts) {
  auto a =
      Parse(("+0\x14\x14\0+12.5\x15"
             "2\x14"
             "Eyes closed\x14\0+3\x14"
             "A\x14"
             "B\x14\0"s));
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].text, "Eyes closed");
  EXPECT_DOUBLE_EQ(a[0].onset, 12.5);
  EXPECT_TRUE(a[0].hasDuration);
  EXPECT_DOUBLE_EQ(a[0].duration, 2.0);
  EXPECT_EQ(a[1].text, "A");
  EXPECT_EQ(a[2].text, "B");
  EXPECT_DOUBLE_EQ(a[2].onset, 3.0);
  EXPECT_FALSE(a[2].hasDuration);
}

TEST(EdfTal, DropsWhatIsNotEnded) {
  // A text without its closing 0x14, a TAL without its closing zero.
  EXPECT_TRUE(Parse(("+1\x14"
                     "A"s))
                  .empty());
  EXPECT_TRUE(Parse(("+1\x14"
                     "A\x14"s))
                  .empty());
  auto a = Parse(("+x\x15y\x14Z\x14\0"s));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_DOUBLE_EQ(a[0].onset, 0.0);
  EXPECT_DOUBLE_EQ(a[0].duration, 0.0);
}

TEST(EdfTal, BlockKeepsTimeAndReportsWhatDoesNotFit) {
  std::vector<std::string> dropped;
  std::vector<std::string> tals{qexdrv::edf::MakeTAL(1.5, 1, "Label"), std::string(300, 'x'),
                                qexdrv::edf::MakeTAL(1.75, 0, "B")};
  const std::string block = qexdrv::edf::MakeAnnotationBlock(1, tals, 256, &dropped);
  ASSERT_EQ(block.size(), 256u);
  EXPECT_EQ(block.substr(0, 7), ("+1.0\x14\x14\0"s));
  EXPECT_EQ(block.substr(7, 20), ("+1.500\x15"
                                  "1.000\x14Label\x14\0"s));
  EXPECT_NE(block.find(("+1.750\x15"
                        "0.000\x14"
                        "B\x14"s)),
            std::string::npos);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(qexdrv::edf::FormatTALSeconds(16.0 / 512), "0.03125");
  // The separators of a TAL cannot come from a label.
  EXPECT_EQ(qexdrv::edf::MakeTAL(0, 0,
                                 ("a\x14"
                                  "b"s)),
            ("+0.000\x15"
             "0.000\x14"
             "a b\x14"s));
}

TEST(EdfTal, AnnotationSignalBecomesEvents) {
  edftest::FileSpec spec;
  spec.reserved = "EDF+C";
  spec.signals.push_back(edftest::SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 30});
  spec.text[{1, 0}] =
      ("+0\x14\x14\0+0.5\x15"
       "0.25\x14"
       "Eyes closed\x14\0+0.5\x14"
       "A\x14\0"s);
  spec.text[{1, 1}] =
      ("+1\x14\x14\0+1.25\x15"
       "0\x14"
       "A\x14\0"s);
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("ann.edf", edftest::MakeFile(spec))), 0);
  EXPECT_EQ(edftest::Physical(edf).size(), 1u);
  EventsManager* events = edf.GetEvMgr();
  ASSERT_EQ(events->GetNumEvents(), 3u);
  XEventType* state = events->GetEventType("Eyes closed", Event::Class::State, 0);
  XEventType* spot = events->GetEventType("A", Event::Class::Spot, 0);
  ASSERT_NE(state, nullptr);
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->GetMode(), Event::BuildMode::Editable);
  std::list<XSingleEvent*> list;
  events->GetEventsOfType(list, spot, true);
  ASSERT_EQ(list.size(), 2u);
  XTime const* origin = edf.GetTIT()->GetStartRecTime();
  EXPECT_EQ(list.front()->GetBeginTime()->GetSamplesFrom(origin, 256), 128);
  EXPECT_EQ(list.back()->GetBeginTime()->GetSamplesFrom(origin, 256), 320);
  list.clear();
  events->GetEventsOfType(list, state, true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.front()->GetEndTime()->GetSamplesFrom(origin, 256), 192);
  // The annotation signal's samples are not placed.
  ASSERT_EQ(edftest::Load(edf, 0, 512), 0);
}

}  // namespace
