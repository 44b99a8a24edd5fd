/*
 * Reads a text matrix of numbers into memory at open and serves page loads from there.
 * FillMoreInfo has to come first, because its form supplies the sensors and the page size that
 * BeforeOpen deals the lines out by. BeforeOpen fills m_samples, and the length, the sensors and
 * the recording time are then derived from it. Refusals are returned as codes; where a line or
 * value is at fault, words naming it are set as well, and FileOpen supplies general words for the
 * rest.
 */
#include "formats/competition/cmpfileinfo.h"

#include <charconv>
#include <fstream>
#include <memory>

#include "formats/common/sensorlist.h"
#include "formats/competition/cmpinputform.h"
#include "platform/os/msgsink.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/traceinfo.h"

namespace cmp {

// The tokens are views into the text of `line` and are valid only while that text lives. A
// carriage return counts as a blank, so files with CRLF line ends need no other care.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const size_t b = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > b) out.push_back(line.substr(b, i - b));
  }
  return out;
}

bool IsBlank(std::string_view line) {
  for (char c : line)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace cmp

CMPFileInfoType::CMPFileInfoType() = default;
CMPFileInfoType::~CMPFileInfoType() { delete m_more; }

MoreFileInfo* CMPFileInfoType::CreateMoreInfo() {
  // The object of an earlier call is deleted here, so pointers to it must not be kept across this
  // call.
  delete m_more;
  m_more = new CMPMoreFileInfo();
  return m_more;
}

MoreFileInfo* CMPFileInfoType::GetMoreInfo() { return m_more ? m_more : CreateMoreInfo(); }

int CMPFileInfoType::DeleteMoreInfo(MoreFileInfo** info) {
  if (!info) return -10;
  if (!*info) return -20;
  // The destructor deletes m_more; without this reset the object would be deleted twice.
  if (*info == m_more) m_more = nullptr;
  delete *info;
  *info = nullptr;
  return 0;
}

int CMPFileInfoType::FillMoreInfo(UserType*, GenericWindow const*, int) {
  TCMPInputForm form(this);
  // The form's constructor sets its defaults and reads the page size, so its OK handler can run
  // without the form being shown.
  if (platform::IsNonInteractive()) {
    form.BitBtnOkClick();
    return 0;
  }
  return form.exec() == QDialog::Accepted ? 0 : -10;
}

int CMPFileInfoType::BeforeOpen(char const* path) {
  if (const int r = EEGFileInfoType::BeforeOpen(path)) return r;
  // Without sensors the lines cannot be dealt out: refused, not divided by 0.
  if (m_sensors.empty()) return kErrNoSensors;
  std::ifstream in(path ? path : "", std::ios::binary);
  if (!in) return -10;
  std::vector<std::string> lines;
  // Blank lines are dropped, so an index into `lines` no longer tells where a line stands in the
  // file; messages take the number from here.
  std::vector<size_t> numbers;  // each kept line's number in the file, from 1
  std::string line;
  for (size_t number = 1; std::getline(in, line); ++number)
    if (!cmp::IsBlank(line)) {
      lines.push_back(line);
      numbers.push_back(number);
    }
  // Nothing to read is no recording: opened, it would show its sensors over no time.
  if (lines.empty()) {
    tracecore::SetOpenFailure(this, "It holds no line of samples.");
    return kErrNoData;
  }
  // The page count is rounded up: 5 lines for 2 sensors give (5 + 1) / 2 = 3 pages, and the second
  // sensor's third page stays 0.
  const size_t S = m_sensors.size(), P = m_pageSize;
  // Every value is kept: the sensors that get fewer pages end with zeros.
  const unsigned long long pages = (lines.size() + S - 1) / S;
  // The trace takes its length as an unsigned 32-bit number, so a longer recording would be cut on
  // the cast in LoadLength.
  if (pages * P > 0xFFFFFFFFull) return kErrTooLarge;
  try {
    m_samples.Assign(S, static_cast<size_t>(pages * P));
  } catch (...) {
    m_samples = {};
    return kErrTooLarge;
  }
  for (size_t k = 0; k < lines.size(); ++k) {
    const auto tokens = cmp::Tokens(lines[k]);
    // Only a shortage is refused; values beyond the page size are ignored.
    if (tokens.size() < P) {
      m_samples = {};
      tracecore::SetOpenFailure(this, "Line " + std::to_string(numbers[k]) + " holds " +
                                          std::to_string(tokens.size()) + " values where a page needs " +
                                          std::to_string(P) + ".");
      return kErrShortLine;
    }
    // With 2 sensors and pages of 100, line k = 3 goes to channel 3 % 2 = 1, from sample (3 / 2) *
    // 100 = 100 on.
    float* out = m_samples.Channel(k % S) + (k / S) * P;
    for (size_t j = 0; j < P; ++j) {
      double v = 0;
      auto const* b = tokens[j].data();
      // std::from_chars takes no leading plus sign, so one is stepped over.
      const auto read = std::from_chars(b + (*b == '+' ? 1 : 0), b + tokens[j].size(), v);
      // A value that is not a number (a binary file, a damaged line) is no sample.
      if (read.ec != std::errc() || read.ptr != b + tokens[j].size()) {
        m_samples = {};
        std::string shown(tokens[j].substr(0, 20));
        // The bytes may come from a binary file; only printable ASCII goes into the message.
        for (char& c : shown)
          if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
        tracecore::SetOpenFailure(
            this, "Line " + std::to_string(numbers[k]) + " holds \"" + shown + "\", which is not a number.");
        return kErrNumber;
      }
      out[j] = static_cast<float>(v);
    }
  }
  // The length comes from m_samples, so it is set only once the matrix has been read in full.
  return LoadLength();
}

int CMPFileInfoType::LoadLength() {
  if (TraceInfoType* trace = FileInfo::GetTIT())
    trace->SetRecLenSmpl(static_cast<unsigned int>(m_samples.length), 0);
  return 0;
}

int CMPFileInfoType::LoadSensors() {
  const unsigned long long frames = m_samples.length;
  return formats::AddTypedSensors(*this, m_sensors, [frames](CMPSensInfo const& s, unsigned int rate) {
    return new CMPSensorType(s, rate, frames);
  });
}

void CMPFileInfoType::CreateRecordingTime() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return;
  // Times count samples at the memory rate: 512 samples at 256 a second end at 2 s.
  const unsigned int rate = trace->GetMemDataSR();
  CMPTime begin(0, rate), end(static_cast<long long>(trace->GetRecLen(Sample::Real, 0)), rate);
  trace->SetRecTimeInterval(XTimeInterval(&begin, &end));
}

int CMPFileInfoType::DoLoadData() {
  // The window is filled even when the base load fails, but the base's code takes precedence in
  // the result.
  const int r = EEGFileInfoType::DoLoadData();
  const int w = formats::LoadWindowFromMemory(*this, m_samples);
  return r != 0 ? r : w;
}

int CMPFileInfoType::FileOpen(char const* name, int mode) {
  const int r = FileInfo::FileOpen(name, mode);
  // Words already set, such as those naming a line, are more exact than the code's and are kept.
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  return r;
}

std::string CMPFileInfoType::DescribeOpenFailure(int code) const {
  switch (code) {
    case -10:
      return "The file cannot be opened.";
    case -20:
      return "No sensors were described: the import form was not filled in.";
    case -30:
      return "A line holds fewer values than a sample needs.";
    case -40:
      return "Its samples would not fit in memory.";
    case -50:
      return "It holds no line of samples.";
    case -60:
      return "A value is not a number.";
    default:
      return {};
  }
}
