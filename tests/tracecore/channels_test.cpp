/*
 * Checks how a trace channel derives its label, type, colour and sensitivity step from an active
 * and a reference sensor, and how the colours per type are loaded and saved. Channels only point
 * to their sensors, which the fixture owns and keeps alive. The colours sit in one static table
 * shared by the whole process, so the fixture resets it before each of its tests. Tests of the
 * colour file write it first, load it into the table and only then look at the table or build a
 * channel. Traces take part too: making one loads the table, destroying one saves it.
 */
#include "tracecore/recording/channels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "support/test_support.h"
#include "syscore/config.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {

// Red is the lowest byte: Rgb(255, 0, 0) is 0x0000FF and Rgb(0, 0, 255) is 0xFF0000.
constexpr unsigned long Rgb(unsigned r, unsigned g, unsigned b) { return r + 256ul * g + 65536ul * b; }

class ChannelsTest : public testing::Test {
 protected:
  // Each test starts from the defaults (its config folder is fresh).
  void SetUp() override {
    // A load keeps a changed colour whose type the file does not list, so without this step a
    // colour set by one test could reach the next.
    ChnType::s_mapStrType2Color.clear();
    ChnType::LoadChnColors();
  }
  SensorType fz{"Fz", 512, 0x20001, true, Sensor::Physical};
  SensorType f3{"F3", 512, 0x20001, true, Sensor::Physical};
  SensorType fp1{"Fp1", 512, 0x20001, true, Sensor::Physical};
  SensorType rf{"RF", 512, 0x10001, false, Sensor::Virtual};
  SensorType eog{"VEOG", 256, 0x40002, true, Sensor::Physical};
  SensorType emg{"EMG1", 256, 0x40003, true, Sensor::Physical};
  // Virtual like rf but with the type of fz, so that tests can tell the effect of a sensor's kind
  // from that of its type.
  SensorType ar{"AR", 512, 0x20001, true, Sensor::Virtual};
};

TEST_F(ChannelsTest, SensitivitySteps) {
  ASSERT_EQ(Sens::kStepCount, 35);
  EXPECT_STREQ(Sens::szPageHeight[0], "1 nV/mm");
  EXPECT_STREQ(Sens::szPageHeight[9], "0.1 \xC2\xB5V/mm");
  EXPECT_STREQ(Sens::szPageHeight[Sens::uV20], "20 \xC2\xB5V/mm");
  EXPECT_STREQ(Sens::szPageHeight[34], "500 mV/mm");
  EXPECT_EQ(Sens::fSensVal[Sens::uV20], 20.0);
  EXPECT_EQ(Sens::fSensVal[26], 500.0);
  EXPECT_EQ(Sens::GetSensIndex(Sens::mV500), 34);
  // The steps must rise strictly, without two equal values. Starting at 1 keeps i - 1 inside the
  // table.
  for (int i = 1; i < Sens::kStepCount; ++i) EXPECT_LT(Sens::fSensVal[i - 1], Sens::fSensVal[i]);
}

TEST_F(ChannelsTest, DefaultChannel) {
  ChnType c;
  EXPECT_EQ(c.GetColor(), 0x0000FFu);
  EXPECT_EQ(c.GetSens(), 17);
  EXPECT_EQ(c.GetType(), 0x10000);
  EXPECT_TRUE(c.GetShow());
  EXPECT_EQ(c.GetMUExp(), 1);
  EXPECT_EQ(c.GetSensorPos(), nullptr);
  EXPECT_EQ(c.GetLabelPos(), "");
}

TEST_F(ChannelsTest, TypeLabelColourAndStepFollowTheSensors) {
  struct Case {
    SensorType const* active;
    SensorType const* reference;
    char const* label;
    int type;
    unsigned long color;
    int step;
  } const cases[] = {
      {&fz, &rf, "Fz-RF", 0x20001, Rgb(0, 0, 255), 20},
      {&fp1, &f3, "Fp1-F3", 0x20001, Rgb(0, 0, 255), 20},
      {&fz, &eog, "Fz-VEOG", 0x4000FFFF, Rgb(96, 96, 0), 23},
      {&rf, &emg, "RF-EMG1", 0x40003, Rgb(128, 192, 0), 23},
      {&eog, &rf, "VEOG-RF", 0x40002, Rgb(192, 192, 0), 23},
  };
  for (Case const& k : cases) {
    ChnType c(k.active, k.reference);
    EXPECT_EQ(c.GetLabel(), k.label);
    EXPECT_EQ(c.GetType(), k.type) << k.label;
    EXPECT_EQ(c.GetColor(), k.color) << k.label;
    EXPECT_EQ(c.GetSens(), k.step) << k.label;
    // The rate comes from the active sensor alone: RF-EMG1 has 512, not the 256 of EMG1, although
    // its type comes from EMG1.
    EXPECT_EQ(c.GetSR(), k.active->GetAcqSR());
  }
}

TEST_F(ChannelsTest, MappableAndBipolar) {
  ChnType bip(&fp1, &f3);
  EXPECT_TRUE(bip.IsBipolar());
  EXPECT_TRUE(bip.IsMappable());
  EXPECT_FALSE(ChnType(&fp1, &ar).IsMappable()) << "a virtual reference that is not a reference type";
  EXPECT_FALSE(ChnType(&ar, &rf).IsMappable()) << "a virtual active sensor";
  ChnType uni(&fz, &rf);
  EXPECT_TRUE(uni.IsMappable()) << "the virtual RF is of a reference type";
  EXPECT_FALSE(uni.IsBipolar());
  // 0x4000FFFF has all of its low 16 bits set but not 0x20000, the bit that 0x20001 carries.
  EXPECT_FALSE(ChnType(&fz, &eog).IsMappable()) << "Mixed has no brain-signal bit";
  // The search covers both the active and the reference sensor and ignores letter case.
  EXPECT_TRUE(uni.HasSensor("rf"));
  EXPECT_TRUE(uni.HasSensor("FZ"));
  EXPECT_FALSE(uni.HasSensor("F3"));
  EXPECT_FALSE(uni.HasSensor(nullptr));
}

TEST_F(ChannelsTest, NullReferenceWithEmptyLabelTakesTheActiveName) {
  ChnType c(&fz, nullptr);
  EXPECT_EQ(c.GetLabel(), "Fz");
  EXPECT_EQ(c.GetType(), 0x4000FFFF) << "without reference the channel is Mixed";
  EXPECT_EQ(c.GetLabelNeg(), "");
  // A null label counts as an empty one, so the name is built from the sensors again, here without
  // a dash.
  c.SetSensors(&fz, nullptr, Sens::TypeDefault, nullptr);
  EXPECT_EQ(c.GetLabel(), "Fz");
}

TEST_F(ChannelsTest, SetSensorsKeepsGivenLabelAndStep) {
  ChnType c(&fz, &rf);
  // An explicit step replaces the one the type would give, 20 for this pair, and an explicit label
  // replaces "Fp1-F3".
  c.SetSensors(&fp1, &f3, Sens::nV14, "Mine");
  EXPECT_EQ(c.GetLabel(), "Mine");
  EXPECT_EQ(c.GetSens(), 5);
  c.SetSensorRef(&rf);
  EXPECT_EQ(c.GetSensorRef(), &rf);
  EXPECT_EQ(c.GetSensorNeg(), &rf);
  EXPECT_EQ(c.GetLabel(), "Fp1-RF") << "a new reference rebuilds the label";
  EXPECT_EQ(c.GetSens(), 5) << "and keeps the step";
}

TEST_F(ChannelsTest, SetSensorsByLabelTakesTheLastMatchOrTheFallback) {
  SensorType fz2{"FZ", 512, 0x20001, true, Sensor::Physical};
  std::list<SensorType const*> list{&fz, &f3, &fz2};
  ChnType c;
  // Both "Fz" and "FZ" match "fz", and the later one in the list wins. "nowhere" matches none, so
  // the reference falls back to rf. The label uses the sensor's own spelling, not the one searched
  // for.
  c.SetSensorsByLabel(list, &rf, "fz", "nowhere", Sens::TypeDefault, "");
  EXPECT_EQ(c.GetSensorPos(), &fz2);
  EXPECT_EQ(c.GetSensorNeg(), &rf);
  EXPECT_EQ(c.GetLabel(), "FZ-RF");
}

TEST_F(ChannelsTest, CopyAndEquality) {
  ChnType a(&fz, &rf);
  // The ground is left out of copying, assignment and comparison alike, so two channels can be
  // equal with different grounds.
  a.SetSensorGnd(&f3);
  a.SetOffset(1.5f);
  a.SetUserValue(42);
  ChnType b(a);
  EXPECT_EQ(b.GetSensorGnd(), nullptr) << "a copy has no ground";
  EXPECT_TRUE(a == b) << "extra reference and ground play no part";
  EXPECT_EQ(b.GetUserValue(), 42u);

  ChnType d(&fp1, &f3);
  d.SetSensorGnd(&fp1);
  d = a;
  EXPECT_EQ(d.GetSensorGnd(), &fp1) << "assignment keeps the target's ground";
  EXPECT_TRUE(d.IsEqualTo(&a));

  // Copy refuses null and the channel itself, and reports this by its result.
  EXPECT_FALSE(d.Copy(nullptr));
  EXPECT_FALSE(d.Copy(&d));
  ChnType e;
  EXPECT_TRUE(e.Copy(&a));
  EXPECT_TRUE(e == a);

  b.SetLabel("other");
  EXPECT_FALSE(a == b);
  // NaN compares unequal even to itself, so the channel differs from itself too.
  a.SetOffset(std::nanf(""));
  EXPECT_FALSE(a == a) << "a NaN offset is never equal";
  EXPECT_FALSE(a.IsEqualTo(nullptr));
}

TEST_F(ChannelsTest, ColourFileIsReadCutToBytesAndSavedInNameOrder) {
  const std::string path = ChnType::ColorFilePath();
  // 26 is the length of the expected ending, "/QexStudio" with 10 characters and
  // "/TraceColors.xml" with 16.
  EXPECT_EQ(path.substr(path.size() - 26), "/QexStudio/TraceColors.xml");
  {
    XMLConfigParams store;
    // 300 does not fit a byte and keeps its low 8 bits, 300 - 256 = 44. The parts not written
    // here, green and blue, keep their defaults of 0 and 255.
    store.WriteInt("EEG", "R", 300);
    store.WriteInt("GSR", "G", 7);
    store.WriteInt("Service", "R", 1);  // not a type name: never read
    ASSERT_EQ(store.SaveAs(path.c_str()), 0);
  }
  ChnType::LoadChnColors();
  EXPECT_EQ(ChnType::s_mapStrType2Color["EEG"], Rgb(44, 0, 255));
  EXPECT_EQ(ChnType::s_mapStrType2Color["GSR"], Rgb(0, 7, 0));
  EXPECT_EQ(ChnType::s_mapStrType2Color["Service"], Rgb(192, 96, 0));
  EXPECT_EQ(ChnType(&fz, &rf).GetColor(), Rgb(44, 0, 255));

  ChnType::s_mapStrType2Color["Trigger"] = Rgb(1, 2, 3);
  EXPECT_EQ(ChnType::SaveChnColors(), 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(path.c_str()));
  std::string order;
  int sections = 0;
  for (pugi::xml_node n : doc.child("DOC").children()) {
    order += std::string(n.name()) + " ";
    ++sections;
  }
  EXPECT_EQ(sections, 29);
  // The order goes by character code, so "CSP" comes before "Clock": capital S sorts ahead of
  // small l.
  EXPECT_EQ(order.substr(0, 30), "Accel Auxiliary CSP Clock ECG ");
  EXPECT_STREQ(doc.child("DOC").child("Trigger").attribute("B").value(), "3");

  // Emptying the table first makes sure that the values checked next come from the file.
  ChnType::s_mapStrType2Color.clear();
  ChnType::LoadChnColors();
  EXPECT_EQ(ChnType::s_mapStrType2Color["Trigger"], Rgb(1, 2, 3));
  EXPECT_EQ(ChnType::s_mapStrType2Color["EEG"], Rgb(44, 0, 255));
}

// A program that keeps a trace in a static (a page cache, a plug-in's window state) destroys it at
// exit, after every static made later; the trace then saves the colours the user changed.
TEST(ChannelColoursAtExit, ATraceDestroyedAtExitSavesTheColoursAndEnds) {
  // In this style the child runs the test program anew, so its static objects have not yet been
  // made by earlier tests and the order of their making is the one set up below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The holder first, the trace later (as a cache fills): the colour tables are first used
        // after the holder exists, so they are destroyed before it.
        static std::unique_ptr<EEGTraceInfoType> held;
        held = std::make_unique<EEGTraceInfoType>();
        ChnType::s_mapStrType2Color["EEG"] = Rgb(9, 8, 7);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  // The child ended through std::exit, which runs the destructors of statics; the parent now reads
  // what was saved on the way out. The default of 0 would show a missing entry.
  XMLConfigParams saved;
  ASSERT_EQ(saved.Load(ChnType::ColorFilePath().c_str(), false), 0);
  EXPECT_EQ(saved.ReadInt("EEG", "R", 0), 9);
}

// Every trace loads the table: a file rewritten between two loads (in place, same size) is read
// again, and a colour changed in the table but not saved gives way to the file's, as on the first load.
TEST_F(ChannelsTest, EveryLoadSeesTheColourFileAsItStandsNow) {
  const std::string path = ChnType::ColorFilePath();
  qextest::WriteFile(path, "<DOC><EEG R=\"11\"/></DOC>");
  ChnType::LoadChnColors();
  EXPECT_EQ(ChnType::s_mapStrType2Color["EEG"], Rgb(11, 0, 255));
  qextest::WriteFile(path, "<DOC><EEG R=\"22\"/></DOC>");
  ChnType::LoadChnColors();
  EXPECT_EQ(ChnType::s_mapStrType2Color["EEG"], Rgb(22, 0, 255));
  // The file gives EEG only a red part, so the load takes green and blue from the defaults, not
  // from the 1s set here. GSR is not in the file and keeps its changed colour.
  ChnType::s_mapStrType2Color["EEG"] = Rgb(1, 1, 1);
  ChnType::s_mapStrType2Color["GSR"] = Rgb(2, 2, 2);
  // Making the trace performs the load; no explicit call is needed.
  EEGTraceInfoType trace;
  EXPECT_EQ(ChnType::s_mapStrType2Color["EEG"], Rgb(22, 0, 255));
  EXPECT_EQ(ChnType::s_mapStrType2Color["GSR"], Rgb(2, 2, 2));
  std::remove(path.c_str());
  // With the file gone, the red part 22 read earlier must not linger: EEG returns to its default.
  ChnType::LoadChnColors();
  EXPECT_EQ(ChnType::s_mapStrType2Color["EEG"], Rgb(0, 0, 255));
}

// The user's folder is made when the colours are first read; a save after it
// has gone (a cleaned configuration) makes it again.
TEST_F(ChannelsTest, ColoursAreSavedAfterTheUsersFolderHasGone) {
  const std::string path = ChnType::ColorFilePath();
  const std::string folder = path.substr(0, path.rfind('/'));
  // The fixture's load has already made the folder; without this check the removal below could
  // pass without having removed anything.
  ASSERT_EQ(access(folder.c_str(), F_OK), 0);
  std::filesystem::remove_all(folder);
  ChnType::s_mapStrType2Color["EEG"] = Rgb(5, 6, 7);
  EXPECT_EQ(ChnType::SaveChnColors(), 0);
  XMLConfigParams saved;
  ASSERT_EQ(saved.Load(path.c_str(), false), 0);
  EXPECT_EQ(saved.ReadInt("EEG", "G", 0), 6);
}

TEST_F(ChannelsTest, MalformedColourFileKeepsTheDefaults) {
  qextest::WriteFile(ChnType::ColorFilePath(), "<DOC><EEG R=\"1\"");
  // The text breaks off inside the EEG tag, after a complete R value. That value must not be used
  // on its own, or the colour would be Rgb(1, 0, 255).
  ChnType::LoadChnColors();
  EXPECT_EQ(ChnType::s_mapStrType2Color["EEG"], Rgb(0, 0, 255));
}

}  // namespace
