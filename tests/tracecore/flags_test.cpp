/*
 * Exercises how a flag passes notifications to its registered listeners, how pauses hold them
 * back, and how topics build up a history. Listeners register on construction and append their
 * names to a shared log when notified, so the log's contents show who was called, how often and in
 * which order. Raising the flag with a sender skips that sender, while a null sender reaches every
 * enabled listener. The remaining tests cover ownership: copies, assignments, and flags or
 * listeners destroyed in either order or in the middle of a notification.
 */
#include "tracecore/recording/flags.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes its name into a shared log on each notification; an optional action
// runs inside PerformAction.
class LogListener : public FlagListener {
 public:
  // The log is kept by address and has to outlive the listener. A null flag is allowed and makes a
  // listener that watches nothing.
  LogListener(const char* name, ManagedFlag* flag, std::vector<std::string>& log)
      : FlagListener(name, flag), m_log(&log) {}
  void PerformAction() override {
    // The suffix appears if the action runs while the listener is not marked as set, so every
    // expected log of bare names also checks that state.
    m_log->push_back(GetName() + (IsSet() ? "" : "(not set)"));
    if (action) action();
  }
  std::function<void()> action;

 private:
  // A pointer rather than a reference keeps the class assignable, which the assignment test relies
  // on. Assigning also redirects the target to the source's log.
  std::vector<std::string>* m_log;
};

using Log = std::vector<std::string>;

TEST(ManagedFlag, NotifiesEveryOtherListenerInRegistrationOrder) {
  ManagedFlag flag("m_mfEvents");
  Log log;
  LogListener a("a", &flag, log), b("b", &flag, log), c("c", &flag, log);
  b.SetFlag();
  EXPECT_EQ(log, (Log{"a", "c"}));
  EXPECT_FALSE(a.IsSet()) << "reset after the action";
  log.clear();
  flag.Set(nullptr);
  EXPECT_EQ(log, (Log{"a", "b", "c"}));
  EXPECT_EQ(flag.GetName(), "m_mfEvents");
}

TEST(ManagedFlag, RegistrationIsUniqueAndRemovalTolerant) {
  ManagedFlag flag;
  Log log;
  LogListener a("a", &flag, log);
  LogListener loose("loose", nullptr, log);
  // The constructor has already registered a. Adding it again succeeds without a second entry,
  // otherwise the log at the end would read a twice.
  EXPECT_EQ(flag.AddListener(&a), 0);
  EXPECT_EQ(flag.RemoveListener(&loose), 0);
  EXPECT_EQ(flag.GetListeners().size(), 1u);
  loose.SetFlag();  // watches nothing: does nothing
  EXPECT_TRUE(log.empty());
  flag.Set(nullptr);
  EXPECT_EQ(log, (Log{"a"}));
}

TEST(ManagedFlag, PauseDeliversOneNotificationAtTheOutermostEnd) {
  ManagedFlag flag;
  Log log;
  LogListener a("a", &flag, log), b("b", &flag, log);
  {
    PauseManagedFlag outer(flag, &a);
    {
      PauseManagedFlag inner(flag, &a);
      // Three raises fall into the pause: a plain Set, a topic and one sent by b. They collapse
      // into a single delivery when the outer guard ends, and that guard's sender, a, is the one
      // skipped. So b is told even though it raised the flag itself.
      flag.Set(nullptr);
      flag.AppendTopic("x", nullptr, "", nullptr);
      b.SetFlag();
      EXPECT_TRUE(flag.IsPaused());
    }
    EXPECT_TRUE(log.empty()) << "inner end delivers nothing";
  }
  EXPECT_EQ(log, (Log{"b"})) << "one notification, not to the guard's sender";
  EXPECT_FALSE(flag.IsPaused());

  log.clear();
  { PauseManagedFlag idle(flag, nullptr); }
  EXPECT_TRUE(log.empty()) << "a quiet pause notifies nobody";

  // The same pause without a guard: the sender passed to the call that ends it is left out, so
  // only a hears.
  flag.SetPause(&b, true);
  flag.Set(nullptr);
  flag.SetPause(&b, false);
  EXPECT_EQ(log, (Log{"a"}));
}

TEST(ManagedFlag, DisabledListenersAreSkippedUntilReset) {
  ManagedFlag flag;
  Log log;
  LogListener a("a", &flag, log), b("b", &flag, log);
  a.SetEnable(false);
  flag.Set(nullptr);
  EXPECT_EQ(log, (Log{"b"}));
  // Reset switches disabled listeners back on without notifying anyone. The log then holds b from
  // the first Set and a, b from the second.
  flag.Reset();
  EXPECT_TRUE(a.IsEnabled());
  flag.Set(nullptr);
  EXPECT_EQ(log, (Log{"b", "a", "b"}));

  // Reset drops a held-back notification.
  log.clear();
  {
    PauseManagedFlag p(flag, nullptr);
    flag.Set(nullptr);
    flag.Reset();
  }
  EXPECT_TRUE(log.empty());
}

TEST(ManagedFlag, TopicsAndTracing) {
  ManagedFlag flag("f");
  Log log;
  LogListener a("a", &flag, log);
  flag.DisbleTracing();
  // AppendTopic returns the number of topics in the history. With tracing off it stores nothing,
  // returns 0 and does not raise the flag either.
  EXPECT_EQ(flag.AppendTopic("off", nullptr, "", nullptr), 0u);
  EXPECT_FALSE(flag.HasHistory());
  EXPECT_TRUE(log.empty());

  flag.EnableTracing();
  {
    // Topics are recorded at once during a pause, as the counts 1 and 2 show, and only the
    // notification waits. It goes out with the guard's null sender, so a receives it although it
    // sent the second topic.
    PauseManagedFlag p(flag, nullptr);
    EXPECT_EQ(flag.AppendTopic("one", nullptr, "me", nullptr), 1u);
    // 3725 ticks at one per second are 1 h 2 min 5 s, printed below as 01:02:05.
    XTime64 t(3725, 1);
    EXPECT_EQ(flag.AppendTopic(Topic("two", "you", &t), &a), 2u);
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, (Log{"a"}));
  EXPECT_EQ(flag.AppendTopic("three", &a, "", nullptr), 3u);
  EXPECT_EQ(log.size(), 1u) << "the sender is not notified";

  std::ostringstream os;
  flag.GetHistory(os, "|");
  // Each entry is topic, author and time separated by tabs, then a line break and the given
  // separator. A topic without a time shows three dashes.
  EXPECT_EQ(os.str(), "one\tme\t---\n|two\tyou\t01:02:05\n|three\t\t---\n|");
  flag.ResetHistory();
  EXPECT_FALSE(flag.HasHistory());
}

TEST(Topic, OwnsAClonedTime) {
  auto t = std::make_unique<XTime64>(10, 1000);
  Topic topic("text", "author", t.get());
  // Destroying the original time proves that the topic holds its own clone. Copying and assigning
  // must clone again, or two topics would own one object.
  t.reset();
  ASSERT_NE(topic.GetTime(), nullptr);
  Topic copy = topic;
  EXPECT_NE(copy.GetTime(), topic.GetTime());
  Topic other("o", "p", nullptr);
  other = copy;
  EXPECT_EQ(other.GetTopic(), "text");
  EXPECT_TRUE(other.GetTime()->IsEqualTo(topic.GetTime()));
  // Null texts become empty strings.
  EXPECT_EQ(Topic(nullptr, nullptr, nullptr).GetAuthor(), "");
}

TEST(CommandHistory, CopiesTopicsNotTheName) {
  CommandHistory h("name");
  EXPECT_EQ(h.AppendTopic("a", "", nullptr), 1u);
  CommandHistory copy(h);
  EXPECT_EQ(copy.GetName(), "");
  EXPECT_EQ(copy.Size(), 1u);
  // The name belongs to the object, not to its contents: a copy starts unnamed, and an assigned
  // history keeps the name it had.
  CommandHistory target("kept");
  target = h;
  EXPECT_EQ(target.GetName(), "kept");
  EXPECT_EQ(target.begin()->GetTopic(), "a");
}

TEST(ManagedFlag, CopiesStartWithoutListeners) {
  ManagedFlag flag("f");
  Log log;
  LogListener a("a", &flag, log);
  flag.AppendTopic("t", nullptr, "", nullptr);
  // The topic above notified a. Clearing the log lets the later checks show that neither the copy
  // nor the assigned flag reaches the source's listener.
  log.clear();

  ManagedFlag copy(flag);
  EXPECT_EQ(copy.GetName(), "");
  EXPECT_TRUE(copy.HasHistory());
  EXPECT_TRUE(copy.GetListeners().empty());
  copy.Set(nullptr);
  EXPECT_TRUE(log.empty());

  ManagedFlag assigned("mine");
  Log log2;
  LogListener own("own", &assigned, log2);
  // Assignment brings over the history but leaves name and listeners alone. It also notifies
  // nobody, since log2 holds a single entry after the Set that follows.
  assigned = flag;
  EXPECT_EQ(assigned.GetName(), "mine");
  EXPECT_TRUE(assigned.HasHistory());
  assigned.Set(nullptr);
  EXPECT_EQ(log2, (Log{"own"}));
  EXPECT_TRUE(log.empty());
}

TEST(ManagedFlag, EitherSideMayBeDestroyedFirst) {
  Log log;
  auto flag = std::make_unique<ManagedFlag>("f");
  LogListener a("a", flag.get(), log);
  // A dying flag clears the pointer in its listeners, and a dying listener removes itself from its
  // flag, so neither is left pointing at the other.
  flag.reset();
  EXPECT_EQ(a.GetManagedFlag(), nullptr);
  a.SetFlag();  // nothing to raise

  ManagedFlag f2;
  { LogListener gone("gone", &f2, log); }
  EXPECT_TRUE(f2.GetListeners().empty());
}

TEST(ManagedFlag, ListenersRemovedDuringNotificationAreNotCalled) {
  ManagedFlag flag;
  Log log;
  LogListener a("a", &flag, log);
  auto b = std::make_unique<LogListener>("b", &flag, log);
  LogListener c("c", &flag, log);
  // b is destroyed while the flag is still walking its listeners: it must be skipped, and c after
  // it must still be called.
  a.action = [&] { b.reset(); };
  flag.Set(nullptr);
  EXPECT_EQ(log, (Log{"a", "c"}));

  // A listener whose action destroys the flag ends the walk.
  log.clear();
  auto owned = std::make_unique<ManagedFlag>();
  LogListener first("first", owned.get(), log), second("second", owned.get(), log);
  // Once this action returns, the flag no longer exists, so Set must not touch its own members or
  // go on to second.
  first.action = [&] { owned.reset(); };
  ManagedFlag* raw = owned.get();
  raw->Set(nullptr);
  EXPECT_EQ(log, (Log{"first"}));
  EXPECT_EQ(second.GetManagedFlag(), nullptr);
}

TEST(FlagListener, AssignmentMovesTheRegistration) {
  ManagedFlag f1, f2;
  Log log;
  LogListener on1("on1", &f1, log), on2("on2", &f2, log);
  // The target leaves f1 and joins f2, so that each listener stays registered with just the flag
  // it points to.
  on1 = on2;
  EXPECT_EQ(on1.GetManagedFlag(), &f2);
  EXPECT_TRUE(f1.GetListeners().empty());
  f2.Set(nullptr);
  EXPECT_EQ(log, (Log{"on2", "on2"})) << "both now listen to f2 (the name was copied)";

  LogListener copy(on2);
  EXPECT_EQ(f2.GetListeners().size(), 3u);
}

TEST(PauseManagedFlag, AssignmentMovesThePause) {
  ManagedFlag f1, f2;
  Log log;
  LogListener a("a", &f1, log), b("b", &f2, log);
  {
    PauseManagedFlag p1(f1, nullptr);
    PauseManagedFlag p2(f2, nullptr);
    f1.Set(nullptr);
    // Assignment first ends the pause on f1, which delivers the held notification to a, and then
    // pauses f2 a second time. The Set on f2 therefore waits until both guards are gone and
    // reaches b once.
    p1 = p2;
    EXPECT_EQ(log, (Log{"a"})) << "f1's pause ended with the assignment";
    EXPECT_FALSE(f1.IsPaused());
    f2.Set(nullptr);
  }
  EXPECT_FALSE(f2.IsPaused());
  EXPECT_EQ(log, (Log{"a", "b"}));
}

}  // namespace
