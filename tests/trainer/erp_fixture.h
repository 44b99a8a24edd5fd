#pragma once
// A small evoked-response world for the tests: a 12-symbol row/column speller
// encoder and synthetic recordings with asked (trial) and trigger (flash)
// events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vxengine/encoder.h"
#include "support/row_column_speller.h"
#include "support/synthetic_recording.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/sensors.h"
#include "trainer/erpdata/askedtrglist.h"

namespace erpfixture {

using EventList = AskedTrgList::EventList;

// The row/column speller (support/row_column_speller.h).
inline std::unique_ptr<Vx::TEncoder> Speller() {
  bool coded = false;
  auto enc = qextest::RowColumnSpeller(&coded);
  EXPECT_TRUE(coded);
  return enc;
}

inline bool IsTarget(std::string const& asked, std::string const& flash) {
  const int c = asked[0] - 'A';
  return flash == std::to_string(c / 6 + 1) || flash == std::to_string(7 + c % 6);
}

// A recording built from events; the events manager counts in samples.
struct Recording {
  explicit Recording(qextest::SyntheticSpec spec) : file(std::move(spec)) {
    EXPECT_EQ(file.Open(), 0);
    file.GetEvMgr()->SetEventsSR(file.GetSR());
  }
  XEventType* Type(char const* label) {
    for (auto it = file.GetEvMgr()->GetTypeBegin(); it != file.GetEvMgr()->GetTypeEnd(); ++it)
      if (std::string((*it)->GetLabel()) == label) return *it;
    return nullptr;
  }
  AskedTrgList::TypeList Types(std::vector<std::string> const& labels) {
    AskedTrgList::TypeList out;
    for (auto const& l : labels) out.push_back(Type(l.c_str()));
    return out;
  }
  EventList Events(char const* label) {
    EventList out;
    file.GetEvMgr()->GetEventsOfType(out, Type(label), true);
    return out;
  }
  std::list<SensorType const*> Sensors() {
    std::list<SensorType const*> out;
    for (int i = 0; file.Sensor(i); ++i) out.push_back(file.Sensor(i));
    return out;
  }
  qextest::SyntheticRecording file;
};

inline qextest::SyntheticEvent State(char const* label, unsigned int begin, unsigned int end) {
  return {label, Event::Class::State, begin, end - begin};
}
inline qextest::SyntheticEvent Spot(char const* label, unsigned int at) {
  return {label, Event::Class::Spot, at, 0};
}

// The numpy reference's recording: trials "A", "H", "L" of 4 iterations of
// the 12 flash types 20 samples apart, a response planted after every
// target flash (erpdataset_reference.py).
// With rowOnly the response follows only the first symbol of each codeword.
inline qextest::SyntheticSpec P300Spec(int sensors = 2, bool rowOnly = false) {
  qextest::SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = 30;
  spec.sensors = {{"Cz"}, {"Pz"}};
  const char* more[] = {"Fz", "C3", "C4", "Oz"};
  for (int s = 2; s < sensors; ++s) spec.sensors.push_back({more[s - 2]});
  const int n = 256 * 30;
  auto x = std::make_shared<std::vector<std::vector<float>>>();
  std::vector<std::vector<double>> sum(sensors, std::vector<double>(n));
  for (int s = 0; s < sensors; ++s)
    for (long long k = 0; k < n; ++k) sum[s][k] = ((k * 7919 + s * 104729) % 2001 - 1000) / 100.0;
  const char* trials[] = {"A", "H", "L"};
  for (int t = 0; t < 3; ++t) {
    const unsigned int first = 300 + t * 3000;
    spec.events.push_back(State(trials[t], first - 10, first + 20 * 47 + 10));
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 12; ++j) {
        const unsigned int p = first + 20 * (i * 12 + j);
        const std::string name = std::to_string((j * 5 + i) % 12 + 1);
        spec.events.push_back({name, Event::Class::Spot, p, 0});
        const bool row = name == std::to_string((trials[t][0] - 'A') / 6 + 1);
        if (rowOnly ? row : IsTarget(trials[t], name))
          for (int s = 0; s < sensors; ++s)
            for (int k = 0; k < 77; ++k) sum[s][p + k] += k * (76 - k) / 100.0 * (s + 1);
      }
  }
  for (auto const& row : sum) x->emplace_back(row.begin(), row.end());
  spec.value = [x](int s, long long k) { return (*x)[s][k]; };
  return spec;
}

inline std::vector<std::string> Names(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(std::to_string(i));
  return out;
}

}  // namespace erpfixture
