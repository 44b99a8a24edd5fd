/*
 * Creates and copies event types, tests their mode bits for erasing and editing, and looks up
 * class labels in one map shared by every type.
 */
#include "tracecore/events/eventtypes.h"

#include "tracecore/events/singleevent.h"

std::map<Event::Class::enClass, std::string> XEventType::smClassLabel;

XEventType::XEventType(char const* label, Event::Class::enClass cls, Event::BuildMode::enMode mode,
                       char const* comment)
    : m_label(label ? label : ""), m_comment(comment ? comment : ""), m_class(cls), m_mode(mode) {}

XEventType::~XEventType() = default;

XEventType* XEventType::Clone() const {
  return new XEventType(m_label.c_str(), m_class, m_mode, m_comment.c_str());
}

bool XEventType::IsErasable() const { return (m_mode & Event::BuildMode::NotErasable) == 0; }

// Mode 0 passes both this test and IsErasable; a nonzero mode needs the Editable bit here.
bool XEventType::IsEditable() const { return m_mode == 0 || (m_mode & Event::BuildMode::Editable) != 0; }

XSingleEvent* XEventType::CreateSingleEvent(XTimeInterval const& interval, Attributes* attributes) const {
  return new XSingleEvent(this, interval, attributes);
}

IndexedEventType::~IndexedEventType() = default;

// A class without a label yields an empty string, and operator[] then inserts that entry, so even
// this lookup can modify the shared map.
std::string GetClassLabel(XEventType const& type) { return XEventType::smClassLabel[type.GetClass()]; }

std::string GetClassLabel(XEventType const* type) { return type ? GetClassLabel(*type) : std::string(); }
