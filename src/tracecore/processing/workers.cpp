#include "tracecore/processing/workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tracecore {

namespace {

constexpr unsigned kMaxWorkers = 4;

// One call of RunWorkers as the helpers see it. It lives on the caller's
// stack: helpers touch it only under the pool's lock, and the caller returns
// only once it is out of the queue and every helper that joined is done.
struct Job {
  Job(std::function<void(unsigned)> const& w, unsigned helpers) : work(&w), wanted(helpers) {}
  std::function<void(unsigned)> const* work;
  unsigned wanted;  // helpers that may join (workers - 1)
  unsigned joined = 0, finished = 0;
  bool closed = false;
  std::condition_variable done;
};

// Helper threads kept for the life of the process. A call does not wait for
// a helper to start: on a busy machine a woken thread may get no processor
// for many milliseconds, and a viewer's page would wait with it. The caller
// works through the items itself; a helper joins only while the call is
// still open, and the caller waits only for the helpers that joined.
class Pool {
 public:
  static Pool& Get() {
    // Never destroyed: helpers wait on it until the process ends.
    static Pool* pool = new Pool;
    return *pool;
  }

  void Run(unsigned workers, std::function<void(unsigned)> const& work) {
    Job job(work, workers - 1);
    bool offered = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      Start();
      if (m_helpers > 0) {
        m_jobs.push_back(&job);
        offered = true;
      }
    }
    if (offered) m_wake.notify_all();
    // Closes the job even when the work throws, so that no helper is left
    // holding the caller's stack.
    struct Close {
      Pool& pool;
      Job& job;
      bool offered;
      ~Close() {
        if (!offered) return;
        std::unique_lock<std::mutex> lock(pool.m_mutex);
        job.closed = true;
        auto queued = std::find(pool.m_jobs.begin(), pool.m_jobs.end(), &job);
        if (queued != pool.m_jobs.end()) pool.m_jobs.erase(queued);
        job.done.wait(lock, [&] { return job.finished == job.joined; });
      }
    } close{*this, job, offered};
    work(0);
  }

 private:
  // Starts the helpers on first use; a thread that cannot be started leaves
  // fewer helpers, and the callers do more of the work themselves.
  void Start() {
    if (m_started) return;
    m_started = true;
    const unsigned wanted = std::min(std::max(1u, std::thread::hardware_concurrency()), kMaxWorkers) - 1;
    for (unsigned k = 0; k < wanted; ++k) {
      try {
        std::thread([this] { Loop(); }).detach();
        ++m_helpers;
      } catch (std::system_error const&) {
        break;
      }
    }
  }

  void Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [&] { return !m_jobs.empty(); });
      Job* job = m_jobs.front();
      const unsigned slot = ++job->joined;
      if (job->joined == job->wanted) m_jobs.pop_front();
      lock.unlock();
      (*job->work)(slot);
      lock.lock();
      // Notified under the lock: the caller cannot return (and take the job
      // off its stack) before the lock is let go.
      if (++job->finished == job->joined && job->closed) job->done.notify_one();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Job*> m_jobs;
  bool m_started = false;
  unsigned m_helpers = 0;
};

}  // namespace

unsigned WorkerCount(size_t samples, size_t threaded, size_t items) {
  if (samples < threaded || items < 2) return 1;
  return std::min<unsigned>({std::max(1u, std::thread::hardware_concurrency()), kMaxWorkers,
                             static_cast<unsigned>(std::min<size_t>(items, kMaxWorkers))});
}

void RunWorkers(unsigned workers, std::function<void(unsigned)> const& work) {
  if (workers <= 1) {
    work(0);
    return;
  }
  Pool::Get().Run(workers, work);
}

void ForEachShared(size_t items, size_t samplesEach, size_t threaded,
                   std::function<void(size_t)> const& work) {
  std::atomic<size_t> next{0};
  RunWorkers(WorkerCount(items * samplesEach, threaded, items), [&](unsigned) {
    for (size_t k = next++; k < items; k = next++) work(k);
  });
}

void ShareItems(unsigned workers, size_t items, std::function<void(unsigned, size_t)> const& work) {
  std::atomic<size_t> next{0};
  const auto most = static_cast<unsigned>(std::min<size_t>(items, kMaxWorkers));
  RunWorkers(std::min(workers, most), [&](unsigned w) {
    for (size_t k = next++; k < items; k = next++) work(w, k);
  });
}

}  // namespace tracecore
