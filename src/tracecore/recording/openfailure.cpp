#include "tracecore/recording/openfailure.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/os/folders.h"
#include "syscore/errors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/recording.h"

namespace tracecore {

namespace {

// The reasons live beside the recordings: every driver and program shares
// the recording class, whose layout stays as it is.
// Never destroyed: recordings may go at exit after every static object.
std::mutex& ReasonsLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::map<FileInfo const*, std::string>& Reasons() {
  static auto* reasons = new std::map<FileInfo const*, std::string>;
  return *reasons;
}

}  // namespace

void SetOpenFailure(FileInfo const* recording, std::string reason) {
  std::lock_guard<std::mutex> hold(ReasonsLock());
  if (reason.empty())
    Reasons().erase(recording);
  else
    Reasons()[recording] = std::move(reason);
}

std::string OpenFailure(FileInfo const* recording) {
  std::lock_guard<std::mutex> hold(ReasonsLock());
  auto it = Reasons().find(recording);
  return it == Reasons().end() ? std::string() : it->second;
}

namespace {

std::map<FileInfo const*, std::string>& WriteReasons() {
  static auto* reasons = new std::map<FileInfo const*, std::string>;
  return *reasons;
}

std::map<FileInfo const*, std::vector<std::string>>& WriteNoteLists() {
  static auto* notes = new std::map<FileInfo const*, std::vector<std::string>>;
  return *notes;
}

}  // namespace

void ForgetOpenFailure(FileInfo const* recording) {
  SetOpenFailure(recording, {});
  SetWriteFailure(recording, {});
  ClearWriteNotes(recording);
  ForgetLeftOutEvents(recording);
}

void AddWriteNote(FileInfo const* recording, std::string note) {
  std::lock_guard<std::mutex> hold(ReasonsLock());
  WriteNoteLists()[recording].push_back(std::move(note));
}

std::vector<std::string> WriteNotes(FileInfo const* recording) {
  std::lock_guard<std::mutex> hold(ReasonsLock());
  auto it = WriteNoteLists().find(recording);
  return it == WriteNoteLists().end() ? std::vector<std::string>() : it->second;
}

void ClearWriteNotes(FileInfo const* recording) {
  std::lock_guard<std::mutex> hold(ReasonsLock());
  WriteNoteLists().erase(recording);
}

namespace {

// By recording, the notes of its open, in the order they were added.
std::map<FileInfo const*, std::vector<std::string>>& OpenNotes() {
  static auto* notes = new std::map<FileInfo const*, std::vector<std::string>>;
  return *notes;
}

// By recording, the reasons in the order they were first counted.
std::map<FileInfo const*, std::vector<std::pair<std::string, long long>>>& LeftOut() {
  static auto* counts = new std::map<FileInfo const*, std::vector<std::pair<std::string, long long>>>;
  return *counts;
}

}  // namespace

void CountLeftOutEvents(FileInfo const* recording, std::string const& why, long long count) {
  if (count <= 0) return;
  std::lock_guard<std::mutex> hold(ReasonsLock());
  auto& reasons = LeftOut()[recording];
  for (auto& [text, n] : reasons)
    if (text == why) {
      n += count;
      return;
    }
  reasons.emplace_back(why, count);
}

std::string LeftOutEventsText(FileInfo const* recording, std::string const& file) {
  std::lock_guard<std::mutex> hold(ReasonsLock());
  auto it = LeftOut().find(recording);
  if (it == LeftOut().end() || it->second.empty()) return {};
  long long total = 0;
  std::string parts;
  for (auto const& [why, n] : it->second) {
    total += n;
    parts += (parts.empty() ? "" : ", ") + std::to_string(n) + " " + why;
  }
  return file + ": " + std::to_string(total) + " of its events " + (total == 1 ? "is" : "are") +
         " left out: " + parts + ".";
}

void ForgetLeftOutEvents(FileInfo const* recording) {
  std::lock_guard<std::mutex> hold(ReasonsLock());
  LeftOut().erase(recording);
  OpenNotes().erase(recording);
}

void AddOpenNote(FileInfo const* recording, std::string text) {
  if (text.empty()) return;
  std::lock_guard<std::mutex> hold(ReasonsLock());
  OpenNotes()[recording].push_back(std::move(text));
}

std::string OpenNotesText(FileInfo const* recording, std::string const& file) {
  std::string text = LeftOutEventsText(recording, file);
  std::lock_guard<std::mutex> hold(ReasonsLock());
  if (auto it = OpenNotes().find(recording); it != OpenNotes().end())
    for (std::string const& note : it->second) text += (text.empty() ? "" : "\n\n") + note;
  return text;
}

void SetWriteFailure(FileInfo const* recording, std::string reason) {
  std::lock_guard<std::mutex> hold(ReasonsLock());
  if (reason.empty())
    WriteReasons().erase(recording);
  else
    WriteReasons()[recording] = std::move(reason);
}

std::string WriteFailure(FileInfo const* recording) {
  std::lock_guard<std::mutex> hold(ReasonsLock());
  auto it = WriteReasons().find(recording);
  return it == WriteReasons().end() ? std::string() : it->second;
}

std::string SystemReason(int error) { return std::strerror(error ? error : EIO); }

std::string OpenFailureReason(std::string const& path, int code, std::string const& driverReason) {
  if (const std::string why = platform::UnreadableReason(path); !why.empty())
    return "The file cannot be read: " + why + ".";
  if (platform::FileSize(path) == 0) return "The file is empty.";
  if (!driverReason.empty()) return driverReason;
  switch (code) {
    case FileInfo::kErrSensorTypes:
    case FileInfo::kErrSensors:
    case FileInfo::kErrVirtualSensors:
      return "Its sensors could not be read.";
    case EEGFileInfoType::kErrMontages:
    case EEGFileInfoType::kErrBuiltInMontages:
      return "Its montages could not be read.";
    case FileInfo::kErrEvents:
      return "Its events could not be read.";
    default:
      break;
  }
  return "The reader of this format could not make sense of it: it may be damaged or of another format.";
}

std::string OpenFailureText(std::string const& path, int code, FileInfo const* recording) {
  const std::string reason =
      OpenFailureReason(path, code, recording ? OpenFailure(recording) : std::string());
  LogMessage("_debug.txt", nullptr, "Open refused (code %d): %s: %s", code, path.c_str(), reason.c_str());
  return path + "\n" + reason;
}

}  // namespace tracecore
