#pragma once
// The model confusion-matrix generator: a logical alphabet is loaded, one of
// the generators picked and set up, its matrix generated (optionally at a
// trial count that gives exact percentages), edited by hand, inspected and
// saved as ".cm".
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vxengine/confusionmatrix.h"

namespace Vx {
class ECMGenBase;
}

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TMainFormConfusionMatrix : public QDialog {
  Q_OBJECT
 public:
  explicit TMainFormConfusionMatrix(QWidget* owner = nullptr);
  ~TMainFormConfusionMatrix() override;

  // Stand-ins for tests: the open dialogs (the chosen path) and the save
  // dialog (the proposed name in, the chosen path out); false: cancelled.
  using OpenChooser = std::function<bool(std::string& path)>;
  using SaveChooser = std::function<bool(const std::string& proposed, std::string& path)>;
  void SetOpenChooser(OpenChooser c) { m_open = std::move(c); }
  void SetSaveChooser(SaveChooser c) { m_save = std::move(c); }

  void BtnLoadLSAClick();
  void BtnLoadECMClick();
  // The alphabet of the file replaces the loaded one; a file that cannot be
  // read is reported and the loaded alphabet stays.
  bool LoadAlphabet(const std::string& path);
  // The matrix of the file replaces the current one; likewise reported.
  bool LoadECM(const std::string& path);
  void BitBtnEditClick();
  void BitBtnGenerateClick();
  void BitBtnModifyClick();
  void BtnViewClick();
  void BitBtnSaveConfusionMatClick();
  void UpdateLSA();
  void UpdateButtons();
  Vx::ECMGenBase* GetCurrentGenerator() const;
  // Selects the generator of that name; false when there is none.
  bool SelectGenerator(const std::string& name);

  const Vx::ConfusionMatrix& GetECM() const { return m_ecm; }
  const Vx::VxLogicalAlphabet* GetAlphabet() const { return m_alphabet.get(); }
  // How many matrices the generators have made so far.
  int GenerationCount() const { return m_generations; }

  QLineEdit* ebLSA = nullptr;
  QLineEdit* ebLSASize = nullptr;
  QPushButton* BtnLoadLSA = nullptr;
  QPushButton* BitBtnEdit = nullptr;
  QCheckBox* CBAdjustTrials = nullptr;
  QListWidget* lbMatrixGenerators = nullptr;
  QPushButton* BitBtnGenerate = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* ebMutualInformation = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* ebEfficiency = nullptr;
  QPushButton* BitBtnModify = nullptr;
  QPushButton* BtnView = nullptr;
  QPushButton* BitBtnSaveConfusionMat = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BtnLoadECM = nullptr;
  QLabel* lblVersion = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateGenerators();
  void FillGeneratorsList();
  void ShowMutualInformation();
  bool ChooseOpen(const char* caption, const QStringList& filters, std::string& path);
  // Generates once at the current trial count; an empty matrix when refused.
  EasyMat<int> GenerateWith(Vx::ECMGenBase& generator);
  void Warn(const std::string& caption, const std::string& text);

  Vx::ConfusionMatrix m_ecm;
  std::unique_ptr<Vx::VxLogicalAlphabet> m_alphabet;
  std::vector<std::unique_ptr<Vx::ECMGenBase>> m_generators;
  OpenChooser m_open;
  SaveChooser m_save;
  int m_generations = 0;
};
