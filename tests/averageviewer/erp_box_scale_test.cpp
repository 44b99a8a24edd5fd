// The vertical scale of the scalp boxes and the channel matrix of an average
// of edf/test.edf, opened through File > "ERP Mode Open": every curve keeps
// inside its box at the scale it opens with, that scale takes the room the
// curves need and no more, and a window of one size shows one scale whatever
// road led to it (another layout, a smaller window, the file opened again),
// until the user steps it.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "erp_workbench.h"
#include "plotpanes/traxep.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_keys.h"
#include "support/test_shots.h"
#include "syscore/user.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/sensitivity.h"
#include "widgets/widgetextras/commands.h"

namespace {

using erptest::Pick;
using erptest::Settle;

// MNE's average of the "start" and "type B" trials, 0 to 1000 ms
// (edf_reach_mne.py beside this file): each channel's farthest reach from its
// mean, in µV.
std::map<std::string, double> MneReach() {
  std::map<std::string, double> reach;
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/edf_reach_mne.txt");
  EXPECT_TRUE(in.good());
  std::string name;
  double value = 0, ms = 0;
  while (in >> name >> value >> ms) reach[name] = value;
  return reach;
}

// A copy of edf/test.edf averaged as a user asks: both triggers, 0 to 1000 ms,
// no baseline correction, "Automatic".
std::string CopyEdf(char const* folder) {
  const std::string path = qextest::MakeTempDir(folder) + "/test.edf";
  std::filesystem::copy_file(rawtest::SharedFile("edf/test.edf"), path,
                             std::filesystem::copy_options::overwrite_existing);
  return path;
}

TracceEP* Open(rawtest::Workbench& wb, std::string const& path, int width, int height) {
  erptest::SaveMacro("Both", "start", [](ErpMacroType& macro) {
    macro.m_Triggers.insert("type B");
    macro.m_PreMS = 0;
    macro.m_DurationMS = 1000;
    macro.m_BaselineEnable = false;
  });
  {
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"Both"}, averageviewer::ChoiceAutomatic);
    if (!erptest::OpenErp(wb, path)) return nullptr;
  }
  TracceEP* window = erptest::TraceWindow();
  if (window) wb.frame()->resize(width, height);
  return window;
}

void Resize(rawtest::Workbench& wb, TracceEP* window, int width, int height) {
  wb.frame()->resize(width, height);
  Settle(window);
}

void FileClose(rawtest::Workbench& wb) {
  if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE))
    close->trigger();
  QApplication::processEvents();
}

// The largest share of its box's half height a curve of MNE's reach takes,
// each sensor's box checked to hold its curve.
double ScalpFill(TracceEP* window, std::map<std::string, double> const& mne) {
  TraxEP* trax = window->GetTraxEP();
  const double perUnit =
      trax->GetPixPerCmY() / (Sens::fSensVal[Sens::GetSensIndex(trax->GetScalpSens())] * 10.0);
  double fill = 0;
  for (auto const& [sensor, region] : trax->GetSensorRegions()) {
    const auto reach = mne.find(sensor->GetName());
    if (reach == mne.end()) continue;
    const double half = region.m_height * 980 / 1000 / 2.0;
    EXPECT_LE(reach->second * perUnit, half)
        << sensor->GetName() << ": " << reach->second << " µV in a box of ±" << half / perUnit << " µV";
    fill = std::max(fill, reach->second * perUnit / half);
  }
  return fill;
}

}  // namespace

// The channel matrix's first page (A1 to A6, typed Unknown, A1 at -101.7 µV
// at 756 ms) at two window sizes: every curve within its box.
TEST(ErpBoxScale, MatrixBoxesHoldTheirAverages) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("edf/test.edf"));
  const std::map<std::string, double> mne = MneReach();
  ASSERT_NEAR(mne.at("A1"), 101.68, 0.01);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = Open(wb, CopyEdf("erpmatrixscale"), 1600, 1000);
  ASSERT_NE(window, nullptr);
  Settle(window);
  Pick(window, TracceEP::CM_DISPLAY_BY_CHN);
  for (QSize size : {QSize(1600, 1000), QSize(800, 560)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    Resize(wb, window, size.width(), size.height());
    TraxEP* trax = window->GetTraxEP();
    ASSERT_FALSE(trax->GetChnRegions().empty());
    double fill = 0;
    for (auto const& [channel, region] : trax->GetChnRegions()) {
      const double reach = mne.at(channel->GetLabelPos());
      const double half = region.m_height * 970 / 1000 / 2.0;
      const double pixels = reach * trax->MatrixScale(channel);
      EXPECT_LE(pixels, half) << channel->GetLabel() << ": " << reach << " µV in a box of ±"
                              << half / trax->MatrixScale(channel) << " µV";
      fill = std::max(fill, pixels / half);
    }
    // The next step down would hold them too: no room left unused.
    EXPECT_GE(fill, 0.35);
  }
  qextest::SaveShot(wb.frame(), "erp_matrix_edf_scale");
  Pick(window, TracceEP::CM_DISPLAY_ARRAY);
  FileClose(wb);
}

// Scalp entered from the traces, the window made smaller and as large again,
// the file opened again (in Scalp): the boxes hold the curves at one step.
// A step of the user's (Down) holds over the same roads.
TEST(ErpBoxScale, ScalpStepFollowsTheBoxesAndTheAveragesOnly) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("edf/test.edf"));
  const std::map<std::string, double> mne = MneReach();
  const std::string path = CopyEdf("erpscalpscale");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = Open(wb, path, 1600, 1000);
  ASSERT_NE(window, nullptr);
  Settle(window);
  Pick(window, TracceEP::CM_DISPLAY_SCALP);
  ASSERT_GT(window->GetTraxEP()->GetSensorRegions().size(), 10u);
  auto step = [&window] { return Sens::GetSensIndex(window->GetTraxEP()->GetScalpSens()); };
  const int first = step();
  qextest::SaveShot(wb.frame(), "erp_scalp_edf_scale");
  EXPECT_GE(ScalpFill(window, mne), 0.35);
  Resize(wb, window, 900, 650);
  EXPECT_GE(ScalpFill(window, mne), 0.35);
  Resize(wb, window, 1600, 1000);
  EXPECT_EQ(step(), first) << "after a smaller window";
  FileClose(wb);

  window = Open(wb, path, 1600, 1000);
  ASSERT_NE(window, nullptr);
  Settle(window);
  ASSERT_EQ(window->GetDisplayMode(), TraxEP::Scalp);
  EXPECT_EQ(step(), first) << "opened again";

  // Down at the keyboard: one step less sensitive, kept on every road.
  window->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), window);
  qextest::PressAtFocus(Qt::Key_Down);
  Settle(window);
  const int chosen = step();
  EXPECT_EQ(chosen, first + 1);
  Resize(wb, window, 900, 650);
  Resize(wb, window, 1600, 1000);
  EXPECT_EQ(step(), chosen);
  FileClose(wb);
  window = Open(wb, path, 1600, 1000);
  ASSERT_NE(window, nullptr);
  Settle(window);
  EXPECT_EQ(step(), chosen) << "the user's step is kept";
  // The next file starts in the traces, at the fitted step.
  Pick(window, TracceEP::CM_DISPLAY_ARRAY);
  FileClose(wb);
  GW().GetUser()->PutInt(TracceEP::kName, "Sensitivity", -1);
}
