#include "widgets/widgetextras/exportfolder.h"

#include <QDir>
#include <QFileInfo>

namespace widgetextras {

namespace {

// Both are kept for the session only: the workbench's own "LastFolder"
// remembers where recordings are opened from.
QString& DocumentFolder() {
  static QString folder;
  return folder;
}

QString& LastExportFolder() {
  static QString folder;
  return folder;
}

bool IsFolder(QString const& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace

void SetDocumentFolder(std::string const& folder) {
  DocumentFolder() = QString::fromStdString(folder);
  // Another recording starts from its own folder again.
  LastExportFolder().clear();
}

void RememberExportFolder(QString const& chosenFile) {
  if (chosenFile.isEmpty()) return;
  const QString folder = QFileInfo(chosenFile).absolutePath();
  if (IsFolder(folder)) LastExportFolder() = folder;
}

QString ExportFolder() {
  if (IsFolder(LastExportFolder())) return LastExportFolder();
  if (IsFolder(DocumentFolder())) return QFileInfo(DocumentFolder()).absoluteFilePath();
  return QDir::homePath();
}

QString ExportPath(QString const& fileName) {
  if (fileName.isEmpty()) return ExportFolder();
  if (fileName.contains('/')) return fileName;
  return QDir(ExportFolder()).filePath(fileName);
}

}  // namespace widgetextras
