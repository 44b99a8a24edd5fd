// Averages of channels with generic labels ("Channel 1", "EEG 1"), typed
// Unknown, whose signals sit on offsets of millivolts no processor takes
// away: File > "ERP Mode Open", the default processors on, the Builder's
// average without baseline correction. Their curves are drawn about their
// own level, as the mean remover leaves the brain signals' ones, in the
// traces and in the channel matrix; the averages keep the offsets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "erp_workbench.h"
#include "plotpanes/traxep.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/recording/eegfileinfo.h"
#include "widgets/widgetextras/colors.h"
#include "widgets/widgetextras/commands.h"

namespace {

using erptest::Settle;

constexpr int kRate = 500;
const char* const kLabels[] = {"Channel 1", "Channel 2", "Channel 3", "Channel 4",
                               "EEG 1",     "EEG 2",     "EEG 3",     "EEG 4"};
double Offset(int channel) { return 1000.0 * (channel % 3); }  // µV

// 60 s at 500 Hz in µV: on each channel's offset, a response of 10 µV 300 ms
// after every "S1" (one a second from 1 s on) and a sine of 5 µV at 7.3 Hz.
std::string WriteOffsetsRecording(std::string const& dir) {
  const int channels = static_cast<int>(std::size(kLabels));
  const int count = 60 * kRate;
  std::string header =
      "Brain Vision Data Exchange Header File Version 1.0\r\n\r\n[Common Infos]\r\nCodepage=UTF-8\r\n"
      "DataFile=generic.eeg\r\nMarkerFile=generic.vmrk\r\nDataFormat=BINARY\r\nDataOrientation="
      "MULTIPLEXED\r\n"
      "NumberOfChannels=8\r\nSamplingInterval=2000\r\n\r\n[Binary "
      "Infos]\r\nBinaryFormat=IEEE_FLOAT_32\r\n\r\n"
      "[Channel Infos]\r\n";
  for (int i = 0; i < channels; ++i)
    header += "Ch" + std::to_string(i + 1) + "=" + kLabels[i] + ",,1,\xC2\xB5V\r\n";
  std::string samples;
  for (int k = 0; k < count; ++k)
    for (int i = 0; i < channels; ++i) {
      const double t = static_cast<double>(k % kRate) / kRate - 0.3;
      const double response = k >= kRate ? 10.0 * std::exp(-t * t / (2 * 0.04 * 0.04)) : 0.0;
      const float v =
          static_cast<float>(Offset(i) + response + 5.0 * std::sin(2 * M_PI * 7.3 * k / kRate + i));
      char bytes[4];
      std::memcpy(bytes, &v, 4);
      samples.append(bytes, 4);
    }
  std::string markers =
      "Brain Vision Data Exchange Marker File, Version 1.0\r\n\r\n[Common Infos]\r\nCodepage=UTF-8\r\n"
      "DataFile=generic.eeg\r\n\r\n[Marker Infos]\r\nMk1=New Segment,,1,1,0,20261219143025250000\r\n";
  for (int s = 1, k = 2; s < 59; ++s, ++k)
    markers += "Mk" + std::to_string(k) + "=Stimulus,S1," + std::to_string(s * kRate + 1) + ",1,0\r\n";
  qextest::WriteFile(dir + "/generic.vhdr", header);
  qextest::WriteFile(dir + "/generic.eeg", samples);
  qextest::WriteFile(dir + "/generic.vmrk", markers);
  return dir + "/generic.vhdr";
}

// The rows of the image between `top` and `bottom` (held) in which the
// colour shows, column by column from `left` to `right`: how many columns
// hold it, and the highest and lowest row it takes.
struct Reach {
  int columns = 0, top = 1 << 20, bottom = -1;
};
Reach ColourIn(QImage const& image, QColor const& colour, int left, int right, int top, int bottom) {
  Reach reach;
  for (int x = std::max(0, left); x <= std::min(right, image.width() - 1); ++x) {
    bool seen = false;
    for (int y = std::max(0, top); y <= std::min(bottom, image.height() - 1); ++y)
      if (image.pixelColor(x, y) == colour) {
        seen = true;
        reach.top = std::min(reach.top, y);
        reach.bottom = std::max(reach.bottom, y);
      }
    reach.columns += seen;
  }
  return reach;
}

}  // namespace

TEST(ErpOffsetChannels, UnknownTypedAveragesAreDrawnAboutTheirLevel) {
  const std::string path = WriteOffsetsRecording(qextest::MakeTempDir("erpoffsets"));
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  erptest::SaveMacro("S1", "S1", [](ErpMacroType& macro) { macro.m_BaselineEnable = false; });
  {
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"S1"}, averageviewer::ChoiceAutomatic);
    ASSERT_TRUE(erptest::OpenErp(wb, path));
  }
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr);
  wb.frame()->resize(1400, 1000);
  Settle(window);
  AverageTypeBase* main = window->GetAverages().GetMainAvg();
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main->GetNumAccepted(0), 58u);
  EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
  TraxEP* trax = window->GetTraxEP();
  const QColor curve = widgetextras::FromColorRef(main->GetMacro()->m_Color);

  std::vector<ChnType*> generic;
  for (unsigned i = 0; i < trace->GetNumTraces(); ++i)
    if (ChnType* c = trace->GetChn(i); c->GetType() == 0x2000000) generic.push_back(c);
  ASSERT_EQ(generic.size(), 8u);
  // The averages keep the offsets: the files saved from them hold what was
  // recorded.
  for (size_t i = 0; i < generic.size(); ++i) {
    AvgBuffer const* b = trax->BufferOf(main, generic[i]);
    ASSERT_NE(b, nullptr);
    double sum = 0;
    for (MeanAndVar const& v : *b) sum += v.GetMean();
    EXPECT_NEAR(sum / static_cast<double>(b->size()), Offset(static_cast<int>(i)), 5.0)
        << generic[i]->GetLabel();
  }

  // Traces: each curve runs along its own row, whatever its offset.
  const QImage traces = window->grab().toImage();
  qextest::SaveShot(wb.frame(), "erp_offsets_traces");
  const QRect grid = trax->GetGridRect();
  const double lane = static_cast<double>(grid.height()) / static_cast<double>(trax->GetNumDisplayed() + 1);
  const auto params = trax->GetChnToDrawParamsMap();
  for (ChnType* c : generic) {
    ASSERT_TRUE(c->GetShow()) << c->GetLabel();
    const int origin = params.at(c).m_Origin.y();
    const Reach row = ColourIn(traces, curve, grid.left() + 2, grid.right() - 2,
                               origin - static_cast<int>(lane / 2), origin + static_cast<int>(lane / 2));
    EXPECT_GE(row.columns, (grid.width() - 4) * 9 / 10) << c->GetLabel() << " in a row of " << lane;
  }

  // Channel matrix: each box holds its curve, neither pinned to an edge nor flat.
  QAction* matrix = widgetextras::FindCommand(window->GetChildMenu(), TracceEP::CM_DISPLAY_BY_CHN);
  ASSERT_NE(matrix, nullptr);
  matrix->trigger();
  Settle(window);
  const QImage boxes2 = window->grab().toImage();
  qextest::SaveShot(wb.frame(), "erp_offsets_matrix");
  ASSERT_FALSE(trax->GetChnRegions().empty());
  for (auto const& [c, region] : trax->GetChnRegions()) {
    const int h = region.m_height * 970 / 1000, w = region.m_width * 970 / 1000;
    const int top = region.m_cy - h / 2, bottom = region.m_cy + h / 2 - 2;
    const Reach box = ColourIn(boxes2, curve, region.m_cx - w / 2 + 2, region.m_cx + w / 2 - 3, top, bottom);
    EXPECT_GE(box.columns, w * 8 / 10) << c->GetLabel();
    EXPECT_GT(box.top, top + 1) << c->GetLabel() << ": the curve runs along the box's top";
    EXPECT_LT(box.bottom, bottom - 1) << c->GetLabel() << ": the curve runs along the box's bottom";
    EXPECT_GE(box.bottom - box.top, h / 8)
        << c->GetLabel() << ": a curve of " << box.bottom - box.top << " pixels in " << h;
  }
  ASSERT_TRUE(widgetextras::FindCommand(window->GetChildMenu(), TracceEP::CM_DISPLAY_ARRAY));
  widgetextras::FindCommand(window->GetChildMenu(), TracceEP::CM_DISPLAY_ARRAY)->trigger();
  if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE))
    close->trigger();
  QApplication::processEvents();
}
