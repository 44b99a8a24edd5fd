/*
 * Shares items among short-lived threads that each draw the next index from one atomic counter, so
 * uneven items balance out.
 */
#include "tracecore/workers.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace tracecore {

namespace {
constexpr unsigned kMaxWorkers = 4;
}  // namespace

unsigned WorkerCount(size_t samples, size_t threaded, size_t items) {
  if (samples < threaded || items < 2) return 1;
  // hardware_concurrency() may return 0, hence the floor of 1; 8 cores and 3 items give min(8, 4,
  // 3) = 3.
  return std::min<unsigned>({std::max(1u, std::thread::hardware_concurrency()), kMaxWorkers,
                             static_cast<unsigned>(std::min<size_t>(items, kMaxWorkers))});
}

void RunWorkers(unsigned workers, std::function<void(unsigned)> const& work) {
  std::vector<std::thread> threads;
  for (unsigned w = 1; w < workers; ++w) {
    try {
      threads.emplace_back(work, w);
    } catch (std::system_error const&) {
      break;  // fewer threads: the items are shared among those there are
    }
  }
  work(0);
  // The lambda from ForEachShared refers to its locals, so no thread may outlive this call.
  for (std::thread& t : threads) t.join();
}

void ForEachShared(size_t items, size_t samplesEach, size_t threaded, std::function<void(size_t)> const& work) {
  std::atomic<size_t> next{0};
  RunWorkers(WorkerCount(items * samplesEach, threaded, items), [&](unsigned) {
    // Each thread's last draw overshoots: 10 items and 3 threads leave next at 13.
    for (size_t k = next++; k < items; k = next++) work(k);
  });
}

}  // namespace tracecore
