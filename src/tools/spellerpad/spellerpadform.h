#pragma once
// SpellerPad: a message typed by hand is encoded with one encoder, spelled
// through one confusion matrix by the simulated user, and the typed sequence
// decoded or cleaned again.
#include <QWidget>
#include <string>
#include <vector>

#include "platform/vxengine/confusionmatrix.h"
#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/encoder.h"
#include "spellerkit/simulation.h"
#include "spellerkit/toolwidgets.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace spellerpad {

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The encoder and the confusion matrix named on the command line (the matrix may be left out), each
  // loaded as its Load button loads the file chosen in its dialog.
  void OpenFiles(std::vector<std::string> const& files);

  void LoadEncoder(const std::string& path);
  void LoadMatrix(const std::string& path);
  void BtnEncodeClick(const Vx::LongDraw& draw = {});
  void BtnDecodeClick();
  void BtnCleanClick();
  void UpdateButtons();

  QLineEdit *ebLoadEncodingFile = nullptr, *ebLSA = nullptr, *ebLSASize = nullptr, *ebSSA = nullptr,
            *ebSSASize = nullptr, *ebLoadConfusionMatrix = nullptr, *ebDecodedSize = nullptr,
            *ebEncodedDirtySize = nullptr, *ebEncodedCleanSize = nullptr;
  QPushButton *BtnLoadEncoder = nullptr, *BitBtnEncodingView = nullptr, *BtnLoadConfusionMatrix = nullptr,
              *BitBtnConfusionMatView = nullptr, *BtnEncode = nullptr, *BtnDecode = nullptr,
              *BtnClean = nullptr, *BitBtn2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QTextEdit *reEncodedDirty = nullptr, *reEncodedClean = nullptr;
  QCheckBox* cbShowConfusionMat = nullptr;
  QLabel* lblVersion = nullptr;

 private:
  Vx::LogicalSequence TypedSequence() const;

  speller::EncoderBoxes m_encoderBoxes;
  Vx::TEncoder m_encoder{"Encoder"};
  Vx::ConfusionMatrix m_matrix;
  Vx::VxControlInterface m_control;
};

}  // namespace spellerpad
