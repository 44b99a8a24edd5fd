// Trials, the data record, measures and the averaging macro with their files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <sstream>
#include <string>

#include "support/test_support.h"
#include "tracecore/averaging.h"
#include "tracecore/sensors.h"

namespace {

// Exercises trials, the data record, measures and the averaging macro through their own calls,
// with no recording behind them. Each Text overload writes its object under a new DOC element and
// returns the XML without indentation or declaration; round trips and failed loads are judged by
// comparing two such texts. A setting that WriteXML leaves out therefore goes unnoticed in those
// comparisons. ReadMacro goes the other way, from XML to a macro, and Filled supplies a macro to
// write, copy and describe. The file tests work in a folder from MakeTempDir and check the return
// code as well as what the object holds afterwards.
std::string Text(ErpMacroType const& m) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("DOC");
  m.WriteXML(root);
  std::ostringstream os;
  doc.save(os, "", pugi::format_raw | pugi::format_no_declaration);
  return os.str();
}

std::string Text(ErpMeasMacro const& m) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("DOC");
  m.WriteXML(root);
  std::ostringstream os;
  doc.save(os, "", pugi::format_raw | pugi::format_no_declaration);
  return os.str();
}

// The checks here are EXPECT, since ASSERT needs a function that returns void. A bad document is
// reported, but the macro is still returned and the caller goes on.
ErpMacroType ReadMacro(char const* xml) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml));
  ErpMacroType m;
  EXPECT_EQ(m.ReadXML(doc.document_element()), 0);
  return m;
}

// A macro that differs from the defaults everywhere it can.
ErpMacroType Filled() {
  ErpMacroType m;
  m.m_DivisionLen = 50;
  // Given out of order on purpose: the set sorts them, so the long description lists S 1 before S
  // 2.
  m.m_Triggers = {"S 2", "S 1"};
  m.m_SegEvents = {"Block"};
  m.m_ArtRejectMode = 4;
  m.m_RejAllChannels = true;
  // The repeated Fz is kept, as this container allows duplicates, so a round trip has to write and
  // read all three entries.
  m.m_ArtChannels = {"Fz", "Cz", "Fz"};
  m.m_AmplMin = -75;
  m.m_AmplMax = 80;
  m.m_ArtEvents = {"Blink"};
  m.m_BaselineEnable = true;
  // The baseline range set below appears in the long description, and is used at all, only while
  // this flag is off.
  m.m_BaselineAllLength = false;
  m.m_CondSpot.m_Mode = 2;
  m.m_CondSpot.m_Events = {"Resp"};
  m.m_CondSpot.m_FromMS = 100;
  m.m_CondSpot.m_ToMS = 900;
  m.m_CondSpot.m_IsUserResponse = true;
  m.m_CondState.m_Mode = 1;
  m.m_CondState.m_Events = {"Sleep"};
  m.m_MovingRange = {5, 0, 1, 0, 1};
  m.m_ArtFromMS = -20;
  m.m_ArtToMS = 300;
  m.m_BaselineFromMS = -100;
  m.m_BaselineToMS = 0;
  m.m_RangeFrom = 3;
  m.m_RangeTo = 40;
  m.m_RangeEnabled = true;
  m.m_UserResponse = true;
  m.m_ComputeVariance = false;
  m.m_Color = 0x123456;
  m.m_Thickness = 3;
  m.m_Style = 2;
  m.m_PreMS = -100;
  m.m_DurationMS = 600;
  auto meas = std::make_unique<ErpMeasMacro>("P300");
  meas->SetMeasMode(1);
  meas->SetMeasType(ErpMeas::Mean);
  meas->SetSensP({"Pz", "Cz"});
  meas->Peak1().SetTime(250);
  meas->Peak2().SetTime(450);
  // The macro owns its measures through unique_ptr, so the measure is moved in and must not be
  // used through meas afterwards.
  m.m_Measures.push_back(std::move(meas));
  return m;
}

// ------------------------------------------------------------------ TrialInfo

TEST(TrialInfo, KeepsItsIntervalWithoutTriggerAndLimitsTheDiscardBits) {
  XTime64 b(100, 1000), e(200, 1000);
  XEventType type("S1", Event::Class::Spot, 0, "");
  TrialInfo t(nullptr, &type, XTimeInterval(&b, &e));
  EXPECT_EQ(t.GetTrigger(), nullptr);
  // The type is held by address, not cloned, so an event type has to outlive the trials that point
  // to it.
  EXPECT_EQ(t.GetType(), &type);
  EXPECT_TRUE(t.GetInterval().Begin()->IsEqualTo(&b));

  // With a flag argument the call sets or clears bits and refuses 8, leaving the value at 0.
  // Setting 3 and then clearing 1 leaves 2.
  EXPECT_FALSE(t.SetDiscard(8, true));
  EXPECT_EQ(t.GetDiscard(), 0);
  EXPECT_TRUE(t.SetDiscard(3, true));
  EXPECT_TRUE(t.SetDiscard(1, false));
  EXPECT_EQ(t.GetDiscard(), 2);
  // The form without a flag replaces the whole value, so 9 is taken although it contains the bit
  // refused above. It returns false when the value is already the one given.
  EXPECT_TRUE(t.SetDiscard(9));
  EXPECT_EQ(t.GetDiscard(), 9);
  EXPECT_FALSE(t.SetDiscard(9));
}

TEST(TrialInfo, ShiftMovesTriggerAndBothEnds) {
  XTime64 trigger(1000, 1000), b(750, 1000), e(1750, 1000);
  TrialInfo t(&trigger, nullptr, XTimeInterval(&b, &e));
  // Moves by 10 ticks at a rate of 1000: the trigger goes from 1000 to 1010 and the window from
  // 750..1750 to 760..1760, so its length stays the same.
  t.Shift(10, 1000);
  EXPECT_EQ(dynamic_cast<XTime64 const*>(t.GetTrigger())->GetTicks(), 1010);
  EXPECT_EQ(dynamic_cast<XTime64 const*>(t.GetInterval().Begin())->GetTicks(), 760);
  EXPECT_EQ(dynamic_cast<XTime64 const*>(t.GetInterval().End())->GetTicks(), 1760);
  // The trial's trigger is its own clone.
  EXPECT_EQ(trigger.GetTicks(), 1000);
  // The copy needs time objects of its own. If it shared them, shifting it by 5 would take the
  // first trial's trigger to 1015.
  TrialInfo copy(t);
  copy.Shift(5, 1000);
  EXPECT_EQ(dynamic_cast<XTime64 const*>(t.GetTrigger())->GetTicks(), 1010);
}

TEST(DataRecord, ClearAndIndependentCopies) {
  DataRecord r;
  r.SetDataType("EEG");
  r.SetRecordDate("2024-05-01");
  r.SetViewerName("ERP");
  r.SetDriverName("QexFormat");
  r.SetFilePath(FilePath("/data/subject/run1.qex"));
  EXPECT_STREQ(r.GetFileName(), "/data/subject/run1.qex");
  // Taken before Clear, so the checks on the copy fail if both records share their strings.
  DataRecord copy(r);
  r.Clear();
  // EXPECT_STREQ tells a null pointer from an empty string, so a cleared record must still return
  // a readable string.
  EXPECT_STREQ(r.GetDataType(), "");
  EXPECT_STREQ(r.GetViewerName(), "");
  EXPECT_STREQ(r.GetDriverName(), "");
  EXPECT_STREQ(r.GetRecordDate(), "");
  EXPECT_TRUE(r.GetFilePath().IsEmpty());
  EXPECT_STREQ(copy.GetDataType(), "EEG");
  EXPECT_STREQ(copy.GetFileName(), "/data/subject/run1.qex");
  r = copy;
  auto const& self_r = r;  // the same object, under another name
  // An assignment that emptied its target before reading the source would lose the driver name
  // here.
  r = self_r;
  EXPECT_STREQ(r.GetDriverName(), "QexFormat");
}

// ------------------------------------------------------------------ measures

TEST(ErpMeasMacro, NamesOfPeakModesAndTypes) {
  std::string name = "keep";
  MeasPeakMode p;
  // The name is written into the caller's string, whose text is then returned. Mode 9 has no name
  // and writes nothing, so the string still shows MinVal from the call before.
  p.SetPeakMode(4);
  EXPECT_STREQ(p.GetPeakModeName(name), "MinVal");
  p.SetPeakMode(9);
  EXPECT_STREQ(p.GetPeakModeName(name), "MinVal");  // unchanged
  ErpMeasMacro m("x");
  m.SetMeasType(ErpMeas::Area);
  EXPECT_STREQ(m.GetMeasTypeName(name), "Area");
  m.SetMeasType(6);
  EXPECT_STREQ(m.GetMeasTypeName(name), "Area");
  EXPECT_STREQ(GetMeasTypeUnit(ErpMeas::Area), "µV·ms");
}

TEST(ErpMeasMacro, CopyKeepsManualFlagButStartsManualSampleAtZero) {
  ErpMeasMacro m("N100");
  m.Peak1().SetManual(true);
  m.Peak1().SetManualSmpl(42);
  // The copy constructor takes over the manual flag but not the sample: 42 in the source becomes 0
  // in the copy.
  ErpMeasMacro copy(m);
  EXPECT_TRUE(copy.Peak1().IsManual());
  EXPECT_EQ(copy.Peak1().GetMeasureSmpl(), 0);
  // Assignment keeps the target's manual sample.
  MeasPeakMode target;
  target.SetManualSmpl(7);
  target = m.Peak1();
  EXPECT_EQ(target.GetManualSmpl(), 7);
  EXPECT_TRUE(target.IsManual());
}

TEST(ErpMeasMacro, ReadsOldSingleSensorFormWithoutRepeat) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<DOC><Measure Name='m' Mode='3' Type='2' Sens1='Cz' Sens2='A1'><SensP Name='Cz'/><SensP Name='Pz'/>"
      "<SensN Name='A2'/><Peak1 Mode='2' Time='100' Range='20' Manual='true' Smpl='33'/></Measure></DOC>"));
  ErpMeasMacro m("");
  // ReadXML gets the parent element and looks for Measure below it, matching WriteXML, which adds
  // its element under the node it is given.
  EXPECT_EQ(m.ReadXML(doc.document_element()), 0);
  std::list<std::string> p, n;
  m.GetSensP(p);
  m.GetSensN(n);
  // Sens1 puts Cz first, the SensP element for Cz adds no second one, and Pz follows. Sens2 and
  // SensN combine in the same way into A1, A2.
  EXPECT_EQ(p, (std::list<std::string>{"Cz", "Pz"}));
  EXPECT_EQ(n, (std::list<std::string>{"A1", "A2"}));
  EXPECT_STREQ(m.GetAltName(), "m");
  EXPECT_EQ(m.GetMeasMode(), 3);
  EXPECT_EQ(m.Peak1().GetPeakMode(), 2);
  // With Manual set, the measuring sample is the stored Smpl value.
  EXPECT_EQ(m.Peak1().GetMeasureSmpl(), 33);
  // Absent elements read as zeros.
  EXPECT_EQ(m.Peak2().GetRange(), 0);

  // A sensor element without a name names no sensor, with or without the old
  // form, so what is written reads back the same.
  for (char const* xml : {"<DOC><Measure Sens1='Cz'><SensP/><SensP Name='Pz'/></Measure></DOC>",
                          "<DOC><Measure><SensP Name='Cz'/><SensP/><SensP Name='Pz'/></Measure></DOC>"}) {
    ASSERT_TRUE(doc.load_string(xml));
    ErpMeasMacro read("");
    read.ReadXML(doc.document_element());
    // The list still holds the names of the previous read, so GetSensP has to replace its contents
    // rather than append to them.
    read.GetSensP(p);
    EXPECT_EQ(p, (std::list<std::string>{"Cz", "Pz"})) << xml;
    // Loading replaces the tree that read was filled from, so a measure must not keep references
    // into the document.
    ASSERT_TRUE(doc.load_string(Text(read).c_str()));
    ErpMeasMacro again("");
    again.ReadXML(doc.document_element());
    EXPECT_EQ(Text(again), Text(read)) << xml;
  }
}

TEST(ErpMeasMacro, FileRoundTripAndFailuresLeaveTheMeasure) {
  const std::string dir = qextest::MakeTempDir();
  ErpMeasMacro m("P3");
  m.SetMeasMode(2);
  m.SetSensP({"Pz"});
  m.SetSensN({"Fz"});
  m.Peak1().SetTime(320);
  // The file is written under the old name P3, and only then does the measure take its name from
  // the file, p3amp. That is why the load below brings back P3.
  ASSERT_EQ(m.SaveAs((dir + "/p3amp.xml").c_str()), 0);
  EXPECT_STREQ(m.GetAltName(), "p3amp");
  EXPECT_STREQ(m.GetFileName(), (dir + "/p3amp.xml").c_str());

  ErpMeasMacro read("other");
  ASSERT_EQ(read.Load((dir + "/p3amp.xml").c_str()), 0);
  EXPECT_STREQ(read.GetAltName(), "P3");  // the name stored in the file
  // The name is part of the measure's text, so it has to be set back before the two can compare
  // equal.
  m.SetAltName("P3");
  EXPECT_EQ(Text(read), Text(m));

  const std::string before = Text(read);
  qextest::WriteFile(dir + "/garbage.xml", "\x01\x02 not xml at all");
  // The first 60 bytes end before the elements are closed, so the parser fails on a file that
  // begins correctly.
  qextest::WriteFile(dir + "/cut.xml", qextest::ReadFile(dir + "/p3amp.xml").substr(0, 60));
  // A file that does not parse gives -2 and one that cannot be opened gives -1. In both cases the
  // measure keeps its settings and the path of its last good load.
  EXPECT_EQ(read.Load((dir + "/garbage.xml").c_str()), -2);
  EXPECT_EQ(read.Load((dir + "/cut.xml").c_str()), -2);
  EXPECT_EQ(read.Load((dir + "/missing.xml").c_str()), -1);
  EXPECT_EQ(Text(read), before);
  EXPECT_STREQ(read.GetFileName(), (dir + "/p3amp.xml").c_str());

  // A write that cannot happen is a failure; path and name stay.
  EXPECT_EQ(read.SaveAs((dir + "/no/such/folder/m.xml").c_str()), -1);
  EXPECT_STREQ(read.GetAltName(), "P3");
}

// ------------------------------------------------------------------ macro

TEST(ErpMacroType, DefaultRoundTripAndFileHeader) {
  const std::string path = qextest::MakeTempDir() + "/default.max";
  ErpMacroType m;
  ASSERT_EQ(m.SaveAs(path.c_str()), 0);
  EXPECT_STREQ(m.GetName(), "default");
  const std::string file = qextest::ReadFile(path);
  EXPECT_NE(file.find("<?xml"), std::string::npos);
  EXPECT_NE(file.find("MacroVersion=\"65536\""), std::string::npos);
  EXPECT_NE(file.find("Color=\"65280\""), std::string::npos);
  EXPECT_NE(file.find("\n\t<Attributes"), std::string::npos);  // one tab a level

  ErpMacroType read;
  // Moves one setting off its default of -250, so the comparison fails if Load does not overwrite
  // what the macro held.
  read.m_PreMS = 7;
  ASSERT_EQ(read.Load(path.c_str()), 0);
  EXPECT_EQ(Text(read), Text(ErpMacroType()));
}

TEST(ErpMacroType, FilledRoundTripKeepsEverySetting) {
  const ErpMacroType m = Filled();
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("DOC");
  m.WriteXML(root);
  ErpMacroType read;
  read.ReadXML(root);
  EXPECT_EQ(Text(read), Text(m));
  // Compares the settings themselves. One that matters to the average but is never written would
  // leave both texts equal and still be caught here.
  EXPECT_FALSE(NeedsRecomputeForMacroChange(&m, &read));
  // Asserted, not just expected, because front() on an empty container is undefined.
  ASSERT_EQ(read.m_Measures.size(), 1u);
  EXPECT_EQ(read.m_Measures.front()->GetMeasType(), ErpMeas::Mean);
}

TEST(ErpMacroType, EmptyElementReadsZerosAndLimitsDrawingSettings) {
  // Attributes that are absent read as zero, not as the constructor's defaults. Thickness and
  // division length are the exceptions, since 0 is outside their ranges and is replaced by 1 and
  // 100.
  const ErpMacroType m = ReadMacro("<DOC/>");
  EXPECT_EQ(m.m_ArtRejectMode, 0);
  EXPECT_FALSE(m.m_ComputeVariance);
  EXPECT_EQ(m.m_RangeTo, 0);
  EXPECT_EQ(m.m_Thickness, 1u);
  EXPECT_EQ(m.m_DivisionLen, 100);
  EXPECT_EQ(m.m_DurationMS, 0u);

  struct Case {
    char const* attributes;
    unsigned int thickness, style;
    int division;
  };
  // Values out of range are replaced, not clamped to the nearest limit: thickness 11 becomes 1
  // while 10 stays, styles 4 and 7 become 0 while 3 stays, and division lengths 4 and -30 become
  // 100 while 5 stays.
  const Case cases[] = {
      {"Thickness='0' Style='4' DivisionLen='4'", 1, 0, 100},
      {"Thickness='11' Style='3' DivisionLen='5'", 1, 3, 5},
      {"Thickness='10' Style='7' DivisionLen='-30'", 10, 0, 100},
  };
  for (Case const& c : cases) {
    const std::string xml = std::string("<DOC><Attributes ") + c.attributes + "/></DOC>";
    const ErpMacroType r = ReadMacro(xml.c_str());
    EXPECT_EQ(r.m_Thickness, c.thickness) << c.attributes;
    EXPECT_EQ(r.m_Style, c.style) << c.attributes;
    EXPECT_EQ(r.m_DivisionLen, c.division) << c.attributes;
  }
}

TEST(ErpMacroType, NameSetsAreOrderedOnceAsSignedBytesChannelsKeepRepeats) {
  ErpMacroType m;
  // The second b is dropped. The byte 0xC3 read as a signed char is -61, below 'a' at 97, so that
  // name comes first. Changing the comparison would reorder the names in written files.
  m.m_Triggers = {"b", "a", "b", "\xC3\xA4", "ab"};
  m.m_ArtChannels = {"x", "x"};
  const std::string xml = Text(m);
  // Bytes from 0x80 sort before ASCII, as signed values.
  const auto p1 =
      xml.find("<Spot Name=\"\xC3\xA4\"/><Spot Name=\"a\"/><Spot Name=\"ab\"/><Spot Name=\"b\"/>");
  EXPECT_NE(p1, std::string::npos) << xml;
  EXPECT_NE(xml.find("<Chn Name=\"x\"/><Chn Name=\"x\"/>"), std::string::npos);
  std::ostringstream os;
  m.m_Triggers = {"S1"};
  m.GetShortDescrStr(os);
  // The second number is the end of the window, not its length: -250 plus a duration of 1000 ms
  // gives 750.
  EXPECT_EQ(os.str(), "[-250 : 750] - Trg: S1");
}

TEST(ErpMacroType, SampleConversions) {
  ErpMacroType m;
  // Both ends of the window count, so 1000 ms is 1000 + 1 samples at 1000 Hz and 500 + 1 at 500
  // Hz.
  EXPECT_EQ(m.GetTrialDurationSmpl(1000), 1001);
  EXPECT_EQ(m.GetTrialDurationSmpl(500), 501);
  EXPECT_EQ(m.GetPreTriggerSmpl(256), -64);
  m.m_PreMS = -3;
  // -3 ms at 500 Hz is -1.5 samples; rounding down would give -2.
  EXPECT_EQ(m.GetPreTriggerSmpl(500), -1);  // truncated toward zero
  m.m_BaselineFromMS = -100;
  EXPECT_EQ(m.GetBaseLineCorrFromSmpl(1000), -100);
  m.m_DurationMS = 0xFFFFFFFFull;  // a negative count in its low 32 bits
  // The low 32 bits read as -1, which is -1 sample at 1000 Hz, and the extra end sample brings it
  // to 0.
  EXPECT_EQ(m.GetTrialDurationSmpl(1000), 0);
}

TEST(ErpMacroType, RecomputeOnlyForSettingsThatChangeTheAverage) {
  const ErpMacroType a = Filled();
  ErpMacroType b = a;
  b.m_CondSpot.m_Mode = 0;
  b.m_CondSpot.m_Events.clear();
  b.m_RangeTo = 9;
  b.m_Color = 1;
  b.m_Measures.clear();
  EXPECT_FALSE(NeedsRecomputeForMacroChange(&a, &b));
  // One millisecond of difference in an enabled baseline window is enough.
  b.m_BaselineFromMS = -99;
  EXPECT_TRUE(NeedsRecomputeForMacroChange(&a, &b));

  ErpMacroType x, y;
  x.m_ArtChannels = {"x", "x"};
  y.m_ArtChannels = {"x", "y"};
  EXPECT_FALSE(NeedsRecomputeForMacroChange(&x, &y));
  y.m_ArtChannels = {"x", "y", "z"};
  EXPECT_TRUE(NeedsRecomputeForMacroChange(&x, &y));
}

TEST(ErpMacroType, CopiesOwnTheirMeasures) {
  auto a = std::make_unique<ErpMacroType>(Filled());
  ErpMacroType b;
  // Gives the target a measure of its own, so the size check below shows that assignment replaces
  // the list instead of adding to it.
  b.m_Measures.push_back(std::make_unique<ErpMeasMacro>("old"));
  b = *a;
  auto const& self_b = b;  // the same object, under another name
  b = self_b;
  // Clone returns a raw pointer that the caller has to delete, hence the unique_ptr.
  std::unique_ptr<ErpMacroType> c(a->Clone());
  ASSERT_EQ(b.m_Measures.size(), 1u);
  EXPECT_NE(b.m_Measures.front().get(), a->m_Measures.front().get());
  EXPECT_NE(c->m_Measures.front().get(), a->m_Measures.front().get());
  a.reset();  // each measure is deleted once (the sanitizer checks)
  EXPECT_STREQ(b.m_Measures.front()->GetAltName(), "P300");
}

TEST(ErpMacroType, ArtifactSensorsByNameOrByBrainSignalType) {
  ErpMacroType m;
  m.m_ArtChannels = {"Fz"};
  SensorType fz("Fz", 500, 0x20001, true, Sensor::Physical);
  SensorType eog("EOG", 500, 0x40000, true, Sensor::Physical);
  EXPECT_TRUE(m.ArtUseSensor(&fz));
  EXPECT_FALSE(m.ArtUseSensor(&eog));
  EXPECT_TRUE(m.ArtUseChn_("Fz"));
  EXPECT_FALSE(m.ArtUseChn_("fz"));
  // From here on the listed names no longer count. A sensor is judged by its type, so EOG stays
  // out, while the test by name alone accepts any string.
  m.m_RejAllChannels = true;
  EXPECT_TRUE(m.ArtUseSensor(&fz));
  EXPECT_FALSE(m.ArtUseSensor(&eog));
  EXPECT_TRUE(m.ArtUseChn_("anything"));
}

TEST(ErpMacroType, LongDescription) {
  ErpMacroType m = Filled();
  std::ostringstream os;
  // The three strings end a section, break a line and indent. Distinct marks make each visible in
  // the result, where a doubled indent stands for the second level.
  m.GetLongDescrStr(os, "|", "/", "_");
  EXPECT_EQ(os.str(),
            "Duration: 600 ms.|Pre-Trigger: -100 ms.|Triggering Events: /_S 1/_S 2|State Events: /_Block|"
            "Spot Conditions: _Accept_(100, 900)/__Resp|State Conditions: _Reject/__Sleep|"
            "Artifact Removal:_Partial (Threshold) /__(-75µV, 80µV)|Baseline:_Range: (-100, 0)|");
}

TEST(ErpMacroType, BadFilesGiveCodesAndLeaveTheMacro) {
  const std::string dir = qextest::MakeTempDir();
  ErpMacroType good = Filled();
  ASSERT_EQ(good.SaveAs((dir + "/good.max").c_str()), 0);
  const std::string file = qextest::ReadFile(dir + "/good.max");
  qextest::WriteFile(dir + "/cut.max", file.substr(0, file.size() / 2));
  // The explicit length keeps the leading zero byte, at which a plain C string would end. It
  // covers the eight characters and the literal's closing zero.
  qextest::WriteFile(dir + "/garbage.max", std::string("\0\xff<<>>&&", 9));
  // Well-formed XML with a different root element, which gets its own code, -3.
  qextest::WriteFile(dir + "/other.max", "<?xml version=\"1.0\"?><Spectra MacroVersion=\"65536\"/>");
  qextest::WriteFile(dir + "/empty.max", "");

  ErpMacroType m;
  const std::string before = Text(m);
  const struct {
    char const* name;
    int code;
  } cases[] = {
      {"cut.max", -2}, {"garbage.max", -2}, {"other.max", -3}, {"empty.max", -2}, {"missing.max", -1}};
  // The same macro goes through all the cases, so anything a failed load left behind would also
  // show in the next ones.
  for (auto const& c : cases) {
    EXPECT_EQ(m.Load((dir + "/" + c.name).c_str()), c.code) << c.name;
    EXPECT_EQ(Text(m), before) << c.name;
    EXPECT_STREQ(m.GetName(), "Average") << c.name;
  }
  ASSERT_EQ(m.Load((dir + "/good.max").c_str()), 0);
  EXPECT_EQ(Text(m), Text(good));
  EXPECT_STREQ(m.GetName(), "good");
}

TEST(ErpMacroType, SaveFailuresKeepPathNameAndTheOldFile) {
  const std::string dir = qextest::MakeTempDir();
  ErpMacroType m;
  ASSERT_EQ(m.SaveAs((dir + "/first.max").c_str()), 0);

  const std::string locked = dir + "/locked.max";
  qextest::WriteFile(locked, "old");
  // Readable but not writable, so for an ordinary user opening it to write fails. That gives -11,
  // a different code from the -1 for a missing folder.
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  EXPECT_EQ(m.SaveAs(locked.c_str()), -11);
  EXPECT_EQ(qextest::ReadFile(locked), "old");
  EXPECT_STREQ(m.GetName(), "first");

  EXPECT_EQ(m.SaveAs((dir + "/missing/folder/x.max").c_str()), -1);
  EXPECT_EQ(m.m_FilePath, dir + "/first.max");
  EXPECT_STREQ(m.GetName(), "first");
  // Save writes to the remembered path. It succeeds because the two failed calls left first.max in
  // place.
  EXPECT_EQ(m.Save(), 0);
}

}  // namespace
