#include "toolkit/writerthread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Runs `count` blocks through a writer of `blocks` turns, each block holding
// its number when queued; the numbers written in order, and the codes
// Finish and the caller's last call gave.
struct Handed {
  std::vector<int> written;
  int stopped = 0, finished = 0;
};

Handed Through(size_t blocks, int count, int failAt, bool slow) {
  Handed run;
  std::vector<int> block(blocks, -1);
  toolkit::WriterThread writer(blocks, [&](size_t k) {
    // A slow writer makes the caller wait for a block to come free.
    if (slow && block[k] % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (block[k] == failAt) return 7;
    run.written.push_back(block[k]);
    return 0;
  });
  for (int i = 0; i < count; ++i) {
    size_t k = 0;
    if ((run.stopped = writer.Acquire(k)) != 0) break;
    block[k] = i;
    if ((run.stopped = writer.Queue()) != 0) break;
  }
  run.finished = writer.Finish();
  return run;
}

}  // namespace

TEST(WriterThread, WritesEveryBlockInOrderAsHandedOver) {
  for (size_t blocks : {1u, 2u, 4u}) {
    for (bool slow : {false, true}) {
      SCOPED_TRACE(blocks);
      SCOPED_TRACE(slow);
      const Handed run = Through(blocks, 40, -1, slow);
      std::vector<int> all(40);
      for (int i = 0; i < 40; ++i) all[i] = i;
      EXPECT_EQ(run.written, all);
      EXPECT_EQ(run.finished, 0);
    }
  }
}

// The first failed write stops the writing: nothing queued after it reaches
// the output, and its code comes back to the caller.
TEST(WriterThread, FirstFailureStopsTheWritingAndReachesTheCaller) {
  for (size_t blocks : {1u, 4u}) {
    for (bool slow : {false, true}) {
      SCOPED_TRACE(blocks);
      SCOPED_TRACE(slow);
      const Handed run = Through(blocks, 40, 5, slow);
      EXPECT_EQ(run.written, (std::vector<int>{0, 1, 2, 3, 4}));
      EXPECT_EQ(run.stopped, 7);  // the caller stopped handing blocks over
      EXPECT_EQ(run.finished, 7);
    }
  }
}
