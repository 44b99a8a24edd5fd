#pragma once
// The montage processor, which carries a montage through a processor list and
// changes no samples, and the list of montage processors of an EEG recording.

#include "tracecore/processors.h"

class MontageType;

class ProcMontage : public ProcBase {
 public:
  // Name, family name, enable state; description "MontageDescription", version 1.0.
  ProcMontage(char const* name, char const* family, bool enable);
  ProcMontage(ProcMontage const&) = default;
  ProcMontage& operator=(ProcMontage const&) = default;
  ~ProcMontage() override;

  // The montage is the recording's (not owned).
  void SetMontage(MontageType* montage) { m_montage = montage; }
  MontageType* GetMontage() const { return m_montage; }

  // The base's refill of the signal list.
  int Init(GenericPlatform const* platform, TraceInfoType* trace) override;
  int Close() override { return 0; }
  // The signal list stays as it is. 0.
  int Reset(TraceInfoType*) override { return 0; }
  int Execute(TraceInfoType*) override { return 0; }

 private:
  MontageType* m_montage = nullptr;
};

// A processor list named "ListProcMtgListType" whose own operations act on the
// montage processors among its entries and pass over the others. Entries of
// other classes stay their caller's: Close removes them without deleting them.
class ListProcMtgListType : public ProcessorsListType {
 public:
  ListProcMtgListType();
  ListProcMtgListType(ListProcMtgListType const&) = default;
  ListProcMtgListType& operator=(ListProcMtgListType const&) = default;
  ~ListProcMtgListType() override;

  // The base's entry when it is a montage processor, else null.
  ProcBase* GetProcByIndex(int index) override;
  ProcBase* GetProcByName(char const* name) override;

  // Each calls the montage processors in list order, enabled or not, and
  // returns how many it called.
  virtual int Init(GenericPlatform const* platform, TraceInfoType* trace);
  virtual int Reset(TraceInfoType* trace);
  virtual int Execute(TraceInfoType* trace);
  // Takes the entries of other classes out undeleted, then closes and deletes
  // the montage processors the list owns (a copied list owns none) and empties
  // it; the number deleted. The trace is not used.
  virtual int Close(TraceInfoType* trace);

  // Gives the montage to every montage processor; how many received it.
  int SetMontage(MontageType* montage);
};
