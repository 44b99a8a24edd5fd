#pragma once
// The ASCII driver's two options forms: the import form, which previews a
// text file and describes its layout before it opens, and the export form,
// which chooses the columns, time unit, separator and events cell of a file
// to write. Their logic is ImportLayout / the options record, usable without
// a display; the dialogs show it.

#include <string>
#include <vector>

#include "formats/ascii/ascfileinfo.h"

class GenericWindow;

namespace qexdrv::ascii {

// What the import form knows of a file and the user's choices, with the
// form's defaults.
struct ImportLayout {
  std::string fileName;
  bool hasEol = true;        // a line feed among the first 100,000 characters
  int columnsMode = 0;       // import columns mode (LeadingColumns)
  int eventsMode = 2;        // 0 Index, 1 BitMask, 2 String
  int timeMode = 1;          // 0 samples, 1 milliseconds, 2 seconds
  int separator = 1;         // 0 blank, 1 tab, 2 ';', 3 ',', 4 custom
  std::string custom = ":";  // the custom separator
  std::string ignoreEvent = "0";
  std::string firstName, lastName;
  int previewRows = 20;
  unsigned int rate = 256;
  int sensors = 1;
  bool selfEstimate = true;
  int labelRow = 1;  // 1-based
  bool noLabels = false;
  int firstSignalRow = 2;  // 1-based
  bool trimSpaces = true;
  std::vector<std::string> preview;  // the lines read
  std::vector<std::string> rows;     // the lines prepared for splitting
  // The header grid: a name and a type a sensor.
  std::vector<std::string> names, types;

  char Separator() const;
  // Reads the file's first lines (the form's opening steps).
  void Open(std::string const& path);
  void ReadPreview();
  void NormalizeRows();
  int EstimateSensors() const;
  // The fields of a prepared row, split at each separator character.
  std::vector<std::string> Split(std::string const& row) const;
  // Names and types from the label row (or S<k> / "Other" without labels).
  void FillHeader();
  // The rate from the time column of the first and last data rows; false
  // when it cannot be estimated (no time column, samples, times not rising).
  bool EstimateRate();
  // Everything the form recomputes when a choice changes, the rate from the
  // time column included.
  void Refresh();
  // Hands the choices to the recording (the OK button).
  void Apply(ASCFileInfoType& recording) const;
};

// Shows the import form over the window: 0 on OK, -10 on Cancel. Without a
// display the form's defaults for the file are applied and 0 returned.
int ShowImportForm(ASCFileInfoType& recording, GenericWindow const* window);
// Shows the export form over the window: 0 on OK, -10 on Cancel. Without a
// display the options stay as they are and 0 is returned.
int ShowExportForm(ASCFileInfoType& recording, GenericWindow const* window);

}  // namespace qexdrv::ascii
