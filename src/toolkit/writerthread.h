#pragma once
// Blocks of a tool's output written by a thread of their own, so that the
// next blocks are read (decoded, processed) while those before go to the
// file. The caller owns a few blocks that take turns: it fills the one
// Acquire names and queues it; the thread writes the queued blocks in the
// order given, and a block is handed out again only once it is written. So
// neither side waits for the other at every block, and the memory stays a
// few blocks whatever the output's length. The first failed write is kept:
// the blocks queued after it are not written, and every later call gives it.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace toolkit {

class WriterThread {
 public:
  // write(k) writes the caller's block k of `blocks`: 0, or a code that
  // stops the writing.
  WriterThread(size_t blocks, std::function<int(size_t)> write);
  // Waits as Finish does.
  ~WriterThread();
  WriterThread(WriterThread const&) = delete;
  WriterThread& operator=(WriterThread const&) = delete;

  // Waits until the block to fill next is free and names it in `block`; the
  // code of a failed write instead (nothing to fill), else 0.
  int Acquire(size_t& block);
  // Hands the block Acquire named to the writer (written here and now when
  // no thread can be had); the code of the first failed write so far, else 0.
  int Queue();
  // Waits until every block queued is written (or passed over after a
  // failure) and ends the thread; the code of the first failed write, else 0.
  int Finish();

 private:
  void Run();

  const size_t m_blocks;
  const std::function<int(size_t)> m_write;
  size_t m_head = 0;    // the block filled next
  size_t m_queued = 0;  // blocks before the head waiting for (or in) their write
  int m_result = 0;
  bool m_stop = false;
  std::mutex m_mutex;
  std::condition_variable m_wake, m_ready;
  std::thread m_thread;
};

}  // namespace toolkit
