#pragma once
// Printing a continuous recording page by page on a printer (or PDF) with a
// temporary trace renderer: one page from a given sample, or the next page of
// a longer selection so that the caller loops until the selection is done.
#include <cstdint>
#include <set>
#include <string>

#include "widgets/panekit/thechild.h"

class EEGFileInfoType;
class GenericPlatform;
class QPainter;
class QWidget;
class XEventType;

// The print options the recording viewer's print dialog fills.
struct PrintOpt {
  std::uint32_t pageView = 0;     // page choice of the continuous renderer
  std::uint32_t firstSample = 0;  // first stored sample to print
  std::int32_t remaining = 0;     // samples of the selection still to print
  std::uint32_t montageIndex = 0;
  bool grid = true;
  bool verticalLines = true;  // one line a second
  bool events = true;
  bool lowerText = true;
  bool sensitivity = true;
  bool option1 = false;  // two switches of the dialog kept for it
  bool option2 = false;
  std::string text1;  // written centred under the traces (at most 259 bytes)
  std::string text2;  // passed on to the renderer
  panekit::LogFont labelFont;
  panekit::LogFont axisFont;
  panekit::LogFont eventsFont;
  panekit::LogFont freeFont;
  std::string title;                       // at most 259 bytes
  std::set<const XEventType*> eventTypes;  // the event types drawn: those the window shows
};

// Prints the page from options.firstSample with the recording's current
// montage (stored into options.montageIndex); 0.
int PrintSinglePage(QWidget* window, GenericPlatform* platform, QPainter& dc, EEGFileInfoType* recording,
                    PrintOpt& options);
// Prints the next page of the selection with options.montageIndex and moves
// the selection on by the page; true while samples remain to be printed. The
// recording's montage is the same afterwards.
bool PrintSelection(QWidget* window, GenericPlatform* platform, QPainter& dc, EEGFileInfoType* recording,
                    PrintOpt& options);
