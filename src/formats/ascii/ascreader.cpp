#include <strings.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "formats/ascii/ascfileinfo.h"
#include "formats/ascii/ascforms.h"
#include "formats/common/memorywindow.h"
#include "formats/common/textbytes.h"
#include "platform/os/numconv.h"
#include "syscore/msgbox.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"

namespace qexdrv::ascii {

Leading LeadingColumns(uint32_t mode) {
  switch (mode) {
    case 1:
      return {1, 0, -1};
    case 2:
      return {1, -1, 0};
    case 3:
      return {2, 0, 1};
    case 4:
      return {2, 1, 0};
    default:
      return {0, -1, -1};
  }
}

}  // namespace qexdrv::ascii

int ASCSensInfo::TypeOf(std::string const& typeName) {
  if (strcasecmp(typeName.c_str(), "EEG") == 0) return 0x20001;
  if (strcasecmp(typeName.c_str(), "Poly") == 0) return 0x40000;
  return 0x2000000;
}

ASCSensorType::ASCSensorType(ASCSensInfo const& info, unsigned int rate)
    : RawSensorType(info.m_Name.c_str(), rate, info.m_Type, true, Sensor::Physical) {}

ASCFileInfoType::ASCFileInfoType() { CreateMoreInfo(); }

ASCFileInfoType::~ASCFileInfoType() {
  if (m_pOut) m_pOut->Abort();
}

void ASCFileInfoType::CreateObjectsBuilder() { SetObjBuilder(new ASCObjectsBuilder()); }

std::vector<std::string> ASCFileInfoType::LoadHeader(char const* path, int n) {
  std::vector<std::string> lines(static_cast<size_t>(std::max(n, 0)));
  std::ifstream in(path ? path : "");
  for (std::string& line : lines) {
    if (!std::getline(in, line)) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

std::vector<std::string> ASCFileInfoType::Fields(std::string const& line) const {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const size_t begin = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > begin) fields.push_back(line.substr(begin, i - begin));
  }
  return fields;
}

int ASCFileInfoType::BeforeOpen(char const* path) {
  const int base = EEGFileInfoType::BeforeOpen(path);
  if (base != 0) return base;
  MoreFileInfo* more = FileInfo::GetMoreInfo();
  if (!more) return -20;
  ASCMoreFileInfo const& options = static_cast<ASCMoreFileInfo const&>(*more);
  m_Lines.clear();
  m_Samples.clear();
  m_BadLines = 0;
  std::ifstream in(path ? path : "", std::ios::binary);
  if (!in) return -10;
  const qexdrv::ascii::Leading leading = qexdrv::ascii::LeadingColumns(options.m_InColumnsMode);
  const char sep = options.m_Separator;
  const bool replace = sep != '\t' && sep != ' ';
  std::ostringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  if (formats::HoldsBinaryBytes(text)) return -40;
  if (m_NumSignalColumns <= 0 || GetSR() == 0) return -30;
  if (m_HasEOL) {
    // Lines end at a line feed; a carriage return before it is not part of
    // the line, and nothing after a final line feed is a line.
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      m_Lines.push_back(std::move(line));
      pos = end + 1;
    }
  } else {
    // No line feeds: every (leading + signal) fields make a line.
    std::string spaced = text;
    if (replace)
      for (char& c : spaced)
        if (c == sep) c = ' ';
    const std::vector<std::string> fields = Fields(spaced);
    const size_t per = static_cast<size_t>(leading.count + m_NumSignalColumns);
    for (size_t k = 0; k < fields.size(); k += per) {
      std::string line;
      for (size_t f = k; f < std::min(fields.size(), k + per); ++f) line += fields[f] + ' ';
      m_Lines.push_back(std::move(line));
    }
  }
  if (replace)
    for (std::string& line : m_Lines)
      for (char& c : line)
        if (c == sep) c = ' ';

  const size_t first = static_cast<size_t>(std::max(m_FirstSignalRow, 1) - 1);
  const size_t columns = static_cast<size_t>(m_NumSignalColumns);
  size_t firstBad = 0;
  for (size_t i = first; i < m_Lines.size(); ++i) {
    const std::vector<std::string> fields = Fields(m_Lines[i]);
    std::vector<float> row(columns, std::numeric_limits<float>::quiet_NaN());
    bool bad = false;
    for (size_t j = 0; j < columns; ++j) {
      const size_t f = static_cast<size_t>(leading.count) + j;
      double v = 0;
      size_t used = 0;
      if (f < fields.size() && platform::ParseDouble(fields[f], v, &used) && used == fields[f].size())
        row[j] = static_cast<float>(v);
      else
        bad = true;
    }
    if (bad && m_BadLines++ == 0) firstBad = i + 1;
    m_Samples.push_back(std::move(row));
  }
  if (m_BadLines) ReportBadFields(m_BadLines, firstBad);
  return LoadLength();
}

void ASCFileInfoType::ReportBadFields(size_t lines, size_t firstLine) const {
  platform::BoxRequest box;
  box.caption = "Warning";
  box.text = std::to_string(lines) + " data line(s) of " + GetMainFileName() +
             " hold fields that are not numbers or miss fields, the first at line " +
             std::to_string(firstLine) + ". Those values are left empty (NaN).";
  box.icon = platform::BoxIcon::Warning;
  syscore::ShowBox(box);
}

int ASCFileInfoType::LoadLength() {
  if (TraceInfoType* trace = FileInfo::GetTIT())
    trace->SetRecLenSmpl(static_cast<unsigned int>(m_Samples.size()), 0);
  return 0;
}

int ASCFileInfoType::LoadSensors() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return -20;
  const unsigned int rate = trace->GetMemDataSR() ? trace->GetMemDataSR() : GetSR();
  const size_t n = std::min(m_SensInfo.size(), static_cast<size_t>(std::max(m_NumSignalColumns, 0)));
  for (size_t k = 0; k < n; ++k)
    trace->AddSensor(static_cast<int>(k), new ASCSensorType(m_SensInfo[k], rate));
  return 0;
}

void ASCFileInfoType::CreateRecordingTime() {
  if (TraceInfoType* trace = FileInfo::GetTIT())
    qexdrv::SetRecordingInterval(*trace, XTime64(0, trace->GetMemDataSR()));
}

int ASCFileInfoType::AfterOpen() {
  const int base = EEGFileInfoType::AfterOpen();
  EventsManager* events = FileInfo::GetEvMgr();
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!events || !trace) return base;
  const unsigned int rate = trace->GetMemDataSR();
  events->SetEventsSR(rate);
  ASCMoreFileInfo const& options = Options();
  const qexdrv::ascii::Leading leading = qexdrv::ascii::LeadingColumns(options.m_InColumnsMode);
  if (leading.events < 0) return base;
  auto add = [&](std::string const& name, long long sample) {
    XEventType* type = nullptr;
    std::list<XEventType*> spots;
    events->GetEventTypesOfClass(spots, Event::Class::Spot, 0);
    for (XEventType* t : spots)
      if (strcasecmp(t->GetLabel(), name.c_str()) == 0) type = t;
    if (!type) type = CreateNewEventType(name.c_str(), Event::Class::Spot, Event::BuildMode::Editable, "");
    if (!type) return;
    XTime64 at(sample, rate);
    events->FastAddSingleEvent(type->CreateSingleEvent(XTimeInterval(&at, &at, 0, 0), nullptr));
  };
  const size_t first = static_cast<size_t>(std::max(m_FirstSignalRow, 1) - 1);
  for (size_t i = first; i < m_Lines.size(); ++i) {
    const std::vector<std::string> fields = Fields(m_Lines[i]);
    if (static_cast<size_t>(leading.events) >= fields.size()) continue;
    std::string const& t = fields[static_cast<size_t>(leading.events)];
    if (t.empty() || t == m_IgnoreEvent) continue;
    const long long sample = static_cast<long long>(i - first);
    switch (options.m_InEventsMode) {
      case 0:
        add("Event_" + t, sample);
        break;
      case 1:
        for (size_t p = 0; p < t.size(); ++p)
          if (t[p] == '1') add("Event_" + std::to_string(p), sample);
        break;
      default:
        add(t, sample);
    }
  }
  return base;
}

int ASCFileInfoType::DoLoadData() {
  const int base = EEGFileInfoType::DoLoadData();
  if (base != 0) return base;
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return -10;
  qexdrv::LoadMemoryWindow(*this, *trace, m_Samples.size(),
                           static_cast<size_t>(std::max(m_NumSignalColumns, 0)),
                           [this](size_t k, size_t s) { return m_Samples[s][k]; });
  return base;
}

int ASCFileInfoType::DoClose() {
  int r = EEGFileInfoType::DoClose();
  if (!m_pOut) return r;
  const bool ok = !m_bWriteFailed && m_pOut->Commit();
  if (!ok) m_pOut->Abort();
  m_pOut.reset();
  m_bWriteFailed = false;
  return ok || r != 0 ? r : -10;
}

int ASCFileInfoType::FillMoreInfo(UserType*, GenericWindow const* window, int mode) {
  if (mode == 0) return qexdrv::ascii::ShowImportForm(*this, window);
  if (mode == 1) return qexdrv::ascii::ShowExportForm(*this, window);
  return 0;
}

int ASCFileInfoType::FileOpen(char const* name, int mode) {
  const int r = FileInfo::FileOpen(name, mode);
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  return r;
}

std::string ASCFileInfoType::DescribeOpenFailure(int code) const {
  switch (code) {
    case -10:
      return "The file cannot be opened.";
    case -20:
      return "Its header lines cannot be read as the import form describes them.";
    case -30:
      return "A line holds a value that is not a number.";
    case -40:
      return formats::kNotTextWords;
    default:
      return {};
  }
}
