#pragma once
// The small pieces the inserter forms are built from: the controls they share,
// the box that tells the user what was done, and the handing of detected
// events to the events manager.
#include <QString>
#include <QStringList>
#include <list>

#include "tracecore/events/eventtypes.h"

class EventsManager;
class QComboBox;
class QSpinBox;
class QTreeWidget;
class QWidget;
class XSingleEvent;

namespace inserterwidgets {

constexpr auto kSpot = Event::Class::Spot;
constexpr auto kState = Event::Class::State;

// Why a negative threshold is refused while Rectify is on.
QString RectifiedBelowZero(double threshold);

QSpinBox* Spin(int lo, int hi, int value);
// A report list with these columns, fitted to their texts; multi lets the user pick several rows.
QTreeWidget* Report(QStringList const& columns, bool multi);
QComboBox* Choice(QStringList const& items);
// An editable choice of the types' labels, sorted, showing text.
QComboBox* TypeCombo(std::list<XEventType*> const& types, char const* text);
// An information box, or the message sink when no one is there to answer.
void Message(QWidget* owner, QString const& caption, QString const& text);

// Hands the events to the manager in one group, then merges each type's
// overlapping events; the list no longer owns them.
void InsertGroup(EventsManager* events, std::list<XSingleEvent*>& group, bool compact);
void DeleteAll(std::list<XSingleEvent*>& events);

}  // namespace inserterwidgets
