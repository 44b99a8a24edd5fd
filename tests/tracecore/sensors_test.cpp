/*
 * Pins down how sensors behave: their defaults, the table that links type codes to names, the
 * rules for reference and mappable sensors, the XML form, and copying, assigning and moving. The
 * table is shared static state that BuildTypeStrings fills, and XML stores the type by name, so it
 * has to be built before sensors are written or read. The XML tests go from a sensor to a node and
 * back, or start from a node with odd content, to show which fields a read overwrites and which it
 * leaves.
 */
#include "tracecore/sensors.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "tracecore/recording/montage.h"

namespace {

class SensorsTest : public testing::Test {
 protected:
  // Runs before every test, so the shared table is built repeatedly in one process. That relies on
  // a second build changing nothing, which TypeTable checks.
  void SetUp() override { SensorType::BuildTypeStrings(); }
};

TEST_F(SensorsTest, NewSensorDefaultsAndCoordinates) {
  SensorType s("  Fz", 512, 0x20001, true, Sensor::Physical);
  EXPECT_EQ(s.GetName(), "  Fz") << "the constructor keeps leading blanks";
  // Unlike the constructor, SetName strips leading blanks, so the same text gives two different
  // names depending on the way in.
  s.SetName("  Fz");
  EXPECT_EQ(s.GetName(), "Fz");
  EXPECT_EQ(s.GetBits(), 16u);
  EXPECT_EQ(s.GetGain(), 1.0);
  // The default range follows from the 16 bits and is symmetric: 2^15 - 1 = 32767 on both sides,
  // not -32768 below.
  EXPECT_EQ(s.GetMaxDynamics(), 32767.0);
  EXPECT_EQ(s.GetMinDynamics(), -32767.0);
  EXPECT_EQ(s.GetTag(), nullptr);
  // No alias was given, so the alias reads as the current name.
  EXPECT_EQ(s.GetAliasName(), "Fz");
  EXPECT_FALSE(s.HasCoords2D());
  EXPECT_FALSE(s.HasCoords3D());

  // kNoCoord marks a coordinate as unset. Zero is a real position, so {0, 0} counts as having
  // coordinates while a pair with one unset value does not.
  s.SetCoords2D({0.0, SensorType::kNoCoord});
  EXPECT_FALSE(s.HasCoords2D()) << "one coordinate is not enough";
  s.SetCoords2D({0.0, 0.0});
  EXPECT_TRUE(s.HasCoords2D());
  s.SetCoords3D({1.0, 2.0, SensorType::kNoCoord});
  EXPECT_FALSE(s.HasCoords3D());
}

TEST_F(SensorsTest, TypeTable) {
  SensorType::BuildTypeStrings();  // twice changes nothing
  EXPECT_EQ(SensorType::GetTypesCount(), 27u);
  EXPECT_EQ(SensorType::GetTypeStringFromIndex(0), "EEG");
  EXPECT_EQ(SensorType::GetTypeStringFromIndex(26), "Mixed");
  // Index 27 is one past the last entry and gives "Unknown" instead of reading beyond the table.
  EXPECT_EQ(SensorType::GetTypeStringFromIndex(27), "Unknown");
  EXPECT_EQ(SensorType::GetTypeStringFromCode(0x400002), "Trigger");
  EXPECT_EQ(SensorType::GetTypeStringFromCode(0x10001), "Unknown");
  // For the same code the static lookup above says "Unknown", but the sensor itself gives an empty
  // string.
  EXPECT_EQ(SensorType("RF", 1, 0x10001, false, Sensor::Virtual).GetTypeString(), "");
  EXPECT_EQ(SensorType::GetTypeCodeFromString("Mixed"), 0x4000FFFF);
  EXPECT_EQ(SensorType::GetTypeCodeFromString("Service"), 0x2000000);
  // A name that is not matched exactly, or a null pointer, falls back to 0x2000000, so a caller
  // can't tell a failed lookup from that code.
  EXPECT_EQ(SensorType::GetTypeCodeFromString("eeg"), 0x2000000) << "case matters";
  EXPECT_EQ(SensorType::GetTypeCodeFromString(nullptr), 0x2000000);
  // The name table is the inverse of the code table.
  for (unsigned long long i = 0; i < SensorType::GetTypesCount(); ++i) {
    const std::string name = SensorType::GetTypeStringFromIndex(i);
    // Going from name to code and back only works if no two entries share a name or a code; for
    // example "Mixed" gives 0x4000FFFF, which gives "Mixed" again.
    EXPECT_EQ(SensorType::GetTypeStringFromCode(SensorType::GetTypeCodeFromString(name.c_str())), name);
  }
}

// A reference needs both the name RF, in either letter case, and a code of the 0x10000 group; the
// low 16 bits do not matter, as 0x1FFFF shows. Mappable goes by the code alone: a sensor named RF
// with 0x20001 is mappable and no reference.
TEST_F(SensorsTest, ReferenceAndMappable) {
  struct Case {
    char const* name;
    int code;
    bool reference, mappable;
  } const cases[] = {
      {"rf", 0x10001, true, false},   {"RF", 0x20001, false, true}, {"RF", 0x1FFFF, true, false},
      {"Ref", 0x10001, false, false}, {"Cz", 0x20002, false, true}, {"N1", 0x20003, false, true},
      {"EOG", 0x40002, false, false},
  };
  for (Case const& c : cases) {
    SensorType s(c.name, 256, c.code, true, Sensor::Physical);
    EXPECT_EQ(IsReference(s), c.reference) << c.name << " " << std::hex << c.code;
    EXPECT_EQ(IsMappable(s), c.mappable) << c.name << " " << std::hex << c.code;
  }
}

TEST_F(SensorsTest, XmlRoundTripAndLayout) {
  SensorType s("Cz", 512, 0x20001, true, Sensor::Virtual);
  // 0.1, 1e6 / 3 and -1.0 / 3 have no exact binary form, so the exact comparisons after reading
  // hold only if 17 significant digits are written, as in 0.10000000000000001.
  s.SetGain(0.1);
  s.SetBits(24);
  s.SetADType("Delta-Sigma");
  s.SetMaxDynamics(1e6 / 3);
  s.SetMinDynamics(-0.5);
  // The bytes C2 B5 are the micro sign in UTF-8. They are split from the V in meaning only; the
  // unit must come back byte for byte.
  s.SetMU("\xC2\xB5V");
  s.SetCoords2D({0.25, -1.0 / 3});
  s.SetCoords3D({1e-9, 2.5, -7.0});

  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Sensor");
  {
    qextest::CommaLocale comma;  // numbers in files keep a dot whatever the locale
    EXPECT_EQ(s.WriteXML(node), 0);
  }
  // Joins the attribute names in document order, so the check fixes both the order and the exact
  // spelling of the keys, "MainMeasureUnitUnit" included.
  std::string names;
  for (pugi::xml_attribute a : node.attributes()) names += std::string(a.name()) + " ";
  EXPECT_EQ(names,
            "Name AliasName Gain ADbits ADType DynMax DynMin AcqSR UsedMeasureUnit MainMeasureUnitUnit "
            "MainUsedMeasureRatio Type Attribute ");
  EXPECT_STREQ(node.attribute("AliasName").value(), "Cz");
  EXPECT_STREQ(node.attribute("Gain").value(), "0.10000000000000001");
  EXPECT_STREQ(node.attribute("MainUsedMeasureRatio").value(), "1000000");
  EXPECT_STREQ(node.attribute("Type").value(), "EEG");
  EXPECT_STREQ(node.attribute("Attribute").value(), "Virtual");

  // Builds a sensor from the node alone, so everything checked below has travelled through the
  // XML.
  SensorType r(node);
  EXPECT_EQ(r.GetName(), "Cz");
  EXPECT_EQ(r.GetAliasName(), "Cz");
  EXPECT_EQ(r.GetGain(), 0.1);
  EXPECT_EQ(r.GetBits(), 24u);
  EXPECT_EQ(r.GetADType(), "Delta-Sigma");
  EXPECT_EQ(r.GetMaxDynamics(), 1e6 / 3);
  EXPECT_EQ(r.GetMinDynamics(), -0.5);
  EXPECT_EQ(r.GetAcqSR(), 512u);
  EXPECT_EQ(r.GetMU(), "\xC2\xB5V");
  EXPECT_EQ(r.GetType(), 0x20001);
  EXPECT_TRUE(r.IsVirtual());
  EXPECT_TRUE(r.IsSignal());
  std::array<double, 2> xy;
  std::array<double, 3> xyz;
  r.GetCoords2D(xy);
  r.GetCoords3D(xyz);
  EXPECT_EQ(xy, (std::array<double, 2>{0.25, -1.0 / 3}));
  EXPECT_EQ(xyz, (std::array<double, 3>{1e-9, 2.5, -7.0}));
}

TEST_F(SensorsTest, XmlWriteKeepsExistingCoordinatesAndReadToleratesOddElements) {
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Sensor");
  node.append_child("Coords2D").append_attribute("X") = "5";
  SensorType plain("A", 1, 0x40002, true, Sensor::Physical);
  // The sensor has no coordinates, so the write neither clears the Coords2D child that is already
  // there nor adds a Coords3D child.
  plain.WriteXML(node);
  EXPECT_STREQ(node.child("Coords2D").attribute("X").value(), "5") << "unset coordinates write nothing";
  EXPECT_FALSE(node.child("Coords3D"));

  // Lower-case class leaves the class; an unknown type name is Unknown; bad
  // numbers read as 0; missing coordinate attributes read as 0.
  pugi::xml_document odd;
  pugi::xml_node o = odd.append_child("Sensor");
  o.append_attribute("Name") = "   C3";
  o.append_attribute("Attribute") = "virtual";
  o.append_attribute("Type") = "Service";
  o.append_attribute("Gain") = "abc";
  o.append_child("Coords2D").append_attribute("X") = "1.5";
  // Starts as a physical sensor with a valid type, so the checks can tell a field that was
  // overwritten (type, gain) from one that was kept (the class, since "virtual" is not
  // recognised).
  SensorType s("x", 1, 0x20001, true, Sensor::Physical);
  s.ReadXML(o);
  EXPECT_EQ(s.GetName(), "C3");
  EXPECT_FALSE(s.IsVirtual());
  EXPECT_EQ(s.GetType(), 0x2000000);
  EXPECT_EQ(s.GetGain(), 0.0);
  std::array<double, 2> xy;
  s.GetCoords2D(xy);
  // The Coords2D element exists but lacks Y, which therefore reads as 0. Only when the whole
  // element is missing, as with Coords3D below, do the old values stay.
  EXPECT_EQ(xy, (std::array<double, 2>{1.5, 0.0}));
  std::array<double, 3> xyz;
  s.GetCoords3D(xyz);
  EXPECT_EQ(xyz[0], SensorType::kNoCoord) << "a missing element keeps the coordinates";
}

TEST_F(SensorsTest, SamplesAndCopies) {
  SensorType s("Fz", 256, 0x20001, true, Sensor::Physical);
  s.ReSize(4);
  EXPECT_EQ(s.Signal().size(), 4u);
  std::valarray<float> v{1, 2, 3};
  s.SetSignal(v);
  EXPECT_EQ(s.Signal().size(), 3u);
  // The cast picks the pointer overload. A null pointer is ignored: the three samples are still
  // there two lines later.
  s.SetSignal(static_cast<std::valarray<float> const*>(nullptr));
  s.Clear();
  EXPECT_EQ(s.Signal()[2], 3.0f) << "Clear keeps the samples";
  s.SetAliasName("Frontal");

  SensorType c(s);
  EXPECT_EQ(c.GetAliasName(), "Frontal");
  EXPECT_EQ(c.Signal().size(), 3u);
  // Differs from s in name, type, class and signal flag, so values left over from before the
  // assignment would show.
  SensorType d("x", 1, 0x40002, false, Sensor::Virtual);
  d = s;
  EXPECT_EQ(d.GetName(), "Fz");
  EXPECT_EQ(d.Signal()[1], 2.0f);
  EXPECT_TRUE(d.IsSignal());
  auto const& self_d = d;  // the same object, under another name
  // Assigning a sensor to itself must not lose its contents, as an operator that cleared its
  // members before copying would.
  d = self_d;
  EXPECT_EQ(d.GetName(), "Fz");
}

TEST_F(SensorsTest, DerivedSensors) {
  VirtualSensorType tm("TM", -2, 500, 0x800000);
  EXPECT_EQ(tm.GetIndex(), -2);
  EXPECT_TRUE(tm.IsVirtual());
  EXPECT_FALSE(tm.IsSignal());
  VirtualSensorType moved(std::move(tm));
  EXPECT_EQ(moved.GetName(), "TM");
  EXPECT_EQ(moved.GetIndex(), -2);

  auto* parent = reinterpret_cast<SpatialFilter const*>(&moved);  // only compared, never used
  // The component only records the address of its parent, and a copy carries the same address.
  ComponentType ic("IC1", parent, 500, 0x80001);
  // Renaming changes the name but not the original name fixed at construction; the copy has to
  // carry both.
  ic.SetName("renamed");
  ComponentType copy(ic);
  EXPECT_EQ(copy.GetParent(), parent);
  EXPECT_EQ(copy.GetOriginalName(), "IC1");
  EXPECT_EQ(copy.GetName(), "renamed");
  EXPECT_TRUE(copy.IsVirtual());
  EXPECT_TRUE(copy.IsSignal());
}

}  // namespace
