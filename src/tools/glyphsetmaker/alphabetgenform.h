#pragma once
// The alphabet maker's window: a new empty logical or semantic alphabet of
// characters or texts, or one loaded from its file, handed to the alphabet
// editor.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

namespace Vx {
class VxAlphabet;
}

class QButtonGroup;
class QLabel;
class QPushButton;
class TFormEditAlphabet;

class TFormAlphabetGen : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAlphabetGen(QWidget* owner = nullptr);
  ~TFormAlphabetGen() override;

  enum AlphabetType { Logical = 0, Semantic = 1 };
  enum SymbolType { Char = 0, String = 1 };

  // Stand-ins for tests: the open dialog (the chosen path; false: cancelled)
  // and the modal showing of the editor.
  using OpenChooser = std::function<bool(std::string& path)>;
  using EditorRunner = std::function<void(TFormEditAlphabet& editor)>;
  void SetOpenChooser(OpenChooser c) { m_chooser = std::move(c); }
  void SetEditorRunner(EditorRunner r) { m_runner = std::move(r); }

  // A new empty alphabet of the kind the two radio groups select.
  std::unique_ptr<Vx::VxAlphabet> CreateAlphabet() const;
  void BitBtn2Click();
  // Reads the alphabet of the chosen file (semantic or logical as selected);
  // a file that cannot be read is reported.
  void BitBtnLoadClick();

  QButtonGroup* rgAlphabetType = nullptr;
  QButtonGroup* rgSymbolType = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtnLoad = nullptr;
  QPushButton* BitBtnOk = nullptr;
  QLabel* lblVersion = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Edit(Vx::VxAlphabet* alphabet);
  OpenChooser m_chooser;
  EditorRunner m_runner;
};
