/*
 * Holds the settings and scratch buffers shared by the filters of single sensors, and decides when
 * a derived filter must rebuild itself. Most setters store a value and call Flush, which runs the
 * derived DoFlush and sets a flag on the owning processor. Execute passes through MakeReady first,
 * so DoExecute runs only after a DoFlush that followed the last Flush or assignment.
 */
#include "tracecore/filters/filtersignal.h"

#include <algorithm>

#include "platform/os/numconv.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/recording/tracecursor.h"

namespace {

// Attributes keep the current value when missing; numbers carry a dot.
void ReadBool(pugi::xml_node const& node, char const* name, bool& value) {
  pugi::xml_attribute a = node.attribute(name);
  if (a) value = a.as_bool(value);
}

// The number is parsed into a local first, so text that does not parse leaves the current value
// untouched.
void ReadDouble(pugi::xml_node const& node, char const* name, double& value) {
  pugi::xml_attribute a = node.attribute(name);
  double v = 0.0;
  if (a && platform::ParseDouble(a.value(), v)) value = v;
}

}  // namespace

FilterSignalBase::FilterSignalBase(char const* name, ProcFilterSensorsList* owner)
    : m_owner(owner), m_name(name ? name : "") {}

// The owner and the scratch buffers are not copied; ProcFilterSensorsList calls SetOwner on each
// clone it takes.
FilterSignalBase::FilterSignalBase(FilterSignalBase const& other)
    : m_name(other.m_name),
      m_sampleRate(other.m_sampleRate),
      m_hiPassFreq(other.m_hiPassFreq),
      m_loPassFreq(other.m_loPassFreq),
      m_notchFreq(other.m_notchFreq),
      m_notch(other.m_notch),
      m_enabled(other.m_enabled),
      m_switchedOn(other.m_switchedOn),
      m_zeroPhase(other.m_zeroPhase) {}

// The owner stays as it was and is not notified. Clearing m_ready makes the next MakeReady run
// DoFlush on the new settings.
FilterSignalBase& FilterSignalBase::operator=(FilterSignalBase const& other) {
  if (this == &other) return *this;
  m_name = other.m_name;
  m_outBuf = other.m_outBuf;
  m_inBuf = other.m_inBuf;
  m_sampleRate = other.m_sampleRate;
  m_hiPassFreq = other.m_hiPassFreq;
  m_loPassFreq = other.m_loPassFreq;
  m_notchFreq = other.m_notchFreq;
  m_notch = other.m_notch;
  m_enabled = other.m_enabled;
  m_switchedOn = other.m_switchedOn;
  m_zeroPhase = other.m_zeroPhase;
  m_ready = false;
  return *this;
}

FilterSignalBase::~FilterSignalBase() = default;

int FilterSignalBase::Init(unsigned int sampleRate) { return SetSR(sampleRate); }

// Does not flush: the caller must call Flush afterwards, as LoadXMLConfig does.
int FilterSignalBase::LoadConfig(pugi::xml_node const& node) {
  ReadBool(node, "Enabled", m_enabled);
  m_switchedOn = m_enabled;
  ReadDouble(node, "HPFDef", m_hiPassFreq);
  ReadDouble(node, "LPFDef", m_loPassFreq);
  ReadBool(node, "NotchDef", m_notch);
  return 0;
}

void FilterSignalBase::MakeReady() {
  if (!m_ready) {
    DoFlush();
    m_ready = true;
  }
}

int FilterSignalBase::Execute(TraceCursorType const* cursor, std::valarray<float>* data) {
  MakeReady();
  return DoExecute(cursor, data);
}

int FilterSignalBase::SetChnParams(double hiPass, double loPass, bool notch, bool enable,
                                   unsigned int sampleRate) {
  // The rate is stored first because HasNotch below tests against it. A setting whose Has check
  // fails keeps its old value.
  m_sampleRate = sampleRate;
  if (HasHiPass()) m_hiPassFreq = hiPass;
  if (HasLoPass()) m_loPassFreq = loPass;
  if (HasNotch()) m_notch = notch;
  m_enabled = enable;
  m_switchedOn = enable;
  return Flush();
}

int FilterSignalBase::SetEnable(bool enable) {
  m_enabled = enable;
  m_switchedOn = enable;
  return Flush();
}

int FilterSignalBase::SetSR(unsigned int sampleRate) {
  m_sampleRate = sampleRate;
  return Flush();
}

bool FilterSignalBase::GetEnable() const {
  return m_enabled && (m_notch || m_sampleRate * 0.5 > m_loPassFreq || m_hiPassFreq > 0.0);
}

int FilterSignalBase::Flush() {
  m_ready = false;
  const int r = DoFlush();
  if (m_owner) m_owner->m_mfProcBaseFlag.Set(nullptr);
  return r;
}

// The margin of 2.1 is stricter than the half-rate limit in IsNotchInForce: a 50 Hz notch needs a
// rate above 105 Hz here, but only above 100 Hz there.
bool FilterSignalBase::HasNotch() const { return m_sampleRate > m_notchFreq * 2.1; }

int FilterSignalBase::SetHiPassFreq(double hz) {
  m_hiPassFreq = hz;
  return Flush();
}

int FilterSignalBase::SetLoPassFreq(double hz) {
  m_loPassFreq = hz;
  return Flush();
}

int FilterSignalBase::SetNotch(bool notch) {
  if (HasNotch()) m_notch = notch;
  return Flush();
}

bool FilterSignalBase::SetZeroPhase(bool zeroPhase) {
  const bool changed = zeroPhase != m_zeroPhase;
  m_zeroPhase = zeroPhase;
  return changed;
}

bool FilterSignalBase::IsNotchInForce() const {
  return m_notch && m_notchFreq > 0.0 && m_notchFreq < m_sampleRate * 0.5;
}

unsigned long long FilterSignalBase::BlockLength(TraceCursorType const* cursor,
                                                 std::valarray<float> const* data) {
  if (!cursor || !data) return 0;
  return std::min<unsigned long long>(cursor->m_nLoadedSmpl, data->size());
}

void FilterSignalBase::ReleaseScratch() {
  // Swapping with an empty temporary gives the memory back, whereas clear would keep the capacity.
  std::vector<double>().swap(m_inBuf);
  std::vector<double>().swap(m_outBuf);
}
