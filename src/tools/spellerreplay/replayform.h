#pragma once
// SpellerReplay's window: the encoders and matrices of the working folder,
// the input text and the replay settings; "Simulate!" writes the report.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/corrector.h"
#include "spellerkit/folderscan.h"
#include "spellerkit/toolwidgets.h"
#include "tools/spellerreplay/replay.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace spellerreplay {

class TMainForm : public speller::ToolForm {
  Q_OBJECT
 public:
  // folder: where the encoder and matrix files are (the shared "Rodi" folder when empty).
  explicit TMainForm(QWidget* parent = nullptr, std::string folder = {});
  ~TMainForm() override;

  // The first activation lists the folder's files; later ones change nothing.
  void FormActivate() override;
  void SetInputFile(const std::string& path);
  void cbGenerateSequenceClick();
  void rgErrorCorrectionClick();
  void BitBtnSimulateClick();
  void BitBtnEncodingViewClick();
  void BitBtnConfusionMatViewClick();
  // The report name proposed for the input text and the first selected matrix.
  std::string ProposedReportName() const;
  // Runs the replay into the report file; false (and a message) when it cannot be written.
  bool Simulate(const std::string& reportPath, const Vx::LongDraw& draw = {});
  ReplaySettings Settings() const;
  void UpdateButtons();

  QTreeWidget* lvEncoders = nullptr;
  QTreeWidget* lvConfusionMat = nullptr;
  QPushButton *BitBtnEncodingView = nullptr, *BitBtnConfusionMatView = nullptr, *BtnLoadInputFile = nullptr,
              *BitBtnSimulate = nullptr, *BitBtn2 = nullptr;
  QLineEdit* ebLoadInputFile = nullptr;
  QCheckBox *cbAllFile = nullptr, *cbGenerateSequence = nullptr, *cbSaveInputSeq = nullptr,
            *cbSaveOutputSeq = nullptr, *cbPreMetrics = nullptr, *cbPostMetrics = nullptr,
            *cbShowConfusionMat = nullptr;
  QSpinBox *udSequenceLength = nullptr, *udIterations = nullptr;
  QButtonGroup* rgErrorCorrection = nullptr;
  QLabel* lblVersion = nullptr;
  // What the report's "PreESC" and "PostESC" count: the names stay, since
  // other programs read the report, but other tools' "ESC" counts per
  // semantic symbol.
  QLabel* lblESC = nullptr;

 private:
  std::vector<const Vx::TEncoder*> SelectedEncoders() const;
  std::vector<const Vx::ConfusionMatrix*> SelectedMatrices() const;

  std::string m_folder;
  std::string m_inputFile;
  std::vector<speller::Loaded<Vx::TEncoder>> m_encoders;
  std::vector<speller::Loaded<Vx::ConfusionMatrix>> m_matrices;
  Vx::VxControlInterface m_control;
  std::unique_ptr<Vx::ErrorCorrector> m_corrector;
};

}  // namespace spellerreplay
