#pragma once
// Event types: the label, comment, class and build mode that every event of a
// recording refers to. The events manager of a recording owns its types; events
// point to them.

#include <map>
#include <string>

#include "tracecore/recording/intervals.h"

namespace Event {
namespace Class {
// Whether the events of a type are instants or stretches of time.
using enClass = int;
constexpr enClass Spot = 1;          // "Spot": a trigger, a marker
constexpr enClass State = 2;         // "State": a condition, an artifact stretch
constexpr enClass Unknown = 0xFFFF;  // "Unknown": a default type, an event without a type
}  // namespace Class
namespace BuildMode {
// Bit set; 0 counts as editable and erasable.
using enMode = int;
constexpr enMode NotErasable = 1;  // the type must not be erased
constexpr enMode Editable = 2;     // the user may edit its events
}  // namespace BuildMode
}  // namespace Event

class Attributes;
class XSingleEvent;

class XEventType {
 public:
  // Empty label and comment, class Unknown, mode Editable.
  XEventType() = default;
  XEventType(char const* label, Event::Class::enClass cls, Event::BuildMode::enMode mode,
             char const* comment);
  // Every field, the owner's value included.
  XEventType(XEventType const&) = default;
  XEventType& operator=(XEventType const&) = default;
  virtual ~XEventType();

  // A new plain XEventType with the same label, class, mode and comment (no
  // owner's value), owned by the caller.
  virtual XEventType* Clone() const;
  // Bit NotErasable clear.
  virtual bool IsErasable() const;
  // Mode 0, or bit Editable set.
  virtual bool IsEditable() const;
  // A new event of this type over a copy of the interval, owning `attributes`
  // (may be null); owned by the caller and added to no manager.
  virtual XSingleEvent* CreateSingleEvent(XTimeInterval const& interval, Attributes* attributes) const;

  char const* GetLabel() const { return m_label.c_str(); }
  void SetLabel(char const* label) { m_label = label ? label : ""; }
  char const* GetComment() const { return m_comment.c_str(); }
  void SetComment(char const* comment) { m_comment = comment ? comment : ""; }
  Event::Class::enClass GetClass() const { return m_class; }
  Event::BuildMode::enMode GetMode() const { return m_mode; }

  // A pointer-sized value for the owner's use; the core never reads it.
  void* GetOwnerData() const { return m_ownerData; }
  void SetOwnerData(void* data) { m_ownerData = data; }

  // Labels of the classes, shared by the whole process; every objects builder
  // fills in "Spot", "State" and "Unknown" when it is constructed.
  static std::map<Event::Class::enClass, std::string> smClassLabel;

 private:
  void* m_ownerData = nullptr;
  std::string m_label;
  std::string m_comment;
  Event::Class::enClass m_class = Event::Class::Unknown;
  Event::BuildMode::enMode m_mode = Event::BuildMode::Editable;
};

// A type numbered by its driver.
class IndexedEventType : public XEventType {
 public:
  IndexedEventType(char const* label, Event::Class::enClass cls, Event::BuildMode::enMode mode,
                   char const* comment)
      : XEventType(label, cls, mode, comment) {}
  IndexedEventType(IndexedEventType const&) = default;
  IndexedEventType(IndexedEventType&&) = default;
  IndexedEventType& operator=(IndexedEventType const&) = default;
  IndexedEventType& operator=(IndexedEventType&&) = default;
  ~IndexedEventType() override;

  void SetIndex(int index) { m_index = index; }
  int GetIndex() const { return m_index; }

 private:
  int m_index = -1;
};

// The label of the type's class; a class without a label gets an empty entry.
std::string GetClassLabel(XEventType const& type);
// The empty text for a null type.
std::string GetClassLabel(XEventType const* type);
