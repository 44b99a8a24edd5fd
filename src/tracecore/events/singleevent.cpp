/*
 * Implements events as a borrowed type pointer plus an owned interval and owned optional
 * attributes, and sorts collections of them by begin time. Name and class are read through the
 * type at each call, so a change to a type shows in its events at once, and the type must outlive
 * them. All the sorting functions end in one stable vector sort, which works on integer keys where
 * it can and on time comparisons otherwise.
 */
#include "tracecore/events/singleevent.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/os/folders.h"
#include "syscore/errors.h"
#include "tracecore/recording/timekeys.h"

// ---------------------------------------------------------------------------
// Attributes

Attributes::~Attributes() = default;

// The copy holds the same raw address in m_pointer; what it points to is neither duplicated here
// nor freed by the destructor.
Attributes* Attributes::Clone() const { return new Attributes(*this); }

// ---------------------------------------------------------------------------
// XSingleEvent

XSingleEvent::XSingleEvent(XEventType const* type, XTimeInterval const& interval, Attributes* attributes)
    : m_attributes(attributes),
      m_type(const_cast<XEventType*>(type)),
      m_interval(std::make_unique<XTimeInterval>(interval)) {}

XSingleEvent::~XSingleEvent() = default;

XSingleEvent* XSingleEvent::Clone(XEventType const* type) const {
  return new XSingleEvent(type ? type : m_type, *m_interval, m_attributes ? m_attributes->Clone() : nullptr);
}

// Goes through the virtual one-argument form, so a derived class that overrides that form is used
// here too.
XSingleEvent* XSingleEvent::Clone() const { return Clone(nullptr); }

bool XSingleEvent::IsEqualTo(XSingleEvent const* other, bool comparePointers) const {
  if (!other) return false;
  if (!(*m_interval == *other->m_interval) || m_type != other->m_type) return false;
  // Attributes present on one side only do not make the events differ, and marker names and sizes
  // are not compared.
  if (m_attributes && other->m_attributes) {
    if (m_attributes->GetValue() != other->m_attributes->GetValue()) return false;
    if (comparePointers && m_attributes->GetPointer() != other->m_attributes->GetPointer()) return false;
  }
  return true;
}

XTime* XSingleEvent::GetBeginTime() const { return m_interval->GetBeginPtr(); }

XTime* XSingleEvent::GetEndTime() const { return m_interval->GetEndPtr(); }

XTime* XSingleEvent::GetCenterTime(unsigned int rate) const { return m_interval->CreateCenter(rate); }

XEventType* XSingleEvent::GetType() const { return m_type; }

void XSingleEvent::SetType(XEventType const* type) { m_type = const_cast<XEventType*>(type); }

// The text belongs to the type's label: it becomes invalid when the label is changed or the type
// destroyed.
char const* XSingleEvent::GetName() const { return m_type ? m_type->GetLabel() : ""; }

Event::Class::enClass XSingleEvent::GetClass() const {
  return m_type ? m_type->GetClass() : Event::Class::Unknown;
}

void XSingleEvent::SetTime(XTimeInterval const& interval) { *m_interval = interval; }

int XSingleEvent::AdjustRange(int a, int b, unsigned int rate) { return m_interval->AdjustRange(a, b, rate); }

bool XSingleEvent::HasDuration() const { return m_interval->HasDuration(); }

// ---------------------------------------------------------------------------
// Sorting

bool MyEventsSort::operator()(XSingleEvent const* a, XSingleEvent const* b) const {
  if (!a || !b) return false;
  XTime const* ta = a->GetBeginTime();
  XTime const* tb = b->GetBeginTime();
  return ta && tb && ta->IsLessThan(tb);
}

namespace {

template <class P>
void StableSortVector(std::vector<P>& events) {
  // One integer key is computed per event, so the sort compares plain numbers instead of calling
  // into the time objects for each comparison.
  tracecore::TickKeys keys;
  std::vector<std::pair<long long, P>> keyed;
  keyed.reserve(events.size());
  for (P e : events) {
    long long k = 0;
    if (!keys.Key(e ? e->GetBeginTime() : nullptr, k)) break;
    keyed.emplace_back(k, e);
  }
  // Up to here only keyed has been filled and events is untouched, so the fallback starts from the
  // original order and equal begins still keep their places.
  if (!keys.Ok()) {
    std::stable_sort(events.begin(), events.end(), MyEventsSort());
    return;
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](auto const& a, auto const& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) events[i] = keyed[i].second;
}

template <class P>
void StableSortList(std::list<P>& events) {
  // The list's nodes stay where they are and only the pointers in them are rewritten; an iterator
  // held across the sort stays valid but may then refer to another event.
  std::vector<P> v(events.begin(), events.end());
  StableSortVector(v);
  std::copy(v.begin(), v.end(), events.begin());
}

// The sort-timing line of the development trace, written only when the
// reporter's display level lets development traces through.
void TraceSortTime(double seconds) {
  // Tested first so that no folder is created when the trace is off.
  if (GetErrorLevel() < 7) return;
  const std::string folder = platform::ConfigHome() + "QexStudio/";
  platform::MakeDirs(folder);
  NotifyError((folder + "_debug.txt").c_str(), 1, 7, nullptr, "Sorted in %g sec.", seconds);
}

}  // namespace

namespace tracecore {
void SortEventsByBegin(std::list<XSingleEvent*>& events) { StableSortList(events); }
void SortEventsByBegin(std::list<XSingleEvent const*>& events) { StableSortList(events); }
void SortEventsByBegin(std::vector<XSingleEvent*>& events) { StableSortVector(events); }
}  // namespace tracecore

void SingleEventListSort(std::list<XSingleEvent*>& events) {
  // A steady clock keeps the measured time unaffected by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  tracecore::SortEventsByBegin(events);
  TraceSortTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void SingleEventListSort(std::list<XSingleEvent const*>& events) { tracecore::SortEventsByBegin(events); }
