#include "tracecore/processing/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Waits up to ten seconds for the condition; true when it held.
template <class Condition>
bool WaitFor(Condition condition) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A page filtered while every other thread is busy (here: held by another
// call) must not wait for them: the caller does all the items itself.
TEST(Workers, CallerFinishesAloneWhileEveryHelperIsBusy) {
  const unsigned helpers = std::min(std::max(1u, std::thread::hardware_concurrency()), 4u) - 1;
  if (helpers == 0) GTEST_SKIP() << "one core: no helpers";
  std::atomic<unsigned> held{0};
  std::atomic<bool> release{false};
  std::thread busy([&] {
    tracecore::RunWorkers(4, [&](unsigned w) {
      // The call stays open until every helper has joined it.
      if (w == 0) {
        WaitFor([&] { return held == helpers; });
        return;
      }
      ++held;
      while (!release) std::this_thread::sleep_for(1ms);
    });
  });
  if (!WaitFor([&] { return held == helpers; })) {
    release = true;
    busy.join();
    FAIL() << "the helpers did not all join a call";
  }

  constexpr size_t kItems = 64;
  std::vector<std::atomic<int>> doneBy(kItems);
  for (auto& d : doneBy) d = -1;
  std::atomic<bool> go{false}, returned{false};
  std::thread page([&] {
    std::atomic<size_t> next{0};
    tracecore::RunWorkers(4, [&](unsigned w) {
      for (size_t k = next++; k < kItems; k = next++) {
        // A helper that took an item is held up until the call has returned;
        // the caller's items take long enough for a started helper to take one.
        if (w == 0) std::this_thread::sleep_for(1ms);
        while (w != 0 && !go) std::this_thread::sleep_for(1ms);
        doneBy[k] = static_cast<int>(w);
      }
    });
    returned = true;
  });
  const bool alone = WaitFor([&] { return returned.load(); });
  go = true;
  page.join();
  release = true;
  busy.join();
  EXPECT_TRUE(alone) << "the call waited for a thread that was busy elsewhere";
  for (size_t k = 0; k < kItems; ++k) EXPECT_EQ(doneBy[k], 0) << "item " << k;
}

// Callers on several threads at once, and calls made from inside an item:
// every item of every call is done exactly once.
TEST(Workers, ConcurrentAndNestedCallsDoEveryItemOnce) {
  constexpr size_t kOuter = 16, kInner = 50, kCallers = 4;
  std::vector<std::atomic<int>> count(kCallers * kOuter * kInner);
  for (auto& c : count) c = 0;
  std::vector<std::thread> callers;
  for (size_t t = 0; t < kCallers; ++t)
    callers.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round)
        tracecore::ForEachShared(kOuter, 1, 1, [&](size_t o) {
          tracecore::ForEachShared(kInner, 1, 1, [&](size_t i) { ++count[(t * kOuter + o) * kInner + i]; });
        });
    });
  for (std::thread& c : callers) c.join();
  for (size_t k = 0; k < count.size(); ++k) ASSERT_EQ(count[k], 20) << "item " << k;
}

}  // namespace
