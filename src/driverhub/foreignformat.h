#pragma once
// Recordings of formats that no driver of the suite reads, told by what the
// file is: without this, a file whose name no driver claims goes to the
// reader of the dialog's entry, and the user reads that reader's refusal
// ("not a native header") about a file it was never meant for. Only formats
// a user of other EEG programs is likely to pick are known here.

#include <list>
#include <string>
#include <vector>

class FileTypeDescr;

namespace driverhub {

// What the file is, as the refusal names it ("an EEGLAB data set (a MATLAB
// file)"), when it is one of the formats the suite does not read; empty
// otherwise, and for a file that cannot be read.
//   - MATLAB files (EEGLAB's ".set" is one): the text "MATLAB" and
//     "MAT-file" in the 116-byte text header of version 5 and 7.3 files;
//     EEGLAB's sample file ".fdt" by its name.
//   - ANT (and BESA) ASCII averages ".avr": a text whose first line begins
//     with "Npts=".
//   - EGI MFF recordings: a folder whose name ends in ".mff", every file in
//     one ("info.xml", "signal1.bin" ...), and an XML document of EGI's
//     "http://www.egi.com/" name space.
std::string ForeignFormat(std::string const& path);

// The refusal of such a file: what it is, that the suite does not read it,
// and the formats it reads (the descriptions given, in their order).
std::string ForeignFormatText(std::string const& what, std::vector<std::string> const& reads);

// The refusal of a file named as a file of such a format (an EEGLAB ".set",
// an ASCII average ".avr") whose content is not that format's: what its name
// says, that it is not one and why, what its content is when a format of
// `readable` takes it by its signature, and the formats the suite reads.
// Empty for any other file.
std::string MisnamedForeignText(std::string const& path, std::vector<FileTypeDescr const*> const& readable);

// The refusal when none of the formats may read the file, in the words every
// program shows after the file's path before any driver is asked: a file of
// a format the suite does not read (ForeignFormat) that none of the formats
// claiming its extension takes by its content, a file no format claims that
// is named as one of those and is not one (MisnamedForeignText), or the formats claiming its
// extension all refusing its content (NoFormatReadsIt). `readable` are every
// format the program reads, named in the first case. Empty when a driver
// is to be asked.
std::string NoReaderOfFile(std::list<FileTypeDescr const*> const& claimants,
                           std::vector<FileTypeDescr const*> const& readable, std::string const& path);

}  // namespace driverhub
