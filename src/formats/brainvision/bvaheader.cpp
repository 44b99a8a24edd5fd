/*
 * Opens a BrainVision recording from its text header: the header's entries become reader settings,
 * and the samples and markers are loaded from the files it names. BeforeOpen drives the sequence:
 * it clears what an earlier open left, checks the text, has ReadHeader fill the members and only
 * then goes on to the sample file and the markers. LoadSensors builds sensor objects from the
 * channel list ReadHeader leaves in m_vSensInfo, so it must run after it. Failures travel as
 * nonzero codes; a step that knows the details stores a message itself, and FileOpen supplies a
 * general one when none is stored.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "formats/brainvision/bvafileinfo.h"
#include "formats/brainvision/bvaini.h"
#include "formats/brainvision/bvamarkers.h"
#include "formats/common/textbytes.h"
#include "platform/os/folders.h"
#include "platform/os/numconv.h"
#include "syscore/msgbox.h"
#include "tracecore/recording/openfailure.h"

namespace {

// A header larger than this is not a BrainVision header.
constexpr size_t kMaxHeaderBytes = 64u << 20;

// False stands for three cases: not a regular file, not openable, or longer than limit. BeforeOpen
// tells the last from the others by asking UnreadableReason, which then has no reason to give. An
// empty file succeeds with empty text and is left for the later checks to judge.
bool ReadText(std::string const& path, std::string& text, size_t limit) {
  // On Linux an ifstream can open a directory without an error, so the file type is tested first.
  if (!platform::IsRegularFile(path)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  if (text.size() > limit) return false;
  return true;
}

void ShowMessage(char const* caption, std::string const& text) {
  platform::BoxRequest box;
  box.caption = caption;
  box.text = text;
  box.buttons = platform::BoxButtons::Ok;
  box.icon = platform::BoxIcon::Warning;
  syscore::ShowBox(box);
}

// Resolves a "DataFile" or "MarkerFile" value against the header's path. The
// file must lie in the header's folder or below it: a path with a drive or a
// root keeps only its file name, and a ".." component is refused. 0, or -1 for
// "$" followed by anything but "b", -2 for a path leaving the folder.
int ResolveSidePath(std::string const& header, std::string value, std::string& out) {
  // For the header "rec/s01.vhdr" the folder is "rec/", with its slash kept so that it can be
  // prefixed as it is, and base is "s01". The value "$b.eeg" then resolves to "rec/s01.eeg".
  const size_t slash = header.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : header.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? header : header.substr(slash + 1);
  // The dot is searched in the file name only; a dot in a folder name, as in "run.1/s01", must not
  // cut the path there.
  const size_t dot = file.find_last_of('.');
  const std::string base = dot == std::string::npos ? file : file.substr(0, dot);

  if (!value.empty() && value[0] == '$') {
    if (value.size() < 2 || value[1] != 'b') return -1;
    value = base + value.substr(2);
  } else {
    // Backslashes are turned before the drive and root tests, so that both kinds of separator are
    // found by the one search for '/'.
    for (char& c : value)
      if (c == '\\') c = '/';
    const bool drive = value.size() >= 2 && value[1] == ':' &&
                       ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
    // "C:\data\s01.eeg" keeps "s01.eeg". "C:s01.eeg" has no slash, so just the two drive
    // characters go; a value beginning with '/' never takes that branch, as its own slash is
    // found.
    if (drive || (!value.empty() && value[0] == '/')) {
      const size_t last = value.find_last_of('/');
      value = last == std::string::npos ? value.substr(2) : value.substr(last + 1);
    }
  }
  // The "$b" branch has not had its backslashes turned yet. Without this pass, "$b\..\x" would
  // reach the component check as a single name.
  for (char& c : value)
    if (c == '\\') c = '/';
  // No component may climb out of the folder.
  size_t pos = 0;
  // Whole components are compared, so "a/../b" is refused while "a..b" passes. The loop also runs
  // with pos equal to the size, where the component is empty, and ends because pos then moves one
  // past it.
  while (pos <= value.size()) {
    size_t end = value.find('/', pos);
    if (end == std::string::npos) end = value.size();
    if (value.compare(pos, end - pos, "..") == 0) return -2;
    pos = end + 1;
  }
  out = folder + value;
  return 0;
}

// The default stands in for an absent key only. A line such as "DataFormat=" yields an empty
// string, which ReadHeader then refuses as an unknown format.
std::string Get(std::vector<bva::IniEntry> const& section, char const* key, char const* def) {
  bva::IniEntry const* e = bva::FindIniEntry(section, key);
  return e ? e->value : std::string(def);
}

// Unlike Get, this gives the default for an empty value as well as for an absent key.
long GetLong(std::vector<bva::IniEntry> const& section, char const* key, long def) {
  bva::IniEntry const* e = bva::FindIniEntry(section, key);
  if (!e || e->value.empty()) return def;
  long long v = 0;
  platform::ParseInt(e->value, v);
  // The limits keep the cast from changing the value where long has 32 bits, as on Windows.
  if (v > 0x7FFFFFFFll) v = 0x7FFFFFFFll;
  if (v < -0x7FFFFFFFll) v = -0x7FFFFFFFll;
  return static_cast<long>(v);
}

// A header names itself on its first line ("Brain Vision Data Exchange Header
// File Version 1.0", "BrainVision ...", "Brain Vision Core ..."); a header
// written by hand may leave that line out but still has its common section.
bool IsHeaderText(std::string const& text) {
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
    ++start;
  // Without a newline, find gives npos and the count is still huge, so substr takes all the
  // remaining text as the first line.
  const std::string first = text.substr(start, text.find('\n', start) - start);
  // Spaces are dropped and letters lowered, so "Brain Vision Data Exchange Header File Version
  // 1.0" becomes "brainvisiondataexchangeheaderfileversion1.0". Only the beginning is compared
  // below, so the version and a trailing carriage return do not matter.
  std::string squeezed;
  for (char c : first)
    if (c != ' ') squeezed.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (char const* form : {"brainvisiondataexchangeheaderfile", "brainvisioncoredataexchangeheaderfile"})
    if (squeezed.compare(0, std::strlen(form), form) == 0) return true;
  // Either key is enough here; whether their values are usable is decided in ReadHeader.
  const std::vector<bva::IniEntry> common = bva::ReadIniSection(text, "Common Infos");
  return bva::FindIniEntry(common, "DataFile") != nullptr ||
         bva::FindIniEntry(common, "NumberOfChannels") != nullptr;
}

}  // namespace

BVAFileInfoType::BVAFileInfoType() = default;

BVAFileInfoType::~BVAFileInfoType() = default;

bool BVAFileInfoType::IsFileCapableOf(Vx::File::Caps) const { return false; }

void BVAFileInfoType::CreateObjectsBuilder() { SetObjBuilder(new BVAObjectsBuilder()); }

int BVAFileInfoType::AfterOpen() { return EEGFileInfoType::AfterOpen(); }

// Returns 0 or the code of the first check that fails, so the order of the checks decides which
// problem the user is told of. Members set before a failure keep their new values; they form a
// complete set only when the result is 0.
int BVAFileInfoType::ReadHeader(std::string const& text, std::string const& path) {
  const std::vector<bva::IniEntry> common = bva::ReadIniSection(text, "Common Infos");

  int r = ResolveSidePath(path, Get(common, "DataFile", ""), m_sDataFile);
  if (r != 0) return kErrDataFileName;
  const std::string marker = Get(common, "MarkerFile", "");
  // BeforeOpen does not clear this member, so a header without a "MarkerFile" entry would
  // otherwise keep the path of an earlier open. An empty path is no error here: BeforeOpen warns
  // and opens without events.
  m_sMarkerFile.clear();
  if (!marker.empty() && ResolveSidePath(path, marker, m_sMarkerFile) != 0) return kErrMarkerFileName;

  // Keys are matched ignoring case, but the values here and below are compared exactly. An unknown
  // format or orientation is only noted at this point and refused further down.
  const std::string format = Get(common, "DataFormat", "ASCII");
  m_nDataFormat = format == "ASCII" ? kFormatAscii : format == "BINARY" ? kFormatBinary : kFormatUnknown;
  const std::string orientation = Get(common, "DataOrientation", "MULTIPLEXED");
  m_nOrientation = orientation == "VECTORIZED"    ? kOrientVectorized
                   : orientation == "MULTIPLEXED" ? kOrientMultiplexed
                                                  : kOrientUnknown;
  const std::string dataType = Get(common, "DataType", "TIMEDOMAIN");
  if (dataType != "TIMEDOMAIN") {
    tracecore::SetOpenFailure(this, "Its \"DataType\" is \"" + dataType +
                                        "\": this reader takes data in the time domain (TIMEDOMAIN) only.");
    return kErrDataType;
  }

  const long channels = GetLong(common, "NumberOfChannels", 0);
  // A missing or negative count becomes 0. LoadMarkers compares this number with the samples held
  // to tell whether the sample file may be cut short, and 0 can never exceed them.
  m_nDeclaredPoints = std::max(0L, GetLong(common, "DataPoints", 0));

  // Microseconds per sample; the rate is rounded, as the interval is often
  // written with few digits (244.141 for 4096 Hz).
  double interval = 0;
  const std::string intervalText = Get(common, "SamplingInterval", "");
  size_t used = 0;
  if (!platform::ParseDouble(intervalText, interval, &used) || !std::isfinite(interval) || interval <= 0) {
    tracecore::SetOpenFailure(
        this, bva::FindIniEntry(common, "SamplingInterval") == nullptr
                  ? std::string("Its \"SamplingInterval\" line, the microseconds between two samples, is "
                                "missing: the header is damaged.")
                  : "Its \"SamplingInterval\" (\"" + intervalText +
                        "\") is not a positive number of microseconds: the header is damaged.");
    return kErrInterval;
  }
  const double rate = std::round(1e6 / interval);
  // A positive interval can still give a rate no recording has.
  if (!(rate >= 1) || rate > 2147483647.0) {
    tracecore::SetOpenFailure(
        this, "Its \"SamplingInterval\" of " + intervalText + " microseconds gives " +
                  (rate >= 1 ? "more than 2147483647 samples a second" : "less than one sample a second") +
                  ", a rate this reader cannot take.");
    return kErrInterval;
  }
  SetSR(static_cast<unsigned int>(rate), true);

  if (Get(common, "Averaged", "NO") != "NO") return kErrAveraged;
  const std::string segmentation = Get(common, "SegmentationType", "NOTSEGMENTED");
  if (segmentation != "NOTSEGMENTED" && segmentation != "MARKERBASED") {
    tracecore::SetOpenFailure(
        this, "Its \"SegmentationType\" is \"" + segmentation + "\", neither NOTSEGMENTED nor MARKERBASED.");
    return kErrSegmentation;
  }

  // This must come before the channel list is built: the count sizes the reserve, and a negative
  // one would turn into a huge size_t.
  if (channels < 1 || channels > kMaxChannels) {
    tracecore::SetOpenFailure(this, "Its \"NumberOfChannels\" is \"" + Get(common, "NumberOfChannels", "") +
                                        "\", not a count of 1 to " + std::to_string(kMaxChannels) +
                                        " channels: the header is damaged.");
    return kErrChannels;
  }
  if (m_nDataFormat == kFormatUnknown) {
    tracecore::SetOpenFailure(this, "Its \"DataFormat\" is \"" + format + "\", neither ASCII nor BINARY.");
    return kErrLayout;
  }
  if (m_nOrientation == kOrientUnknown) {
    tracecore::SetOpenFailure(
        this, "Its \"DataOrientation\" is \"" + orientation + "\", neither MULTIPLEXED nor VECTORIZED.");
    return kErrLayout;
  }

  if (m_nDataFormat == kFormatAscii) {
    const std::vector<bva::IniEntry> ascii = bva::ReadIniSection(text, "ASCII Infos");
    const std::string decimal = Get(ascii, "DecimalSymbol", ".");
    // Only the first byte is used, so "DecimalSymbol=," gives ','; an empty entry falls back to
    // the point.
    m_cDecimal = decimal.empty() ? '.' : decimal[0];
    m_nSkipLines = GetLong(ascii, "SkipLines", 0);
    m_nSkipColumns = GetLong(ascii, "SkipColumns", 0);
    if (m_nSkipLines < 0) m_nSkipLines = 0;
    if (m_nSkipColumns < 0) m_nSkipColumns = 0;
  } else {
    const std::vector<bva::IniEntry> binary = bva::ReadIniSection(text, "Binary Infos");
    const std::string bin = Get(binary, "BinaryFormat", "");
    m_nBinaryFormat = bin == "INT_16"          ? kBinInt16
                      : bin == "UINT_16"       ? kBinUInt16
                      : bin == "IEEE_FLOAT_32" ? kBinFloat32
                      : bin == "INT_32"        ? kBinInt32
                                               : kBinUnknown;
    if (m_nBinaryFormat == kBinUnknown) {
      tracecore::SetOpenFailure(
          this, "Its \"BinaryFormat\" is \"" + bin +
                    "\", not one this reader decodes (INT_16, UINT_16, INT_32, IEEE_FLOAT_32).");
      return kErrLayout;
    }
    // Just these three spellings switch the byte order; any other value leaves it little-endian.
    const std::string big = Get(binary, "UseBigEndianOrder", "NO");
    m_bBigEndian = big == "YES" || big == "yes" || big == "Yes";
  }

  const std::vector<bva::IniEntry> entries = bva::ReadIniSection(text, "Channel Infos");
  m_vSensInfo.clear();
  m_vSensInfo.reserve(static_cast<size_t>(channels));
  // Keys count from 1 and the list from 0, so "Ch1" lands at index 0. A missing key still adds an
  // entry, with an empty label, to keep the later channels at their own index.
  for (long i = 1; i <= channels; ++i) {
    const std::string key = "Ch" + std::to_string(i);
    bva::IniEntry const* e = bva::FindIniEntry(entries, key);
    // The fields are views, so entries has to stay alive and unchanged while they are read.
    // fields[0] is taken without a size test and thus needs SplitFields to give at least one field
    // even for empty text.
    const std::vector<std::string_view> fields = bva::SplitFields(e ? std::string_view(e->value) : "");
    BVASensInfo info(0x20001);  // EEG
    info.m_sLabel = bva::DecodeCommas(fields[0]);
    if (fields.size() > 2) {
      const double resolution = platform::ToDouble(fields[2]);
      // A zero or non-finite resolution would wipe out the channel's samples when scaled, so the
      // value BVASensInfo starts with is kept instead.
      if (resolution != 0 && std::isfinite(resolution)) info.m_dResolution = resolution;
    }
    const bva::ChannelUnit unit = bva::ReadChannelUnit(fields.size() > 3 ? fields[3] : std::string_view());
    info.m_sUnit = unit.unit;
    // The unit's factor is folded into the resolution: 0.5 with a factor of 1000 is stored as 500.
    info.m_dResolution *= unit.factor;
    m_vSensInfo.push_back(std::move(info));
  }
  return 0;
}

// Returns 0 once the recording can be used, even if its marker file is missing. The base class
// goes first, and its failure ends the open before any member here is touched.
int BVAFileInfoType::BeforeOpen(char const* path) {
  int r = EEGFileInfoType::BeforeOpen(path);
  if (r != 0) return r;
  m_vSamples.clear();
  m_vSensInfo.clear();
  m_vMarkerLines.clear();
  m_sDataFile.clear();
  m_bHasDate = false;
  m_vSegments.clear();
  m_nDeclaredPoints = 0;
  m_bPartialFrame = false;
  const std::string header = path ? path : "";
  std::string text;
  if (!ReadText(header, text, kMaxHeaderBytes)) {
    const std::string why = platform::UnreadableReason(header);
    tracecore::SetOpenFailure(this, why.empty() ? "It is larger than a BrainVision header can be."
                                                : "It cannot be opened: " + why + ".");
    return -10;
  }
  // Tested before the header's wording, so that a picture or program gets its own message instead
  // of the one about a wrong first line.
  if (formats::HoldsBinaryBytes(text)) return kErrBinaryHeader;
  if (!IsHeaderText(text)) return kErrNotHeader;
  r = ReadHeader(text, header);
  if (r != 0) return r;

  r = ReadSampleFile();
  if (r != 0) return r;

  LoadLength();
  // The events' rate is set before LoadMarkers runs, because that uses it to express the
  // recording's length in seconds.
  if (EventsManager* events = FileInfo::GetEvMgr()) {
    TraceInfoType const* trace = FileInfo::GetTIT();
    events->SetEventsSR(trace ? trace->GetMemDataSR() : GetSR());
  }
  // LoadMarkers calls this again when it finds a segment marker; this call serves recordings that
  // open without one.
  CreateRecordingTime();

  if (m_sMarkerFile.empty() || !platform::IsRegularFile(m_sMarkerFile) ||
      !platform::IsReadable(m_sMarkerFile)) {
    ShowMessage("Warning!",
                "Unable to access VMRK file. Is it missing?\n"
                "Brain Vision file will be opened, but no events will be loaded!");
    return 0;
  }
  // A marker file that exists but is refused fails the whole open, unlike one that is absent.
  return LoadMarkers(m_sMarkerFile.c_str());
}

// Sensor i of the trace belongs to entry i of m_vSensInfo. Returns -1 when there is no trace to
// add to.
int BVAFileInfoType::LoadSensors() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return -1;
  FillDefaultSensorTypes();
  const unsigned int rate = trace->GetMemDataSR();
  for (size_t i = 0; i < m_vSensInfo.size(); ++i) {
    BVASensInfo& info = m_vSensInfo[i];
    auto sensor = std::make_unique<BVASensorType>(info, rate);
    sensor->SetType(GetDefaultSensorType(info.m_sLabel.c_str()));
    // The entry keeps a plain pointer that owns nothing; it is taken before release() gives the
    // sensor up to the trace.
    info.m_pSensor = sensor.get();
    trace->AddSensor(static_cast<int>(i), sensor.release());
  }
  return 0;
}

int BVAFileInfoType::FileOpen(char const* name, int mode) {
  const int r = FileInfo::FileOpen(name, mode);
  // A message stored by the failing step names the actual value found, so it takes precedence over
  // the general text for the code.
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  return r;
}

// Gives the general text for a code, or an empty string for one not listed. The cases are literal
// numbers and must stay in step with the codes the open steps return.
std::string BVAFileInfoType::DescribeOpenFailure(int code) const {
  switch (code) {
    case -10:
      return "The header or its data file cannot be opened.";
    case -101:
      return "Its \"DataFile\" entry is missing or names a file outside the header's folder.";
    case -102:
      return "Its \"MarkerFile\" entry names a file outside the header's folder.";
    case -110:
      return "Its data are not in the time domain (\"DataType\").";
    case -120:
      return "It holds an average (\"Averaged\"); this reader takes raw recordings only.";
    case -130:
      return "Its segmentation is neither NOTSEGMENTED nor MARKERBASED.";
    case -140:
      return "Its \"NumberOfChannels\" is missing or out of range.";
    case -150:
      return "Its \"SamplingInterval\" is not a positive number of microseconds: the header is damaged.";
    case -160:
      return "Its data format, binary format or orientation is not one this reader decodes.";
    case -170:
      return "An ASCII sample is not a number, or values are missing.";
    case -180:
      return "Its samples would not fit in memory.";
    case -190:
      return formats::kNotTextWords;
    case -192:
      return "It is not a BrainVision header: its first line is not \"Brain Vision Data Exchange Header "
             "File\" "
             "and it has no [Common Infos] section.";
    case -191:
      return "Its marker file " + m_sMarkerFile +
             " is not a text file: it holds zero bytes, as pictures, programs and sample files do.";
    default:
      return {};
  }
}
