#pragma once
// A format driver of synthetic data for tests: an EEG recording whose samples
// are computed, not read, so that tests of the recording object, the
// processors, averaging and filters can drive the whole open-load-close road
// without any real file format.
//
// Sample k of physical sensor i is Value(i, k): by default i * 1000 + k, so a
// test can tell from a sample which sensor and which position it came from.
// The recording starts at time 0 and lasts `seconds` at `rate`. Hooks can be
// told to fail, and the driver counts the calls the templates make.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "syscore/platformobject.h"
#include "tracecore/fileinfo.h"

namespace qextest {

struct SyntheticSensor {
  std::string name;
  // 0: the type from the default sensor table by the name.
  int type = 0;
  // 0: the recording's rate.
  unsigned int acqRate = 0;
};

struct SyntheticEvent {
  std::string label;
  Event::Class::enClass cls = Event::Class::Spot;
  unsigned int sample = 0;
  unsigned int length = 0;
};

struct SyntheticSpec {
  unsigned int rate = 256;
  unsigned int seconds = 10;
  // Samples beyond the whole seconds.
  unsigned int extraSamples = 0;
  std::vector<SyntheticSensor> sensors{{"Fp1"}, {"Fp2"}, {"Cz"}, {"Pz"}};
  std::vector<SyntheticEvent> events;
  // Value of sample k of physical sensor i; empty gives i * 1000 + k.
  std::function<float(int sensor, long long sample)> value;
  // Or the samples ready in memory, a row a physical sensor (read as a file's
  // reader reads its buffer; samples beyond a row come from value). Not owned.
  std::vector<std::vector<float>> const* stored = nullptr;
  // The capability codes the driver answers true (asked in any file mode).
  std::set<unsigned int> caps;
};

// n EEG sensors named E1, E2, ... (typed EEG explicitly).
std::vector<SyntheticSensor> EEGSensors(int n, char const* prefix = "E");

class SyntheticRecording : public EEGFileInfoType {
 public:
  explicit SyntheticRecording(SyntheticSpec spec = {});
  ~SyntheticRecording() override;

  // The road the plug-in manager and a viewer take: SetMainFileName,
  // CreateObjects, FileOpen. The name need not exist.
  int Open(std::string const& name = "synthetic_eeg.syn", int mode = 0);

  // The value a physical sensor holds at a stored sample.
  float Value(int sensor, long long sample) const;
  // The physical sensor i as the trace holds it.
  SensorType* Sensor(int i) const;

  // Failure codes the hooks return instead of their work (0: work normally).
  int failBeforeOpen = 0;
  int failLoadSensors = 0;
  int failVirtualSensors = 0;
  int failLoadEvents = 0;
  int failLoadMontages = 0;
  int failDoLoadData = 0;

  // Calls the templates made.
  int closes = 0;              // BeforeClose
  int afterOpens = 0;          // AfterOpen
  int loads = 0;               // DoLoadData
  mutable int eventSaves = 0;  // SaveEvents
  int processorSaves = 0;      // SaveProcessors
  int montageSaves = 0;        // SaveMontages
  // The ranges DoLoadData was asked for (begin, length).
  std::vector<std::pair<int, unsigned int>> loadRanges;

  bool IsFileCapableOf(Vx::File::Caps caps) const override;
  void CreateRecordingTime() override;
  int BeforeOpen(char const* name) override;
  int LoadSensors() override;
  int CreateVirtualSensors() override;
  int LoadEvents() override;
  int LoadMontages() override;
  int DoLoadData() override;
  int BeforeClose() override;
  int AfterOpen() override;
  int LoadLength() override;
  int SaveEvents() const override;
  int SaveProcessors() override;
  int SaveMontages() override;

 private:
  SyntheticSpec m_spec;
  std::vector<SensorType*> m_sensors;  // the trace's
};

// A desktop that answers Yes/No boxes as told and keeps their texts.
class AnsweringGUI : public GenericGUI {
 public:
  explicit AnsweringGUI(bool yes) : answer(yes) {}

  int GetDPI(GenericWindow const*) const override { return 96; }
  int GetDPI() const override { return 96; }
  int MsgBoxOk(GenericWindow const*, char const* text, char const*) const override;
  bool MsgBoxYesNo(GenericWindow const*, char const* text, char const*) const override;
  bool MsgBoxOkCancel(GenericWindow const*, char const* text, char const*) const override;
  GenericProgress* CreateProgress(GenericWindow* parent, bool, char const* caption) const override;
  void SetMainWindow(GenericWindow* window) override { m_mainWindow = window; }
  GenericWindow* GetMainWindow() const override { return m_mainWindow; }
  GenericWindow* CastWindow(GenericWindow* window) const override { return window; }
  GenericWindow const* CastWindow(GenericWindow const* window) const override { return window; }

  bool answer;
  mutable std::vector<std::string> asked;
};

}  // namespace qextest
