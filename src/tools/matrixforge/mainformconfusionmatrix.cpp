/*
 * Drives the dialog that turns a logical alphabet and a chosen generator into the counts held in
 * m_ecm. Loading an alphabet, loading a matrix, generating and hand editing each work on m_ecm and
 * then refresh the buttons and the mutual-information box. The generators borrow a raw pointer to
 * m_alphabet, so the list is refilled after the alphabet is replaced. The trial count and the
 * rates are static members of Vx::ECMGenT, so a value changed there outlasts the click that
 * changed it.
 */
#include "tools/matrixforge/mainformconfusionmatrix.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "platform/vxengine/metrics.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "toolkit/versionlabel.h"
#include "tools/matrixforge/ecmmanualform.h"
#include "spellerkit/alphabetline.h"
#include "spellerkit/confusionmatform.h"
#include "spellerkit/ecmgenerators.h"
#include "spellerkit/toolwidgets.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Percent of wrong trials and of abstentions in generated counts.
void Rates(const EasyMat<int>& m, double& wrong, double& abst) {
  // The diagonal holds the correct answers and the last column the abstentions; what remains is
  // wrong. For the rows {8, 1, 1} and {0, 9, 1}, asked is 20, correct 17 and abstentions 2, which
  // gives 5 % wrong and 10 % abstentions.
  long long asked = 0, correct = 0, abstentions = 0;
  for (std::size_t r = 0; r < m.size(); ++r) {
    for (int c : m[r]) asked += c;
    // The test keeps the diagonal access inside the row when there are more rows than columns.
    if (r < m[r].size()) correct += m[r][r];
    if (!m[r].empty()) abstentions += m[r].back();
  }
  // With no trials both rates are 0 instead of a division by zero.
  wrong = asked ? static_cast<double>(asked - correct - abstentions) / asked * 100.0 : 0.0;
  abst = asked ? static_cast<double>(abstentions) / asked * 100.0 : 0.0;
}

// The cast cuts off the fraction: 5 gives "E05" and 12.7 gives "E12". The width is a minimum, so
// 100 takes three digits.
std::string TwoDigits(const char* prefix, double rate) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%02d", prefix, static_cast<int>(rate));
  return buf;
}

}  // namespace

TMainFormConfusionMatrix::TMainFormConfusionMatrix(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Vx++ Toy: Extended Confusion Matrix (ECM) Generator");
  auto* root = new QVBoxLayout(this);

  auto* gbLSA = new QGroupBox("Logical Alphabet (LA)", this);
  auto* lsaRow = new QHBoxLayout(gbLSA);
  BtnLoadLSA = speller::NamedButton(gbLSA, "Load...", "BtnLoadLSA");
  ebLSA = speller::ReadOnlyBox(gbLSA, "ebLSA");
  ebLSASize = speller::ReadOnlyBox(gbLSA, "ebLSASize");
  ebLSASize->setMaximumWidth(60);
  lsaRow->addWidget(BtnLoadLSA);
  lsaRow->addWidget(ebLSA, 1);
  lsaRow->addWidget(new QLabel("Size", gbLSA));
  lsaRow->addWidget(ebLSASize);
  root->addWidget(gbLSA);

  auto* middle = new QHBoxLayout;
  auto* gen = new QGroupBox("ECM Generators", this);
  auto* genLayout = new QGridLayout(gen);
  lbMatrixGenerators = new QListWidget(gen);
  lbMatrixGenerators->setObjectName("lbMatrixGenerators");
  lbMatrixGenerators->setEnabled(false);
  BitBtnEdit = speller::NamedButton(gen, "Setup...", "BitBtnEdit", false);
  CBAdjustTrials = new QCheckBox("Adjust Trials Number (try to have exact percentages)", gen);
  CBAdjustTrials->setObjectName("CBAdjustTrials");
  BitBtnGenerate = speller::NamedButton(gen, "Generate", "BitBtnGenerate", false);
  genLayout->addWidget(lbMatrixGenerators, 0, 0, 3, 1);
  genLayout->addWidget(BitBtnEdit, 0, 1);
  genLayout->addWidget(BitBtnGenerate, 1, 1);
  genLayout->addWidget(CBAdjustTrials, 3, 0, 1, 2);
  middle->addWidget(gen, 1);

  auto* side = new QVBoxLayout;
  auto* figures = new QGridLayout;
  Label1 = new QLabel("Mutual Information", this);
  ebMutualInformation = speller::ReadOnlyBox(this, "ebMutualInformation");
  Label2 = new QLabel("Efficiency (ESC)", this);
  ebEfficiency = speller::ReadOnlyBox(this, "ebEfficiency");
  Label2->hide();
  ebEfficiency->hide();
  figures->addWidget(Label1, 0, 0);
  figures->addWidget(ebMutualInformation, 0, 1);
  figures->addWidget(Label2, 1, 0);
  figures->addWidget(ebEfficiency, 1, 1);
  side->addLayout(figures);
  BitBtnModify = speller::NamedButton(this, "ECM Manual Editor...", "BitBtnModify", false);
  BtnView = speller::NamedButton(this, "ECM View/Metrics...", "BtnView", false);
  BitBtnSaveConfusionMat = speller::NamedButton(this, "ECM Save...", "BitBtnSaveConfusionMat", false);
  BtnLoadECM = speller::NamedButton(this, "Load ECM...", "BtnLoadECM");
  for (QPushButton* b : {BitBtnModify, BtnView, BitBtnSaveConfusionMat, BtnLoadECM}) side->addWidget(b);
  side->addStretch(1);
  middle->addLayout(side);
  root->addLayout(middle, 1);

  lblVersion = speller::AddCloseBar(this, root, BitBtn1, "BitBtn1");

  connect(BtnLoadLSA, &QPushButton::clicked, this, [this] { BtnLoadLSAClick(); });
  connect(BtnLoadECM, &QPushButton::clicked, this, [this] { BtnLoadECMClick(); });
  connect(BitBtnEdit, &QPushButton::clicked, this, [this] { BitBtnEditClick(); });
  connect(BitBtnGenerate, &QPushButton::clicked, this, [this] { BitBtnGenerateClick(); });
  connect(BitBtnModify, &QPushButton::clicked, this, [this] { BitBtnModifyClick(); });
  connect(BtnView, &QPushButton::clicked, this, [this] { BtnViewClick(); });
  connect(BitBtnSaveConfusionMat, &QPushButton::clicked, this, [this] { BitBtnSaveConfusionMatClick(); });
  connect(lbMatrixGenerators, &QListWidget::itemClicked, this, [this] { UpdateButtons(); });
  connect(lbMatrixGenerators, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(lbMatrixGenerators, &QListWidget::itemDoubleClicked, this, [this] { BitBtnGenerateClick(); });
  // QLabel has no double-click signal, so the two captions are watched through eventFilter.
  Label1->installEventFilter(this);
  Label2->installEventFilter(this);

  // The signals are connected by now, so selecting the first row already runs UpdateButtons. The
  // buttons it switches must exist before this point.
  CreateGenerators();
  FillGeneratorsList();
  resize(664, 306);
}

TMainFormConfusionMatrix::~TMainFormConfusionMatrix() = default;

void TMainFormConfusionMatrix::showEvent(QShowEvent* event) {
  toolkit::RefreshVersionLabel(lblVersion);
  QDialog::showEvent(event);
}

// A double click on either caption does the same as Setup. Returning true ends the event here;
// other events go on to QDialog.
bool TMainFormConfusionMatrix::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == Label1 || watched == Label2) && event->type() == QEvent::MouseButtonDblClick) {
    BitBtnEditClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TMainFormConfusionMatrix::Warn(const std::string& caption, const std::string& text) {
  toolkit::ShowMessage(this, caption, text, platform::BoxIcon::Warning);
}

// The order here is the order in the list, and the first entry becomes the default selection.
// Names should differ, because GetCurrentGenerator finds a generator by its name.
void TMainFormConfusionMatrix::CreateGenerators() {
  m_generators.push_back(std::make_unique<Vx::ECMGenEqualErrInd>());
  m_generators.push_back(std::make_unique<Vx::ECMGenFirstBestPower>(2));
  m_generators.push_back(std::make_unique<Vx::ECMGenFirstBestPower>(3));
  m_generators.push_back(std::make_unique<Vx::ECMGenFirstBestLinear>());
  m_generators.push_back(std::make_unique<Vx::ECMGenLastBestPower>(2));
  m_generators.push_back(std::make_unique<Vx::ECMGenLastBestPower>(3));
  m_generators.push_back(std::make_unique<Vx::ECMGenLastBestLinear>());
  m_generators.push_back(std::make_unique<Vx::ECMGenIdeal>());
}

void TMainFormConfusionMatrix::FillGeneratorsList() {
  lbMatrixGenerators->clear();
  for (auto& g : m_generators) {
    // The pointer is borrowed, so this loop has to run again after m_alphabet changes and before
    // anything is generated. LoadAlphabet gets here through UpdateLSA.
    g->m_lsa = m_alphabet.get();
    lbMatrixGenerators->addItem(Q(g->m_name));
  }
  // Refilling drops the earlier selection, so loading an alphabet or a matrix returns the list to
  // its first generator.
  if (lbMatrixGenerators->count() > 0) lbMatrixGenerators->setCurrentRow(0);
}

// Maps the selected text back to its generator; null when nothing is selected or no name matches.
// The generator stays owned by m_generators.
Vx::ECMGenBase* TMainFormConfusionMatrix::GetCurrentGenerator() const {
  const QListWidgetItem* item = lbMatrixGenerators->currentItem();
  if (!item) return nullptr;
  const std::string name = item->text().toStdString();
  for (const auto& g : m_generators)
    if (g->m_name == name) return g.get();
  return nullptr;
}

bool TMainFormConfusionMatrix::SelectGenerator(const std::string& name) {
  const auto found = lbMatrixGenerators->findItems(Q(name), Qt::MatchExactly);
  if (found.isEmpty()) return false;
  lbMatrixGenerators->setCurrentItem(found.front());
  // Called directly because currentRowChanged is not emitted when the item was already the current
  // one.
  UpdateButtons();
  return true;
}

// The size box is written only when an alphabet is loaded; the other box gets its text from
// AlphabetLine, which may be passed null here.
void TMainFormConfusionMatrix::UpdateLSA() {
  if (m_alphabet) ebLSASize->setText(QString::number(m_alphabet->size()));
  ebLSA->setText(Q(speller::AlphabetLine(m_alphabet.get())));
  FillGeneratorsList();
}

// Generating and setup need an alphabet and a generator that allows the action, while viewing,
// saving and hand editing depend on the counts alone. A matrix loaded from a file can thus be
// inspected before any alphabet is loaded.
void TMainFormConfusionMatrix::UpdateButtons() {
  const Vx::ECMGenBase* g = GetCurrentGenerator();
  const bool alphabet = m_alphabet != nullptr;
  BitBtnGenerate->setEnabled(alphabet && g && g->CanGenerate());
  BitBtnEdit->setEnabled(alphabet && g && g->CanEdit());
  lbMatrixGenerators->setEnabled(alphabet);
  // A new alphabet of another size leaves a matrix of zeros: nothing to look at,
  // edit or save until a matrix is generated or loaded.
  const bool counts = m_ecm.IsValid() && m_ecm.GetAskedCount() > 0;
  BtnView->setEnabled(counts);
  BitBtnSaveConfusionMat->setEnabled(counts);
  BitBtnModify->setEnabled(counts);
}

// An injected chooser replaces the file dialog and sees neither caption nor filters. False means
// cancelled on both paths.
bool TMainFormConfusionMatrix::ChooseOpen(const char* caption, const QStringList& filters,
                                          std::string& path) {
  return m_open ? m_open(path) : speller::ChooseOpenFile(this, caption, filters, path);
}

void TMainFormConfusionMatrix::BtnLoadLSAClick() {
  std::string path;
  if (ChooseOpen("Load Logical Alphabet",
                 {"Logical Alphabet File (*.abl)", "Alphabet File (*.ab*)", "All Files (*)"}, path))
    LoadAlphabet(path);
}

bool TMainFormConfusionMatrix::LoadAlphabet(const std::string& path) {
  // The file is read into a local pointer first, so a failed load leaves m_alphabet and the matrix
  // untouched.
  std::unique_ptr<Vx::VxLogicalAlphabet> alphabet = Vx::CreateLogicalAlphabetFromFile(path.c_str());
  if (!alphabet) {
    Warn("Load Logical Alphabet", path + " cannot be read as a logical alphabet; the loaded alphabet stays.");
    return false;
  }
  m_alphabet = std::move(alphabet);
  // The matrix takes the new alphabet before UpdateButtons and ShowMutualInformation run, because
  // both read m_ecm.
  m_ecm.SetLSA(m_alphabet.get(), true);
  UpdateLSA();
  UpdateButtons();
  ShowMutualInformation();
  return true;
}

void TMainFormConfusionMatrix::BtnLoadECMClick() {
  std::string path;
  if (ChooseOpen("Load ECM", {"Confusion Matrix (*.cm)", "All Files (*)"}, path)) LoadECM(path);
}

// Only m_ecm is read from the file; m_alphabet keeps its value, so Generate still needs an
// alphabet loaded by LoadAlphabet.
bool TMainFormConfusionMatrix::LoadECM(const std::string& path) {
  if (!m_ecm.Read(path.c_str())) {
    Warn("Load ECM", path + " cannot be read as a confusion matrix; the current matrix stays.");
    return false;
  }
  UpdateLSA();
  UpdateButtons();
  ShowMutualInformation();
  return true;
}

void TMainFormConfusionMatrix::BitBtnEditClick() {
  if (Vx::ECMGenBase* g = GetCurrentGenerator()) g->Edit(this);
}

EasyMat<int> TMainFormConfusionMatrix::GenerateWith(Vx::ECMGenBase& generator) {
  // Counted before the call, so refused attempts and each step of the trial search are included.
  ++m_generations;
  return generator.Generate();
}

// Runs one generation, or a search over trial counts, and puts the result into m_ecm only if it is
// not empty. A double click in the list also arrives here without passing the button, hence the
// checks at the start.
void TMainFormConfusionMatrix::BitBtnGenerateClick() {
  Vx::ECMGenBase* g = GetCurrentGenerator();
  if (!g || !m_alphabet) return;
  using Gen = Vx::ECMGenT;
  EasyMat<int> m;
  // The search is limited to weighted generators with the box ticked and more than 10 trials;
  // otherwise the generator runs once.
  const bool search =
      dynamic_cast<Vx::ECMGenWeighted*>(g) && CBAdjustTrials->isChecked() && Gen::m_trials > 10;
  const int start = Gen::m_trials;
  if (!search) {
    m = GenerateWith(*g);
  } else {
    bool exact = false;
    // Walks down from the set count and stops at the first exact match, so the largest suitable
    // count wins. If each row is to hold 15 % errors, 50 trials would need 7.5 wrong ones and
    // cannot match, while 40 need exactly 6. After a match m_trials keeps the count found.
    for (int n = start; n >= 11 && !exact; --n) {
      Gen::m_trials = n;
      m = GenerateWith(*g);
      // An empty matrix is a refusal, so no further counts are tried. The block below then
      // restores the starting count.
      if (m.empty()) break;
      double wrong = 0, abst = 0;
      Rates(m, wrong, abst);
      // The percentages come from floating-point division, so they are compared within a small
      // tolerance instead of for equality.
      exact = std::fabs(wrong - Gen::m_error_rate) < 1e-9 && std::fabs(abst - Gen::m_indet_rate) < 1e-9;
    }
    if (!exact) {
      // No count gives exact percentages: the starting count and its matrix stay.
      Gen::m_trials = start;
      m = GenerateWith(*g);
      // The warning is only for a matrix that exists; a refusal is reported further down, so the
      // user sees one message.
      if (!m.empty())
        Warn("Generate", "No trial count from " + std::to_string(start) + " down to 11 gives exactly " +
                             std::to_string(static_cast<int>(Gen::m_error_rate)) + " % errors and " +
                             std::to_string(static_cast<int>(Gen::m_indet_rate)) +
                             " % abstentions; the matrix has " + std::to_string(start) +
                             " trials per symbol.");
    }
  }
  if (m.empty()) {
    // A refused setting never reaches the matrix.
    const std::string why = g->GetRefusal();
    Warn("Generate", why.empty() ? g->m_name + " cannot generate a matrix for this alphabet." : why);
    return;
  }
  // The current matrix may have been loaded from a file with other symbols. It takes this alphabet
  // first, so that SetMatrix judges the counts against the right one.
  m_ecm.SetLSA(m_alphabet.get(), true);
  if (!m_ecm.SetMatrix(m)) {
    Warn("Generate", "The generated counts do not fit the alphabet; the matrix is unchanged.");
    return;
  }
  // The name is set only once the counts are accepted, so it tells which generator they came from.
  // Saving builds on this name.
  m_ecm.SetName(g->m_name);
  ShowMutualInformation();
  // A first matrix makes it savable and editable at once.
  UpdateButtons();
}

void TMainFormConfusionMatrix::ShowMutualInformation() {
  using toolkit::NumberFormat;
  // A matrix emptied by an alphabet of another size has no figure to show.
  if (m_ecm.GetAskedCount() <= 0) {
    ebMutualInformation->clear();
    return;
  }
  ebMutualInformation->setText(
      Q(toolkit::FloatToStrF(Vx::GetMutualInformation(m_ecm, 2), NumberFormat::Fixed, 7, 3) + " - " +
        toolkit::FloatToStrF(Vx::GetHMax(m_ecm, 2), NumberFormat::Fixed, 7, 3)));
}

void TMainFormConfusionMatrix::BitBtnModifyClick() {
  // The editor works on m_ecm by reference, and its alphabet may be null when only a matrix was
  // loaded.
  TFormECMManual editor(this, m_ecm, m_alphabet.get());
  editor.exec();
  ShowMutualInformation();
  // Counts typed down to all zeros leave nothing asked, so view, save and edit are switched off
  // again.
  UpdateButtons();
}

void TMainFormConfusionMatrix::BtnViewClick() {
  TFormConfusionMat inspector(this, &m_ecm, -1);
  inspector.exec();
}

// Rates of 5 and 10 give the parts "E05" and "I10". The proposed file name joins alphabet name,
// generator name and "-E05I10".
void TMainFormConfusionMatrix::BitBtnSaveConfusionMatClick() {
  const Vx::ECMGenBase* g = GetCurrentGenerator();
  const std::string e = TwoDigits("E", Vx::ECMGenT::m_error_rate);
  const std::string i = TwoDigits("I", Vx::ECMGenT::m_indet_rate);
  // Without a loaded alphabet the matrix's own one supplies the name, and without that the name
  // part is empty.
  const Vx::VxLogicalAlphabet* lsa = m_alphabet ? m_alphabet.get() : m_ecm.GetLSA();
  const std::string proposed =
      (lsa ? lsa->GetName() : std::string()) + (g ? g->m_name : std::string()) + "-" + e + i;
  m_ecm.SetName(m_ecm.GetName() + "-" + e + "-" + i);
  std::string path;
  if (m_save ? !m_save(proposed, path)
             : !speller::ChooseSaveFile(this, "ECM Save", {"Confusion Matrix (*.cm)", "All Files (*)"}, "cm",
                                        proposed, path))
    return;
  // Only a failed write is reported; a successful one ends silently.
  if (!m_ecm.Write(path.c_str())) Warn("ECM Save", "The matrix could not be written to " + path + ".");
}
