#include "toolkit/jobrunner.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

#include "syscore/progress.h"
#include "syscore/window.h"

namespace toolkit {

int JobProgress::Report(const std::string& text) {
  if (IsStopRequested()) return -1;
  m_job.Line(text);
  return 0;
}

JobContext::JobContext() : m_reporter(*this) {}

void JobContext::RequestStop() {
  m_stop = true;
  m_reporter.RequestStop();
}

void JobContext::Progress(unsigned long done, unsigned long total) {
  m_total = total;
  m_done = done;
}

void JobContext::Line(const std::string& text) {
  if (m_post) m_post(text);
}

void OnUiThread(const std::function<void()>& f) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}

namespace {

void NiceCurrentThread(int nice) {
  // On Linux the nice value belongs to the thread: raise it for this one only.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  const int now = getpriority(PRIO_PROCESS, tid);
  if (nice > now) setpriority(PRIO_PROCESS, tid, nice);
}

}  // namespace

void LowerCurrentThreadPriority() { NiceCurrentThread(10); }

int RunJob(QWidget* owner, const char* caption, const std::function<int(JobContext&)>& job,
           const LineSink& lines) {
  return RunJobAtNice(owner, caption, job, lines, 10);
}

int RunJobAtNice(QWidget* owner, const char* caption, const std::function<int(JobContext&)>& job,
                 const LineSink& lines, int nice) {
  JobContext context;
  // Lines travel as queued calls to an object of the user-interface thread.
  auto relay = std::make_unique<QObject>();
  LineSink sink = lines;
  context.m_post = [obj = relay.get(), sink](const std::string& text) {
    if (!sink) return;
    QMetaObject::invokeMethod(
        obj, [sink, text] { sink(text); }, Qt::QueuedConnection);
  };

  int result = -1;
  QThread* worker = QThread::create([&] {
    NiceCurrentThread(nice);
    try {
      result = job(context);
    } catch (const std::exception& e) {
      context.Line(e.what());
      result = -1;
    } catch (...) {
      result = -1;
    }
  });

  MSWindow parent(owner);
  MSProgress progress(owner ? &parent : nullptr, false, nullptr, caption ? caption : "");
  if (QApplication::instance()) progress.ShowModal();

  QEventLoop loop;
  QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    progress.UpdateProgress(context.m_done.load(), context.m_total.load());
    if (progress.HasUserCancelled() && !context.StopRequested()) context.RequestStop();
  });
  worker->start(nice > 0 ? QThread::LowPriority : QThread::InheritPriority);
  poll.start();
  if (!worker->isFinished()) loop.exec();
  worker->wait();
  poll.stop();
  delete worker;
  // Deliver what the job queued before it ended.
  QCoreApplication::sendPostedEvents(relay.get());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  return result;
}

}  // namespace toolkit
