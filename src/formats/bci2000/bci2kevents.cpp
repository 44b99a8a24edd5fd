// BCI2000 states to events: stimulus states become spot events at every change
// of value, sequence and selection states become state events over every run
// of one value, and (on request, with an encoder) the target stimulus codes of
// each sequence are decoded into the symbol the user was selecting.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

#include "formats/bci2000/bci2kfileinfo.h"
#include "tracecore/events/eventsmanager.h"

namespace {

// The type name of a state value: "StimulusCode_05", "SelectedTarget_123".
std::string ValueTypeName(char const* state, int value) {
  char name[96];
  std::snprintf(name, sizeof name, "%.64s_%02d", state ? state : "", value);
  return name;
}

// Positions in kKnownStates in the order they are turned into events, and
// whether each gives spots (true) or runs.
constexpr struct {
  int known;
  bool spots;
} kEventOrder[] = {{0, true},  {2, true},  {3, true},  {1, true},  {4, false}, {5, false},
                   {6, false}, {7, false}, {8, false}, {9, false}, {10, false}};
static_assert(std::size(kEventOrder) == BCI2KFileInfoType::kKnownCount);

// A spot event and its samples, for the symbol step's range lookups.
struct SpotAt {
  long long begin, end;
  XSingleEvent* event;
};

}  // namespace

BCI2KSignal const* BCI2KFileInfoType::StateSignal(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_States.size()) return nullptr;
  const size_t at = m_SensInfo.size() + static_cast<size_t>(index);
  return at < m_Signals.size() ? &m_Signals[at] : nullptr;
}

std::map<int, XEventType*> BCI2KFileInfoType::MakeValueTypes(char const* name, std::set<int> const& values,
                                                             Event::Class::enClass cls) {
  std::map<int, XEventType*> types;
  for (int v : values)
    if (XEventType* type = CreateNewEventType(ValueTypeName(name, v).c_str(), cls, 0, ""))
      types.emplace(v, type);
  return types;
}

void BCI2KFileInfoType::AddSampleEvent(XEventType const* type, long long begin, long long end) {
  EventsManager* events = FileInfo::GetEvMgr();
  if (!type || !events) return;
  const unsigned int rate = events->GetEventsSR();
  const BCI2KTime b(begin, rate), e(end, rate);
  events->FastAddSingleEvent(type->CreateSingleEvent(XTimeInterval(&b, &e, 0, 0), nullptr));
}

void BCI2KFileInfoType::InsertSpotsFromSignals(int index, char const* name, std::set<int> const& values) {
  BCI2KSignal const* signal = StateSignal(index);
  if (!signal) return;
  const std::map<int, XEventType*> types = MakeValueTypes(name, values, Event::Class::Spot);
  if (types.empty()) return;
  long long previous = -1;  // below every value, so sample 0 always gives an event
  for (size_t s = 0; s < signal->size(); ++s) {
    const int v = StateValueOf((*signal)[s]);
    if (v == previous) continue;
    previous = v;
    const auto type = types.find(v);
    if (type != types.end())
      AddSampleEvent(type->second, static_cast<long long>(s), static_cast<long long>(s));
  }
}

void BCI2KFileInfoType::InsertStatesFromSignals(int index, char const* name, std::set<int> const& values) {
  BCI2KSignal const* signal = StateSignal(index);
  if (!signal) return;
  const std::map<int, XEventType*> types = MakeValueTypes(name, values, Event::Class::State);
  if (types.empty() || signal->empty()) return;
  size_t run = 0;
  int value = StateValueOf((*signal)[0]);
  for (size_t s = 1; s < signal->size(); ++s) {
    const int v = StateValueOf((*signal)[s]);
    if (v == value) continue;
    // The run of samples run .. s - 1 has ended: its event lasts s - run
    // samples, so that whoever loads the event's interval gets every sample
    // the state held its value.
    const auto type = types.find(value);
    if (type != types.end())
      AddSampleEvent(type->second, static_cast<long long>(run), static_cast<long long>(s));
    run = s;
    value = v;
  }
  // A run that lasts to the last sample ends with the recording: the last
  // trial of a run whose cue is still on when the recording stops is a trial
  // like the others.
  const auto type = types.find(value);
  if (type != types.end())
    AddSampleEvent(type->second, static_cast<long long>(run), static_cast<long long>(signal->size()));
}

void BCI2KFileInfoType::InsertKnownStateEvents() {
  for (auto const& step : kEventOrder) {
    const int index = m_KnownIndex[step.known];
    if (index < 0) continue;
    if (step.spots)
      InsertSpotsFromSignals(index, kKnownStates[step.known], m_KnownValues[step.known]);
    else
      InsertStatesFromSignals(index, kKnownStates[step.known], m_KnownValues[step.known]);
  }
}

void BCI2KFileInfoType::InsertSemanticSymbols() {
  EventsManager* events = FileInfo::GetEvMgr();
  Vx::TEncoder const& encoder = *m_pEncoder;
  Vx::VxSemanticAlphabet const* ssa = encoder.GetSSA();
  Vx::VxLogicalAlphabet const* lsa = encoder.GetLSA();
  if (!events || !ssa || !lsa) return;
  for (int i = 0; i < static_cast<int>(ssa->size()); ++i)
    if (Vx::VxSymbol const* symbol = ssa->GetSymbol(i))
      CreateNewEventType(symbol->GetText().c_str(), Event::Class::State, 0, "");

  XEventType* sequenceType = events->GetEventType("PhaseInSequence_02", Event::Class::State, 0);
  if (!sequenceType) return;
  std::list<XSingleEvent*> sequences;
  events->GetEventsOfType(sequences, sequenceType, true);

  // Every spot event by its first sample, to find those a range meets.
  const unsigned int rate = events->GetEventsSR();
  const BCI2KTime zero(0, rate);
  XTime const* origin = &zero;
  std::vector<SpotAt> spots;
  long long longest = 0;
  for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it) {
    XSingleEvent* e = *it;
    if (!e || e->GetClass() != Event::Class::Spot) continue;
    const long long b = e->GetBeginTime()->GetSamplesFrom(origin, rate);
    const long long en = e->GetEndTime()->GetSamplesFrom(origin, rate);
    spots.push_back({b, en, e});
    longest = std::max(longest, en - b);
  }
  std::stable_sort(spots.begin(), spots.end(),
                   [](SpotAt const& a, SpotAt const& b) { return a.begin < b.begin; });
  // The spots that meet [b, e] (both ends included), in time order.
  auto meeting = [&](long long b, long long e, auto&& visit) {
    auto it = std::lower_bound(spots.begin(), spots.end(), b - longest,
                               [](SpotAt const& s, long long at) { return s.begin < at; });
    for (; it != spots.end() && it->begin <= e; ++it)
      if (it->end >= b) visit(it->event);
  };

  for (XSingleEvent* sequence : sequences) {
    const long long b = sequence->GetBeginTime()->GetSamplesFrom(origin, rate);
    // The sequence's end is the first sample of the next phase: a stimulus
    // there belongs to what follows.
    const long long e = std::max<long long>(b, sequence->GetEndTime()->GetSamplesFrom(origin, rate) - 1);
    // The stimulus codes flashed with each target stimulus of the sequence.
    std::vector<XEventType*> codes;
    meeting(b, e, [&](XSingleEvent* stimulus) {
      if (strcasecmp(stimulus->GetName(), "StimulusType_01") != 0) return;
      const long long at = stimulus->GetBeginTime()->GetSamplesFrom(origin, rate);
      const long long to = stimulus->GetEndTime()->GetSamplesFrom(origin, rate);
      meeting(at, to, [&](XSingleEvent* code) {
        XEventType* type = code->GetType();
        if (type && strncasecmp(code->GetName(), "StimulusCode_", 13) == 0 &&
            std::find(codes.begin(), codes.end(), type) == codes.end())
          codes.push_back(type);
      });
    });
    if (codes.size() >= 3) continue;
    Vx::LogicalSequence logical;
    for (XEventType const* type : codes)
      if (auto const* symbol =
              dynamic_cast<Vx::VxLogicalSymbol const*>(lsa->FindSymbol(type->GetLabel(), true)))
        logical.push_back(symbol);
    std::vector<Vx::VxSemanticSymbol const*> decoded;
    encoder.Decode(logical.cbegin(), logical.cend(), decoded);
    if (decoded.empty()) {
      std::reverse(logical.begin(), logical.end());
      encoder.Decode(logical.cbegin(), logical.cend(), decoded);
    }
    if (decoded.size() != 1 || !decoded.front()) continue;
    if (XEventType* symbolType = FindEventType(decoded.front()->GetText().c_str(), Event::Class::State, ""))
      if (XTimeInterval const* interval = sequence->GetTimeInterval())
        events->FastAddSingleEvent(symbolType->CreateSingleEvent(*interval, nullptr));
  }
}
