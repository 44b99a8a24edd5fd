#pragma once
// Widgets and pieces that the speller tool windows share.
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/vxengine/corrector.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace speller {

// A report-style list: grid lines, whole-row selection, read-only; the widths
// in pixels (0 leaves a column's default).
QTreeWidget* MakeReportList(QWidget* parent, const char* name, const QStringList& headers,
                            std::initializer_list<int> widths, bool multiSelect);
QLineEdit* ReadOnlyBox(QWidget* parent, const char* name, int maxWidth = 0);
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption);
// The "Error Correction" group with "Standard" (checked) and "Smart".
QGroupBox* MakeCorrectionGroup(QWidget* parent, QButtonGroup*& buttons);
// A smart corrector for item 1 of the group, else a standard one.
std::unique_ptr<Vx::ErrorCorrector> MakeCorrector(const QButtonGroup* buttons);
// The speller tools' working folder: the shared data folder "Rodi".
std::string WorkingFolder();
QString Q(const std::string& s);

}  // namespace speller
