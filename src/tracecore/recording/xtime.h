#pragma once
// Times of a recording: a whole number of ticks at a resolution in ticks per
// second (normally the sampling rate, so that a tick is a sample).
//
// XTime is the abstract interface all code uses through pointers; XTTime<T>
// holds the tick count and supplies the default behaviour; XTime64 is the
// concrete time of the core and the base of every format driver's own time
// class. Times are polymorphic values: they are copied with Clone, owned by
// whoever made them and deleted through the virtual destructor.
//
// Conversions between a tick count and a number of samples at some rate follow
// the multiply-divide rule (64-bit product, nearest integer, halves away from
// zero). Tick counts are 64-bit throughout, so recordings far longer than 2^31
// ticks keep exact times.
//
// Comparisons between times of one resolution compare the tick counts; between
// resolutions the other time is converted to samples at the resolution of the
// time asked. Derived time classes keep these comparisons (the interval lists
// and the events manager rely on them for their fast paths).

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

class XTime {
 public:
  // The text form of a time. Values outside 0 to 4 read as 0.
  using DTMode = int;
  static constexpr DTMode dtTime = 0;        // hh:mm:ss
  static constexpr DTMode dtTimeMs = 1;      // hh:mm:ss.mmm
  static constexpr DTMode dtDate = 2;        // a time without a date prints as dtTime
  static constexpr DTMode dtDateTime = 3;    // likewise
  static constexpr DTMode dtDateTimeMs = 4;  // a time without a date prints as dtTimeMs

  XTime() = default;
  // A resolution of 0 is stored as 1: every time divides by its resolution.
  explicit XTime(unsigned int resolution) : m_resolution(resolution ? resolution : 1) {}
  XTime(XTime const&) = default;
  XTime& operator=(XTime const&) = default;
  virtual ~XTime() = default;

  virtual XTime* Clone() const = 0;
  virtual std::string GetString(DTMode mode) const = 0;
  // The text of the span from `from` to this time, in the plain form of
  // XTime64 whatever the time class (the text of this time for a null `from`).
  virtual std::string GetStringFrom(XTime const* from, DTMode mode) const = 0;
  virtual std::string GetStringOffsetBySamples(int n, unsigned int rate, DTMode mode) const = 0;
  virtual int SetString(std::string const& text, DTMode mode) = 0;
  // Samples at `rate` from `from` to this time.
  virtual int GetSamplesFrom(XTime const* from, unsigned int rate) const = 0;
  virtual XTime* OffsetBySamples(int n, unsigned int rate) = 0;
  virtual bool IsEqualTo(XTime const* t) const = 0;
  virtual bool IsGreaterThan(XTime const* t) const = 0;
  virtual bool IsLessThan(XTime const* t) const = 0;
  virtual void Assign(XTime const* t) = 0;
  virtual void Set(XTime const* t) = 0;
  virtual void SetZero() = 0;
  virtual unsigned int GetYear() const = 0;
  virtual unsigned int GetMonth() const = 0;
  virtual unsigned int GetDay() const = 0;
  virtual unsigned int GetHour() const = 0;
  virtual unsigned int GetMinute() const = 0;
  virtual unsigned int GetSecond() const = 0;
  virtual unsigned int GetMillisecond() const = 0;
  virtual void SetDate(unsigned int day, unsigned int month, int year) = 0;
  virtual void SetTime(unsigned int hour, unsigned int minute, unsigned int second, unsigned int ms) = 0;
  // Rescales the tick count to a new resolution (truncating toward zero).
  virtual void ChangeTimeSR(unsigned int resolution) = 0;

  unsigned int GetResolutionSR() const { return m_resolution; }
  bool IsLessEqThan(XTime const* t) const { return IsEqualTo(t) || IsLessThan(t); }
  bool IsGreaterEqThan(XTime const* t) const { return IsEqualTo(t) || IsGreaterThan(t); }

 protected:
  unsigned int m_resolution = 1;
};

bool operator==(XTime const& a, XTime const& b);

template <typename T>
class XTTime : public XTime {
 public:
  XTTime() = default;
  XTTime(T const& ticks, unsigned int resolution) : XTime(resolution), m_ticks(ticks) {}

  XTime* Clone() const override { return new XTTime<T>(*this); }
  std::string GetString(DTMode) const override { return "GetString"; }
  std::string GetStringFrom(XTime const* from, DTMode mode) const override;
  std::string GetStringOffsetBySamples(int n, unsigned int rate, DTMode mode) const override;
  int SetString(std::string const&, DTMode) override { return -1; }
  int GetSamplesFrom(XTime const*, unsigned int) const override { return 0; }
  XTime* OffsetBySamples(int, unsigned int) override { return nullptr; }
  bool IsEqualTo(XTime const* t) const override;
  bool IsGreaterThan(XTime const* t) const override;
  bool IsLessThan(XTime const* t) const override;
  void Assign(XTime const* t) override;
  void Set(XTime const* t) override { Assign(t); }
  void SetZero() override { m_ticks = T(); }
  unsigned int GetYear() const override { return 0; }
  unsigned int GetMonth() const override { return 0; }
  unsigned int GetDay() const override { return 0; }
  unsigned int GetHour() const override { return 0; }
  unsigned int GetMinute() const override { return 0; }
  unsigned int GetSecond() const override { return 0; }
  unsigned int GetMillisecond() const override { return 0; }
  void SetDate(unsigned int, unsigned int, int) override {}
  void SetTime(unsigned int, unsigned int, unsigned int, unsigned int) override {}
  // A time class must give its own rescaling: throws std::logic_error with the
  // text "ChangeTimeSR Must Be Implemented".
  void ChangeTimeSR(unsigned int resolution) override;

  // Subtracts another time of this tick type (nothing for other times).
  virtual void Subtract(XTime const* t);
  // Subtracts t, brought to this resolution first when the resolutions differ.
  virtual void Subtract(XTTime<T> const* t);

  // The signed number of samples at `rate` from `from` to this time, without
  // the 32-bit limit of GetSamplesFrom. The comparisons between resolutions use it.
  virtual long long GetSamplesFrom64(XTime const* from, unsigned int rate) const {
    return GetSamplesFrom(from, rate);
  }

  T const& GetTicks() const { return m_ticks; }
  void SetTicks(T const& ticks) { m_ticks = ticks; }

 protected:
  T m_ticks = T();
};

class XTime64 : public XTTime<long long> {
 public:
  // Placed between hours, minutes and seconds in every text form of a time.
  static std::string sTimeSep;

  XTime64() = default;
  // A 32-bit tick value widens with its sign.
  XTime64(long long ticks, unsigned int resolution) : XTTime<long long>(ticks, resolution) {}
  XTime64(XTime64 const&) = default;
  // Copies the tick count only: the target keeps its own resolution (Assign copies both).
  XTime64& operator=(XTime64 const& other) {
    m_ticks = other.m_ticks;
    return *this;
  }

  XTime* Clone() const override { return new XTime64(*this); }
  std::string GetString(DTMode mode) const override;
  // Parsing a text is not supported: -100, nothing changes.
  int SetString(std::string const&, DTMode) override { return -100; }
  // 0 when `from` is null or not an XTime64; a difference beyond 32 bits is
  // clamped to the nearest 32-bit value, so its sign stays right.
  int GetSamplesFrom(XTime const* from, unsigned int rate) const override;
  long long GetSamplesFrom64(XTime const* from, unsigned int rate) const override;
  XTime* OffsetBySamples(int n, unsigned int rate) override;
  // A resolution of 0 changes nothing.
  void ChangeTimeSR(unsigned int resolution) override;
};

// Compare the tick counts alone, whatever the resolutions.
inline bool operator<(XTime64 const& a, XTime64 const& b) { return a.GetTicks() < b.GetTicks(); }
inline bool operator>(XTime64 const& a, XTime64 const& b) { return a.GetTicks() > b.GetTicks(); }

// ---------------------------------------------------------------------------
// XTTime<T>

template <typename T>
std::string XTTime<T>::GetStringFrom(XTime const* from, DTMode mode) const {
  if (!from) return GetString(mode);
  if constexpr (std::is_convertible_v<T, long long>) {
    // Event lists ask this for every row: times of one resolution need no copy.
    auto* other = dynamic_cast<XTTime<T> const*>(from);
    if (other && other->m_resolution == m_resolution)
      return XTime64(static_cast<long long>(m_ticks - other->m_ticks), m_resolution).XTime64::GetString(mode);
  }
  std::unique_ptr<XTime> copy(Clone());
  auto* same = dynamic_cast<XTTime<T>*>(copy.get());
  if (!same) return copy->GetString(mode);
  same->Subtract(from);
  // The difference is a span of time, not a time of the recording: a driver's
  // own GetString would add the recording's clock start back to it.
  if constexpr (std::is_convertible_v<T, long long>)
    return XTime64(static_cast<long long>(same->GetTicks()), same->GetResolutionSR())
        .XTime64::GetString(mode);
  else
    return copy->GetString(mode);
}

template <typename T>
std::string XTTime<T>::GetStringOffsetBySamples(int n, unsigned int rate, DTMode mode) const {
  std::unique_ptr<XTime> copy(Clone());
  copy->OffsetBySamples(n, rate);
  return copy->GetString(mode);
}

template <typename T>
bool XTTime<T>::IsEqualTo(XTime const* t) const {
  auto* same = dynamic_cast<XTTime<T> const*>(t);
  if (same && same->m_resolution == m_resolution) return m_ticks == same->m_ticks;
  return GetSamplesFrom64(t, m_resolution) == 0;
}

template <typename T>
bool XTTime<T>::IsGreaterThan(XTime const* t) const {
  auto* same = dynamic_cast<XTTime<T> const*>(t);
  if (same && same->m_resolution == m_resolution) return m_ticks > same->m_ticks;
  return GetSamplesFrom64(t, m_resolution) > 0;
}

template <typename T>
bool XTTime<T>::IsLessThan(XTime const* t) const {
  auto* same = dynamic_cast<XTTime<T> const*>(t);
  if (same && same->m_resolution == m_resolution) return m_ticks < same->m_ticks;
  return GetSamplesFrom64(t, m_resolution) < 0;
}

template <typename T>
void XTTime<T>::Assign(XTime const* t) {
  if (auto* same = dynamic_cast<XTTime<T> const*>(t)) {
    m_ticks = same->m_ticks;
    m_resolution = same->m_resolution;
  }
}

template <typename T>
void XTTime<T>::ChangeTimeSR(unsigned int) {
  throw std::logic_error("ChangeTimeSR Must Be Implemented");
}

template <typename T>
void XTTime<T>::Subtract(XTime const* t) {
  if (auto* same = dynamic_cast<XTTime<T> const*>(t)) Subtract(same);
}

template <typename T>
void XTTime<T>::Subtract(XTTime<T> const* t) {
  if (!t) return;
  if (t->m_resolution == m_resolution) {
    m_ticks -= t->m_ticks;
    return;
  }
  std::unique_ptr<XTime> copy(t->Clone());
  copy->ChangeTimeSR(m_resolution);
  if (auto* same = dynamic_cast<XTTime<T> const*>(copy.get())) m_ticks -= same->m_ticks;
}
