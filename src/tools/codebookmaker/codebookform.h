#pragma once
// The encoder workbench: loads a semantic and a logical alphabet into one
// encoder, runs a coding generator on them, shows the code with its lengths,
// efficiency and logical-symbol usage, and saves the encoder (".enc").
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/vxengine/encoder.h"
#include "spellerkit/codinggenerator.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QPieSeries;

namespace codebookmaker {

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // What the buttons do once their file dialog is confirmed.
  void LoadSSA(const std::string& path);
  void LoadLSA(const std::string& path);
  bool SaveEncoder(const std::string& path);

  void BtnLoadSSAClick();
  void BtnLoadLSAClick();
  void lbUndoLSAClick();
  void Button1Click();
  void lbEncodingGeneratorsClick();
  void lbEncodingGeneratorsDblClick();
  void BitBtnEditClick();
  void BitBtnGenerateClick();
  void BitBtnGetMetricsClick();
  void BitBtnSaveClick();

  Vx::TEncoder& Encoder() { return m_encoder; }
  // The generator whose name is the selected list entry, or null.
  Vx::CodingGenerator* GetCurrentGenerator() const;
  Vx::CodingGenerator* FindGenerator(const std::string& name) const;
  // Selects the list entry of that name; false when it is not listed.
  bool SelectGenerator(const std::string& name);

  QLineEdit *ebSSA = nullptr, *ebSSASize = nullptr, *ebLSA = nullptr, *ebLSASize = nullptr;
  QListWidget* lbUndoLSA = nullptr;
  QPushButton* Button1 = nullptr;
  QTableWidget* sgCoding = nullptr;
  QTableWidget* sgLSA = nullptr;
  QListWidget* lbEncodingGenerators = nullptr;
  QPushButton *BtnLoadSSA = nullptr, *BtnLoadLSA = nullptr, *BitBtnGenerate = nullptr, *BitBtnEdit = nullptr,
              *BitBtnSave = nullptr, *BitBtnClose = nullptr;
  QLineEdit *ebMinLength = nullptr, *ebMaxLength = nullptr, *ebMeanLength = nullptr,
            *ebCodeEfficiency = nullptr, *ebEntropy = nullptr;
  QPieSeries* Series1 = nullptr;
  QLabel* lblVersion = nullptr;

 private:
  void UpdateSSA();
  void UpdateLSA();
  // Empties what showed the previous code; the usage grid lists the coding symbols.
  void ClearCode();
  void ListCodingSymbols();
  void CreateGenerators();
  void FillGeneratorsList();
  void UpdateButtons();
  void ShowCoding();
  // kGenerated, kFailed, or kStopped when the user cancelled a search.
  enum { kGenerated = 0, kFailed = 1, kStopped = 2 };
  int RunGenerator(Vx::CodingGenerator& generator);
  void sgCodingSelectCell(int column);

  Vx::TEncoder m_encoder{"Encoder"};
  std::vector<std::unique_ptr<Vx::CodingGenerator>> m_generators;
};

}  // namespace codebookmaker
