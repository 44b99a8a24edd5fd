/*
 * Builds codes that write the symbols of a semantic alphabet as sequences of logical symbols, and
 * shows how good they are. One encoder holds both alphabets, the undo symbol and the current code;
 * the generators work on it through a pointer, and the grids, boxes and pie are redrawn from it.
 * Loading an alphabet blanks the code on screen and rebuilds the list of generators able to run.
 * Generating runs the selected one, directly or as a cancellable search, and ShowCoding then
 * rewrites the codewords, length figures and symbol usage, after which the encoder can be saved.
 */
#include "tools/codebookmaker/codebookform.h"

#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "toolkit/jobrunner.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "toolkit/versionlabel.h"
#include "spellerkit/codingtexts.h"
#include "spellerkit/toolwidgets.h"

namespace codebookmaker {

using speller::Q;
using speller::SetCell;

namespace {

// Fixed-point text with d digits after the point: a probability of 0.125, passed as 12.5 percent
// with d = 4, reads "12.5000".
std::string F(double v, int p, int d) { return toolkit::FloatToStrF(v, toolkit::NumberFormat::Fixed, p, d); }

// A grid with one column per header entry and no rows; the methods that fill it set the row count
// first.
QTableWidget* Grid(QWidget* parent, const char* name, const QStringList& header) {
  auto* g = new QTableWidget(0, static_cast<int>(header.size()), parent);
  g->setObjectName(name);
  g->setHorizontalHeaderLabels(header);
  g->verticalHeader()->setDefaultSectionSize(16);
  g->verticalHeader()->hide();
  g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  return g;
}

constexpr const char* kGenerateError = "An Error occurred while generating the Encoding";

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setWindowTitle("Vx++ Toy: Encoding Generator");
  resize(658, 630);
  auto* layout = new QVBoxLayout(this);

  // The two alphabets side by side.
  speller::AlphabetBoxes semantic, logical;
  layout->addLayout(speller::MakeAlphabetGroups(this, semantic, logical));
  // MakeAlphabetGroups fills the two structs with the widgets it creates, so it has to run before
  // these copies. The structs end with the constructor, while the widgets live on under the form.
  BtnLoadSSA = semantic.load, ebSSA = semantic.line, ebSSASize = semantic.size;
  BtnLoadLSA = logical.load, ebLSA = logical.line, ebLSASize = logical.size;
  Button1 = logical.none, lbUndoLSA = logical.undo;

  // The code and the generators.
  auto* middle = new QHBoxLayout;
  sgCoding = Grid(this, "sgCoding", {"Sem. Sym.", "Prob. [%]", "LS Seq.", "Code Length"});
  middle->addWidget(sgCoding, 3);
  auto* right = new QVBoxLayout;
  lbEncodingGenerators = new QListWidget(this);
  lbEncodingGenerators->setObjectName("lbEncodingGenerators");
  right->addWidget(lbEncodingGenerators);
  auto* buttons = new QHBoxLayout;
  BitBtnGenerate = speller::MakeButton(this, "BitBtnGenerate", "Generate");
  BitBtnEdit = speller::MakeButton(this, "BitBtnEdit", "Configure...");
  // Both stay off until the encoder is ready: UpdateButtons looks after Generate,
  // lbEncodingGeneratorsClick after Configure.
  BitBtnGenerate->setEnabled(false);
  BitBtnEdit->setEnabled(false);
  buttons->addWidget(BitBtnGenerate);
  buttons->addWidget(BitBtnEdit);
  right->addLayout(buttons);
  auto* figures = new QGridLayout;
  ebMinLength = speller::ReadOnlyBox(this, "ebMinLength");
  ebMaxLength = speller::ReadOnlyBox(this, "ebMaxLength");
  ebMeanLength = speller::ReadOnlyBox(this, "ebMeanLength");
  ebCodeEfficiency = speller::ReadOnlyBox(this, "ebCodeEfficiency");
  ebEntropy = speller::ReadOnlyBox(this, "ebEntropy");
  const std::pair<const char*, QLineEdit*> rows[] = {{"Min Codeword Length", ebMinLength},
                                                     {"Max Codeword Length", ebMaxLength},
                                                     {"Mean Codeword Length", ebMeanLength},
                                                     {"Coding Efficiency", ebCodeEfficiency},
                                                     {"LSA Entropy/Hmax", ebEntropy}};
  int r = 0;
  for (const auto& row : rows) {
    figures->addWidget(new QLabel(row.first, this), r, 0);
    figures->addWidget(row.second, r++, 1);
  }
  right->addLayout(figures);
  middle->addLayout(right, 2);
  layout->addLayout(middle, 3);

  // Logical-symbol usage as a table and a pie.
  auto* usage = new QHBoxLayout;
  auto* usageLeft = new QVBoxLayout;
  usageLeft->addWidget(new QLabel("LSA Occurrences in encoding", this));
  sgLSA = Grid(this, "sgLSA", {"Log. Sym.", "Count", "Prob. [%]"});
  usageLeft->addWidget(sgLSA);
  usage->addLayout(usageLeft, 1);
  Series1 = new QPieSeries;
  auto* chart = new QChart;
  // The chart takes ownership of the series, so Series1 stays valid as long as the chart does and
  // is emptied and refilled rather than replaced.
  chart->addSeries(Series1);
  chart->legend()->hide();
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(0, 0, 0, 0));
  auto* Chart1 = new QChartView(chart, this);
  Chart1->setObjectName("Chart1");
  Chart1->setRenderHint(QPainter::Antialiasing);
  Chart1->setMinimumHeight(150);
  usage->addWidget(Chart1, 1);
  layout->addLayout(usage, 2);

  QHBoxLayout* bottom = speller::MakeBottomBar(this, BitBtnClose, lblVersion);
  BitBtnSave = speller::MakeButton(this, "BitBtnSave", "Save");
  bottom->insertWidget(0, BitBtnSave);
  layout->addLayout(bottom);

  connect(BtnLoadSSA, &QPushButton::clicked, this, [this] { BtnLoadSSAClick(); });
  connect(BtnLoadLSA, &QPushButton::clicked, this, [this] { BtnLoadLSAClick(); });
  connect(lbUndoLSA, &QListWidget::itemClicked, this, [this] { lbUndoLSAClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // currentRowChanged also fires for arrow keys and for rows set by code, so the Configure button
  // follows the selection however it moves.
  connect(lbEncodingGenerators, &QListWidget::currentRowChanged, this,
          [this] { lbEncodingGeneratorsClick(); });
  connect(lbEncodingGenerators, &QListWidget::itemDoubleClicked, this,
          [this] { lbEncodingGeneratorsDblClick(); });
  connect(BitBtnEdit, &QPushButton::clicked, this, [this] { BitBtnEditClick(); });
  connect(BitBtnGenerate, &QPushButton::clicked, this, [this] { BitBtnGenerateClick(); });
  connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
  connect(sgCoding, &QTableWidget::currentCellChanged, this,
          [this](int, int col) { sgCodingSelectCell(col); });
  connect(sgLSA, &QTableWidget::currentCellChanged, this, [this](int, int col) { sgCodingSelectCell(col); });

  // These two come last and in this order: the list is built from the generators, and filling it
  // runs handlers that use the buttons created above.
  CreateGenerators();
  FillGeneratorsList();
}

TForm1::~TForm1() = default;

// Every generator gets the address of the form's own encoder, so a direct run changes the code
// this window shows. The order here is the order in the list, and the first one able to run
// becomes the default choice.
void TForm1::CreateGenerators() {
  m_generators.push_back(std::make_unique<Vx::CodingGeneratorClassic>(&m_encoder));
  m_generators.push_back(std::make_unique<Vx::CodingGeneratorFixedRnd>(&m_encoder));
  m_generators.push_back(std::make_unique<Vx::CodingGeneratorHuffman>(&m_encoder));
  auto manual = std::make_unique<Vx::CodingGeneratorUserDefined>(&m_encoder);
  // Set while the pointer still has its concrete type; after the move below, manual is null.
  manual->SetOwner(this);
  m_generators.push_back(std::move(manual));
  m_generators.push_back(std::make_unique<Vx::CodingGeneratorRandomMaxA>(&m_encoder));
  m_generators.push_back(std::make_unique<Vx::CodingGeneratorMaxA_LSA>(&m_encoder));
  m_generators.push_back(std::make_unique<Vx::CodingGeneratorMaxA_SSA>(&m_encoder));
}

// Lists only the generators that can run with the present alphabets. The list is rebuilt after
// each alphabet load, which puts the selection back on the first entry.
void TForm1::FillGeneratorsList() {
  lbEncodingGenerators->clear();
  for (const auto& g : m_generators)
    if (g->CanGenerate()) lbEncodingGenerators->addItem(Q(g->GetName()));
  if (lbEncodingGenerators->count() > 0) lbEncodingGenerators->setCurrentRow(0);
  // Called explicitly because an empty list may emit no row change, and Configure would then keep
  // its old state.
  lbEncodingGeneratorsClick();
}

// Looks up by name because list rows are not indexes into m_generators: when the first generator
// cannot run, row 0 shows the second. Names therefore have to be unique, as the first match wins.
Vx::CodingGenerator* TForm1::FindGenerator(const std::string& name) const {
  for (const auto& g : m_generators)
    if (g->GetName() == name) return g.get();
  return nullptr;
}

Vx::CodingGenerator* TForm1::GetCurrentGenerator() const {
  const QListWidgetItem* item = lbEncodingGenerators->currentItem();
  return item ? FindGenerator(item->text().toStdString()) : nullptr;
}

bool TForm1::SelectGenerator(const std::string& name) {
  const auto found = lbEncodingGenerators->findItems(Q(name), Qt::MatchExactly);
  if (found.isEmpty()) return false;
  lbEncodingGenerators->setCurrentItem(found.first());
  return true;
}

void TForm1::UpdateButtons() { BitBtnGenerate->setEnabled(m_encoder.CanGenerateEncoding()); }

void TForm1::BtnLoadSSAClick() {
  if (std::string path; speller::ChooseAlphabetFile(this, false, path)) LoadSSA(path);
}

void TForm1::BtnLoadLSAClick() {
  if (std::string path; speller::ChooseAlphabetFile(this, true, path)) LoadLSA(path);
}

// On a failed read nothing on screen is touched. On success UpdateSSA runs before ClearCode, since
// it sets the number of rows that ClearCode then goes through.
void TForm1::LoadSSA(const std::string& path) {
  if (!m_encoder.ReadSSA(path.c_str())) {
    toolkit::ShowMessage(this, "Load Semantic Alphabet",
                         path + " cannot be read as a semantic alphabet; the loaded alphabet stays.",
                         platform::BoxIcon::Warning);
    return;
  }
  UpdateSSA();
  ClearCode();
  UpdateButtons();
}

void TForm1::LoadLSA(const std::string& path) {
  if (!m_encoder.ReadLSA(path.c_str())) {
    toolkit::ShowMessage(this, "Load Logical Alphabet",
                         path + " cannot be read as a logical alphabet; the loaded alphabet stays.",
                         platform::BoxIcon::Warning);
    return;
  }
  UpdateLSA();
  ClearCode();
  UpdateButtons();
}

void TForm1::ClearCode() {
  // A new alphabet leaves the encoder without a code: nothing of the previous
  // code (codewords, figures, usage) stays on screen.
  for (int i = 0; i < sgCoding->rowCount(); ++i) {
    // Only the codeword and its length are blanked. Symbol and probability come from the semantic
    // alphabet and remain right when just the logical one was replaced.
    SetCell(sgCoding, i, 2, std::string());
    SetCell(sgCoding, i, 3, std::string());
  }
  for (QLineEdit* box : {ebMinLength, ebMaxLength, ebMeanLength, ebCodeEfficiency, ebEntropy}) box->clear();
  Series1->clear();
  // Writes the usage table anew with symbols alone, which also removes the counts and percentages
  // of the previous code.
  ListCodingSymbols();
}

// Fills the first column only; ShowCoding writes counts and probabilities once there is a code.
void TForm1::ListCodingSymbols() {
  const Vx::LogicalSequence coding = m_encoder.GetLSForCoding();
  sgLSA->clearContents();
  sgLSA->setRowCount(static_cast<int>(coding.size()));
  for (int i = 0; i < static_cast<int>(coding.size()); ++i)
    SetCell(sgLSA, i, 0, speller::ShownText(coding[i]));
}

void TForm1::UpdateSSA() {
  const Vx::VxSemanticAlphabet* ssa = m_encoder.GetSSA();
  // Without an alphabet n is 0, so the loop below never runs and the null pointer is not used.
  const int n = ssa ? static_cast<int>(ssa->size()) : 0;
  ebSSASize->setText(QString::number(n));
  sgCoding->setRowCount(n);
  // EncodeOne is called only when the encoder has a code; otherwise the codeword and length cells
  // are left empty.
  const bool encodes = m_encoder.CanEncode();
  for (int i = 0; i < n; ++i) {
    const Vx::VxSymbol* s = ssa->GetSymbol(i);
    SetCell(sgCoding, i, 0, speller::ShownText(s));
    SetCell(sgCoding, i, 1, F(ssa->GetProb(s) * 100.0, 7, 4));
    const Vx::LogicalSequence word = encodes ? m_encoder.EncodeOne(s, false) : Vx::LogicalSequence();
    SetCell(sgCoding, i, 2, encodes ? speller::CodewordText(word) : std::string());
    // The length is the number of logical symbols in the codeword, not of characters shown: a
    // codeword of three symbols counts 3 however long their names are.
    SetCell(sgCoding, i, 3, encodes ? std::to_string(word.size()) : std::string());
  }
  ebSSA->setText(ssa ? Q(speller::AlphabetLine(*ssa)) : QString());
  FillGeneratorsList();
}

void TForm1::UpdateLSA() {
  const Vx::VxLogicalAlphabet* lsa = m_encoder.GetLSA();
  const int size = lsa ? static_cast<int>(lsa->size()) : 0;
  ebLSASize->setText(QString::number(size));
  // A newly read alphabet has no undo symbol; the list starts without a selection.
  m_encoder.SetUndo(nullptr);
  speller::FillUndoList(lbUndoLSA, m_encoder);
  ListCodingSymbols();
  ebLSA->setText(lsa ? Q(speller::AlphabetLine(*lsa)) : QString());
  FillGeneratorsList();
}

// Generate is evaluated again after each change of the undo symbol, as is done when Button1 clears
// it.
void TForm1::lbUndoLSAClick() {
  m_encoder.SetUndo(speller::SelectedUndo(lbUndoLSA, m_encoder));
  UpdateButtons();
}

void TForm1::Button1Click() {
  speller::ClearUndo(lbUndoLSA, m_encoder);
  UpdateButtons();
}

void TForm1::lbEncodingGeneratorsClick() {
  const Vx::CodingGenerator* g = GetCurrentGenerator();
  // Configure needs three things: an encoder ready to generate, a selected generator, and one that
  // has something to edit. The null test has to come before CanEdit.
  BitBtnEdit->setEnabled(m_encoder.CanGenerateEncoding() && g && g->CanEdit());
}

void TForm1::lbEncodingGeneratorsDblClick() {
  // The list stays clickable while the Generate button is off, so the condition is tested here as
  // well.
  if (m_encoder.CanGenerateEncoding()) BitBtnGenerateClick();
}

void TForm1::BitBtnEditClick() {
  if (Vx::CodingGenerator* g = GetCurrentGenerator()) g->Edit(this);
}

// Runs one generator and reports kGenerated, kFailed or kStopped. One that is not a search works
// straight on the form's encoder and can only succeed or fail; a search can also be stopped.
int TForm1::RunGenerator(Vx::CodingGenerator& generator) {
  if (!generator.IsSearch()) return generator.Generate() ? kGenerated : kFailed;
  // Searches run behind the progress window on a copy of the encoder, so
  // Cancel leaves the code that was there.
  return toolkit::RunJob(this, generator.GetName().c_str(), [&](toolkit::JobContext& job) {
    // This callback returns true to go on, so the stop request is negated.
    const bool ok = Vx::GenerateOnCopy(generator, m_encoder, [&job](unsigned long done, unsigned long total) {
      job.Progress(done, total);
      return !job.StopRequested();
    });
    // Success is tested first: a search that finished although Cancel was pressed still counts as
    // generated. Only an unsuccessful one is split into stopped and failed. The int{} keeps all
    // returns of one type, which the lambda's deduced return type requires.
    if (ok) return int{kGenerated};
    return job.StopRequested() ? int{kStopped} : int{kFailed};
  });
}

void TForm1::BitBtnGenerateClick() {
  // Takes over the undo symbol selected in the list before readiness is tested below. With nothing
  // selected the encoder keeps the one it has.
  if (const Vx::VxSymbol* undo = speller::SelectedUndo(lbUndoLSA, m_encoder)) m_encoder.SetUndo(undo);
  Vx::CodingGenerator* generator = GetCurrentGenerator();
  if (!m_encoder.CanGenerateEncoding() || !generator) return;
  const int rc = RunGenerator(*generator);
  // A search stopped or an editor cancelled leaves the code that was there.
  if (rc == kStopped || (rc == kFailed && generator->WasCancelled())) return;
  // A generator that reports success while the encoder still cannot encode is treated as a failure
  // too, so ShowCoding runs only with a usable code.
  if (rc != kGenerated || !m_encoder.CanEncode()) {
    toolkit::ShowMessage(this, "Error", kGenerateError, platform::BoxIcon::Warning);
    return;
  }
  ShowCoding();
}

void TForm1::ShowCoding() {
  // The order searches may have moved symbols within an alphabet: rows and
  // undo list are written again from the encoder's present orders.
  const Vx::VxSemanticAlphabet* ssa = m_encoder.GetSSA();
  // Relies on the caller having checked CanEncode: neither the alphabet nor the code is tested
  // again here.
  const int n = static_cast<int>(ssa->size());
  sgCoding->setRowCount(n);
  for (int i = 0; i < n; ++i) {
    const Vx::VxSymbol* s = ssa->GetSymbol(i);
    SetCell(sgCoding, i, 0, speller::ShownText(s));
    SetCell(sgCoding, i, 1, F(ssa->GetProb(s) * 100.0, 7, 4));
    const Vx::LogicalSequence word = m_encoder.EncodeOne(s, false);
    SetCell(sgCoding, i, 2, speller::CodewordText(word));
    SetCell(sgCoding, i, 3, std::to_string(word.size()));
  }
  speller::FillUndoList(lbUndoLSA, m_encoder);
  // Slices are appended below, so without this those of the previous code would stay in the pie.
  Series1->clear();
  BitBtnGetMetricsClick();

  const std::map<std::string, int> used = m_encoder.GetUsedLS();
  const std::map<std::string, double> probs = m_encoder.GetProbMapLS();
  sgLSA->clearContents();
  sgLSA->setRowCount(static_cast<int>(used.size()));
  double h = 0.0;
  int row = 0;
  for (const auto& entry : used) {
    // Counts and probabilities come as two maps keyed by symbol name. A symbol missing from the
    // second gets probability 0 and still has its row.
    const auto p = probs.find(entry.first);
    const double prob = p == probs.end() ? 0.0 : p->second;
    SetCell(sgLSA, row, 0, entry.first);
    SetCell(sgLSA, row, 1, std::to_string(entry.second));
    SetCell(sgLSA, row, 2, F(prob * 100.0, 7, 3));
    QPieSlice* slice = Series1->append(Q(entry.first), prob * 100.0);
    slice->setLabel(Q(entry.first + " " + F(prob * 100.0, 7, 1) + "%"));
    // A symbol with no share has a slice of zero width, so its label is hidden instead of being
    // drawn over a neighbour's.
    slice->setLabelVisible(prob > 0.0);
    // An unused symbol adds nothing to the entropy (p log 1/p tends to 0).
    if (prob > 0.0) h += prob * std::log(1.0 / prob) / std::log(2.0);
    ++row;
  }
  // The entropy in bits if all listed symbols were equally likely. Three symbols at 0.5, 0.25 and
  // 0.25 give h = 0.5 + 0.5 + 0.5 = 1.5 against log2(3) = 1.585, shown as "1.500/1.585". An empty
  // map gives 0, because the logarithm of 0 is not finite.
  const double hmax = used.empty() ? 0.0 : std::log(static_cast<double>(used.size())) / std::log(2.0);
  ebEntropy->setText(Q(F(h, 7, 3) + "/" + F(hmax, 7, 3)));
  UpdateButtons();
}

void TForm1::BitBtnGetMetricsClick() {
  // Without a code the boxes keep what they show; emptying them is left to ClearCode.
  if (!m_encoder.CanEncode()) return;
  ebMinLength->setText(QString::number(m_encoder.GetMinCodeWordLength()));
  ebMaxLength->setText(QString::number(m_encoder.GetMaxCodeWordLength()));
  ebMeanLength->setText(Q(F(m_encoder.GetMeanCodeWordLength(), 7, 3)));
  ebCodeEfficiency->setText(Q(F(m_encoder.GetCodeEfficiency(), 7, 3)));
}

// Reports a failed write itself, so the Save handler can ignore the result; other callers get it
// as the return value.
bool TForm1::SaveEncoder(const std::string& path) {
  if (m_encoder.Write(path.c_str())) return true;
  toolkit::ShowMessage(this, "Error", "Unable to write " + path, platform::BoxIcon::Warning);
  return false;
}

void TForm1::BitBtnSaveClick() {
  std::string path;
  if (speller::ChooseSaveFile(this, "Save Encoding", {"Encoding File (*.enc)", "All Files (*)"}, "enc", "",
                              path))
    SaveEncoder(path);
}

void TForm1::sgCodingSelectCell(int column) {
  // Edit triggers apply to the whole grid, so they are switched as the current cell moves: column
  // 1 turns editing off, column 2 turns it on.
  sgCoding->setEditTriggers(column >= 2 ? QAbstractItemView::AllEditTriggers
                                        : QAbstractItemView::NoEditTriggers);
}

}  // namespace codebookmaker
