#pragma once
// The temporary files and folders a job writes beside its output (a staging
// folder, a file that replaces its target when complete) carry a lock for as
// long as the job runs. The system lets the lock go when the process ends,
// however it ends, so what a killed job left behind is told apart from what a
// running job is still writing, and the next job in that folder removes it.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Takes the lock of the file or folder open as `fd`, made at `path` by the
// caller a moment before. Waits while a cleaner holds it; false when `path`
// no longer names what `fd` is (a cleaner took it for abandoned and removed
// it first): the caller closes `fd` and makes another.
bool HoldWork(int fd, const std::string& path);

// Removes from `folder` every entry that `ours` recognises by its name, of the
// kind asked (folders, or regular files), that no running job holds: a folder
// with all it holds. Links are never followed. Returns how many were removed.
int RemoveAbandonedWork(const std::string& folder, bool folders,
                        const std::function<bool(std::string_view name)>& ours);

// The six characters mkstemp and mkdtemp put in place of "XXXXXX".
bool IsTempSuffix(std::string_view text);

}  // namespace platform
