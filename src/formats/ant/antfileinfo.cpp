/*
 * Reads ANT recordings through the eep library and turns them into the suite's sensors, time line,
 * samples and events. BeforeOpen opens the file, checks the header and keeps the channels, rate
 * and start that the later steps use. CreateRecordingTime turns gaps between stretches into
 * pauses, and DoLoadEvents places triggers on that time line, so it relies on the pause list.
 * DoLoadData reads the visible window in blocks of one second. The library handle and the file
 * stay open between these calls until Release gives both back.
 */
#include "formats/ant/antfileinfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <memory>
#include <new>
#include <set>
#include <sstream>

#include "formats/common/eventbounds.h"
#include "formats/common/units.h"
#include "syscore/msgbox.h"
#include "syscore/textconv.h"
#include "syscore/warnbox.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/traceinfo.h"

namespace {

// Days since 30 December 1899 to a calendar date.
void CivilDate(long long days, int& year, int& month, int& day) {
  // Counting from 1 March puts the leap day at the end of a year, so month lengths need no
  // leap-year case. Example: day 25569 gives z = 719468, era 4, day 135080 of the era, year 369 of
  // the era and day 306 of that year, which comes out as 1 January 1970.
  long long z = days - 25569 + 719468;  // from 1 March of year 0
  // Division in C++ rounds towards zero; the shift makes it round down for negative z, so doe
  // stays within 0 to 146096.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

// The header's text fields may fill their arrays with no terminating null, so their lengths are
// bounded by the array sizes. The scale multiplies a stored integer to give the value in the unit
// shown.
ANTSensorType::ANTSensorType(eegchan_s const& record, unsigned int rate)
    : qexdrv::RawSensorType<int32_t>(std::string(record.lab, strnlen(record.lab, sizeof record.lab)).c_str(),
                                     rate, 0x20001, true, Sensor::Physical),
      m_record(record),
      m_scale(record.iscale * record.rscale) {
  const std::string unit(record.runit, strnlen(record.runit, sizeof record.runit));
  const qexdrv::ShownUnit shown = qexdrv::ShownUnitOf(syscore::Cp1252ToUtf8(unit));
  SetMU(shown.unit.c_str());
  // The factor belongs to the unit set above; without it the label would change while the values
  // stayed in the recorded unit.
  m_scale *= shown.factor;
}

ANTFileInfoType::ANTFileInfoType() = default;

ANTFileInfoType::~ANTFileInfoType() {
  FileClose();
  Release();
}

// Can be called repeatedly: each pointer is tested and then cleared. The reader is freed before
// the file it was opened on is closed.
void ANTFileInfoType::Release() {
  if (m_cnt) eep_free(m_cnt);
  m_cnt = nullptr;
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<int32_t>().swap(m_block);
}

// Drops what an earlier open left, then opens the file and takes over the header. Rejected headers
// store their own explanation before the error code is returned, and Release leaves neither handle
// nor file open.
int ANTFileInfoType::BeforeOpen(char const* path) {
  if (const int r = EEGFileInfoType::BeforeOpen(path)) return r;
  Release();
  m_chans.clear();
  m_next = 0;
  m_status = 0;
  if (!path || !(m_file = std::fopen(path, "rb"))) return -10;
  std::string why;
  m_cnt = eep_init_from_file(path, m_file, &m_status, &why);
  if (!m_cnt) {
    // The recording cannot be read: the open fails instead of going on
    // without channels, rate or length, and the caller's one message says why.
    tracecore::SetOpenFailure(this, std::string("It cannot be read as an ANT recording: ") +
                                        (why.empty() ? eep_error_text(m_status) : why) + ".");
    Release();
    return kErrLibrary;
  }
  const int channels = eep_get_chanc(m_cnt);
  const double period = eep_get_period(m_cnt);
  // The header's period is rounded to a whole rate: 0.001953 s is 512.03 Hz and becomes 512. A
  // period of zero or less gives 0, which the check below refuses.
  const double rate = period > 0 ? std::floor(1.0 / period + 0.5) : 0.0;
  const uint64_t samples = eep_get_samplec(m_cnt);
  // The length is handed on as a 32-bit unsigned number, so a larger sample count would be cut
  // silently.
  if (channels <= 0 || !(rate >= 1 && rate <= 32767) || samples > 0xFFFFFFFFull) {
    std::ostringstream why;
    // The classic locale keeps a decimal point and no digit grouping in the message, whatever the
    // user's settings.
    why.imbue(std::locale::classic());
    if (channels <= 0)
      why << "Its header's \"[Channels]\" gives " << channels << " channels.";
    else if (!(rate >= 1 && rate <= 32767))
      why << "Its header's \"[Sampling Rate]\" gives " << (period > 0 ? 1.0 / period : 0.0)
          << " Hz, not a rate of 1 to 32767 Hz.";
    else
      why << "Its header's \"[Samples]\" gives " << samples << " samples, more than this reader holds.";
    tracecore::SetOpenFailure(this, why.str());
    Release();
    return kErrLayout;
  }
  for (int i = 0; i < channels; ++i) m_chans.push_back(eep_get_chan(m_cnt, i));
  m_rate = static_cast<unsigned int>(rate);
  m_hasStart = eep_get_start(m_cnt, &m_startDays, &m_startFraction);
  SetSR(m_rate, true);
  if (EventsManager* ev = FileInfo::GetEvMgr()) ev->SetEventsSR(m_rate);
  if (TraceInfoType* trace = FileInfo::GetTIT()) trace->SetRecLenSmpl(static_cast<unsigned int>(samples), 0);
  return 0;
}

// BeforeOpen has already set the length; this only reports whether the reader is open.
int ANTFileInfoType::LoadLength() { return m_cnt ? 0 : -10; }

// Sensors are added in the order of the file's channels, which DoLoadData relies on when it
// matches them to the columns of a block.
int ANTFileInfoType::LoadSensors() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return -10;
  const unsigned int rate = trace->GetMemDataSR();
  for (size_t i = 0; i < m_chans.size(); ++i)
    trace->AddSensor(static_cast<int>(i), new ANTSensorType(m_chans[i], rate));
  return 0;
}

// Sets the recording's begin, end and pauses. Example at 500 Hz: a stretch of 5000 samples from 0
// s and one of 3000 from 20 s give a pause from 5000 to 10000, and the time line ends at 8000 +
// 5000 = 13000.
void ANTFileInfoType::CreateRecordingTime() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return;
  const unsigned int rate = trace->GetMemDataSR();
  ANTTime begin(0, rate);
  if (m_hasStart) {
    const double whole = std::floor(m_startDays);
    int year, month, day;
    CivilDate(static_cast<long long>(whole), year, month, day);
    begin.SetDate(static_cast<unsigned int>(day), static_cast<unsigned int>(month), year - 1900);
    // The day's fraction and the separate fraction of a second are joined before rounding. A start
    // of 25569.5 days and 0.25 s gives 43200250 ms, which is 12:00:00.250.
    const long long ms = std::llround((m_startDays - whole) * 86400000.0 + m_startFraction * 1000.0);
    begin.SetTime(static_cast<unsigned int>(ms / 3600000), static_cast<unsigned int>(ms / 60000 % 60),
                  static_cast<unsigned int>(ms / 1000 % 60), static_cast<unsigned int>(ms % 1000));
  }
  // Between two stretches the clock ran on while nothing was recorded: a
  // pause on the time line, so that each stretch reads its own clock. The
  // pause begins one past the last sample of the stretch before and ends at
  // the next stretch's first sample, its own start.
  XTimeList pauses;
  long long line = 0;  // time-line samples of the stretches so far, pauses included
  const int stretches = m_cnt ? eep_get_stretchc(m_cnt) : 0;
  for (int i = 0; i < stretches; ++i) {
    uint64_t first = 0, count = 0;
    double seconds = 0;
    if (!eep_get_stretch(m_cnt, i, &first, &count, &seconds)) break;
    const long long at = std::llround(seconds * rate);
    // A stretch that adjoins or overlaps the one before makes no pause; its samples simply
    // continue the line.
    if (i > 0 && at > line && line > 0) {
      ANTTime b(begin), e(begin);
      b.OffsetBySamples(static_cast<int>(line), rate);
      e.OffsetBySamples(static_cast<int>(std::min<long long>(at, 0x7FFFFFFF)), rate);
      pauses.Append(XTimeInterval(&b, &e));
      line = at;
    }
    line += static_cast<long long>(count);
  }
  ANTTime end(begin);
  long long length = trace->GetRecLen(Sample::Real, 0);
  // The recorded length leaves the pauses out, so each is added to reach the end on the time line.
  for (XTimeInterval const& pause : pauses) length += pause.End()->GetSamplesFrom(pause.Begin(), rate);
  end.OffsetBySamples(static_cast<int>(std::min<long long>(length, 0x7FFFFFFF)), rate);
  trace->SetRecTimeInterval(XTimeInterval(&begin, &end));
  trace->SetPauseList(pauses);
}

int ANTFileInfoType::AfterOpen() {
  const int r = EEGFileInfoType::AfterOpen();
  SetPatientName("name");
  SetPatientFirstName("firstname");
  SetPatientLastName("lastname");
  return r;
}

// Fills the signals for the visible window. The base class runs first, but its result is returned
// only when the reading here succeeds; otherwise the caller gets the error met here.
int ANTFileInfoType::DoLoadData() {
  const int r = EEGFileInfoType::DoLoadData();
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!m_cnt || !trace) return -10;
  const size_t channels = m_chans.size();
  const unsigned long long R = m_rate;
  const unsigned long long total = trace->GetNumSamples(Sample::Real, 0);
  // Holds one second of all channels, 32000 values for 64 channels at 500 Hz, and is kept for
  // later loads until Release.
  if (m_block.empty()) {
    try {
      m_block.assign(channels * R, 0);
    } catch (std::bad_alloc const&) {
      return kErrBuffer;
    }
  }
  const unsigned long long s =
      trace->m_nViewStartSmpl < 0 ? 0 : static_cast<unsigned long long>(trace->m_nViewStartSmpl);
  const unsigned long long n = trace->m_nViewLenSmpl;
  AllocMemory(n);
  trace->m_nLoadedSmpl = static_cast<unsigned int>(n);
  std::list<SensorType const*> list;
  trace->GetSensorsList(list, Sensor::Physical);
  std::vector<std::valarray<float>*> signals;
  std::vector<double> scale;
  for (SensorType const* sensor : list) {
    // A row of the block has one value per channel, so a further signal would take its values from
    // the next sample.
    if (signals.size() >= channels) break;
    auto* ant = dynamic_cast<ANTSensorType const*>(sensor);
    signals.push_back(&const_cast<SensorType*>(sensor)->Signal());
    // A sensor of another class has no header scale and takes the stored numbers as they are.
    scale.push_back(ant ? ant->Scale() : 1.0);
    *signals.back() = 0.0f;
  }
  // Whole seconds from the window's start; the last block reads only what
  // remains of the window and of the recording.
  const unsigned long long blocks = (n + R - 1) / R;
  // Example with R = 500, s = 1000, n = 1200 and total = 2000: three blocks are planned, the first
  // two read 500 samples each, and the third starts at 2000 and ends the loop. The last 200
  // samples keep the zeros set above.
  for (unsigned long long b = 0; b < blocks; ++b) {
    const unsigned long long at = s + b * R;
    if (at >= total) break;
    const unsigned long long count = std::min({R, n - b * R, total - at});
    if ((m_status = eep_seek(m_cnt, DATATYPE_EEG, at, 0)) != 0) return kErrSeek;
    if ((m_status = eep_read_sraw(m_cnt, DATATYPE_EEG, m_block.data(), count)) != 0) return kErrRead;
    for (size_t k = 0; k < signals.size(); ++k) {
      std::valarray<float>& signal = *signals[k];
      // Also bounded by the signal's own size, in case it is shorter than the window.
      const size_t limit = std::min<size_t>(signal.size(), static_cast<size_t>(b * R + count));
      // Values lie sample by sample: with 3 channels, channel 1 of sample 2 is at 2 * 3 + 1 = 7.
      for (size_t i = static_cast<size_t>(b * R), j = 0; i < limit; ++i, ++j)
        signal[i] = static_cast<float>(m_block[j * channels + k] * scale[k]);
    }
  }
  m_next = s + n;
  return r;
}

int ANTFileInfoType::DoClose() {
  const int r = EEGFileInfoType::DoClose();
  Release();
  return r;
}

int ANTFileInfoType::LoadEvents() {
  const int r = EEGFileInfoType::LoadEvents();
  if (r != 0) return r;
  return DoLoadEvents();
}

// Turns the file's triggers into spot events. With no reader, event list or trace there is nothing
// to add, and that counts as success.
int ANTFileInfoType::DoLoadEvents() {
  EventsManager* events = FileInfo::GetEvMgr();
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!m_cnt || !events || !trace) return 0;
  // The recorder marks where a stretch begins with a trigger "__": the pause
  // before the stretch shows it already.
  std::set<uint64_t> starts;
  // Starts at 1 because no pause comes before the first stretch.
  for (int i = 1, n = eep_get_stretchc(m_cnt); i < n; ++i) {
    uint64_t first = 0;
    if (eep_get_stretch(m_cnt, i, &first, nullptr, nullptr)) starts.insert(first);
  }
  trg_t* table = eep_get_trg(m_cnt);
  const int count = trg_get_c(table);
  for (int i = 0; i < count; ++i) {
    uint64_t sample = 0;
    char const* code = trg_get(table, i, &sample);
    if (!code || sample > 0x7FFFFFFFull) continue;
    // Dropped only exactly at the start of a later stretch; a "__" elsewhere becomes an ordinary
    // event.
    if (std::strcmp(code, "__") == 0 && starts.count(sample)) continue;
    XEventType* type = FindOrCreateEventType(syscore::Cp1252ToUtf8(code).c_str(), Event::Class::Spot, 0, "");
    if (!type) continue;
    // The trigger's stored sample on the time line, past the pauses before it.
    std::unique_ptr<XTime> at(trace->CreateTime(Sample::Real, static_cast<unsigned int>(sample), m_rate));
    if (!at) continue;
    XSingleEvent* event = CreateNewSingleEvent(type, XTimeInterval(at.get(), at.get()), nullptr);
    if (event) events->AddSingleEvent(event, nullptr);
  }
  // The limit counts Virtual samples, pauses included, because the events were placed on the time
  // line.
  formats::DropEventsPastEnd(*events, trace->GetNumSamples(Sample::Virtual, 0), GetMainFileName().c_str());
  return 0;
}

int ANTFileInfoType::FileOpen(char const* name, int mode) {
  const int r = FileInfo::FileOpen(name, mode);
  // A damaged segments file would move or drop the pauses: the recording is
  // read as one stretch, and the user is told, as of any damaged file beside it.
  if (r == 0 && m_cnt && !eep_segments_fault(m_cnt).empty()) {
    // "rec.cnt" is shown as "rec.seg"; only the text after the last dot is replaced.
    std::string seg = name ? name : "";
    const size_t dot = seg.find_last_of('.');
    if (dot != std::string::npos) seg = seg.substr(0, dot);
    syscore::ShowWarning("Warning!", "The segments file " + seg +
                                         ".seg cannot be used: " + eep_segments_fault(m_cnt) +
                                         ". The recording is read as one stretch, without pauses.");
  }
  // A text stored by BeforeOpen is more exact, so the general one for the code is used only where
  // none was set.
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  return r;
}

// Gives the general text for an error code; an unlisted code yields an empty text.
std::string ANTFileInfoType::DescribeOpenFailure(int code) const {
  switch (code) {
    case -10:
      return "The file cannot be opened.";
    case -20:
      return "Its sample blocks cannot be held in memory.";
    case -21:
      return "A sample block cannot be reached: the file is cut short or damaged.";
    case -22:
      return "A sample block cannot be read: the file is cut short or damaged.";
    case -30:
      return "It is not an ANT recording this reader can read.";
    case -31:
      return "Its header gives a sampling rate of 0, no channels, or more samples than can be held.";
    default:
      return {};
  }
}
