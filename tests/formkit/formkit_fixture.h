#pragma once
// Shared pieces of the dialog-library tests: a platform object with settings
// in memory and a chosen decimal mark, a trace with a few sensors of several
// kinds, and a sink that records the message boxes shown.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "syscore/config.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace formkittest {

class MarkLocale : public GenericLocale {
 public:
  char GetDecimalChar() const override { return mark; }
  char mark = '.';
};

class TestPlatform : public GenericPlatform {
 public:
  explicit TestPlatform(char mark = '.') {
    m_cfg = std::make_unique<XMLConfigParams>();
    m_locale.mark = mark;
  }
  const GenericOS* GetOS() const override { return &m_os; }
  const GenericGUI* GetGUI() const override { return &m_gui; }
  const GenericHW* GetHW() const override { return nullptr; }
  GenericOS* GetOS() override { return &m_os; }
  GenericGUI* GetGUI() override { return &m_gui; }
  GenericHW* GetHW() override { return nullptr; }
  int Donate() override { return -1; }
  GenericLocale* GetLocale() const override { return &m_locale; }
  char GetDecimalChar() const override { return m_locale.mark; }

  void Set(char const* section, char const* key, char const* value) { WriteCfgString(section, key, value); }

 private:
  MSWinOS m_os;
  WidgetGUI m_gui;
  mutable MarkLocale m_locale;
};

// A trace at 256 Hz: EEG Fp1, Fp2, Cz, Pz, an EOG and a trigger.
struct SmallTrace {
  explicit SmallTrace(unsigned int rate = 256) {
    SensorType::BuildTypeStrings();
    trace.SetMemDataSR(rate);
    int i = 0;
    for (char const* name : {"Fp1", "Fp2", "Cz", "Pz"}) eeg.push_back(Add(i++, name, 0x20001));
    eog = Add(i++, "EOG", 0x40002);
    trigger = Add(i++, "Trig", 0x400002);
  }
  ~SmallTrace() { trace.ProcessingClose(); }
  SensorType* Add(int index, char const* name, int type) {
    auto* s = new SensorType(name, trace.GetMemDataSR(), type, true, Sensor::Physical);
    trace.AddSensor(index, s);
    return s;
  }
  std::list<SensorType const*> EEG() const { return {eeg.begin(), eeg.end()}; }

  TraceInfoType trace;
  std::vector<SensorType*> eeg;
  SensorType* eog;
  SensorType* trigger;
};

// How many pixels of the image's rectangle pass the test.
template <typename Test>
int CountPixels(QImage const& image, QRect const& rect, Test test) {
  int n = 0;
  const QRect inside = rect & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) n += test(image.pixelColor(x, y)) ? 1 : 0;
  return n;
}

// Saves what the widget shows as a PNG in the build's screenshot folder.
inline std::string SaveScreenshot(QWidget& widget, std::string const& name) {
  const std::string path = std::string(QEX_PROGRAM_DIR) + "/../screenshots/" + name + ".png";
  std::filesystem::create_directories(std::string(QEX_PROGRAM_DIR) + "/../screenshots");
  widget.grab().save(QString::fromStdString(path));
  return path;
}

}  // namespace formkittest
