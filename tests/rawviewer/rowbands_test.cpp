// Every trace of the recording viewer stays beside its own label: channels
// that no processor centres (reference and trigger channels, signals of
// unknown type) are drawn about their own level, and no trace leaves a band
// of three quarters of a row above and below its row, however far it swings.
// The recordings are opened as a user opens them (File > "EEG Mode Open",
// default processors on).
#include <QImage>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "plotpanes/traccebase.h"
#include "plotpanes/traxbase.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/recording/eegfileinfo.h"
#include "workbench_fixture.h"

namespace {

// A BrainVision recording of 30 s at 500 Hz, in µV: channels whose labels
// name no electrode carrying offsets of +29 mV, -400 mV and 3 mV, an EEG
// channel with an offset (which the mean remover centres), a plain one, and a
// trigger channel that rests at 0 and pulses to 30000 every two seconds.
std::string WriteOffsetRecording(const std::string& dir) {
  struct Channel {
    const char* label;
    double offset;
  };
  const std::vector<Channel> channels = {{"Ch1", 29000}, {"Ch2", -400000}, {"Ref1", 3000}, {"Fp1", 29000},
                                         {"Cz", 0},      {"Trigger", 0},   {"Ch3", 0}};
  const int rate = 500, seconds = 30;
  std::string header =
      "Brain Vision Data Exchange Header File Version 1.0\r\n\r\n[Common Infos]\r\nDataFile=offsets.eeg\r\n"
      "MarkerFile=offsets.vmrk\r\nDataFormat=BINARY\r\nDataOrientation=MULTIPLEXED\r\nNumberOfChannels=" +
      std::to_string(channels.size()) +
      "\r\nSamplingInterval=2000\r\n\r\n[Binary Infos]\r\nBinaryFormat=IEEE_FLOAT_32\r\n\r\n[Channel "
      "Infos]\r\n";
  for (size_t i = 0; i < channels.size(); ++i)
    header += "Ch" + std::to_string(i + 1) + "=" + channels[i].label + ",,1,\xC2\xB5V\r\n";
  std::string samples;
  for (int k = 0; k < rate * seconds; ++k)
    for (size_t i = 0; i < channels.size(); ++i) {
      float v =
          static_cast<float>(channels[i].offset + 20.0 * std::sin(k * 0.05 * static_cast<double>(i + 1)));
      if (std::string(channels[i].label) == "Trigger") v = k % (2 * rate) < 25 ? 30000.0f : 0.0f;
      char bytes[4];
      std::memcpy(bytes, &v, 4);
      samples.append(bytes, 4);
    }
  qextest::WriteFile(dir + "offsets.vhdr", header);
  qextest::WriteFile(dir + "offsets.eeg", samples);
  qextest::WriteFile(
      dir + "offsets.vmrk",
      "Brain Vision Data Exchange Marker File, Version 1.0\r\n\r\n[Common Infos]\r\n"
      "DataFile=offsets.eeg\r\n\r\n[Marker Infos]\r\nMk1=New Segment,,1,1,0,20200101120000000000\r\n");
  return dir + "offsets.vhdr";
}

// A colour of its own for the i-th shown channel, as a Windows colour value
// (blue, green, red from the high byte down), and as the screen shows it.
unsigned long ColourRef(int i) { return 0xA53700ul | static_cast<unsigned long>(2 * i + 1); }
QRgb Colour(int i) { return qRgb(2 * i + 1, 0x37, 0xA5); }

}  // namespace

TEST(RowBands, EveryTraceKeepsToItsOwnRow) {
  const std::string made = WriteOffsetRecording(qextest::MakeTempDir("rowbands"));
  const std::vector<std::string> files = {made, rawtest::SharedFile("ant/test-na-271.vhdr"),
                                          rawtest::SharedFile("ant/test-na-271.cnt"),
                                          rawtest::SharedFile("bdf/test.bdf")};
  for (const std::string& path : files) {
    if (!qextest::HaveRealFile(path)) continue;
    SCOPED_TRACE(path);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    ASSERT_TRUE(wb.Open(path));
    ASSERT_GE(GW().GetNumWindows(), 1);
    auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    window->repaint();
    TraxBase* trax = window->GetTrax();
    ASSERT_NE(trax, nullptr);
    EEGTraceInfoType* trace = window->GetRecording()->GetTIT();

    // Each shown channel in a colour of its own, then the window's picture.
    const std::vector<const ChnType*> shown(trax->GetDisplayed().begin(), trax->GetDisplayed().end());
    ASSERT_GT(shown.size(), 1u);
    ASSERT_LE(shown.size(), 127u);
    for (unsigned i = 0; i < trace->GetNumTraces(); ++i)
      for (size_t k = 0; k < shown.size(); ++k)
        if (trace->GetChn(i) == shown[k]) trace->GetChn(i)->SetColor(ColourRef(static_cast<int>(k)));
    window->repaint();
    QApplication::processEvents();
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::string name = path.substr(path.rfind('/') + 1);
    qextest::SaveShot(image, ("rowbands_" + name).c_str());

    const QRect grid = trax->GetGridRect();
    const auto params = trax->GetChnToDrawParamsMap();
    const double pitch = static_cast<double>(grid.height()) / static_cast<double>(shown.size() + 1);
    std::map<QRgb, int> index;
    for (size_t k = 0; k < shown.size(); ++k) index[Colour(static_cast<int>(k))] = static_cast<int>(k);
    std::vector<int> inBand(shown.size(), 0), outside(shown.size(), 0);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const auto found = index.find(image.pixel(x, y) | 0xFF000000u);
        if (found == index.end()) continue;
        const int k = found->second;
        const int origin = params.at(shown[static_cast<size_t>(k)]).m_Origin.y();
        if (std::abs(y - origin) <= 0.75 * pitch + 1)
          ++inBand[static_cast<size_t>(k)];
        else
          ++outside[static_cast<size_t>(k)];
      }
    for (size_t k = 0; k < shown.size(); ++k) {
      EXPECT_EQ(outside[k], 0) << shown[k]->GetLabel() << ": pixels outside its row's band";
      EXPECT_GE(inBand[k], grid.width() / 8) << shown[k]->GetLabel() << ": its row is empty";
    }
    if (path == made) {
      // The display alone moves the traces: the samples keep their offsets.
      for (const ChnType* c : shown)
        if (c->GetLabel() == "Ch2") {
          const std::valarray<float>* data = trace->GetChnData(c);
          ASSERT_TRUE(data && data->size() > 0);
          EXPECT_NEAR((*data)[0], -400000.0, 100.0);
        }
    }
    wb.client()->CmFileClose();
  }
}
