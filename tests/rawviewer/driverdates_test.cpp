// What the BrainVision and ANT drivers tell a user who opens their recordings
// in the recording viewer: the recording's date in the one form the system
// writes, and a note on markers past the data's end that counts markers and
// calls a whole sample file whole.
#include <string>

#include "plotpanes/traccebase.h"
#include "support/test_support.h"
#include "widgets/widgetextras/gadgets.h"
#include "workbench_fixture.h"

// The ANT recording and its BrainVision twin start at the same moment, and
// their status lines say so alike.
TEST(DriverDates, AntAndBrainVisionWriteTheDateAlike) {
  for (const char* file : {"ant/test-na-271.cnt", "ant/test-na-271.vhdr"}) {
    const std::string path = rawtest::SharedFile(file);
    if (!qextest::HaveRealFile(path)) continue;
    SCOPED_TRACE(file);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    ASSERT_TRUE(wb.Open(path));
    ASSERT_GE(GW().GetNumWindows(), 1);
    EXPECT_EQ(rawtest::StatusLine().rfind("6/9/2024, 10:45:07.", 0), 0u) << rawtest::StatusLine();
    wb.client()->CmFileClose();
  }
}

TEST(DriverDates, MarkersPastTheEndOfAWholeFileAreCountedAsMarkers) {
  const std::string dir = qextest::MakeTempDir("pastmarkers");
  qextest::WriteFile(
      dir + "three.vhdr",
      "Brain Vision Data Exchange Header File Version 1.0\r\n\r\n[Common Infos]\r\n"
      "DataFile=three.eeg\r\nMarkerFile=three.vmrk\r\nDataFormat=BINARY\r\n"
      "DataOrientation=MULTIPLEXED\r\nNumberOfChannels=2\r\nSamplingInterval=2000\r\n\r\n"
      "[Binary Infos]\r\nBinaryFormat=INT_16\r\n\r\n[Channel Infos]\r\nCh1=Fp1,,1\r\nCh2=Cz,,1\r\n");
  // 1000 samples of both channels, whole.
  qextest::WriteFile(dir + "three.eeg", std::string(1000 * 2 * 2, '\0'));
  qextest::WriteFile(dir + "three.vmrk",
                     "Brain Vision Data Exchange Marker File, Version 1.0\r\n\r\n[Common Infos]\r\n"
                     "DataFile=three.eeg\r\n\r\n[Marker Infos]\r\nMk1=Stimulus,S  1,2001,1,0\r\n"
                     "Mk2=Stimulus,S  2,3001,1,0\r\nMk3=Response,R  1,4001,1,0\r\n");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(wb.Open(dir + "three.vhdr"));
  ASSERT_GE(GW().GetNumWindows(), 1);
  EXPECT_TRUE(boxes.Saw("3 markers that the marker file places after its end are left out."));
  EXPECT_FALSE(boxes.Saw("6 events"));
  EXPECT_FALSE(boxes.Saw("cut short"));
  wb.client()->CmFileClose();
}
