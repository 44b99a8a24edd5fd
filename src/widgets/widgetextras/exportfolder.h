#pragma once
// Where the save and open dialogs of exports start: in the folder the user
// last exported to, else in the folder of the open recording, else in the
// home folder; never in the working folder, which for a program started from
// a desktop is the program folder.

#include <QString>
#include <string>

namespace widgetextras {

// The folder of the document the workbench has open (empty when none).
void SetDocumentFolder(std::string const& folder);
// Remembers the folder of a file the user chose in an export dialog.
void RememberExportFolder(QString const& chosenFile);
// The folder an export dialog starts in (an existing folder, never empty).
QString ExportFolder();
// A proposed file name placed in ExportFolder(); a name that carries a
// folder of its own keeps it.
QString ExportPath(QString const& fileName);

}  // namespace widgetextras
