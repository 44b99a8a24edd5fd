/*
 * Holds the settings of one averaging macro: how trials are cut, rejected, baseline-corrected and
 * averaged, plus the measures it owns. The same fields are handled in parallel by several
 * routines: copying, writing to XML, reading back and comparing, so a new setting has to be
 * considered in each of them. File and buffer loading end in ReadXML, which replaces what the
 * object held, and saving mirrors it through WriteXML. Further methods turn milliseconds into
 * sample counts, decide which channels take part in artifact rejection and print the settings as
 * text. A free function at the end tells whether going from one macro to another calls for
 * computing the average again.
 */
#include "tracecore/averaging/erpmacro.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "syscore/filepath.h"
#include "tracecore/averaging/macrofile.h"
#include "tracecore/recording/xmlside.h"
#include "tracecore/sensors.h"

// Orders by signed byte value, whatever the platform's plain char is. Bytes from 0x80 up count as
// negative and so come before ASCII: 0xC3 is -61 and sorts ahead of 'A' (65), the reverse of
// std::string's own order. Sets sorted this way are iterated, and therefore written, in this
// order.
bool tracecore::SignedTextLess::operator()(std::string const& a, std::string const& b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<signed char>(a[i]);
    const auto y = static_cast<signed char>(b[i]);
    if (x != y) return x < y;
  }
  // All shared bytes are equal here, so a prefix comes first; equal strings give false both ways,
  // as a strict ordering requires.
  return a.size() < b.size();
}

namespace {

// The brain-signal bit and the EEG bit of a sensor's type code.
constexpr int kArtifactTypeMask = 0x20001;

// One element per name, in the container's iteration order; an empty container writes nothing,
// which ReadNames turns back into an empty one. A template, because the name collections are of
// different container types.
template <typename Names>
void WriteNames(pugi::xml_node parent, char const* child, Names const& names) {
  for (std::string const& name : names)
    parent.append_child(child).append_attribute("Name").set_value(name.c_str());
}

// Clears first, so names from an earlier load do not survive. A missing parent is a null pugixml
// node without children and leaves the set empty; an element without a Name attribute adds an
// empty name.
void ReadNames(pugi::xml_node const& parent, char const* child, tracecore::NameSet& names) {
  names.clear();
  for (pugi::xml_node e = parent.child(child); e; e = e.next_sibling(child))
    names.insert(e.attribute("Name").as_string());
}

// The list version keeps the document order and any repeated names.
void ReadNames(pugi::xml_node const& parent, char const* child, std::list<std::string>& names) {
  names.clear();
  for (pugi::xml_node e = parent.child(child); e; e = e.next_sibling(child))
    names.push_back(e.attribute("Name").as_string());
}

// Any mode other than 1 or 2 prints nothing; the callers leave out the whole line for mode 0.
void WriteConditionMode(std::ostream& os, int mode) {
  if (mode == 1) os << "Reject";
  if (mode == 2) os << "Accept";
}

}  // namespace

// ---------------------------------------------------------------------------
// ErpMacroType

ErpMacroType::ErpMacroType(ErpMacroType const& other) { CopySettings(other); }

// Self-assignment is skipped, which saves cloning every measure only to replace it with its own
// copy.
ErpMacroType& ErpMacroType::operator=(ErpMacroType const& other) {
  if (this != &other) CopySettings(other);
  return *this;
}

ErpMacroType::~ErpMacroType() = default;

// Shared by the copy constructor, assignment and Clone. The fields are listed by hand: one missing
// here would silently keep its old or default value in every copy.
void ErpMacroType::CopySettings(ErpMacroType const& other) {
  m_DivisionLen = other.m_DivisionLen;
  m_FilePath = other.m_FilePath;
  m_Triggers = other.m_Triggers;
  m_SegEvents = other.m_SegEvents;
  m_ArtRejectMode = other.m_ArtRejectMode;
  m_RejAllChannels = other.m_RejAllChannels;
  m_ArtChannels = other.m_ArtChannels;
  m_AmplMin = other.m_AmplMin;
  m_AmplMax = other.m_AmplMax;
  m_ArtEvents = other.m_ArtEvents;
  m_BaselineEnable = other.m_BaselineEnable;
  m_BaselineAllLength = other.m_BaselineAllLength;
  m_CondSpot = other.m_CondSpot;
  m_CondState = other.m_CondState;
  m_MovingRange = other.m_MovingRange;
  m_ArtFromMS = other.m_ArtFromMS;
  m_ArtToMS = other.m_ArtToMS;
  m_BaselineFromMS = other.m_BaselineFromMS;
  m_BaselineToMS = other.m_BaselineToMS;
  m_Name = other.m_Name;
  // The measures are held by unique_ptr, so each is cloned and the two macros never share one. The
  // clones are gathered in a local list and moved in at the end, so a failing allocation leaves
  // the old measures in place.
  std::list<std::unique_ptr<ErpMeasMacro>> measures;
  for (auto const& m : other.m_Measures) measures.push_back(std::make_unique<ErpMeasMacro>(*m));
  m_Measures = std::move(measures);
  m_RangeFrom = other.m_RangeFrom;
  m_RangeTo = other.m_RangeTo;
  m_RangeEnabled = other.m_RangeEnabled;
  m_UserResponse = other.m_UserResponse;
  m_UserPerformance = other.m_UserPerformance;
  m_ComputeVariance = other.m_ComputeVariance;
  m_EstimateSNR = other.m_EstimateSNR;
  m_UserResponseType = other.m_UserResponseType;
  m_UserPerfSelector = other.m_UserPerfSelector;
  m_Color = other.m_Color;
  m_Thickness = other.m_Thickness;
  m_Style = other.m_Style;
  m_PreMS = other.m_PreMS;
  m_DurationMS = other.m_DurationMS;
}

// The caller owns the returned object and must delete it.
ErpMacroType* ErpMacroType::Clone() const { return new ErpMacroType(*this); }

// A null path is taken as an empty one. The name is derived from the stored path, so the path has
// to be set first, and any earlier name is overwritten.
void ErpMacroType::SetFileName(char const* path) {
  m_FilePath = path ? path : "";
  m_Name = FilePath(m_FilePath.c_str()).GetFile();
}

int ErpMacroType::Save() {
  // A local copy, so that the pointer handed on stays valid even if m_FilePath is changed while
  // saving.
  const std::string path = m_FilePath;
  return SaveAs(path.c_str());
}

int ErpMacroType::SaveAs(char const* path) { return tracecore::SaveObjectFile(*this, path); }

int ErpMacroType::Load(char const* path) { return tracecore::LoadObjectFile(*this, path); }

int ErpMacroType::LoadFromBuffer(void const* data, size_t size) {
  // The document owns the tree that root points into, so it must live until ReadXML has returned.
  pugi::xml_document doc;
  pugi::xml_node root;
  const int result = tracecore::LoadDocBuffer(data, size, doc, root);
  // On a parse error the code is passed on before any field is touched, so the macro keeps its
  // previous settings.
  if (result != 0) return result;
  return ReadXML(root);
}

// The sections are appended without looking for existing ones, so the node should not hold them
// yet: after a second write into the same node, ReadXML would still find the first set. Element
// and attribute names must match those in ReadXML exactly, since a mismatch reads back as zero
// rather than as an error.
int ErpMacroType::WriteXML(pugi::xml_node& e) const {
  GetAttributeOrAppend(e, "MacroVersion").set_value(tracecore::kMacroVersion);

  pugi::xml_node attributes = e.append_child("Attributes");
  attributes.append_attribute("Color").set_value(m_Color);
  attributes.append_attribute("Thickness").set_value(m_Thickness);
  attributes.append_attribute("Style").set_value(m_Style);
  attributes.append_attribute("DivisionLen").set_value(m_DivisionLen);

  pugi::xml_node segmentation = e.append_child("Segmentation");
  segmentation.append_attribute("PreMS").set_value(m_PreMS);
  // Signed, as it is read: a duration read from a negative number reads back the same.
  segmentation.append_attribute("DurationMS").set_value(static_cast<long long>(m_DurationMS));

  pugi::xml_node average = e.append_child("Average");
  average.append_attribute("Range").set_value(m_RangeEnabled);
  average.append_attribute("RangeFrom").set_value(m_RangeFrom);
  average.append_attribute("RangeTo").set_value(m_RangeTo);
  average.append_attribute("UserResponse").set_value(m_UserResponse);
  average.append_attribute("UserPerformance").set_value(m_UserPerformance);
  average.append_attribute("ComputeVariance").set_value(m_ComputeVariance);
  average.append_attribute("EstimateSNR").set_value(m_EstimateSNR);

  pugi::xml_node artifact = e.append_child("Artifact");
  artifact.append_attribute("RejectMode").set_value(m_ArtRejectMode);
  artifact.append_attribute("RejAllChannels").set_value(m_RejAllChannels);
  artifact.append_attribute("FromMS").set_value(m_ArtFromMS);
  artifact.append_attribute("ToMS").set_value(m_ArtToMS);
  artifact.append_attribute("AmplMin").set_value(m_AmplMin);
  artifact.append_attribute("AmplMax").set_value(m_AmplMax);
  WriteNames(artifact, "Chn", m_ArtChannels);
  WriteNames(artifact, "Event", m_ArtEvents);

  pugi::xml_node baseline = e.append_child("Baseline");
  baseline.append_attribute("Enable").set_value(m_BaselineEnable);
  baseline.append_attribute("AllLength").set_value(m_BaselineAllLength);
  baseline.append_attribute("FromMS").set_value(m_BaselineFromMS);
  baseline.append_attribute("ToMS").set_value(m_BaselineToMS);

  pugi::xml_node moving = e.append_child("MovingRange");
  moving.append_attribute("Trials").set_value(m_MovingRange.m_Trials);
  moving.append_attribute("DiscardArtifact").set_value(m_MovingRange.m_DiscardArtifact);
  moving.append_attribute("DiscardUser").set_value(m_MovingRange.m_DiscardUser);
  moving.append_attribute("AvgMode").set_value(m_MovingRange.m_AvgMode);
  moving.append_attribute("SkipMode").set_value(m_MovingRange.m_SkipMode);

  pugi::xml_node conditions = e.append_child("Conditions");
  pugi::xml_node spot = conditions.append_child("Spot");
  spot.append_attribute("Mode").set_value(m_CondSpot.m_Mode);
  spot.append_attribute("FromMS").set_value(m_CondSpot.m_FromMS);
  spot.append_attribute("ToMS").set_value(m_CondSpot.m_ToMS);
  spot.append_attribute("IsUserResponse").set_value(m_CondSpot.m_IsUserResponse);
  WriteNames(spot, "Event", m_CondSpot.m_Events);
  pugi::xml_node state = conditions.append_child("State");
  state.append_attribute("Mode").set_value(m_CondState.m_Mode);
  WriteNames(state, "Event", m_CondState.m_Events);

  pugi::xml_node triggers = e.append_child("Triggers");
  WriteNames(triggers, "Spot", m_Triggers);
  WriteNames(triggers, "SegEvents", m_SegEvents);

  pugi::xml_node measures = e.append_child("Measures");
  // Each measure fills its own element; the order of the list is the order in the file and is
  // restored on reading.
  for (auto const& m : m_Measures) {
    pugi::xml_node meas = measures.append_child("Meas");
    m->WriteXML(meas);
  }
  return 0;
}

// Nothing here fails: a missing section or attribute reads as 0, false or an empty list, not as
// the value the object had before. The result is therefore always 0, and only the fields checked
// below get a usable default instead of zero.
int ErpMacroType::ReadXML(pugi::xml_node const& e) {
  pugi::xml_node attributes = e.child("Attributes");
  m_Color = attributes.attribute("Color").as_uint();
  m_Thickness = attributes.attribute("Thickness").as_uint();
  // Out-of-range values fall back to 1 instead of being clamped: 12 becomes 1, not 10, and so does
  // a missing attribute, read as 0.
  if (m_Thickness < 1 || m_Thickness > 10) m_Thickness = 1;
  m_Style = attributes.attribute("Style").as_uint();
  // Styles 0 to 3 are kept, anything higher becomes 0.
  if (m_Style >= 4) m_Style = 0;
  m_DivisionLen = attributes.attribute("DivisionLen").as_int();
  // A missing length reads as 0 and becomes 100, as does anything up to 4; 5 is the smallest value
  // kept.
  if (m_DivisionLen <= 4) m_DivisionLen = 100;

  pugi::xml_node segmentation = e.child("Segmentation");
  m_PreMS = segmentation.attribute("PreMS").as_int();
  // Stored as a signed number and widened.
  m_DurationMS = static_cast<unsigned long long>(segmentation.attribute("DurationMS").as_llong());

  pugi::xml_node average = e.child("Average");
  m_RangeEnabled = average.attribute("Range").as_bool();
  m_RangeFrom = average.attribute("RangeFrom").as_int();
  m_RangeTo = average.attribute("RangeTo").as_int();
  m_UserResponse = average.attribute("UserResponse").as_bool();
  m_UserPerformance = average.attribute("UserPerformance").as_bool();
  m_ComputeVariance = average.attribute("ComputeVariance").as_bool();
  m_EstimateSNR = average.attribute("EstimateSNR").as_bool();

  pugi::xml_node artifact = e.child("Artifact");
  m_ArtRejectMode = artifact.attribute("RejectMode").as_int();
  m_RejAllChannels = artifact.attribute("RejAllChannels").as_bool();
  m_ArtFromMS = artifact.attribute("FromMS").as_int();
  m_ArtToMS = artifact.attribute("ToMS").as_int();
  m_AmplMin = artifact.attribute("AmplMin").as_int();
  m_AmplMax = artifact.attribute("AmplMax").as_int();
  ReadNames(artifact, "Chn", m_ArtChannels);
  ReadNames(artifact, "Event", m_ArtEvents);

  pugi::xml_node baseline = e.child("Baseline");
  m_BaselineEnable = baseline.attribute("Enable").as_bool();
  m_BaselineAllLength = baseline.attribute("AllLength").as_bool();
  m_BaselineFromMS = baseline.attribute("FromMS").as_int();
  m_BaselineToMS = baseline.attribute("ToMS").as_int();

  pugi::xml_node moving = e.child("MovingRange");
  m_MovingRange.m_Trials = moving.attribute("Trials").as_int();
  m_MovingRange.m_DiscardArtifact = moving.attribute("DiscardArtifact").as_int();
  m_MovingRange.m_DiscardUser = moving.attribute("DiscardUser").as_int();
  m_MovingRange.m_AvgMode = moving.attribute("AvgMode").as_int();
  m_MovingRange.m_SkipMode = moving.attribute("SkipMode").as_int();

  pugi::xml_node conditions = e.child("Conditions");
  pugi::xml_node spot = conditions.child("Spot");
  m_CondSpot.m_Mode = spot.attribute("Mode").as_int();
  m_CondSpot.m_FromMS = spot.attribute("FromMS").as_int();
  m_CondSpot.m_ToMS = spot.attribute("ToMS").as_int();
  m_CondSpot.m_IsUserResponse = spot.attribute("IsUserResponse").as_bool();
  ReadNames(spot, "Event", m_CondSpot.m_Events);
  pugi::xml_node state = conditions.child("State");
  m_CondState.m_Mode = state.attribute("Mode").as_int();
  ReadNames(state, "Event", m_CondState.m_Events);

  pugi::xml_node triggers = e.child("Triggers");
  ReadNames(triggers, "Spot", m_Triggers);
  ReadNames(triggers, "SegEvents", m_SegEvents);

  // Without this, loading into a macro already in use would add the file's measures to the old
  // ones.
  m_Measures.clear();
  pugi::xml_node measures = e.child("Measures");
  for (pugi::xml_node meas = measures.child("Meas"); meas; meas = meas.next_sibling("Meas")) {
    auto m = std::make_unique<ErpMeasMacro>("");
    m->ReadXML(meas);
    m_Measures.push_back(std::move(m));
  }
  return 0;
}

// Milliseconds to samples, rounded toward zero: at 256 Hz, 100 ms gives 25 (25.6 cut) and -100 ms
// gives -25. At 1000 Hz both units are the same.
int ErpMacroType::ToSmpl(int ms, unsigned int rate) {
  if (rate == 1000) return ms;
  // Multiplied in 64 bits, where an int times an unsigned int always fits; the quotient may still
  // exceed an int at high rates, hence the clamp: 2,000,000,000 ms at 2000 Hz gives INT_MAX.
  const long long v = static_cast<long long>(ms) * static_cast<long long>(rate) / 1000;
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

long long ErpMacroType::GetTrialDurationSmpl(unsigned int rate) const {
  // The low 32 bits of the duration as a signed count, as stored files hold it.
  const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_DurationMS & 0xFFFFFFFFu));
  // The division cuts toward zero, as in ToSmpl, but the 64-bit result needs no clamp.
  const long long n = rate == 1000 ? d : static_cast<long long>(d) * static_cast<long long>(rate) / 1000;
  // One more than the number of sample steps, so that both ends of the trial count: 1000 ms at 250
  // Hz is 250 steps and 251 samples.
  return n + 1;
}

// With all channels chosen the name is not looked at, so even a null one gives true. Otherwise the
// name must match a listed one exactly, including case.
bool ErpMacroType::ArtUseChn_(char const* name) const {
  if (m_RejAllChannels) return true;
  if (!name) return false;
  return std::find(m_ArtChannels.begin(), m_ArtChannels.end(), name) != m_ArtChannels.end();
}

// Differs from the test by name when all channels are chosen: here the sensor's type must also
// carry at least one of the two mask bits, so other sensors are left out. A sensor listed by name
// is accepted whatever its type.
bool ErpMacroType::ArtUseSensor(SensorType const* sensor) const {
  if (!sensor) return false;
  if (m_RejAllChannels) return (sensor->GetType() & kArtifactTypeMask) != 0;
  return std::find(m_ArtChannels.begin(), m_ArtChannels.end(), sensor->GetName()) != m_ArtChannels.end();
}

// The caller supplies the line end, the break before each listed item and the padding, so the same
// text can be laid out for different outputs. All three are streamed as they are and must not be
// null.
void ErpMacroType::GetLongDescrStr(std::ostream& os, char const* lineEnd, char const* itemBreak,
                                   char const* pad) const {
  os << "Duration: " << m_DurationMS << " ms." << lineEnd;
  os << "Pre-Trigger: " << m_PreMS << " ms." << lineEnd;
  os << "Triggering Events: ";
  for (std::string const& name : m_Triggers) os << itemBreak << pad << name;
  os << lineEnd;
  if (!m_SegEvents.empty()) {
    os << "State Events: ";
    for (std::string const& name : m_SegEvents) os << itemBreak << pad << name;
    os << lineEnd;
  }
  // Mode 0 means no condition, and its line is dropped even if events or times are still stored.
  if (m_CondSpot.m_Mode != 0) {
    os << "Spot Conditions: " << pad;
    WriteConditionMode(os, m_CondSpot.m_Mode);
    os << pad << "(" << m_CondSpot.m_FromMS << ", " << m_CondSpot.m_ToMS << ")";
    for (std::string const& name : m_CondSpot.m_Events) os << itemBreak << pad << pad << name;
    os << lineEnd;
  }
  if (m_CondState.m_Mode != 0) {
    os << "State Conditions: " << pad;
    WriteConditionMode(os, m_CondState.m_Mode);
    for (std::string const& name : m_CondState.m_Events) os << itemBreak << pad << pad << name;
    os << lineEnd;
  }
  os << "Artifact Removal:" << pad;
  // Prints only the label and what is particular to the mode; the amplitude limits shared by three
  // of the modes follow after the switch. An unknown mode leaves the text after the heading empty.
  switch (m_ArtRejectMode) {
    case kRejectNone:
      os << "None";
      break;
    case kRejectWholeTrial:
      os << "All Trial: ";
      break;
    case kRejectUserInterval:
      os << "User Interval: (" << m_ArtFromMS << ", " << m_ArtToMS << ")";
      break;
    case kRejectByEvent:
      os << "Partial (Event): ";
      for (std::string const& name : m_ArtEvents) os << itemBreak << pad << pad << name;
      break;
    case kRejectByThreshold:
      os << "Partial (Threshold) ";
      break;
    default:
      break;
  }
  // The modes that test amplitudes; for rejection by event, or none, the limits play no part and
  // are not shown.
  if (m_ArtRejectMode == kRejectWholeTrial || m_ArtRejectMode == kRejectUserInterval ||
      m_ArtRejectMode == kRejectByThreshold) {
    os << itemBreak << pad << pad << "(" << m_AmplMin << "µV, " << m_AmplMax << "µV)";
    // The amplitudes are tested on the chosen channels only: with none
    // chosen no trial is rejected, whatever the limits say.
    if (!m_RejAllChannels && m_ArtChannels.empty()) os << " on no channel: nothing is rejected";
  }
  os << lineEnd;
  if (m_BaselineEnable) {
    os << "Baseline:" << pad;
    if (m_BaselineAllLength)
      os << "All Trial";
    else
      os << "Range: (" << m_BaselineFromMS << ", " << m_BaselineToMS << ")";
    os << lineEnd;
  }
}

void ErpMacroType::GetShortDescrStr(std::ostream& os) const {
  // The end relative to the trigger, summed in 64 bits: a start of -200 ms and a duration of 1000
  // ms print as "[-200 : 800]".
  const long long end = static_cast<long long>(m_PreMS) + static_cast<long long>(m_DurationMS);
  os << "[" << m_PreMS << " : " << end << "]"
     << " - Trg:";
  for (std::string const& name : m_Triggers) os << " " << name;
  if (!m_SegEvents.empty()) {
    os << " - State:";
    for (std::string const& name : m_SegEvents) os << " " << name;
  }
  if (m_CondSpot.m_Mode == 2) os << " - Spot Acc";
  if (m_CondSpot.m_Mode == 1) os << " - Spot Rej";
  if (m_CondState.m_Mode == 2) os << " - State Acc";
  if (m_CondState.m_Mode == 1) os << " - State Rej";
}

// ---------------------------------------------------------------------------

bool NeedsRecomputeForMacroChange(ErpMacroType const* a, ErpMacroType const* b) {
  // The same object, or two null pointers, needs nothing; exactly one null counts as a change.
  // Display settings such as colour, thickness and style, and the measures, are not compared
  // below, so changing only those does not ask for a new computation.
  if (a == b) return false;
  if (!a || !b) return true;
  if (a->m_Triggers != b->m_Triggers || a->m_SegEvents != b->m_SegEvents) return true;
  // The artifact channels count as equal when both lists together name no more
  // distinct channels than either holds.
  if (a->m_ArtChannels.size() != b->m_ArtChannels.size()) return true;
  // The order of the channels does not matter: Fz, Cz against Cz, Fz unites to 2 names, not more
  // than 2, so they are equal; Fz, Cz against Fz, Pz unites to 3 and differs.
  std::set<std::string> channels(a->m_ArtChannels.begin(), a->m_ArtChannels.end());
  channels.insert(b->m_ArtChannels.begin(), b->m_ArtChannels.end());
  if (channels.size() > a->m_ArtChannels.size()) return true;
  if (a->m_ArtEvents != b->m_ArtEvents) return true;
  // Compared whatever the reject mode, so a changed limit reports a change even where the mode
  // does not use it. That costs at most a needless computation.
  if (a->m_ArtRejectMode != b->m_ArtRejectMode || a->m_RejAllChannels != b->m_RejAllChannels ||
      a->m_AmplMin != b->m_AmplMin || a->m_AmplMax != b->m_AmplMax || a->m_ArtFromMS != b->m_ArtFromMS ||
      a->m_ArtToMS != b->m_ArtToMS)
    return true;
  // The range is likewise compared even if the baseline is off or covers the whole trial.
  if (a->m_BaselineEnable != b->m_BaselineEnable || a->m_BaselineAllLength != b->m_BaselineAllLength ||
      a->m_BaselineFromMS != b->m_BaselineFromMS || a->m_BaselineToMS != b->m_BaselineToMS)
    return true;
  if (a->m_CondSpot.m_FromMS != b->m_CondSpot.m_FromMS || a->m_CondSpot.m_ToMS != b->m_CondSpot.m_ToMS ||
      a->m_CondSpot.m_IsUserResponse != b->m_CondSpot.m_IsUserResponse)
    return true;
  if (a->m_CondState.m_Mode != b->m_CondState.m_Mode || a->m_CondState.m_Events != b->m_CondState.m_Events)
    return true;
  MovingRangeOpt const& x = a->m_MovingRange;
  MovingRangeOpt const& y = b->m_MovingRange;
  if (x.m_Trials != y.m_Trials || x.m_DiscardArtifact != y.m_DiscardArtifact ||
      x.m_DiscardUser != y.m_DiscardUser || x.m_AvgMode != y.m_AvgMode || x.m_SkipMode != y.m_SkipMode)
    return true;
  // The trial window comes last; if it is equal too, none of the compared settings differ and the
  // existing average can stay.
  return a->m_PreMS != b->m_PreMS || a->m_DurationMS != b->m_DurationMS;
}
