#pragma once
#include <QImage>
#include <string>

#include "widgets/widgetextras/pdialog.h"

class PModule;

// The workbench's about box: the logo, the version line, the acknowledgements
// of the libraries the suite is built on, where the settings files and data
// folders are, and what the processor is, so that a user reporting a problem
// can copy these lines.
class AboutDlg : public PDialog {
 public:
  static constexpr int kTemplateId = 1426;
  static constexpr int kLogoFrame = 311;
  static constexpr int kVersion = 130;
  static constexpr int kProductText = 111;
  static constexpr int kInfo = 120;
  static constexpr int kClose = 218;
  static constexpr int kLogoSmall = 2881;
  static constexpr int kLogoLarge = 6977;

  // programFile: the file whose version is shown (the running program when null).
  AboutDlg(QWidget* parent, const char* title, PModule* module, const char* programFile = nullptr);
  ~AboutDlg() override;

  void SetupWindow() override;
  const QImage& Logo() const { return m_logo; }

  // "<title>  -  Ver.: a.b.c.d", or the title alone without a version.
  static std::string VersionLine(const std::string& title, const std::string& version);
  // The information text, lines ended by "\r\n".
  static std::string InfoText();
  static std::string ProcessorText();

 private:
  std::string m_title;
  std::string m_programFile;
  QImage m_logo;
};
