/*
 * Builds the dialog that makes or loads an alphabet and passes it on to the alphabet editor. The
 * radio groups supply the choices: creating reads both of them, while loading reads the alphabet
 * type alone. Both button handlers own the alphabet in a local unique_ptr and lend it to Edit as a
 * raw pointer. The alphabet therefore lives just as long as the handler that opened the editor.
 */
#include "tools/glyphsetmaker/alphabetgenform.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/vxengine/alphabet.h"
#include "toolkit/messages.h"
#include "toolkit/versionlabel.h"
#include "spellerkit/alphabeteditform.h"
#include "spellerkit/toolwidgets.h"

namespace {

// Button ids follow the order of the captions, 0 for the first and 1 for the second. They have to
// match the AlphabetType and SymbolType values, because the handlers compare checkedId() with
// those enums.
QButtonGroup* Radios(QWidget* parent, QBoxLayout* layout, const char* title, const char* name,
                     const char* first, const char* second, int checked) {
  auto* box = new QGroupBox(title, parent);
  auto* v = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  group->setObjectName(name);
  int id = 0;
  for (const char* item : {first, second}) {
    auto* r = new QRadioButton(item, box);
    group->addButton(r, id);
    // The id is raised only after the comparison, so checked = 1 selects the second button.
    r->setChecked(id++ == checked);
    v->addWidget(r);
  }
  layout->addWidget(box);
  return group;
}

// T is the value type of one symbol. The special value matters to the logical alphabet alone; the
// semantic branch ignores it.
template <class T>
std::unique_ptr<Vx::VxAlphabet> NewAlphabet(bool semantic, const T& special) {
  if (semantic)
    return std::make_unique<Vx::VxSemanticAlphabet>("Semantic", new Vx::TSemanticSymbolCreator<T>());
  return std::make_unique<Vx::VxLogicalAlphabet>("Logical", new Vx::TLogicalSymbol<T>(special),
                                                 new Vx::TLogicalSymbolCreator<T>());
}

}  // namespace

TFormAlphabetGen::TFormAlphabetGen(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Glyph Set Maker");
  auto* root = new QVBoxLayout(this);
  auto* groups = new QHBoxLayout;
  // One button of each group starts checked, so checkedId() has a valid answer before the user
  // touches anything.
  rgAlphabetType = Radios(this, groups, "Alphabet Type", "rgAlphabetType", "Logical", "Semantic", Semantic);
  rgSymbolType = Radios(this, groups, "Symbol Type", "rgSymbolType", "Char", "String", String);
  root->addLayout(groups);
  auto* buttons = new QHBoxLayout;
  BitBtn2 = new QPushButton("Create", this);
  BitBtn2->setObjectName("BitBtn2");
  BitBtnLoad = new QPushButton("Load...", this);
  BitBtnLoad->setObjectName("BitBtnLoad");
  BitBtnOk = new QPushButton("Close", this);
  BitBtnOk->setObjectName("BitBtnOk");
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtnLoad);
  buttons->addStretch(1);
  buttons->addWidget(BitBtnOk);
  root->addLayout(buttons);
  lblVersion = toolkit::MakeVersionLabel(this);
  root->addWidget(lblVersion);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtnLoad, &QPushButton::clicked, this, [this] { BitBtnLoadClick(); });
  connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
  setFixedSize(sizeHint().expandedTo(QSize(320, 150)));
}

TFormAlphabetGen::~TFormAlphabetGen() = default;

void TFormAlphabetGen::showEvent(QShowEvent* event) {
  toolkit::RefreshVersionLabel(lblVersion);
  QDialog::showEvent(event);
}

std::unique_ptr<Vx::VxAlphabet> TFormAlphabetGen::CreateAlphabet() const {
  const bool semantic = rgAlphabetType->checkedId() == Semantic;
  if (rgSymbolType->checkedId() == Char) return NewAlphabet<char>(semantic, '?');
  return NewAlphabet<std::string>(semantic, std::string("?"));
}

// A runner set through SetEditorRunner takes the place of the modal loop. It must not keep the
// reference, since the editor is destroyed when this method returns.
void TFormAlphabetGen::Edit(Vx::VxAlphabet* alphabet) {
  TFormEditAlphabet editor(this, alphabet);
  if (m_runner)
    m_runner(editor);
  else
    editor.exec();
}

void TFormAlphabetGen::BitBtn2Click() {
  std::unique_ptr<Vx::VxAlphabet> alphabet = CreateAlphabet();
  Edit(alphabet.get());
}

void TFormAlphabetGen::BitBtnLoadClick() {
  const bool semantic = rgAlphabetType->checkedId() == Semantic;
  std::string path;
  // The condition is true when the choice was cancelled, whichever chooser ran. An injected
  // chooser gets no filters, just the path to fill.
  if (m_chooser
          ? !m_chooser(path)
          : !speller::ChooseOpenFile(
                this, "Load...",
                semantic
                    ? QStringList{"Semantic Alphabet File (*.abs)", "Alphabet File (*.ab*)", "All Files (*)"}
                    : QStringList{"Logical Alphabet File (*.abl)", "Alphabet File (*.ab*)", "All Files (*)"},
                path))
    return;
  std::unique_ptr<Vx::VxAlphabet> alphabet;
  // The file is read by the selected alphabet type, whatever the symbol type group shows.
  if (semantic)
    alphabet = Vx::CreateSemanticAlphabetFromFile(path.c_str());
  else
    alphabet = Vx::CreateLogicalAlphabetFromFile(path.c_str());
  // A null result means the file did not load, so the editor is not opened.
  if (!alphabet) {
    toolkit::ShowMessage(this, "Load...",
                         path + " cannot be read as a " + (semantic ? "semantic" : "logical") + " alphabet.",
                         platform::BoxIcon::Warning);
    return;
  }
  Edit(alphabet.get());
}
