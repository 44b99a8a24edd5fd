// The format helper: the single-sample codec of each data mode, the mode
// setters, and the XML records every native file shares.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/qex/qexbuilder.h"
#include "formats/qex/qexhelper.h"
#include "formats/qex/qexsensor.h"
#include "formats/qex/qextime.h"
#include "syscore/platformobject.h"
#include "tracecore/sensors.h"

using namespace Qex::Format;

namespace {

// Fixes every mode except the data mode, the one that decides how a single sample is coded, so the
// codec tests differ in nothing else.
QexHelper MakeHelper(Data::Mode data) {
  return QexHelper(Type::Recording, Link::External, File::Binary, Sort::BySample, data);
}

// The bytes WriteSample put into a memory stream.
template <typename V>
std::vector<unsigned char> Written(Data::Mode mode, V value) {
  QexHelper h = MakeHelper(mode);
  std::FILE* f = std::tmpfile();
  h.WriteSample(f, value);
  // The position after the write gives the number of bytes produced; it is 0 for a mode that
  // stores nothing, and the read below is then skipped.
  std::vector<unsigned char> bytes(static_cast<size_t>(std::ftell(f)));
  std::rewind(f);
  if (!bytes.empty()) {
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
  return bytes;
}

template <typename V>
V ReadBack(Data::Mode mode, std::vector<unsigned char> const& bytes, V initial) {
  // The starting value comes from the caller so that a read which transfers nothing can be told
  // from one that stored a 0. ReadSample must return 0 in that case too.
  QexHelper h = MakeHelper(mode);
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  V value = initial;
  EXPECT_EQ(h.ReadSample(f, value), 0);
  std::fclose(f);
  return value;
}

using Bytes = std::vector<unsigned char>;

}  // namespace

TEST(QexHelperCodec, WritesEachDataModeLittleEndianWithoutClamping) {
  struct Case {
    Data::Mode mode;
    double value;
    Bytes bytes;
    double readDouble;
    int readInt;
  };
  // Traced for the first row: 40000.7 is cut to 40000, which is 0x9C40, stored low byte first.
  // Read back as a signed 16-bit number it is 40000 - 65536 = -25536. In the second row -1.5
  // becomes -1, whose 16 bits read as 65535.
  const Case cases[] = {
      {Data::Int16, 40000.7, {0x40, 0x9C}, -25536, -25536},
      {Data::Uint16, -1.5, {0xFF, 0xFF}, 65535, 65535},
      {Data::Int32, -0.7, {0, 0, 0, 0}, 0, 0},
      {Data::Uint32, 3000000000.0, {0x00, 0x5E, 0xD0, 0xB2}, 3000000000.0, -1294967296},
      {Data::Real4, 2.9, {0x9A, 0x99, 0x39, 0x40}, 2.9000000953674316, 2},
      {Data::Real4, -2.9, {0x9A, 0x99, 0x39, 0xC0}, -2.9000000953674316, -2},
      {Data::Real8, -2.5, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, -2.5, -2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(qexformat::DataModeText(c.mode));
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Written(c.mode, c.value), c.bytes);
    EXPECT_EQ(ReadBack(c.mode, c.bytes, 0.0), c.readDouble);
    // The 0 in place of 0.0 makes the value an int. A stored 3000000000 then reads as 3000000000 -
    // 4294967296 = -1294967296, and floating values are cut toward zero, so -2.9 gives -2.
    EXPECT_EQ(ReadBack(c.mode, c.bytes, 0), c.readInt);
  }
  // Integers keep their low bits: 70000 as Int16 is 4464.
  EXPECT_EQ(Written(Data::Int16, 70000), (Bytes{0x70, 0x11}));
  // Values far outside an integer range do not wrap unpredictably: they saturate first.
  EXPECT_EQ(Written(Data::Int32, 1e30), (Bytes{0xFF, 0xFF, 0xFF, 0x7F}));
}

TEST(QexHelperCodec, UnknownDataModeTransfersNothingAndReadsAtTheEndKeepTheValue) {
  QexHelper h = MakeHelper(Data::Real4);
  // The setter does not check its argument: it takes 7, reports success and hands it back. It is
  // the codec that ignores a mode it does not know.
  EXPECT_TRUE(h.SetFormatModeData(static_cast<Data::Mode>(7)));
  EXPECT_EQ(h.GetFormatModeData(), 7u);
  EXPECT_TRUE(Written(static_cast<Data::Mode>(7), 1.0).empty());
  EXPECT_EQ(ReadBack(static_cast<Data::Mode>(7), Bytes{1, 2, 3, 4}, 42.0), 42.0);
  // A read past the end of the file leaves the value as it was.
  EXPECT_EQ(ReadBack(Data::Real4, Bytes{1, 2}, 7), 7);
}

TEST(QexHelperModes, BuilderHelperIsANativeRecordingOfVersion100) {
  QexObjectsBuilder builder;
  std::unique_ptr<ZizoderezHelper> made(builder.CreateFileHelper(nullptr));
  // The cast pointer is a view of the object; made stays its owner.
  auto* h = dynamic_cast<QexHelper*>(made.get());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetFormatModeType(), Type::Recording);
  EXPECT_EQ(h->GetFormatModeLink(), Link::External);
  EXPECT_EQ(h->GetFormatModeFile(), File::Binary);
  EXPECT_EQ(h->GetFormatModeSort(), Sort::BySample);
  EXPECT_EQ(h->GetFormatModeData(), Data::Real4);
  EXPECT_EQ(h->GetFormatVersion(), 100u);
}

TEST(QexHelperHeader, GenericPartNamesModesAsWordsAndUnknownValues) {
  QexHelper h = MakeHelper(Data::Int16);
  h.SetFormatModeFile(File::Headerless);
  h.SetFormatModeSort(static_cast<Sort::Mode>(5));
  std::list<SensorType const*> none;
  ASSERT_EQ(h.WriteHeaderXML("a.qex", "a.bin", none, nullptr), 0);
  pugi::xml_node doc = h.GetXMLDocRoot();
  pugi::xml_node info = doc.child("FileInfo");
  EXPECT_STREQ(info.attribute("Signals").value(), "a.bin");
  EXPECT_STREQ(info.attribute("Version").value(), "100");
  EXPECT_STREQ(info.attribute("DataTypeMode").value(), "0");
  EXPECT_TRUE(info.child("Parent"));
  EXPECT_STREQ(doc.child("Generator").attribute("Program").value(), "QexFormat.dll");
  pugi::xml_node format = doc.child("Format");
  // Headerless is a named mode, yet the header has no word for it and says "Unknown", just as for
  // the sort mode 5, which has no name.
  EXPECT_STREQ(format.attribute("FileMode").value(), "Unknown");
  EXPECT_STREQ(format.attribute("LinkMode").value(), "External");
  EXPECT_STREQ(format.attribute("SortMode").value(), "Unknown");
  EXPECT_STREQ(format.attribute("DataMode").value(), "Int16");
  // Without a platform object the Platform element stays empty.
  EXPECT_FALSE(doc.child("Generator").child("Platform").first_child());

  // Written again, attributes are replaced, not repeated.
  ASSERT_EQ(h.WriteHeaderXML("a.qex", "b.bin", none, nullptr), 0);
  // Counts by hand because a lookup by name would return the first match and hide a repeated
  // attribute.
  int count = 0;
  for (pugi::xml_attribute a = info.first_attribute(); a; a = a.next_attribute())
    count += std::string(a.name()) == "Signals";
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(info.attribute("Signals").value(), "b.bin");
}

TEST(QexHelperHeader, OlderVersionWritesValuesAsChildElements) {
  QexHelper h = MakeHelper(Data::Real4);
  // The version decides the layout: at 100 the values are attributes, at 95 they become child
  // elements, so the "Version" attribute must be absent.
  h.SetFormatVersion(95);
  std::list<SensorType const*> none;
  h.WriteHeaderXML("a.qex", "a.bin", none, nullptr);
  pugi::xml_node doc = h.GetXMLDocRoot();
  EXPECT_FALSE(doc.child("FileInfo").attribute("Version"));
  EXPECT_STREQ(doc.child("FileInfo").child("Parent").child_value("Type"), "Live");
  EXPECT_STREQ(doc.child("Generator").child_value("VersionMin"), "9");
}

namespace {

class TestPlatform : public TPlatform<XMLConfigParams, MSWinOS, WidgetGUI, GenericHW> {
 public:
  int Donate() override { return 0; }
};

}  // namespace

TEST(QexHelperRecords, PlatformRecordSortsPropertiesAndSkipsEmptyMaps) {
  TestPlatform platform;
  // Given out of order on purpose; the record must list them by name, from "Additional" to
  // "PlatformID".
  platform.GetOS()->m_properties = {
      {"Name", "Linux"}, {"PlatformID", "4"}, {"Additional", "x"}, {"Build", "1"}};
  platform.GetHW()->m_properties = {{"Architecture", "AMD64"}};
  // An empty map must leave no element behind, which is why the children below go from "CPU"
  // straight to "DataTypes".
  platform.GetGUI()->m_properties.clear();
  QexHelper h = MakeHelper(Data::Real4);
  pugi::xml_node node = h.GetXMLDocRoot().append_child("Platform");
  EXPECT_EQ(h.WritePlatform(node, &platform), 0);

  std::vector<std::string> children;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) children.push_back(c.name());
  EXPECT_EQ(children, (std::vector<std::string>{"OS", "CPU", "DataTypes"}));
  EXPECT_STREQ(node.child("OS").first_child().name(), "Additional");
  EXPECT_STREQ(node.child("OS").last_child().name(), "PlatformID");
  EXPECT_STREQ(node.child("OS").child_value("Name"), "Linux");

  pugi::xml_node types = node.child("DataTypes");
  std::vector<std::string> records;
  for (pugi::xml_node c = types.first_child(); c; c = c.next_sibling()) records.push_back(c.name());
  EXPECT_EQ(records, (std::vector<std::string>{"Real8", "Real4", "Uint32", "Int32", "Int16", "Uint16"}));
  pugi::xml_node int16 = types.child("Int16");
  EXPECT_STREQ(int16.attribute("min").value(), "-32768");
  EXPECT_STREQ(int16.attribute("max").value(), "32767");
  // Epsilon belongs to the floating types, so an integer record has none.
  EXPECT_FALSE(int16.attribute("epsilon"));
  EXPECT_STREQ(int16.attribute("is_modulo").value(), "Y");
  pugi::xml_node real4 = types.child("Real4");
  EXPECT_STREQ(real4.attribute("epsilon").value(), "1.19209e-07");
  // For a floating type "min" is the smallest positive normal value, not the most negative one,
  // whereas for Int16 it is -32768.
  EXPECT_STREQ(real4.attribute("min").value(), "1.17549e-38");
  EXPECT_STREQ(types.child("Real8").attribute("max").value(), "1.79769e+308");
  EXPECT_STREQ(types.child("Uint32").attribute("max").value(), "4294967295");

  // A second write keeps one element per property but adds the records again.
  platform.GetOS()->m_properties["Name"] = "Other";
  h.WritePlatform(node, &platform);
  int os = 0;
  for (pugi::xml_node c = node.child("OS"); c; c = c.next_sibling("OS")) ++os;
  EXPECT_EQ(os, 1);
  EXPECT_STREQ(node.child("OS").child_value("Name"), "Other");
  int real8 = 0;
  for (pugi::xml_node c = types.child("Real8"); c; c = c.next_sibling("Real8")) ++real8;
  EXPECT_EQ(real8, 2);

  pugi::xml_node bare = h.GetXMLDocRoot().append_child("Bare");
  // Without a platform the property elements are left out, but the data types are still written.
  h.WritePlatform(bare, nullptr);
  EXPECT_STREQ(bare.first_child().name(), "DataTypes");
  EXPECT_FALSE(bare.first_child().next_sibling());
}

TEST(QexHelperRecords, TimesAndSensorLists) {
  QexHelper h = MakeHelper(Data::Real4);
  pugi::xml_node root = h.GetXMLDocRoot();
  QexTimeWithOffset t(-44, 3, 2, 14, 35, 10, 250, 0, 512);
  h.WriteTime("ReferenceTime", root, &t);
  pugi::xml_node ref = root.child("ReferenceTime");
  EXPECT_STREQ(ref.attribute("Year").value(), "-44");
  EXPECT_STREQ(ref.attribute("Hour").value(), "14");
  // Nothing is written after the milliseconds, although the time was built with two more values
  // behind the 250.
  EXPECT_STREQ(ref.last_attribute().name(), "Millisecond");
  // A null time still creates the element, but without attributes, so a reader must not take its
  // presence for a valid time.
  h.WriteTime("Empty", root, nullptr);
  EXPECT_TRUE(root.child("Empty"));
  EXPECT_FALSE(root.child("Empty").first_attribute());

  SensorType a("Fp1", 256, 0x20001, true, Sensor::Physical);
  SensorType b("Fp2", 256, 0x20001, true, Sensor::Physical);
  SensorType c("Cz", 256, 0x20001, true, Sensor::Physical);
  pugi::xml_node list = root.append_child("List");
  EXPECT_EQ(h.SaveSensorsList(list, {}), 0);
  EXPECT_FALSE(list.first_child());
  EXPECT_EQ(h.SaveSensorsList(list, {&a, &b, &c}), 0);
  // A foreign element between the sensors must be stepped over; stopping at it would lose Fp2 and
  // Cz.
  list.insert_child_after("Other", list.first_child());

  // The list starts with one entry to show that reading appends and does not clear: 1 + 3 = 4.
  std::list<SensorType const*> read{&a};
  EXPECT_EQ(h.CreateSensorsList(list, read), 0);
  ASSERT_EQ(read.size(), 4u);
  std::vector<std::string> names;
  for (SensorType const* s : read) names.push_back(s->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Fp1", "Fp1", "Fp2", "Cz"}));
  // The first entry points to the local sensor a and must not be deleted. The rest were created by
  // the helper and belong to the caller.
  read.pop_front();
  for (SensorType const* s : read) delete s;

  std::unique_ptr<SensorType> made(h.CreateSensor(list.child("Sensor")));
  // The helper creates the format's own sensor class, not the plain SensorType that was saved.
  EXPECT_NE(dynamic_cast<QexSensorType*>(made.get()), nullptr);
  EXPECT_EQ(made->GetAcqSR(), 256u);
}
