#pragma once

// The operations of the event calculator, one per page, as plain functions over
// the events manager and time lists, so that they run without the form. Each
// returns the new events (owned by the caller, not yet in any manager); the form
// collects them in its preview and hands them to the recording in one batch.
// Amounts "in samples" are at the rate `sr` given; amounts in ms at rate 1000.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <vector>

#include "platform/os/random.h"
#include "tracecore/events.h"

namespace formkit {

using NewEvents = std::vector<std::unique_ptr<XSingleEvent>>;
using SourceEvents = std::list<XSingleEvent*>;
// Told now and then how far a long operation has come (`done` of `total`
// steps); answers false to stop it, which then returns what it made so far.
using Progress = std::function<bool(unsigned long long done, unsigned long long total)>;

// ---- Spots and states moved, thinned, repeated, resized ------------------------

// Each event moved by `shift` samples; those that leave `rec` are skipped.
NewEvents ShiftEvents(SourceEvents const& src, XTimeInterval const& rec, unsigned sr,
                      XEventType const* target, int shift);
// Event n (from 0, all sources together in time order) is kept when
// n mod (skip + 1) == offset; kept events keep their times.
NewEvents DecimateEvents(SourceEvents const& src, XEventType const* target, int offset, int skip);
// Every event repeated at offset + k x step samples for offset + k x step <=
// offset + duration; pulses outside `rec` are skipped (and never counted out
// one by one). A step below 1 counts as 1.
NewEvents PulseTrainEvents(SourceEvents const& src, XTimeInterval const& rec, unsigned sr,
                           XEventType const* target, int offset, int step, int duration,
                           Progress const& progress = {});
// At most how many pulses PulseTrainEvents tries for one event of a recording
// of `recordingSamples`: duration / step + 1, the duration cut to the recording.
unsigned long long PulsesPerEvent(unsigned long long recordingSamples, int step, int duration);
// How many pulses of PulseTrainEvents begin inside `rec`, counted without
// making them, so that a train the recording cannot hold is refused first.
unsigned long long PulseTrainCount(SourceEvents const& src, XTimeInterval const& rec, unsigned sr, int offset,
                                   int step, int duration);
// Begin moved by `dBegin`, end by `dEnd` samples; states leaving `rec` are skipped.
NewEvents ResizeStates(SourceEvents const& src, XTimeInterval const& rec, unsigned sr,
                       XEventType const* target, int dBegin, int dEnd);

enum class SpotToStateMode { None, Sequence, Trigger };
// A state from every event of `beginType`: to the next event of `endType`
// (Sequence), or from begin + offset for `duration` samples (Trigger). The ends
// are clamped into `rec`.
NewEvents SpotsToStates(EventsManager const& mgr, XEventType const* beginType, XEventType const* endType,
                        SpotToStateMode mode, int offset, int duration, XTimeInterval const& rec, unsigned sr,
                        XEventType const* target);

// ---- State splitting ----------------------------------------------------------

// The type "<target label> - k" of the target's class and build mode, made
// (and added to the manager) when missing.
XEventType* GetOrCreateNumberedType(EventsManager& mgr, XEventType const* target, int k);
// Every state cut into `parts` equal parts (the remainder at the end left out);
// part k goes to the numbered type k.
NewEvents DivideStates(EventsManager& mgr, SourceEvents const& src, XTimeInterval const& rec, unsigned sr,
                       XEventType const* target, int parts);
// Windows of `sizeMs` from `offsetMs` after each state's begin, `overlapPct`
// percent overlapping, each ending before the state's end; window k goes to the
// numbered type k. The step between windows is at least 1 ms.
NewEvents WindowStates(EventsManager& mgr, SourceEvents const& src, XTimeInterval const& rec,
                       XEventType const* target, int offsetMs, int sizeMs, int overlapPct);

enum class StateEnd { Begin = 0, End = 1, Both = 2 };
NewEvents StateEndSpots(SourceEvents const& src, XTimeInterval const& rec, XEventType const* target,
                        StateEnd which);

// ---- Logic and relative positions ---------------------------------------------

enum class LogicOp { And, Or, Xor, Not };
// Group A and B are the intervals of the selected events in time order;
// `aIsState` / `bIsState` their classes (A's is also the target's).
NewEvents LogicalOperation(XTimeList const& a, bool aIsState, XTimeList const& b, bool bIsState, LogicOp op,
                           bool removeOverlap, XTimeInterval const& rec, XEventType const* target);
// For each interval of `first`, the first event of `second` after (Forward) or
// the last before (Backward) its begin, or its end with `fromEnd`, copied into
// the target with its own times.
NewEvents RelativePosition(EventsManager const& mgr, XTimeList const& first, XEventType const* second,
                           Search::Direction direction, bool fromEnd, XEventType const* target);

// ---- Packets and random spots -------------------------------------------------

// Packets of spots following each other at min..max samples; a packet closed by
// a longer or shorter distance gives its spots less skipFirst / skipLast, as
// spots or as one state.
NewEvents TrainAnalyzer(XTimeList const& spots, unsigned sr, int minSamples, int maxSamples, int skipFirst,
                        int skipLast, bool asState, XEventType const* target);
// A 31-bit draw from two 15-bit draws and one bit.
int Random31(platform::Random& rng);
// `count` spots at random over `rec`.
NewEvents RandomSpots(XTimeInterval const& rec, unsigned sr, int count, XEventType const* target,
                      platform::Random& rng, Progress const& progress = {});
// floor(n x percent / 100) of the sources chosen at random, cloned into the
// target; with `jitter` each clone moves by from + j ms, 0 <= j < |to - from|.
NewEvents RandomClones(SourceEvents const& src, int percent, bool jitter, int fromMs, int toMs,
                       XEventType const* target, platform::Random& rng);

// ---- Counters and patterns ----------------------------------------------------

// Events of `events` at ranks from..to (from 1; clamped into 1 <= from < to <=
// size) into types "<label>_<v>" (v zero-padded to the digits of the size),
// a new value every `inc` events, restarting after `modulus` values (0 never).
// The types are added to the manager with one notification for the run.
NewEvents CounterEvents(EventsManager& mgr, XTimeList const& events, XEventType const* target, int from,
                        int to, int inc, int modulus);
// Occurrences of the type sequence within `maxMs` from the first event's begin to
// the last one's end; with `perfectMatch` no pool event may come in between.
NewEvents PatternEvents(EventsManager const& mgr, std::vector<XEventType const*> const& sequence,
                        std::set<XEventType const*> const& pool, int maxMs, bool perfectMatch,
                        bool allowOverlap, XEventType const* target);

}  // namespace formkit
