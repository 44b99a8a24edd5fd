#pragma once
// What a file is, read from its first bytes, for the formats that share an
// extension with another format (".dat" of BCI2000 and of the BCI
// competitions, ".cnt" of ANT and of NeuroScan): where the name cannot tell
// which driver reads a file, its content can. One rule a format: the leading
// bytes its driver lists (its descriptor's signatures), else the text rule of
// a format whose files are text.

#include <list>
#include <string>

class FileTypeDescr;

namespace driverhub {

enum class Claim { Unknown, Yes, No };

// Whether the file holds what the format's driver reads: Yes or No for the
// formats with signatures or a text rule, Unknown for the others and for a
// file that cannot be read.
Claim ContentClaim(FileTypeDescr const& format, std::string const& path);

// Among formats that all take the file's name, the one that reads it: the
// first whose content rule says Yes, else the first without a rule, else null
// (every format refuses the content).
FileTypeDescr const* FormatByContent(std::list<FileTypeDescr const*> const& candidates,
                                     std::string const& path);

// Why no format reads the file when several take its name and every one
// refuses its content: the words every program shows after the file's path
// before any driver is asked. Empty when one of them reads it.
std::string NoFormatReadsIt(std::list<FileTypeDescr const*> const& candidates, std::string const& path);

}  // namespace driverhub
