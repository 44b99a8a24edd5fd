#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "tracecore/processing/workers.h"

namespace {

// Each item's count of runs and the worker that ran it.
struct Record {
  explicit Record(size_t items) : runs(items), worker(items) {}
  std::vector<std::atomic<int>> runs;
  std::vector<std::atomic<unsigned>> worker;
};

void ExpectEachOnce(Record const& record, unsigned workers) {
  for (size_t k = 0; k < record.runs.size(); ++k) {
    EXPECT_EQ(record.runs[k].load(), 1) << k;
    EXPECT_LT(record.worker[k].load(), std::max(1u, std::min(workers, 4u))) << k;
  }
}

TEST(ShareItems, RunsEveryItemOnceAndReturnsWhenAllAreDone) {
  for (unsigned workers : {0u, 1u, 2u, 4u, 9u}) {
    for (size_t items : {size_t(0), size_t(1), size_t(3), size_t(1000)}) {
      // Repeated: the helpers stay from one call to the next.
      for (int round = 0; round < 3; ++round) {
        Record record(items);
        tracecore::ShareItems(workers, items, [&](unsigned w, size_t k) {
          record.worker[k] = w;
          ++record.runs[k];
        });
        ExpectEachOnce(record, workers);
      }
    }
  }
}

TEST(ShareItems, CallsFromAnItemAndFromOtherThreadsAllFinish) {
  // An item that shares work of its own, and two threads sharing at once:
  // the helpers serve one call, the others are served all the same.
  constexpr size_t kOuter = 8, kInner = 50;
  Record inner(kOuter * kInner);
  Record outer(kOuter);
  auto run = [&] {
    tracecore::ShareItems(4, kOuter, [&](unsigned w, size_t k) {
      outer.worker[k] = w;
      ++outer.runs[k];
      tracecore::ShareItems(4, kInner, [&](unsigned v, size_t j) {
        inner.worker[k * kInner + j] = v;
        ++inner.runs[k * kInner + j];
      });
    });
  };
  run();
  ExpectEachOnce(outer, 4);
  ExpectEachOnce(inner, 4);

  std::vector<Record> records;
  records.reserve(3);
  for (int t = 0; t < 3; ++t) records.emplace_back(2000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&records, t] {
      for (int round = 0; round < 20; ++round) {
        Record& record = records[static_cast<size_t>(t)];
        for (auto& r : record.runs) r = 0;
        tracecore::ShareItems(4, record.runs.size(), [&](unsigned w, size_t k) {
          record.worker[k] = w;
          ++record.runs[k];
        });
        ExpectEachOnce(record, 4);
      }
    });
  for (std::thread& t : threads) t.join();
}

}  // namespace
