#pragma once
// Event-list files: the six formats the "Events Manager" writes (a plain
// table, Cartool markers, an EEGLAB event table, chosen columns, the internal
// ".qev" list and BrainVision markers) and the five it reads (a sample list of
// one new type, lines of a sample and a name, the internal list, a Micromed
// event list and a CMP word list). Text files with CR LF line ends; numbers
// with a dot.
//
// Written labels never break a line: tabs, carriage returns and line feeds in
// a label are written as blanks. Reading stops at the first damaged part of a
// file and says where; what was read before it stays added.

#include <array>
#include <istream>
#include <string>
#include <string_view>

#include "formkit/events/eventsearchform.h"

class TraceCursorType;

namespace formkit {

enum EventListExport : int {
  kExportPlain = 1,
  kExportCartool = 2,
  kExportEeglab = 3,
  kExportCustom = 4,
  kExportInternal = 5,
  kExportBrainVision = 6,
};

enum EventListImport : int {
  kImportSampleList = 1,
  kImportSampleNames = 2,
  kImportInternal = 3,
  kImportMicromed = 4,
  kImportCmp = 5,
};

// The chosen-columns layout: per row -1 (not exported) or a column kind 0 to
// 17; the separator; a header line; the rate of sample columns (0: the
// memory rate); whether the first listed event is left out.
struct CustomColumns {
  std::array<int, 14> columns{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::string separator = "\t";
  bool header = true;
  unsigned rate = 0;
  bool skipFirst = false;
};

// The header name of a column kind ("" outside 0 to 17).
char const* CustomColumnHeader(int kind);
// True when exactly one row is exported and it is the difference to the previous event.
bool OnlyDiffColumn(CustomColumns const& layout);

// The file's bytes for the listed rows (in their order); `layout` is used by
// the chosen-columns format only, `dataFile` (the recording's samples file,
// named by a BrainVision marker file) by the BrainVision one. Empty for an
// unknown format.
std::string EventListText(int format, EventRows const& rows, EventsManager const& events,
                          TraceCursorType const& cursor, CustomColumns const& layout = {},
                          std::string const& dataFile = {});
// The file name the format writes to: Cartool files end in ".mrk" (added when missing).
std::string EventListFileName(int format, std::string const& chosen);
// Writes the file whole or not at all: 0, or -10 when it could not be written
// (the old file is then untouched).
int WriteEventList(int format, std::string const& path, EventRows const& rows, EventsManager const& events,
                   TraceCursorType const& cursor, CustomColumns const& layout = {},
                   std::string const& dataFile = {});

// How an import went: the events and types added, and where it stopped when
// the file was damaged (line from 1; 0 when the whole file was read).
struct ImportReport {
  unsigned long long events = 0;
  unsigned long long types = 0;
  // Events that would begin after the recording's end: left out.
  unsigned long long outside = 0;
  // Events that would begin before the recording's start, and events that
  // end before they begin: left out too.
  unsigned long long before = 0;
  unsigned long long reversed = 0;
  // Events of a class that is neither a spot nor a state: no list shows them,
  // so they are left out (and no type is made for them).
  unsigned long long badClass = 0;
  // The first event left out for each reason: its name and the line of the
  // file it stands on (0: none).
  struct First {
    std::string name;
    int line = 0;
  };
  First firstOutside, firstBefore, firstReversed, firstBadClass;
  int stoppedAtLine = 0;
  std::string problem;
};
// False for bytes that no text file holds (NUL and the other control
// characters but tab, line and page ends): a binary file.
bool LooksLikeText(std::string_view bytes);
// Adds the file's events to the recording: 0 when the whole file was read, -20
// when it stopped at damage (the report says where), -10 when it could not be
// opened, -30 for an unknown format. The caller pauses the change flag.
int ReadEventList(int format, std::istream& in, EventsManager& events, TraceCursorType const& cursor,
                  ImportReport& report);
int ImportEventList(int format, std::string const& path, EventsManager& events, TraceCursorType const& cursor,
                    ImportReport& report);
// The message that tells the user that the event list at path holds no event
// (an empty file, or one of another kind than the one chosen).
std::string EmptyEventListText(std::string const& path);
// The message that tells the user how a damaged import ended.
std::string ImportStopText(ImportReport const& report);
// The message that tells the user how many events were left out and why,
// naming the first of each reason, and how many were added (empty when none
// was left out).
std::string ImportOutsideText(ImportReport const& report);

}  // namespace formkit
