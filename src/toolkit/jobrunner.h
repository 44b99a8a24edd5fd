#pragma once
// Long computations of the tool programs: the job runs in a worker thread of
// lowered priority while the user-interface thread shows a progress window
// and stays responsive. Cancel sets the stop flag that the job polls (also
// through the classifier progress reporter it hands to trainings); the lines
// a job reports reach the caller's sink on the user-interface thread.
#include <QWidget>
#include <atomic>
#include <functional>
#include <string>

#include "platform/vxengine/classifier.h"

namespace toolkit {

using LineSink = std::function<void(const std::string&)>;

class JobContext;

// A classifier progress reporter for a job: each report becomes a line of the
// job; the runner sets its stop flag on Cancel.
class JobProgress : public ClassifierProgress {
 public:
  explicit JobProgress(JobContext& job) : m_job(job) {}
  int Report(const std::string& text) override;

 private:
  JobContext& m_job;
};

class JobContext {
 public:
  JobContext();
  JobContext(const JobContext&) = delete;
  JobContext& operator=(const JobContext&) = delete;

  bool StopRequested() const { return m_stop.load(); }
  // Asks the job to stop at its next poll.
  void RequestStop();
  // The share done, shown by the progress window.
  void Progress(unsigned long done, unsigned long total);
  // A line for the caller's sink (delivered on the user-interface thread).
  void Line(const std::string& text);
  // The reporter to hand to classifier training.
  ClassifierProgress* Reporter() { return &m_reporter; }

 private:
  friend int RunJobAtNice(QWidget*, const char*, const std::function<int(JobContext&)>&, const LineSink&, int);
  std::atomic<bool> m_stop{false};
  std::atomic<unsigned long> m_done{0};
  std::atomic<unsigned long> m_total{0};
  std::function<void(const std::string&)> m_post;
  JobProgress m_reporter;
};

// Runs the job and returns its result once it has ended, with the progress
// window (titled by the caption) shown meanwhile; an exception leaving the job
// gives -1 and its message as a line. Lines still queued are delivered before
// the call returns.
int RunJob(QWidget* owner, const char* caption, const std::function<int(JobContext&)>& job,
           const LineSink& lines = {});

// RunJob with the worker at the given nice value (0 normal, 10 lowered, 19
// idle); a value below the thread's own leaves it as it is, since an
// ordinary user cannot raise a priority.
int RunJobAtNice(QWidget* owner, const char* caption, const std::function<int(JobContext&)>& job,
                 const LineSink& lines, int nice);

// Runs f on the user-interface thread and waits for it: at once when called
// there (or without an application), else as a blocking call from a job's
// worker (the runner's loop serves it).
void OnUiThread(const std::function<void()>& f);

// Lowers the calling thread's scheduling priority (used by the runner's
// worker; a computation that runs on its own thread may call it too).
void LowerCurrentThreadPriority();

}  // namespace toolkit
