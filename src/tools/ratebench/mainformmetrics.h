#pragma once
// The confusion-matrix bench: several ".cm" files, two-column asked/classified
// lists, count matrices or decision logs are read into matrices; each gets a
// chi-square test against chance marked green, yellow or red at a p threshold,
// and the matrices of one kind are summed into the matrix shown with its
// logical and semantic alphabets, to be inspected, saved or edited.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vxengine/confusionmatrix.h"
#include "tools/ratebench/resultfiles.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QLabel;

class TFormMetrics : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMetrics(QWidget* owner = nullptr);
  ~TFormMetrics() override;

  // Reader by the open dialog's name filter.
  enum Reader { ReaderCM = 1, ReaderSeq = 2, ReaderMat = 3, ReaderKestrin = 4 };

  // Stand-ins for tests: the open dialog (files and the chosen filter's
  // position, from 1), the save dialog and the decision-rule dialog.
  using FilesChooser = std::function<bool(std::vector<std::string>& paths, int& filterIndex)>;
  using SaveChooser = std::function<bool(std::string& path)>;
  void SetFilesChooser(FilesChooser c) { m_open = std::move(c); }
  void SetSaveChooser(SaveChooser c) { m_save = std::move(c); }
  void SetRulePicker(ratebench::RulePicker p) { m_pick = std::move(p); }

  void BtnLoadECMClick();
  // Reads every file with the reader; a file that cannot be read stops the
  // load with a message naming it, and what was shown stays. Returns the
  // first reader's failure code, or 0.
  int LoadFiles(const std::vector<std::string>& paths, int filterIndex);
  // The chi-square list again at the threshold now typed.
  void leThresholdChange();
  // Return in the threshold box, or leaving it: a text that is not a number is
  // refused in words (the list keeps the last threshold that was one).
  void leThresholdEntered();
  void BitBtnSaveConfusionMatClick();
  // The chi-square list as text: captions and cells by TAB, rows by CR LF.
  std::string ListText() const;
  void Button1Click();

  const Vx::ConfusionMatrix& GetECM() const { return m_ecm; }
  const Vx::VxLogicalAlphabet* GetLSA() const { return m_lsa.get(); }
  const Vx::VxSemanticAlphabet* GetSSA() const { return m_ssa.get(); }

  QPushButton* BtnLoadECM = nullptr;
  QTableWidget* sgECM = nullptr;
  QTreeWidget* lvChiSquared = nullptr;  // the icon's number in the first cell's user data
  QLineEdit* leThreshold = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* BtnView = nullptr;
  QPushButton* BitBtnSaveConfusionMat = nullptr;
  QLineEdit *ebLSA = nullptr, *ebLSASize = nullptr, *ebSSA = nullptr, *ebSSASize = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QLabel* lblVersion = nullptr;
  QPushButton* BitBtn1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Loaded {
    std::string name;
    Vx::ConfusionMatrix ecm;
  };
  int ReadOne(const std::string& path, int filterIndex, ratebench::KestrinChoice& choice,
              Vx::ConfusionMatrix& out, std::string& why);
  QString m_checkedThreshold = "0.05";  // the threshold text last checked
  // The typed threshold when it is a p-value strictly between 0 and 1;
  // otherwise false and why, in words.
  bool Threshold(double& t, std::string* why = nullptr) const;
  void FillChiSquareList(double threshold);
  void UpdateECM();
  void UpdateLSA();
  void UpdateSSA();
  void EditAlphabet(Vx::VxAlphabet* alphabet);

  std::unique_ptr<Vx::VxLogicalAlphabet> m_lsa;
  std::unique_ptr<Vx::VxSemanticAlphabet> m_ssa;
  Vx::ConfusionMatrix m_ecm;
  std::vector<Loaded> m_loaded;  // the files of the last load
  FilesChooser m_open;
  SaveChooser m_save;
  ratebench::RulePicker m_pick;
};
