#pragma once
// What a viewer asks before it closes a recording whose file cannot keep the
// events the user added to it (a format without events storage, or a file
// opened for reading only): how many go, and the event export that keeps them.

class EEGFileInfoType;
class QWidget;

namespace viewercore {

// The number of added events the recording's file cannot keep (0 when it can).
unsigned long long UnstoredEventCount(EEGFileInfoType const& recording);

// With such events, says how many are lost at the close and offers to export
// them; on Yes the export's file dialog follows. Returns whether the close may
// go on: false on Cancel, and when the export was given up or failed, so that
// the recording stays open with its events.
bool OfferUnstoredEvents(QWidget* owner, EEGFileInfoType& recording);

}  // namespace viewercore
