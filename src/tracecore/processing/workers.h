#pragma once
// Long filtering work (whole recordings, pages of many channels) shared among
// a few threads: the calling thread takes part, helped by threads kept for
// the life of the process. A call never waits for a helper that has not
// started on it: on a busy machine the caller does the work itself.

#include <cstddef>
#include <functional>

namespace tracecore {

// How many threads share `items` independent items of work covering
// `samples` channel samples: 1 below `threaded` samples or for one item,
// else as many as the machine has cores, at most four and at most `items`.
unsigned WorkerCount(size_t samples, size_t threaded, size_t items);

// Runs work(0) on the calling thread and work(w), 0 < w < workers, on each
// helper that is free to join before work(0) returns; returns once every
// work(w) that started is done. A w may never run, so work must take its
// items from a shared counter (each w at most once, never two at a time).
void RunWorkers(unsigned workers, std::function<void(unsigned)> const& work);

// Runs work(k) for k = 0 .. items-1, the items taken from a shared counter
// by WorkerCount(items * samplesEach, threaded, items) threads. Items must
// not depend on each other.
void ForEachShared(size_t items, size_t samplesEach, size_t threaded,
                   std::function<void(size_t)> const& work);

// Runs work(w, k) for k = 0 .. items-1, each item once, by the calling thread
// (w = 0) and helpers (w = 1 .. workers-1, one thread a w for the whole call,
// so w may pick scratch of its own), at most four in all. Work that must end
// within a frame (a page shown while the user pages) uses it: a helper that
// gets no core leaves its items to the others. An item must not throw.
void ShareItems(unsigned workers, size_t items, std::function<void(unsigned, size_t)> const& work);

}  // namespace tracecore
