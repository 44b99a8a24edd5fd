#pragma once
// Widgets and pieces that the speller tool windows share.
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/vxengine/corrector.h"
#include "tools/speller/folderscan.h"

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
// The searches' matrix list: "Name", "FileName", "LSA ", "Error %", "Abst %"
// (shares with two decimals, left empty for a matrix without trials); each
// item keeps its matrix's number.
QTreeWidget* MakeMatrixList(QWidget* parent);
void ListMatrices(QTreeWidget* list, const std::vector<Loaded<Vx::ConfusionMatrix>>& matrices);
// The number kept by the first selected item, or -1.
int SelectedNumber(const QTreeWidget* list);
// The speller tools' working folder: the shared data folder "Rodi".
std::string WorkingFolder();
QString Q(const std::string& s);

}  // namespace speller
