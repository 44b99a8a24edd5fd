#include "tools/epochaverager/erpinsert.h"

#include <algorithm>
#include <filesystem>
#include <list>
#include <memory>
#include <utility>

#include "formats/qex/qexhelper.h"
#include "syscore/platformobject.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"

namespace epochaverager {

namespace {

namespace fs = std::filesystem;

// The header and its samples file.
std::vector<fs::path> OutputFiles(std::string const& path) {
  return {fs::path(path), fs::path(path).replace_extension(".bin")};
}

// A recording already at the output's place is set aside while the run
// writes, so that a failed run can put it back whole.
class KeptOutput {
 public:
  explicit KeptOutput(std::string const& path) {
    for (fs::path const& file : OutputFiles(path)) {
      std::error_code ec;
      if (!fs::exists(file, ec)) continue;
      fs::path kept = file;
      kept += ".kept";
      fs::rename(file, kept, ec);
      if (!ec) m_kept.emplace_back(file, kept);
    }
  }
  // Success: the old files go. Failure: the new ones go and the old come back.
  void Finish(std::string const& path, bool success) {
    std::error_code ec;
    if (!success)
      for (fs::path const& file : OutputFiles(path)) fs::remove(file, ec);
    for (auto const& [file, kept] : m_kept) {
      if (success) fs::remove(kept, ec);
      else fs::rename(kept, file, ec);
    }
  }

 private:
  std::vector<std::pair<fs::path, fs::path>> m_kept;
};

// Reports progress only when the value changes.
class Progress {
 public:
  explicit Progress(std::function<void(int)> const& sink) : m_sink(sink) {}
  void Show(long long value) {
    if (value == m_last) return;
    m_last = value;
    if (m_sink) m_sink(static_cast<int>(value));
  }

 private:
  std::function<void(int)> const& m_sink;
  long long m_last = -1;
};

}  // namespace

std::string CheckTemplate(TemplateTable const* table, size_t sensors) {
  if (!table || table->empty()) return "Load a template before creating the recording.";
  for (auto const& row : *table)
    if (row.size() < sensors)
      return "The template has " + std::to_string(row.size()) + " columns but the recording has " +
             std::to_string(sensors) + " sensors.";
  return {};
}

std::string InsertTemplate(InsertRequest const& r, InsertHooks const& hooks) {
  FileInfo* in = r.recording;
  FileInfo* out = r.output;
  if (!in || !out || !in->GetTIT() || !in->GetEvMgr()) return "No recording is loaded.";
  TraceInfoType* trace = in->GetTIT();
  std::list<SensorType const*> sensors;
  trace->GetSignalsList(sensors, Sensor::Physical);
  if (std::string problem = CheckTemplate(r.table, sensors.size()); !problem.empty()) return problem;

  if (auto* helper = dynamic_cast<QexHelper*>(out->GetHelper())) {
    helper->SetFormatModeLink(Qex::Format::Link::External);
    helper->SetFormatModeFile(Qex::Format::File::Binary);
    helper->SetFormatModeSort(Qex::Format::Sort::BySample);
    helper->SetFormatModeData(Qex::Format::Data::Real4);
  }
  trace->GetProcessors().Close();

  const unsigned int rate = trace->GetMemDataSR();
  out->SetEvMgr(new EventsManager(*in->GetEvMgr()));
  out->SetSR(rate, false);
  out->SetTIT(trace);
  auto* eegIn = dynamic_cast<EEGFileInfoType*>(in);
  if (auto* eegOut = dynamic_cast<EEGFileInfoType*>(out); eegIn && eegOut) {
    eegOut->SetPatientFirstName(eegIn->GetPatientFirstName());
    eegOut->SetPatientLastName(eegIn->GetPatientLastName());
    eegOut->SetPatientName(eegIn->GetPatientName());
    eegOut->SetPatientBirthDate(eegIn->GetPatientBirthDate());
    eegOut->SetPatientGender(eegIn->GetPatientGender());
  }
  trace->m_nViewLenSmpl = rate;
  trace->ProcessingInit(nullptr);

  // The recorded length: the recording interval less its pauses.
  XTimeList recorded;
  const XTimeInterval whole = trace->GetRecTimeInterval();
  recorded.Append(whole);
  recorded.Remove(trace->GetPauseList(), whole);
  unsigned long long length = 0;
  for (auto const& interval : recorded) length += interval.GetDuration(rate);

  std::string failure;
  KeptOutput previous(r.path);
  {
    TraceCursorType kept = *trace;
    const unsigned int keptLength = trace->GetRecLen(Sample::Real, 0);
    trace->SetRecLenSmpl(static_cast<unsigned int>(length), 0);
    WinPlatform platform;
    const int saved = out->FileSave(r.path.c_str(), sensors, &platform);
    static_cast<TraceCursorType&>(*trace) = kept;
    trace->SetRecLenSmpl(keptLength, 0);
    if (saved != 0) failure = "The header of " + r.path + " could not be written (code " + std::to_string(saved) + ").";
  }

  Progress progress(hooks.progress);
  const unsigned int n = trace->GetNumSamples(Sample::Real, 0);
  std::vector<std::vector<float>> buffers(sensors.size(), std::vector<float>(n, 0.0f));
  for (unsigned int start = 0; failure.empty() && start < n; start += rate) {
    if (hooks.stop && hooks.stop()) {
      failure = "Cancelled";
      break;
    }
    trace->m_nViewStartSmpl = static_cast<int>(start);
    trace->m_nViewLenSmpl = std::min(rate, n - start);
    const int loaded = in->LoadData();
    if (loaded != 0 || trace->m_nLoadedSmpl < trace->m_nViewLenSmpl) {
      failure = "The samples from " + std::to_string(start) + " could not be read (code " +
                std::to_string(loaded) + ").";
      break;
    }
    size_t j = 0;
    for (SensorType const* sensor : sensors) {
      std::valarray<float> const& signal = *sensor->GetSignalPtr();
      const size_t count = std::min<size_t>(trace->m_nViewLenSmpl, signal.size());
      std::copy(std::begin(signal), std::begin(signal) + count, buffers[j].begin() + start);
      ++j;
    }
    progress.Show(static_cast<long long>(start + trace->m_nViewLenSmpl) * 33 / n);
  }
  trace->m_nViewLenSmpl = rate;

  if (failure.empty() && r.type) {
    std::list<XSingleEvent*> events;
    in->GetEvMgr()->GetEventsOfType(events, r.type, true);
    const long long offset = static_cast<long long>(rate) * r.offsetMs / 1000;
    const long long rows = std::min<long long>(r.rows, static_cast<long long>(r.table->size()));
    size_t index = 0;
    for (XSingleEvent const* e : events) {
      const long long s = in->GetSample(e->GetBeginTime());
      for (long long k = 0; k < rows; ++k) {
        const long long i = s + offset + k;
        if (i < 0 || i >= static_cast<long long>(n)) continue;
        std::vector<float> const& row = (*r.table)[static_cast<size_t>(k)];
        for (size_t j = 0; j < buffers.size(); ++j) {
          const double x = buffers[j][static_cast<size_t>(i)];
          buffers[j][static_cast<size_t>(i)] = static_cast<float>(r.subtract ? x - row[j] : x + row[j]);
        }
      }
      progress.Show(33 + static_cast<long long>(index++) * 33 / static_cast<long long>(events.size()));
    }
  }

  for (unsigned int i = 0; failure.empty() && i < n; ++i) {
    for (size_t j = 0; j < buffers.size() && failure.empty(); ++j)
      if (const int w = out->WriteSample(static_cast<double>(buffers[j][i])); w != 0)
        failure = "Writing the samples of " + r.path + " failed (code " + std::to_string(w) + ").";
    if ((i & 1023) == 0 && hooks.stop && hooks.stop()) failure = "Cancelled";
    progress.Show(66 + static_cast<long long>(i) * 34 / n);
  }

  out->SetTIT(nullptr);
  const int closed = out->FileClose();
  if (failure.empty() && closed != 1) failure = "The recording " + r.path + " could not be completed.";
  previous.Finish(r.path, failure.empty());
  progress.Show(0);
  return failure;
}

}  // namespace epochaverager
