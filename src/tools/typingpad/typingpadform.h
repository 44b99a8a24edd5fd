#pragma once
// TypingPad: the person at the keyboard stands in for the classifier. Each
// key typed into the typing field that names a logical symbol (or the
// abstention) is fed to the speller control loop, and the window shows the
// message, the cleaned logical sequence and what each next symbol leads to.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/vxengine/confusionmatrix.h"
#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/corrector.h"
#include "platform/vxengine/encoder.h"
#include "spellerkit/toolwidgets.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace typingpad {

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The encoder named on the command line, loaded as the Load button loads the file chosen in its dialog.
  void OpenFiles(std::vector<std::string> const& files);

  void LoadEncoder(const std::string& path);
  // One typed character: false when it names no symbol (the key is swallowed).
  bool reEncodedDirtyKeyPress(const QString& text);

  QLineEdit *ebLoadEncodingFile = nullptr, *ebLSA = nullptr, *ebLSASize = nullptr, *ebSSA = nullptr,
            *ebSSASize = nullptr;
  QPushButton *BtnLoadEncoder = nullptr, *BitBtnEncodingView = nullptr, *BitBtn2 = nullptr;
  QTextEdit *reEncodedDirty = nullptr, *reEncodedClean = nullptr;
  QPlainTextEdit *MemoSemantic = nullptr, *Memo2 = nullptr;
  QLabel* lblVersion = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  speller::EncoderBoxes m_encoderBoxes;
  Vx::TEncoder m_encoder{"Encoder"};
  Vx::ConfusionMatrix m_matrix;
  Vx::VxControlInterface m_control;
  std::unique_ptr<Vx::StandardCorrector> m_corrector;
};

}  // namespace typingpad
