#pragma once
// What a job writes beside its output (a staging folder, a file that replaces
// its target when complete) lives in a hidden work folder that the job makes
// for it: ".<kind>-XXXXXX", marked at once by a small file inside. The folder
// carries a lock for as long as the job runs; the system lets the lock go when
// the process ends, however it ends, so what a killed job left behind is told
// apart from what a running job is still writing, and the next job of any kind
// in that folder removes it. Only marked folders are ever removed: a user's
// own folder or file of a similar name is never touched.
#include <string>
#include <string_view>

namespace platform {

class WorkFolder {
 public:
  WorkFolder() = default;
  // Removes the folder with all it still holds.
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // Removes the work that killed jobs left in `folder`, then makes, marks and
  // holds a new work folder there named `kind` ("transcode", "write") and six
  // random characters. False with Error() when it cannot be made.
  bool Make(const std::string& folder, std::string_view kind);
  // The folder's path (no slash at the end); empty before Make or after Remove.
  const std::string& Path() const { return m_path; }
  // The system's error number of the failure of Make.
  int Error() const { return m_error; }
  // Removes the folder with all it holds and lets its lock go.
  void Remove();

 private:
  std::string m_path;
  int m_lock = -1;
  int m_error = 0;
};

// True for the name of the mark inside every work folder: it is no part of
// what the job wrote.
bool IsWorkMark(std::string_view name);

// Removes from `folder` every marked work folder that no running job holds,
// with all it holds. Links are never followed. Returns how many were removed.
int RemoveAbandonedWork(const std::string& folder);

// The six characters mkstemp and mkdtemp put in place of "XXXXXX".
bool IsTempSuffix(std::string_view text);

}  // namespace platform
