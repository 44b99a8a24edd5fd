#pragma once
// The entries of every open dialog of recordings, the workbench's and the
// tools': one of all the recordings the formats read, first and chosen
// until the user picks another; each format's own; one of all files.
#include <string>
#include <vector>

namespace driverhub {

// The dialog's entries from each readable format's own entry ("<description>
// (<patterns separated by blanks>)", in list order): "All recordings (<every
// pattern of them, each once>)" first, so that a folder of recordings never
// looks empty, then the formats' entries, then "All files (*)", so that any
// file may be picked (its reader is then found by its name and content).
std::vector<std::string> RecordingOpenFilters(std::vector<std::string> const& formatEntries);

// The label of an entry: its text before the patterns.
std::string FilterLabel(std::string const& entry);

// The format entry (0-based) that the 1-based entry `chosen` of the dialog's
// entries is, for `formats` formats; -1 for "All recordings", "All files" or
// no entry, which prefer no format.
int FormatOfOpenFilter(int chosen, size_t formats);

// The 1-based entry whose label is `label` (the one chosen last, kept by its
// label since the formats may have changed); the first when none is.
int OpenFilterByLabel(std::vector<std::string> const& filters, std::string const& label);

}  // namespace driverhub
