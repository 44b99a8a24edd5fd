#pragma once
// Pieces every speller tool window is made of: named buttons and read-only
// boxes, the bottom bar of "Close" and the version label, and the open and
// save dialogs that start in the shared speller data folder ("Rodi").
#include <QStringList>
#include <string>

class QBoxLayout;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace speller {

QPushButton* NamedButton(QWidget* parent, const char* caption, const char* name, bool enabled = true);
// A read-only edit box, at most width pixels wide when width is given.
QLineEdit* ReadOnlyBox(QWidget* parent, const char* name, int width = 0);
// Adds "Close" (accepting the form) and the version label below the layout.
QLabel* AddCloseBar(QDialog* form, QBoxLayout* layout, QPushButton*& close, const char* closeName);

// One existing file to open; false when cancelled.
bool ChooseOpenFile(QWidget* owner, const char* caption, const QStringList& filters, std::string& path);
// Where to save, with the proposed file name and the default suffix (no dot);
// false when cancelled.
bool ChooseSaveFile(QWidget* owner, const char* caption, const QStringList& filters, const char* suffix,
                    const std::string& proposed, std::string& path);

}  // namespace speller
