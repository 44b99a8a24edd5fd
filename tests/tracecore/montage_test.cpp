/*
 * Builds small montages from the fixture's sensors, each paired with one reference, and checks
 * channel queries, the mapping predicates, removal and equality. Channels refer to the sensors
 * they were made from, so a later change to a sensor shows through the montage and the sensors
 * must outlive it. The list tests use montages without channels and check the order of user and
 * built-in entries, stable addresses and the reports to a removal listener.
 */
#include "tracecore/recording/montage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracecore/sensors.h"

namespace {

class MontageTest : public testing::Test {
 protected:
  // The fixture's sensors are members, so they are already constructed when this runs.
  void SetUp() override { SensorType::BuildTypeStrings(); }
  // The first four types share the class 0x20000 and eog lies in 0x40000, which lets the tests ask
  // for a whole class or for one exact type.
  SensorType fz{"Fz", 512, 0x20001, true, Sensor::Physical};
  SensorType cz{"Cz", 512, 0x20001, true, Sensor::Physical};
  SensorType meg{"M1", 512, 0x20002, true, Sensor::Physical};
  SensorType nirs{"N1", 512, 0x20003, true, Sensor::Physical};
  SensorType eog{"EOG", 512, 0x40002, true, Sensor::Physical};
  SensorType rf{"RF", 512, 0x10001, false, Sensor::Virtual};

  // Channel order follows the vector, and equality depends on that order.
  MontageType Unipolar(std::vector<SensorType*> const& sensors, char const* name = "Uni") {
    MontageType m(name);
    for (SensorType* s : sensors) {
      ChnType c(s, &rf);
      m.AppendChannel(c);
    }
    return m;
  }
};

TEST_F(MontageTest, ChannelAccessAndTypeQueries) {
  MontageType m = Unipolar({&fz, &meg, &nirs, &eog});
  EXPECT_EQ(m.GetNumTraces(), 4u);
  EXPECT_EQ(m.GetChn(3)->GetLabel(), "EOG-RF");
  EXPECT_EQ(m.GetChn(4), nullptr);

  std::list<ChnType const*> brain, eeg;
  // A code with zero low digits matches its whole class: 0x20001, 0x20002 and 0x20003 count,
  // 0x40002 does not. The full code in the next query matches fz alone.
  EXPECT_EQ(m.GetChnListOfType(brain, 0x20000), 3u);
  EXPECT_EQ(m.GetChnListOfType(eeg, 0x20001), 1u);
  EXPECT_EQ(eeg.front()->GetLabel(), "Fz-RF");
  // A channel takes its type from its first sensor, so rf's 0x10001 is missing here and turns up
  // only among the used sensors.
  EXPECT_EQ(m.GetChnTypeSet(), (std::set<int>{0x20001, 0x20002, 0x20003, 0x40002}));
  EXPECT_EQ(m.GetUsedSensorTypeSet(), (std::set<int>{0x10001, 0x20001, 0x20002, 0x20003, 0x40002}));
}

TEST_F(MontageTest, UnipolarAndMappable) {
  MontageType empty("E");
  // Without channels both answers are false, not vacuously true.
  EXPECT_FALSE(empty.IsMappable());
  EXPECT_FALSE(empty.IsUnipolar());

  MontageType m = Unipolar({&fz, &cz});
  EXPECT_TRUE(m.IsUnipolar());
  EXPECT_TRUE(m.IsMappable());
  EXPECT_FALSE(m.IsMappable2D());
  // Coordinates on cz alone turn the answer; fz gets none in this test.
  cz.SetCoords2D({0.0, 0.1});
  EXPECT_TRUE(m.IsMappable2D());

  // One channel without rf is enough to end both properties for the whole montage.
  ChnType bip(&fz, &cz);
  m.AppendChannel(bip);
  EXPECT_FALSE(m.IsUnipolar());
  EXPECT_FALSE(m.IsMappable());
}

TEST_F(MontageTest, RemoveAndEquality) {
  MontageType a = Unipolar({&fz, &cz});
  MontageType b = Unipolar({&cz, &fz});
  EXPECT_FALSE(a == b) << "order counts";

  ChnType absent(&meg, &rf);
  a.RemoveChannel(absent);
  EXPECT_EQ(a.GetNumTraces(), 2u);
  // This is a new object with the same two sensors, so removal matches a channel by content, not
  // by address.
  ChnType first(&cz, &rf);
  b.RemoveChannel(first);
  EXPECT_EQ(b.GetNumTraces(), 1u);
  EXPECT_EQ(b.GetChn(0)->GetLabel(), "Fz-RF");

  MontageType c(a);
  EXPECT_TRUE(c == a);
  c.AddAvgSensor(&fz);
  EXPECT_FALSE(c == a) << "averaged sensors count";
  c.SetComment("x");
  c.Init();
  EXPECT_EQ(c.GetName(), "");
  EXPECT_EQ(c.GetNumTraces(), 0u);
  EXPECT_TRUE(c.GetAvgSensors().empty());
}

TEST_F(MontageTest, ListKeepsBuiltInMontagesLast) {
  MontageList list;
  // -10 means that nothing was deleted, be it for null, an unknown montage or a built-in one.
  EXPECT_EQ(list.DeleteUserMontage(nullptr), -10);
  EXPECT_EQ(list.GetUniMtg(), nullptr);
  list.AppendUserMontage(MontageType("U1"));
  list.AppendUserMontage(MontageType("U2"));
  for (char const* name : {"ALL-MAP", "Ref", "CAR", "Unipolar"}) list.AppendBuiltInMontage(MontageType(name));

  // U3 arrives after the built-in montages but takes user index 2, ahead of them.
  EXPECT_EQ(list.AppendUserMontage(MontageType("U3")), 0);
  EXPECT_EQ(list.GetUserMontageCount(), 3);
  EXPECT_EQ(list.GetUserMontage(2)->GetName(), "U3");
  EXPECT_EQ(list.GetUniMtg()->GetName(), "Unipolar");
  EXPECT_EQ(list.GetCARMtg()->GetName(), "CAR");
  EXPECT_EQ(list.GetRefMtg()->GetName(), "Ref");
  EXPECT_EQ(list.GetAcqMontage()->GetName(), "U1");
  EXPECT_EQ(list.GetUserMontage(7), nullptr);

  std::vector<std::string> names;
  for (MontageType const& m : list) names.push_back(m.GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"U1", "U2", "U3", "ALL-MAP", "Ref", "CAR", "Unipolar"}));

  MontageType missing("nope");
  EXPECT_EQ(list.DeleteUserMontage(&missing), -10);
  MontageType car("CAR");
  EXPECT_EQ(list.DeleteUserMontage(&car), -10) << "built-in montages stay";
  MontageType u2("U2");
  EXPECT_EQ(list.DeleteUserMontage(&u2), 0);
  EXPECT_EQ(list.GetUserMontageCount(), 2);
  EXPECT_EQ(list.size(), 6u);
  EXPECT_EQ(list.GetUserMontage(1)->GetName(), "U3");

  // The copy has its own entries and user count, so clearing the original leaves its two user
  // montages in place.
  MontageList copy(list);
  EXPECT_EQ(copy.GetTotalMontageCount(), 6u);
  EXPECT_EQ(list.m_mfUpdated.GetName(), "m_mfUpdated");
  EXPECT_EQ(list.m_mfSelected.GetName(), "m_mfSelected");
  list.clear();
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(list.GetUserMontageCount(), 0);
  EXPECT_EQ(copy.GetUserMontageCount(), 2);
}

TEST_F(MontageTest, ListKeepsAddressesAndToldOfRemovals) {
  MontageList list;
  std::vector<std::string> removed;
  list.SetRemovalListener([&](MontageType const& m) { removed.push_back(m.GetName()); });
  list.AppendUserMontage(MontageType("U1"));
  list.AppendBuiltInMontage(MontageType("Unipolar"));
  // These pointers are taken before 50 more appends and must stay valid, so the list cannot keep
  // its montages in storage that moves them as it grows.
  MontageType* u1 = list.GetUserMontage(0);
  MontageType* uni = list.GetUniMtg();
  for (int i = 0; i < 50; ++i) list.AppendUserMontage(MontageType(("V" + std::to_string(i)).c_str()));
  EXPECT_EQ(list.GetUserMontage(0), u1);
  EXPECT_EQ(list.GetUniMtg(), uni);

  MontageType v0("V0");
  ASSERT_EQ(list.DeleteUserMontage(&v0), 0);
  EXPECT_EQ(list.GetUniMtg(), uni);
  // The argument is the very element being removed, so u1 dangles after this call. The listener
  // still reads its name, hence it has to be told before the montage is gone.
  ASSERT_EQ(list.DeleteUserMontage(u1), 0) << "a montage of the list itself";
  EXPECT_EQ(removed, (std::vector<std::string>{"V0", "U1"}));

  MontageList copy(list);
  copy.clear();
  EXPECT_EQ(removed.size(), 2u) << "a copy has no listener";
  removed.clear();
  MontageList small;
  small.AppendBuiltInMontage(MontageType("X"));
  // Two first montages plus 50 more, less V0 and U1, leave 50 to report. Assignment keeps the
  // target's own listener, as the later report of X shows.
  list = small;
  EXPECT_EQ(removed.size(), 50u) << "every montage replaced";
  EXPECT_EQ(list.GetUniMtg()->GetName(), "X");
  list.clear();
  EXPECT_EQ(removed.back(), "X");
}

}  // namespace
