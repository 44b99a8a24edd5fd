#pragma once
// Pieces every speller tool window is made of: named buttons and read-only
// boxes, report lists, the "Error Correction" group, the bottom bar of
// "Close" and the version label, and the open and save dialogs that start in
// the shared speller data folder ("Rodi").
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/corrector.h"
#include "spellerkit/folderscan.h"

class QAbstractItemModel;
class QBoxLayout;
class QButtonGroup;
class QDialog;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTableWidget;
class QTextEdit;
class QTreeWidget;

namespace speller {

// A tool window that does its set-up at the first activation (listing the
// working folder once) and knows when it is closing.
class ToolForm : public QWidget {
 public:
  using QWidget::QWidget;
  // Every activation; FirstActivation() tells the first.
  virtual void FormActivate() = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool FirstActivation();
  bool m_closing = false;

 private:
  bool m_activated = false;
};

// "Close" (closes the form) on the left, the version label on the right.
QHBoxLayout* MakeBottomBar(QWidget* form, QPushButton*& close, QLabel*& version);
// The searches' result table over a model: whole rows, a click on a column header sorts by it.
QTableView* MakeResultsView(QWidget* parent, QAbstractItemModel* model);
// A plain-text field for logical-symbol sequences, with both scroll bars.
QTextEdit* MakeSequenceEdit(QWidget* parent, const char* name, bool readOnly);
// Sets a grid cell's text, making the cell when missing.
void SetCell(QTableWidget* grid, int row, int col, const std::string& text);

// An alphabet's group: "Load ...", the alphabet line and its size; for the
// logical alphabet also the undo list with "NONE".
struct AlphabetBoxes {
  QPushButton* load = nullptr;
  QLineEdit* line = nullptr;
  QLineEdit* size = nullptr;
  QPushButton* none = nullptr;
  QListWidget* undo = nullptr;
};
QGroupBox* MakeAlphabetGroup(QWidget* parent, bool logical, AlphabetBoxes& boxes);
// Both alphabets' groups side by side, the semantic one first.
QHBoxLayout* MakeAlphabetGroups(QWidget* parent, AlphabetBoxes& semantic, AlphabetBoxes& logical);
// The undo list refilled with the alphabet's shown texts, the undo symbol
// selected (none when the encoder has none).
void FillUndoList(QListWidget* list, const Vx::TEncoder& encoder);
// The symbol at the list's selected row, or null.
const Vx::VxSymbol* SelectedUndo(const QListWidget* list, const Vx::TEncoder& encoder);
// "NONE": the list without a selection, the encoder without an undo symbol.
void ClearUndo(QListWidget* list, Vx::TEncoder& encoder);

// The boards' encoder group: "Load Encoding File....", its description,
// "View Encoding..." and both alphabets as "name : [a b ]" with their sizes.
struct EncoderBoxes {
  QPushButton* load = nullptr;
  QPushButton* view = nullptr;
  QLineEdit* file = nullptr;
  QLineEdit *lsa = nullptr, *lsaSize = nullptr, *ssa = nullptr, *ssaSize = nullptr;
};
QGroupBox* MakeEncoderGroup(QWidget* parent, const char* caption, EncoderBoxes& boxes);
void ShowEncoder(const Vx::TEncoder& encoder, const EncoderBoxes& boxes);
QPushButton* NamedButton(QWidget* parent, const char* caption, const char* name, bool enabled = true);
inline QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
  return NamedButton(parent, caption, name);
}
// A read-only edit box, at most maxWidth pixels wide when maxWidth is given.
QLineEdit* ReadOnlyBox(QWidget* parent, const char* name, int maxWidth = 0);
// Adds "Close" (accepting the form) and the version label below the layout.
QLabel* AddCloseBar(QDialog* form, QBoxLayout* layout, QPushButton*& close, const char* closeName);

// Says that the chosen file cannot be read as `what` ("an encoder") and that
// what was loaded before stays.
void WarnUnread(QWidget* owner, const std::string& caption, const std::string& path, const char* what);
// A folder scan's report of a file it leaves out of its list.
std::function<void(const std::string&)> ScanWarner(QWidget* owner, const std::string& folder, const char* what);

// One existing file to open; false when cancelled.
bool ChooseOpenFile(QWidget* owner, const char* caption, const QStringList& filters, std::string& path);
// "Load Logical Alphabet" (*.abl) or "Load Semantic Alphabet" (*.abs); false when cancelled.
bool ChooseAlphabetFile(QWidget* owner, bool logical, std::string& path);
// "Load Encoding File" (*.enc); false when cancelled.
bool ChooseEncoderFile(QWidget* owner, std::string& path);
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
// Hands the control a new corrector of the group's kind (kept in `kept`,
// which the control points into) and the matrix when one is given.
void BindCorrector(Vx::VxControlInterface& control, const QButtonGroup* buttons,
                   const Vx::ConfusionMatrix* matrix, std::unique_ptr<Vx::ErrorCorrector>& kept);
// The searches' matrix list: "Name", "FileName", "LSA ", "Error %", "Abst %"
// (shares with two decimals, left empty for a matrix without trials); each
// item keeps its matrix's number.
QTreeWidget* MakeMatrixList(QWidget* parent);
// The searches' "Confusion Matrix" group: that list and its "View..." button.
QGroupBox* MakeMatrixGroup(QWidget* parent, QTreeWidget*& list, QPushButton*& view);
void ListMatrices(QTreeWidget* list, const std::vector<Loaded<Vx::ConfusionMatrix>>& matrices);
// The number kept by the first selected item, or -1.
int SelectedNumber(const QTreeWidget* list);
// The matrix of the first selected item of a matrix list, or null.
const Vx::ConfusionMatrix* SelectedMatrix(const QTreeWidget* list,
                                          const std::vector<Loaded<Vx::ConfusionMatrix>>& matrices);
// Shows the matrix in its viewer (no undo row); nothing when null.
void ViewMatrix(QWidget* owner, const Vx::ConfusionMatrix* matrix);
// The speller tools' working folder: the shared data folder "Rodi".
std::string WorkingFolder();
QString Q(const std::string& s);

}  // namespace speller
