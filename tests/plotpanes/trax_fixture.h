#pragma once
// A synthetic recording drawn by a continuous trace renderer into an image.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plotpanes/traxeeg.h"
#include "support/synthetic_recording.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"

namespace qextest {

// n EEG sensors at 256 Hz; by default every sample is 0 µV.
inline std::unique_ptr<SyntheticRecording> OpenFlat(int n, unsigned int seconds = 60,
                                                    std::vector<SyntheticEvent> events = {},
                                                    std::function<float(int, long long)> value = {}) {
  SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = seconds;
  spec.sensors = EEGSensors(n);
  spec.events = std::move(events);
  spec.value = value ? value : [](int, long long) { return 0.0f; };
  auto rec = std::make_unique<SyntheticRecording>(std::move(spec));
  EXPECT_EQ(rec->Open(), 0);
  return rec;
}

// Loads `length` samples from `first` into the trace memory.
inline void LoadPage(EEGFileInfoType& rec, int first, unsigned int length) {
  rec.GetTIT()->m_nViewStartSmpl = first;
  rec.GetTIT()->m_nViewLenSmpl = length;
  ASSERT_EQ(rec.LoadData(), 0);
}

// Every event type of the recording.
inline std::set<const XEventType*> AllTypes(EEGFileInfoType& rec) {
  std::set<const XEventType*> types;
  for (auto it = rec.GetEvMgr()->GetTypeBegin(); it != rec.GetEvMgr()->GetTypeEnd(); ++it) types.insert(*it);
  return types;
}

// A renderer at 40 px/cm on a surface of the given size, page loaded.
inline std::unique_ptr<TraxEEG> MakeTrax(EEGFileInfoType& rec, QSize size = QSize(1000, 600),
                                         int choice = 4) {
  auto trax = std::make_unique<TraxEEG>(nullptr, nullptr, *rec.GetEvMgr(), rec.GetTIT(), 40.0, 40.0, nullptr);
  trax->Resize(nullptr, QRect(QPoint(0, 0), size));
  trax->ComputeScreenSamples(choice);
  LoadPage(rec, 0, trax->GetScreenSmpl());
  return trax;
}

inline QImage Render(TraxBase& trax, QSize size = QSize(1000, 600), bool useMemory = false) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  trax.Paint(p, "", "", useMemory);
  return image;
}

// Pixels of one colour in a column between two rows (both included).
inline int CountInColumn(const QImage& image, int x, int y0, int y1, QColor color) {
  int n = 0;
  for (int y = std::max(0, y0); y <= std::min(image.height() - 1, y1); ++y)
    if (image.pixelColor(x, y) == color) ++n;
  return n;
}

inline int CountInRow(const QImage& image, int y, int x0, int x1, QColor color) {
  int n = 0;
  for (int x = std::max(0, x0); x <= std::min(image.width() - 1, x1); ++x)
    if (image.pixelColor(x, y) == color) ++n;
  return n;
}

}  // namespace qextest
