#include "tools/transcodekit/transcode.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>

#include "driverhub/driverhub.h"
#include "formats/common/edffields.h"
#include "formats/common/uniquelabels.h"
#include "formats/qex/floatrows.h"
#include "formats/qex/qexfileinfo.h"
#include "formats/qex/qexhelper.h"
#include "platform/os/worklock.h"
#include "syscore/filepath.h"
#include "toolkit/jobrunner.h"
#include "toolkit/writerthread.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/processing/workers.h"
#include "tracecore/processors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/pagesink.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/rowsource.h"
#include "tracecore/recording/samplesurvey.h"
#include "tracecore/recording/segmentsink.h"
#include "tracecore/recording/sensorcodes.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace fs = std::filesystem;

namespace transcode {

std::array<OutputFormat, 7> const kBatchFormats = {{
    {"Qex", ".qex", "QexFormat.QXD", false},
    {"EDF", ".edf", "EuroDataImport.QXD", true},
    {"EDF+", ".EDF", "EuroAnnotImport.QXD", true},
    {"Brain Vision Analyzer", ".vhdr", "VhdrImport.QXD", false},
    {"Ascii", ".txt", "AsciiImport.QXD", false},
    {"Wave", ".wav", "WaveImport.QXD", false},
    {"LORETA", ".txt", "LoretaExport.QXD", false},
}};

namespace {

constexpr int kEegType = 0x20001;
// Pages of fewer samples (of all sensors) have their ranges taken on one thread.
constexpr size_t kThreadedRangeSamples = size_t(1) << 18;

// The output object, given back to its driver on every path; the source's
// trace and events it borrowed are taken back first.
class Output {
 public:
  explicit Output(GenericWindow const* window) : m_window(window) {}
  ~Output() { Release(); }
  Output(Output const&) = delete;
  Output& operator=(Output const&) = delete;
  void Reset(FileInfo* object) {
    Release();
    m_object = object;
  }
  FileInfo* get() const { return m_object; }
  FileInfo* operator->() const { return m_object; }
  void Lend(FileInfo& source, EventsManager* events) {
    m_object->SetEvMgr(events ? events : source.GetEvMgr());
    m_object->SetTIT(source.GetTIT());
    m_lent = true;
  }
  void TakeBack() {
    if (m_object && m_lent) {
      m_object->SetTIT(nullptr);
      m_object->SetEvMgr(nullptr);
    }
    m_lent = false;
  }
  // The close code; the object is gone afterwards.
  int Close() {
    TakeBack();
    const int r = m_object ? m_object->FileClose() : 0;
    m_failure = Failure();
    if (m_object) m_notes = tracecore::WriteNotes(m_object);
    Release();
    return r;
  }
  // What the writer told of the file it completed (Close).
  std::vector<std::string> const& Notes() const { return m_notes; }
  // Why the output's last write failed, in the system's words; empty when
  // its writer kept no reason.
  std::string Failure() const { return m_object ? tracecore::WriteFailure(m_object) : m_failure; }

 private:
  void Release() {
    TakeBack();
    if (m_object) {
      DeleteEEGFileInfo(m_window, &m_object);
      m_object = nullptr;
    }
  }
  GenericWindow const* m_window;
  FileInfo* m_object = nullptr;
  bool m_lent = false;
  std::string m_failure;
  std::vector<std::string> m_notes;
};

// A hidden work folder beside the output (".transcode-XXXXXX"); removed with
// whatever it holds unless committed. What a killed conversion left there is
// removed when the next job starts in the same folder.
class Staging {
 public:
  explicit Staging(fs::path const& folder) { m_work.Make(folder.string(), "transcode"); }
  bool ok() const { return !m_work.Path().empty(); }
  fs::path dir() const { return m_work.Path(); }
  // Why the folder could not be made, in the system's words.
  std::string Reason() const { return std::strerror(m_work.Error() ? m_work.Error() : EIO); }

 private:
  platform::WorkFolder m_work;
};

// A native header names its sample file by the path it was written at: the
// staging folder's. The headers staged get the final path instead (the same
// folder without the staging component), before anything is moved.
bool RecordFinalPaths(Staging const& staging) {
  const std::string component = "/" + staging.dir().filename().string() + "/";
  std::error_code ec;
  for (auto const& entry : fs::directory_iterator(staging.dir(), ec)) {
    if (entry.path().extension() != ".qex") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return false;
    bool changed = false;
    for (size_t at; (at = text.find(component)) != std::string::npos; changed = true)
      text.replace(at, component.size(), "/");
    if (!changed) continue;
    std::ofstream out(entry.path(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) return false;
  }
  return !ec;
}

// Moves every staged file into the folder; refuses (moving nothing) when one
// would replace an input file, or an existing file without `overwrite`.
bool Commit(FileInfo const& source, Staging const& staging, fs::path const& folder, bool overwrite,
            std::vector<std::string>& files, std::string& error) {
  std::vector<std::pair<fs::path, fs::path>> moves;
  std::error_code ec;
  for (auto const& entry : fs::directory_iterator(staging.dir(), ec)) {
    if (platform::IsWorkMark(entry.path().filename().string())) continue;
    const fs::path dest = folder / entry.path().filename();
    if (IsInputFile(source, dest.string())) {
      error = "You can't overwrite the input file " + dest.string();
      return false;
    }
    if (fs::exists(dest) && !overwrite) {
      error = "Output file already exist, cannot overwrite it! " + dest.string();
      return false;
    }
    moves.emplace_back(entry.path(), dest);
  }
  if (ec || moves.empty()) {
    error = "No output was written for " + (folder / "").string();
    return false;
  }
  for (auto const& [from, to] : moves) {
    fs::rename(from, to, ec);
    if (ec) {
      error = "Unable to move the output into place: " + to.string() + " (" + ec.message() + ")";
      return false;
    }
    files.push_back(to.string());
  }
  return true;
}

std::list<SensorType const*> DefaultSensors(FileInfo& source, Settings const& s) {
  if (!s.sensors.empty()) return s.sensors;
  std::list<SensorType const*> list;
  source.GetTIT()->GetSignalsList(list, Sensor::Physical);
  return list;
}

XTimeList Stretches(FileInfo& source, Settings const& s) {
  TraceInfoType* trace = source.GetTIT();
  XTimeList list = s.intervals;
  if (list.empty()) return trace->GetRecTimeListInterval();
  // The pauses are never written.
  list.Remove(trace->GetPauseList(), trace->GetRecTimeInterval());
  return list;
}

// Loads stored samples [start, start + length) with the reference and gain applied.
int LoadChunk(FileInfo& source, int start, unsigned length, std::list<SensorType const*> const& sensors,
              Settings const& s) {
  TraceInfoType* trace = source.GetTIT();
  trace->m_nViewStartSmpl = start;
  trace->m_nViewLenSmpl = length;
  const int r = s.reference == Reference::RemoveAR ? source.LoadData() : source.FileInfo::LoadData();
  if (r != 0) return r;
  SensorType const* ref = nullptr;
  if (s.reference == Reference::RemoveSensor) ref = s.referenceSensor;
  if (s.reference == Reference::RemoveAR) ref = trace->GetSensorByName("AR");
  const unsigned n = trace->m_nLoadedSmpl;
  for (SensorType const* c : sensors) {
    auto& data = const_cast<SensorType*>(c)->Signal();
    const unsigned count = std::min<unsigned>(n, static_cast<unsigned>(data.size()));
    if (ref && ref != c && c->IsSignal() && c->GetType() == kEegType) {
      auto const& rd = ref->Signal();
      for (unsigned i = 0; i < count && i < rd.size(); ++i) data[i] -= rd[i];
    }
    if (s.gain != 1.0)
      for (unsigned i = 0; i < count; ++i) data[i] = static_cast<float>(data[i] * s.gain);
  }
  return 0;
}

struct Walk {
  unsigned long long done = 0, total = 0;
};

// Whether a conversion uses the average reference or the global field power
// of its pages: it writes or subtracts one of them.
bool AverageWanted(TraceInfoType& trace, std::list<SensorType const*> const& sensors,
                   std::list<SensorType const*> const& paged, Settings const& s) {
  auto* eeg = dynamic_cast<EEGTraceInfoType*>(&trace);
  if (!eeg || s.reference == Reference::RemoveAR) return true;
  for (SensorType const* c : {eeg->GetSensorAR(), eeg->GetSensorGFP()}) {
    if (!c) continue;
    if (s.reference == Reference::RemoveSensor && s.referenceSensor == c) return true;
    if (std::find(sensors.begin(), sensors.end(), c) != sensors.end() ||
        std::find(paged.begin(), paged.end(), c) != paged.end())
      return true;
  }
  return false;
}

// Lets the loads of a conversion that does not use them skip the average
// reference and the global field power, but for the last page; put back on
// every path.
class AverageKeep {
 public:
  AverageKeep(TraceInfoType* trace, bool wanted)
      : m_eeg(dynamic_cast<EEGTraceInfoType*>(trace)),
        m_computed(m_eeg && m_eeg->IsAverageComputed()),
        m_wanted(wanted) {}
  ~AverageKeep() {
    if (m_eeg) m_eeg->SetAverageComputed(m_computed);
  }
  AverageKeep(AverageKeep const&) = delete;
  AverageKeep& operator=(AverageKeep const&) = delete;
  void LastPage(bool last) {
    if (m_eeg) m_eeg->SetAverageComputed(m_computed && (m_wanted || last));
  }

 private:
  EEGTraceInfoType* m_eeg;
  bool m_computed, m_wanted;
};

// Reads every stretch in chunks and hands each page to `work`; non-zero
// stops. The page holds the sensors of `paged` (those the output's header was
// written with). `beside`: each page is moved out of the sensors and worked
// on by a second thread while the next is read (on the calling thread when
// no thread can be started); the sensors hold the last page read afterwards.
// Otherwise the page is the sensors' own buffers, worked on at once.
int ForEachPage(FileInfo& source, XTimeList const& stretches, unsigned chunk,
                std::list<SensorType const*> const& sensors, std::list<SensorType const*> const& paged,
                Settings const& s, toolkit::JobContext* job, Walk& walk, bool beside,
                std::function<int(SamplePage const&)> const& work) {
  TraceInfoType* trace = source.GetTIT();
  // Each sensor's buffer changes places with a spare one when its page is
  // read; a sensor listed twice is moved once.
  std::vector<SensorType*> held;
  std::map<SensorType const*, size_t> slot;
  SamplePage page;
  page.rate = trace->GetMemDataSR();
  std::vector<size_t> order;
  for (SensorType const* c : paged) {
    auto [it, added] = slot.emplace(c, held.size());
    if (added) held.push_back(const_cast<SensorType*>(c));
    order.push_back(it->second);
  }
  // A page of about a megabyte or less has a few spare sets taking turns, so
  // that a thread held up for a moment does not hold the other up at once
  // (the memory stays a few megabytes); a longer page has one.
  const size_t pageBytes = std::max<size_t>(1, size_t(chunk) * held.size() * sizeof(float));
  const size_t sets = beside ? std::clamp<size_t>((size_t(4) << 20) / pageBytes, 1, 4) : 0;
  std::vector<std::vector<std::valarray<float>>> spare(sets, std::vector<std::valarray<float>>(held.size()));
  std::vector<SamplePage> pages(std::max<size_t>(1, sets), page);
  for (size_t j = 0; j < pages.size(); ++j)
    for (size_t i : order) pages[j].data.push_back(beside ? &spare[j][i] : &held[i]->Signal());
  auto exchange = [&](size_t j) {
    for (size_t i = 0; i < held.size(); ++i) held[i]->Signal().swap(spare[j][i]);
  };
  std::unique_ptr<toolkit::WriterThread> worker;
  if (beside)
    worker = std::make_unique<toolkit::WriterThread>(sets, [&](size_t j) { return work(pages[j]); });

  AverageKeep average(trace, AverageWanted(*trace, sensors, paged, s));
  unsigned long long left = 0;  // samples not loaded yet
  for (auto const& iv : stretches) left += iv.GetDuration(trace->GetMemDataSR());
  std::optional<size_t> moved;  // the spare set that holds the last page read
  int r = 0;
  for (auto iv = stretches.begin(); r == 0 && iv != stretches.end(); ++iv) {
    int start = static_cast<int>(trace->GetSample(iv->Begin(), Sample::Real, 0));
    unsigned remaining = iv->GetDuration(trace->GetMemDataSR());
    while (remaining > 0) {
      if (job && job->StopRequested()) {
        r = 1;
        break;
      }
      const unsigned length = std::min(chunk, remaining);
      // The recording is left with the last page loaded as a load leaves it.
      average.LastPage(length == left);
      left -= length;
      if ((r = LoadChunk(source, start, length, sensors, s)) != 0) break;
      moved.reset();
      if (worker) {
        size_t j = 0;
        if ((r = worker->Acquire(j)) != 0) break;
        exchange(j);
        moved = j;
        pages[j].length = length;
        if ((r = worker->Queue()) != 0) break;
      } else {
        pages[0].length = length;
        if ((r = work(pages[0])) != 0) break;
      }
      walk.done += length;
      if (job) job->Progress(static_cast<unsigned long>(walk.done), static_cast<unsigned long>(walk.total));
      start += static_cast<int>(length);
      remaining -= length;
    }
  }
  if (worker) {
    const int w = worker->Finish();
    if (r == 0) r = w;
  }
  if (moved) exchange(*moved);
  return r;
}

// Whether a loaded page holds the source's samples as they are: nothing
// changes it (a processor, a reference, a gain).
bool PagesAsRead(FileInfo& source, Settings const& s) {
  TraceInfoType const* trace = source.GetTIT();
  return trace && s.reference == Reference::Keep && s.gain == 1.0 && !trace->GetProcessors().AnyEnabled();
}

// Whether the output is native, storing 32-bit floats by sample at the
// source's memory rate.
bool FloatRowsAtSourceRate(FileInfo& source, FileInfo& output) {
  auto* out = dynamic_cast<QexFileInfoType*>(&output);
  TraceInfoType const* trace = source.GetTIT();
  return out && trace && out->StoresFloatRows() && out->GetSR() == trace->GetMemDataSR();
}

// The source when its stored samples are, byte for byte, what the output
// stores for the header's sensors: both native, 32-bit floats by sample, the
// source holding exactly those sensors in that order, at the output's rate,
// with nothing that changes a loaded page (a processor, a reference, a gain).
// Null otherwise.
QexFileInfoType* StoredAsOutput(FileInfo& source, FileInfo& output,
                                std::list<SensorType const*> const& sensors, Settings const& s) {
  auto* in = dynamic_cast<QexFileInfoType*>(&source);
  if (!in || !in->StoresFloatRows() || !PagesAsRead(source, s) || !FloatRowsAtSourceRate(source, output))
    return nullptr;
  TraceInfoType* trace = source.GetTIT();
  std::list<SensorType const*> stored;
  trace->GetSensorsList(stored, Sensor::Physical);
  if (stored != sensors || in->FrameBytes() != sensors.size() * sizeof(float)) return nullptr;
  return in;
}

// Hands the stretches to the output in blocks of about a megabyte of whole
// samples of `frame` bytes: fill(first, n, block) makes samples [first,
// first + n) of the block (0, or a code that stops), and a second thread
// writes the blocks made while the next are made; a few blocks take turns,
// so that neither thread waits for the other at every block. The blocks are
// made once for the whole conversion.
int Pipe(TraceInfoType* trace, XTimeList const& stretches, size_t frame, QexFileInfoType& out,
         std::function<int(unsigned long long, size_t, unsigned char*)> const& fill, toolkit::JobContext* job,
         Walk& walk) {
  const size_t per = std::max<size_t>(1, (size_t(1) << 20) / frame);
  constexpr size_t kBlocks = 4;
  std::unique_ptr<unsigned char[]> blocks[kBlocks];
  for (auto& b : blocks) b = std::make_unique_for_overwrite<unsigned char[]>(per * frame);
  size_t sizes[kBlocks] = {};
  toolkit::WriterThread writer(kBlocks,
                               [&](size_t k) { return out.AppendFrames(blocks[k].get(), sizes[k]); });

  int r = 0;
  for (auto iv = stretches.begin(); r == 0 && iv != stretches.end(); ++iv) {
    unsigned long long start = trace->GetSample(iv->Begin(), Sample::Real, 0);
    unsigned long long remaining = iv->GetDuration(trace->GetMemDataSR());
    while (remaining > 0) {
      if (job && job->StopRequested()) {
        r = 1;
        break;
      }
      size_t k = 0;
      if ((r = writer.Acquire(k)) != 0) break;
      const size_t n = static_cast<size_t>(std::min<unsigned long long>(per, remaining));
      if ((r = fill(start, n, blocks[k].get())) != 0) break;
      sizes[k] = n * frame;
      if ((r = writer.Queue()) != 0) break;
      walk.done += n;
      if (job) job->Progress(static_cast<unsigned long>(walk.done), static_cast<unsigned long>(walk.total));
      start += n;
      remaining -= n;
    }
  }
  const int written = writer.Finish();
  return r != 0 ? r : written;
}

// Copies the stretches' stored samples to the output as they stand (a NaN
// becomes 0, as a load reads it; samples the file does not hold are 0, as in
// a page read short).
int CopyStored(QexFileInfoType& in, QexFileInfoType& out, XTimeList const& stretches,
               toolkit::JobContext* job, Walk& walk) {
  const size_t frame = in.FrameBytes();
  return Pipe(
      in.GetTIT(), stretches, frame, out,
      [&](unsigned long long first, size_t n, unsigned char* block) {
        const size_t got = in.ReadFrames(first, n, block);
        std::fill(block + got * frame, block + n * frame, 0);
        return 0;
      },
      job, walk);
}

// The source's row reader when its rows of the sensors hold the values of
// the pages a conversion loads: nothing changes a loaded page (a processor,
// a reference, a gain). Null otherwise.
RowSource* RowsOfPages(FileInfo& source, std::list<SensorType const*> const& sensors, Settings const& s) {
  auto* rows = dynamic_cast<RowSource*>(&source);
  return rows && PagesAsRead(source, s) && rows->CanReadRows(sensors) ? rows : nullptr;
}

// The source's row reader when it gives, for the header's sensors, the
// floats the output stores: a native output of 32-bit floats by sample at
// the source's memory rate, with nothing that changes a loaded page (a
// processor, a reference, a gain). Null otherwise.
RowSource* RowsAsOutput(FileInfo& source, FileInfo& output, std::list<SensorType const*> const& sensors,
                        Settings const& s) {
  return FloatRowsAtSourceRate(source, output) ? RowsOfPages(source, sensors, s) : nullptr;
}

// Writes the stretches' rows as the source decodes them straight from its
// file, a block at a time, while the blocks decoded before are written.
int DecodeRows(FileInfo& source, RowSource& rows, QexFileInfoType& out,
               std::list<SensorType const*> const& sensors, XTimeList const& stretches,
               toolkit::JobContext* job, Walk& walk) {
  return Pipe(
      source.GetTIT(), stretches, sensors.size() * sizeof(float), out,
      [&](unsigned long long first, size_t n, unsigned char* block) {
        return rows.ReadRows(sensors, first, n, reinterpret_cast<float*>(block));
      },
      job, walk);
}

}  // namespace

void MergeInfo(FileInfo& out, Settings const& s) {
  auto* native = dynamic_cast<QexFileInfoType*>(&out);
  if (!native || !native->GetHelper()) return;
  // The output's own header elements stay as the conversion wrote them.
  for (std::string const& file : s.infoFiles)
    qexformat::MergeInfoFile(*native->GetHelper(), file, s.infoReplace);
}

namespace {

void WriteSubject(FileInfo& source, FileInfo& out, Settings const& s) {
  auto* o = dynamic_cast<EEGFileInfoType*>(&out);
  if (!o) return;
  auto* in = dynamic_cast<EEGFileInfoType*>(&source);
  if (s.copySubject) {
    if (!in) return;
    o->SetPatientFirstName(in->GetPatientFirstName());
    o->SetPatientLastName(in->GetPatientLastName());
    // After the names, which rebuild it: the full name stays the source's.
    o->SetPatientName(in->GetPatientName());
    o->SetPatientBirthDate(in->GetPatientBirthDate());
    o->SetPatientGender(in->GetPatientGender());
    o->GetPatient().SetPID(in->GetPatient().GetPID());
    return;
  }
  o->SetPatientFirstName(s.subject.first.c_str());
  o->SetPatientLastName(s.subject.last.c_str());
  const std::string full = s.subject.full.empty() ? s.subject.first + " " + s.subject.last : s.subject.full;
  o->SetPatientName(full.c_str());
  o->SetPatientBirthDate(s.subject.birth.c_str());
  o->SetPatientGender(s.subject.gender.empty() && in ? in->GetPatientGender() : s.subject.gender.c_str());
}

FileInfo* MakeOutput(Settings const& s, std::string const& driver, int mode, std::string const& staged) {
  DataRecord data;
  if (s.data) data = *s.data;
  data.SetFilePath(FilePath(staged.c_str()));
  PatientRecord patient;
  if (s.patient) patient = *s.patient;
  return CreateEEGFileInfo2(s.window, s.user, driver.c_str(), mode, &patient, &data);
}

// The lowest and highest value of x[0, n) into lr; a NaN takes part in none.
void Widen(float const* x, size_t n, std::pair<double, double>& lr) {
  if (n == 0) return;
  // Four running pairs, so that the comparisons do not wait on each other.
  float lo[4], hi[4];
  std::fill(lo, lo + 4, std::numeric_limits<float>::infinity());
  std::fill(hi, hi + 4, -std::numeric_limits<float>::infinity());
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int k = 0; k < 4; ++k) {
      lo[k] = x[i + k] < lo[k] ? x[i + k] : lo[k];
      hi[k] = hi[k] < x[i + k] ? x[i + k] : hi[k];
    }
  for (; i < n; ++i) {
    lo[0] = x[i] < lo[0] ? x[i] : lo[0];
    hi[0] = hi[0] < x[i] ? x[i] : hi[0];
  }
  for (int k = 0; k < 4; ++k) {
    lr.first = std::min<double>(lr.first, lo[k]);
    lr.second = std::max<double>(lr.second, hi[k]);
  }
}

// The ranges of the pages of `chunk` samples as Widen takes them from each
// page's arrays (the same running pairs, in the same order, so that even the
// sign of a zero comes out the same), from rows the source decodes straight
// from its file. The pages are cut into blocks of about a megabyte, a few
// threads decoding and looking through the blocks of several pages at once;
// each block keeps running pairs of its own, merged in page order
// afterwards: the first of equal values stays, as in one pass.
int RangeRows(FileInfo& source, RowSource& rows, XTimeList const& stretches, unsigned chunk,
              std::list<SensorType const*> const& sensors, toolkit::JobContext* job, Walk& walk,
              std::vector<std::pair<double, double>>& range) {
  TraceInfoType* trace = source.GetTIT();
  const size_t s = sensors.size();
  const size_t per = std::max<size_t>(1, (size_t(1) << 20) / (s * sizeof(float)));
  // A block: rows [first, first + n), `at` rows into a page of `length`.
  struct Block {
    unsigned long long first;
    size_t at, n, length;
  };
  std::vector<Block> all;
  for (auto iv = stretches.begin(); iv != stretches.end(); ++iv) {
    const unsigned long long start = trace->GetSample(iv->Begin(), Sample::Real, 0);
    const unsigned long long duration = iv->GetDuration(trace->GetMemDataSR());
    for (unsigned long long p = 0; p < duration; p += chunk) {
      const size_t length = static_cast<size_t>(std::min<unsigned long long>(chunk, duration - p));
      for (size_t at = 0; at < length; at += per)
        all.push_back({start + p + at, at, std::min(per, length - at), length});
    }
  }
  // About 256 MB of rows a round, in whole pages: the threads wait for each
  // other only at the end of a round, and on a busy machine a helper that
  // lost its processor in the middle of a block holds the round up.
  constexpr size_t kRoundBlocks = 256;
  const unsigned workers = tracecore::WorkerCount(std::min(all.size(), kRoundBlocks) * per * s,
                                                  kThreadedRangeSamples, std::min(all.size(), kRoundBlocks));
  std::vector<std::vector<float>> scratch(workers);
  for (auto& b : scratch) b.resize(std::min<size_t>(per, chunk) * s);
  // Running pair k of sensor c of the round's block b at [(b * 4 + k) * s + c].
  std::vector<float> lo, hi;
  std::vector<int> codes;
  for (size_t first = 0; first < all.size();) {
    if (job && job->StopRequested()) return 1;
    size_t last = first + 1;  // the round is blocks [first, last)
    while (last < all.size() && (all[last].at != 0 || last - first + all[last].length / per < kRoundBlocks))
      ++last;
    const size_t count = last - first;
    lo.assign(count * 4 * s, std::numeric_limits<float>::infinity());
    hi.assign(count * 4 * s, -std::numeric_limits<float>::infinity());
    codes.assign(count, 0);
    tracecore::ShareItems(workers, count, [&](unsigned w, size_t b) {
      Block const& block = all[first + b];
      float* x = scratch[w].data();
      if ((codes[b] = rows.ReadRows(sensors, block.first, block.n, x)) != 0) return;
      const size_t quads = block.length / 4 * 4;
      for (size_t j = 0; j < block.n; ++j, x += s) {
        // Sample i of the page runs in pair i mod 4, the last ones past
        // whole fours in pair 0.
        const size_t i = block.at + j;
        const size_t k = i < quads ? i % 4 : 0;
        float* l = &lo[(b * 4 + k) * s];
        float* h = &hi[(b * 4 + k) * s];
        for (size_t c = 0; c < s; ++c) {
          l[c] = x[c] < l[c] ? x[c] : l[c];
          h[c] = h[c] < x[c] ? x[c] : h[c];
        }
      }
    });
    for (size_t b = 0; b < count; ++b)
      if (codes[b] != 0) return codes[b];
    for (size_t p = 0; p < count;) {
      // The page's blocks merged into its first, in order.
      size_t b = p + 1;
      for (; b < count && all[first + b].at != 0; ++b)
        for (size_t v = 0; v < 4 * s; ++v) {
          const float x = lo[b * 4 * s + v], y = hi[b * 4 * s + v];
          float& l = lo[p * 4 * s + v];
          float& h = hi[p * 4 * s + v];
          l = x < l ? x : l;
          h = h < y ? y : h;
        }
      for (size_t c = 0; c < s; ++c)
        for (size_t k = 0; k < 4; ++k) {
          range[c].first = std::min<double>(range[c].first, lo[(p * 4 + k) * s + c]);
          range[c].second = std::max<double>(range[c].second, hi[(p * 4 + k) * s + c]);
        }
      walk.done += all[first + p].length;
      if (job) job->Progress(static_cast<unsigned long>(walk.done), static_cast<unsigned long>(walk.total));
      p = b;
    }
    first = last;
  }
  return 0;
}

// The value ranges of the written samples, stored into the sensors. An
// output that can survey the samples is shown each page on the way, so that
// it need not keep them all until its end.
int RangePass(FileInfo& source, XTimeList const& stretches, unsigned chunk,
              std::list<SensorType const*> const& sensors, Settings const& s, toolkit::JobContext* job,
              Walk& walk, FileInfo* output) {
  std::vector<std::pair<double, double>> range;
  for (SensorType const* c : sensors)
    range.push_back(s.rangePass == 1 ? std::make_pair(c->GetMinDynamics(), c->GetMaxDynamics())
                                     : std::make_pair(DBL_MAX, -DBL_MAX));
  auto* survey = dynamic_cast<SampleSurvey*>(output);
  auto* pages = dynamic_cast<PageSurvey*>(output);
  // The ranges and the survey are taken on a second thread while the next
  // page is read, unless the output surveys only the recording's own page.
  // An output that surveys nothing takes the ranges of rows decoded
  // straight from the file where they are the pages' values.
  const bool beside = !survey || pages;
  RowSource* rows = !survey && !pages ? RowsOfPages(source, sensors, s) : nullptr;
  const int r =
      rows ? RangeRows(source, *rows, stretches, chunk, sensors, job, walk, range)
           : ForEachPage(source, stretches, chunk, sensors, sensors, s, job, walk, beside,
                         [&](SamplePage const& page) {
                           for (size_t k = 0; k < page.data.size(); ++k) {
                             auto const& d = *page.data[k];
                             Widen(d.size() ? &d[0] : nullptr, std::min(page.length, d.size()), range[k]);
                           }
                           // An output that cannot take the survey keeps the samples as usual.
                           if (pages && pages->SurveyPage(page, sensors) != 0) pages = nullptr;
                           if (!beside && survey && survey->SurveyData(&source, sensors) != 0)
                             survey = nullptr;
                           return 0;
                         });
  if (r != 0) return r;
  // A sensor listed twice takes the range of both.
  std::map<SensorType const*, std::pair<double, double>> merged;
  size_t k = 0;
  for (SensorType const* c : sensors) {
    auto [it, added] = merged.emplace(c, range[k]);
    if (!added) {
      it->second.first = std::min(it->second.first, range[k].first);
      it->second.second = std::max(it->second.second, range[k].second);
    }
    ++k;
  }
  for (auto& [c, lr] : merged) {
    if (lr.first > lr.second) lr = {0.0, 0.0};
    auto* w = const_cast<SensorType*>(c);
    w->SetMinDynamics(lr.first);
    w->SetMaxDynamics(lr.second);
  }
  return 0;
}

// The trace's record length and pauses, put back on every path.
class CursorKeep {
 public:
  explicit CursorKeep(TraceInfoType* t) : m_t(t), m_len(t->m_nRecLenSmpl), m_pauses(t->GetPauseList()) {}
  ~CursorKeep() {
    m_t->SetRecLenSmpl(m_len, 0);
    m_t->SetPauseList(m_pauses);
  }
  CursorKeep(CursorKeep const&) = delete;
  CursorKeep& operator=(CursorKeep const&) = delete;

 private:
  TraceInfoType* m_t;
  unsigned m_len;
  XTimeList m_pauses;
};

// A conversion filters the recording's first and last samples as it filters
// the rest: its filters settle on the odd reflection of the samples beyond
// either end (a down-sampled output's first and last samples would otherwise
// carry the anti-alias filter's start from rest). Each stretch of a recording
// with pauses is filtered alone, its ends as the recording's: the samples on
// the far side of a pause were recorded at another time. Put back on every
// path.
class MirroredEnds {
 public:
  explicit MirroredEnds(TraceInfoType* trace) {
    for (ProcBase* p : trace->GetProcessors())
      if (auto* filters = dynamic_cast<ProcFilterSensorsList*>(p)) {
        m_kept.emplace_back(filters, filters->GetMirroredEnds());
        filters->SetMirroredEnds(true);
      }
  }
  ~MirroredEnds() {
    for (auto const& [filters, mirrored] : m_kept) filters->SetMirroredEnds(mirrored);
  }
  MirroredEnds(MirroredEnds const&) = delete;
  MirroredEnds& operator=(MirroredEnds const&) = delete;

 private:
  std::vector<std::pair<ProcFilterSensorsList*, bool>> m_kept;
};

Result Fail(std::string text) {
  Result r;
  r.error = std::move(text);
  return r;
}

unsigned long long Samples(XTimeList const& list, unsigned rate) {
  unsigned long long n = 0;
  for (auto const& iv : list) n += iv.GetDuration(rate);
  return n;
}

// Whether the stretches written leave part of the recording out: they are not
// the one stretch from the recording's begin to its end.
bool LeavesTimeOut(TraceInfoType const& trace, XTimeList const& stretches, unsigned rate) {
  if (stretches.size() != 1) return !stretches.empty();
  XTime const* start = trace.GetStartRecTime();
  XTimeInterval const& only = *stretches.begin();
  return !start || only.Begin()->GetSamplesFrom(start, rate) != 0 ||
         only.GetDuration(rate) != trace.GetRecTimeInterval().GetDuration(rate);
}

// The events of an output that holds the stretches end to end: the events
// that meet a stretch, each cut to the first stretch it meets and moved to
// where that stretch lies in the output. Events in no stretch are left out;
// a spot event at the very end of the last stretch (a recording's end
// marker) stays. `first`: where the first stretch lies in the output, at the
// events' rate.
std::unique_ptr<EventsManager> EventsOfStretches(EventsManager const& events, TraceInfoType const& trace,
                                                 XTimeList const& stretches, long long first = 0) {
  auto moved = std::make_unique<EventsManager>(events);
  XTime const* start = trace.GetStartRecTime();
  const unsigned rate = moved->GetEventsSR();
  if (!start || rate == 0) return moved;
  struct Span {
    long long begin, end, at;  // at the events' rate; `at`: where the stretch lies in the output
  };
  std::vector<Span> spans;
  long long at = first;
  for (auto const& iv : stretches) {
    const long long b = iv.Begin()->GetSamplesFrom(start, rate), e = iv.End()->GetSamplesFrom(start, rate);
    spans.push_back({b, e, at});
    at += e - b;
  }
  std::list<XSingleEvent*> gone;
  for (auto it = moved->GetEventBegin(); it != moved->GetEventEnd(); ++it) {
    XSingleEvent* e = *it;
    if (!e->GetBeginTime()) continue;
    const long long b = e->GetBeginTime()->GetSamplesFrom(start, rate);
    const long long f =
        e->GetEndTime() ? std::max<long long>(b, e->GetEndTime()->GetSamplesFrom(start, rate)) : b;
    Span const* in = nullptr;
    for (Span const& sp : spans) {
      const bool meets = f > b ? std::max(b, sp.begin) < std::min(f, sp.end)
                               : sp.begin <= b && (b < sp.end || (b == sp.end && &sp == &spans.back()));
      if (meets) {
        in = &sp;
        break;
      }
    }
    if (!in) {
      gone.push_back(e);
      continue;
    }
    const long long shift = in->at - in->begin;
    e->AdjustRange(static_cast<int>(std::max(b, in->begin) - b + shift),
                   static_cast<int>(std::min(f, in->end) - f + shift), rate);
  }
  moved->RemoveEvents(gone, nullptr);
  return moved;
}

}  // namespace

bool SetNativeModes(FileInfo& output, NativeModes const& m) {
  auto* native = dynamic_cast<QexFileInfoType*>(&output);
  QexHelper* h = native ? native->GetHelper() : nullptr;
  if (!h) return false;
  h->SetFormatModeLink(static_cast<Qex::Format::Link::Mode>(m.link));
  h->SetFormatModeFile(static_cast<Qex::Format::File::Mode>(m.file));
  h->SetFormatModeSort(static_cast<Qex::Format::Sort::Mode>(m.sort));
  h->SetFormatModeData(static_cast<Qex::Format::Data::Mode>(m.data));
  return true;
}

NativeModes GetNativeModes(FileInfo& output) {
  NativeModes m;
  auto* native = dynamic_cast<QexFileInfoType*>(&output);
  QexHelper* h = native ? native->GetHelper() : nullptr;
  if (!h) return m;
  m.link = static_cast<int>(h->GetFormatModeLink());
  m.file = static_cast<int>(h->GetFormatModeFile());
  m.sort = static_cast<int>(h->GetFormatModeSort());
  m.data = static_cast<int>(h->GetFormatModeData());
  return m;
}

std::string DataSetFolder(std::string const& path) {
  const fs::path folder = fs::path(path).lexically_normal().parent_path();
  std::string ext = folder.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ds" ? folder.string() : std::string();
}

std::string OutputFolder(std::string const& input) {
  const std::string set = DataSetFolder(input);
  const fs::path folder = set.empty() ? fs::path(input).parent_path() : fs::path(set).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

std::string NoSignalText(std::string const& input) {
  return input + " holds no signal to convert (only events or annotations)";
}

bool NamesOneFileIgnoringCase(std::string const& a, std::string const& b) {
  const fs::path pa(a), pb(b);
  const std::string na = pa.filename().string(), nb = pb.filename().string();
  if (na.empty() || na.size() != nb.size()) return false;
  for (size_t i = 0; i < na.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(na[i])) != std::tolower(static_cast<unsigned char>(nb[i])))
      return false;
  const fs::path fa = pa.parent_path().empty() ? fs::path(".") : pa.parent_path();
  const fs::path fb = pb.parent_path().empty() ? fs::path(".") : pb.parent_path();
  std::error_code ec;
  return fs::equivalent(fa, fb, ec) || fs::weakly_canonical(fa, ec) == fs::weakly_canonical(fb, ec);
}

static bool SameFile(fs::path const& a, fs::path const& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  // A file not yet written is compared by its normalised absolute path.
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) || NamesOneFileIgnoringCase(a, b);
}

bool IsInputFile(FileInfo const& source, std::string const& path) {
  std::list<std::string> names = source.GetFileNames();
  names.push_back(source.GetMainFileName());
  for (auto const& name : names)
    if (!name.empty() && SameFile(name, path)) return true;
  return false;
}

namespace {

// The length of the well-formed UTF-8 character at `at` (shortest form, no
// surrogate, at most U+10FFFF), or 0 when the bytes there are not one.
size_t Utf8Length(std::string const& s, size_t at) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char c = b(0);
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else
    return 0;
  if (at + n > s.size() || b(1) < lo || b(1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if ((b(k) & 0xC0) != 0x80) return 0;
  // C1 control characters (U+0080 to U+009F) are no part of a name.
  if (c == 0xC2 && b(1) < 0xA0) return 0;
  return n;
}

}  // namespace

std::string SafeComponent(std::string const& text) {
  // Blanks around the name are no part of it.
  const auto first = text.find_first_not_of(" \t");
  const std::string name = first == std::string::npos
                               ? std::string()
                               : text.substr(first, text.find_last_not_of(" \t") - first + 1);
  // Letters of every script stay whole characters; of ASCII, only letters,
  // digits, ".", "_" and "-" are kept (every other one is a separator, a
  // control or a character some file system refuses), as is any byte that is
  // not part of a well-formed UTF-8 character.
  constexpr size_t kMaxChars = 64, kMaxBytes = 128;
  std::string out;
  size_t chars = 0;
  for (size_t at = 0; at < name.size() && chars < kMaxChars; ++chars) {
    const auto c = static_cast<unsigned char>(name[at]);
    const size_t n = c < 0x80 ? 1 : Utf8Length(name, at);
    if (n > 1 && out.size() + n <= kMaxBytes) {
      out.append(name, at, n);
      at += n;
      continue;
    }
    if (n > 1 || out.size() + 1 > kMaxBytes) break;
    const bool keep = c < 0x80 && (std::isalnum(c) || c == '.' || c == '_' || c == '-');
    out += keep ? static_cast<char>(c) : '_';
    ++at;
  }
  if (out.empty() || out == "." || out == "..") return "XXXYYY";
  return out;
}

std::string FreeName(std::string path) {
  std::error_code ec;
  while (fs::exists(path, ec)) {
    fs::path p(path);
    const std::string stem = p.stem().string();
    if (stem.size() >= 256) break;
    path = (p.parent_path() / (stem + "_(X)" + p.extension().string())).string();
  }
  return path;
}

std::vector<std::string> OutputCompanions(std::string const& path) {
  const fs::path p(path);
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::string> out;
  auto beside = [&](char const* e) { out.push_back((p.parent_path() / (p.stem().string() + e)).string()); };
  if (ext == ".vhdr") {
    beside(".eeg");
    beside(".vmrk");
  } else if (ext == ".qex") {
    beside(".bin");
  }
  return out;
}

std::string ClearOfCompanions(std::string path, std::vector<std::string> const& inputs, bool overwrite) {
  auto clashes = [&](std::string const& p) {
    std::error_code ec;
    for (std::string const& c : OutputCompanions(p)) {
      for (std::string const& input : inputs)
        if (!input.empty() && (SameFile(c, input) || NamesOneFileIgnoringCase(c, input))) return true;
      if (!overwrite && fs::exists(c, ec)) return true;
    }
    return false;
  };
  while (clashes(path) && fs::path(path).stem().string().size() < 256) {
    const fs::path p(path);
    path = (p.parent_path() / (p.stem().string() + "_(X)" + p.extension().string())).string();
    if (!overwrite) path = FreeName(path);
  }
  return path;
}

std::vector<unsigned> OutputRates(unsigned rate) {
  std::set<unsigned> rates;
  if (rate == 0) return {};
  rates.insert(rate);
  unsigned r = rate;
  while (r >= 2 && r % 2 == 0) {
    r /= 2;
    rates.insert(r);
  }
  return {rates.begin(), rates.end()};
}

struct PreparedOutput::Impl {
  Impl(fs::path const& folder, GenericWindow const* window) : staging(folder), out(window) {}
  Staging staging;
  // Events made for the output alone; they outlive its use by the output.
  std::unique_ptr<EventsManager> events;
  Output out;
  std::string path, staged;
  fs::path folder;
};

PreparedOutput::PreparedOutput() = default;
PreparedOutput::~PreparedOutput() = default;

std::unique_ptr<PreparedOutput> Prepare(FileInfo& source, std::string const& path, Settings const& s,
                                        Result& failure) {
  failure = Result{};
  if (IsInputFile(source, path)) {
    failure.error = "You can't overwrite the input file " + path;
    return nullptr;
  }
  if (!source.GetTIT()) {
    failure.error = "The recording has no sensors: " + path;
    return nullptr;
  }
  if (DefaultSensors(source, s).empty()) {
    failure.error = NoSignalText(source.GetMainFileName());
    return nullptr;
  }
  const fs::path target(path);
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  // Nothing is written into the source's data set: other programs would read
  // it as part of the recording.
  std::list<std::string> inputs = source.GetFileNames();
  inputs.push_back(source.GetMainFileName());
  for (std::string const& name : inputs) {
    const std::string set = name.empty() ? std::string() : DataSetFolder(name);
    std::error_code ec;
    if (set.empty()) continue;
    const fs::path inside =
        fs::weakly_canonical(folder, ec).lexically_relative(fs::weakly_canonical(set, ec));
    if (!inside.empty() && *inside.begin() != "..") {
      failure.error = "Unable to create output file " + path + ": it would lie inside the data set " + set +
                      ", which other programs read whole; write it beside the data set";
      return nullptr;
    }
  }
  auto p = std::make_unique<PreparedOutput>();
  p->impl = std::make_unique<PreparedOutput::Impl>(folder, s.window);
  PreparedOutput::Impl& m = *p->impl;
  m.path = path;
  m.folder = folder;
  if (!m.staging.ok()) {
    failure.error = "Unable to create output file " + path + ": " + m.staging.Reason();
    return nullptr;
  }
  m.staged = (m.staging.dir() / target.filename()).string();
  m.out.Reset(MakeOutput(s, s.driver, s.createMode, m.staged));
  if (!m.out.get()) {
    failure.error = "Unable to create output file " + path;
    return nullptr;
  }
  if (s.prepare && !s.prepare(*m.out.get())) {
    failure.error = "Operation aborted";
    failure.cancelled = true;
    return nullptr;
  }
  return p;
}

Result Convert(FileInfo& source, std::string const& path, Settings const& s, toolkit::JobContext* job) {
  Result failure;
  std::unique_ptr<PreparedOutput> p = Prepare(source, path, s, failure);
  if (!p) return failure;
  return Write(source, *p, s, job);
}

namespace {

// The samples of a page a sensor the recording is read in.
unsigned PageSamples(TraceInfoType& trace, Settings const& s, unsigned outRate, unsigned factor,
                     bool nativeOut) {
  const unsigned mem = trace.GetMemDataSR();
  // By default a page is as long as a reader shares among several threads:
  // about 16 MB of samples of all the sensors the recording loads (memory
  // bounded by the page, whatever the recording's length), and at least a
  // second, so that a recording of many fast sensors is not read in slivers.
  constexpr unsigned long long kPageSamples = 1ULL << 22;
  const unsigned long long loaded = std::max(1ULL, trace.GetNumSensors(Sensor::Physical));
  unsigned chunk =
      s.chunkSamples
          ? s.chunkSamples
          : static_cast<unsigned>(std::max<unsigned long long>(std::max(1u, mem), kPageSamples / loaded));
  // A block of a decimation never straddles two pages: it would be written
  // as two samples.
  if (chunk > factor) chunk -= chunk % factor;
  // A native output goes faster from pages of about a megabyte, read on one
  // thread: a page is then still in the caches when the second thread writes
  // it. Its file stays the same as long as no block of a decimation
  // straddles two pages: the short pages divide the long ones, and the
  // decimation divides the short ones.
  if (!s.chunkSamples && outRate != 0 && nativeOut) {
    constexpr unsigned long long kNativePageSamples = 1ULL << 18;
    const auto small =
        static_cast<unsigned>(std::max<unsigned long long>(std::max(1u, mem), kNativePageSamples / loaded));
    if (chunk % small == 0 && small % factor == 0) chunk = small;
  }
  return chunk;
}

// Each stretch of the recording starts a segment of an output that marks
// them.
void MarkStretches(FileInfo& out, XTimeList const& stretches, unsigned mem) {
  if (auto* segments = dynamic_cast<SegmentSink*>(&out)) {
    std::vector<WrittenStretch> written;
    unsigned long long at = 0;
    for (auto const& iv : stretches) {
      written.push_back({at, std::shared_ptr<XTime const>(iv.Begin()->Clone())});
      at += iv.GetDuration(mem);
    }
    segments->SetWrittenStretches(std::move(written));
  }
}

// What the output tells besides the samples: fiducial points, subject,
// montages and the user's fields.
void Describe(FileInfo& source, FileInfo& out, Settings const& s) {
  out.SetFiducialPoints(source.GetFiducialPoints());
  WriteSubject(source, out, s);
  if (auto* in = dynamic_cast<EEGFileInfoType*>(&source))
    if (auto* o = dynamic_cast<EEGFileInfoType*>(&out))
      for (int i = 0; i < in->GetMontageList().GetUserMontageCount(); ++i)
        o->GetMontageList().AppendUserMontage(*in->GetMontageList().GetUserMontage(i));
  MergeInfo(out, s);
}

// The samples of the stretches: copied as stored, decoded as rows, or page
// by page (an output that takes pages apart from the recording writes each
// on a second thread while the next is read).
int WriteSamples(FileInfo& source, Output& out, std::list<SensorType const*> const& sensors,
                 std::list<SensorType const*>& list, XTimeList const& stretches, unsigned chunk,
                 Settings const& s, toolkit::JobContext* job, Walk& walk) {
  auto* sink = dynamic_cast<PageSink*>(out.get());
  if (QexFileInfoType* stored = StoredAsOutput(source, *out.get(), list, s))
    return CopyStored(*stored, *dynamic_cast<QexFileInfoType*>(out.get()), stretches, job, walk);
  if (RowSource* rows = RowsAsOutput(source, *out.get(), list, s))
    return DecodeRows(source, *rows, *dynamic_cast<QexFileInfoType*>(out.get()), list, stretches, job, walk);
  return ForEachPage(
      source, stretches, chunk, sensors, list, s, job, walk, sink != nullptr, [&](SamplePage const& page) {
        return sink ? sink->AppendPage(page, s.decimation) : out->AppendData(&source, list, s.decimation);
      });
}

// A BrainVision output numbers the labels that repeat.
void NoteRepeatedLabels(std::list<SensorType const*> const& list, std::string const& path,
                        std::vector<std::string>& notes) {
  std::vector<std::string> names;
  for (SensorType const* c : list) names.push_back(c ? c->GetName() : std::string());
  const std::vector<std::string> written = formats::UniqueLabels(names);
  std::string numbered;
  for (size_t i = 0; i < names.size(); ++i)
    if (written[i] != names[i]) numbered += (numbered.empty() ? "" : ", ") + written[i];
  if (!numbered.empty())
    notes.push_back("the channel labels that repeat are numbered in " + path + " (" + numbered +
                    "): other programs read each label as one channel and refuse labels that repeat");
}

// An EDF output of `samples` samples a signal at `rate`, of `stretches`
// stretches written end to end (0 without pauses).
void NoteEdfLayout(std::string const& path, unsigned long long samples, unsigned rate, size_t signals,
                   size_t stretches, std::vector<std::string>& notes) {
  // The EDF writer pads its last record only where no record duration holds
  // the length in whole records: the same choice, told here.
  const auto length = static_cast<long long>(samples);
  const edffields::RecordChoice layout = edffields::ChooseRecord(length, rate, signals * 2);
  if (!layout.whole)
    notes.push_back("the last data record of " + path + " is padded with " + std::to_string(layout.padding) +
                    (layout.padding == 1 ? " zero sample" : " zero samples") +
                    ": no EDF record duration holds " + std::to_string(length) + " samples at " +
                    std::to_string(rate) + " Hz in whole records");
  // EDF holds one continuous stretch, and EDF+ is written continuous (EDF+C)
  // for the programs that read no other: the pauses are left out.
  if (stretches > 1)
    notes.push_back(path + " does not keep the pauses of the recording: its " + std::to_string(stretches) +
                    " stretches are written end to end, and the clocks of those after the first are lost");
}

}  // namespace

Result Write(FileInfo& source, PreparedOutput& prepared, Settings const& s, toolkit::JobContext* job) {
  PreparedOutput::Impl& m = *prepared.impl;
  std::string const& path = m.path;
  std::string const& staged = m.staged;
  Output& out = m.out;
  Staging const& staging = m.staging;
  fs::path const& folder = m.folder;
  TraceInfoType* trace = source.GetTIT();
  const std::list<SensorType const*> sensors = DefaultSensors(source, s);
  const XTimeList stretches = Stretches(source, s);
  const unsigned mem = trace->GetMemDataSR();
  const unsigned outRate = s.fileRate ? s.fileRate : source.GetSR();
  const unsigned factor = outRate != 0 ? std::max(1u, mem / outRate) : 1u;
  const unsigned chunk =
      PageSamples(*trace, s, outRate, factor, dynamic_cast<QexFileInfoType*>(out.get()) != nullptr);
  // Every writer stores the last block of a stretch of no multiple of the
  // factor as one sample of what it holds: its header counts it.
  unsigned long long declared = 0;
  for (auto const& iv : stretches) declared += (iv.GetDuration(mem) + factor - 1) / factor * factor;
  Walk walk;
  walk.total = Samples(stretches, mem) * (s.rangePass ? 2 : 1);
  const MirroredEnds mirrored(trace);
  // The rate first: an output surveying the samples counts those it will hold.
  out->SetSR(outRate, false);

  if (s.rangePass) {
    const int r = RangePass(source, stretches, chunk, sensors, s, job, walk, out.get());
    if (job && job->StopRequested()) {
      Result res = Fail("Operation aborted: " + path);
      res.cancelled = true;
      return res;
    }
    if (r != 0) return Fail("Unable to read the recording (code " + std::to_string(r) + ") for " + path);
  }

  // An EDF, BrainVision or text file holds the stretches end to end and
  // places each event at the sample it falls on in the file: it declares no
  // pause, and gets the events of the stretches moved to where they lie in
  // it. A text file numbers its rows by the source's stored samples, from
  // the first one written.
  const bool ascii = s.driver == kBatchFormats[4].driver;
  const bool endToEnd = (s.driver == kBatchFormats[1].driver || s.driver == kBatchFormats[2].driver ||
                         s.driver == kBatchFormats[3].driver || ascii) &&
                        LeavesTimeOut(*trace, stretches, mem);
  EventsManager const* events = s.events ? s.events : source.GetEvMgr();
  if (endToEnd && events) {
    long long first = 0;
    if (ascii && !stretches.empty() && mem != 0)
      first = static_cast<long long>(trace->GetSample(stretches.begin()->Begin(), Sample::Real, 0)) *
              events->GetEventsSR() / mem;
    m.events = EventsOfStretches(*events, *trace, stretches, first);
  }

  // The stretches of a recording with pauses each start a segment of an
  // output that marks them.
  const bool paused = endToEnd && stretches.size() > 1 && !trace->GetPauseList().empty();
  if (paused) MarkStretches(*out.get(), stretches, mem);
  out.Lend(source, m.events ? m.events.get() : s.events);
  Describe(source, *out.get(), s);

  std::list<SensorType const*> list = sensors;
  int code = 0;
  {
    CursorKeep keep(trace);
    const XTimeList pauses = endToEnd ? XTimeList() : s.ownPauses ? s.pauses : trace->GetPauseList();
    trace->SetRecLenSmpl(static_cast<unsigned>(declared), 0);
    trace->SetPauseList(pauses);
    code = out->FileSave(staged.c_str(), list, nullptr);
  }
  if (code != 0)
    return Fail(out.Failure().empty()
                    ? "Unable to write the header (code " + std::to_string(code) + ") of " + path
                    : "Unable to write " + path + ": " + out.Failure());

  code = WriteSamples(source, out, sensors, list, stretches, chunk, s, job, walk);
  if (job && job->StopRequested()) {
    Result r = Fail("Operation aborted: " + path);
    r.cancelled = true;
    return r;
  }
  if (code != 0)
    return Fail(out.Failure().empty() ? "Unable to convert (code " + std::to_string(code) + ") " + path
                                      : "Unable to write " + path + ": " + out.Failure());
  // The native writer answers 1 once its header is in place.
  const bool native = dynamic_cast<QexFileInfoType*>(out.get()) != nullptr;
  code = out.Close();
  if (code < 0 || (native && code != 1))
    return Fail(out.Failure().empty()
                    ? "Unable to complete the file (code " + std::to_string(code) + ") " + path
                    : "Unable to write " + path + ": " + out.Failure());

  if (native && !RecordFinalPaths(staging)) return Fail("Unable to complete the file " + path);
  Result result;
  if (!Commit(source, staging, folder, s.overwrite, result.files, result.error)) return result;
  result.ok = true;
  for (std::string const& note : out.Notes()) result.notes.push_back(path + ": " + note);
  if (s.driver == kBatchFormats[3].driver) NoteRepeatedLabels(list, path, result.notes);
  if (s.driver == kBatchFormats[1].driver || s.driver == kBatchFormats[2].driver)
    NoteEdfLayout(path, declared / factor, factor > 1 ? outRate : mem, list.size(),
                  paused ? stretches.size() : 0, result.notes);
  return result;
}

Result ConvertSplit(FileInfo& source, std::string const& path, unsigned seconds, Settings const& settings,
                    toolkit::JobContext* job) {
  TraceInfoType* trace = source.GetTIT();
  if (!trace || !source.GetEvMgr()) return Fail("The recording has no sensors: " + path);
  const unsigned mem = trace->GetMemDataSR();
  // One length for the file and for what is read into it.
  const unsigned long long fileLen = static_cast<unsigned long long>(mem) * std::max(1u, seconds);
  const unsigned total = trace->GetNumSamples(Sample::Real, 0);
  const unsigned eventsRate = source.GetEvMgr()->GetEventsSR();
  const fs::path target(path);
  Result all;
  int k = 0;
  for (unsigned long long start = 0; start < total; start += fileLen) {
    if (job && job->StopRequested()) {
      Result r = Fail("Operation aborted: " + path);
      r.cancelled = true;
      r.files = all.files;
      return r;
    }
    const unsigned length = static_cast<unsigned>(std::min<unsigned long long>(fileLen, total - start));
    ++k;
    const std::string name = (target.parent_path() / (target.stem().string() + "_" + std::to_string(k) +
                                                      target.extension().string()))
                                 .string();
    std::unique_ptr<XTimeInterval> stretch(
        trace->CreateTimeInterval(Sample::Real, static_cast<unsigned>(start), length, 0));
    if (!stretch) return Fail("The recording has no start time: " + path);
    // The stretch's events, moved so that the file's begin at its own zero.
    EventsManager events(*source.GetEvMgr());
    events.RemoveEventsOutsideInterval(*stretch, nullptr);
    const int shift = -static_cast<int>(static_cast<unsigned long long>(start) * eventsRate / mem);
    for (auto it = events.GetEventBegin(); it != events.GetEventEnd(); ++it)
      (*it)->AdjustRange(shift, shift, eventsRate);
    Settings s = settings;
    s.driver = "QexFormat.QXD";
    s.createMode = 1;
    s.prepare = nullptr;
    s.intervals.clear();
    s.intervals.Append(*stretch);
    s.ownPauses = true;
    s.pauses.clear();
    s.infoFiles.clear();
    s.events = &events;
    Result r = Convert(source, name, s, job);
    if (!r.ok) {
      r.files.insert(r.files.begin(), all.files.begin(), all.files.end());
      return r;
    }
    all.files.insert(all.files.end(), r.files.begin(), r.files.end());
  }
  all.ok = true;
  return all;
}

}  // namespace transcode
