#include "tools/channeljoiner/merge.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "tools/concatenator/nativeoutput.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/processors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace joiner {

std::vector<std::string> MergedNames(std::vector<std::string> const& names) {
  std::map<std::string, int> seen;
  std::vector<std::string> out;
  for (std::string const& n : names) out.push_back(seen[n]++ ? n + "_2" : n);
  return out;
}

std::vector<std::string> MergeQuestions(FileInfo* first, FileInfo* second) {
  std::vector<std::string> q;
  if (!first || !second || !first->GetTIT() || !second->GetTIT()) return q;
  if (first->GetNumSamples() != second->GetNumSamples())
    q.push_back("The length of the two files are different! Continue Anyway?");
  if (!first->GetTIT()->GetPauseList().IsEqualTo(second->GetTIT()->GetPauseList()))
    q.push_back("The pauses list of the two files are different! Continue Anyway?");
  auto* a = dynamic_cast<EEGFileInfoType*>(first);
  auto* b = dynamic_cast<EEGFileInfoType*>(second);
  const std::string na = a && a->GetPatientName() ? a->GetPatientName() : "";
  const std::string nb = b && b->GetPatientName() ? b->GetPatientName() : "";
  if (na != nb) q.push_back("The files belong to two different subjects! Continue Anyway?");
  return q;
}

namespace {

JoinReport Refusal(std::string caption, std::string text) {
  JoinReport r;
  r.caption = std::move(caption);
  r.text = std::move(text);
  return r;
}

std::list<SensorType const*> OrAll(std::list<SensorType const*> const& chosen, FileInfo* r) {
  if (!chosen.empty()) return chosen;
  std::list<SensorType const*> all;
  r->GetTIT()->GetSignalsList(all, Sensor::Physical);
  return all;
}

long long Before(FileInfo* r, XSingleEvent const* e, unsigned int rate) {
  return e->GetBeginTime()->GetSamplesFrom(r->GetTIT()->GetStartRecTime(), rate);
}

// Loads `length` stored samples from `first`; the number of samples held.
unsigned int LoadWindow(FileInfo* r, long long first, unsigned int length) {
  TraceInfoType* trace = r->GetTIT();
  trace->m_nViewStartSmpl = static_cast<int>(first);
  trace->m_nViewLenSmpl = length;
  if (r->LoadData() != 0) return 0;
  return std::min(trace->m_nLoadedSmpl, length);
}

}  // namespace

MergePlan PlanMerge(MergeRequest const& q) {
  MergePlan p;
  const unsigned int rate = q.first->GetTIT()->GetMemDataSR();
  if (q.alignment == Alignment::FileBegin) {
    for (XTimeInterval const& piece : q.first->GetTIT()->GetRecTimeListInterval())
      p.total += piece.GetDuration(rate);
    return p;
  }
  const long long len1 = q.first->GetTIT()->GetNumSamples(Sample::Real, rate);
  const long long len2 = q.second->GetTIT()->GetNumSamples(Sample::Real, q.second->GetTIT()->GetMemDataSR());
  const long long before1 = Before(q.first, q.event1, rate);
  const long long before2 = Before(q.second, q.event2, q.second->GetTIT()->GetMemDataSR());
  const long long after1 = len1 - before1, after2 = len2 - before2;
  if (before1 >= before2)
    p.start1 = before1 - before2;
  else
    p.start2 = before2 - before1;
  const long long total = std::min(before1, before2) + std::min(after1, after2);
  p.total = total > 0 ? static_cast<unsigned long long>(total) : 0;
  return p;
}

JoinReport MergeRecordings(MergeRequest const& q, NativeOutput& output, JoinProgress const& progress) {
  if (!q.first || !q.second || !q.first->GetTIT() || !q.second->GetTIT())
    return Refusal("Error", "Load a recording into both panels.");
  TraceInfoType* t1 = q.first->GetTIT();
  TraceInfoType* t2 = q.second->GetTIT();
  const unsigned int rate = t1->GetMemDataSR();
  if (rate == 0 || rate != t2->GetMemDataSR())
    return Refusal("Error", "Can't merge two files acquired at different sampling rates");
  if (!t1->GetPauseList().empty()) return Refusal("Error", "Can't merge two files with recording pauses");
  if (q.alignment == Alignment::SyncEvent && (!q.event1 || !q.event2))
    return Refusal("Error", "Choose the sync event of both recordings.");
  if (const std::string named = InputNamedBy(q.output, {q.first, q.second}); !named.empty())
    return Refusal("Error", "The output would replace the input " + named + "; choose another name.");

  const std::list<SensorType const*> list1 = OrAll(q.sensors1, q.first);
  const std::list<SensorType const*> list2 = OrAll(q.sensors2, q.second);
  std::vector<SensorType const*> sources(list1.begin(), list1.end());
  sources.insert(sources.end(), list2.begin(), list2.end());
  if (sources.empty()) return Refusal("Error", "The recordings hold no sensor to merge.");
  const size_t split = list1.size();

  // The output's sensors are copies that carry the merged names; the
  // recordings' own sensors keep theirs.
  std::vector<std::string> names;
  for (SensorType const* s : sources) names.push_back(s->GetName());
  names = MergedNames(names);
  std::vector<std::unique_ptr<SensorType>> copies;
  std::list<SensorType const*> outSensors;
  for (size_t i = 0; i < sources.size(); ++i) {
    copies.push_back(std::make_unique<SensorType>(*sources[i]));
    copies.back()->SetName(names[i].c_str());
    outSensors.push_back(copies.back().get());
  }

  const MergePlan plan = PlanMerge(q);
  if (plan.total == 0) return Refusal("Error", "The two recordings do not overlap at the chosen events.");

  if (!output.Create(q.output)) return Refusal("File Creation Error 1", q.output);
  FileInfo* out = output.Get();
  out->SetEvMgr(q.first->GetEvMgr() ? new EventsManager(*q.first->GetEvMgr()) : new EventsManager());
  out->SetSR(rate, false);
  out->SetTIT(t1);  // lent for the header; NativeOutput takes it back
  auto* e1 = dynamic_cast<EEGFileInfoType*>(q.first);
  if (auto* eo = dynamic_cast<EEGFileInfoType*>(out); eo && e1) {
    eo->SetPatientFirstName(e1->GetPatientFirstName());
    eo->SetPatientLastName(e1->GetPatientLastName());
    eo->SetPatientName(e1->GetPatientName());
    eo->SetPatientBirthDate(e1->GetPatientBirthDate());
  }
  // The recordings' processors are emptied so that the stored values are merged.
  t1->GetProcessors().Close();
  t2->GetProcessors().Close();
  t1->ProcessingInit(nullptr);
  t2->ProcessingInit(nullptr);

  // Recording 1's events move with its cut start; those that begin before
  // the cut have no place in the output (a negative position, read back at
  // its first sample) and are left out.
  size_t leftOut = 0;
  if (plan.start1 > 0) {
    EventsManager* events = out->GetEvMgr();
    XTime const* origin = t1->GetStartRecTime();
    std::list<XSingleEvent*> before;
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
      if ((*it)->GetBeginTime()->GetSamplesFrom(origin, rate) < plan.start1) before.push_back(*it);
    leftOut = before.size();
    events->RemoveEvents(before, nullptr);
    const int shift = -static_cast<int>(plan.start1);
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
      (*it)->AdjustRange(shift, shift, rate);
  }

  const unsigned int keptLength = t1->m_nRecLenSmpl;
  t1->SetRecLenSmpl(static_cast<unsigned int>(plan.total), 0);
  const bool saved = output.Save(outSensors);
  t1->m_nRecLenSmpl = keptLength;
  if (!saved) return Refusal("Error", "The header of " + q.output + " could not be written.");

  const long long len2 = t2->GetNumSamples(Sample::Real, rate);
  std::vector<double> frame(sources.size());
  unsigned long long done = 0;
  long long s1 = plan.start1, s2 = plan.start2;
  while (done < plan.total) {
    if (progress && progress(done, plan.total))
      return Refusal("Cancelled", "The recordings were not merged.");
    const unsigned int chunk =
        static_cast<unsigned int>(std::min<unsigned long long>(rate, plan.total - done));
    if (LoadWindow(q.first, s1, chunk) < chunk)
      return Refusal("Error", "The samples of " + q.first->GetMainFileName() + " could not be read.");
    // Recording 2 is read only where it holds samples; past its end its sensors are 0.
    const unsigned int wanted2 =
        s2 < len2 ? static_cast<unsigned int>(std::min<long long>(chunk, len2 - s2)) : 0;
    if (wanted2 > 0 && LoadWindow(q.second, s2, wanted2) < wanted2)
      return Refusal("Error", "The samples of " + q.second->GetMainFileName() + " could not be read.");
    for (unsigned int p = 0; p < chunk; ++p) {
      for (size_t k = 0; k < sources.size(); ++k) {
        if (k < split)
          frame[k] = SampleAt(sources[k], t1->GetCircSmpl(p));
        else
          frame[k] = p < wanted2 ? SampleAt(sources[k], t2->GetCircSmpl(p)) : 0.0;
      }
      if (!output.Write(frame))
        return Refusal("Error", "The samples of " + q.output + " could not be written.");
    }
    s1 += chunk;
    s2 += chunk;
    done += chunk;
  }
  if (progress) progress(done, plan.total);
  if (!output.Finish()) return Refusal("Error", q.output + " could not be written.");
  JoinReport ok;
  ok.ok = true;
  ok.samples = done;
  ok.caption = "Success!";
  ok.text = "The two files have been successfully merged";
  if (leftOut > 0) {
    char cut[32];
    std::snprintf(cut, sizeof cut, "%.3f", static_cast<double>(plan.start1) / rate);
    ok.text += "\n\n" + std::to_string(leftOut) + (leftOut == 1 ? " event" : " events") + " of File 1 " +
               (leftOut == 1 ? "lies" : "lie") + " before the start of the merged recording (the first " +
               cut + " s of File 1 are cut to align the sync events) and " + (leftOut == 1 ? "was" : "were") +
               " left out.";
  }
  return ok;
}

}  // namespace joiner
