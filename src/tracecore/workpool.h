#pragma once
// Work that must end within a frame (a page of a recording shown while the
// user pages) shared with a few helper threads that stay from one call to the
// next. Starting threads for every call costs little on an idle machine, but
// on a busy one a new thread may wait several milliseconds for a core, and a
// call that joins its threads waits for the slowest start. Here the calling
// thread takes items from a shared counter itself, helpers join in when they
// get a core, and the call returns once every item is done, never waiting for
// a helper that did not start.

#include <cstddef>
#include <functional>

namespace tracecore {

// Runs work(w, k) for k = 0 .. items-1, each item once, by the calling thread
// (w = 0) and up to workers-1 helpers (w = 1 .. workers-1, one thread a w for
// the whole call, so w may pick scratch of its own), at most four in all.
// Returns when every item is done. When the helpers are busy with another
// call (another thread's, or an item that shares work of its own) or cannot
// be started, the calling thread does all the items itself. An item must not
// throw.
void ShareItems(unsigned workers, size_t items, std::function<void(unsigned, size_t)> const& work);

}  // namespace tracecore
