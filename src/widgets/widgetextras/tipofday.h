#pragma once
#include <QString>
#include <memory>
#include <string>

#include "widgets/widgetextras/pdialog.h"

class QCheckBox;
class QLabel;
class UserType;

// The tip of the day: one numbered tip at a time from a tips file (ini form,
// section "Tips", keys "0", "1", ... and "Separator", whose first character
// splits a tip into heading and body; default the section sign). The number of
// the tip to show next ("Pos") and the "Show tips at startup" choice
// ("Startup") are kept in section "TipOfTheDay" of an XML settings store: the
// store the caller passes, or the XML file it names (written at each change).
// Only one tip dialog is open at a time.
class TTipOfTheDayDialog : public PDialog {
 public:
  static constexpr int kTemplateId = 1445;
  static constexpr int kFrame = 101;
  static constexpr int kHeading = 103;
  static constexpr int kBody = 104;
  static constexpr int kNextTip = 112;
  static constexpr int kStartup = 113;
  static constexpr int kClose = 1;
  static constexpr const char* kClassName = "QuorinTipDlg";
  static constexpr int kMaxTip = 549;
  static constexpr size_t kMaxSettingsPath = 259;

  // With a settings file: that XML file holds the state.
  TTipOfTheDayDialog(QWidget* parent, const char* tipsFile, const char* settingsFile);
  // With a store: the caller's store holds the state (and is saved at each change).
  TTipOfTheDayDialog(QWidget* parent, const char* tipsFile, UserType& settings);
  ~TTipOfTheDayDialog() override;

  void SetupWindow() override;
  void GetNextTip();
  void CmStartup();
  static const char* GetWindowClassName() { return kClassName; }

  QString Heading() const;
  QString Body() const;

 private:
  void Build();
  int ReadSetting(const char* key, int fallback) const;
  void WriteSetting(const char* key, int value);

  std::string m_tipsFile;
  std::unique_ptr<UserType> m_ownSettings;
  UserType* m_settings = nullptr;  // not owned when the caller's
  QLabel* m_heading = nullptr;
  QLabel* m_body = nullptr;
  QCheckBox* m_startup = nullptr;
  QChar m_separator = QChar(0xA7);
};

// Shows the tip dialog for the parent, or brings the one that is open to the front.
void ShowTips(QWidget* parent, const char* tipsFile, const char* settingsFile);
void ShowTips(QWidget* parent, const char* tipsFile, UserType& settings);
