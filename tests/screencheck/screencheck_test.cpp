// The workbench started on the screen this run was started with (QEX_TEST_SCREEN,
// "WIDTHxHEIGHT@SCALE"): it asks whether to go on only on a screen of fewer than 1024 x 768
// pixels of its own, whatever the scale of the desktop makes of them.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <string>

#include "rawviewer/workbench_fixture.h"

namespace {

TEST(ScreenCheck, TheStartWarnsOnlyOnAScreenOfTooFewPixels) {
  const char* name = std::getenv("QEX_TEST_SCREEN");
  ASSERT_NE(name, nullptr) << "QEX_TEST_SCREEN names no screen";
  const std::string screen = name;
  const int width = std::stoi(screen);
  const int height = std::stoi(screen.substr(screen.find('x') + 1));
  const double scale = std::stod(screen.substr(screen.find('@') + 1));
  // The run is on its screen, in Qt's pixels fewer by the scale.
  ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(width, height) / scale) << screen;
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  const bool tooSmall = width < 1024 || height < 768;
  EXPECT_EQ(boxes.Saw("A resolution of at least 1024 x 768 pixels"), tooSmall) << screen;
  // Answered "No" (not to try to set it), the workbench goes on.
  EXPECT_TRUE(wb.frame()->isVisible()) << screen;
}

}  // namespace
