#pragma once
#include <string>
#include <string_view>

class GenericWindow;

// The error reporter: every program, plug-in and library reports failures and
// writes development traces through these functions.
//
// - The log file is chosen by the caller at each call ("" names no file; a
//   relative name names a file in the per-user folder, QexUserFolder). A log line is the local
//   time in ctime form, a blank and the text.
// - flags: 1 appends the report to the log file, 2 shows a message box.
// - severity: smaller is graver. Reports whose severity exceeds "DisplayLevel"
//   (section "Errors" of the read-only "QexStudio.ini", default 5, read afresh at
//   each call) are dropped; severities up to 5 are errors, above 5 plain
//   messages (7 is used for development traces into "_debug.txt"). Severity 1
//   ends the process with exit code -1 once the report is handled.
// - owner: the window that owns the box, or null for the active window.
// - format and arguments: as printf. Texts from outside (system messages,
//   message tables, file contents) must be passed as an argument of "%s",
//   never as the format.

#define QEX_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))

int GetErrorLevel();

int NotifyError(const char* logFile, int flags, int severity, const GenericWindow* owner, const char* format,
                ...) QEX_PRINTF_FORMAT(5, 6);
// A caught exception: the line "Exception: text" is always logged; the box needs
// flag 2 and a display level of at least the severity.
int NotifyException(const char* logFile, int flags, int severity, const GenericWindow* owner,
                    const char* format, ...) QEX_PRINTF_FORMAT(5, 6);
// The text followed by the system's message for errno, reported as NotifyError
// does. Returns the length of the system's message, 0 when errno names none.
int GetLastErrorMessage(const char* logFile, int flags, int severity, const GenericWindow* owner,
                        const char* format, ...) QEX_PRINTF_FORMAT(5, 6);
// Appends one line to the log file, moving a file larger than "FileSize" KB
// (section "Errors", default 150) aside to ".bak" first. Returns the length of
// the formatted text.
int LogMessage(const char* logFile, const GenericWindow* owner, const char* format, ...)
    QEX_PRINTF_FORMAT(3, 4);
// A plain box with the exclamation icon; no display level, no log.
int MyMessage(const GenericWindow* owner, const char* caption, const char* format, ...)
    QEX_PRINTF_FORMAT(3, 4);

// The forms that add the caller's source file, line and function to the log line.
void NotifyNewError(const char* sourceFile, int line, const char* function, const char* logFile, int flags,
                    int severity, const GenericWindow* owner, const char* format, ...)
    QEX_PRINTF_FORMAT(8, 9);
int NotifyNewException(const char* sourceFile, int line, const char* function, const char* logFile, int flags,
                       int severity, const GenericWindow* owner, const char* format, ...)
    QEX_PRINTF_FORMAT(8, 9);
int LogNewMessage(const char* sourceFile, int line, const char* function, const char* logFile,
                  const GenericWindow* owner, const char* format, ...) QEX_PRINTF_FORMAT(6, 7);

// Floating-point control hooks every module calls at start, after calls into
// outside code and when it unloads. The floating-point state needs no repair
// here, so they do nothing.
void MyFPResetAndControl87();
void MyFPReset();
void MyControl87(unsigned int newValue, unsigned int mask);

namespace syscore {

// The reporter's captions: the localised words for "Error" and "Exception"
// (each at most 127 bytes). They come from SysCore's own message table
// ("ErrIntl") the first time a report needs one; setting them explicitly
// replaces that.
std::string ErrorCaption();
std::string ExceptionCaption();
void SetReporterCaptions(std::string_view error, std::string_view exception);

}  // namespace syscore
