/*
 * Operates a mixed processor list through its montage processors alone. One cast helper picks them
 * out for the lookups, the Init, Reset and Execute walks, the montage hand-out and the clean-up in
 * Close. The walks count processors reached, so a list of montage, other, montage yields 2.
 */
#include "tracecore/processing/montageprocessor.h"

#include <vector>

namespace {

// Null for a null entry as well as for another class, so one test covers both.
ProcMontage* AsMontageProc(ProcBase* proc) { return dynamic_cast<ProcMontage*>(proc); }

}  // namespace

ProcMontage::ProcMontage(char const* name, char const* family, bool enable)
    : ProcBase(name, family, "MontageDescription", 1, 0, enable) {}

ProcMontage::~ProcMontage() = default;

int ProcMontage::Init(GenericPlatform const* platform, TraceInfoType* trace) {
  return ProcBase::Init(platform, trace);
}

ListProcMtgListType::ListProcMtgListType() : ProcessorsListType("ListProcMtgListType") {}

ListProcMtgListType::~ListProcMtgListType() = default;

// The index passes to the base unchanged; it is not renumbered over the montage processors.
ProcBase* ListProcMtgListType::GetProcByIndex(int index) {
  return AsMontageProc(ProcessorsListType::GetProcByIndex(index));
}

ProcBase* ListProcMtgListType::GetProcByName(char const* name) {
  return AsMontageProc(ProcessorsListType::GetProcByName(name));
}

int ListProcMtgListType::Init(GenericPlatform const* platform, TraceInfoType* trace) {
  int n = 0;
  for (ProcBase* p : *this) {
    if (ProcMontage* m = AsMontageProc(p)) {
      // The result is dropped: a failing Init is still counted and does not stop the walk.
      m->Init(platform, trace);
      ++n;
    }
  }
  return n;
}

int ListProcMtgListType::Reset(TraceInfoType* trace) {
  int n = 0;
  for (ProcBase* p : *this) {
    if (ProcMontage* m = AsMontageProc(p)) {
      m->Reset(trace);
      ++n;
    }
  }
  return n;
}

int ListProcMtgListType::Execute(TraceInfoType* trace) {
  int n = 0;
  for (ProcBase* p : *this) {
    if (ProcMontage* m = AsMontageProc(p)) {
      m->Execute(trace);
      ++n;
    }
  }
  return n;
}

int ListProcMtgListType::Close(TraceInfoType*) {
  // Entries of other classes leave the list undeleted; the base then closes
  // and deletes the montage processors that this list owns.
  std::vector<ProcBase*> others;
  // Collected first, because removing entries inside this loop would change the list under its own
  // iterator.
  for (ProcBase* p : *this)
    if (!AsMontageProc(p)) others.push_back(p);
  for (ProcBase* p : others) RemoveProcessor(p);
  return ProcessorsListType::Close();
}

int ListProcMtgListType::SetMontage(MontageType* montage) {
  int n = 0;
  for (ProcBase* p : *this) {
    if (ProcMontage* m = AsMontageProc(p)) {
      // All share this one pointer; a processor added later keeps its own until the next call.
      m->SetMontage(montage);
      ++n;
    }
  }
  return n;
}
