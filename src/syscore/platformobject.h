#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "syscore/config.h"
#include "syscore/localefmt.h"

class GenericProgress;
class GenericWindow;
class QWidget;

// The platform object: the system's one handle on the operating system and the
// desktop (message boxes, progress windows, screen resolution, the main window,
// the locale's separators, the settings store, a description of the system and
// the processor). Code that is not window code receives it as GenericPlatform*
// and asks it for these services.

// Ordered by key; the native recording format writes each map into its header.
using PropertyMap = std::map<std::string, std::string>;

// The operating system: its description and the locale object (owned).
class GenericOS {
 public:
  GenericOS();
  virtual ~GenericOS();
  GenericOS(const GenericOS&) = delete;
  GenericOS& operator=(const GenericOS&) = delete;

  virtual GenericLocale* GetLocale() const { return m_locale.get(); }
  // Makes a new locale object and uses it from then on.
  virtual void CreateLocale() = 0;

  std::string GetName() const { return {}; }
  std::string GetInfo() const { return {}; }
  std::string GetVersion() const { return {}; }

  // "Name", "Major", "Minor", "Build", "PlatformID", "Additional".
  PropertyMap m_properties;

 protected:
  void SetLocale(std::unique_ptr<GenericLocale> locale);

 private:
  std::unique_ptr<GenericLocale> m_locale;
  // Locales replaced by a later CreateLocale stay alive with the OS object, as
  // callers may still hold them.
  std::vector<std::unique_ptr<GenericLocale>> m_replaced;
};

template <class L>
class TGenericOS : public GenericOS {
 public:
  TGenericOS() { TGenericOS::CreateLocale(); }
  void CreateLocale() override { SetLocale(std::make_unique<L>()); }
};

class MSWinOS : public TGenericOS<MSWinLocale> {};

// The desktop: boxes, progress windows, resolution and the main window.
class GenericGUI {
 public:
  GenericGUI();
  virtual ~GenericGUI();
  GenericGUI(const GenericGUI&) = delete;
  GenericGUI& operator=(const GenericGUI&) = delete;

  virtual int GetDPI(const GenericWindow* window) const = 0;
  virtual int GetDPI() const = 0;
  // Window, text, caption. MsgBoxOk returns 1 (the OK answer); the others true
  // for Yes and OK.
  virtual int MsgBoxOk(const GenericWindow* window, const char* text, const char* caption) const = 0;
  virtual bool MsgBoxYesNo(const GenericWindow* window, const char* text, const char* caption) const = 0;
  virtual bool MsgBoxOkCancel(const GenericWindow* window, const char* text, const char* caption) const = 0;
  // A new progress object, deleted by the caller.
  virtual GenericProgress* CreateProgress(GenericWindow* parent, bool showModal,
                                          const char* caption) const = 0;
  virtual void SetMainWindow(GenericWindow* window) = 0;
  virtual GenericWindow* GetMainWindow() const = 0;
  virtual GenericWindow* CastWindow(GenericWindow* window) const = 0;
  virtual const GenericWindow* CastWindow(const GenericWindow* window) const = 0;

  std::string GetName() const { return {}; }
  std::string GetInfo() const { return {}; }
  std::string GetVersion() const { return {}; }

  // Left empty by the desktop form.
  PropertyMap m_properties;

 protected:
  GenericWindow* m_mainWindow = nullptr;  // not owned
};

// The desktop form of the GUI object, on the Qt widgets. Every GenericWindow
// that reaches it is an MSWindow.
class WidgetGUI : public GenericGUI {
 public:
  WidgetGUI();
  ~WidgetGUI() override;

  // The logical DPI of the window's screen; the primary screen's without a
  // window (or for a window without widget); 96 when there is no screen.
  int GetDPI(const GenericWindow* window) const override;
  int GetDPI() const override;
  int GetDPI(QWidget* widget) const;
  int GetDPI(std::nullptr_t) const { return GetDPI(); }

  // A plain box with OK (no icon), owned by the window or else the main window.
  int MsgBoxOk(const GenericWindow* window, const char* text, const char* caption) const override;
  // Yes/No and OK/Cancel boxes owned by the window; where no one can answer
  // (batch runs, tests) they answer Yes and OK.
  bool MsgBoxYesNo(const GenericWindow* window, const char* text, const char* caption) const override;
  bool MsgBoxOkCancel(const GenericWindow* window, const char* text, const char* caption) const override;
  // A new MSProgress for the parent window.
  GenericProgress* CreateProgress(GenericWindow* parent, bool showModal, const char* caption) const override;
  void SetMainWindow(GenericWindow* window) override { m_mainWindow = window; }
  GenericWindow* GetMainWindow() const override { return m_mainWindow; }
  GenericWindow* CastWindow(GenericWindow* window) const override { return window; }
  const GenericWindow* CastWindow(const GenericWindow* window) const override { return window; }
};

// The processor: "Architecture", "Level", "Revision".
class GenericHW {
 public:
  GenericHW();
  virtual ~GenericHW();
  GenericHW(const GenericHW&) = delete;
  GenericHW& operator=(const GenericHW&) = delete;

  std::string GetName() const { return {}; }
  std::string GetInfo() const { return {}; }
  std::string GetVersion() const { return {}; }

  PropertyMap m_properties;
};

// The platform object as every subsystem sees it. It owns the settings store
// (none in this base) and forwards to its OS, GUI and hardware objects; without
// them boxes show nothing and answer 0 or false, and the separators are "." and ":".
class GenericPlatform {
 public:
  GenericPlatform();
  virtual ~GenericPlatform();
  GenericPlatform(const GenericPlatform&) = delete;
  GenericPlatform& operator=(const GenericPlatform&) = delete;

  virtual const GenericOS* GetOS() const = 0;
  virtual const GenericGUI* GetGUI() const = 0;
  virtual const GenericHW* GetHW() const = 0;
  virtual GenericOS* GetOS() = 0;
  virtual GenericGUI* GetGUI() = 0;
  virtual GenericHW* GetHW() = 0;
  // Opens the donation page (setting "Environment"/"DonateURL") in the user's
  // browser: 0 when it was handed to the desktop (or, in a run where no one can
  // answer, would have been), -1 when no page is configured or the address is
  // not an https address (a box says so), -2 when the desktop could not open it.
  virtual int Donate() = 0;

  virtual int MsgBoxOk(const GenericWindow* window, const char* text, const char* caption) const;
  virtual bool MsgBoxYesNo(const GenericWindow* window, const char* text, const char* caption) const;
  virtual bool MsgBoxOkCancel(const GenericWindow* window, const char* text, const char* caption) const;
  // A new progress object (deleted by the caller), or null without a GUI object.
  virtual GenericProgress* CreateProgress(GenericWindow* parent, bool showModal, const char* caption);
  virtual GenericWindow* GetMainWindow() const;
  virtual GenericWindow* CastWindow(GenericWindow* window) const;
  virtual const GenericWindow* CastWindow(const GenericWindow* window) const;
  virtual char GetDecimalChar() const;
  virtual char GetTimeSep() const;
  // "hh:mm:ss" into buffer (see GenericLocale::GetTime); null without a locale.
  virtual char* GetTime(int seconds, char* buffer, int size, bool wrap24) const;
  // Settings by section and key (see ConfigParams).
  virtual bool WriteCfgInt(const char* section, const char* key, int value);
  virtual bool WriteCfgDouble(const char* section, const char* key, double value);
  virtual bool WriteCfgString(const char* section, const char* key, const char* value);
  virtual int ReadCfgInt(const char* section, const char* key, int fallback) const;
  virtual double ReadCfgDouble(const char* section, const char* key, double fallback) const;
  virtual std::string ReadCfgStdString(const char* section, const char* key, const char* fallback) const;
  virtual unsigned long long ReadCfgString(const char* section, const char* key, const char* fallback,
                                           char* buffer, unsigned long long size) const;
  virtual GenericLocale* GetLocale() const;

  void SetMainWindow(GenericWindow* window);

  // Number texts through the locale object (see GenericLocale); without one the
  // buffer forms return the buffer unchanged and the text forms an empty text.
  char* FloatToStr(char* buffer, int size, double value, unsigned int decimals, char mark) const;
  std::string FloatToStr(double value, unsigned int decimals, char mark) const;
  char* FloatToStrLoc(char* buffer, int size, double value, unsigned int decimals) const;
  std::string FloatToStrLoc(double value, unsigned int decimals) const;
  char* FloatToStrEng(char* buffer, int size, double value, unsigned int decimals) const;
  std::string FloatToStrEng(double value, unsigned int decimals) const;

  ConfigParams* GetCfgParams() const { return m_cfg.get(); }
  void SetCfgFileName(const std::string& name);
  std::string GetCfgFileName() const;

 protected:
  std::unique_ptr<ConfigParams> m_cfg;
};

// A platform object built from its four parts, all made by the constructor and
// deleted with the object (the settings are not saved then).
template <class Cfg, class OS, class GUI, class HW>
class TPlatform : public GenericPlatform {
 public:
  TPlatform() : m_os(std::make_unique<OS>()), m_gui(std::make_unique<GUI>()), m_hw(std::make_unique<HW>()) {
    m_cfg = std::make_unique<Cfg>();
  }

  const GenericOS* GetOS() const override { return m_os.get(); }
  const GenericGUI* GetGUI() const override { return m_gui.get(); }
  const GenericHW* GetHW() const override { return m_hw.get(); }
  GenericOS* GetOS() override { return m_os.get(); }
  GenericGUI* GetGUI() override { return m_gui.get(); }
  GenericHW* GetHW() override { return m_hw.get(); }

 protected:
  std::unique_ptr<OS> m_os;
  std::unique_ptr<GUI> m_gui;
  std::unique_ptr<HW> m_hw;
};

// The desktop platform object, made once per program. Its constructor fills the
// OS map from the kernel (uname) and the distribution's PRETTY_NAME, and the
// hardware map from the machine name and /proc/cpuinfo.
class WinPlatform : public TPlatform<XMLConfigParams, MSWinOS, WidgetGUI, GenericHW> {
 public:
  WinPlatform();
  ~WinPlatform() override;
  int Donate() override;
};

namespace syscore {

// "PlatformID" of the OS map on Linux. The codes 0 to 3 stand for other systems
// in stored headers.
constexpr int kLinuxPlatformID = 4;

// "Architecture" for a machine name: x86_64 gives "AMD64", i386 to i686 give
// "INTEL", any other name stands as it is.
std::string ArchitectureName(const std::string& machine);
void FillOSProperties(PropertyMap& properties);
void FillHWProperties(PropertyMap& properties);

// The address Donate may open: an https URL with a host; false for anything else.
bool IsAcceptableDonateURL(const std::string& url);

}  // namespace syscore

// The file version of a deliverable, found by its "QEX-FILE-VERSION:a.b.c.d"
// marker (the file is read, never loaded): prefix + "a.b.c.d", or an empty
// text when the file has no marker or cannot be read.
std::string GetModuleVersionString(const char* path, const char* prefix);
// The same for the running program's executable.
std::string GetCurrProcessVersionString(const char* prefix);
