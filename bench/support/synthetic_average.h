#pragma once
// An average of one trial over a synthetic recording of EEG sensors at
// 1000 Hz, its buffers filled straight from a value function (channel,
// sample) rather than averaged from the recording.
#include <memory>

#include "support/synthetic_recording.h"
#include "tracecore/averaging.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/xtime.h"

namespace qexbench {

struct SyntheticAverage {
  std::unique_ptr<qextest::SyntheticRecording> rec;
  std::unique_ptr<AverageTypeBase> avg;

  template <class Value>
  SyntheticAverage(int channels, int samples, int preMS, Value value) {
    qextest::SyntheticSpec spec;
    spec.rate = 1000;
    spec.seconds = 2;
    spec.sensors = qextest::EEGSensors(channels);
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    rec->Open();
    ErpMacroType macro;
    macro.m_PreMS = preMS;
    macro.m_DurationMS = samples - 1;
    avg = std::make_unique<AverageTypeBase>(macro, nullptr);
    avg->SetSR(1000);
    XTime64 at(100, 1000);
    avg->AddTrial(&at, nullptr);
    MontageType const* mtg = rec->GetTIT()->GetMtg();
    int c = 0;
    for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it, ++c) {
      AvgBuffer buf(static_cast<size_t>(samples));
      for (int s = 0; s < samples; ++s) buf[s].Insert(value(c, s));
      avg->GetChnBuffers()[&*it] = buf;
    }
  }
};

}  // namespace qexbench
