/*
 * Answers message boxes that no one can click: SinkBox passes each request to the installed sink
 * or, when there is none, writes it to standard error and returns its default answer. One mutex
 * guards the shared sink, and each read or swap of it happens under that lock.
 */
#include "platform/os/msgsink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
BoxSink g_sink;

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}
}  // namespace

bool IsNonInteractive() {
  if (const char* v = std::getenv("QEX_NONINTERACTIVE"); v && std::strcmp(v, "1") == 0) return true;
  if (const char* qpa = std::getenv("QT_QPA_PLATFORM")) {
    if (std::strncmp(qpa, "offscreen", 9) == 0 || std::strncmp(qpa, "minimal", 7) == 0) return true;
  }
  return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

BoxSink SetBoxSink(BoxSink sink) {
  std::lock_guard<std::mutex> lock(g_mutex);
  BoxSink old = std::move(g_sink);
  g_sink = std::move(sink);
  return old;
}

bool HasCustomBoxSink() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<bool>(g_sink);
}

BoxAnswer SinkBox(const BoxRequest& request) {
  BoxSink sink;
  {
    // The sink is copied under the lock and called after its release, so a sink may call
    // SetBoxSink or SinkBox itself without deadlocking on the non-recursive mutex.
    std::lock_guard<std::mutex> lock(g_mutex);
    sink = g_sink;
  }
  if (sink) return sink(request);
  // Texts are written as they are: never used as a format.
  std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
  std::fflush(stderr);
  return request.defaultAnswer;
}

}  // namespace platform
