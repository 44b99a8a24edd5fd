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

#include <QFileDialog>
#include <QString>

namespace syscore {

// A save dialog whose file always ends in its default suffix: Qt adds the
// suffix only to a name without a dot, so a proposed name such as
// "Errors And Indet.-E10I10" would be saved bare and never listed again by
// the tools that look for that suffix. The suffix goes on before the dialog
// checks for a file to replace, so that it asks about the file it writes.
class SuffixSaveDialog : public QFileDialog {
 public:
  SuffixSaveDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& suffix);

 protected:
  void accept() override;
};

// The path with ".suffix" after it unless it already ends so (case aside).
QString WithSuffix(const QString& path, const QString& suffix);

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
