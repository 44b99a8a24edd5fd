#pragma once
// Processors: operations that change the samples of a trace in place before
// they are shown, measured or averaged (sensor adjusters, de-offset and
// de-trend, time-domain filters, montage processors, spatial filters), their
// editor hook and the ordered chain that runs a trace's processors.

#include <list>
#include <map>
#include <set>
#include <string>

#include "tracecore/recording/flags.h"

class GenericPlatform;
class GenericWindow;
class ProcBase;
class SensorType;
class TraceInfoType;

// The editor of a processor: a dialog of the dialog library or a viewer derives
// from it. A processor only points to its editor and never deletes it.
class ProcEditorBase {
 public:
  virtual ~ProcEditorBase() = default;
  // True when the user changed the processor. The base changes nothing: false.
  virtual bool Edit(ProcBase* proc, TraceInfoType* trace, GenericWindow* window) const { return false; }
};

class ProcBase {
 public:
  // Name, family name, description, version major and minor, enable state.
  ProcBase(char const* name, char const* family, char const* description, int versionMajor, int versionMinor,
           bool enable);
  // The version text, method, parameters and comment of a copy start empty.
  ProcBase(ProcBase const& other);
  ProcBase& operator=(ProcBase const& other);
  virtual ~ProcBase();

  virtual int SetEditor(ProcEditorBase const* editor);
  virtual ProcEditorBase const* GetEditor() const { return m_editor; }
  virtual bool CanEdit() const { return m_editor != nullptr; }
  // -10 without an editor; otherwise 1 when the editor changed the processor, else 0.
  virtual int Edit(TraceInfoType* trace, GenericWindow* window);
  // Samples at the start and at the end of a processed block that are not valid.
  virtual unsigned long long GetInvalidPreSamples() const { return 0; }
  virtual unsigned long long GetInvalidPostSamples() const { return 0; }
  // A change of state raises m_mfProcBaseFlag for everyone but the listener: 0.
  // The same state changes nothing and gives it back (0 or 1).
  virtual int SetEnable(FlagListener* listener, bool enable);
  virtual bool GetEnable() const { return m_enable; }
  virtual void SetRemovable(bool removable) { m_removable = removable; }
  virtual bool IsRemovable() const { return m_removable; }
  virtual bool CanClone() const { return m_canClone; }
  // The base takes the trace's sample-carrying sensors of both classes as its
  // signal list; derived processors that need the list call it first. 0.
  virtual int Init(GenericPlatform const* platform, TraceInfoType* trace);
  virtual int Close() { return 0; }
  // The same refill of the signal list as Init. 0.
  virtual int Reset(TraceInfoType* trace);
  // Derived processors change the samples held by the trace's sensors here.
  virtual int Execute(TraceInfoType* trace) { return 0; }
  virtual bool IsModified() const { return m_modified; }
  virtual void SetModified(bool modified) { m_modified = modified; }

  char const* GetName() const { return m_name.c_str(); }
  char const* GetFamilyName() const { return m_family.c_str(); }
  char const* GetDescr() const { return m_description.c_str(); }
  char const* GetVersion() const { return m_version.c_str(); }
  char const* GetMethod() const { return m_method.c_str(); }
  char const* GetParams() const { return m_params.c_str(); }
  char const* GetComment() const { return m_comment.c_str(); }
  int GetVersionMaj() const { return m_versionMajor; }
  int GetVersionMin() const { return m_versionMinor; }
  // "major.minor".
  std::string GetVersionInfo() const;

  std::list<SensorType const*>::iterator begin() { return m_signals.begin(); }
  std::list<SensorType const*>::iterator end() { return m_signals.end(); }
  std::list<SensorType const*>::const_iterator begin() const { return m_signals.begin(); }
  std::list<SensorType const*>::const_iterator end() const { return m_signals.end(); }
  unsigned long long GetNumSignals() const { return m_signals.size(); }

  // Raised when the enable state changes.
  ManagedFlag m_mfProcBaseFlag;

 protected:
  void RefillSignals(TraceInfoType* trace);

  ProcEditorBase const* m_editor = nullptr;  // not owned
  std::list<SensorType const*> m_signals;
  bool m_enable;
  bool m_removable = false;
  bool m_canClone = false;
  bool m_modified = false;
  std::string m_name;
  std::string m_family;
  std::string m_description;
  // Filled by the readers of derived processors (spatial filters).
  std::string m_version;
  std::string m_method;
  std::string m_params;
  std::string m_comment;
  int m_versionMajor;
  int m_versionMinor;
};

// A processor with a switch per sensor; a sensor without entry counts as off.
class ProcBySensors : public ProcBase {
 public:
  ProcBySensors(char const* name, char const* family, char const* description, int versionMajor,
                int versionMinor, bool enable);
  ProcBySensors(ProcBySensors const&) = default;
  ProcBySensors& operator=(ProcBySensors const&) = default;
  ~ProcBySensors() override;

  bool GetEnabled(SensorType const* sensor) const;
  void SetEnabled(SensorType const* sensor, bool enabled);

 protected:
  // The signals the trace holds now (none without a trace). Per-sensor entries
  // may outlive their sensors (the trace replaced one without a new Init):
  // only entries of these sensors may touch samples.
  static std::set<SensorType const*> HeldSignals(TraceInfoType* trace);

  std::map<SensorType const*, bool> m_enabledSensors;
};

// The ordered chain of a trace's processors. Appending hands a processor to the
// chain: its Close closes and deletes them. A copy of a chain shares the
// processors but owns none of them, so that closing either never deletes a
// processor twice; RemoveProcessor gives a processor back to the caller.
// Destroying a chain deletes nothing.
class ProcessorsListType {
 public:
  using iterator = std::list<ProcBase*>::iterator;
  using const_iterator = std::list<ProcBase*>::const_iterator;

  explicit ProcessorsListType(char const* name);
  ProcessorsListType(ProcessorsListType const& other);
  ProcessorsListType& operator=(ProcessorsListType const& other);
  virtual ~ProcessorsListType();

  // Null for a position outside 0 to Size()-1.
  virtual ProcBase* GetProcByIndex(int index);
  // The first processor of that name (case counts); null when none.
  virtual ProcBase* GetProcByName(char const* name);
  // The largest count that an enabled processor reports (not the sum).
  virtual unsigned long long GetInvalidPreSamples() const;
  virtual unsigned long long GetInvalidPostSamples() const;
  // Whether Execute would call any processor (a loaded page would change).
  bool AnyEnabled() const;

  // -20 for null; else appended at the end (the chain owns it): 0.
  int AppendProcessor(ProcBase* proc);
  // -20 for null; else every entry of it removed (none deleted): 0.
  int RemoveProcessor(ProcBase* proc);
  unsigned long long Size() const { return m_procs.size(); }
  iterator begin() { return m_procs.begin(); }
  iterator end() { return m_procs.end(); }
  const_iterator begin() const { return m_procs.begin(); }
  const_iterator end() const { return m_procs.end(); }

  // Each returns the number of processors called. Init and Reset call every
  // processor, Execute only the enabled ones, in chain order.
  int Init(GenericPlatform const* platform, TraceInfoType* trace);
  int Reset(TraceInfoType* trace);
  int Execute(TraceInfoType* trace);
  // Closes and deletes the processors the chain owns, forgets the others, and
  // empties the chain. The number closed.
  int Close();

  // Exchanges the processor with the one before it: -10 when it is not in the
  // chain or already first; 0.
  int MoveBefore(ProcBase* proc);
  // Exchanges it with the one after it: -10 when it is not in the chain, -20
  // when already last; 0.
  int MoveAfter(ProcBase* proc);

  std::string const& GetName() const { return m_name; }
  // Named with the chain's name; for the views that follow the chain.
  ManagedFlag m_mfProcList;

 private:
  std::string m_name;
  std::list<ProcBase*> m_procs;
  std::set<ProcBase*> m_owned;
};
