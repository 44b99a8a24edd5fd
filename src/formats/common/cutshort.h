#pragma once
// A recording whose data stop before its header says they do: a copy broken
// off, a disk that filled while recording. The driver opens what is there and
// the user is told once, in words, when the open has succeeded; a stretch that
// is not in the file is never shown as if it were.

#include <string>

class FileInfo;

namespace formats {

// "<file> holds 299 of the 600 data records its header declares: ...": `what`
// names the header's unit ("data records", "samples"); `seconds` is the
// length the recording opens with.
std::string CutShortText(std::string const& file, long long held, long long declared, char const* what,
                         double seconds);

// Shows the notice of a file cut short: the warning box every reader shows.
void TellCutShort(std::string const& text);

// What a reader has to say of a file it opened whole but read in its own way
// (signals left out, texts decoded from another encoding): gathered while the
// file opens, told once, in the box of the open, when it has succeeded.
void AddOpenNote(FileInfo const* recording, std::string text);

}  // namespace formats
