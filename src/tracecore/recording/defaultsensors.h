#pragma once
// The table from well-known sensor labels to sensor type codes, by which a
// format driver that stores only labels gives every sensor a type: the EEG
// electrode labels of the 10-20, 10-10 and 10-5 systems (the older T3 to T6
// beside T7, T8, P7 and P8), and a few polygraphic and system labels. Labels
// are kept in upper case (ASCII letters); the ear and mastoid labels A1, A2,
// M1 and M2 are not in it.

#include <map>
#include <string>

namespace tracecore {

// The 339 EEG electrode labels, as written in the systems' charts.
extern char const* const kDefaultEEGLabels[];
extern unsigned int const kDefaultEEGLabelCount;

// Inserts the 345 entries into the table (upper-case label to type code);
// running it again changes no entry.
void FillDefaultSensorTypes(std::map<std::string, int>& table);
// The 345 entries, made once for the whole process and never destroyed (a
// recording may be opened from a destructor at exit).
std::map<std::string, int> const& DefaultSensorTypes();

// The label in upper case, looked up; Unknown (0x2000000) when it is not there.
// No blanks are trimmed.
int GetDefaultSensorType(std::map<std::string, int> const& table, char const* label);

}  // namespace tracecore
