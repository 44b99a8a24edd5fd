/*
 * Carries a change of shared state to the objects watching it, and keeps a log of such changes. A
 * raise enters through Set or AppendTopic, is held as one pending mark while the pause count is
 * not zero, and otherwise runs Notify, which calls OnFlagSet on the listeners. Flag and listener
 * point at each other, so constructors, assignments and destructors on both sides keep the two
 * pointers in step. Each pause must be matched by one release, which the guard at the end does by
 * scope.
 */
#include "tracecore/recording/flags.h"

#include <algorithm>

namespace {
// A std::string must not be built from a null pointer, so null becomes empty text.
std::string Text(char const* s) { return s ? s : ""; }
}  // namespace

// ---------------------------------------------------------------------------
// FlagListener

FlagListener::FlagListener(char const* name, ManagedFlag& flag) : FlagListener(name, &flag) {}

FlagListener::FlagListener(char const* name, ManagedFlag* flag) : m_flag(flag), m_name(Text(name)) {
  if (m_flag) m_flag->AddListener(this);
}

FlagListener::FlagListener(FlagListener const& other)
    : m_flag(other.m_flag), m_name(other.m_name), m_set(other.m_set), m_enabled(other.m_enabled) {
  if (m_flag) m_flag->AddListener(this);
}

FlagListener& FlagListener::operator=(FlagListener const& other) {
  if (this == &other) return *this;
  // With the same flag on both sides the registration is left alone, so this listener keeps its
  // place in the notification order.
  if (m_flag != other.m_flag) {
    if (m_flag) m_flag->RemoveListener(this);
    m_flag = other.m_flag;
    if (m_flag) m_flag->AddListener(this);
  }
  m_name = other.m_name;
  m_set = other.m_set;
  m_enabled = other.m_enabled;
  return *this;
}

FlagListener::~FlagListener() {
  if (m_flag) m_flag->RemoveListener(this);
}

void FlagListener::OnFlagSet() {
  if (!m_enabled) return;
  m_set = true;
  PerformAction();
  // Runs after the action and also enables the listener again, so a SetEnable(false) made inside
  // PerformAction does not outlast the call.
  Reset();
}

void FlagListener::SetFlag() {
  if (m_flag) m_flag->Set(this);
}

void FlagListener::SetEnable(bool enable) { m_enabled = enable; }

// ---------------------------------------------------------------------------
// Topic and CommandHistory

Topic::Topic(char const* text, char const* author, XTime const* time)
    : m_text(Text(text)), m_author(Text(author)), m_time(time ? time->Clone() : nullptr) {}

Topic::Topic(Topic const& other)
    : m_text(other.m_text),
      m_author(other.m_author),
      m_time(other.m_time ? other.m_time->Clone() : nullptr) {}

Topic& Topic::operator=(Topic const& other) {
  if (this == &other) return *this;
  m_text = other.m_text;
  m_author = other.m_author;
  // The clone is made before reset deletes the old time, and each topic owns its own copy.
  m_time.reset(other.m_time ? other.m_time->Clone() : nullptr);
  return *this;
}

Topic::~Topic() = default;

CommandHistory::CommandHistory(char const* name) : m_name(Text(name)) {}

unsigned long long CommandHistory::AppendTopic(Topic const& topic) {
  m_topics.push_back(topic);
  return m_topics.size();
}

unsigned long long CommandHistory::AppendTopic(char const* text, char const* author, XTime const* time) {
  m_topics.emplace_back(text, author, time);
  return m_topics.size();
}

void CommandHistory::GetCommandHistory(std::ostream& os, char const* separator) const {
  for (Topic const& t : m_topics) {
    os << t.GetTopic() << '\t' << t.GetAuthor() << '\t'
       << (t.GetTime() ? t.GetTime()->GetString(XTime::dtDateTime) : std::string("---")) << '\n';
    os.flush();
    if (separator) os << separator;
  }
}

// ---------------------------------------------------------------------------
// ManagedFlag

ManagedFlag::ManagedFlag(char const* name) : m_history(name) {}

// Listeners are left out because their own pointers still name the source flag. Walks are left out
// because they belong to calls running on the source.
ManagedFlag::ManagedFlag(ManagedFlag const& other)
    : m_history(other.m_history), m_pause(other.m_pause), m_tracing(other.m_tracing) {}

ManagedFlag& ManagedFlag::operator=(ManagedFlag const& other) {
  if (this == &other) return *this;
  m_history = other.m_history;
  m_pause = other.m_pause;
  m_pending = other.m_pending;
  m_tracing = other.m_tracing;
  return *this;
}

ManagedFlag::~ManagedFlag() {
  for (Walk* w = m_walk; w; w = w->outer) w->flagGone = true;
  // Without this a listener destroyed later would call RemoveListener on a dead flag.
  for (FlagListener* l : m_listeners) l->m_flag = nullptr;
}

int ManagedFlag::AddListener(FlagListener* listener) {
  if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
  return 0;
}

int ManagedFlag::RemoveListener(FlagListener* listener) {
  auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
  if (it != m_listeners.end()) m_listeners.erase(it);
  return 0;
}

void ManagedFlag::Notify(FlagListener* sender) {
  // A listener's action may register or remove listeners, raise this flag
  // again, or even destroy the flag's owner: walk a snapshot, call only those
  // still registered, and stop when the flag is gone.
  const std::vector<FlagListener*> snapshot = m_listeners;
  // Lives on the stack and links to the walk it interrupts, so when a listener raises the flag
  // again the destructor can reach every level of nesting.
  Walk walk;
  walk.outer = m_walk;
  m_walk = &walk;
  for (FlagListener* l : snapshot) {
    if (l == sender) continue;
    if (std::find(m_listeners.begin(), m_listeners.end(), l) == m_listeners.end()) continue;
    l->OnFlagSet();
    // The flag's members no longer exist here, so not even m_walk may be restored; only the local
    // walk can still be read.
    if (walk.flagGone) return;
  }
  m_walk = walk.outer;
  m_pending = false;
}

void ManagedFlag::Set(FlagListener* sender) {
  if (m_pause != 0) {
    m_pending = true;
    return;
  }
  Notify(sender);
}

unsigned long long ManagedFlag::AppendTopic(char const* text, FlagListener* sender, char const* author,
                                            XTime const* time) {
  return AppendTopic(Topic(text, author, time), sender);
}

unsigned long long ManagedFlag::AppendTopic(Topic const& topic, FlagListener* sender) {
  if (!m_tracing) return 0;
  // The count is taken before Notify, since a listener may clear the history or destroy the flag.
  // The topic is recorded even during a pause; only the notification waits.
  const unsigned long long n = m_history.AppendTopic(topic);
  if (m_pause != 0) {
    m_pending = true;
    return n;
  }
  Notify(sender);
  return n;
}

void ManagedFlag::SetPause(FlagListener* sender, bool pause) {
  m_pause += pause ? 1 : -1;
  // Pauses nest: with a count of 2 and three raises held back, the first release gives 1 and does
  // nothing, the second gives 0 and notifies once. The senders of the held raises are not kept, so
  // only the sender passed here is skipped.
  if (m_pause == 0 && m_pending) Notify(sender);
}

void ManagedFlag::Reset() {
  m_pending = false;
  for (FlagListener* l : m_listeners) l->Reset();
}

// ---------------------------------------------------------------------------
// PauseManagedFlag

PauseManagedFlag::PauseManagedFlag(ManagedFlag& flag, FlagListener* sender)
    : m_flag(&flag), m_sender(sender) {
  m_flag->SetPause(m_sender, true);
}

PauseManagedFlag::~PauseManagedFlag() { m_flag->SetPause(m_sender, false); }

PauseManagedFlag& PauseManagedFlag::operator=(PauseManagedFlag const& other) {
  if (this == &other) return *this;
  if (m_flag != other.m_flag) {
    // The old flag is released with the old sender, before both are overwritten, because this
    // release may deliver its pending notification.
    m_flag->SetPause(m_sender, false);
    m_flag = other.m_flag;
    m_sender = other.m_sender;
    m_flag->SetPause(m_sender, true);
  } else {
    m_sender = other.m_sender;
  }
  return *this;
}
