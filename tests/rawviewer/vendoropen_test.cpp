// A vendor recording opened in the recording viewer through the workbench:
// the ANT Neuro recording of the shared data, through the file dialog's "ANT
// Neuro File" filter, shows its trace window with the recording's channels.
#include <filesystem>

#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/panekit/thechild.h"
#include "workbench_fixture.h"

using rawtest::Boxes;
using rawtest::Workbench;

TEST(WorkbenchOpen, AntRecordingShowsItsTraces) {
  const std::string path = rawtest::SharedFile("ant/test_CA_208.cnt");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  Boxes boxes;
  Workbench wb;
  wb.frame()->resize(1400, 900);
  ASSERT_TRUE(wb.Open(path));
  ASSERT_TRUE(GW().m_bDataOpen);
  ASSERT_EQ(GW().GetNumWindows(), 4);  // the trace window, the scalp map, the spectral maps, the spectrum
  TheChild* window = *GW().GetWinBegin();
  EXPECT_STREQ(window->GetName(), "TracceEEG");
  EXPECT_NE(wb.frame()->windowTitle().toStdString().find("test_CA_208"), std::string::npos);
  EXPECT_FALSE(boxes.Saw("Unable") || boxes.Saw("Error"));
  QApplication::processEvents();
  qextest::SaveShot(wb.frame(), "ant-recording-in-viewer");
  wb.client()->CmFileClose();
  EXPECT_FALSE(GW().m_bDataOpen);
}
