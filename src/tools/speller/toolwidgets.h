#pragma once
// Pieces every speller tool window is made of: named buttons and read-only
// boxes, report lists, the "Error Correction" group, the bottom bar of
// "Close" and the version label, and the open and save dialogs that start in
// the shared speller data folder ("Rodi").
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/vxengine/corrector.h"

class QBoxLayout;
class QButtonGroup;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace speller {

QPushButton* NamedButton(QWidget* parent, const char* caption, const char* name, bool enabled = true);
inline QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
  return NamedButton(parent, caption, name);
}
// A read-only edit box, at most maxWidth pixels wide when maxWidth is given.
QLineEdit* ReadOnlyBox(QWidget* parent, const char* name, int maxWidth = 0);
// Adds "Close" (accepting the form) and the version label below the layout.
QLabel* AddCloseBar(QDialog* form, QBoxLayout* layout, QPushButton*& close, const char* closeName);

// One existing file to open; false when cancelled.
bool ChooseOpenFile(QWidget* owner, const char* caption, const QStringList& filters, std::string& path);
// Where to save, with the proposed file name and the default suffix (no dot);
// false when cancelled.
bool ChooseSaveFile(QWidget* owner, const char* caption, const QStringList& filters, const char* suffix,
                    const std::string& proposed, std::string& path);

// A report-style list: grid lines, whole-row selection, read-only; the widths
// in pixels (0 leaves a column's default).
QTreeWidget* MakeReportList(QWidget* parent, const char* name, const QStringList& headers,
                            std::initializer_list<int> widths, bool multiSelect);
// The "Error Correction" group with "Standard" (checked) and "Smart".
QGroupBox* MakeCorrectionGroup(QWidget* parent, QButtonGroup*& buttons);
// A smart corrector for item 1 of the group, else a standard one.
std::unique_ptr<Vx::ErrorCorrector> MakeCorrector(const QButtonGroup* buttons);
// The speller tools' working folder: the shared data folder "Rodi".
std::string WorkingFolder();
QString Q(const std::string& s);

}  // namespace speller
