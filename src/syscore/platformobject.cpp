/*
 * Answers the suite's requests for boxes, progress windows, screen resolution, number texts and
 * settings. GenericPlatform holds little logic: it asks GetGUI, GetOS or m_cfg for the part
 * concerned and gives a neutral answer when that part is null. WidgetGUI does the desktop work on
 * Qt and sends its boxes through one helper to ShowBox. WinPlatform's constructor fills the system
 * and processor maps once, and Donate combines the settings, the boxes and the desktop's browser.
 */
#include "syscore/platformobject.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/os/cpuinfo.h"
#include "platform/os/fileversion.h"
#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "platform/os/sysinfo.h"
#include "syscore/msgbox.h"
#include "syscore/progress.h"
#include "syscore/window.h"

namespace {

constexpr int kDefaultDPI = 96;

// Rounds to the nearest whole number, so 95.6 gives 96. Zero, negative and NaN readings give 0,
// which the callers take as no usable value.
int RoundDPI(qreal dpi) { return dpi > 0 ? static_cast<int>(std::lround(dpi)) : 0; }

// Null texts become empty ones here, as a std::string must not be assigned from a null pointer.
// The fallback is the answer when no one can respond to the box, so it decides how a batch run
// goes on.
platform::BoxAnswer Box(const GenericWindow* owner, const char* text, const char* caption,
                        platform::BoxButtons buttons, platform::BoxAnswer fallback,
                        platform::BoxIcon icon = platform::BoxIcon::None) {
  platform::BoxRequest box;
  box.caption = caption ? caption : "";
  box.text = text ? text : "";
  box.buttons = buttons;
  box.icon = icon;
  box.defaultAnswer = fallback;
  return syscore::ShowBox(box, owner);
}

}  // namespace

// --- OS ---------------------------------------------------------------------

GenericOS::GenericOS() = default;
GenericOS::~GenericOS() = default;

// The order matters: assigning first would delete the old locale. The first call, from
// TGenericOS's constructor, finds none and so stores no empty entry in m_replaced.
void GenericOS::SetLocale(std::unique_ptr<GenericLocale> locale) {
  if (m_locale) m_replaced.push_back(std::move(m_locale));
  m_locale = std::move(locale);
}

// --- GUI --------------------------------------------------------------------

GenericGUI::GenericGUI() = default;
GenericGUI::~GenericGUI() = default;
// Declared pure in the class, so a concrete class must still supply its own; this empty body runs
// only when called by its qualified name.
void GenericGUI::SetMainWindow(GenericWindow*) {}

WidgetGUI::WidgetGUI() = default;
WidgetGUI::~WidgetGUI() = default;

int WidgetGUI::GetDPI(const GenericWindow* window) const {
  auto* w = dynamic_cast<const MSWindow*>(window);
  // The conditional has the widget pointer's type even when it yields null, so this picks the
  // QWidget overload, which then falls back to the primary screen.
  return GetDPI(w ? w->Handle() : nullptr);
}

// No widget, no QGuiApplication, no screen or a reading that rounds to 0: each of these leads on
// to the primary screen.
int WidgetGUI::GetDPI(QWidget* widget) const {
  if (widget && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* screen = widget->screen()) {
      if (int dpi = RoundDPI(screen->logicalDotsPerInch())) return dpi;
    }
  }
  return GetDPI();
}

int WidgetGUI::GetDPI() const {
  // Screens need a QGuiApplication. A program with a plain QCoreApplication, or with none, gets 96
  // without asking for them.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kDefaultDPI;
  QScreen* screen = QGuiApplication::primaryScreen();
  int dpi = screen ? RoundDPI(screen->logicalDotsPerInch()) : 0;
  return dpi ? dpi : kDefaultDPI;
}

// Unlike the two question boxes, this one puts the main window in place of a null owner. The box's
// answer is dropped, as OK is the only one.
int WidgetGUI::MsgBoxOk(const GenericWindow* window, const char* text, const char* caption) const {
  Box(window ? window : m_mainWindow, text, caption, platform::BoxButtons::Ok, platform::BoxAnswer::Ok);
  return 1;
}

// A null window is passed on as it is. The default of Yes lets an unattended run continue as if
// the user had agreed.
bool WidgetGUI::MsgBoxYesNo(const GenericWindow* window, const char* text, const char* caption) const {
  return Box(window, text, caption, platform::BoxButtons::YesNo, platform::BoxAnswer::Yes) ==
         platform::BoxAnswer::Yes;
}

bool WidgetGUI::MsgBoxOkCancel(const GenericWindow* window, const char* text, const char* caption) const {
  return Box(window, text, caption, platform::BoxButtons::OkCancel, platform::BoxAnswer::Ok) ==
         platform::BoxAnswer::Ok;
}

GenericProgress* WidgetGUI::CreateProgress(GenericWindow* parent, bool showModal, const char* caption) const {
  return new MSProgress(parent, showModal, this, caption);
}

// --- hardware ---------------------------------------------------------------

GenericHW::GenericHW() = default;
GenericHW::~GenericHW() = default;

// --- platform ---------------------------------------------------------------

GenericPlatform::GenericPlatform() = default;
GenericPlatform::~GenericPlatform() = default;

// The 0 tells the caller that there was no GUI object to show the box, as WidgetGUI's own version
// returns 1.
int GenericPlatform::MsgBoxOk(const GenericWindow* window, const char* text, const char* caption) const {
  const GenericGUI* gui = GetGUI();
  return gui ? gui->MsgBoxOk(window, text, caption) : 0;
}

// Without a GUI object the answer is No, whereas WidgetGUI answers Yes when no one is there to
// ask.
bool GenericPlatform::MsgBoxYesNo(const GenericWindow* window, const char* text, const char* caption) const {
  const GenericGUI* gui = GetGUI();
  return gui && gui->MsgBoxYesNo(window, text, caption);
}

bool GenericPlatform::MsgBoxOkCancel(const GenericWindow* window, const char* text,
                                     const char* caption) const {
  const GenericGUI* gui = GetGUI();
  return gui && gui->MsgBoxOkCancel(window, text, caption);
}

GenericProgress* GenericPlatform::CreateProgress(GenericWindow* parent, bool showModal, const char* caption) {
  const GenericGUI* gui = GetGUI();
  return gui ? gui->CreateProgress(parent, showModal, caption) : nullptr;
}

GenericWindow* GenericPlatform::GetMainWindow() const {
  const GenericGUI* gui = GetGUI();
  return gui ? gui->GetMainWindow() : nullptr;
}

GenericWindow* GenericPlatform::CastWindow(GenericWindow* window) const {
  const GenericGUI* gui = GetGUI();
  return gui ? gui->CastWindow(window) : nullptr;
}

const GenericWindow* GenericPlatform::CastWindow(const GenericWindow* window) const {
  const GenericGUI* gui = GetGUI();
  return gui ? gui->CastWindow(window) : nullptr;
}

// Without a GUI object the window is not remembered, and GetMainWindow goes on answering null.
void GenericPlatform::SetMainWindow(GenericWindow* window) {
  if (GenericGUI* gui = GetGUI()) gui->SetMainWindow(window);
}

// The separator, time and number methods below fetch the locale here on every call, so one
// replaced through CreateLocale takes effect at once.
GenericLocale* GenericPlatform::GetLocale() const {
  const GenericOS* os = GetOS();
  return os ? os->GetLocale() : nullptr;
}

char GenericPlatform::GetDecimalChar() const {
  const GenericLocale* locale = GetLocale();
  return locale ? locale->GetDecimalChar() : '.';
}

char GenericPlatform::GetTimeSep() const {
  const GenericLocale* locale = GetLocale();
  return locale ? locale->GetTimeSep() : ':';
}

// Null means that nothing was written. The buffer forms of FloatToStr return the buffer in that
// case, so the two need different checks.
char* GenericPlatform::GetTime(int seconds, char* buffer, int size, bool wrap24) const {
  const GenericLocale* locale = GetLocale();
  return locale ? locale->GetTime(seconds, buffer, size, wrap24) : nullptr;
}

// Without a settings store the value is dropped and the answer is false.
bool GenericPlatform::WriteCfgInt(const char* section, const char* key, int value) {
  return m_cfg && m_cfg->WriteInt(section, key, value);
}

bool GenericPlatform::WriteCfgDouble(const char* section, const char* key, double value) {
  return m_cfg && m_cfg->WriteDouble(section, key, value);
}

bool GenericPlatform::WriteCfgString(const char* section, const char* key, const char* value) {
  return m_cfg && m_cfg->WriteString(section, key, value);
}

int GenericPlatform::ReadCfgInt(const char* section, const char* key, int fallback) const {
  return m_cfg ? m_cfg->ReadInt(section, key, fallback) : fallback;
}

double GenericPlatform::ReadCfgDouble(const char* section, const char* key, double fallback) const {
  return m_cfg ? m_cfg->ReadDouble(section, key, fallback) : fallback;
}

std::string GenericPlatform::ReadCfgStdString(const char* section, const char* key,
                                              const char* fallback) const {
  if (m_cfg) return m_cfg->ReadStdString(section, key, fallback);
  // Building a std::string from a null pointer is undefined, so a null fallback becomes an empty
  // text.
  return fallback ? fallback : "";
}

unsigned long long GenericPlatform::ReadCfgString(const char* section, const char* key, const char* fallback,
                                                  char* buffer, unsigned long long size) const {
  if (m_cfg) return m_cfg->ReadString(section, key, fallback, buffer, size);
  // The fallback is copied even without a store, so the caller need not treat that case apart.
  return syscore::CopyCfgText(fallback ? fallback : "", buffer, size);
}

// Without a locale nothing is written, so a caller that reads the buffer afterwards must have put
// a valid text in it first.
char* GenericPlatform::FloatToStr(char* buffer, int size, double value, unsigned int decimals,
                                  char mark) const {
  const GenericLocale* locale = GetLocale();
  return locale ? locale->FloatToStr(buffer, size, value, decimals, mark) : buffer;
}

std::string GenericPlatform::FloatToStr(double value, unsigned int decimals, char mark) const {
  const GenericLocale* locale = GetLocale();
  return locale ? locale->FloatToStr(value, decimals, mark) : std::string();
}

char* GenericPlatform::FloatToStrLoc(char* buffer, int size, double value, unsigned int decimals) const {
  const GenericLocale* locale = GetLocale();
  return locale ? locale->FloatToStrLoc(buffer, size, value, decimals) : buffer;
}

std::string GenericPlatform::FloatToStrLoc(double value, unsigned int decimals) const {
  const GenericLocale* locale = GetLocale();
  return locale ? locale->FloatToStrLoc(value, decimals) : std::string();
}

char* GenericPlatform::FloatToStrEng(char* buffer, int size, double value, unsigned int decimals) const {
  const GenericLocale* locale = GetLocale();
  return locale ? locale->FloatToStrEng(buffer, size, value, decimals) : buffer;
}

std::string GenericPlatform::FloatToStrEng(double value, unsigned int decimals) const {
  const GenericLocale* locale = GetLocale();
  return locale ? locale->FloatToStrEng(value, decimals) : std::string();
}

void GenericPlatform::SetCfgFileName(const std::string& name) {
  if (m_cfg) m_cfg->SetFileName(name);
}

std::string GenericPlatform::GetCfgFileName() const { return m_cfg ? m_cfg->GetFileName() : std::string(); }

// --- desktop platform -------------------------------------------------------

namespace syscore {

std::string ArchitectureName(const std::string& machine) {
  if (machine == "x86_64" || machine == "amd64") return "AMD64";
  // "i686" passes: four characters, a '6' within 3 to 6, then "86". "i786" fails the digit test
  // and comes back unchanged. The length test comes first to keep the indexing in range.
  if (machine.size() == 4 && machine[0] == 'i' && machine[1] >= '3' && machine[1] <= '6' &&
      machine.compare(2, 2, "86") == 0)
    return "INTEL";
  return machine;
}

// These maps go into recording headers, so a renamed key changes what is stored. Calling it again
// overwrites the same keys and leaves others alone.
void FillOSProperties(PropertyMap& properties) {
  const platform::OsInfo os = platform::GetOsInfo();
  properties["Name"] = os.name;
  properties["Major"] = std::to_string(os.major);
  properties["Minor"] = std::to_string(os.minor);
  properties["Build"] = std::to_string(os.build);
  properties["PlatformID"] = std::to_string(kLinuxPlatformID);
  properties["Additional"] = os.distribution;
}

void FillHWProperties(PropertyMap& properties) {
  const platform::CpuIdent cpu = platform::GetCpuIdent();
  properties["Architecture"] = ArchitectureName(platform::GetOsInfo().machine);
  // "Level" carries the processor's family and "Revision" its model, which the key names do not
  // tell.
  properties["Level"] = std::to_string(cpu.family);
  properties["Revision"] = std::to_string(cpu.model);
}

// Trimming lets a setting with stray spaces at its ends pass, while strict parsing rejects a
// malformed address instead of repairing it. QUrl lowercases the scheme, so one written in
// capitals matches too.
bool IsAcceptableDonateURL(const std::string& url) {
  const QUrl parsed(QString::fromUtf8(url.c_str()).trimmed(), QUrl::StrictMode);
  return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

}  // namespace syscore

// TPlatform's constructor has made all the parts before this body runs, so m_os and m_hw are not
// null here.
WinPlatform::WinPlatform() {
  syscore::FillOSProperties(m_os->m_properties);
  syscore::FillHWProperties(m_hw->m_properties);
}

WinPlatform::~WinPlatform() = default;

// The setting is checked before the run is found to be unattended, so a batch run still reports a
// missing or rejected address with -1 instead of returning 0.
int WinPlatform::Donate() {
  const std::string url = ReadCfgStdString("Environment", "DonateURL", "");
  const GenericWindow* owner = GetMainWindow();
  if (url.empty()) {
    Box(owner, "No donation page is configured.", "Donate", platform::BoxButtons::Ok, platform::BoxAnswer::Ok,
        platform::BoxIcon::Information);
    return -1;
  }
  if (!syscore::IsAcceptableDonateURL(url)) {
    const std::string text =
        "The donation page was not opened: its address is not a secure web address (https).\n" + url;
    Box(owner, text.c_str(), "Donate", platform::BoxButtons::Ok, platform::BoxAnswer::Ok,
        platform::BoxIcon::Warning);
    return -1;
  }
  // No browser is started where no one could look at it.
  if (platform::IsNonInteractive()) return 0;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return -2;
  // Trimmed and parsed just as in IsAcceptableDonateURL, so the address opened is the one that was
  // checked. Change the two together.
  const QUrl page(QString::fromUtf8(url.c_str()).trimmed(), QUrl::StrictMode);
  return QDesktopServices::openUrl(page) ? 0 : -2;
}

// --- version texts ----------------------------------------------------------

std::string GetModuleVersionString(const char* path, const char* prefix) {
  if (!path || !*path) return {};
  const std::string version = platform::FileVersion(path);
  return version.empty() ? std::string() : std::string(prefix ? prefix : "") + version;
}

std::string GetCurrProcessVersionString(const char* prefix) {
  // The temporary path lives until the call returns, so its c_str() stays valid throughout.
  return GetModuleVersionString(platform::ProgramPath().c_str(), prefix);
}
