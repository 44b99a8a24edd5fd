/*
 * Builds the replay window and carries the user's choices into Replay. The first activation scans
 * the folder into two vectors, and each list row keeps the index of its object there, so sorting
 * the rows does not disturb the link. Changes of selection and of the input file pass through
 * UpdateButtons, which decides whether a run is possible. A click on "Simulate!" checks that the
 * chosen encoders and matrices fit, asks for a file and calls Simulate, which has the whole report
 * made as text before writing it. The control loop and its corrector belong to the form and are
 * kept from one run to the next.
 */
#include "tools/spellerreplay/replayform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "formkit/helpers/columnfit.h"
#include "formkit/speller/codingform.h"
#include "platform/os/atomicfile.h"
#include "spellerkit/simulation.h"
#include "spellerkit/toolwidgets.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "toolkit/versionlabel.h"

namespace spellerreplay {

using speller::Q;

namespace {

std::string F(double v, int p, int d) { return toolkit::FloatToStrF(v, toolkit::NumberFormat::Fixed, p, d); }
std::string G(double v) { return toolkit::FloatToStrF(v, toolkit::NumberFormat::General, 15, 0); }

QCheckBox* Check(QWidget* parent, const char* name, const char* caption, bool checked) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  c->setChecked(checked);
  return c;
}

QSpinBox* Spin(QWidget* parent, const char* name, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  // The range has to come before the value: a new spin box goes from 0 to 99 and would cut 1000
  // down to 99. Starting at 1 keeps zero and negative lengths and iterations out of the settings.
  s->setRange(1, std::numeric_limits<int>::max());
  s->setValue(value);
  return s;
}

// Opens the file instead of asking whether it exists, so one that is there but may not be read
// also counts as unreadable. An empty path, the state before a file is chosen, is refused first.
bool Readable(const std::string& path) {
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

// Walks the rows from top to bottom, so the objects come out in the order the user sees, not in
// the order they were loaded. The pointers are borrowed from the loaded vector and hold as long as
// it keeps its objects.
template <class T>
std::vector<const T*> Selected(QTreeWidget* list, const std::vector<speller::Loaded<T>>& loaded) {
  std::vector<const T*> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (!item->isSelected()) continue;
    // The row's position says nothing about the object once the list is sorted: the top row may
    // carry index 3. The stored index is checked against the vector before use.
    const int index = item->data(0, Qt::UserRole).toInt();
    if (index >= 0 && index < static_cast<int>(loaded.size())) out.push_back(loaded[index].object.get());
  }
  return out;
}

}  // namespace

// Builds the widgets first and connects them afterwards. The folder is not read here but in
// FormActivate, so both lists are empty when the constructor ends.
TMainForm::TMainForm(QWidget* parent, std::string folder) : ToolForm(parent), m_folder(std::move(folder)) {
  setWindowTitle("Vx++ Toy: SpellerReplay ");
  resize(900, 620);
  auto* layout = new QVBoxLayout(this);

  auto* gbEncoding = new QGroupBox("Alphabet Encoding Strategy (Logical -> Semantic)", this);
  {
    auto* l = new QVBoxLayout(gbEncoding);
    lvEncoders = speller::MakeReportList(gbEncoding, "lvEncoders", {"Name", "FileName", "SSA", "LSA", "CWL"},
                                         {280, 350, 75, 75}, true);
    l->addWidget(lvEncoders);
    BitBtnEncodingView = speller::MakeButton(gbEncoding, "BitBtnEncodingView", "View...");
    l->addWidget(BitBtnEncodingView, 0, Qt::AlignRight);
  }
  layout->addWidget(gbEncoding, 1);

  auto* gbError = new QGroupBox("A priori Logical Alphabet Confusion Matrix", this);
  {
    auto* l = new QVBoxLayout(gbError);
    lvConfusionMat =
        speller::MakeReportList(gbError, "lvConfusionMat",
                                {"Name", "FileName", "LSA size", "Error %", "Abst. %"}, {280, 350, 60}, true);
    l->addWidget(lvConfusionMat);
    BitBtnConfusionMatView = speller::MakeButton(gbError, "BitBtnConfusionMatView", "View...");
    l->addWidget(BitBtnConfusionMatView, 0, Qt::AlignRight);
  }
  layout->addWidget(gbError, 1);

  auto* GroupBox1 = new QGroupBox("Simulations", this);
  {
    auto* g = new QGridLayout(GroupBox1);
    BtnLoadInputFile = speller::MakeButton(GroupBox1, "BtnLoadInputFile", "Load Input File....");
    ebLoadInputFile = speller::ReadOnlyBox(GroupBox1, "ebLoadInputFile");
    cbAllFile = Check(GroupBox1, "cbAllFile", "All File", false);
    cbAllFile->setEnabled(false);
    g->addWidget(BtnLoadInputFile, 0, 0);
    g->addWidget(ebLoadInputFile, 0, 1, 1, 2);
    g->addWidget(cbAllFile, 0, 3);
    auto* numbers = new QFormLayout;
    udSequenceLength = Spin(GroupBox1, "udSequenceLength", 1000);
    udIterations = Spin(GroupBox1, "udIterations", 1);
    numbers->addRow("Sequence Length", udSequenceLength);
    numbers->addRow("Iterations", udIterations);
    g->addLayout(numbers, 1, 0);
    g->addWidget(speller::MakeCorrectionGroup(GroupBox1, rgErrorCorrection), 1, 1);
    auto* checks = new QVBoxLayout;
    cbGenerateSequence = Check(GroupBox1, "cbGenerateSequence", "Generate Sequence", true);
    cbSaveInputSeq = Check(GroupBox1, "cbSaveInputSeq", "Save Desired Sequence", false);
    cbSaveOutputSeq = Check(GroupBox1, "cbSaveOutputSeq", "Save Classified Sequence", false);
    cbPreMetrics = Check(GroupBox1, "cbPreMetrics", "A priori metrics", true);
    cbPostMetrics = Check(GroupBox1, "cbPostMetrics", "A posteriori metrics", true);
    cbShowConfusionMat = Check(GroupBox1, "cbShowConfusionMat", "Show a posteriori Confusion Matrix", false);
    cbShowConfusionMat->setEnabled(false);
    for (QCheckBox* c : {cbGenerateSequence, cbSaveInputSeq, cbSaveOutputSeq, cbPreMetrics, cbPostMetrics,
                         cbShowConfusionMat})
      checks->addWidget(c);
    g->addLayout(checks, 1, 2);
    BitBtnSimulate = speller::MakeButton(GroupBox1, "BitBtnSimulate", "Simulate!");
    g->addWidget(BitBtnSimulate, 1, 3, Qt::AlignBottom);
    lblESC = new QLabel(
        "PreESC and PostESC in the report: Estimated Selection Cost (ESC) per selection, the selections "
        "that enter one logical symbol with errors undone and abstentions repeated. Per semantic symbol it "
        "is ESC x PreLCW (the mean code word length).",
        GroupBox1);
    lblESC->setObjectName("lblESC");
    lblESC->setWordWrap(true);
    g->addWidget(lblESC, 2, 0, 1, 4);
  }
  layout->addWidget(GroupBox1);

  layout->addLayout(speller::MakeBottomBar(this, BitBtn2, lblVersion));

  connect(BtnLoadInputFile, &QPushButton::clicked, this, [this] {
    std::string path;
    // When no file is chosen, the former input file stays in force.
    if (speller::ChooseOpenFile(this, "Load Input File", {"Text File (*.txt)", "All Files (*)"}, path))
      SetInputFile(path);
  });
  connect(cbGenerateSequence, &QCheckBox::clicked, this, [this] { cbGenerateSequenceClick(); });
  connect(rgErrorCorrection, &QButtonGroup::idClicked, this, [this] { rgErrorCorrectionClick(); });
  connect(BitBtnEncodingView, &QPushButton::clicked, this, [this] { BitBtnEncodingViewClick(); });
  connect(BitBtnConfusionMatView, &QPushButton::clicked, this, [this] { BitBtnConfusionMatViewClick(); });
  connect(BitBtnSimulate, &QPushButton::clicked, this, [this] { BitBtnSimulateClick(); });
  connect(lvEncoders, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(lvConfusionMat, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  if (m_folder.empty()) m_folder = speller::WorkingFolder();
  // The group's signal comes from user clicks, not from a button preset in code, so the initial
  // choice has to be bound by hand. Otherwise a first run without a click on the group would start
  // with nothing bound.
  rgErrorCorrectionClick();
  // New buttons are enabled; with nothing selected yet, this call turns off "Simulate!" and both
  // "View..." buttons.
  UpdateButtons();
}

// Members are destroyed in reverse order of declaration, so m_corrector goes before m_control.
// Detaching it first keeps the control loop from holding a pointer to a destroyed corrector while
// it is itself torn down.
TMainForm::~TMainForm() { m_control.SetErrorCorrector(nullptr); }

void TMainForm::FormActivate() {
  toolkit::RefreshVersionLabel(lblVersion);
  // The folder is listed once: each file appears once however often the window is activated.
  if (FirstActivation()) {
    m_encoders = speller::ScanEncoders(m_folder, speller::ScanWarner(this, m_folder, "an encoder"));
    for (std::size_t i = 0; i < m_encoders.size(); ++i) {
      const Vx::TEncoder& e = *m_encoders[i].object;
      // An encoder without one of its alphabets gets an empty cell in that column.
      auto* item = new QTreeWidgetItem(
          QStringList{Q(e.GetName()), Q(m_encoders[i].fileName), Q(e.GetSSA() ? e.GetSSA()->GetName() : ""),
                      Q(e.GetLSA() ? e.GetLSA()->GetName() : ""), Q(F(e.GetMeanCodeWordLength(), 4, 4))});
      // The index is stored before the sort below moves the rows. From here on the vector must
      // keep its order, or the rows would lead to other encoders.
      item->setData(0, Qt::UserRole, static_cast<int>(i));
      lvEncoders->addTopLevelItem(item);
    }
    m_matrices = speller::ScanMatrices(m_folder, speller::ScanWarner(this, m_folder, "a confusion matrix"));
    for (std::size_t i = 0; i < m_matrices.size(); ++i) {
      const Vx::ConfusionMatrix& m = *m_matrices[i].object;
      QStringList cells{Q(m.GetName()), Q(m_matrices[i].fileName),
                        QString::number(m.GetAskedVector().size())};
      double error = 0, abst = 0;
      // When no shares can be given, the row ends after three cells and both percentage columns
      // stay blank.
      if (speller::ErrorShares(m, error, abst)) cells << Q(G(error)) << Q(G(abst));
      auto* item = new QTreeWidgetItem(cells);
      item->setData(0, Qt::UserRole, static_cast<int>(i));
      lvConfusionMat->addTopLevelItem(item);
    }
    lvEncoders->sortItems(0, Qt::AscendingOrder);
    lvConfusionMat->sortItems(0, Qt::AscendingOrder);
    // Generated matrices and encoders differ only at the ends of their names
    // and file names ("...Power 2.000000-E10-I10"): both columns are read whole.
    for (QTreeWidget* list : {lvEncoders, lvConfusionMat}) {
      // Widths are only raised here, never lowered below what the list was given. The cast is
      // needed because the tree widget hides sizeHintForColumn, which is public on the item view.
      for (int c = 0; c < 2; ++c)
        list->setColumnWidth(
            c, std::max(list->columnWidth(c), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c)));
      formkit::WidenToColumns(list, 2, 64);
    }
  }
  UpdateButtons();
}

// Keeps the full path for the replay and the report name but shows the file name alone:
// "texts/a.txt" appears as "a.txt". The file is not checked here; an unreadable one is accepted
// and leaves "Simulate!" disabled.
void TMainForm::SetInputFile(const std::string& path) {
  m_inputFile = path;
  ebLoadInputFile->setText(Q(std::filesystem::path(path).filename().string()));
  UpdateButtons();
}

// Opens the input file anew at each call, so the button reflects the disk as it was at the last
// change of selection or file. A file removed afterwards is not noticed until the next call.
void TMainForm::UpdateButtons() {
  // A replay needs a readable text, a matrix and an encoder.
  BitBtnSimulate->setEnabled(Readable(m_inputFile) && !SelectedMatrices().empty() &&
                             !SelectedEncoders().empty());
  BitBtnEncodingView->setEnabled(!SelectedEncoders().empty());
  BitBtnConfusionMatView->setEnabled(!SelectedMatrices().empty());
}

// Switches the three boxes that go with a generated sequence; the a priori box stays usable either
// way. Disabling a box does not clear its check mark, so the user's choice is back when generation
// is turned on again.
void TMainForm::cbGenerateSequenceClick() {
  const bool on = cbGenerateSequence->isChecked();
  cbSaveOutputSeq->setEnabled(on);
  cbSaveInputSeq->setEnabled(on);
  cbPostMetrics->setEnabled(on);
}

// The form owns the chosen corrector through m_corrector, so it lives on after this call and
// serves the following runs until another choice is bound.
void TMainForm::rgErrorCorrectionClick() {
  speller::BindCorrector(m_control, rgErrorCorrection, nullptr, m_corrector);
}

std::vector<const Vx::TEncoder*> TMainForm::SelectedEncoders() const {
  return Selected(lvEncoders, m_encoders);
}

std::vector<const Vx::ConfusionMatrix*> TMainForm::SelectedMatrices() const {
  return Selected(lvConfusionMat, m_matrices);
}

// With several encoders selected, the topmost selected one is shown. The const_cast is there
// because the coding form takes a mutable pointer; it is handed the loaded encoder that later
// replays also use.
void TMainForm::BitBtnEncodingViewClick() {
  const auto selected = SelectedEncoders();
  if (selected.empty()) return;
  TFormCoding view(this, const_cast<Vx::TEncoder*>(selected.front()));
  view.exec();
}

void TMainForm::BitBtnConfusionMatViewClick() {
  const auto selected = SelectedMatrices();
  if (!selected.empty()) speller::ViewMatrix(this, selected.front());
}

// Column 1 holds the matrix's file name. The first selected row from the top decides, so the
// proposal follows the sorted order when several matrices are chosen. Without a selected matrix
// the result is empty, a case BitBtnSimulateClick has already ruled out.
std::string TMainForm::ProposedReportName() const {
  for (int i = 0; i < lvConfusionMat->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvConfusionMat->topLevelItem(i);
    if (item->isSelected()) return ReportName(m_inputFile, item->text(1).toStdString());
  }
  return {};
}

// Takes a snapshot of the widgets at the moment of the call. It reads check marks, not whether a
// box is enabled, so with generation off the boxes disabled by cbGenerateSequenceClick are still
// passed on as they are marked.
ReplaySettings TMainForm::Settings() const {
  ReplaySettings s;
  s.generate = cbGenerateSequence->isChecked();
  s.saveInput = cbSaveInputSeq->isChecked();
  s.saveOutput = cbSaveOutputSeq->isChecked();
  s.pre = cbPreMetrics->isChecked();
  s.post = cbPostMetrics->isChecked();
  s.sequenceLength = udSequenceLength->value();
  s.iterations = udIterations->value();
  return s;
}

void TMainForm::BitBtnSimulateClick() {
  // The input file may have gone since the last change of selection, so the button's state is
  // worked out again before it is relied on.
  UpdateButtons();
  if (!BitBtnSimulate->isEnabled()) return;
  // Tests every selected encoder against every selected matrix and gathers the misfits, so the
  // user sees them together: 2 matrices and 3 encoders make 6 tests. A single misfit stops the
  // whole run before a file name is asked for.
  std::string unfit;
  for (const Vx::ConfusionMatrix* m : SelectedMatrices())
    for (const Vx::TEncoder* e : SelectedEncoders())
      if (const std::string pair = Vx::UnfitPair(*e, *m); !pair.empty()) unfit += "\n  " + pair;
  if (!unfit.empty()) {
    toolkit::ShowMessage(this, "Simulate!",
                         "Each selected encoder must have as many logical symbols as each selected matrix. "
                         "These pairs do not fit; nothing was simulated:" +
                             unfit,
                         platform::BoxIcon::Warning);
    return;
  }
  std::string path;
  // The replay starts once a path is chosen; without one, nothing is computed.
  if (speller::ChooseSaveFile(this, "Save Report", {"Text File (*.txt)", "All Files (*)"}, "txt",
                              ProposedReportName(), path))
    Simulate(path);
}

// Runs Replay to its end within this call, with no progress function and so no way to stop it. It
// does not test the input file or the fit of the pairs; BitBtnSimulateClick does that beforehand,
// and a direct caller has to see to it. Encoders without a figure do not make it fail: the result
// tells only whether the report was written.
bool TMainForm::Simulate(const std::string& reportPath, const Vx::LongDraw& draw) {
  std::vector<std::string> unrated;
  const std::string report =
      Replay(m_inputFile, SelectedEncoders(), SelectedMatrices(), Settings(), m_control, draw, {}, &unrated);
  if (platform::WriteFileAtomic(reportPath, report)) {
    // The reasons are shown after the write has succeeded, since the message says that the report
    // exists. After a failed write they are dropped and the error alone is shown.
    if (!unrated.empty()) {
      std::string text = "The report " + reportPath +
                         " was written. Its efficiency and cost columns read \"-\" where there is no figure:";
      for (std::string const& why : unrated) text += "\n  " + why;
      toolkit::ShowMessage(this, "Simulate!", text, platform::BoxIcon::Information);
    }
    return true;
  }
  toolkit::ShowMessage(this, "Error", "Unable to write the report " + reportPath, platform::BoxIcon::Warning);
  return false;
}

}  // namespace spellerreplay
