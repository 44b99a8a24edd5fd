/*
 * Writes a recording's events as text in six layouts and reads event lists of five kinds. For
 * writing, EventListText picks the builder of the format and WriteEventList stores the finished
 * text. For reading, ReadEventList checks the whole content first and then gives the format's
 * reader an Importer, which splits the input, finds or makes types, turns sample numbers into
 * times and adds the events. Events that cannot be placed are counted by reason in the
 * ImportReport and reading goes on; a malformed entry stops it, and events added earlier stay. The
 * text functions at the end turn the report into messages.
 */
#include "formkit/events/eventlistfiles.h"

#include <array>
#include <cctype>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/os/atomicfile.h"
#include "platform/os/numconv.h"
#include "tracecore/events/markerpairs.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/recording/tracecursor.h"

namespace formkit {
namespace {

constexpr char kEol[] = "\r\n";

// Tabs and line breaks in a label would cut its line or column on reading back.
std::string Flat(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

// Works character by character, so a replacement that contains `what` itself is not replaced
// again.
std::string Replace(std::string const& text, char what, std::string const& with) {
  std::string out;
  for (char c : text) {
    if (c == what)
      out += with;
    else
      out += c;
  }
  return out;
}

unsigned Smp(TraceCursorType const& cursor, XTime const* t, Sample::Mode mode, unsigned rate) {
  return cursor.GetSample(t, mode, rate);
}

// Indexed by column kind, in step with TFormEventExport::ColumnKinds and the cases of CustomValue.
// An entry out of place would put a wrong title over a column.
constexpr std::array<char const*, 18> kHeaders{
    "AbsInd",      "RelInd",        "Name",          "Class",         "AbsTimeBeg",    "AbsTimeEnd",
    "RelTimeBeg",  "RelTimeEnd",    "Duration",      "RealSmplBeg",   "RealSmplEnd",   "VirtSmplBeg",
    "VirtSmplEnd", "AbsTimeBeg_ms", "AbsTimeEnd_ms", "RelTimeBeg_ms", "RelTimeEnd_ms", "DiffPrev"};

std::string PlainTable(EventRows const& rows, TraceCursorType const& cursor) {
  std::string out = "Event\tVirtualSampleBegin\tVirtualSampleEnd\tRealSampleBegin\tRealSampleEnd";
  auto const& captions = EventListModel::Captions();
  // Starts at 1 because "Event" stands in place of caption 0; the rows write absIndex there.
  for (int c = 1; c < captions.size(); ++c) out += "\t" + captions[c].toStdString();
  out += kEol;
  for (EventRow const& r : rows) {
    XTime const* b = r.event->GetBeginTime();
    XTime const* e = r.event->GetEndTime();
    out += std::to_string(r.absIndex) + "\t";
    out += std::to_string(Smp(cursor, b, Sample::Virtual, 0)) + "\t" +
           std::to_string(Smp(cursor, e, Sample::Virtual, 0)) + "\t";
    out += std::to_string(Smp(cursor, b, Sample::Real, 0)) + "\t" +
           std::to_string(Smp(cursor, e, Sample::Real, 0)) + "\t";
    for (std::string const& t : r.texts) out += Flat(t) + "\t";
    out += kEol;
  }
  return out;
}

// One line per event after the "TL02" line: a tab, the begin and end as real samples, and the name
// in quotes. The sample numbers are written as the cursor gives them, without the 1 that
// BrainVision adds.
std::string Cartool(EventRows const& rows, TraceCursorType const& cursor) {
  std::string out = std::string("TL02") + kEol;
  for (EventRow const& r : rows) {
    out += "\t" + std::to_string(Smp(cursor, r.event->GetBeginTime(), Sample::Real, 0)) + "\t" +
           std::to_string(Smp(cursor, r.event->GetEndTime(), Sample::Real, 0)) + "\t\"" +
           Flat(r.event->GetName()) + "\"" + kEol;
  }
  return out;
}

std::string Eeglab(EventRows const& rows, TraceCursorType const& cursor) {
  std::string out = "type\tlatency(ms)\tduration(ms)\t";
  // A rate of 0 becomes 1, so the divisions below stay defined.
  const double rate = cursor.GetMemDataSR() ? cursor.GetMemDataSR() : 1;
  for (EventRow const& r : rows) {
    const unsigned b = Smp(cursor, r.event->GetBeginTime(), Sample::Real, 0);
    const unsigned e = Smp(cursor, r.event->GetEndTime(), Sample::Real, 0);
    // The line end goes before each row, so the text ends without one.
    out += kEol;
    // Keeps a name in one piece for readers that split at blanks: "eye blink" becomes "eye_blink".
    out += Replace(Flat(r.event->GetName()), ' ', "_") + "\t";
    // At 500 samples a second, sample 250 gives a latency of 500 ms, and an end at sample 300 a
    // duration of 100 ms.
    out += platform::FormatDouble(b * 1000.0 / rate, 12) + "\t";
    // The difference is unsigned and would wrap to a huge number if the end came before the begin,
    // so it is taken only when e is greater.
    out += e > b ? platform::FormatDouble((e - b) * 1000.0 / rate, 12) : std::string("0");
  }
  return out;
}

std::string CustomValue(int kind, size_t i, EventRows const& rows, TraceCursorType const& cursor,
                        unsigned rate) {
  XSingleEvent const* ev = rows[i].event;
  XTime const* b = ev->GetBeginTime();
  XTime const* e = ev->GetEndTime();
  XTime const* start = cursor.GetStartRecTime();
  switch (kind) {
    case 0:
      // The position in the rows passed in, counted from 0. With skipFirst the first line written
      // therefore shows 1.
      return std::to_string(i);
    case 1:
      return rows[i].texts[1];
    case 2:
      return Flat(ev->GetName());
    case 3:
      // Written as a number: 1 for a spot, 2 for a state.
      return std::to_string(ev->GetClass());
    case 4:
      return ClockText(b, start, XTime::dtTimeMs);
    case 5:
      return ClockText(e, start, XTime::dtTimeMs);
    case 6:
      return b->GetStringFrom(start, XTime::dtTimeMs);
    case 7:
      return e->GetStringFrom(start, XTime::dtTimeMs);
    case 8:
      // Measured from the event's own begin instead of the recording's start, which makes it the
      // duration.
      return e->GetStringFrom(b, XTime::dtTimeMs);
    case 9:
      return std::to_string(Smp(cursor, b, Sample::Real, rate));
    case 10:
      return std::to_string(Smp(cursor, e, Sample::Real, rate));
    case 11:
      return std::to_string(Smp(cursor, b, Sample::Virtual, rate));
    case 12:
      return std::to_string(Smp(cursor, e, Sample::Virtual, rate));
    case 13:
    case 15:
      // At a rate of 1000 a sample number is a count of milliseconds.
      return std::to_string(Smp(cursor, b, Sample::Real, 1000));
    case 14:
    case 16:
      return std::to_string(Smp(cursor, e, Sample::Real, 1000));
    case 17: {
      // The first row has nothing before it to be measured from.
      if (i == 0) return "0";
      // Signed, because the previous row may begin later when the list is not in time order: 200
      // after 500 gives -300. "Previous" means the row above in the list passed in.
      const long long now = Smp(cursor, b, Sample::Real, rate);
      const long long before = Smp(cursor, rows[i - 1].event->GetBeginTime(), Sample::Real, rate);
      return std::to_string(now - before);
    }
    default:
      return {};
  }
}

std::string Custom(EventRows const& rows, TraceCursorType const& cursor, CustomColumns const& layout) {
  std::string out;
  // Header and event lines go through the same function, so they agree in columns and separators.
  // Columns {2, -1, 9} give the name, one separator and the begin sample: an unticked row leaves
  // no gap.
  auto line = [&](auto value) {
    bool first = true;
    for (int kind : layout.columns) {
      if (kind < 0) continue;
      if (!first) out += layout.separator;
      // A flag is needed because `out` already holds the earlier lines and cannot tell whether
      // this one has begun.
      first = false;
      out += value(kind);
    }
    out += kEol;
  };
  if (layout.header) line([](int kind) { return std::string(CustomColumnHeader(kind)); });
  // skipFirst drops only the line of row 0. CustomValue still sees that row, so the difference in
  // row 1 is measured from it.
  for (size_t i = layout.skipFirst ? 1 : 0; i < rows.size(); ++i)
    line([&](int kind) { return CustomValue(kind, i, rows, cursor, layout.rate); });
  return out;
}

std::string Internal(EventRows const& rows, EventsManager const& events, TraceCursorType const& cursor) {
  // The rate goes in the first line and is used for each position, so the file can be read without
  // knowing the recording's rate. Two lines follow per event, the name and then class, begin and
  // end as virtual samples; the reader of the same name below expects this order.
  const unsigned sr = events.GetEventsSR();
  std::string out = std::to_string(sr) + kEol;
  for (EventRow const& r : rows) {
    out += Flat(r.event->GetName()) + kEol;
    out += std::to_string(r.event->GetClass()) + " " +
           std::to_string(Smp(cursor, r.event->GetBeginTime(), Sample::Virtual, sr)) + " " +
           std::to_string(Smp(cursor, r.event->GetEndTime(), Sample::Virtual, sr)) + kEol;
  }
  return out;
}

// Pads but never cuts: 7 at width 2 gives "07", 2024 at width 2 stays "2024". Negative values
// count as 0.
std::string Padded(long long value, size_t width) {
  std::string s = std::to_string(value < 0 ? 0 : value);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// A segment's date to the microsecond, as the format writes it: the
// recording's clock at `at`, the date carried past midnight; 20 zeros for a
// recording without a calendar day, which readers take as no date.
std::string SegmentStamp(TraceCursorType const& cursor, XTime const* at) {
  ClockFields c;
  if (!at || !cursor.GetStartRecTime() || !ClockFieldsOf(at, cursor.GetStartRecTime(), c) || c.year < 1)
    return std::string(20, '0');
  // 4 digits of year, five fields of 2 and 6 digits of microseconds make 20, the length of the
  // zeros above. 250 ms is written as "250000".
  return Padded(c.year, 4) + Padded(c.month, 2) + Padded(c.day, 2) + Padded(c.hour, 2) + Padded(c.minute, 2) +
         Padded(c.second, 2) + Padded(c.millisecond * 1000LL, 6);
}

std::string BrainVision(EventRows const& rows, EventsManager const& events, TraceCursorType const& cursor,
                        std::string const& dataFile) {
  std::string out;
  // The marker file names the file of the samples its positions count: a
  // BrainVision recording's data file, another recording's own file. A
  // recording without a file (made in memory, not saved) leaves the field
  // empty, as readers of the format allow: there is nothing to name.
  for (std::string const& l : std::initializer_list<std::string>{
           "Brain Vision Data Exchange Marker File, Version 1.0", "", "[Common Infos]", "Codepage=UTF-8",
           "DataFile=" + Flat(dataFile), "", "[Marker Infos]",
           "; Each entry: Mk<Marker number>=<Type>,<Description>,<Position in data points>,",
           "; <Size in data points>, <Channel number (0 = marker is related to all channels)>",
           "; Fields are delimited by commas, some fields might be omitted (empty).",
           "; Commas in type or description text are coded as \"\\1\"."})
    out += l + kEol;
  // Positions count data points, the samples at the recording's rate,
  // whatever resolution the events' times have (each the nearest point).
  const unsigned sr = cursor.GetMemDataSR();
  // The labels are UTF-8, as the header says; a comma would split the field.
  auto field = [](std::string const& text) { return Replace(Flat(text), ',', "\\1"); };
  // Segments and markers share this counter, so the Mk numbers run on without gaps across both.
  int n = 0;
  // Positions count from 1 in the file. The recording's first stretch is the
  // segment every reader dates the recording by; each later stretch (after a
  // pause) starts a segment of its own, written before the markers at its
  // first sample.
  const XTimeList stretches = cursor.GetRecTimeListInterval();
  struct Segment {
    long long position;
    std::string stamp;
  };
  std::vector<Segment> segments;
  for (XTimeInterval const& s : stretches)
    segments.push_back({static_cast<long long>(Smp(cursor, s.Begin(), Sample::Real, sr)) + 1,
                        SegmentStamp(cursor, s.Begin())});
  // Guarantees at least one segment, which front() on the next line needs.
  if (segments.empty()) segments.push_back({1, SegmentStamp(cursor, cursor.GetStartRecTime())});
  // Whatever sample the cursor gives for the first stretch, its segment stands at 1, so
  // segmentsTo(1) writes it ahead of every marker.
  segments.front().position = 1;
  size_t next = 0;
  // `next` remembers how far the segments are written, so each goes out once; this needs them in
  // ascending order. With segments at 1 and 5001, a marker at 5001 or later first brings out the
  // second one.
  auto segmentsTo = [&](long long position) {
    for (; next < segments.size() && segments[next].position <= position; ++next)
      out += "Mk" + std::to_string(++n) + "=New Segment,," + std::to_string(segments[next].position) +
             ",1,0," + segments[next].stamp + kEol;
  };
  segmentsTo(1);
  // A marker of the file is read as two events over the same stretch, one
  // named by its type and one by its description: the pair gives back the
  // one marker, while the recording holds both (of a pair a user removed
  // one, the marker is gone). Of markers that repeat (same names and
  // stretch), as many are written as the list shows.
  MarkerPairs pairs(events,
                    [&](XTime const* t) { return static_cast<long long>(Smp(cursor, t, Sample::Real, sr)); });
  for (EventRow const& r : rows) {
    if (!pairs.Write(*r.event)) continue;
    const long long b = Smp(cursor, r.event->GetBeginTime(), Sample::Real, sr);
    const long long e = Smp(cursor, r.event->GetEndTime(), Sample::Real, sr);
    // A std::string must not be made from a null pointer, so an event without a name gets an empty
    // one.
    const std::string name = r.event->GetName() ? r.event->GetName() : "";
    std::string type = "Stimulus", description = name;
    // Begin 100 and end 150 give size 50 at position 101 in the file. Equal ends give 1, the
    // single sample of a spot.
    long long size = e > b ? e - b : 1;
    // An event made from a marker's (a copy, renamed, is an event of its own).
    if (MarkerPairs::OfMarker(*r.event)) {
      Attributes const* a = r.event->GetAttributes();
      type = a->GetMarkerType();
      description = a->GetMarkerDescription();
      // Only an event without length takes the 0 its marker had; a stretch keeps its counted size.
      if (e <= b && a->GetMarkerSize() == 0) size = 0;
    }
    // b + 1 is the position as the file counts it, so a segment starting at this very sample still
    // comes before the marker.
    segmentsTo(b + 1);
    // An event covers the samples from its begin up to its end: the size is
    // their count, which the reader turns back into the same stretch; a spot
    // marks one sample (with the size its marker had, 0 or 1).
    out += "Mk" + std::to_string(++n) + "=" + field(type) + "," + field(description) + "," +
           std::to_string(b + 1) + "," + std::to_string(size) + ",0" + kEol;
  }
  // Writes the segments that begin after the last marker.
  segmentsTo(std::numeric_limits<long long>::max());
  return out;
}

// ---------------------------------------------------------------------------
// Reading

class Importer {
 public:
  Importer(std::istream& in, EventsManager& events, TraceCursorType const& cursor, ImportReport& report)
      : m_in(in), m_events(events), m_cursor(cursor), m_report(report) {
    // The recording's end: the later of its interval's end and its length
    // on the time line (pauses included), so that no doubt drops an event.
    if (const unsigned n = cursor.GetNumSamples(Sample::Virtual, 0))
      m_end.reset(cursor.CreateTime(Sample::Virtual, n, cursor.GetMemDataSR()));
    // When the length is not known m_end stays null, even if the interval has an end, and Add then
    // leaves out nothing as outside.
    const XTimeInterval recording = cursor.GetRecTimeInterval();
    if (XTime const* end = recording.End(); end && m_end && end->IsGreaterThan(m_end.get()))
      m_end.reset(end->Clone());
  }

  // The next line without its line end; false at the end of the file.
  bool Line(std::string& line) {
    if (!std::getline(m_in, line)) return false;
    // Counts lines read through Token as well, so that Stop and LeaveOut can name the place.
    ++m_line;
    // getline cuts at the line feed only; dropping the carriage return makes both kinds of line
    // end read alike.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  // The next whitespace-separated token, across lines.
  bool Token(std::string& token) {
    // The rest of the current line is kept in m_current and m_pos between calls. Line() knows
    // nothing of that rest and goes on with the next line, so a reader should use one of the two
    // throughout. The casts to unsigned char are needed because isspace is undefined for the
    // negative values that bytes of UTF-8 text can have as char.
    for (;;) {
      while (m_pos < m_current.size() && std::isspace(static_cast<unsigned char>(m_current[m_pos]))) ++m_pos;
      if (m_pos < m_current.size()) {
        size_t end = m_pos;
        while (end < m_current.size() && !std::isspace(static_cast<unsigned char>(m_current[end]))) ++end;
        token = m_current.substr(m_pos, end - m_pos);
        m_pos = end;
        return true;
      }
      if (!Line(m_current)) return false;
      m_pos = 0;
    }
  }
  int Stop(std::string problem) {
    // Returning the code lets a reader stop with a single return statement. Nothing is taken back:
    // events and types added so far remain.
    m_report.stoppedAtLine = m_line;
    m_report.problem = std::move(problem);
    return -20;
  }
  int Line() const { return m_line; }

  XEventType* Type(std::string const& label, Event::Class::enClass cls, Event::BuildMode::enMode lookup,
                   bool always) {
    // `always` skips the lookup, so a new type is made even when one with this label exists.
    // Otherwise an existing type is used and report.types does not grow.
    if (!always)
      if (XEventType* t = m_events.GetEventType(label.c_str(), cls, lookup)) return t;
    auto* t = new XEventType(label.c_str(), cls, Event::BuildMode::Editable, "");
    m_events.AddEventType(t, nullptr);
    ++m_report.types;
    return t;
  }
  // An event of the list that no recording can place: counted, the first of
  // each reason named.
  void LeaveOut(unsigned long long ImportReport::*count, ImportReport::First ImportReport::*first,
                std::string const& name, int line = 0) {
    // The members to change are passed as pointers, so the four reasons share this code. The
    // comparison sees the count before it is raised, so only the first event of a reason sets the
    // name and line.
    if ((m_report.*count)++ == 0) m_report.*first = {name, line ? line : m_line};
  }
  void Before(std::string const& name, int line = 0) {
    LeaveOut(&ImportReport::before, &ImportReport::firstBefore, name, line);
  }
  void Reversed(std::string const& name, int line = 0) {
    LeaveOut(&ImportReport::reversed, &ImportReport::firstReversed, name, line);
  }
  void Outside(std::string const& name, int line = 0) {
    LeaveOut(&ImportReport::outside, &ImportReport::firstOutside, name, line);
  }
  void BadClass(std::string const& name, int line = 0) {
    LeaveOut(&ImportReport::badClass, &ImportReport::firstBadClass, name, line);
  }
  // False when the recording cannot place the times (it has no start). `line`:
  // the event's line in the file (0: the line read last).
  bool Add(XEventType const* type, Sample::Mode mode, unsigned long long b, unsigned long long e,
           unsigned rate, int line = 0) {
    // The callers keep numbers within kMaxSample; a larger one would lose its upper bits in these
    // casts. CreateTime hands over objects that are freed here on every path.
    std::unique_ptr<XTime> tb(m_cursor.CreateTime(mode, static_cast<unsigned>(b), rate));
    std::unique_ptr<XTime> te(m_cursor.CreateTime(mode, static_cast<unsigned>(e), rate));
    if (!tb || !te) return false;
    // A list made for another (longer) recording: what lies past this one's
    // end would never be shown, nor reached.
    if (m_end && tb->IsGreaterThan(m_end.get())) {
      Outside(type->GetLabel(), line);
      return true;
    }
    XTimeInterval interval(tb.get(), te.get(), 0, 0);
    m_events.AddSingleEvent(type->CreateSingleEvent(interval, nullptr), nullptr);
    ++m_report.events;
    return true;
  }

  TraceCursorType const& Cursor() const { return m_cursor; }
  EventsManager& Events() { return m_events; }

 private:
  std::istream& m_in;
  EventsManager& m_events;
  TraceCursorType const& m_cursor;
  ImportReport& m_report;
  std::unique_ptr<XTime> m_end;  // null when the length is not known
  std::string m_current;
  size_t m_pos = 0;
  int m_line = 0;
};

// One below the largest unsigned value, 4294967294 where unsigned has 32 bits.
constexpr unsigned long long kMaxSample = std::numeric_limits<unsigned>::max() - 1;
constexpr char kNoStart[] = "the recording has no start time";

bool WholeUnsigned(std::string const& token, unsigned long long& value) {
  // 19 digits is the longest length that always fits: even 9999999999999999999 stays below the
  // 64-bit limit, so the sum cannot overflow.
  if (token.empty() || token.size() > 19) return false;
  value = 0;
  for (char c : token) {
    // Signs, blanks and decimal points are refused too, so "+5" and "5.0" are no whole numbers
    // here. `value` may hold part of the number after a failure.
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

std::string TooLong(size_t limit) {
  return "the line is longer than " + std::to_string(limit) + " characters";
}

int SampleList(Importer& in) {
  // Reads by tokens, so line breaks do not matter: "500 Spike 100 250" makes two spots named Spike
  // at samples 100 and 250, counted at 500 a second. A file that ends before the name adds
  // nothing.
  std::string token;
  unsigned long long rate = 0;
  if (!in.Token(token)) return 0;
  if (!WholeUnsigned(token, rate) || rate == 0 || rate > 0xFFFFFFFFull)
    return in.Stop("\"" + token + "\" is not a sampling rate");
  std::string name;
  if (!in.Token(name)) return 0;
  // Each list gets a type of its own, made before the first sample is read, so a list with only a
  // rate and a name still adds the type.
  XEventType* type = in.Type(name, Event::Class::Spot, 0, true);
  while (in.Token(token)) {
    double v = 0;
    size_t used = 0;
    // The number has to use up the whole token: "12abc" stops the import instead of counting as
    // 12.
    if (!platform::ParseDouble(token, v, &used) || used != token.size())
      return in.Stop("\"" + token + "\" is not a sample number");
    // Written as a negation so that a value that is not a number, for which every comparison is
    // false, is left out too.
    if (!(v >= 0)) {
      in.Before(name);
      continue;
    }
    // Tested while still a double, since converting a value too large for the integer type is
    // undefined.
    if (v > static_cast<double>(kMaxSample)) {
      in.Outside(name);
      continue;
    }
    // Cuts off a fraction: 12.7 becomes sample 12.
    const auto s = static_cast<unsigned long long>(v);
    if (!in.Add(type, Sample::Real, s, s, static_cast<unsigned>(rate))) return in.Stop(kNoStart);
  }
  return 0;
}

int SampleNames(Importer& in) {
  std::string line;
  // The file states no rate, so its numbers are taken at the resolution of the events manager.
  const unsigned sr = in.Events().GetEventsSR();
  while (in.Line(line)) {
    if (line.size() > 1022) return in.Stop(TooLong(1022));
    std::istringstream ss(line);
    std::string number, name;
    if (!(ss >> number)) continue;  // an empty line
    unsigned long long s = 0;
    if (!WholeUnsigned(number, s) || s > kMaxSample)
      return in.Stop("\"" + number + "\" is not a sample number");
    // Takes the text up to the next blank as the name; the rest of the line is not read.
    if (!(ss >> name)) return in.Stop("the line has no event name");
    XEventType* type = in.Type(name, Event::Class::Spot, Event::BuildMode::Editable, false);
    if (!in.Add(type, Sample::Real, s, s, sr)) return in.Stop(kNoStart);
  }
  return 0;
}

int Internal(Importer& in) {
  std::string line;
  if (!in.Line(line)) return 0;
  if (line.size() > 254) return in.Stop(TooLong(254));
  long long rate = 0;
  size_t used = 0;
  if (!platform::ParseInt(line, rate, &used) || rate <= 0 || rate > 0xFFFFFFFFll)
    return in.Stop("the first line holds no sampling rate");
  struct Pair {
    std::string name;
    long long cls, b, e;
    int line;
  };
  // Gathers the entries before any is added. When a bad line breaks the loop, the entries before
  // it are still added below, and `result` carries the -20 to the caller.
  std::vector<Pair> pairs;
  int result = 0;
  std::string name, values;
  while (in.Line(name)) {
    if (name.size() > 254) {
      result = in.Stop(TooLong(254));
      break;
    }
    // A name at the end of the file without its line of values is dropped without an error.
    if (!in.Line(values)) break;
    if (values.size() > 254) {
      result = in.Stop(TooLong(254));
      break;
    }
    // Both lines have been read by now, so skipping the pair keeps names and values in step.
    if (name.empty() || values.empty()) continue;
    std::istringstream ss(values);
    Pair p{name, 0, 0, 0, in.Line() - 1};
    if (!(ss >> p.cls >> p.b >> p.e)) {
      result = in.Stop("the line does not hold a class, a begin and an end");
      break;
    }
    pairs.push_back(std::move(p));
  }
  for (Pair const& p : pairs) {
    if (p.cls != Event::Class::Spot && p.cls != Event::Class::State) {
      in.BadClass(p.name, p.line);
      continue;
    }
    const auto cls = static_cast<Event::Class::enClass>(p.cls);
    // Comes before the range checks, so the type exists even when its event is then left out.
    XEventType* type = in.Type(p.name, cls, 0, false);
    if (p.b < 0) {
      in.Before(p.name, p.line);
      continue;
    }
    if (p.b > p.e) {
      in.Reversed(p.name, p.line);
      continue;
    }
    // The checks above have settled that 0 <= b <= e, so the cast cannot meet a negative number,
    // and limiting e limits b too.
    if (static_cast<unsigned long long>(p.e) > kMaxSample) {
      in.Outside(p.name, p.line);
      continue;
    }
    if (!in.Add(type, Sample::Virtual, static_cast<unsigned long long>(p.b),
                static_cast<unsigned long long>(p.e), static_cast<unsigned>(rate), p.line))
      return in.Stop(kNoStart);
  }
  return result;
}

// hh:mm:ss.mmm (any of ':' ',' '.' between the four numbers) in milliseconds.
bool MicromedTime(std::string token, long long& ms, std::array<long long, 4>& parts) {
  for (char& c : token)
    if (c == ':' || c == ',' || c == '.') c = ' ';
  std::istringstream ss(token);
  // No field of a time of day or a duration runs into millions.
  for (long long& p : parts)
    if (!(ss >> p) || p < 0 || p > 9999999) return false;
  // "01:02:03.250" gives 3600000 + 120000 + 3000 + 250 = 3723250.
  ms = parts[0] * 3600000 + parts[1] * 60000 + parts[2] * 1000 + parts[3];
  return true;
}

int Micromed(Importer& in) {
  std::string line;
  // The first two lines are passed over unread; a file with fewer adds nothing.
  for (int skip = 0; skip < 2; ++skip)
    if (!in.Line(line)) return 0;
  XTime const* start = in.Cursor().GetStartRecTime();
  if (!start) return in.Stop(kNoStart);
  // The start as milliseconds since midnight, to compare with the times of day in the list.
  const long long startMs = static_cast<long long>(start->GetHour()) * 3600000 +
                            start->GetMinute() * 60000LL + start->GetSecond() * 1000LL +
                            start->GetMillisecond();
  while (in.Line(line)) {
    if (line.size() > 254) return in.Stop(TooLong(254));
    if (line.size() < 2) continue;
    std::istringstream ss(line);
    std::string begin, end, duration, name;
    // The end time is read only to get to the fields after it; the event's length comes from the
    // duration.
    if (!(ss >> begin >> end >> duration >> name))
      return in.Stop("the line does not hold two times, a duration and a name");
    long long b = 0, d = 0;
    std::array<long long, 4> parts{};
    if (!MicromedTime(begin, b, parts)) return in.Stop("\"" + begin + "\" is not a time of day");
    if (!MicromedTime(duration, d, parts)) return in.Stop("\"" + duration + "\" is not a duration");
    long long offset = b - startMs;
    // A recording that runs past midnight: the time belongs to the next day.
    if (offset < 0) offset += 24LL * 3600000;
    if (d < 0 || offset + d > static_cast<long long>(kMaxSample))
      return in.Stop("the time lies outside the recording");
    // A duration of zero makes a spot, anything longer a state.
    XEventType* type = in.Type(name, d > 0 ? Event::Class::State : Event::Class::Spot, 0, false);
    // With a rate of 1000 the milliseconds serve as sample numbers. Virtual samples count the
    // pauses, as the clock times of the list do.
    if (!in.Add(type, Sample::Virtual, static_cast<unsigned long long>(offset),
                static_cast<unsigned long long>(offset + d), 1000))
      return in.Stop(kNoStart);
  }
  return 0;
}

int Cmp(Importer& in) {
  // The list is taken as names only: each word becomes a spot at sample 0. Repeated words share a
  // type, since the lookup finds the one made before.
  std::string word;
  while (in.Token(word)) {
    XEventType* type = in.Type(word, Event::Class::Spot, Event::BuildMode::Editable, false);
    if (!in.Add(type, Sample::Real, 0, 0, in.Cursor().GetMemDataSR())) return in.Stop(kNoStart);
  }
  return 0;
}

}  // namespace

char const* CustomColumnHeader(int kind) {
  // A kind outside the table, such as -1 for an unticked row, gives an empty text instead of
  // reading past the array.
  return kind >= 0 && kind < static_cast<int>(kHeaders.size()) ? kHeaders[static_cast<size_t>(kind)] : "";
}

// Kind 17 is the difference to the previous event. {-1, 17, -1} gives true, {2, 17} gives false,
// and so does 17 chosen in two rows.
bool OnlyDiffColumn(CustomColumns const& layout) {
  int n = 0, last = -1;
  for (int kind : layout.columns)
    if (kind >= 0) {
      ++n;
      last = kind;
    }
  return n == 1 && last == 17;
}

std::string EventListText(int format, EventRows const& rows, EventsManager const& events,
                          TraceCursorType const& cursor, CustomColumns const& layout,
                          std::string const& dataFile) {
  // Only the custom format uses `layout`, and only BrainVision uses `dataFile`; an unknown format
  // gives an empty text.
  switch (format) {
    case kExportPlain:
      return PlainTable(rows, cursor);
    case kExportCartool:
      return Cartool(rows, cursor);
    case kExportEeglab:
      return Eeglab(rows, cursor);
    case kExportCustom:
      return Custom(rows, cursor, layout);
    case kExportInternal:
      return Internal(rows, events, cursor);
    case kExportBrainVision:
      return BrainVision(rows, events, cursor, dataFile);
    default:
      return {};
  }
}

std::string EventListFileName(int format, std::string const& chosen) {
  if (format != kExportCartool) return chosen;
  // Tests the length first, since substr would throw on a name shorter than four characters. The
  // ending counts in any case: "a.MRK" stays as it is, while "a.txt" becomes "a.txt.mrk".
  const bool has = chosen.size() >= 4 && [&] {
    std::string ext = chosen.substr(chosen.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".mrk";
  }();
  return has ? chosen : chosen + ".mrk";
}

int WriteEventList(int format, std::string const& path, EventRows const& rows, EventsManager const& events,
                   TraceCursorType const& cursor, CustomColumns const& layout, std::string const& dataFile) {
  // Relies on the formats being numbered in a row from kExportPlain to kExportBrainVision. A
  // format added outside that range would be refused here with -30.
  if (format < kExportPlain || format > kExportBrainVision) return -30;
  const std::string text = EventListText(format, rows, events, cursor, layout, dataFile);
  // The Cartool ending may be added at this point, so the file written can have another name than
  // `path`; a caller that needs the real name has to ask EventListFileName.
  return platform::WriteFileAtomic(EventListFileName(format, path), text) ? 0 : -10;
}

bool LooksLikeText(std::string_view bytes) {
  // Bytes from 0x80 up pass, so labels in UTF-8 are accepted, while a zero byte marks the content
  // as binary. Empty content counts as text.
  for (unsigned char c : bytes)
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') || c == 0x7F)
      return false;
  return true;
}

int ReadEventList(int format, std::istream& whole, EventsManager& events, TraceCursorType const& cursor,
                  ImportReport& report) {
  // Event lists are small: the whole file is looked at before anything is added,
  // so a binary file adds no event and no type.
  std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  if (!LooksLikeText(bytes)) {
    report.stoppedAtLine = 1;
    report.problem = "the file is not a text file";
    return -20;
  }
  std::istringstream in(std::move(bytes));
  // Holds references to `in` and the report, so both have to outlive it.
  Importer importer(in, events, cursor, report);
  switch (format) {
    case kImportSampleList:
      return SampleList(importer);
    case kImportSampleNames:
      return SampleNames(importer);
    case kImportInternal:
      return Internal(importer);
    case kImportMicromed:
      return Micromed(importer);
    case kImportCmp:
      return Cmp(importer);
    default:
      return -30;
  }
}

int ImportEventList(int format, std::string const& path, EventsManager& events, TraceCursorType const& cursor,
                    ImportReport& report) {
  // Binary mode leaves the line ends as they are in the file on every platform; Importer::Line
  // strips the carriage returns.
  std::ifstream in(path, std::ios::binary);
  if (!in) return -10;
  return ReadEventList(format, in, events, cursor, report);
}

std::string ImportOutsideText(ImportReport const& report) {
  // Ties a count and its first event to the two wordings. The reference points into `report`,
  // which lives through the whole call.
  struct Reason {
    unsigned long long count;
    ImportReport::First const& first;
    char const *one, *many;
  };
  const Reason reasons[] = {
      {report.before, report.firstBefore, "event begins before the start of the recording",
       "events begin before the start of the recording"},
      {report.reversed, report.firstReversed, "event ends before it begins", "events end before they begin"},
      {report.outside, report.firstOutside, "event begins after the end of the recording",
       "events begin after the end of the recording"},
      {report.badClass, report.firstBadClass, "event has a class other than 1 (spot) or 2 (state)",
       "events have a class other than 1 (spot) or 2 (state)"},
  };
  auto firstOf = [](ImportReport::First const& f) {
    return "(the first: \"" + f.name + "\", line " + std::to_string(f.line) + ")";
  };
  // Collects the parts for the wording with several reasons and counts the reasons, which decides
  // between the two wordings below.
  std::string parts;
  unsigned long long left = 0;
  int kinds = 0;
  for (Reason const& r : reasons) {
    if (r.count == 0) continue;
    left += r.count;
    ++kinds;
    if (!parts.empty()) parts += ", ";
    parts += std::to_string(r.count) + " " + (r.count == 1 ? r.one : r.many) + " " + firstOf(r.first);
  }
  // An empty text means that no event was left out.
  if (left == 0) return {};
  const std::string added =
      "; " + std::to_string(report.events) + (report.events == 1 ? " event was" : " events were") + " added.";
  // With a single reason, only one entry has a count, and the sentence is built around it: "2
  // events begin after the end of the recording and were left out", then the first one and the
  // number added.
  if (kinds == 1)
    for (Reason const& r : reasons)
      if (r.count > 0)
        return std::to_string(r.count) + " " + (r.count == 1 ? r.one : r.many) + " and " +
               (r.count == 1 ? "was" : "were") + " left out " + firstOf(r.first) + added;
  // With 2 events before the start and 1 after the end this begins "3 events of the list were left
  // out: 2 events begin before", and the parts follow, separated by commas.
  return std::to_string(left) + " events of the list were left out: " + parts + added;
}

std::string EmptyEventListText(std::string const& path) {
  return "The event list " + path +
         " holds no event: nothing was added to the recording. Check that the file is an event list of the "
         "kind "
         "chosen in the dialog.";
}

std::string ImportStopText(ImportReport const& report) {
  // Makes sense only after a reader returned -20, which is when stoppedAtLine and problem are set.
  return "The import stopped at line " + std::to_string(report.stoppedAtLine) + ": " + report.problem +
         ".\n" + std::to_string(report.events) +
         (report.events == 1 ? " event read before it was added." : " events read before it were added.");
}

}  // namespace formkit
