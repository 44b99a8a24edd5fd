/*
 * Shows the program's logo, version, credits, settings locations and processor data in a dialog.
 * The constructor creates the widgets and gives them item ids, but leaves the text fields empty;
 * SetupWindow later finds them by those ids and fills them. The long text is put together by
 * static functions that need no dialog, though they read the global window object and the platform
 * layer.
 */
#include "studio/aboutdlg.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/os/cpuinfo.h"
#include "platform/os/folders.h"
#include "studio/studioapp.h"
#include "studio/theframe.h"
#include "syscore/platform.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/dib.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

// The longest title kept: of 200 characters the first 127 remain.
constexpr size_t kMaxTitle = 127;

const char kAcknowledgements[] =
    "Qex Studio is built on these libraries, each under its own licence:\r\n"
    "\tQt 6 (Widgets, Print Support, Network, SVG, Charts) - GNU LGPL 3\r\n"
    "\tpugixml - MIT licence\r\n"
    "\tnewmat - Robert Davies' licence (free use)\r\n"
    "\tKissFFT - BSD 3-clause licence\r\n"
    "\tFFTW 3 (when present in the program folder) - GNU GPL 2 or later\r\n"
    "\tEDFlib - BSD 3-clause licence\r\n"
    "\tnlohmann/json, GoogleTest, Google Benchmark (tests and benchmarks) - MIT, BSD 3-clause, Apache 2.0";

const char kProductLine[] = "EEG and brain-computer-interface workbench";

// A folder of the user's, created when missing; empty when it cannot be had.
std::string AppDataFolder(const std::string& base) {
  // The folder name is appended directly, so the base must already end in a separator. As the
  // folder is created here, merely showing the dialog can add directories to the user's profile.
  if (base.empty()) return {};
  const std::string folder = base + "QexStudio";
  return platform::MakeDirs(folder) ? folder : std::string();
}

const char* YesNo(bool value) { return value ? "true" : "false"; }

}  // namespace

// A null title becomes an empty one, and without a program file the version is later read from the
// running program.
AboutDlg::AboutDlg(QWidget* parent, const char* title, PModule* module, const char* programFile)
    : PDialog(parent, kTemplateId, module),
      m_title(title ? std::string(title).substr(0, kMaxTitle) : std::string()),
      m_programFile(programFile ? programFile : platform::ProgramPath()) {
  setWindowTitle(QStringLiteral("About"));
  // The logo: "logo.abo" beside the program, else the program's own picture.
  const std::string path = platform::ProgramFolder() + "logo.abo";
  // The loaded DIB is released as soon as it has been turned into a picture. When loading fails,
  // the logo stays null and the module's picture gets its turn.
  if (HDIB dib = LoadDIB(path.c_str())) {
    m_logo = DIBToBitmap(dib);
    DestroyDIB(dib);
  }
  // Up to 100 DPI the small picture is used, from 101 the large one. Without a module the frame
  // simply stays empty.
  if (m_logo.isNull() && module) m_logo = module->LoadBitmap(GW().GetDPI() < 101 ? kLogoSmall : kLogoLarge);

  auto* layout = new QVBoxLayout(this);
  auto* frame = new QLabel(this);
  widgetextras::SetItemId(frame, kLogoFrame);
  frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  // The border takes one pixel on each side, which leaves 576 by 128 for the picture, the size cut
  // out below.
  frame->setFixedSize(578, 130);
  frame->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // 1:1 from the top-left corner; a larger logo is cut off at the frame.
  if (!m_logo.isNull()) frame->setPixmap(QPixmap::fromImage(m_logo.copy(0, 0, 576, 128)));
  layout->addWidget(frame);
  auto* version = new QLabel(this);
  widgetextras::SetItemId(version, kVersion);
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(version);
  auto* product = new QLabel(this);
  widgetextras::SetItemId(product, kProductText);
  layout->addWidget(product);
  layout->addWidget(new QLabel(QStringLiteral("Credits:"), this));
  auto* info = new QPlainTextEdit(this);
  widgetextras::SetItemId(info, kInfo);
  info->setReadOnly(true);
  info->setMinimumHeight(190);
  // The info text indents its lines with tabs, and this sets how far, in pixels.
  info->setTabStopDistance(24);
  layout->addWidget(info, 1);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  widgetextras::SetItemId(close, kClose);
  // As the default button it also answers Enter; it ends the dialog by reject, just as Esc does.
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(close, 0, Qt::AlignHCenter);
}

AboutDlg::~AboutDlg() = default;

// Title "T" and version "1.2" give "T  -  Ver.: 1.2"; without a version the title stands alone,
// with no dangling separator.
std::string AboutDlg::VersionLine(const std::string& title, const std::string& version) {
  return version.empty() ? title : title + "  -  Ver.: " + version;
}

// Only architecture and vendor name are replaced by "(unknown)" when empty; name, identifier and
// vendor ID then show nothing after their label.
std::string AboutDlg::ProcessorText() {
  const platform::CpuDescription cpu = platform::GetCpuDescription();
  auto orUnknown = [](const std::string& s) { return s.empty() ? std::string("(unknown)") : s; };
  std::string text = "\r\n";
  text += "  Architecture: " + orUnknown(cpu.architecture) + "\r\n";
  text += "  Number of processors: " + std::to_string(cpu.count) + "\r\n\r\n";
  text += "  Name: " + cpu.name + "\r\n\r\n";
  text += "  Identifier: " + cpu.identifier + "\r\n\r\n";
  text += "  Vendor ID: " + cpu.vendorId + "\r\n\r\n";
  text += "  Vendor name: " + orUnknown(cpu.vendorName) + "\r\n\r\n";
  text += "  Nominal frequency: " + std::to_string(cpu.mhz) + " MHz \r\n";
  // The explicit std::string is needed because two character pointers cannot be joined with a plus
  // sign.
  text += std::string("  Has MMX: ") + YesNo(cpu.mmx) + "\r\n";
  text += std::string("  Has 3DNow: ") + YesNo(cpu.threeDNow) + "\r\n";
  text += std::string("  Has SSE: ") + YesNo(cpu.sse) + "\r\n";
  text += std::string("  Has SSE2: ") + YesNo(cpu.sse2) + "\r\n";
  text += std::string("  Has SSE3: ") + YesNo(cpu.sse3) + "\r\n";
  return text;
}

// A missing user or platform object keeps its label with nothing behind it, while an app data line
// is dropped altogether when its folder cannot be had.
std::string AboutDlg::InfoText() {
  std::string text = std::string(kAcknowledgements) + "\r\n\r\n\r\n";
  text += "Configuration Files Location:\r\n";
  const UserType* user = GW().GetUser();
  text += std::string("\tCurrent User Settings: ") + (user ? user->GetFileName() : "") + "\r\n";
  const WinPlatform* platform = GW().GetPlatform();
  text += "\tGlobal Settings: " + (platform ? platform->GetCfgFileName() : std::string()) + "\r\n";
  text += "\r\n";
  if (std::string common = AppDataFolder(platform::DataHome()); !common.empty())
    text += "\tCommon App Data Path: " + common + "\r\n";
  if (std::string local = AppDataFolder(platform::ConfigHome()); !local.empty())
    text += "\tLocal App Data Path: " + local + "\r\n";
  text += ProcessorText();
  return text;
}

// The base class sets up first. The lookups depend on the ids given in the constructor, so an id
// changed there must be changed here too.
void AboutDlg::SetupWindow() {
  PDialog::SetupWindow();
  widgetextras::SetItemText(widgetextras::FindItem(this, kProductText), QString::fromLatin1(kProductLine));
  QString info = QString::fromStdString(InfoText());
  // The text is composed with CR LF line ends, and the edit field is given plain line feeds.
  info.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The cast is unchecked and holds only while the constructor gives this id to a QPlainTextEdit.
  static_cast<QPlainTextEdit*>(widgetextras::FindItem(this, kInfo))->setPlainText(info);
  widgetextras::SetItemText(
      widgetextras::FindItem(this, kVersion),
      QString::fromStdString(VersionLine(m_title, GetModuleVersionString(m_programFile.c_str(), ""))));
}
