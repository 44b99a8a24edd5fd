#pragma once
// The filter processor: one time-domain filter per sensor of a trace, all of
// one kind, run in the trace's processor chain; and the set-up of a trace's
// filter processors from the platform settings.
//
// Settings, section "Filters": "UseTC", "Notch", "Scaling", "DefaultCount",
// "LPF%d", "HPF%d", "TC%d" (the editor's presets, in Hz or seconds times
// "Scaling"), "TypeCount"; sections "Filter%d": one processor each ("Type",
// "Name", "ZeroPhase", "Load", "Stages", "Size", "HPFDef", "LPFDef",
// "NotchDef", "Enabled", "XML").
//
// Filter configuration file (LoadXMLConfig): root "DOC", child "Filter", and
// in it "Group" elements, each with "ApplyTo" (a sensor type name or
// "Default") and the filter attributes "Enabled", "HPFDef", "LPFDef",
// "NotchDef". Groups apply in document order, a later one overriding an
// earlier one for the sensors it covers.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tracecore/filters/filtersignal.h"
#include "tracecore/processors.h"

class GenericPlatform;
class SensorType;
class TraceInfoType;

class ProcFilterSensorsList : public ProcBySensors {
 public:
  using FilterMap = std::map<SensorType const*, std::unique_ptr<FilterSignalBase>>;
  // Presets of the filter editor: (label, frequency in Hz).
  using ChoiceList = std::vector<std::pair<std::string, double>>;

  // Filter kind, description, version major and minor, enable. The name is
  // "-" until the first filter is made; the family is "Filter".
  ProcFilterSensorsList(Filter::enType type, char const* description, int versionMajor, int versionMinor,
                        bool enable);
  // Name, family, description, version and enable state of the source (no
  // editor, signal list or sensor switches), its kind and a clone of each of
  // its filters under the same sensor; its notch frequency and presets too,
  // until the copy's own Init.
  ProcFilterSensorsList(ProcFilterSensorsList const& other);
  // The source's kind and clones of its filters replace this one's; the rest
  // (processor settings, notch frequency, presets) stays.
  ProcFilterSensorsList& operator=(ProcFilterSensorsList const& other);
  ~ProcFilterSensorsList() override;

  // 0 when disabled; else the most any filter reports.
  unsigned long long GetInvalidPreSamples() const override;
  unsigned long long GetInvalidPostSamples() const override;
  // The signal list, notch frequency and presets from the settings (defaults
  // without a platform), then a filter per signal, initialised with the
  // trace's memory rate: on for EEG-class and polygraphic sensors, off with no
  // band and no notch for all others. 0.
  int Init(GenericPlatform const* platform, TraceInfoType* trace) override;
  // Every filter's Close. 0.
  int Close() override;
  // Every filter's Reset; the signal list stays. 0.
  int Reset(TraceInfoType* trace) override;
  // Every filter on its sensor's samples, in the map's order; sensors that
  // are no longer the trace's are passed over. 0.
  int Execute(TraceInfoType* trace) override;

  // Applies a filter configuration file: 0, also when the file cannot be read
  // or parsed (nothing changes then); -10 when it has no "Filter" under "DOC".
  virtual int LoadXMLConfig(char const* path);
  // SetChnParams on the filter of every sensor whose type code shares a bit
  // with the mask (every sensor for a negative mask). 0.
  virtual int SetFilterAll(int mask, double hiPass, double loPass, bool notch, bool enable,
                           unsigned int sampleRate);
  // The zero-phase flag of the first filter; false with none.
  virtual bool GetZeroPhase() const;
  // The notch frequency lies below half the trace's memory rate; false for null.
  virtual bool HasNotch(TraceInfoType* trace) const;
  // A new filter of this processor's kind owned by the caller (this processor
  // is its owner); the processor takes the filter's name. Null for an unknown kind.
  virtual std::unique_ptr<FilterSignalBase> CreateFilter();

  // Deletes every filter.
  void Clear();
  // Sets every filter's zero-phase flag. 0.
  int SetZeroPhase(bool zeroPhase);
  // Off by default: a block's filters start from rest at its first sample,
  // so a block that begins or ends the recording carries the filters'
  // settling there. On: such a block is filtered as if the recording went on
  // past its ends by the odd reflection of its samples (see Execute), and
  // each stretch between pauses likewise, as a signal of its own.
  void SetMirroredEnds(bool mirrored) { m_mirroredEnds = mirrored; }
  bool GetMirroredEnds() const { return m_mirroredEnds; }

  Filter::enType GetFilterType() const { return m_filterType; }
  double GetNotchFreq() const { return m_notchFreq; }
  bool GetUseTC() const { return m_useTC; }
  FilterMap const& GetFilters() const { return m_filters; }
  // The sensor's filter; null when it has none.
  FilterSignalBase* GetFilter(SensorType const* sensor) const;
  // Takes the filter for the sensor (replacing one it had); the processor
  // becomes its owner.
  void SetFilter(SensorType const* sensor, std::unique_ptr<FilterSignalBase> filter);
  ChoiceList const& GetHiPassTcChoices() const { return m_hiPassTcChoices; }
  ChoiceList const& GetLoPassChoices() const { return m_loPassChoices; }
  ChoiceList const& GetHiPassChoices() const { return m_hiPassChoices; }

 private:
  void CloneFiltersOf(ProcFilterSensorsList const& other);
  void FillChoices(GenericPlatform const* platform, int count, double scaling, unsigned int rate);

  FilterMap m_filters;
  double m_notchFreq = 50.0;
  Filter::enType m_filterType;
  bool m_useTC = false;
  bool m_mirroredEnds = false;
  ChoiceList m_hiPassTcChoices;
  ChoiceList m_loPassChoices;
  ChoiceList m_hiPassChoices;
};

// Builds the trace's filter processors from the settings (sections
// "Filter0".."Filter<TypeCount-1>"), or, without a platform or with no
// "TypeCount", the default three ("Trace Filter": Chebyshev with notch, on
// only when applyEnabled; recursive, off; FIR, off), and appends them to the
// trace's chain. applyEnabled also applies each section's "Enabled". A
// section's "XML" names a filter configuration file in the folder of the
// settings file: a bare file name only, anything with a folder part or ".."
// is not loaded. False for a null trace; else true.
bool FillTimeDomainFilters(TraceInfoType* trace, ProcEditorBase* editor, GenericPlatform const* platform,
                           bool applyEnabled);

namespace tracecore {
// A name that can only mean a file inside a given folder: not empty, no '/'
// or '\', no "..".
bool IsBareFileName(std::string const& name);
}  // namespace tracecore
