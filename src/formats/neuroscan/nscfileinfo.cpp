/*
 * Reads an epoched recording whole into memory while it is being opened and serves later requests
 * from there. BeforeOpen does the main work: it checks the header's counts against the file's
 * length, decides the sample width, fills m_samples and m_sensors, and sets the rate and the sweep
 * and point counts. LoadLength, LoadSensors, CreateRecordingTime and DoLoadData hand on that
 * state, so they need a BeforeOpen that succeeded. A refusal by BeforeOpen's own checks is a
 * negative code, worded there or by FileOpen.
 */
#include "formats/neuroscan/nscfileinfo.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "formats/common/bytereader.h"
#include "formats/common/sensorlist.h"
#include "syscore/textconv.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/traceinfo.h"

namespace {

constexpr unsigned long long kMaxFileBytes = 8ull << 30;
constexpr size_t kSetupBytes = 900, kElectrodeBytes = 75, kSweepHeaderBytes = 13;

bool HasCntName(char const* path) {
  const size_t n = std::strlen(path);
  return n >= 4 && strcasecmp(path + n - 4, ".cnt") == 0;
}

}  // namespace

NSCFileInfoType::NSCFileInfoType() = default;
NSCFileInfoType::~NSCFileInfoType() = default;

int NSCFileInfoType::BeforeOpen(char const* path) {
  if (const int r = EEGFileInfoType::BeforeOpen(path)) return r;
  std::vector<char> bytes;
  if (!path || !formats::ReadWholeFile(path, bytes, kMaxFileBytes)) return -10;
  const size_t size = bytes.size();
  formats::ByteReader in(bytes, formats::ByteOrder::Little);
  in.Seek(362);
  const size_t sweeps = in.U16();
  in.Seek(368);
  const size_t points = in.U16();
  const size_t channels = in.U16();
  in.Seek(376);
  const unsigned int rate = in.U16();
  // A file too short for the four fields shows up here, through in.Ok(). With 32 channels the
  // second test asks for 900 + 75 * 32 = 3300 bytes, which covers the setup copy and the electrode
  // reads below.
  if (!in.Ok() || size < kSetupBytes + kElectrodeBytes * channels) return kErrShort;
  if (rate == 0) {
    tracecore::SetOpenFailure(this, "Its header gives a sampling rate of 0 (its \"rate\" field).");
    return kErrRate;
  }
  if (channels == 0) {
    tracecore::SetOpenFailure(this, "Its header names no channel: its \"nchannels\" field is 0.");
    return kErrCounts;
  }
  std::memcpy(m_setup.data(), bytes.data(), kSetupBytes);

  std::vector<NSCSensInfo> sensors;
  for (size_t i = 0; i < channels; ++i) {
    const size_t at = kSetupBytes + kElectrodeBytes * i;
    in.Seek(at);
    NSCSensInfo s;
    s.name = syscore::Cp1252ToUtf8(in.Text(9));
    in.Seek(at + 47);
    s.baseline = in.U16();
    in.Seek(at + 59);
    const float sensitivity = in.F32();
    in.Seek(at + 71);
    const float calibration = in.F32();
    // The product is rounded to float before the division in double, so regrouping could change
    // the last bits. Sensitivity 2.048 and calibration 1 give about 0.01 per count.
    s.scale = static_cast<float>(static_cast<float>(sensitivity * calibration) / 204.8);
    sensors.push_back(s);
  }
  // 16-bit samples when the count exceeds a third of the file size, else
  // 32-bit; either way the sweeps must fit the file. A file without sweeps
  // that still holds samples after its electrode records is a continuous
  // recording, which this reader does not read.
  const unsigned long long values = static_cast<unsigned long long>(channels) * points * sweeps;
  // For 2 channels, 100 points and 10 sweeps there are 2000 values. In 16 bits the file has 5180
  // bytes, a third is 1726, and the width is 2; in 32 bits it has 9180, a third is 3060, and the
  // width is 4.
  const size_t width = values > size / 3 ? 2 : 4;
  const unsigned long long data = kSetupBytes + kElectrodeBytes * channels;
  const unsigned long long sweepBytes =
      kSweepHeaderBytes + static_cast<unsigned long long>(points) * channels * width;
  const unsigned long long needed = data + sweeps * sweepBytes;
  // A continuous recording counts its samples elsewhere (its "pnts" and
  // "nsweeps" are no count of sweeps it holds): it is told by its name
  // (".cnt" is the continuous file's) or by its event table, whose position
  // (offset 886) lies past the electrode records within the file. Such a
  // file is refused as what it is, never as a damaged epoched one.
  in.Seek(886);
  const unsigned long long eventTable = in.U32();
  const bool continuousName = HasCntName(path);
  // This has to precede the next test, which would report the same file as damaged. A ".cnt" name
  // alone refuses nothing when the sweeps fit.
  if (needed > size && in.Ok() && ((eventTable >= data && eventTable <= size) || continuousName))
    return kErrContinuous;
  if (needed > size) {
    tracecore::SetOpenFailure(this, "Its header's \"nsweeps\" (" + std::to_string(sweeps) + "), \"pnts\" (" +
                                        std::to_string(points) + ") and \"nchannels\" (" +
                                        std::to_string(channels) + ") need " + std::to_string(needed) +
                                        " bytes, and the file holds " + std::to_string(size) +
                                        ": the header is damaged or the file cut short.");
    return kErrCounts;
  }
  // What still passes with a zero count is a header of 0 sweeps whose file ends at the electrode
  // records; it goes on with no samples.
  if ((sweeps == 0 || points == 0) && size > data) return kErrContinuous;
  m_sampleType = width == 2 ? NSC::Format::SampleType::Int16 : NSC::Format::SampleType::Int32;

  const size_t n = points * sweeps;
  try {
    m_samples.Assign(channels, n);
  } catch (...) {
    return kErrCounts;
  }
  in.Seek(static_cast<size_t>(data));
  // The reads below go unchecked because needed <= size has shown that every sweep is there.
  for (size_t s = 0; s < sweeps; ++s) {
    in.Skip(kSweepHeaderBytes);
    for (size_t p = 0; p < points; ++p)
      for (size_t c = 0; c < channels; ++c) {
        const double raw = width == 2 ? in.I16() : in.I32();
        // The baseline is in raw counts, so it comes off before scaling. With 100 points a sweep,
        // point 5 of sweep 2 lands at 2 * 100 + 5 = 205.
        m_samples.Channel(c)[s * points + p] =
            static_cast<float>((raw - sensors[c].baseline) * sensors[c].scale);
      }
  }
  m_sensors = std::move(sensors);
  SetSR(rate, true);
  SetNumSamples(static_cast<int>(points), static_cast<int>(sweeps));
  return LoadLength();
}

int NSCFileInfoType::LoadLength() {
  if (TraceInfoType* trace = FileInfo::GetTIT())
    trace->SetRecLenSmpl(static_cast<unsigned int>(std::min<size_t>(m_samples.length, 0xFFFFFFFFu)), 0);
  return 0;
}

int NSCFileInfoType::LoadSensors() {
  return formats::AddTypedSensors(
      *this, m_sensors, [](NSCSensInfo const& s, unsigned int rate) { return new NSCSensorType(s, rate); });
}

void NSCFileInfoType::CreateRecordingTime() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return;
  NSCTime begin(0, GetSR());
  NSCTime end(begin);
  // Sweeps count as if they followed without gaps: 10 sweeps of 100 points at 250 samples a second
  // span 4 seconds.
  end.OffsetBySamples(static_cast<int>(static_cast<long long>(m_sweeps) * m_points), GetSR());
  trace->SetRecTimeInterval(XTimeInterval(&begin, &end));
}

int NSCFileInfoType::AfterOpen() {
  const int r = EEGFileInfoType::AfterOpen();
  formats::EventsAtMemoryRate(*this);
  return r;
}

int NSCFileInfoType::DoLoadData() {
  const int r = EEGFileInfoType::DoLoadData();
  const int w = formats::LoadWindowFromMemory(*this, m_samples);
  // The window is filled even when the base's load failed, but the base's code takes precedence.
  return r != 0 ? r : w;
}

int NSCFileInfoType::FileOpen(char const* name, int mode) {
  const int r = FileInfo::FileOpen(name, mode);
  // Words that BeforeOpen set with the actual numbers are kept; the general ones only fill a gap.
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  return r;
}

// The literals repeat the kErr constants of the header, so a code changed there must change here
// too.
std::string NSCFileInfoType::DescribeOpenFailure(int code) const {
  switch (code) {
    case -10:
      return "The file cannot be opened.";
    case -20:
      return "It is shorter than its own header and electrode records: the file is cut short or not a "
             "Neuroscan file.";
    case -30:
      return "Its header names sweeps, points or channels that the file cannot hold: the header is damaged.";
    case -31:
      return "It is a continuous Neuroscan recording; this reader takes averaged and epoched files only.";
    case -40:
      return "Its header gives a sampling rate of 0.";
    default:
      return {};
  }
}
