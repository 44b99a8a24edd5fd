#include "tools/typingpad/typingpadform.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "formkit/speller/codingform.h"
#include "toolkit/versionlabel.h"
#include "spellerkit/codingtexts.h"
#include "spellerkit/toolwidgets.h"

namespace typingpad {

using speller::Q;

namespace {}  // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent) {
  setWindowTitle("Vx++ Toy: TypingPad");
  resize(860, 640);
  auto* layout = new QVBoxLayout(this);
  speller::EncoderBoxes encoder;
  auto* gbEncoding =
      speller::MakeEncoderGroup(this, "Alphabet Encoding Strategy (Logical -:- Semantic)", encoder);
  BtnLoadEncoder = encoder.load, BitBtnEncodingView = encoder.view, ebLoadEncodingFile = encoder.file;
  ebLSA = encoder.lsa, ebLSASize = encoder.lsaSize, ebSSA = encoder.ssa, ebSSASize = encoder.ssaSize;
  m_encoderBoxes = encoder;
  layout->addWidget(gbEncoding);

  auto* GroupBox1 = new QGroupBox("Simulations Board", this);
  {
    auto* g = new QGridLayout(GroupBox1);
    reEncodedDirty = speller::MakeSequenceEdit(GroupBox1, "reEncodedDirty", false);
    reEncodedClean = speller::MakeSequenceEdit(GroupBox1, "reEncodedClean", true);
    MemoSemantic = new QPlainTextEdit(GroupBox1);
    MemoSemantic->setObjectName("MemoSemantic");
    MemoSemantic->setReadOnly(true);
    Memo2 = new QPlainTextEdit(GroupBox1);
    Memo2->setObjectName("Memo2");
    Memo2->setReadOnly(true);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    g->addWidget(new QLabel("Simulated Logical Symbol Sequence", GroupBox1), 0, 0);
    g->addWidget(reEncodedDirty, 1, 0);
    g->addWidget(new QLabel("Error Free Simulated Logical Symbol Sequence", GroupBox1), 2, 0);
    g->addWidget(reEncodedClean, 3, 0);
    g->addWidget(new QLabel("Semantic Message", GroupBox1), 0, 1);
    g->addWidget(MemoSemantic, 1, 1);
    g->addWidget(Memo2, 2, 1, 2, 1);
  }
  layout->addWidget(GroupBox1, 1);

  layout->addLayout(speller::MakeBottomBar(this, BitBtn2, lblVersion));

  reEncodedDirty->installEventFilter(this);
  connect(BtnLoadEncoder, &QPushButton::clicked, this, [this] {
    if (std::string path; speller::ChooseEncoderFile(this, path)) LoadEncoder(path);
  });
  connect(BitBtnEncodingView, &QPushButton::clicked, this, [this] {
    TFormCoding view(this, &m_encoder);
    view.exec();
  });
  BitBtnEncodingView->setEnabled(false);
  // Nothing can be typed before an encoder says what the keys mean.
  reEncodedDirty->setEnabled(false);
}

TMainForm::~TMainForm() { m_control.SetErrorCorrector(nullptr); }

void TMainForm::LoadEncoder(const std::string& path) {
  if (m_encoder.Read(path.c_str()) != 0) {
    speller::WarnUnread(this, "Load Encoding File", path, "an encoder");
    return;
  }
  speller::ShowEncoder(m_encoder, m_encoderBoxes);
  m_control.SetEncoder(&m_encoder);
  auto corrector = std::make_unique<Vx::StandardCorrector>();
  m_control.SetErrorCorrector(corrector.get());
  m_corrector = std::move(corrector);
  BitBtnEncodingView->setEnabled(m_encoder.CanEncode());
  reEncodedDirty->setEnabled(m_encoder.GetLSA() != nullptr);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == reEncodedDirty && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Backspace and keys without a character (arrows, shifts) go to the edit untold.
    if (key->key() == Qt::Key_Backspace || text.isEmpty() || !text.at(0).isPrint()) return false;
    return !reEncodedDirtyKeyPress(text);
  }
  return QWidget::eventFilter(watched, event);
}

bool TMainForm::reEncodedDirtyKeyPress(const QString& text) {
  const Vx::VxLogicalAlphabet* lsa = m_encoder.GetLSA();
  if (!lsa || text.size() != 1) return false;
  const std::string key = text.toStdString();
  const Vx::VxLogicalSymbol* abstention = m_encoder.GetAbstentionSymbol();
  const auto* symbol = static_cast<const Vx::VxLogicalSymbol*>(lsa->FindSymbol(key, true));
  if (!symbol && abstention && abstention->GetText() == key) symbol = abstention;
  if (!symbol) return false;

  std::vector<const Vx::VxSemanticSymbol*> emitted;
  const int r = m_control.OnClassified(symbol, emitted);
  if (r == 1 || r == 2) {
    std::string message;
    for (const auto* s : m_control.GetSS_SeqOut()) message += s->GetText();
    MemoSemantic->setPlainText(Q(message));
  } else if (r == 0) {
    std::string added;
    for (const auto* s : emitted) added += s->GetText();
    MemoSemantic->moveCursor(QTextCursor::End);
    MemoSemantic->insertPlainText(Q(added));
  }
  if (symbol != abstention) {
    QStringList lines;
    for (const auto& [logical, semantic] : m_control.GetLStoSSMap()) {
      std::string line = logical->GetText() + " : ";
      for (const auto* s : semantic) line += s->GetText() + " ";
      lines << Q(line);
    }
    Memo2->setPlainText(lines.join('\n'));
    std::string clean;
    for (const auto* l : m_control.GetCleanedLS_SeqIn(false))
      clean += !l || l == m_encoder.GetEOSS() ? std::string("~") : l->GetText();
    reEncodedClean->setPlainText(Q(clean));
  }
  return true;
}

void TMainForm::OpenFiles(std::vector<std::string> const& files) {
  if (!files.empty()) LoadEncoder(files.front());
}

}  // namespace typingpad
