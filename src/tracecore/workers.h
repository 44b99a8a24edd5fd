#pragma once
// Long filtering work (whole recordings, pages of many channels) shared among
// a few threads: the calling thread takes part, the others are started for
// the call and joined before it returns.

#include <cstddef>
#include <functional>

namespace tracecore {

// How many threads share `items` independent items of work covering
// `samples` channel samples: 1 below `threaded` samples or for one item,
// else as many as the machine has cores, at most four and at most `items`.
unsigned WorkerCount(size_t samples, size_t threaded, size_t items);

// Runs work(w) for w = 0 .. workers-1 at once, work(0) on the calling thread.
// When a thread cannot be started the workers already running share the
// items among themselves (work takes its items from a shared counter).
void RunWorkers(unsigned workers, std::function<void(unsigned)> const& work);

// Runs work(k) for k = 0 .. items-1, the items taken from a shared counter
// by WorkerCount(items * samplesEach, threaded, items) threads. Items must
// not depend on each other.
void ForEachShared(size_t items, size_t samplesEach, size_t threaded, std::function<void(size_t)> const& work);

}  // namespace tracecore
