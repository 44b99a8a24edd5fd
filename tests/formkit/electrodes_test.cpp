/*
 * Checks how electrode names are turned into 2-D and 3-D positions read from two XML files.
 * LoadElectrodesPositions writes what it finds into sensors, while the GetElectrodePosition
 * functions fill vectors and return 0 or a negative code. The fixture points the program folder at
 * a temporary one, so a test writes its files there before it looks anything up. The last test
 * does without the fixture and reads the files of the program folder in force. TestPlatform
 * carries the settings that name the files, and BoxRecorder collects the message boxes.
 */
#include "formkit/sensors/electrodes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "formkit_fixture.h"
#include "platform/os/folders.h"
#include "support/test_support.h"

using formkittest::TestPlatform;
using qextest::BoxRecorder;

namespace {


// Electrode files in a program folder of the test's own.
class ElectrodeFiles : public testing::Test {
 protected:
  // The program folder is shared by the whole process. The old value has to be read before it is
  // replaced, or TearDown would restore the temporary folder and later tests would look there.
  void SetUp() override {
    m_saved = platform::ProgramFolder();
    m_folder = qextest::MakeTempDir("prog");
    platform::SetProgramFolder(m_folder);
  }
  void TearDown() override { platform::SetProgramFolder(m_saved); }
  // Folder and name are joined without a separator, so m_folder must end in a slash. The body
  // holds only the electrode elements; the root element is added here.
  void Write(std::string const& name, std::string const& body) {
    qextest::WriteFile(m_folder + name, "<?xml version=\"1.0\"?>\n<DOC>\n" + body + "</DOC>\n");
  }
  std::string m_folder;
  std::string m_saved;
};

std::array<double, 2> Coords2(SensorType const& s) {
  std::array<double, 2> xy;
  s.GetCoords2D(xy);
  return xy;
}
std::array<double, 3> Coords3(SensorType const& s) {
  std::array<double, 3> xyz;
  s.GetCoords3D(xyz);
  return xyz;
}

}  // namespace

TEST_F(ElectrodeFiles, NamesMatchExactlyFirstThenIgnoringCase) {
  // The files spell names differently on purpose: "Fp1" has only the case-blind match FP1 here,
  // but both spellings in the 3-D file. Pz lacks a Z there, which leaves its 3-D position
  // incomplete.
  Write("eeg_pos_2d.xml", R"(<FP1 X="-0.3" Y="-0.7"/><CZ X="0" Y="0"/><Pz X="0" Y="0.4"/>)");
  Write("eeg_pos_3d.xml",
        R"(<Fp1 X="-2.5" Y="0.5" Z="9"/><FP1 X="7" Y="7" Z="7"/><CZ X="0" Y="9" Z="0"/><Pz X="1" Y="2"/>)");
  SensorType fp1("Fp1", 256, 0x20001, true, Sensor::Physical);
  SensorType cz("Cz", 256, 0x20001, true, Sensor::Physical);
  SensorType pz("Pz", 256, 0x20001, true, Sensor::Physical);
  TestPlatform platform;
  BoxRecorder boxes;
  EXPECT_EQ(LoadElectrodesPositions(&platform, {&fp1, &cz, &pz}), 0);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(Coords2(fp1), (std::array<double, 2>{-0.3, -0.7}));
  EXPECT_EQ(Coords3(fp1), (std::array<double, 3>{-2.5, 0.5, 9.0})) << "the exact name comes first";
  EXPECT_EQ(Coords3(cz), (std::array<double, 3>{0.0, 9.0, 0.0})) << "\"CZ\" is \"Cz\"";
  EXPECT_EQ(Coords2(pz), (std::array<double, 2>{0.0, 0.4})) << "\"Pz\" is \"PZ\"";
  EXPECT_FALSE(pz.HasCoords3D()) << "no Z: unchanged";

  std::vector<double> xy, xyz;
  EXPECT_EQ(GetElectrodePositions(&platform, "Fp1", xy, xyz), 0);
  EXPECT_EQ(xy, (std::vector<double>{-0.3, -0.7}));
  EXPECT_EQ(xyz, (std::vector<double>{-2.5, 0.5, 9.0}));
  // "fP1" equals neither spelling exactly, so file order decides: Fp1 with -2.5 stands before FP1
  // with 7.
  EXPECT_EQ(GetElectrodePosition3D(&platform, "fP1", xyz), 0);
  EXPECT_EQ(xyz, (std::vector<double>{-2.5, 0.5, 9.0})) << "the first of the case-blind matches";
  EXPECT_EQ(GetElectrodePosition2D(&platform, "cz", xy), 0);
  EXPECT_EQ(xy, (std::vector<double>{0.0, 0.0}));
  // A mere beginning of a name is no match. -50 means no usable position, and it also empties the
  // vector that the call before had filled.
  EXPECT_EQ(GetElectrodePosition2D(&platform, "Fp", xy), -50);
  EXPECT_EQ(GetElectrodePosition3D(&platform, "Pz", xyz), -50);
  EXPECT_TRUE(xyz.empty());
  EXPECT_EQ(GetElectrodePosition3D(nullptr, "Pz", xyz), -10);
  EXPECT_EQ(LoadElectrodesPositions(nullptr, {&fp1}), -10);
}

TEST_F(ElectrodeFiles, ClinicalLabelsFindTheirElectrodeWithoutTypeAndReference) {
  // O1-LE has an electrode of its own: a label that names one as it stands keeps it.
  Write("eeg_pos_2d.xml", R"(<FP1 X="-0.3" Y="-0.7"/><FP2 X="0.3" Y="-0.7"/><O1 X="-0.3" Y="0.7"/>)"
                          R"(<O1-LE X="9" Y="9"/>)");
  Write("eeg_pos_3d.xml", R"(<Fp1 X="-2" Y="1" Z="9"/><Fp2 X="2" Y="1" Z="9"/><O1 X="-2" Y="1" Z="-9"/>)");
  // A type before a space and a reference after the dash are dropped together: "EEG O1-LE" gives
  // O1, although O1-LE exists. "Fp1-Fp2" finds nothing because Fp2 is an electrode and not a
  // reference, "EEGFp1-Ref" because no space ends the type, and "-Ref" because no name remains.
  struct Case {
    char const* label;
    char const* electrode;  // null: none
  } cases[] = {{"EEG Fp2-Ref", "Fp2"},  {"EEG FP1-REF", "Fp1"},   {"eog  fp1-avg", "Fp1"},
               {"Fp2-ar", "Fp2"},       {"EEG Fp1-M1", "Fp1"},    {"Fp2-M2", "Fp2"},
               {"EEG Fp1-A1", "Fp1"},   {"Fp2-a2", "Fp2"},        {"EEG O1-LE", "O1"},
               {"O1-LE", "O1-LE"},      {"Fp1-Fp2", nullptr},     {"EMG Fp1", nullptr},
               {"EEGFp1-Ref", nullptr}, {"EEG Fp1-M1Ref", "Fp1"}, {"Fp2-A1A2", "Fp2"},
               {"O1-a1+a2", "O1"},      {"Fp1-Fp2Ref", nullptr},  {"-Ref", nullptr}};
  TestPlatform platform;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh sensor for each label, so that coordinates from an earlier case can't hide a failed
    // lookup.
    SensorType sensor(c.label, 256, 0x20001, true, Sensor::Physical);
    ASSERT_EQ(LoadElectrodesPositions(&platform, {&sensor}), 0);
    std::vector<double> xy, xyz;
    const int found = GetElectrodePositions(&platform, c.label, xy, xyz);
    if (!c.electrode) {
      EXPECT_FALSE(sensor.HasCoords2D());
      EXPECT_FALSE(sensor.HasCoords3D());
      EXPECT_EQ(found, -50);
      continue;
    }
    // The expected numbers come from looking up the plain electrode name, so a label has to give
    // the same position as its electrode.
    std::vector<double> wantXy, wantXyz;
    GetElectrodePosition2D(&platform, c.electrode, wantXy);
    GetElectrodePosition3D(&platform, c.electrode, wantXyz);
    ASSERT_EQ(wantXy.size(), 2u);
    EXPECT_EQ(xy, wantXy);
    EXPECT_EQ(Coords2(sensor)[0], wantXy[0]);
    EXPECT_EQ(Coords2(sensor)[1], wantXy[1]);
    if (std::string(c.electrode) == "O1-LE") continue;  // only in the 2-D file
    ASSERT_EQ(found, 0);
    EXPECT_EQ(xyz, wantXyz);
    EXPECT_EQ(Coords3(sensor)[2], wantXyz[2]);
  }
}

TEST_F(ElectrodeFiles, CoordinatesReadAsLeadingNumbers) {
  // Reading stops at the first character that can't continue the number: "1,5" gives 1. Text
  // without a number counts as 0, not as a missing coordinate.
  struct Case {
    char const* x;
    double expect;
  } cases[] = {{"1,5", 1.0}, {"abc", 0.0}, {"2.25e1", 22.5}, {" -3", -3.0}, {"-1001", -1001.0}};
  for (auto const& c : cases) {
    // The same file is rewritten on each turn, so this passes only if a lookup sees the new
    // contents.
    Write("eeg_pos_2d.xml", std::string("<E1 X=\"") + c.x + "\" Y=\"0.5\"/>");
    SensorType e1("E1", 256, 0x20001, true, Sensor::Physical);
    TestPlatform platform;
    ASSERT_EQ(LoadElectrodesPositions(&platform, {&e1}), 0);
    ASSERT_TRUE(e1.HasCoords2D()) << c.x;
    EXPECT_EQ(Coords2(e1)[0], c.expect) << c.x;
    std::vector<double> xy;
    // The single-name readers take -1001 for "absent".
    EXPECT_EQ(GetElectrodePosition2D(&platform, "E1", xy), c.expect == -1001.0 ? -50 : 0) << c.x;
  }
}

TEST_F(ElectrodeFiles, MissingFileIsReportedAndTheOtherStillApplies) {
  Write("eeg_pos_3d.xml", R"(<Cz X="0" Y="9" Z="0"/>)");
  qextest::WriteFile(m_folder + "broken_2d.xml", "<DOC><CZ X=\"1\"");
  SensorType cz("Cz", 256, 0x20001, true, Sensor::Physical);
  // The first name has no file behind it, the second a file cut off inside a tag. Both must lead
  // to the same message.
  for (char const* setting : {"eeg_pos_2d.xml", "broken_2d.xml"}) {
    TestPlatform platform;
    platform.Set("Maps", "Electrodes2d", setting);
    BoxRecorder boxes;
    // The result is 0 even though one file failed; the box is the only sign of it.
    EXPECT_EQ(LoadElectrodesPositions(&platform, {&cz}), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u) << setting;
    EXPECT_EQ(boxes.boxes[0].text, "Unable to find 2-D electrodes coordinate file");
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_TRUE(cz.HasCoords3D());
    // Both vectors start filled to tell clearing from leaving alone: -30 comes back with xy
    // emptied and xyz still holding 7.
    std::vector<double> xy{1}, xyz{7};
    EXPECT_EQ(GetElectrodePositions(&platform, "Cz", xy, xyz), -30);
    EXPECT_TRUE(xy.empty());
    EXPECT_EQ(xyz, std::vector<double>{7}) << "the 3-D vector is not touched";
  }
}

TEST_F(ElectrodeFiles, SettingsNameOnlyFilesOfTheProgramFolder) {
  // The x value tells which file was read: 0 for the default, 0.25 for the named one, 9 for the
  // one outside.
  Write("eeg_pos_2d.xml", R"(<CZ X="0" Y="0"/>)");
  Write("mine_2d.xml", R"(<CZ X="0.25" Y="0.5"/>)");
  const std::string outside = qextest::MakeTempDir("elsewhere");
  qextest::WriteFile(outside + "evil.xml", R"(<DOC><CZ X="9" Y="9"/></DOC>)");
  // A setting with a path in it falls back to the default file. The third entry cuts the last
  // folder name out of the outside path; the search starts at size() - 2 to skip the closing
  // slash.
  struct Case {
    std::string setting;
    double x;
  } cases[] = {{"mine_2d.xml", 0.25},
               {outside + "evil.xml", 0.0},
               {"../" + outside.substr(outside.rfind('/', outside.size() - 2) + 1) + "evil.xml", 0.0},
               {"sub/evil.xml", 0.0}};
  for (auto const& c : cases) {
    TestPlatform platform;
    platform.Set("Maps", "Electrodes2d", c.setting.c_str());
    std::vector<double> xy;
    ASSERT_EQ(GetElectrodePosition2D(&platform, "CZ", xy), 0) << c.setting;
    EXPECT_EQ(xy[0], c.x) << c.setting;
  }
}

TEST(ShippedElectrodeFiles, TenFivePositionsInTheMapFrames) {
  TestPlatform platform;
  std::vector<double> xy, xyz;
  // A sign of 0 leaves that axis unchecked. T3 is the older name of T7 and so is expected on the
  // same side.
  struct Case {
    char const* name;
    int xSign, frontSign;  // left -1, right 1; nose 1, back -1
  } cases[] = {{"Fpz", 0, 1}, {"Oz", 0, -1}, {"T7", -1, 0}, {"T8", 1, 0}, {"Fp1", -1, 1}, {"T3", -1, 0}};
  for (auto const& c : cases) {
    ASSERT_EQ(GetElectrodePositions(&platform, c.name, xy, xyz), 0) << c.name;
    // 2-D: x from -1 (left) to 1, y from -1 (nose, top) to 1.
    EXPECT_LT(std::hypot(xy[0], xy[1]), 1.0) << c.name;
    // Multiplying by the sign lets one comparison serve both sides: an x of -0.5 on the left
    // becomes 0.5, above 0.15.
    if (c.xSign != 0) {
      EXPECT_GT(xy[0] * c.xSign, 0.15) << c.name;
    }
    if (c.frontSign != 0) {
      EXPECT_LT(xy[1] * c.frontSign, -0.3) << c.name;
    }
    // 3-D: on the built-in head (about 2 cm a unit, its centre near y = 2.81 + 0.8),
    // x to the LEFT ear, y up, z to the nose.
    EXPECT_NEAR(std::hypot(xyz[0], xyz[1] - 3.6, xyz[2]), 4.4, 1.0) << c.name;
    // The 3-D x axis runs opposite to the 2-D one, so here the product has to be negative.
    if (c.xSign != 0) {
      EXPECT_LT(xyz[0] * c.xSign, -0.5) << c.name;
    }
    if (c.frontSign != 0) {
      EXPECT_GT(xyz[2] * c.frontSign, 3.0) << c.name;
    }
  }
  // The vertex lies at the middle of the flat map and at the top of the head, with y between 8.86
  // and 8.96.
  ASSERT_EQ(GetElectrodePositions(&platform, "CZ", xy, xyz), 0);
  EXPECT_LT(std::hypot(xy[0], xy[1]), 0.05);
  EXPECT_NEAR(xyz[1] - 2.81, 6.1, 0.05) << "the vertex of the head";
}
