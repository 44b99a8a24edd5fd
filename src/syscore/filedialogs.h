#pragma once
// File dialogs close whole.
//
// The file dialogs of every form are Qt's own widget dialogs on this desktop.
// Their file-name box completes a typed name in a popup list that is filled
// from a folder read in the background: it may still be up when the dialog
// closes, or come up after it, over the form that asked, where it keeps the
// mouse until a click takes it away (the click then does nothing else). Every
// program that shows widgets gets, once its application object exists, a
// watch that closes a file dialog's completion popup with the dialog and
// keeps it closed while the dialog is hidden. The same watch gives every file
// dialog, as it first shows, the size of the recording's open dialog and
// details columns wide enough for their texts.

class QFileDialog;

namespace syscore {

// Installs the watch on the running application (nothing without one, or a
// second time); called by itself when the application object is made.
void WatchFileDialogPopups();

// The details view's Size, Type and Date Modified columns as wide as the
// longest texts they show ("1023 bytes", "plain text document", a date and
// time in the user's form), never narrower than they are.
void FitDetailColumns(QFileDialog* dialog);

// Room for the details' Size, Type and Date Modified beside a long name, at
// any font size: Qt's own first size cuts them. Size, type and date read
// whole; the name takes the rest. The watch gives it to every file dialog as
// it first shows; the suite's own dialogs take it as they are made.
void OpenWide(QFileDialog* dialog);

}  // namespace syscore
