#include "toolkit/writerthread.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace toolkit {

WriterThread::WriterThread(size_t blocks, std::function<int(size_t)> write)
    : m_blocks(std::max<size_t>(1, blocks)), m_write(std::move(write)) {}

WriterThread::~WriterThread() { Finish(); }

int WriterThread::Acquire(size_t& block) {
  std::unique_lock lock(m_mutex);
  // The head is free once fewer than all blocks wait for their write.
  m_ready.wait(lock, [&] { return m_queued < m_blocks || m_result != 0; });
  block = m_head;
  return m_result;
}

int WriterThread::Queue() {
  std::unique_lock lock(m_mutex);
  if (m_result != 0) return m_result;
  if (!m_thread.joinable() && !m_stop) {
    try {
      m_thread = std::thread([this] { Run(); });
    } catch (std::system_error const&) {
      m_stop = true;  // no thread to be had: every block is written at once
    }
  }
  if (!m_thread.joinable()) {
    const size_t k = m_head;
    lock.unlock();
    const int r = m_write(k);
    lock.lock();
    if (m_result == 0) m_result = r;
    return m_result;
  }
  m_head = (m_head + 1) % m_blocks;
  ++m_queued;
  m_wake.notify_one();
  return 0;
}

int WriterThread::Finish() {
  std::unique_lock lock(m_mutex);
  m_ready.wait(lock, [&] { return m_queued == 0; });
  m_stop = true;
  m_wake.notify_one();
  lock.unlock();
  if (m_thread.joinable()) m_thread.join();
  return m_result;
}

void WriterThread::Run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return m_queued > 0 || m_stop; });
    if (m_queued == 0) return;
    // The oldest block waiting; it stays counted until it is written, so
    // that the caller does not fill it meanwhile.
    const size_t k = (m_head + m_blocks - m_queued) % m_blocks;
    const bool failed = m_result != 0;
    lock.unlock();
    const int r = failed ? 0 : m_write(k);
    lock.lock();
    if (m_result == 0) m_result = r;
    --m_queued;
    m_ready.notify_all();
  }
}

}  // namespace toolkit
