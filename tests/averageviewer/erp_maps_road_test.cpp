// The scalp map and the map sequence of the average viewer as a user meets
// them: File > "ERP Mode Open" with an average made "Automatic", the windows
// brought forward by the main toolbar. Averages without data and recordings
// with too few placed electrodes are said in words, never drawn as heads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTest>
#include <regex>
#include <string>

#include "../rawviewer/workbench_fixture.h"
#include "erp_workbench.h"
#include "plotpanes/mapwindow.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "viewers/average/averageviewer_session.h"
#include "viewers/average/maps/erpmaps.h"
#include "viewers/average/maps/mappaep.h"
#include "widgets/panekit/globalwindow.h"

namespace {

using rawtest::Choose;
using rawtest::Find;

// Pixels of the image within `area` coloured as a palette colours a head
// (grey text and lines are not).
int ColouredPixels(QImage const& image, QRect const& area) {
  int n = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); y += 3)
    for (int x = inside.left(); x <= inside.right(); x += 3)
      if (image.pixelColor(x, y).hsvSaturation() > 80) ++n;
  return n;
}

class ErpMapsRoad : public ::testing::Test {
 protected:
  void TearDown() override {
    if (GW().m_bDataOpen) averageviewer::Session::Get().Close(GW().m_pClient.data(), &GW());
  }
  // The shared recording averaged on S255 from -100 ms for 500 ms,
  // "Automatic"; with `strict`, every trial rejected beyond ±1 µV; the
  // channels whose numbers match `renamed` named "E<number>", a name no
  // position file knows.
  void OpenAveraged(bool strict, char const* renamed = nullptr) {
    wb.frame()->resize(1400, 1000);
    erptest::SaveMacro("S255", "S255", [strict](ErpMacroType& m) {
      if (!strict) return;
      m.m_ArtRejectMode = ErpMacroType::kRejectWholeTrial;
      m.m_RejAllChannels = true;
      m.m_AmplMin = -1;
      m.m_AmplMax = 1;
    });
    const std::string path = erptest::CopyRecording(dir);
    if (renamed)
      qextest::WriteFile(path, std::regex_replace(qextest::ReadFile(path),
                                                  std::regex(std::string("\\nCh(") + renamed + ")=[^,]*,"),
                                                  "\nCh$1=E$1,"));
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic);
    ASSERT_TRUE(erptest::OpenErp(wb, path));
    ASSERT_NE(erptest::TraceWindow(), nullptr);
  }
  // The window brought forward by its button on the main toolbar, painted.
  template <class T>
  T* Forward() {
    auto* window = Find<T>();
    if (!window) return nullptr;
    Choose(wb, window->GetMenuID(), true);
    QTest::qWait(50);
    window->repaint();
    QApplication::processEvents();
    return window;
  }

  std::string dir = qextest::MakeTempDir("erpmapsroad");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
};

}  // namespace

// A strict threshold rejects all five trials: the scalp map and the map
// sequence say so where the heads would be, and colour nothing.
TEST_F(ErpMapsRoad, AnAverageWithEveryTrialRejectedIsSaidNotMapped) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  OpenAveraged(true);
  const std::string said = "\"S255\": no trial of this average is accepted (0 of 5): there is nothing to map.";

  auto* scalp = Forward<MappaEP>();
  ASSERT_NE(scalp, nullptr);
  ASSERT_NE(scalp->GetMap(), nullptr);
  EXPECT_EQ(scalp->NoMapText().rfind(said, 0), 0u) << scalp->NoMapText();
  EXPECT_EQ(ColouredPixels(scalp->grab().toImage(), scalp->GetMapRect()), 0);
  qextest::SaveShot(wb.frame(), "erp_scalp_map_no_trial");

  auto* sequence = Forward<CartoonERP>();
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->NoMapsReason().rfind(said, 0), 0u) << sequence->NoMapsReason();
  for (int i = 0; i < sequence->GetMapCount(); ++i)
    if (TMapWindow* map = sequence->GetMapWindow(i)) EXPECT_FALSE(map->isVisible()) << i;
  EXPECT_EQ(ColouredPixels(sequence->grab().toImage(), sequence->rect()), 0);
  qextest::SaveShot(wb.frame(), "erp_map_sequence_no_trial");
}

// The same recording, its trials kept: both windows draw heads.
TEST_F(ErpMapsRoad, AcceptedTrialsAreMapped) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  OpenAveraged(false);
  auto* scalp = Forward<MappaEP>();
  ASSERT_NE(scalp, nullptr);
  EXPECT_TRUE(scalp->NoMapText().empty()) << scalp->NoMapText();
  EXPECT_GT(ColouredPixels(scalp->grab().toImage(), scalp->GetMapRect()), 0);
  auto* sequence = Forward<CartoonERP>();
  ASSERT_NE(sequence, nullptr);
  EXPECT_TRUE(sequence->NoMapsReason().empty()) << sequence->NoMapsReason();
  ASSERT_NE(sequence->GetMapWindow(0), nullptr);
  EXPECT_TRUE(sequence->GetMapWindow(0)->isVisible());
}

// Four channels with a place on the head, six needed by default: the map
// sequence keeps the scalp map's rule and sentence, and shows no head.
TEST_F(ErpMapsRoad, FourPlacedElectrodesAreTooFewForEveryMap) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  OpenAveraged(false, "[5-9]|[1-9][0-9]");
  const std::string said =
      "Not enough electrodes to compute map: 4 channels of this recording have a position on the head, at "
      "least 6 are needed.";
  auto* scalp = Forward<MappaEP>();
  ASSERT_NE(scalp, nullptr);
  EXPECT_EQ(scalp->NoMapText(), said);
  auto* sequence = Forward<CartoonERP>();
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->NoMapsReason(), said);
  for (int i = 0; i < sequence->GetMapCount(); ++i)
    if (TMapWindow* map = sequence->GetMapWindow(i)) EXPECT_FALSE(map->isVisible()) << i;
  EXPECT_EQ(ColouredPixels(sequence->grab().toImage(), sequence->rect()), 0);
  qextest::SaveShot(wb.frame(), "erp_map_sequence_four_electrodes");
}
