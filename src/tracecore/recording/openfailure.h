#pragma once
// The words of a refused open: every program shows the file's path and, on the
// next line, why it was not opened; the driver's code goes to the log only.

#include <string>
#include <vector>

class FileInfo;

namespace tracecore {

// No amplifier records faster (1 MHz): a header that claims more is damaged,
// and the memory a window would take for it is absurd. FileOpen refuses such a
// recording after DoOpen with kErrSamplingRate.
constexpr unsigned int kMaxSamplingRate = 1000000;
constexpr int kErrSamplingRate = -700;

// Why the recording's last open failed, in words a user reads after the
// file's name ("Its sample file rec.bin is missing."); empty when the driver
// said nothing. FileOpen empties it when it starts; a driver sets it where it
// returns its failure code, or from its codes once FileOpen has failed.
void SetOpenFailure(FileInfo const* recording, std::string reason);
std::string OpenFailure(FileInfo const* recording);
// Drops what is kept for a recording that goes (its write failure and its
// events left out too).
void ForgetOpenFailure(FileInfo const* recording);

// Events of the file that an open leaves out, counted by why while a driver
// reads them (`why` as it follows the count: "after the end of the data
// (1081 s)", "with an onset that is no time"). FileOpen forgets the counts when
// it starts and, once the open has succeeded, tells the user in one box.
void CountLeftOutEvents(FileInfo const* recording, std::string const& why, long long count);
// "rec.bdf: 625 of its events are left out: 624 after the end of the data
// (1081 s), 1 with an onset that is no time."; empty when none is.
std::string LeftOutEventsText(FileInfo const* recording, std::string const& file);
void ForgetLeftOutEvents(FileInfo const* recording);

// What a driver has to say of a file it opened whole but read in its own way
// (signals left out, texts decoded from another encoding, a damaged field
// replaced), one text a note: FileOpen forgets them when it starts and, once
// the open has succeeded, shows them in the box of the events left out.
void AddOpenNote(FileInfo const* recording, std::string text);
// The box's text: the events left out, then each note; empty when there is none.
std::string OpenNotesText(FileInfo const* recording, std::string const& file);

// Why writing the recording failed, in the system's words ("No space left on
// device"), so that a program names the cause beside the file; empty when the
// writer kept none. A writer sets it where a write first fails (of the sample
// file, the header, the final rename); FileSave empties it when it starts.
void SetWriteFailure(FileInfo const* recording, std::string reason);
std::string WriteFailure(FileInfo const* recording);
// What a user should know of a file that was written whole, one sentence a
// note ("Fp1 is held in steps of 0.5 uV ..."): a writer adds them when the
// file is complete; FileSave empties them when it starts.
void AddWriteNote(FileInfo const* recording, std::string note);
std::vector<std::string> WriteNotes(FileInfo const* recording);
void ClearWriteNotes(FileInfo const* recording);
// The reason for a system error number, as SetWriteFailure takes it.
std::string SystemReason(int error);

// Why the file could not be opened: what the file system says of it first
// (missing or unreadable in the system's words, a folder, an empty file), then
// the driver's own reason, then a plain reading of the recording's codes.
std::string OpenFailureReason(std::string const& path, int code, std::string const& driverReason);
// The text of the refusal box: the path, a line feed and the reason. The code
// is written to the log with them.
std::string OpenFailureText(std::string const& path, int code, FileInfo const* recording);

}  // namespace tracecore
