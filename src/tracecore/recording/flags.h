#pragma once
// Change flags and their listeners, with the command history of a piece of
// shared state.
//
// A ManagedFlag is a named notification point owned by shared state (the events
// of a recording, the montage list, a processor's enable state). Objects that
// depend on that state hold a FlagListener registered with the flag. Raising the
// flag calls OnFlagSet() of every registered listener except the sender, in
// registration order, synchronously. A change may be recorded as a Topic in the
// flag's CommandHistory; a PauseManagedFlag guard holds notifications back during
// a bulk change and delivers at most one when the outermost pause ends.
//
// Lifetime rules: a flag never owns its listeners. A listener unregisters itself
// when destroyed; a flag that is destroyed first detaches its listeners, so
// either may go first. A copied flag starts without listeners. Notification
// walks a snapshot of the listener list and skips every listener unregistered
// meanwhile, so a listener that is removed (or destroyed) by another listener's
// action is never called. A listener must not destroy itself from its own
// PerformAction().
//
// Everything runs in the user-interface thread; nothing is locked.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tracecore/recording/xtime.h"

class ManagedFlag;

class FlagListener {
 public:
  FlagListener(char const* name, ManagedFlag& flag);
  // A null flag leaves the listener unregistered.
  FlagListener(char const* name, ManagedFlag* flag);
  // Watches the same flag as `other` and registers with it.
  FlagListener(FlagListener const& other);
  // Takes the other's flag, name, set and enabled state; the registration moves
  // with the watched flag (off the old one, onto the new one), so a flag never
  // keeps a listener that no longer watches it.
  FlagListener& operator=(FlagListener const& other);
  virtual ~FlagListener();

  // The flag's call: when enabled, set becomes true, PerformAction() runs, then
  // Reset(). When disabled, nothing.
  virtual void OnFlagSet();
  // Raises the watched flag on behalf of this listener: every other listener is notified.
  virtual void SetFlag();
  virtual void SetEnable(bool enable);
  // The work of a derived listener on notification; IsSet() is true meanwhile.
  virtual void PerformAction() {}

  void Reset() {
    m_set = false;
    m_enabled = true;
  }
  bool IsSet() const { return m_set; }
  bool IsEnabled() const { return m_enabled; }
  ManagedFlag* GetManagedFlag() const { return m_flag; }
  std::string const& GetName() const { return m_name; }

 private:
  friend class ManagedFlag;
  ManagedFlag* m_flag = nullptr;
  std::string m_name;
  bool m_set = false;
  bool m_enabled = true;
};

// One recorded change: text, author and an optional time (an owned clone).
class Topic {
 public:
  Topic(char const* text, char const* author, XTime const* time);
  Topic(Topic const& other);
  Topic& operator=(Topic const& other);
  Topic(Topic&&) noexcept = default;
  Topic& operator=(Topic&&) noexcept = default;
  ~Topic();

  std::string const& GetTopic() const { return m_text; }
  std::string const& GetAuthor() const { return m_author; }
  XTime* GetTime() const { return m_time.get(); }

 private:
  std::string m_text;
  std::string m_author;
  std::unique_ptr<XTime> m_time;
};

class CommandHistory {
 public:
  using iterator = std::vector<Topic>::iterator;
  using const_iterator = std::vector<Topic>::const_iterator;

  explicit CommandHistory(char const* name = "");
  // Copies the topics; the copy's name is empty.
  CommandHistory(CommandHistory const& other) : m_topics(other.m_topics) {}
  // Replaces the topics; the target keeps its name.
  CommandHistory& operator=(CommandHistory const& other) {
    m_topics = other.m_topics;
    return *this;
  }

  // Both return the number of topics afterwards.
  unsigned long long AppendTopic(Topic const& topic);
  unsigned long long AppendTopic(char const* text, char const* author, XTime const* time);

  iterator begin() { return m_topics.begin(); }
  iterator end() { return m_topics.end(); }
  const_iterator begin() const { return m_topics.begin(); }
  const_iterator end() const { return m_topics.end(); }

  // One line a topic ("text\tauthor\ttime" with the time as date and time, or
  // "---"), each followed by the separator.
  void GetCommandHistory(std::ostream& os, char const* separator) const;

  bool IsEmpty() const { return m_topics.empty(); }
  unsigned long long Size() const { return m_topics.size(); }
  void Reset() { m_topics.clear(); }
  std::string const& GetName() const { return m_name; }

 private:
  std::string m_name;
  std::vector<Topic> m_topics;
};

class ManagedFlag {
 public:
  ManagedFlag() : ManagedFlag("") {}
  explicit ManagedFlag(char const* name);
  // History topics (under an empty name), pause count and tracing; no listeners,
  // nothing pending.
  ManagedFlag(ManagedFlag const& other);
  // Replaces the history's topics (the name stays) and copies the pause count,
  // the pending state and tracing; the target keeps its own listeners.
  ManagedFlag& operator=(ManagedFlag const& other);
  // Detaches every listener (they no longer watch a flag).
  ~ManagedFlag();

  // Both always return 0. A listener is registered at most once.
  int AddListener(FlagListener* listener);
  int RemoveListener(FlagListener* listener);

  // Raises the flag on behalf of `sender` (may be null): while paused the
  // notification is held back, otherwise every other listener is called.
  void Set(FlagListener* sender);

  // Records a topic and raises the flag. Returns the number of topics in the
  // history afterwards, or 0 (nothing recorded, nobody notified) when tracing is off.
  unsigned long long AppendTopic(char const* text, FlagListener* sender, char const* author,
                                 XTime const* time);
  unsigned long long AppendTopic(Topic const& topic, FlagListener* sender);

  // Pause count +1 (true) or -1 (false); when it becomes 0 with a notification
  // held back, that notification is delivered on behalf of `sender`.
  void SetPause(FlagListener* sender, bool pause);
  bool IsPaused() const { return m_pause != 0; }

  // Drops a held-back notification and resets (enables) every listener.
  void Reset();

  bool HasHistory() const { return !m_history.IsEmpty(); }
  void ResetHistory() { m_history.Reset(); }
  std::string const& GetName() const { return m_history.GetName(); }
  void GetHistory(std::ostream& os, char const* separator) const {
    m_history.GetCommandHistory(os, separator);
  }
  CommandHistory const& History() const { return m_history; }

  void EnableTracing() { m_tracing = true; }
  void DisbleTracing() { m_tracing = false; }
  bool IsTracingEnabled() const { return m_tracing; }

  // The registered listeners in registration order.
  std::vector<FlagListener*> const& GetListeners() const { return m_listeners; }

 private:
  // One notification walk in progress; the destructor marks every active walk
  // so that it stops at once.
  struct Walk {
    bool flagGone = false;
    Walk* outer = nullptr;
  };

  void Notify(FlagListener* sender);

  std::vector<FlagListener*> m_listeners;
  CommandHistory m_history;
  int m_pause = 0;
  bool m_tracing = true;
  bool m_pending = false;
  Walk* m_walk = nullptr;
};

// Holds a flag paused for its lifetime; at its end a notification held back in
// the meantime is delivered once, on behalf of the sender given here.
class PauseManagedFlag {
 public:
  PauseManagedFlag(ManagedFlag& flag, FlagListener* sender);
  ~PauseManagedFlag();
  PauseManagedFlag(PauseManagedFlag const&) = delete;
  // Takes the other's flag and sender. On another flag, the pause moves with it:
  // the old flag's pause ends (as at destruction) and the new flag is paused.
  PauseManagedFlag& operator=(PauseManagedFlag const& other);

 private:
  ManagedFlag* m_flag;
  FlagListener* m_sender;
};
