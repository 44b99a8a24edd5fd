// links: qex_bci2000_driver TraceCore SysCore
// BCI2000 speller states turned into events at open, against python3-neo's
// state-change events on the same file, in the same run, ratio printed.
// The file (written here once): 2,000 sequences of a 6 x 6 speller, each
// flash one sample on and one off, 1 int16 channel at 240 Hz, about 10^5
// StimulusCode changes, 1.2 x 10^5 changes in all. Ours opens it with the
// speller encoder (stimulus spots, sequence runs and one symbol a
// sequence); the open's frame reading is timed alone as well, so that the
// events' share shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "../tests/formats_bci2000/speller_fixture.h"
#include "formats/bci2000/bci2kfileinfo.h"
#include "support/python_peer.h"
#include "support/ratio_reporter.h"
#include "tracecore/events/eventsmanager.h"

namespace {

constexpr int kSequences = 2000;

std::string TempPath(char const* name) {
  char const* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

// The letter of each sequence, and its column and row codes.
struct Files {
  std::string dat, plain, encoder;
  size_t changes = 0;
};

Files const& TheFiles() {
  static Files files = [] {
    Files f;
    f.dat = TempPath("qex_bench_speller.dat");
    f.plain = TempPath("qex_bench_speller_plain.dat");
    f.encoder = TempPath("qex_bench_speller.xml");
    std::mt19937 random(2731);
    std::vector<spellertest::Selection> selections;
    for (int s = 0; s < kSequences; ++s) {
      const int letter = static_cast<int>(random() % 36);
      spellertest::Selection sel;
      for (int rep = 0; rep < 2; ++rep) {
        std::vector<int> order = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        std::shuffle(order.begin(), order.end(), random);
        sel.flashes.insert(sel.flashes.end(), order.begin(), order.end());
      }
      sel.targets = {letter / 6 + 1, letter % 6 + 7};  // its row, then its column
      selections.push_back(sel);
    }
    spellertest::Recording r = spellertest::Speller(selections);
    std::ofstream(f.dat, std::ios::binary) << spellertest::Dat(r);
    for (size_t k = 1; k < r.states.size(); ++k)
      for (size_t s = 1; s < r.samples.size(); ++s) f.changes += r.samples[s][k] != r.samples[s - 1][k];
    // The same frames under state names that give no events.
    for (auto& state : r.states) state.name = "Other" + state.name;
    std::ofstream(f.plain, std::ios::binary) << spellertest::Dat(r);
    std::ofstream(f.encoder) << spellertest::EncoderXml(
        12, spellertest::RowColumnWords(6, 6, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789_"));
    return f;
  }();
  return files;
}

void Open(benchmark::State& state, std::string const& path, bool symbols) {
  size_t events = 0;
  for (auto _ : state) {
    BCI2KFileInfoType bci;
    if (symbols && bci.GetEncoder().Read(TheFiles().encoder.c_str()) != 0) {
      state.SkipWithError("the encoder does not load");
      return;
    }
    bci.SetCreateSS(symbols);
    bci.SetMainFileName(path);
    bci.CreateObjects();
    if (bci.FileOpen(path.c_str(), 0) != 0) {
      state.SkipWithError("the file does not open");
      return;
    }
    events = bci.GetEvMgr()->GetNumEvents();
  }
  state.counters["events"] = static_cast<double>(events);
  state.counters["state_changes"] = static_cast<double>(TheFiles().changes);
}

void OursWithEvents(benchmark::State& state) { Open(state, TheFiles().dat, true); }
void OursFramesOnly(benchmark::State& state) { Open(state, TheFiles().plain, false); }

void Neo(benchmark::State& state) {
  qexbench::TimePythonPeer(state,
                           "import time\nfrom neo.rawio.bci2000rawio import BCI2000RawIO\n"
                           "t = time.perf_counter()\nr = BCI2000RawIO(filename='" +
                               TheFiles().dat +
                               "')\nr.parse_header()\nn = 0\n"
                               "for k in range(r.event_channels_count()):\n"
                               "    n += len(r.get_event_timestamps(block_index=0, seg_index=0, "
                               "event_channel_index=k)[0])\n"
                               "assert n > 100000\nprint(time.perf_counter() - t)");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("bci2000/states_to_events/ours_open", OursWithEvents)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bci2000/states_to_events/ours_frames_only", OursFramesOnly)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bci2000/states_to_events/neo", Neo)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  qexbench::RatioReporter reporter;
  const bool ok = qexbench::RunInterleaved(argc, argv, reporter);
  reporter.PrintRatio("BCI2000 open with state events (ms) against neo's state-change events",
                      "bci2000/states_to_events/ours_open", "bci2000/states_to_events/neo");
  return ok ? 0 : 1;
}
