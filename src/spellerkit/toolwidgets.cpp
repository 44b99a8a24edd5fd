/*
 * Builds the shared widgets of the speller windows, fills them from encoders and matrices, and
 * reads the user's choice back. The builders parent their widgets to the window or group they are
 * given and hand the ones a caller needs back through reference parameters or a struct of
 * pointers. Fill and read functions work in pairs that share a numbering: undo rows follow the
 * alphabet's order, matrix items carry their index in the caller's vector, and the correction
 * buttons have fixed ids. The file dialogs run through one helper that starts in the shared data
 * folder.
 */
#include "spellerkit/toolwidgets.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "formkit/helpers/columnfit.h"
#include "platform/os/folders.h"
#include "spellerkit/codingtexts.h"
#include "spellerkit/confusionmatform.h"
#include "syscore/filedialogs.h"
#include "syscore/filepath.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "toolkit/versionlabel.h"

namespace speller {

// Qt sends a show event at every showing, so FormActivate can run many times for one window;
// set-up that must happen once belongs behind FirstActivation.
void ToolForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormActivate();
}

// The flag is raised before the base class handles the event, so code that runs during the closing
// can already see it.
void ToolForm::closeEvent(QCloseEvent* event) {
  m_closing = true;
  QWidget::closeEvent(event);
}

// The question itself uses up the first time: a second call within the same activation already
// gets false. Ask once and keep the answer if several steps depend on it.
bool ToolForm::FirstActivation() {
  if (m_activated) return false;
  m_activated = true;
  return true;
}

// The returned layout has no parent yet, so the caller must add it to the form's own layout. The
// button and the label already belong to the form.
QHBoxLayout* MakeBottomBar(QWidget* form, QPushButton*& close, QLabel*& version) {
  auto* bottom = new QHBoxLayout;
  close = MakeButton(form, "BitBtn2", "Close");
  version = toolkit::MakeVersionLabel(form);
  bottom->addWidget(close);
  bottom->addStretch();
  bottom->addWidget(version);
  QObject::connect(close, &QPushButton::clicked, form, &QWidget::close);
  return bottom;
}

// The view does not take ownership of the model, which has to be kept alive by the caller.
QTableView* MakeResultsView(QWidget* parent, QAbstractItemModel* model) {
  auto* view = new QTableView(parent);
  view->setObjectName("lvResults");
  view->setModel(model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(18);
  view->horizontalHeader()->setSectionsClickable(true);
  // Column 1 is left out and keeps its default width.
  for (auto [c, w] :
       {std::pair{0, 150}, std::pair{2, 100}, std::pair{3, 100}, std::pair{4, 65}, std::pair{5, 65}})
    view->setColumnWidth(c, w);
  // The model is also the context object of the connection, so the lambda with its raw pointer is
  // dropped when the model is destroyed. Calling sort without an order means ascending, so a
  // second click on the same header does not reverse the rows.
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, model,
                   [model](int column) { model->sort(column); });
  return view;
}

// Refusing rich text makes a paste arrive without its formatting, and without wrapping a long
// sequence stays on one line and is scrolled.
QTextEdit* MakeSequenceEdit(QWidget* parent, const char* name, bool readOnly) {
  auto* e = new QTextEdit(parent);
  e->setObjectName(name);
  e->setAcceptRichText(false);
  e->setReadOnly(readOnly);
  e->setLineWrapMode(QTextEdit::NoWrap);
  e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return e;
}

// A QTableWidget cell has no item until one is set. The grid owns the new item, and later calls
// reuse it, so its other settings, such as alignment, survive a change of text.
void SetCell(QTableWidget* grid, int row, int col, const std::string& text) {
  auto* item = grid->item(row, col);
  if (!item) {
    item = new QTableWidgetItem;
    grid->setItem(row, col, item);
  }
  item->setText(Q(text));
}

// For the semantic alphabet the none and undo members are not touched, so they stay null in a
// fresh struct and must not be used there.
QGroupBox* MakeAlphabetGroup(QWidget* parent, bool logical, AlphabetBoxes& boxes) {
  auto* group = new QGroupBox(logical ? "Logical Alphabet (LA)" : "Semantic Alphabet (SA)", parent);
  group->setObjectName(logical ? "gbLSA" : "gbSSA");
  auto* g = new QGridLayout(group);
  boxes.load = MakeButton(group, logical ? "BtnLoadLSA" : "BtnLoadSSA", "Load ...");
  boxes.line = ReadOnlyBox(group, logical ? "ebLSA" : "ebSSA");
  boxes.size = ReadOnlyBox(group, logical ? "ebLSASize" : "ebSSASize", 60);
  g->addWidget(boxes.load, 0, 0);
  g->addWidget(new QLabel("Size", group), 0, 1, Qt::AlignRight);
  g->addWidget(boxes.size, 0, 2);
  g->addWidget(boxes.line, 1, 0, 1, 3);
  if (logical) {
    boxes.none = MakeButton(group, "Button1", "NONE");
    boxes.undo = new QListWidget(group);
    boxes.undo->setObjectName("lbUndoLSA");
    // Rows run downwards and wrap into further columns, so a long alphabet still fits the height
    // of 70 pixels.
    boxes.undo->setFlow(QListView::TopToBottom);
    boxes.undo->setWrapping(true);
    boxes.undo->setMaximumHeight(70);
    g->addWidget(new QLabel("Undo symbol", group), 2, 0);
    g->addWidget(boxes.none, 2, 2);
    g->addWidget(boxes.undo, 3, 0, 1, 3);
  } else {
    // The empty row takes the spare height and keeps the fields at the top when this group stands
    // beside the taller logical one.
    g->setRowStretch(2, 1);
  }
  return group;
}

QHBoxLayout* MakeAlphabetGroups(QWidget* parent, AlphabetBoxes& semantic, AlphabetBoxes& logical) {
  auto* row = new QHBoxLayout;
  row->addWidget(MakeAlphabetGroup(parent, false, semantic));
  row->addWidget(MakeAlphabetGroup(parent, true, logical));
  return row;
}

// Rows are added in the alphabet's order, so a row number equals the symbol's index. SelectedUndo
// relies on this; sorting or filtering the list would make it return the wrong symbol.
void FillUndoList(QListWidget* list, const Vx::TEncoder& encoder) {
  list->clear();
  const Vx::VxLogicalAlphabet* lsa = encoder.GetLSA();
  if (!lsa) return;
  for (const auto& s : *lsa) list->addItem(Q(ShownText(s.get())));
  const int undo = encoder.GetUndoIndex();
  // The range test covers an encoder without an undo symbol as well as an index beyond the list.
  if (undo >= 0 && undo < list->count()) list->setCurrentRow(undo);
}

// An item can be current without being selected, so both are tested before its row counts as a
// choice.
const Vx::VxSymbol* SelectedUndo(const QListWidget* list, const Vx::TEncoder& encoder) {
  const QListWidgetItem* item = list->currentItem();
  if (!item || !item->isSelected() || !encoder.GetLSA()) return nullptr;
  return encoder.GetLSA()->GetSymbol(list->row(item));
}

// Selection and current row are separate states in Qt, and both are reset so that SelectedUndo
// returns null afterwards, in step with the encoder.
void ClearUndo(QListWidget* list, Vx::TEncoder& encoder) {
  list->clearSelection();
  list->setCurrentRow(-1);
  encoder.SetUndo(nullptr);
}

// The grid has five columns: button 1, file box 3 and view button 1 in the top row, and the two
// alphabet groups with 2 and 3 below it.
QGroupBox* MakeEncoderGroup(QWidget* parent, const char* caption, EncoderBoxes& boxes) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName("gbEncoding");
  auto* g = new QGridLayout(group);
  boxes.load = MakeButton(group, "BtnLoadEncoder", "Load Encoding File....");
  boxes.file = ReadOnlyBox(group, "ebLoadEncodingFile");
  boxes.view = MakeButton(group, "BitBtnEncodingView", "View Encoding...");
  g->addWidget(boxes.load, 0, 0);
  g->addWidget(boxes.file, 0, 1, 1, 3);
  g->addWidget(boxes.view, 0, 4);
  auto* gbLSA = new QGroupBox("Logical Alphabet (LA)", group);
  auto* gbSSA = new QGroupBox("Semantic Alphabet (SA)", group);
  boxes.lsa = ReadOnlyBox(gbLSA, "ebLSA");
  boxes.lsaSize = ReadOnlyBox(gbLSA, "ebLSASize", 60);
  boxes.ssa = ReadOnlyBox(gbSSA, "ebSSA");
  boxes.ssaSize = ReadOnlyBox(gbSSA, "ebSSASize", 60);
  // Both alphabets get the same row; the stretch of 1 gives the spare width to the symbol line,
  // while the size box stays within its 60 pixels.
  for (auto [box, line, size] :
       {std::tuple{gbLSA, boxes.lsa, boxes.lsaSize}, std::tuple{gbSSA, boxes.ssa, boxes.ssaSize}}) {
    auto* h = new QHBoxLayout(box);
    h->addWidget(line, 1);
    h->addWidget(new QLabel("Size", box));
    h->addWidget(size);
  }
  g->addWidget(gbLSA, 1, 0, 1, 2);
  g->addWidget(gbSSA, 1, 2, 1, 3);
  return group;
}

// Every box is rewritten at each call, so nothing of a former encoder remains; a missing alphabet
// shows size 0 and an empty line. All pointers must have been set by MakeEncoderGroup first.
void ShowEncoder(const Vx::TEncoder& encoder, const EncoderBoxes& boxes) {
  boxes.file->setText(Q(EncoderDescription(encoder)));
  const Vx::VxSemanticAlphabet* ssa = encoder.GetSSA();
  const Vx::VxLogicalAlphabet* lsa = encoder.GetLSA();
  boxes.ssaSize->setText(QString::number(ssa ? ssa->size() : 0));
  boxes.ssa->setText(ssa ? Q(AlphabetList(*ssa, true)) : QString());
  boxes.lsaSize->setText(QString::number(lsa ? lsa->size() : 0));
  boxes.lsa->setText(lsa ? Q(AlphabetList(*lsa, false)) : QString());
}

// Caption comes before name here, while MakeButton takes the name first. Both are plain character
// pointers, so the compiler does not notice a swap.
QPushButton* NamedButton(QWidget* parent, const char* caption, const char* name, bool enabled) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setEnabled(enabled);
  return b;
}

QLineEdit* ReadOnlyBox(QWidget* parent, const char* name, int maxWidth) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  // Zero stands for no limit; passed on to Qt it would squeeze the box to nothing.
  if (maxWidth > 0) e->setMaximumWidth(maxWidth);
  return e;
}

// Unlike MakeBottomBar, this adds the bar to the given layout itself and ends the dialog with
// accept, so exec() returns Accepted after "Close". The version label takes the stretch.
QLabel* AddCloseBar(QDialog* form, QBoxLayout* layout, QPushButton*& close, const char* closeName) {
  auto* bottom = new QHBoxLayout;
  close = NamedButton(form, "Close", closeName);
  QLabel* version = toolkit::MakeVersionLabel(form);
  bottom->addWidget(close);
  bottom->addWidget(version, 1);
  layout->addLayout(bottom);
  QObject::connect(close, &QPushButton::clicked, form, &QDialog::accept);
  return version;
}

namespace {
// The one path to both kinds of file dialog. The caller's path is written only after a file was
// accepted, so cancelling leaves its old value in place.
bool Choose(QWidget* owner, const char* caption, const QStringList& filters, bool save, const char* suffix,
            const std::string& proposed, std::string& path) {
  const QString folder = QString::fromStdString(QexAppFolder("Rodi").GetFolder());
  // A saved file always takes its suffix, or the tools that list that suffix never see it again.
  std::unique_ptr<QFileDialog> dialog =
      save ? std::make_unique<syscore::SuffixSaveDialog>(owner, caption, folder, suffix ? suffix : "")
           : std::make_unique<QFileDialog>(owner, caption, folder);
  if (!save) {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
  }
  // Qt starts with the first filter of the list, so callers put the narrowest one first.
  dialog->setNameFilters(filters);
  if (!proposed.empty()) dialog->selectFile(QString::fromStdString(proposed));
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
  QString chosen = dialog->selectedFiles().front();
  // Without a suffix the name stays exactly as it was chosen.
  if (save && suffix) chosen = syscore::WithSuffix(chosen, suffix);
  path = chosen.toStdString();
  return true;
}
}  // namespace

// This only tells the user; keeping the former object is up to the caller, who should replace it
// only after a successful read. The reason goes in brackets and is left out when there is none.
void WarnUnread(QWidget* owner, const std::string& caption, const std::string& path, const char* what) {
  // A file that is not there, or not to be read, says why.
  const std::string reason = platform::UnreadableReason(path);
  toolkit::ShowMessage(owner, caption,
                       path + " cannot be read as " + what + (reason.empty() ? "" : " (" + reason + ")") +
                           "; what was loaded before stays.",
                       platform::BoxIcon::Warning);
}

std::function<void(const std::string&)> ScanWarner(QWidget* owner, const std::string& folder,
                                                   const char* what) {
  // Folder and description are copied into the callback, since the caller's strings may be gone
  // when a scan calls it. The owner is held as a bare pointer and must outlive the callback.
  return [owner, folder, what = std::string(what)](const std::string& file) {
    toolkit::ShowMessage(owner, file,
                         file + " in " + folder + " cannot be read as " + what + " and is not listed.",
                         platform::BoxIcon::Warning);
  };
}

bool ChooseOpenFile(QWidget* owner, const char* caption, const QStringList& filters, std::string& path) {
  return Choose(owner, caption, filters, false, nullptr, std::string(), path);
}

// The second filter, *.ab*, shows both kinds of alphabet, so a file with the other suffix can
// still be picked; the caller has to cope with such a file.
bool ChooseAlphabetFile(QWidget* owner, bool logical, std::string& path) {
  if (logical)
    return ChooseOpenFile(owner, "Load Logical Alphabet",
                          {"Logical Alphabet File (*.abl)", "Alphabet File (*.ab*)", "All Files (*)"}, path);
  return ChooseOpenFile(owner, "Load Semantic Alphabet",
                        {"Semantic Alphabet File (*.abs)", "Alphabet File (*.ab*)", "All Files (*)"}, path);
}

bool ChooseEncoderFile(QWidget* owner, std::string& path) {
  return ChooseOpenFile(owner, "Load Encoding File", {"Encoding File (*.enc)", "All Files (*)"}, path);
}

// The path handed back can differ from the name typed, because Choose puts the suffix on it.
bool ChooseSaveFile(QWidget* owner, const char* caption, const QStringList& filters, const char* suffix,
                    const std::string& proposed, std::string& path) {
  return Choose(owner, caption, filters, true, suffix, proposed, path);
}

QTreeWidget* MakeReportList(QWidget* parent, const char* name, const QStringList& headers,
                            std::initializer_list<int> widths, bool multiSelect) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  // Without the expander area the tree looks like a flat table.
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setHeaderLabels(headers);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                     : QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Widths go by position: {240, 0, 40} would set columns 0 and 2 and skip column 1. Columns
  // beyond the list keep their default.
  int c = 0;
  for (int w : widths) {
    if (w > 0) list->setColumnWidth(c, w);
    ++c;
  }
  return list;
}

QGroupBox* MakeCorrectionGroup(QWidget* parent, QButtonGroup*& buttons) {
  auto* box = new QGroupBox("Error Correction", parent);
  box->setObjectName("rgErrorCorrection");
  auto* layout = new QVBoxLayout(box);
  buttons = new QButtonGroup(box);
  auto* standard = new QRadioButton("Standard", box);
  auto* smart = new QRadioButton("Smart", box);
  // One button is checked from the start, so the group has a valid id before the user touches it.
  standard->setChecked(true);
  // The ids are what MakeCorrector reads: 1 means smart. Changing them here changes which
  // corrector is built.
  buttons->addButton(standard, 0);
  buttons->addButton(smart, 1);
  layout->addWidget(standard);
  layout->addWidget(smart);
  return box;
}

// Without a group, or with no button checked (id -1), the standard corrector is the result.
std::unique_ptr<Vx::ErrorCorrector> MakeCorrector(const QButtonGroup* buttons) {
  if (buttons && buttons->checkedId() == 1) return std::make_unique<Vx::SmartCorrector>();
  return std::make_unique<Vx::StandardCorrector>();
}

// Without a matrix the control keeps the one it has. The kept pointer must live as long as the
// control uses the corrector.
void BindCorrector(Vx::VxControlInterface& control, const QButtonGroup* buttons,
                   const Vx::ConfusionMatrix* matrix, std::unique_ptr<Vx::ErrorCorrector>& kept) {
  auto corrector = MakeCorrector(buttons);
  if (matrix) control.SetConfusionMatrix(matrix);
  control.SetErrorCorrector(corrector.get());
  // The old corrector dies here, after the control has been pointed to the new one; assigning
  // earlier would leave the control with a dangling pointer for a moment. The move does not change
  // the object's address.
  kept = std::move(corrector);
}

QTreeWidget* MakeMatrixList(QWidget* parent) {
  auto* list = MakeReportList(parent, "lvConfusionMat", {"Name", "FileName", "LSA ", "Error %", "Abst %"},
                              {240, 300, 40}, false);
  // The headers of the three number columns are aligned like the cells that ListMatrices fills in.
  list->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  list->headerItem()->setTextAlignment(3, Qt::AlignRight);
  list->headerItem()->setTextAlignment(4, Qt::AlignRight);
  return list;
}

QGroupBox* MakeMatrixGroup(QWidget* parent, QTreeWidget*& list, QPushButton*& view) {
  auto* group = new QGroupBox("Confusion Matrix", parent);
  group->setObjectName("gbError");
  auto* l = new QVBoxLayout(group);
  list = MakeMatrixList(group);
  // The low limit keeps the group small; a longer list scrolls.
  list->setMaximumHeight(110);
  l->addWidget(list);
  view = MakeButton(group, "BitBtnConfusionMatView", "View...");
  l->addWidget(view, 0, Qt::AlignRight);
  return group;
}

// Items are appended without clearing, so a caller that refills the list must empty it first. The
// two name columns are only ever widened, never made narrower than they are.
void ListMatrices(QTreeWidget* list, const std::vector<Loaded<Vx::ConfusionMatrix>>& matrices) {
  auto percent = [](double v) { return Q(toolkit::FloatToStrF(v, toolkit::NumberFormat::Fixed, 4, 2)); };
  for (std::size_t i = 0; i < matrices.size(); ++i) {
    const Vx::ConfusionMatrix& m = *matrices[i].object;
    QStringList cells{Q(m.GetName()), Q(matrices[i].fileName), QString::number(m.GetIndexMap().size())};
    double error = 0, abst = 0;
    // A matrix without shares yields just three cells, which leaves the two percent columns empty
    // instead of showing zeros.
    if (ErrorShares(m, error, abst)) cells << percent(error) << percent(abst);
    auto* item = new QTreeWidgetItem(cells);
    // The index travels with the item, so it stays right when rows change their order. It goes
    // wrong when the vector is reordered or shortened without refilling the list.
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    item->setTextAlignment(2, Qt::AlignCenter);
    item->setTextAlignment(3, Qt::AlignRight);
    item->setTextAlignment(4, Qt::AlignRight);
    list->addTopLevelItem(item);
  }
  // Generated matrices differ only at the ends of their names and file names
  // ("Weighted First Best Power 2.000000-E10-I10"): both columns are read whole.
  for (int c = 0; c < 2; ++c)
    list->setColumnWidth(
        c, std::max(list->columnWidth(c), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c)));
  formkit::WidenToColumns(list, 2, 48);
}

// The search runs from the top, so with several items selected the topmost counts, not the one
// clicked first.
int SelectedNumber(const QTreeWidget* list) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->isSelected()) return list->topLevelItem(i)->data(0, Qt::UserRole).toInt();
  return -1;
}

// The same folder name is used in Choose, so the dialogs open where the tools work; change both
// together.
std::string WorkingFolder() {
  QexAppFolder folder("Rodi");
  return folder.GetFolder();
}

const Vx::ConfusionMatrix* SelectedMatrix(const QTreeWidget* list,
                                          const std::vector<Loaded<Vx::ConfusionMatrix>>& matrices) {
  const int n = SelectedNumber(list);
  // The test covers both "nothing selected" (-1) and a number beyond the vector. The pointer still
  // belongs to the vector's entry and is good only as long as that entry.
  return n >= 0 && n < static_cast<int>(matrices.size()) ? matrices[n].object.get() : nullptr;
}

void ViewMatrix(QWidget* owner, const Vx::ConfusionMatrix* matrix) {
  if (!matrix) return;
  // The viewer is modal and works on the caller's matrix, which must stay alive until exec()
  // returns.
  TFormConfusionMat view(owner, matrix, -1);
  view.exec();
}

// Qt reads the bytes as UTF-8, so text in another encoding has to be converted beforehand.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace speller
