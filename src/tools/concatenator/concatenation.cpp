#include "tools/concatenator/concatenation.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <valarray>

#include "formats/qex/qexfileinfo.h"
#include "syscore/textconv.h"
#include "toolkit/writerthread.h"
#include "tools/concatenator/nativeoutput.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/processors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/nocase.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace joiner {

namespace fs = std::filesystem;

std::string ProposedAppendName(std::vector<std::string> const& inputPaths, std::string const& folder) {
  std::string prefix;
  for (size_t i = 0; i < inputPaths.size(); ++i) {
    const std::string stem = fs::path(inputPaths[i]).stem().string();
    if (i == 0) {
      prefix = stem;
      continue;
    }
    size_t n = 0;
    while (n < prefix.size() && n < stem.size() && prefix[n] == stem[n]) ++n;
    prefix.resize(n);
  }
  return (fs::path(folder) / (prefix + "_Appended.qex")).string();
}

SubjectFields SubjectOf(EEGFileInfoType const& r) {
  auto text = [](char const* s) { return std::string(s ? s : ""); };
  return {text(r.GetPatientFirstName()), text(r.GetPatientLastName()), text(r.GetPatientName()),
          text(r.GetPatientBirthDate()), text(r.GetPatientGender())};
}

SubjectFields JoinedSubject(std::vector<SubjectFields> const& subjects) {
  SubjectFields out;
  if (subjects.empty()) return out;
  auto common = [&](std::string SubjectFields::*field, char const* other) {
    for (auto const& s : subjects)
      if (s.*field != subjects.front().*field) return std::string(other);
    return subjects.front().*field;
  };
  out.first = common(&SubjectFields::first, "GROUP");
  out.last = common(&SubjectFields::last, "GROUP");
  out.full = common(&SubjectFields::full, "GROUP GROUP");
  out.birth = common(&SubjectFields::birth, "1/1/00");
  out.gender = common(&SubjectFields::gender, "");
  return out;
}

namespace {

std::string FileStem(FileInfo const* r) { return fs::path(r->GetMainFileName()).stem().string(); }

// The span of the time line from `begin` lasting `length` samples, counted
// from the start (no interval without a start).
std::unique_ptr<XTimeInterval> Span(TraceInfoType const* trace, XTime* start, unsigned long long begin,
                                    unsigned long long length, unsigned int rate) {
  if (!start) return nullptr;
  std::unique_ptr<XTime> b(trace->CreateTime(*start, static_cast<int>(begin), rate));
  std::unique_ptr<XTime> e(trace->CreateTime(*start, static_cast<int>(begin + length), rate));
  if (!b || !e) return nullptr;
  return std::make_unique<XTimeInterval>(b.get(), e.get());
}

// Writes the joined pages on a thread of its own, so that the next pages of
// an input are read (and run through their processing chain) while those
// before go to the output: the pages reach the output in the order given,
// each as it was when handed over. A few copies of a page take turns. A page
// is either one array a sensor, or the bytes of whole stored samples copied
// as they stand.
class PageWriter {
 public:
  PageWriter(NativeOutput& output, unsigned rate)
      : m_output(output),
        m_rate(rate),
        m_writer(kPages, [this](size_t k) { return Write(m_pages[k]) ? 0 : 1; }) {}
  PageWriter(PageWriter const&) = delete;
  PageWriter& operator=(PageWriter const&) = delete;

  // Hands the first `length` samples of the arrays (an array shorter than
  // that gives zeros, as WritePage does) to the writer; false once a write
  // has failed.
  bool Put(std::vector<std::valarray<float> const*> const& arrays, size_t length) {
    size_t k = 0;
    if (m_writer.Acquire(k) != 0) return false;
    Page& page = m_pages[k];
    page.data.resize(arrays.size());
    page.views.resize(arrays.size());
    for (size_t i = 0; i < arrays.size(); ++i) {
      std::valarray<float> const& x = *arrays[i];
      const size_t n = std::min(length, x.size());
      if (page.data[i].size() != n) page.data[i].resize(n);
      std::copy(std::begin(x), std::begin(x) + static_cast<std::ptrdiff_t>(n), std::begin(page.data[i]));
      page.views[i] = &page.data[i];
    }
    page.length = length;
    page.bytes.clear();
    return m_writer.Queue() == 0;
  }

  // Hands `size` bytes of whole stored samples to the writer, put straight
  // into the page by `fill` (false: nothing is handed over); false once a
  // write has failed or when `fill` failed.
  bool PutBytes(size_t size, std::function<bool(unsigned char*)> const& fill) {
    size_t k = 0;
    if (m_writer.Acquire(k) != 0) return false;
    Page& page = m_pages[k];
    // Every byte is filled before the page goes out.
    if (page.bytes.size() != size) page.bytes = std::vector<unsigned char>(size);
    if (!fill(page.bytes.data())) return false;
    page.length = 0;
    return m_writer.Queue() == 0;
  }

  // Waits until every page handed over is written; false when a write failed.
  bool Stop() { return m_writer.Finish() == 0; }

 private:
  static constexpr size_t kPages = 8;
  struct Page {
    std::vector<std::valarray<float>> data;
    std::vector<std::valarray<float> const*> views;
    size_t length = 0;
    std::vector<unsigned char> bytes;  // stored samples, when not empty
  };

  bool Write(Page const& page) {
    return page.bytes.empty() ? m_output.WritePage(page.views, page.length, m_rate)
                              : m_output.WriteStored(page.bytes.data(), page.bytes.size());
  }

  NativeOutput& m_output;
  const unsigned m_rate;
  Page m_pages[kPages];
  // Last: its thread, which writes the pages, ends before they go.
  toolkit::WriterThread m_writer;
};

// Whether the recording's stored samples are, byte for byte, what the output
// stores for the sensors: a native file of 32-bit floats by sample holding
// exactly those sensors in that order, with nothing in its processing chain
// that would change a loaded page. Its samples are then copied as they stand.
bool StoredAsOutput(FileInfo* in, std::vector<SensorType const*> const& sensors, NativeOutput const& output) {
  auto* native = dynamic_cast<QexFileInfoType*>(in);
  if (!native || !native->StoresFloatRows() || !output.StoresFloatsBySample()) return false;
  TraceInfoType* trace = in->GetTIT();
  if (trace->GetProcessors().AnyEnabled()) return false;
  std::list<SensorType const*> stored;
  trace->GetSensorsList(stored, Sensor::Physical);
  return std::equal(stored.begin(), stored.end(), sensors.begin(), sensors.end()) &&
         native->FrameBytes() == sensors.size() * sizeof(float);
}

JoinReport Refusal(std::string caption, std::string text) {
  JoinReport r;
  r.caption = std::move(caption);
  r.text = std::move(text);
  return r;
}

// Checks every recording before anything is written: its rate, and one
// sensor for each output sensor (names compared without regard to case).
// The matched sensors of each recording, its recorded samples and those of
// its time line are added up; the reason of a refusal, or empty.
std::string MatchSensors(std::vector<FileInfo*> const& inputs, std::list<SensorType const*> const& outSensors,
                         unsigned int rate, std::vector<std::vector<SensorType const*>>& matched,
                         unsigned long long& totalRecorded, unsigned long long& timeline) {
  for (FileInfo* in : inputs) {
    TraceInfoType* trace = in->GetTIT();
    if (trace->GetMemDataSR() != rate)
      return in->GetMainFileName() + " is sampled at " + std::to_string(trace->GetMemDataSR()) +
             " Hz, the first recording at " + std::to_string(rate) + " Hz.";
    std::list<SensorType const*> own;
    trace->GetSignalsList(own, Sensor::Physical);
    std::vector<SensorType const*> row;
    for (SensorType const* want : outSensors) {
      SensorType const* found = nullptr;
      int count = 0;
      for (SensorType const* s : own)
        if (tracecore::EqualsNoCase(s->GetName(), want->GetName())) {
          found = s;
          ++count;
        }
      if (count != 1)
        return "Sensor List Set do not match: " + in->GetMainFileName() +
               (count == 0 ? " has no sensor " : " has more than one sensor ") + want->GetName();
      row.push_back(found);
    }
    matched.push_back(std::move(row));
    for (XTimeInterval const& piece : trace->GetRecTimeListInterval())
      totalRecorded += piece.GetDuration(rate);
    timeline += trace->GetNumSamples(Sample::Virtual, rate);
  }
  return std::string();
}

// The output's pauses, events and montages: each recording's own, moved to
// where it lies in the output's time line, a state event naming it over
// its part, and a pause mark where one ends and the next begins.
void PlaceRecordings(std::vector<FileInfo*> const& inputs, EEGFileInfoType& out, XTime* start,
                     unsigned int rate) {
  TraceInfoType* outTrace = out.GetTIT();
  EventsManager* outEvents = out.GetEvMgr();
  XTimeList pauses;
  std::map<std::string, MontageType const*> montages;
  unsigned long long offset = 0;  // T
  for (FileInfo* in : inputs) {
    TraceInfoType* trace = in->GetTIT();
    if (auto* eeg = dynamic_cast<EEGFileInfoType*>(in)) {
      MontageList& list = eeg->GetMontageList();
      for (long long m = 0; m < list.GetUserMontageCount(); ++m)
        if (MontageType* mtg = list.GetUserMontage(static_cast<unsigned long long>(m)))
          montages[mtg->GetName()] = mtg;
    }
    // The recording's own times are counted from its start; in the output they
    // count from the first recording's start, moved by T.
    long long shift = static_cast<long long>(offset);
    if (start && trace->GetStartRecTime()) shift -= trace->GetStartRecTime()->GetSamplesFrom(start, rate);
    for (XTimeInterval pause : trace->GetPauseList()) {
      pause.AdjustRange(static_cast<int>(shift), static_cast<int>(shift), rate);
      pauses.Append(pause);
    }
    if (std::unique_ptr<XTimeInterval> mark{Span(outTrace, start, offset, 0, rate)}) pauses.Append(*mark);

    if (EventsManager* events = in->GetEvMgr()) {
      for (auto t = events->GetTypeBegin(); t != events->GetTypeEnd(); ++t) {
        std::list<XSingleEvent*> list;
        if (events->GetEventsOfType(list, *t, true) == 0) continue;
        XEventType* type = (*t)->Clone();
        outEvents->AddEventType(type, nullptr);
        for (XSingleEvent const* e : list) {
          XSingleEvent* copy = e->Clone(type);
          copy->AdjustRange(static_cast<int>(shift), static_cast<int>(shift), rate);
          outEvents->FastAddSingleEvent(copy);
        }
      }
    }
    // Sources whose names differ only in a byte that is not UTF-8 keep apart.
    const std::string stem = syscore::NameAsText(FileStem(in));
    XEventType* state = new XEventType(stem.c_str(), Event::Class::State, Event::BuildMode::NotErasable, "");
    outEvents->AddEventType(state, nullptr);
    // The state event spans the recording's part of the time line.
    const unsigned long long span = trace->GetNumSamples(Sample::Virtual, rate);
    if (std::unique_ptr<XTimeInterval> part{Span(outTrace, start, offset, span, rate)})
      outEvents->FastAddSingleEvent(state->CreateSingleEvent(*part, nullptr));

    offset += span;
  }
  outTrace->SetPauseList(pauses);
  outEvents->SortEvents();
  for (auto const& [name, mtg] : montages) out.GetMontageList().AppendUserMontage(*mtg);
}

}  // namespace

JoinReport AppendRecordings(std::vector<FileInfo*> const& inputs, std::vector<std::string> const& checked,
                            std::string const& outputPath, NativeOutput& output,
                            JoinProgress const& progress) {
  if (inputs.empty()) return Refusal("ERROR", "No recording to append.");
  for (FileInfo* in : inputs)
    if (!in || !in->GetTIT() || !dynamic_cast<EEGFileInfoType*>(in))
      return Refusal("ERROR", "A recording of the list is not open.");
  FileInfo* first = inputs.front();
  TraceInfoType* firstTrace = first->GetTIT();
  const unsigned int rate = firstTrace->GetMemDataSR();
  if (rate == 0) return Refusal("ERROR", first->GetMainFileName() + " has no sampling rate.");

  // Output sensors: the first recording's, in its order, when checked.
  std::list<SensorType const*> signals;
  firstTrace->GetSignalsList(signals, Sensor::Physical);
  std::list<SensorType const*> outSensors;
  for (SensorType const* s : signals)
    if (std::find(checked.begin(), checked.end(), s->GetName()) != checked.end()) outSensors.push_back(s);
  if (outSensors.empty())
    return Refusal("ERROR", "None of the checked sensors is in " + first->GetMainFileName());

  // Every recording is checked before anything is written: its rate, and one
  // sensor for each output sensor (names compared without regard to case).
  std::vector<std::vector<SensorType const*>> matched;
  unsigned long long totalRecorded = 0;
  unsigned long long timeline = 0;
  if (const std::string refused = MatchSensors(inputs, outSensors, rate, matched, totalRecorded, timeline);
      !refused.empty())
    return Refusal("ERROR", refused);
  if (const std::string named = InputNamedBy(outputPath, {inputs.begin(), inputs.end()}); !named.empty())
    return Refusal("ERROR", "The output would replace the input " + named + "; choose another name.");

  if (!output.Create(outputPath)) return Refusal("File Creation Error 1", outputPath);
  FileInfo* out = output.Get();
  auto* outEEG = dynamic_cast<EEGFileInfoType*>(out);
  TraceInfoType* outTrace = out->GetTIT();
  EventsManager* outEvents = out->GetEvMgr();
  if (!outEEG || !outTrace || !outEvents) return Refusal("File Creation Error 1", outputPath);

  outEvents->SetEventsSR(first->GetEvMgr() ? first->GetEvMgr()->GetEventsSR() : rate);
  out->SetSR(rate, true);
  // The time line starts where the first recording does and holds every
  // recording with its pauses, so that no pause or event falls outside it.
  XTimeInterval firstSpan = firstTrace->GetRecTimeInterval();
  XTime* start = firstSpan.Begin();
  if (start) {
    std::unique_ptr<XTime> end(firstTrace->CreateTime(*start, static_cast<int>(timeline), rate));
    outTrace->SetRecTimeInterval(XTimeInterval(start, end.get()));
  } else {
    outTrace->SetRecTimeInterval(firstSpan);
  }
  outTrace->SetRecLenSmpl(static_cast<unsigned int>(totalRecorded), rate);

  std::vector<SubjectFields> subjects;
  for (FileInfo* in : inputs) subjects.push_back(SubjectOf(*dynamic_cast<EEGFileInfoType*>(in)));
  const SubjectFields subject = JoinedSubject(subjects);
  outEEG->SetPatientFirstName(subject.first.c_str());
  outEEG->SetPatientLastName(subject.last.c_str());
  outEEG->SetPatientName(subject.full.c_str());
  outEEG->SetPatientBirthDate(subject.birth.c_str());
  outEEG->SetPatientGender(subject.gender.c_str());

  PlaceRecordings(inputs, *outEEG, start, rate);

  // A failed write is told with the system's reason when the writer kept one.
  auto because = [&output] {
    const std::string why = output.Failure();
    return why.empty() ? std::string(".") : ": " + why + ".";
  };
  if (!output.Save(outSensors))
    return Refusal("ERROR", "The header of " + outputPath + " could not be written" + because());

  unsigned long long done = 0;
  PageWriter writer(output, rate);
  for (size_t r = 0; r < inputs.size(); ++r) {
    FileInfo* in = inputs[r];
    TraceInfoType* trace = in->GetTIT();
    // The recording's sensors in the output's order, a page at a time.
    std::vector<std::valarray<float> const*> page;
    for (SensorType const* s : matched[r]) page.push_back(&s->Signal());
    trace->ProcessingInit(nullptr);
    // A recording stored as the output stores it goes in blocks of its
    // stored bytes: no sample is decoded and encoded again.
    auto* stored = StoredAsOutput(in, matched[r], output) ? dynamic_cast<QexFileInfoType*>(in) : nullptr;
    const size_t frame = matched[r].size() * sizeof(float);
    for (XTimeInterval const& piece : trace->GetRecTimeListInterval()) {
      long long position = trace->GetSample(piece.Begin(), Sample::Real, rate);
      unsigned long long remaining = piece.GetDuration(rate);
      while (remaining > 0) {
        if (progress && progress(done, totalRecorded))
          return Refusal("Cancelled", "The recordings were not appended.");
        const unsigned int chunk = static_cast<unsigned int>(std::min<unsigned long long>(rate, remaining));
        bool read = true;
        bool written;
        if (stored) {
          written = writer.PutBytes(chunk * frame, [&](unsigned char* bytes) {
            read = position >= 0 &&
                   stored->ReadFrames(static_cast<unsigned long long>(position), chunk, bytes) == chunk;
            return read;
          });
        } else {
          trace->m_nViewStartSmpl = static_cast<int>(position);
          trace->m_nViewLenSmpl = chunk;
          read = in->LoadData() == 0 && trace->m_nLoadedSmpl >= chunk;
          written = read && writer.Put(page, chunk);
        }
        if (!read) return Refusal("ERROR", "The samples of " + in->GetMainFileName() + " could not be read.");
        if (!written)
          return Refusal("ERROR", "The samples of " + outputPath + " could not be written" + because());
        position += chunk;
        remaining -= chunk;
        done += chunk;
      }
    }
  }
  if (!writer.Stop())
    return Refusal("ERROR", "The samples of " + outputPath + " could not be written" + because());
  if (progress) progress(done, totalRecorded);
  if (!output.Finish()) return Refusal("ERROR", outputPath + " could not be written" + because());
  JoinReport ok;
  ok.ok = true;
  ok.samples = done;
  return ok;
}

}  // namespace joiner
