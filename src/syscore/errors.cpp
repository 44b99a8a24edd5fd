#include "syscore/errors.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/os/folders.h"
#include "platform/os/inifile.h"
#include "syscore/filepath.h"
#include "syscore/intl.h"
#include "syscore/msgbox.h"
#include "syscore/textconv.h"

namespace {

// Text limits in bytes, terminator included, as the reporter has always cut
// its texts (a cut never splits a UTF-8 character).
constexpr size_t kNotifyErrorText = 408;
constexpr size_t kExceptionText = 400;
constexpr size_t kExceptionLine = 432;
constexpr size_t kLastErrorText = 304;
constexpr size_t kLastErrorCombined = 256;
constexpr size_t kSourceLocatedText = 256;
constexpr size_t kLogText = 4096;
constexpr size_t kLogErrorText = 349;
constexpr size_t kCaption = 128;

constexpr int kDefaultDisplayLevel = 5;
constexpr int kDefaultFileSizeKb = 150;
// From this display level on, a log file that cannot be opened is shown.
constexpr int kShowLogFailuresLevel = 7;

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

std::string FormatV(const char* format, va_list args, size_t bufferSize) {
  if (!format) return {};
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  syscore::CutUtf8(text, bufferSize - 1);
  return text;
}

struct CaptionState {
  std::mutex mutex;
  std::string error = "Error";
  std::string exception = "Exception";
  bool loadRequested = false;
};

CaptionState& Captions() {
  static CaptionState state;
  return state;
}

std::string Caption(bool exception) {
  CaptionState& c = Captions();
  bool load = false;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    load = !c.loadRequested;
    c.loadRequested = true;
  }
  // Outside the lock: loading builds a message module, which may itself report.
  if (load) syscore::LoadReporterCaptions();
  std::lock_guard<std::mutex> lock(c.mutex);
  return exception ? c.exception : c.error;
}

void ShowExclamationBox(const GenericWindow* owner, const std::string& caption, const std::string& text) {
  platform::BoxRequest request;
  request.caption = caption;
  request.text = text;
  request.buttons = platform::BoxButtons::Ok;
  request.icon = platform::BoxIcon::Warning;
  request.defaultAnswer = platform::BoxAnswer::Ok;
  syscore::ShowBox(request, owner);
}

// Severities 1 and 0 (graver still) end the process once the report is handled.
void EndIfFatal(int severity) {
  if (severity != 1 && severity != 0) return;
  std::fflush(nullptr);
  std::_Exit(255);  // exit code -1
}

// The local time as ctime writes it, without its newline ("Wed Jun  5 09:03:01 2024");
// the names are English whatever the locale, as in ctime.
std::string CtimeNow() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %d", kDays[tm.tm_wday % 7],
                kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
  return buf;
}

// Moves the log aside to the same name with the extension ".bak" (an older
// backup is replaced). A rename keeps the old lines whole: either the backup
// holds them or the log still does.
void RotateLog(const std::string& path, const GenericWindow* owner) {
  FilePath backup(path.c_str());
  backup.SetExt("bak");
  if (std::rename(path.c_str(), backup.GetFullPath()) != 0)
    GetLastErrorMessage("", 2, 4, owner, "%s", "Copy Log File Error");
}

// A bare or relative log name ("_debug.txt") names a file in the user's own
// folder: the working folder of a Linux program is wherever it was started,
// and the program folder may not be writable.
std::string ResolveLogPath(const std::string& name) {
  if (name.empty() || name.front() == '/') return name;
  return QexUserFolder("").GetFolder() + name;
}

void AppendLogLine(const std::string& logName, const GenericWindow* owner, std::string text) {
  const std::string path = ResolveLogPath(logName);
  syscore::CutUtf8(text, kLogText - 1);
  const std::string ini = platform::SystemIniPath();
  const long long limit =
      static_cast<long long>(platform::ReadIniInt(ini, "Errors", "FileSize", kDefaultFileSizeKb)) * 1024;
  if (platform::IsRegularFile(path) && platform::FileSize(path) > limit) RotateLog(path, owner);

  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "ae");
  if (!file) {
    if (GetErrorLevel() >= kShowLogFailuresLevel) {
      std::string message = "Log Message Error: " + text;
      syscore::CutUtf8(message, kLogErrorText - 1);
      ShowExclamationBox(nullptr, syscore::ErrorCaption(), message);
    }
    return;
  }
  const std::string line = CtimeNow() + " " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), file);
  std::fflush(file);
  std::fclose(file);
}

// NotifyError on a finished text.
int ReportError(const char* logFile, int flags, int severity, const GenericWindow* owner,
                const std::string& text) {
  if (flags & 1) AppendLogLine(Text(logFile), owner, severity <= 5 ? "Error: " + text : text);
  if (flags & 2) ShowExclamationBox(owner, syscore::ErrorCaption(), text);
  EndIfFatal(severity);
  return static_cast<int>(text.size());
}

std::string SourcePrefix(const char* sourceFile, int line, const char* function) {
  return Text(sourceFile) + "[" + std::to_string(line) + "](" + Text(function) + ")";
}

// strerror_r comes in a GNU form (returns the text) and an XSI form (fills the buffer).
[[maybe_unused]] const char* ErrorText(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* ErrorText(const char* result, const char*) { return result; }

std::string SystemMessage(int code) {
  if (code == 0) return {};
  char buffer[256] = {};
  const char* text = ErrorText(strerror_r(code, buffer, sizeof buffer), buffer);
  return text ? std::string(text) : std::string();
}

}  // namespace

int GetErrorLevel() {
  return platform::ReadIniInt(platform::SystemIniPath(), "Errors", "DisplayLevel", kDefaultDisplayLevel);
}

int NotifyError(const char* logFile, int flags, int severity, const GenericWindow* owner, const char* format,
                ...) {
  if (GetErrorLevel() < severity) return 0;
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args, kNotifyErrorText);
  va_end(args);
  return ReportError(logFile, flags, severity, owner, text);
}

int NotifyException(const char* logFile, int flags, int severity, const GenericWindow* owner,
                    const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args, kExceptionText);
  va_end(args);
  const std::string caption = syscore::ExceptionCaption();
  std::string line = caption + ": " + text;
  syscore::CutUtf8(line, kExceptionLine - 1);
  AppendLogLine(Text(logFile), owner, line);
  if ((flags & 2) && GetErrorLevel() >= severity) ShowExclamationBox(owner, caption, text);
  EndIfFatal(severity);
  return static_cast<int>(text.size());
}

int GetLastErrorMessage(const char* logFile, int flags, int severity, const GenericWindow* owner,
                        const char* format, ...) {
  // Taken first: formatting may change errno.
  const int code = errno;
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args, kLastErrorText);
  va_end(args);
  const std::string system = SystemMessage(code);
  std::string combined = system.empty() ? text : text + "\n" + system;
  syscore::CutUtf8(combined, kLastErrorCombined - 1);
  // Passed on as a finished text: a '%' in either part is printed as it is.
  if (GetErrorLevel() >= severity) ReportError(logFile, flags, severity, owner, combined);
  return static_cast<int>(system.size());
}

int LogMessage(const char* logFile, const GenericWindow* owner, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args, kLogText);
  va_end(args);
  AppendLogLine(Text(logFile), owner, text);
  return static_cast<int>(text.size());
}

int MyMessage(const GenericWindow* owner, const char* caption, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args, kLogText);
  va_end(args);
  ShowExclamationBox(owner, Text(caption), text);
  return static_cast<int>(text.size());
}

void NotifyNewError(const char* sourceFile, int line, const char* function, const char* logFile, int flags,
                    int severity, const GenericWindow* owner, const char* format, ...) {
  if (GetErrorLevel() < severity) return;
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args, kSourceLocatedText);
  va_end(args);
  if (flags & 1)
    AppendLogLine(Text(logFile), owner,
                  SourcePrefix(sourceFile, line, function) + (severity <= 5 ? " Error: " : ": ") + text);
  if (flags & 2) ShowExclamationBox(owner, syscore::ErrorCaption(), text);
  EndIfFatal(severity);
}

int NotifyNewException(const char* sourceFile, int line, const char* function, const char* logFile, int flags,
                       int severity, const GenericWindow* owner, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args, kSourceLocatedText);
  va_end(args);
  const std::string caption = syscore::ExceptionCaption();
  AppendLogLine(Text(logFile), owner, SourcePrefix(sourceFile, line, function) + " " + caption + ": " + text);
  if ((flags & 2) && GetErrorLevel() >= severity) ShowExclamationBox(owner, caption, text);
  EndIfFatal(severity);
  return static_cast<int>(text.size());
}

int LogNewMessage(const char* sourceFile, int line, const char* function, const char* logFile,
                  const GenericWindow* owner, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args, kSourceLocatedText);
  va_end(args);
  AppendLogLine(Text(logFile), owner, SourcePrefix(sourceFile, line, function) + ": " + text);
  return static_cast<int>(text.size());
}

void MyFPResetAndControl87() {}
void MyFPReset() {}
void MyControl87(unsigned int, unsigned int) {}

namespace syscore {

std::string ErrorCaption() { return Caption(false); }
std::string ExceptionCaption() { return Caption(true); }

void SetReporterCaptions(std::string_view error, std::string_view exception) {
  CaptionState& c = Captions();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.error = std::string(error);
  c.exception = std::string(exception);
  CutUtf8(c.error, kCaption - 1);
  CutUtf8(c.exception, kCaption - 1);
  c.loadRequested = true;
}

}  // namespace syscore
