#include "tracecore/workpool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tracecore {

namespace {

constexpr unsigned kMaxWorkers = 4;

struct Job {
  std::function<void(unsigned, size_t)> const* work = nullptr;
  size_t items = 0;
  unsigned workers = 1;
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
};

// Runs items of the job until none is left to take; true when this thread
// finished the last one. `work` is only called for an item taken, and no item
// is left once the call that owns it has returned, so a helper that comes late
// never calls into a finished call.
bool RunItems(Job& job, unsigned w) {
  bool last = false;
  for (size_t k = job.next++; k < job.items; k = job.next++) {
    (*job.work)(w, k);
    if (job.done.fetch_add(1) + 1 == job.items) last = true;
  }
  return last;
}

class Pool {
 public:
  // Never destroyed: its helpers sleep until the process ends, and no
  // destructor has to stop them at exit while another library may still run.
  static Pool& Instance() {
    static Pool* pool = new Pool;
    return *pool;
  }

  bool TryAcquire() { return !m_busy.exchange(true, std::memory_order_acquire); }
  void Release() { m_busy.store(false, std::memory_order_release); }

  // Starts the helpers w = 1 .. workers-1 not there yet; called by the holder
  // of the pool only.
  void Ensure(unsigned workers) {
    while (m_threads.size() + 1 < workers) {
      const unsigned w = static_cast<unsigned>(m_threads.size()) + 1;
      try {
        m_threads.emplace_back([this, w] { Serve(w); });
      } catch (std::system_error const&) {
        return;  // fewer helpers: the items are shared among those there are
      }
    }
  }

  void Run(std::shared_ptr<Job> const& job) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_job = job;
      ++m_generation;
    }
    m_wake.notify_all();
    RunItems(*job, 0);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [&] { return job->done.load() == job->items; });
    m_job.reset();
  }

 private:
  void Serve(unsigned w) {
    unsigned long long seen = 0;
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [&] { return m_generation != seen; });
        seen = m_generation;
        job = m_job;
      }
      if (!job || w >= job->workers) continue;
      if (RunItems(*job, w)) {
        // Under the lock, so that the caller cannot miss it between testing
        // the count and going to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished.notify_all();
      }
    }
  }

  std::atomic<bool> m_busy{false};
  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_finished;
  std::shared_ptr<Job> m_job;
  unsigned long long m_generation = 0;
};

}  // namespace

void ShareItems(unsigned workers, size_t items, std::function<void(unsigned, size_t)> const& work) {
  if (items == 0) return;
  workers = static_cast<unsigned>(std::min<size_t>({std::max(1u, workers), kMaxWorkers, items}));
  auto job = std::make_shared<Job>();
  job->work = &work;
  job->items = items;
  job->workers = workers;
  if (workers == 1) {
    RunItems(*job, 0);
    return;
  }
  Pool& pool = Pool::Instance();
  if (!pool.TryAcquire()) {
    // The helpers serve another call: threads of this call's own, as many
    // as can be started, joined before returning.
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < workers; ++w) {
      try {
        threads.emplace_back([&job, w] { RunItems(*job, w); });
      } catch (std::system_error const&) {
        break;
      }
    }
    RunItems(*job, 0);
    for (std::thread& t : threads) t.join();
    return;
  }
  pool.Ensure(workers);
  pool.Run(job);
  pool.Release();
}

}  // namespace tracecore
