/*
 * The dialog reads one tip at a time from the tips file and keeps its position in a settings store
 * that it either owns or borrows. Both constructors end in the same widget set-up; SetupWindow
 * then loads the startup choice and separator before it shows the first tip, because splitting a
 * tip needs the separator. Later tips and the check box go through the same two setting helpers.
 * The free functions at the end reuse a dialog that is already open before they make another.
 */
#include "widgets/widgetextras/tipofday.h"

#include <strings.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cstring>

#include "platform/os/inifile.h"
#include "syscore/user.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

const char kSettingsSection[] = "TipOfTheDay";
const char kTipsSection[] = "Tips";
// Where the separator is looked for: the heading is shorter than this.
constexpr int kSeparatorReach = 50;

// A store on the XML file at the path: folder and name without ".xml".
std::unique_ptr<UserType> StoreOn(const char* path) {
  std::string file = path ? path : "";
  if (file.empty() || file.size() > TTipOfTheDayDialog::kMaxSettingsPath) return nullptr;
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  // The ending is matched in either case: "/a/b/tips.XML" gives folder "/a/b/" and name "tips". A
  // file called just ".xml" keeps its name, so the name is never empty through this cut.
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".xml") == 0)
    name.resize(name.size() - 4);
  auto store = std::make_unique<UserType>(folder.c_str(), "", 0);
  store->SetCFG(folder.c_str(), name.c_str(), 0);
  return store;
}

// The object name set in Build picks the candidate, and the cast confirms its type before it is
// used.
TTipOfTheDayDialog* OpenTipDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(TTipOfTheDayDialog::kClassName))
      if (auto* dialog = dynamic_cast<TTipOfTheDayDialog*>(w)) return dialog;
  return nullptr;
}

}  // namespace

TTipOfTheDayDialog::TTipOfTheDayDialog(QWidget* parent, const char* tipsFile, const char* settingsFile)
    : PDialog(parent, kTemplateId, WidgetExtrasModule()), m_tipsFile(tipsFile ? tipsFile : "") {
  m_ownSettings = StoreOn(settingsFile);
  m_settings = m_ownSettings.get();
  Build();
}

// The caller's store is kept by address, so it must outlive this modeless dialog.
TTipOfTheDayDialog::TTipOfTheDayDialog(QWidget* parent, const char* tipsFile, UserType& settings)
    : PDialog(parent, kTemplateId, WidgetExtrasModule()),
      m_tipsFile(tipsFile ? tipsFile : ""),
      m_settings(&settings) {
  Build();
}

TTipOfTheDayDialog::~TTipOfTheDayDialog() = default;

void TTipOfTheDayDialog::Build() {
  setObjectName(QString::fromLatin1(kClassName));
  setWindowTitle(QStringLiteral("Tip of the day"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* frame = new QFrame(this);
  widgetextras::SetItemId(frame, kFrame);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Without the automatic fill the frame would not paint the white of its palette.
  frame->setAutoFillBackground(true);
  QPalette white = frame->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  frame->setPalette(white);
  auto* inner = new QHBoxLayout(frame);
  auto* icon = new QLabel(frame);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  inner->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  m_heading = new QLabel(frame);
  widgetextras::SetItemId(m_heading, kHeading);
  QFont bold(QStringLiteral("Arial"));
  bold.setPixelSize(16);
  bold.setBold(true);
  m_heading->setFont(bold);
  QPalette blue = m_heading->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  m_heading->setPalette(blue);
  // Plain text keeps Qt from reading markup characters in a tip as formatting.
  m_heading->setTextFormat(Qt::PlainText);
  m_body = new QLabel(frame);
  widgetextras::SetItemId(m_body, kBody);
  m_body->setWordWrap(true);
  m_body->setTextFormat(Qt::PlainText);
  m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_body->setMinimumSize(306, 78);
  texts->addWidget(m_heading);
  texts->addWidget(m_body, 1);
  inner->addLayout(texts, 1);
  layout->addWidget(frame, 1);
  auto* row = new QHBoxLayout;
  m_startup = new QCheckBox(QStringLiteral("&Show tips at startup"), this);
  widgetextras::SetItemId(m_startup, kStartup);
  auto* next = new QPushButton(QStringLiteral("&Next Tip"), this);
  widgetextras::SetItemId(next, kNextTip);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  widgetextras::SetItemId(close, kClose);
  close->setDefault(true);
  row->addWidget(m_startup, 1);
  row->addWidget(next);
  row->addWidget(close);
  layout->addLayout(row);
  // The clicked signal comes from the user alone, so setting the box from the stored value in
  // SetupWindow does not write it back.
  connect(m_startup, &QCheckBox::clicked, this, [this] { CmStartup(); });
  connect(next, &QPushButton::clicked, this, [this] { GetNextTip(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

int TTipOfTheDayDialog::ReadSetting(const char* key, int fallback) const {
  return m_settings ? m_settings->GetInt(kSettingsSection, key, fallback) : fallback;
}

void TTipOfTheDayDialog::WriteSetting(const char* key, int value) {
  if (!m_settings) return;
  m_settings->PutInt(kSettingsSection, key, value);
  // Saving at each write keeps the position and the choice even if the program ends without
  // closing the dialog.
  m_settings->Save();
}

void TTipOfTheDayDialog::SetupWindow() {
  PDialog::SetupWindow();
  m_startup->setChecked(ReadSetting("Startup", 0) != 0);
  const QString separator = QString::fromStdString(
      platform::ReadIniString(m_tipsFile, kTipsSection, "Separator", "\xC2\xA7").substr(0, 63));
  // An empty entry leaves the member's default separator in place.
  if (!separator.isEmpty()) m_separator = separator.at(0);
  GetNextTip();
}

// The stored position names the tip to show, and the following number is stored once it is on
// screen. With tips 0 to 2 and a position of 3, key "3" is empty, so tip 0 is shown and 1 is
// stored.
void TTipOfTheDayDialog::GetNextTip() {
  int pos = ReadSetting("Pos", 0);
  const std::string key = pos < 0 ? std::string("0") : std::to_string(pos);
  QString tip = QString::fromStdString(platform::ReadIniString(m_tipsFile, kTipsSection, key, ""));
  if (tip.isEmpty()) {
    tip = QString::fromStdString(platform::ReadIniString(m_tipsFile, kTipsSection, "0", ""));
    // With no tip 0 either, the labels and the stored position stay untouched.
    if (tip.isEmpty()) return;
    pos = 0;
  }
  tip.truncate(kMaxTip);
  const qsizetype at = tip.left(kSeparatorReach).indexOf(m_separator);
  // "Save§Press Ctrl+S" splits at 4 into "Save" and "Press Ctrl+S". A separator at the very start,
  // or beyond the first 50 characters, does not split: the whole tip becomes the body under the
  // module's standard heading.
  if (at > 0) {
    m_heading->setText(tip.left(at));
    m_body->setText(tip.mid(at + 1));
  } else {
    m_heading->setText(QString::fromStdString(WidgetExtrasModule()->GetMsgI("TTipOfTheDayDialog", kHeading)));
    m_body->setText(tip);
  }
  WriteSetting("Pos", pos + 1);
}

void TTipOfTheDayDialog::CmStartup() { WriteSetting("Startup", m_startup->isChecked() ? 1 : 0); }

QString TTipOfTheDayDialog::Heading() const { return m_heading->text(); }
QString TTipOfTheDayDialog::Body() const { return m_body->text(); }

namespace {

void Present(TTipOfTheDayDialog* dialog) {
  // showNormal also restores a dialog that was minimized.
  dialog->showNormal();
  dialog->raise();
  dialog->update();
}

}  // namespace

void ShowTips(QWidget* parent, const char* tipsFile, const char* settingsFile) {
  // An open dialog keeps its own files; the arguments of this call are then ignored.
  if (TTipOfTheDayDialog* open = OpenTipDialog()) return Present(open);
  Present(new TTipOfTheDayDialog(parent, tipsFile, settingsFile));
}

void ShowTips(QWidget* parent, const char* tipsFile, UserType& settings) {
  if (TTipOfTheDayDialog* open = OpenTipDialog()) return Present(open);
  Present(new TTipOfTheDayDialog(parent, tipsFile, settings));
}
