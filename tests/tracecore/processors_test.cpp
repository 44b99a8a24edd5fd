/*
 * Checks the processor chain and the processor base class. Fake processors append each call, and
 * their own destruction, to a string that is compared as a whole, so the order of calls and the
 * ownership of processors both become visible. The chain answers with the number of processors it
 * handled, while single failures have negative codes. Closing a chain deletes what it owns, so a
 * processor pointer held outside must not be used afterwards unless the processor was removed
 * first.
 */
#include "tracecore/processors.h"

#include <gtest/gtest.h>

#include <string>

#include "tracecore/recording/traceinfo.h"

namespace {

// Writes every call it receives into a shared log, its destruction included.
class LogProc : public ProcBase {
 public:
  // The log is borrowed and has to outlive the processor, because the destructor still writes to
  // it.
  LogProc(std::string* log, char const* name, bool enable = true, unsigned long long pre = 0,
          unsigned long long post = 0)
      : ProcBase(name, "Test", "logs its calls", 1, 0, enable), m_log(log), m_pre(pre), m_post(post) {}
  // GetName still works here, since the base part is destroyed only after this body.
  ~LogProc() override { *m_log += std::string("~") + GetName() + " "; }
  int Init(GenericPlatform const* p, TraceInfoType* t) override {
    *m_log += std::string("init:") + GetName() + " ";
    // Init alone goes on to the base class; Reset, Execute and Close just leave their note.
    return ProcBase::Init(p, t);
  }
  int Reset(TraceInfoType*) override { return Note("reset"); }
  int Execute(TraceInfoType*) override { return Note("exec"); }
  int Close() override { return Note("close"); }
  unsigned long long GetInvalidPreSamples() const override { return m_pre; }
  unsigned long long GetInvalidPostSamples() const override { return m_post; }
  // Gives each text its own letter, so a test can tell which of them a copy carried over.
  void SetTexts() {
    m_version = "v";
    m_method = "m";
    m_params = "p";
    m_comment = "c";
  }

 private:
  // Each entry ends with a blank, so the expected strings end with one too. The -1 would spoil the
  // expected counts if the chain added up or passed on the results.
  int Note(char const* what) {
    *m_log += std::string(what) + ":" + GetName() + " ";
    return -1;  // the chain ignores the processors' results
  }
  std::string* m_log;
  unsigned long long m_pre, m_post;
};

class CountingListener : public FlagListener {
 public:
  // The listener is tied to the flag on construction and counts how often that flag calls it.
  explicit CountingListener(ManagedFlag& flag) : FlagListener("count", flag) {}
  void PerformAction() override { ++calls; }
  int calls = 0;
};

TEST(ProcessorsList, EmptyChain) {
  ProcessorsListType chain("Empty");
  // The results are counts of processors, so 0 is the plain answer of an empty chain, and null
  // arguments do no harm. Passing a null processor is an error with its own code, -20.
  EXPECT_EQ(chain.Init(nullptr, nullptr), 0);
  EXPECT_EQ(chain.Reset(nullptr), 0);
  EXPECT_EQ(chain.Execute(nullptr), 0);
  EXPECT_EQ(chain.Close(), 0);
  EXPECT_EQ(chain.GetInvalidPreSamples(), 0u);
  EXPECT_EQ(chain.GetInvalidPostSamples(), 0u);
  EXPECT_EQ(chain.GetProcByIndex(0), nullptr);
  EXPECT_EQ(chain.GetProcByName("x"), nullptr);
  EXPECT_EQ(chain.AppendProcessor(nullptr), -20);
  EXPECT_EQ(chain.RemoveProcessor(nullptr), -20);
  EXPECT_EQ(chain.m_mfProcList.GetName(), "Empty");
}

TEST(ProcessorsList, RunsInOrderAndSkipsDisabledOnExecute) {
  std::string log;
  ProcessorsListType chain("Chain");
  chain.AppendProcessor(new LogProc(&log, "A", true, 5, 1));
  chain.AppendProcessor(new LogProc(&log, "B", false, 30, 30));
  chain.AppendProcessor(new LogProc(&log, "C", true, 12, 0));
  chain.AppendProcessor(new LogProc(&log, "D", true, 7, 2));

  // Of 5, 12 and 7 the largest is 12; for the samples after, 1, 0 and 2 give 2.
  EXPECT_EQ(chain.GetInvalidPreSamples(), 12u) << "the largest, not the sum; B is off";
  EXPECT_EQ(chain.GetInvalidPostSamples(), 2u);
  // Init and Reset reach the disabled B as well, so it is ready if it is enabled later. Only
  // Execute leaves it out and counts 3.
  EXPECT_EQ(chain.Init(nullptr, nullptr), 4);
  EXPECT_EQ(chain.Reset(nullptr), 4);
  EXPECT_EQ(chain.Execute(nullptr), 3);
  EXPECT_EQ(log, "init:A init:B init:C init:D reset:A reset:B reset:C reset:D exec:A exec:C exec:D ");
  log.clear();
  EXPECT_EQ(chain.Close(), 4);
  // Each processor is closed and deleted before the next one is closed, so Close must not touch a
  // processor earlier in the chain.
  EXPECT_EQ(log, "close:A ~A close:B ~B close:C ~C close:D ~D ");
  EXPECT_EQ(chain.Size(), 0u);
}

TEST(ProcessorsList, LookupMoveAndRemove) {
  std::string log;
  auto* a = new LogProc(&log, "A");
  auto* b = new LogProc(&log, "B");
  auto* c = new LogProc(&log, "C");
  LogProc outside(&log, "X");
  ProcessorsListType chain("Chain");
  for (ProcBase* p : {static_cast<ProcBase*>(a), static_cast<ProcBase*>(b), static_cast<ProcBase*>(c)})
    chain.AppendProcessor(p);

  EXPECT_EQ(chain.GetProcByIndex(2), c);
  EXPECT_EQ(chain.GetProcByIndex(3), nullptr);
  EXPECT_EQ(chain.GetProcByIndex(-1), nullptr);
  EXPECT_EQ(chain.GetProcByName("B"), b);
  EXPECT_EQ(chain.GetProcByName("b"), nullptr) << "case counts";

  // A processor already at the front gives -10 and one already at the end -20, while a stranger to
  // the chain gives -10 in both directions.
  EXPECT_EQ(chain.MoveBefore(a), -10);
  EXPECT_EQ(chain.MoveAfter(c), -20);
  EXPECT_EQ(chain.MoveBefore(&outside), -10);
  EXPECT_EQ(chain.MoveAfter(&outside), -10);
  // A move shifts the processor by a single place: c passes b and stops behind a.
  EXPECT_EQ(chain.MoveBefore(c), 0);
  EXPECT_EQ(chain.MoveAfter(a), 0);
  std::string order;
  for (ProcBase* p : chain) order += p->GetName();
  EXPECT_EQ(order, "CAB") << "A C B after the first move, C A B after the second";

  // Removing a processor that is not in the chain also gives 0, so the result does not tell
  // whether anything was taken out.
  EXPECT_EQ(chain.RemoveProcessor(&outside), 0);
  EXPECT_EQ(chain.RemoveProcessor(b), 0);
  EXPECT_EQ(chain.Size(), 2u);
  log.clear();
  EXPECT_EQ(chain.Close(), 2);
  EXPECT_EQ(log, "close:C ~C close:A ~A ") << "a removed processor is the caller's again";
  // The chain gave up b without deleting it, so it has to be freed here.
  delete b;
}

TEST(ProcessorsList, CopiedChainSharesButDoesNotOwn) {
  std::string log;
  ProcessorsListType chain("Chain");
  chain.AppendProcessor(new LogProc(&log, "A"));
  // Copying takes the pointers but not the ownership, so the copies are usable only until the
  // original chain closes.
  ProcessorsListType copy(chain);
  ProcessorsListType assigned("Other");
  assigned = chain;
  EXPECT_EQ(assigned.GetName(), "Chain");
  EXPECT_EQ(copy.GetProcByIndex(0), chain.GetProcByIndex(0));

  EXPECT_EQ(copy.Close(), 0);
  EXPECT_EQ(assigned.Close(), 0);
  EXPECT_EQ(log, "") << "closing a copy leaves the processors alone";
  EXPECT_EQ(chain.Execute(nullptr), 1);

  // A processor appended to the copy belongs to the copy.
  copy.AppendProcessor(new LogProc(&log, "B"));
  // Drops the exec:A entry left by the run above.
  log.clear();
  // Only B is counted and deleted. Had the copy deleted A as well, closing the original next would
  // touch freed memory.
  EXPECT_EQ(copy.Close(), 1);
  EXPECT_EQ(chain.Close(), 1);
  EXPECT_EQ(log, "close:B ~B close:A ~A ");
}

TEST(ProcessorsList, ProcessorAppendedTwiceIsDeletedOnce) {
  std::string log;
  ProcessorsListType chain("Chain");
  auto* a = new LogProc(&log, "A");
  chain.AppendProcessor(a);
  chain.AppendProcessor(a);
  // Both entries run, so the one processor executes twice in a pass.
  EXPECT_EQ(chain.Execute(nullptr), 2);
  log.clear();
  // Closing goes by distinct processors, as a second delete of the same pointer would be undefined
  // behaviour.
  EXPECT_EQ(chain.Close(), 1);
  EXPECT_EQ(log, "close:A ~A ");
}

TEST(ProcBase, EnableEditAndFlags) {
  std::string log;
  LogProc p(&log, "P");
  CountingListener other(p.m_mfProcBaseFlag);
  CountingListener self(p.m_mfProcBaseFlag);
  // SetEnable returns the state that holds after the call, 1 for on and 0 for off, not an error
  // code.
  EXPECT_EQ(p.SetEnable(&self, true), 1) << "no change: the current state";
  EXPECT_EQ(other.calls, 0);
  EXPECT_EQ(p.SetEnable(&self, false), 0);
  EXPECT_FALSE(p.GetEnable());
  EXPECT_EQ(other.calls, 1);
  EXPECT_EQ(self.calls, 0) << "the sender is not told";
  // Setting the state it already has notifies nobody, so the other listener stays at one call.
  EXPECT_EQ(p.SetEnable(&self, false), 0);
  EXPECT_EQ(other.calls, 1);

  EXPECT_FALSE(p.CanEdit());
  // Without an editor the answer is -10; with one, its bool becomes 1 or 0.
  EXPECT_EQ(p.Edit(nullptr, nullptr), -10);
  struct Editor : ProcEditorBase {
    bool answer = false;
    // True needs a non-null processor too, so the 1 below also shows that p is handed on to the
    // editor.
    bool Edit(ProcBase* proc, TraceInfoType*, GenericWindow*) const override { return answer && proc; }
  } editor;
  p.SetEditor(&editor);
  EXPECT_EQ(p.Edit(nullptr, nullptr), 0);
  editor.answer = true;
  EXPECT_EQ(p.Edit(nullptr, nullptr), 1);
  ProcEditorBase plain;
  p.SetEditor(&plain);
  EXPECT_EQ(p.Edit(nullptr, nullptr), 0);
}

TEST(ProcBase, CopiesAndVersion) {
  std::string log;
  LogProc p(&log, "P", false);
  p.SetRemovable(true);
  p.SetModified(true);
  p.SetTexts();
  EXPECT_EQ(p.GetVersionInfo(), "1.0");
  EXPECT_FALSE(p.CanClone());

  // The copy is a plain ProcBase, without the logging part. It takes the names, version numbers
  // and state flags but leaves the four texts empty, unlike the assignment further down.
  ProcBase copy(p);
  EXPECT_STREQ(copy.GetName(), "P");
  EXPECT_STREQ(copy.GetFamilyName(), "Test");
  EXPECT_STREQ(copy.GetDescr(), "logs its calls");
  EXPECT_EQ(copy.GetVersionMaj(), 1);
  EXPECT_EQ(copy.GetVersionMin(), 0);
  EXPECT_FALSE(copy.GetEnable());
  EXPECT_TRUE(copy.IsRemovable());
  EXPECT_TRUE(copy.IsModified());
  EXPECT_STREQ(copy.GetVersion(), "");
  EXPECT_STREQ(copy.GetMethod(), "");
  EXPECT_STREQ(copy.GetParams(), "");
  EXPECT_STREQ(copy.GetComment(), "");

  // Starts with version 2.3 and empty names, so the values found afterwards can only come from p.
  ProcBase assigned("Q", "", "", 2, 3, true);
  assigned = p;
  EXPECT_STREQ(assigned.GetMethod(), "m") << "assignment takes every text";
  EXPECT_EQ(assigned.GetVersionInfo(), "1.0");
}

TEST(ProcBase, InitTakesTheTracesSignalsOfBothClasses) {
  TraceInfoType trace;
  trace.AddSensor(0, new SensorType("Fz", 256, 0x20001, true, Sensor::Physical));
  trace.AddSensor(-1, new SensorType("RF", 256, 0x10001, false, Sensor::Virtual));
  trace.AddSensor(-2, new SensorType("TM", 256, 0x800000, true, Sensor::Virtual));
  ProcBase p("P", "", "", 1, 0, true);
  p.Init(nullptr, &trace);
  // Fz and TM count, while RF, created with false as its fourth argument, does not. TM at index -2
  // comes ahead of Fz at 0.
  EXPECT_EQ(p.GetNumSignals(), 2u);
  EXPECT_EQ((*p.begin())->GetName(), "TM");

  ProcBySensors bySensors("S", "", "", 1, 0, true);
  SensorType const* fz = trace.GetSensorByName("fz");
  // A sensor counts as disabled until it is set, and a copy takes over the choices made for each
  // sensor.
  EXPECT_FALSE(bySensors.GetEnabled(fz));
  bySensors.SetEnabled(fz, true);
  EXPECT_TRUE(bySensors.GetEnabled(fz));
  ProcBySensors copy(bySensors);
  EXPECT_TRUE(copy.GetEnabled(fz));
}

}  // namespace
