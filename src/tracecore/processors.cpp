/*
 * Keeps the state that processors share and runs them as an ordered chain over a trace. A chain's
 * Init hands the trace to each processor, whose base version rebuilds a list of sensor pointers,
 * and Execute then lets the enabled ones change the samples one after another. Order therefore
 * matters: each processor works on what the previous one left. Ownership is kept apart from the
 * order, in a set beside the list, so that copied chains can share processors while Close deletes
 * only what its own chain was given.
 */
#include "tracecore/processors.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "tracecore/recording/traceinfo.h"

namespace {

// A std::string must not be built from a null pointer, so null names and descriptions become empty
// text here.
std::string TextOf(char const* text) { return text ? text : ""; }

}  // namespace

// ---------------------------------------------------------------------------
// ProcBase

ProcBase::ProcBase(char const* name, char const* family, char const* description, int versionMajor,
                   int versionMinor, bool enable)
    : m_mfProcBaseFlag("m_mfProcBaseFlag"),
      m_enable(enable),
      m_name(TextOf(name)),
      m_family(TextOf(family)),
      m_description(TextOf(description)),
      m_versionMajor(versionMajor),
      m_versionMinor(versionMinor) {}

ProcBase::ProcBase(ProcBase const& other)
    : m_mfProcBaseFlag(other.m_mfProcBaseFlag),
      m_editor(other.m_editor),
      m_signals(other.m_signals),
      m_enable(other.m_enable),
      m_removable(other.m_removable),
      m_canClone(other.m_canClone),
      m_modified(other.m_modified),
      m_name(other.m_name),
      m_family(other.m_family),
      m_description(other.m_description),
      m_versionMajor(other.m_versionMajor),
      m_versionMinor(other.m_versionMinor) {}

// Unlike the copy constructor, this also takes over the version text, method, parameters and
// comment. Editor and sensors are copied as plain pointers, so both processors then refer to the
// same objects.
ProcBase& ProcBase::operator=(ProcBase const& other) {
  if (this == &other) return *this;
  m_mfProcBaseFlag = other.m_mfProcBaseFlag;
  m_editor = other.m_editor;
  m_signals = other.m_signals;
  m_enable = other.m_enable;
  m_removable = other.m_removable;
  m_canClone = other.m_canClone;
  m_modified = other.m_modified;
  m_name = other.m_name;
  m_family = other.m_family;
  m_description = other.m_description;
  m_version = other.m_version;
  m_method = other.m_method;
  m_params = other.m_params;
  m_comment = other.m_comment;
  m_versionMajor = other.m_versionMajor;
  m_versionMinor = other.m_versionMinor;
  return *this;
}

ProcBase::~ProcBase() = default;

int ProcBase::SetEditor(ProcEditorBase const* editor) {
  m_editor = editor;
  return 0;
}

int ProcBase::Edit(TraceInfoType* trace, GenericWindow* window) {
  // An override of CanEdit may answer true only while m_editor is set, because the next step uses
  // the pointer unchecked.
  if (!CanEdit()) return -10;
  return m_editor->Edit(this, trace, window) ? 1 : 0;
}

// The new state is stored before the flag is raised, so whoever reacts to the flag reads the new
// value. A result of 0 means either "changed" or "was already off"; 1 means "was already on".
int ProcBase::SetEnable(FlagListener* listener, bool enable) {
  if (enable == m_enable) return m_enable ? 1 : 0;
  m_enable = enable;
  m_mfProcBaseFlag.Set(listener);
  return 0;
}

// Clearing comes first so that a null trace leaves an empty list instead of pointers to the
// sensors of an earlier trace.
void ProcBase::RefillSignals(TraceInfoType* trace) {
  m_signals.clear();
  if (trace) trace->GetSignalsList(m_signals, Sensor::All);
}

int ProcBase::Init(GenericPlatform const*, TraceInfoType* trace) {
  RefillSignals(trace);
  return 0;
}

int ProcBase::Reset(TraceInfoType* trace) {
  RefillSignals(trace);
  return 0;
}

std::string ProcBase::GetVersionInfo() const {
  return std::to_string(m_versionMajor) + "." + std::to_string(m_versionMinor);
}

// ---------------------------------------------------------------------------
// ProcBySensors

ProcBySensors::ProcBySensors(char const* name, char const* family, char const* description, int versionMajor,
                             int versionMinor, bool enable)
    : ProcBase(name, family, description, versionMajor, versionMinor, enable) {}

ProcBySensors::~ProcBySensors() = default;

bool ProcBySensors::GetEnabled(SensorType const* sensor) const {
  // Looked up with find because operator[] would add an entry for each sensor merely asked about.
  auto it = m_enabledSensors.find(sensor);
  return it != m_enabledSensors.end() && it->second;
}

void ProcBySensors::SetEnabled(SensorType const* sensor, bool enabled) { m_enabledSensors[sensor] = enabled; }

// Asks the trace afresh instead of using m_signals, which dates from the last Init or Reset.
// Callers can test an old map key against the set by its address alone, without touching a sensor
// that may be gone.
std::set<SensorType const*> ProcBySensors::HeldSignals(TraceInfoType* trace) {
  std::list<SensorType const*> signals;
  if (trace) trace->GetSignalsList(signals, Sensor::All);
  return {signals.begin(), signals.end()};
}

// ---------------------------------------------------------------------------
// ProcessorsListType

ProcessorsListType::ProcessorsListType(char const* name)
    : m_mfProcList(name ? name : ""), m_name(TextOf(name)) {}

ProcessorsListType::ProcessorsListType(ProcessorsListType const& other)
    : m_mfProcList(other.m_mfProcList), m_name(other.m_name), m_procs(other.m_procs) {}

ProcessorsListType& ProcessorsListType::operator=(ProcessorsListType const& other) {
  // Without this test, assigning a chain to itself would clear m_owned, and Close would no longer
  // delete its processors.
  if (this == &other) return *this;
  m_mfProcList = other.m_mfProcList;
  m_name = other.m_name;
  m_procs = other.m_procs;
  // The processors stay the other chain's to close.
  m_owned.clear();
  return *this;
}

ProcessorsListType::~ProcessorsListType() = default;

ProcBase* ProcessorsListType::GetProcByIndex(int index) {
  if (index < 0 || static_cast<unsigned long long>(index) >= m_procs.size()) return nullptr;
  return *std::next(m_procs.begin(), index);
}

ProcBase* ProcessorsListType::GetProcByName(char const* name) {
  if (!name) return nullptr;
  for (ProcBase* p : m_procs)
    if (p && std::strcmp(p->GetName(), name) == 0) return p;
  return nullptr;
}

// Disabled processors do not count: enabled ones reporting 100 and 40 beside a disabled one
// reporting 500 give 100. An empty chain gives 0.
unsigned long long ProcessorsListType::GetInvalidPreSamples() const {
  unsigned long long n = 0;
  for (ProcBase* p : m_procs)
    if (p && p->GetEnable()) n = std::max(n, p->GetInvalidPreSamples());
  return n;
}

unsigned long long ProcessorsListType::GetInvalidPostSamples() const {
  unsigned long long n = 0;
  for (ProcBase* p : m_procs)
    if (p && p->GetEnable()) n = std::max(n, p->GetInvalidPostSamples());
  return n;
}

bool ProcessorsListType::AnyEnabled() const {
  return std::any_of(m_procs.begin(), m_procs.end(), [](ProcBase const* p) { return p && p->GetEnable(); });
}

// Append a processor to one chain only, since two owning chains would each delete it. Appending it
// twice to the same chain makes it run twice but be owned once.
int ProcessorsListType::AppendProcessor(ProcBase* proc) {
  if (!proc) return -20;
  m_procs.push_back(proc);
  m_owned.insert(proc);
  return 0;
}

int ProcessorsListType::RemoveProcessor(ProcBase* proc) {
  if (!proc) return -20;
  m_procs.remove(proc);
  m_owned.erase(proc);
  return 0;
}

int ProcessorsListType::Init(GenericPlatform const* platform, TraceInfoType* trace) {
  int n = 0;
  for (ProcBase* p : m_procs) {
    if (!p) continue;
    // The processor's own result is dropped, so an error code neither stops the chain nor lowers
    // the count.
    p->Init(platform, trace);
    ++n;
  }
  return n;
}

int ProcessorsListType::Reset(TraceInfoType* trace) {
  int n = 0;
  for (ProcBase* p : m_procs) {
    if (!p) continue;
    p->Reset(trace);
    ++n;
  }
  return n;
}

int ProcessorsListType::Execute(TraceInfoType* trace) {
  int n = 0;
  for (ProcBase* p : m_procs) {
    if (!p || !p->GetEnable()) continue;
    p->Execute(trace);
    ++n;
  }
  return n;
}

// Erasing from the owned set doubles as the test for ownership. For a chain A, B, A that owns only
// A, the first A is closed and deleted, B is skipped, and the second A is skipped because its
// entry is gone; the result is 1. That second pointer is already dangling, so it may be compared
// but not followed.
int ProcessorsListType::Close() {
  int n = 0;
  // Taken out first: a processor's Close or destructor may look at the chain.
  std::list<ProcBase*> procs;
  procs.swap(m_procs);
  std::set<ProcBase*> owned;
  owned.swap(m_owned);
  for (ProcBase* p : procs) {
    // A processor that stands twice is closed once; a shared one is left to its owner.
    if (!p || owned.erase(p) == 0) continue;
    p->Close();
    delete p;
    ++n;
  }
  return n;
}

// Swaps the two pointers within the list: A, B, C becomes A, C, B for C. If the processor stands
// more than once, its first place is the one that moves.
int ProcessorsListType::MoveBefore(ProcBase* proc) {
  auto it = std::find(m_procs.begin(), m_procs.end(), proc);
  if (!proc || it == m_procs.end() || it == m_procs.begin()) return -10;
  std::iter_swap(it, std::prev(it));
  return 0;
}

int ProcessorsListType::MoveAfter(ProcBase* proc) {
  auto it = std::find(m_procs.begin(), m_procs.end(), proc);
  if (!proc || it == m_procs.end()) return -10;
  auto next = std::next(it);
  if (next == m_procs.end()) return -20;
  std::iter_swap(it, next);
  return 0;
}
