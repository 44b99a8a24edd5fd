#pragma once
// Two averages of a synthetic recording for the averaged-response renderer:
// five EEG sensors (Fp1, C3, Cz, C4, O1) at 256 Hz carry one sine cycle a
// second, (i + 1) x 10 µV high on sensor i; "S1" triggers sit at phase 0 and
// "S2" triggers half a cycle later, so the two averages are mirror images.
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "plotpanes/traxep.h"
#include "support/synthetic_recording.h"
#include "tracecore/averaging/average.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/averaging/erpmeasures.h"

namespace qextest {

struct TwoAverages {
  std::unique_ptr<SyntheticRecording> rec;
  std::unique_ptr<AverageTypeBase> avg1;
  std::unique_ptr<AverageTypeBase> avg2;

  static ErpMacroType Macro(const char* trigger, unsigned int color) {
    ErpMacroType m;
    m.m_Triggers.insert(trigger);
    m.m_PreMS = -250;
    m.m_DurationMS = 1000;
    m.m_ArtRejectMode = 0;
    m.m_Color = color;
    m.m_Thickness = 2;
    m.m_Name = trigger;
    return m;
  }

  TwoAverages() {
    SyntheticSpec spec;
    spec.rate = 256;
    spec.seconds = 20;
    spec.sensors = {{"Fp1"}, {"C3"}, {"Cz"}, {"C4"}, {"O1"}};
    for (unsigned int s = 1; s < 18; ++s) {
      spec.events.push_back({"S1", Event::Class::Spot, s * 256, 0});
      spec.events.push_back({"S2", Event::Class::Spot, s * 256 + 128, 0});
    }
    spec.value = [](int sensor, long long k) {
      return static_cast<float>((sensor + 1) * 10.0 * std::sin(2 * M_PI * (k % 256) / 256.0));
    };
    rec = std::make_unique<SyntheticRecording>(std::move(spec));
    EXPECT_EQ(rec->Open(), 0);
    // Head positions, x to the right and y toward the back.
    const std::array<std::array<double, 2>, 5> xy{
        {{-0.3, -1.0}, {-0.7, 0.0}, {0.0, 0.0}, {0.7, 0.0}, {-0.3, 1.0}}};
    for (int i = 0; i < 5; ++i) rec->Sensor(i)->SetCoords2D(xy[static_cast<size_t>(i)]);
    avg1 = std::make_unique<AverageTypeBase>(Macro("S1", 0x00A000), rec.get(), AveragingMode::AllTrials, 0,
                                             nullptr);
    avg2 = std::make_unique<AverageTypeBase>(Macro("S2", 0xFF0000), rec.get(), AveragingMode::AllTrials, 0,
                                             nullptr);
  }

  std::unique_ptr<TraxEP> Renderer(QSize size) {
    auto trax =
        std::make_unique<TraxEP>(nullptr, nullptr, *rec->GetEvMgr(), rec->GetTIT(), 40.0, 40.0, nullptr);
    trax->SetMontage(&avg1->GetMontage(), false);
    trax->Resize(nullptr, QRect(QPoint(0, 0), size));
    trax->SetAverage1(avg1.get());
    trax->SetAverage2(avg2.get());
    trax->ShowAverage1(true);
    trax->ShowAverage2(true);
    return trax;
  }

  // Sensor boxes after the head positions, and channel boxes in a grid.
  void Regions(TraxEP& trax, QSize size) {
    std::list<const SensorType*> sensors;
    for (int i = 0; i < 5; ++i) sensors.push_back(rec->Sensor(i));
    std::map<const SensorType*, MyRect> bySensor;
    Get2DViewRegions(bySensor, sensors,
                     MyRect(size.width() / 2, size.height() / 2, size.width(), size.height()));
    trax.Set2DViewRegions(bySensor);
    std::map<const ChnType*, MyRect> byChannel;
    const int w = size.width() / 3, h = size.height() / 2;
    int k = 0;
    for (const ChnType* c : trax.GetDisplayed()) {
      if (k >= 6) break;
      byChannel[c] = MyRect(w / 2 + (k % 3) * w, h / 2 + (k / 3) * h, w, h);
      ++k;
    }
    trax.Set2DViewRegions(byChannel);
  }
};

}  // namespace qextest
