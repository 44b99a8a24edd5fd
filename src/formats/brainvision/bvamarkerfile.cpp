#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "formats/brainvision/bvafileinfo.h"
#include "formats/brainvision/bvamarkers.h"
#include "formats/common/cutshort.h"
#include "formats/common/eventbounds.h"
#include "formats/common/textbytes.h"
#include "platform/os/folders.h"
#include "platform/os/numconv.h"
#include "syscore/msgbox.h"

namespace {

// A marker file larger than this is not a BrainVision marker file.
constexpr long long kMaxMarkerBytes = 256ll << 20;

}  // namespace

int BVAFileInfoType::LoadMarkers(char const* path) {
  m_vMarkerLines.clear();
  if (!path) return -10;
  const long long size = platform::FileSize(path);
  if (size < 0 || size > kMaxMarkerBytes) return -10;
  std::ifstream in(path, std::ios::binary);
  if (!in) return -10;
  std::ostringstream ss;
  ss << in.rdbuf();
  // Junk read as markers would open the recording with its events lost.
  if (formats::HoldsBinaryBytes(ss.str())) return kErrBinaryMarkers;
  m_vMarkerLines = bva::KeptMarkerLines(ss.str());
  const bool known = bva::BeginsAsMarkerFile(ss.str());

  int segments = 0;
  std::string date;
  std::vector<bva::SegmentMarker> starts;
  std::vector<BVAMarkerInfo> markers = bva::ParseMarkers(m_vMarkerLines, &segments, &date, &starts);
  // The first "New Segment" marker is the recording's start, with its date
  // when the recorder knew it; a later one, a stretch recorded after a pause.
  m_vSegments.clear();
  if (segments > 0) {
    m_bHasDate = bva::ParseSegmentDate(date, m_date);
    if (m_bHasDate) m_vSegments.assign(starts.begin() + 1, starts.end());
    CreateRecordingTime();
  }

  EventsManager* events = FileInfo::GetEvMgr();
  if (!known) {
    // A first line damaged, or another kind of file named by the header:
    // the markers found are read, and the user learns why there may be none.
    const std::string name = std::filesystem::path(path).filename().string();
    std::string text =
        "The marker file " + name +
        " does not begin as a BrainVision marker file does (\"Brain Vision Data Exchange Marker "
        "File, Version 1.0\"): its first line is damaged, or it is another kind of file. ";
    text += markers.empty() ? std::string("No markers are read from it: the recording opens without events.")
                            : std::to_string(markers.size()) +
                                  (markers.size() == 1 ? " marker is" : " markers are") + " read from it.";
    platform::BoxRequest box;
    box.caption = "Warning!";
    box.text = text;
    box.buttons = platform::BoxButtons::Ok;
    box.icon = platform::BoxIcon::Warning;
    syscore::ShowBox(box);
  }
  if (!events) return 0;
  for (BVAMarkerInfo const& m : markers) {
    // A marker of n > 1 samples is a state event that lasts n samples, so
    // that whoever loads its interval gets every sample it marks; 0 or 1 is
    // a spot.
    const int duration = m.size > 1 ? m.size : 0;
    const Event::Class::enClass cls = duration == 0 ? Event::Class::Spot : Event::Class::State;
    // An empty type or description (a segmented export's "Time 0,,1,1,0")
    // names no event.
    XEventType* a =
        m.type.empty() ? nullptr : FindOrCreateEventType(m.type.c_str(), cls, Event::BuildMode::Editable, "");
    XEventType* b = m.description.empty()
                        ? nullptr
                        : FindOrCreateEventType(m.description.c_str(), cls, Event::BuildMode::Editable, "");
    // Positions count from 1 in the file.
    const unsigned long long begin = m.position > 1 ? static_cast<unsigned long long>(m.position - 1) : 0;
    std::unique_ptr<XTimeInterval> interval(
        CreateTimeInterval(begin, static_cast<unsigned long long>(duration)));
    if (!interval) continue;
    auto marker = [&m] {
      auto attributes = std::make_unique<Attributes>();
      attributes->SetMarker(m.type, m.description, m.size);
      return attributes.release();
    };
    if (a) events->FastAddSingleEvent(new BVASingleEvent(a, *interval, marker()));
    if (b && b != a) events->FastAddSingleEvent(new BVASingleEvent(b, *interval, marker()));
  }
  // Markers placed after the data's end would have a page load or a viewer
  // index past the recording: dropped (and logged) or cut at the end.
  const int64_t held = m_vSamples.empty() ? 0 : static_cast<int64_t>(m_vSamples[0].size());
  // Each marker gave an event of its type and one of its description: the
  // user counts markers. A marker begins after the end as DropEventsPastEnd
  // finds it (the end itself is kept).
  int past = 0;
  for (BVAMarkerInfo const& m : markers)
    if (m.position - 1 > held) ++past;
  // Events lie on the time line, the pauses included.
  TraceInfoType const* trace = FileInfo::GetTIT();
  const int64_t line = trace ? static_cast<int64_t>(trace->GetNumSamples(Sample::Virtual, 0)) : held;
  const int dropped = formats::DropEventsPastEnd(*events, std::max(line, held), path);
  if (dropped > 0 && past > 0) {
    // The recording opens at the length it holds, and the user is told. Only
    // a header declaring more samples, or a last sample that some channels
    // lack, says the sample file lost its end: a whole file is not called so.
    const unsigned int rate = events->GetEventsSR();
    const std::string length = rate ? platform::FormatDouble(static_cast<double>(held) / rate, 6) + " s"
                                    : std::to_string(held) + " samples";
    const bool cut = m_bPartialFrame || m_nDeclaredPoints > held;
    formats::TellCutShort("The sample file " + m_sDataFile + " holds only " + length + ": " +
                          std::to_string(past) + (past == 1 ? " marker" : " markers") +
                          " that the marker file places after its end " + (past == 1 ? "is" : "are") +
                          " left out." + (cut ? " The sample file may be cut short." : ""));
  }
  return 0;
}
