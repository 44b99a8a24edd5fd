/*
 * Takes a message from the left box through encoding and simulated spelling to the right boxes,
 * and back again. Encoding writes the error-free codewords to one box, runs the same symbols
 * through the confusion matrix and writes what came out to the other. Decoding and cleaning start
 * from the text of that second box, so they also work on a sequence edited by hand. The encoder
 * and the matrix are members that each load reads into, after which the control object is set
 * again and the buttons are refreshed.
 */
#include "tools/spellerpad/spellerpadform.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "formkit/speller/codingform.h"
#include "spellerkit/codingtexts.h"
#include "spellerkit/confusionmatform.h"
#include "spellerkit/simulation.h"
#include "spellerkit/toolwidgets.h"
#include "toolkit/messages.h"
#include "toolkit/versionlabel.h"

namespace spellerpad {

using speller::Q;

namespace {

// Null entries are skipped, so the text can be shorter than the sequence.
std::string Texts(const Vx::LogicalSequence& seq) {
  std::string out;
  for (const auto* l : seq)
    if (l) out += l->GetText();
  return out;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent) {
  setWindowTitle("Vx++ Toy: SpellerPad");
  resize(900, 620);
  auto* layout = new QVBoxLayout(this);

  speller::EncoderBoxes encoder;
  auto* gbEncoding =
      speller::MakeEncoderGroup(this, "Alphabet Encoding Strategy (Logical -> Semantic)", encoder);
  // These members and the copy in m_encoderBoxes point at the same widgets. The copy is what
  // LoadEncoder hands on to fill all the boxes at once.
  BtnLoadEncoder = encoder.load, BitBtnEncodingView = encoder.view, ebLoadEncodingFile = encoder.file;
  ebLSA = encoder.lsa, ebLSASize = encoder.lsaSize, ebSSA = encoder.ssa, ebSSASize = encoder.ssaSize;
  m_encoderBoxes = encoder;
  layout->addWidget(gbEncoding);

  auto* gbError = new QGroupBox("A priori Logical Alphabet Extended Confusion Matrix", this);
  {
    auto* h = new QHBoxLayout(gbError);
    BtnLoadConfusionMatrix =
        speller::MakeButton(gbError, "BtnLoadConfusionMatrix", "Load Confusion Matrix File....");
    ebLoadConfusionMatrix = speller::ReadOnlyBox(gbError, "ebLoadConfusionMatrix");
    BitBtnConfusionMatView = speller::MakeButton(gbError, "BitBtnConfusionMatView", "View ECM...");
    h->addWidget(BtnLoadConfusionMatrix);
    h->addWidget(ebLoadConfusionMatrix, 1);
    h->addWidget(BitBtnConfusionMatView);
  }
  layout->addWidget(gbError);

  auto* GroupBox1 = new QGroupBox("Simulations Board", this);
  {
    auto* g = new QGridLayout(GroupBox1);
    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setObjectName("Memo1");
    ebDecodedSize = speller::ReadOnlyBox(GroupBox1, "ebDecodedSize", 80);
    reEncodedDirty = speller::MakeSequenceEdit(GroupBox1, "reEncodedDirty", false);
    ebEncodedDirtySize = speller::ReadOnlyBox(GroupBox1, "ebEncodedDirtySize", 80);
    reEncodedClean = speller::MakeSequenceEdit(GroupBox1, "reEncodedClean", true);
    ebEncodedCleanSize = speller::ReadOnlyBox(GroupBox1, "ebEncodedCleanSize", 80);
    BtnEncode = speller::MakeButton(GroupBox1, "BtnEncode", "Encode >>");
    BtnDecode = speller::MakeButton(GroupBox1, "BtnDecode", "<< Decode");
    BtnClean = speller::MakeButton(GroupBox1, "BtnClean", "Clean");
    cbShowConfusionMat = new QCheckBox("Show a posteriori Confusion Matrix", GroupBox1);
    cbShowConfusionMat->setObjectName("cbShowConfusionMat");
    // The label takes the stretch, which pushes the size box to the right edge above its text.
    auto header = [&](const char* text, QLineEdit* size) {
      auto* h = new QHBoxLayout;
      h->addWidget(new QLabel(text, GroupBox1), 1);
      h->addWidget(size);
      return h;
    };
    g->addLayout(header("Semantic Message", ebDecodedSize), 0, 0);
    // The message box spans rows 1 to 3, so it stands beside both sequence boxes (rows 1 and 3)
    // and the heading between them.
    g->addWidget(Memo1, 1, 0, 3, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnEncode);
    buttons->addWidget(BtnDecode);
    buttons->addStretch();
    g->addLayout(buttons, 1, 1, 3, 1);
    g->addLayout(header("Simulated Encoded Logical Symbol Sequence", ebEncodedDirtySize), 0, 2);
    g->addWidget(reEncodedDirty, 1, 2);
    g->addLayout(header("Error Free Simulated Encoded Logical Symbol Sequence", ebEncodedCleanSize), 2, 2);
    g->addWidget(reEncodedClean, 3, 2);
    auto* below = new QHBoxLayout;
    below->addWidget(cbShowConfusionMat);
    below->addStretch();
    below->addWidget(BtnClean);
    g->addLayout(below, 4, 2);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(2, 2);
  }
  layout->addWidget(GroupBox1, 1);

  layout->addLayout(speller::MakeBottomBar(this, BitBtn2, lblVersion));

  connect(BtnLoadEncoder, &QPushButton::clicked, this, [this] {
    // A cancelled dialog loads nothing and leaves the current encoder in place.
    if (std::string path; speller::ChooseEncoderFile(this, path)) LoadEncoder(path);
  });
  connect(BtnLoadConfusionMatrix, &QPushButton::clicked, this, [this] {
    std::string path;
    if (speller::ChooseOpenFile(this, "Load Confusion Matrix File",
                                {"Confusion Matrix File (*.cm)", "All Files (*)"}, path))
      LoadMatrix(path);
  });
  connect(BitBtnEncodingView, &QPushButton::clicked, this, [this] {
    TFormCoding view(this, &m_encoder);
    view.exec();
  });
  connect(BitBtnConfusionMatView, &QPushButton::clicked, this, [this] {
    // The undo index is fetched at each click, so the view follows the encoder loaded at that
    // moment.
    TFormConfusionMat view(this, &m_matrix, m_encoder.GetUndoIndex());
    view.exec();
  });
  // The lambda drops the signal's checked flag and leaves draw at its empty default; a caller can
  // pass its own source of numbers instead.
  connect(BtnEncode, &QPushButton::clicked, this, [this] { BtnEncodeClick(); });
  connect(BtnDecode, &QPushButton::clicked, this, [this] { BtnDecodeClick(); });
  connect(BtnClean, &QPushButton::clicked, this, [this] { BtnCleanClick(); });
  m_control.SetEncoder(&m_encoder);
  m_control.SetConfusionMatrix(&m_matrix);
  // Must come after all widgets are made, because it dereferences them.
  UpdateButtons();
}

TMainForm::~TMainForm() = default;

void TMainForm::UpdateButtons() {
  BitBtnEncodingView->setEnabled(m_encoder.CanEncode());
  // The matrix governs only its own view button. Encoding stays available without a matrix, since
  // the error-free half does not need one.
  BitBtnConfusionMatView->setEnabled(m_matrix.IsValid());
  // Without an encoder there is nothing to type, encode, decode or clean.
  const bool loaded = m_encoder.GetLSA() && m_encoder.GetSSA();
  // The list type is spelled out because the pointers have different classes, from which no common
  // element type could be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{Memo1, reEncodedDirty, BtnEncode, BtnDecode, BtnClean})
    w->setEnabled(loaded);
}

void TMainForm::LoadEncoder(const std::string& path) {
  // Read returns 0 for success here, while the matrix's Read in LoadMatrix returns true for
  // success; the two tests are not interchangeable.
  if (m_encoder.Read(path.c_str()) != 0) {
    speller::WarnUnread(this, "Load Encoding File", path, "an encoder");
    return;
  }
  speller::ShowEncoder(m_encoder, m_encoderBoxes);
  m_control.SetEncoder(&m_encoder);
  UpdateButtons();
}

void TMainForm::LoadMatrix(const std::string& path) {
  if (!m_matrix.Read(path.c_str())) {
    speller::WarnUnread(this, "Load Confusion Matrix File", path, "a confusion matrix");
    return;
  }
  ebLoadConfusionMatrix->setText(Q(m_matrix.GetName()));
  m_control.SetConfusionMatrix(&m_matrix);
  UpdateButtons();
}

// Works in two stages: the error-free codewords and both sizes are shown first, then the
// simulation runs if a fitting matrix is loaded. Leaving early between the stages therefore keeps
// the error-free result on screen.
void TMainForm::BtnEncodeClick(const Vx::LongDraw& draw) {
  reEncodedDirty->clear();
  reEncodedClean->clear();
  const Vx::VxSemanticAlphabet* ssa = m_encoder.GetSSA();
  if (!ssa) return;
  Vx::LogicalList sequence;
  long long clean = 0, message = 0;
  // Splitting by line gives each message line its own line of codewords and keeps line breaks out
  // of the message size: "ab", a break and "c" count as 3.
  const QStringList lines = Memo1->toPlainText().split('\n');
  for (const QString& qline : lines) {
    const std::string line = qline.toStdString();
    std::string out;
    for (char ch : line) {
      // A character without a semantic symbol adds no codeword, but it still gets its space and
      // counts in the message size. With "?" unknown, "a?b" gives two codewords with two spaces
      // between them and a size of 3.
      if (const Vx::VxSymbol* s = ssa->FindSymbol(std::string(1, ch), true)) {
        const Vx::LogicalSequence word = m_encoder.EncodeOne(s, false);
        out += speller::CodewordText(word);
        // The sequence runs on across words and lines without gaps; the spaces exist only in the
        // displayed text. That is why the clean size adds up codeword lengths instead of measuring
        // the text.
        sequence.insert(sequence.end(), word.begin(), word.end());
        clean += static_cast<long long>(word.size());
      }
      out += ' ';
    }
    reEncodedClean->append(Q(out));
    message += qline.size();
  }
  ebEncodedCleanSize->setText(QString::number(clean));
  ebDecodedSize->setText(QString::number(message));
  // Without a matrix there is nothing to simulate, so only the error-free half is shown.
  if (m_matrix.GetRowCount() == 0) return;
  // The answer is the reason for the misfit as text, and an empty text means that the pair fits.
  // The test has to precede the simulation, which uses both.
  if (const std::string unfit = Vx::UnfitPair(m_encoder, m_matrix); !unfit.empty()) {
    toolkit::ShowMessage(
        this, "Encode >>",
        "The encoder and the matrix do not fit: " + unfit +
            ". The encoder must have as many logical symbols as the matrix; nothing was simulated.",
        platform::BoxIcon::Warning);
    ebEncodedDirtySize->clear();
    return;
  }
  Vx::ConfusionMatrix posterior;
  // The simulation rewrites the sequence in place, so from here on it holds the typed symbols, not
  // the intended ones. Anything that needs the intended symbols must be taken before this call.
  const int typed = Vx::SimulateClassification(m_encoder, sequence, m_matrix, posterior, draw);
  std::string text;
  for (const auto* l : sequence)
    if (l) text += l->GetText();
  reEncodedDirty->append(Q(text));
  ebEncodedDirtySize->setText(QString::number(typed));
  if (cbShowConfusionMat->isChecked()) {
    // The view gets a pointer to a local matrix. This works because exec returns only when the
    // dialog is closed, before the matrix goes out of scope.
    TFormConfusionMat view(this, &posterior, m_encoder.GetUndoIndex());
    view.exec();
  }
}

// Reads the box one character at a time and keeps order and repeats. Characters that the logical
// alphabet does not know are dropped, and without an alphabet the result is empty. A symbol can be
// recognised here only if a single character finds it.
Vx::LogicalSequence TMainForm::TypedSequence() const {
  Vx::LogicalSequence out;
  const Vx::VxLogicalAlphabet* lsa = m_encoder.GetLSA();
  if (!lsa) return out;
  for (QChar ch : reEncodedDirty->toPlainText()) {
    const std::string text = QString(ch).toStdString();
    if (const Vx::VxSymbol* s = lsa->FindSymbol(text, true))
      out.push_back(static_cast<const Vx::VxLogicalSymbol*>(s));
  }
  return out;
}

void TMainForm::BtnDecodeClick() {
  const Vx::LogicalSequence typed = TypedSequence();
  std::vector<const Vx::VxSemanticSymbol*> message;
  m_encoder.Decode(typed.begin(), typed.end(), message);
  std::string text;
  for (const auto* s : message)
    if (s) text += s->GetText();
  // Replaces whatever message was in the box, so encoding again starts from the decoded text.
  Memo1->setPlainText(Q(text));
  // The size box counts the message shown, as after encoding.
  ebDecodedSize->setText(QString::number(Memo1->toPlainText().size()));
}

void TMainForm::BtnCleanClick() {
  const Vx::LogicalSequence typed = TypedSequence();
  // The result goes to the box that encoding fills with error-free codewords and overwrites them.
  // The typed sequence stays untouched, so it can still be decoded or cleaned again.
  reEncodedClean->setPlainText(Q(Texts(m_encoder.CleanSequence(typed.begin(), typed.end(), true))));
}

void TMainForm::OpenFiles(std::vector<std::string> const& files) {
  // The first path is the encoder and the second the matrix; further paths are ignored. Each load
  // warns about its own failure, so an unreadable encoder does not stop the matrix from being
  // loaded.
  if (!files.empty()) LoadEncoder(files[0]);
  if (files.size() > 1) LoadMatrix(files[1]);
}

}  // namespace spellerpad
