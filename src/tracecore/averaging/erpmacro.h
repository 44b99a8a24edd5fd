#pragma once
// The averaging macro: the complete recipe of one averaging run (how trials
// are cut around trigger events, which are accepted or rejected by conditions
// on other events, how artifacts are detected, the baseline, sub-averages,
// how the average is drawn, and its measures), kept in a ".max" XML file.
//
// All settings are public data that the averaging code and the dialogs read
// and write directly. Name sets hold each name once, ordered by the text
// compared byte by byte as signed 8-bit values; that is the order written to
// files and descriptions.

#include <list>
#include <memory>
#include <ostream>
#include <pugixml.hpp>
#include <set>
#include <string>

#include "tracecore/averaging/erpmeasures.h"

class SensorType;

namespace tracecore {
// Orders texts byte by byte as signed 8-bit values; a text sorts before a
// longer one that begins with it.
struct SignedTextLess {
  bool operator()(std::string const& a, std::string const& b) const;
};
using NameSet = std::set<std::string, SignedTextLess>;
}  // namespace tracecore

// A condition on events of some types.
class ConditioningMode {
 public:
  // 0 ignore, 1 reject the trial when the condition holds, 2 accept it only then.
  int m_Mode = 0;
  tracecore::NameSet m_Events;

  ConditioningMode() = default;
  ConditioningMode(ConditioningMode const&) = default;
  ConditioningMode(ConditioningMode&&) = default;
  ConditioningMode& operator=(ConditioningMode const&) = default;
  ConditioningMode& operator=(ConditioningMode&&) = default;
  ~ConditioningMode() = default;
};

// A condition on spot events within a window around the trigger.
class TimedConditioning : public ConditioningMode {
 public:
  int m_FromMS = 0;  // relative to the trigger
  int m_ToMS = 0;
  bool m_IsUserResponse = false;  // the condition events are the subject's responses

  TimedConditioning() = default;
  TimedConditioning(TimedConditioning const&) = default;
  TimedConditioning(TimedConditioning&&) = default;
  TimedConditioning& operator=(TimedConditioning const&) = default;
  TimedConditioning& operator=(TimedConditioning&&) = default;
  ~TimedConditioning() = default;
};

// How sub-averages are formed.
class MovingRangeOpt {
 public:
  int m_Trials = 1;           // trials in one sub-average
  int m_DiscardArtifact = 1;  // leave out trials rejected for artifacts
  int m_DiscardUser = 1;      // leave out trials the user discarded
  int m_AvgMode = 1;          // 0 consecutive trials, 1 random trials
  int m_SkipMode = 0;         // 0 by trial, 1 by sub-average
};

class ErpMacroType {
 public:
  // Artifact reject modes.
  static constexpr int kRejectNone = 0;
  static constexpr int kRejectWholeTrial = 1;
  static constexpr int kRejectUserInterval = 2;
  static constexpr int kRejectByEvent = 3;
  static constexpr int kRejectByThreshold = 4;

  int m_DivisionLen = 100;  // time-axis division, ms
  std::string m_FilePath;
  tracecore::NameSet m_Triggers;   // spot types whose events start trials
  tracecore::NameSet m_SegEvents;  // state types that must contain each trial
  int m_ArtRejectMode = kRejectWholeTrial;
  bool m_RejAllChannels = false;         // test every brain-signal sensor
  std::list<std::string> m_ArtChannels;  // else these, in insertion order
  int m_AmplMin = -200;                  // µV
  int m_AmplMax = 200;                   // µV
  tracecore::NameSet m_ArtEvents;        // artifact state types
  bool m_BaselineEnable = false;
  bool m_BaselineAllLength = true;  // over the whole trial
  TimedConditioning m_CondSpot;
  ConditioningMode m_CondState;
  MovingRangeOpt m_MovingRange;
  int m_ArtFromMS = 0;
  int m_ArtToMS = 0;
  int m_BaselineFromMS = 0;
  int m_BaselineToMS = 0;
  std::string m_Name = "Average";
  std::list<std::unique_ptr<ErpMeasMacro>> m_Measures;
  int m_RangeFrom = 0;
  int m_RangeTo = 65535;
  bool m_RangeEnabled = false;
  bool m_UserResponse = false;
  bool m_UserPerformance = false;
  bool m_ComputeVariance = true;
  bool m_EstimateSNR = true;
  int m_UserResponseType = 0;       // set by the averaging dialog; not stored
  int m_UserPerfSelector = 0;       // likewise
  unsigned int m_Color = 0x00FF00;  // 0x00BBGGRR
  unsigned int m_Thickness = 1;     // 1 to 10
  unsigned int m_Style = 0;         // 0 solid, 1 dash, 2 dot, 3 dash-dot
  int m_PreMS = -250;               // negative when the trial starts before the trigger
  unsigned long long m_DurationMS = 1000;

  ErpMacroType() = default;
  // Every setting, with copies of the measures in the same order.
  ErpMacroType(ErpMacroType const& other);
  ErpMacroType& operator=(ErpMacroType const& other);
  virtual ~ErpMacroType();

  // A new macro made by the copy constructor, owned by the caller.
  virtual ErpMacroType* Clone() const;

  // Stores the path, and as name the file part of the path (no folder, no extension).
  void SetFileName(char const* path);
  // SaveAs with the stored path.
  int Save();
  // Writes the macro file: 0; -11 for an existing file that may not be
  // written, -1 when it could not be written (the old file stays whole). Path
  // and name change only on success.
  int SaveAs(char const* path);
  // Reads a macro file: 0; -1 for a file that cannot be read, -2 for one that
  // is not well-formed XML (truncated, garbage), -3 for a document whose root
  // is not "DOC". On failure the macro is left as it was.
  int Load(char const* path);
  // The same from a file's bytes in memory; path and name are not touched.
  int LoadFromBuffer(void const* data, size_t size);
  // Always 0.
  int WriteXML(pugi::xml_node& element) const;
  // Replaces every stored setting; absent attributes read as 0 or false. Always 0.
  int ReadXML(pugi::xml_node const& element);

  char const* GetName() const { return m_Name.c_str(); }
  int GetPreTriggerMS() const { return m_PreMS; }
  void SetPreTriggerMS(int ms) { m_PreMS = ms; }
  unsigned long long GetTrialDurationMS() const { return m_DurationMS; }
  void SetTrialDurationMS(unsigned long long ms) { m_DurationMS = ms; }
  int GetTimeDivision() const { return m_DivisionLen; }
  void SetTimeDivision(int ms) { m_DivisionLen = ms; }

  // Millisecond settings in samples at the rate (truncated toward zero; at
  // 1000 Hz the ms value itself).
  int GetPreTriggerSmpl(unsigned int rate) const { return ToSmpl(m_PreMS, rate); }
  int GetArtRejFromSmpl(unsigned int rate) const { return ToSmpl(m_ArtFromMS, rate); }
  int GetArtRejToSmpl(unsigned int rate) const { return ToSmpl(m_ArtToMS, rate); }
  int GetBaseLineCorrFromSmpl(unsigned int rate) const { return ToSmpl(m_BaselineFromMS, rate); }
  int GetBaseLineCorrToSmpl(unsigned int rate) const { return ToSmpl(m_BaselineToMS, rate); }
  int GetCondSpotFromSmpl(unsigned int rate) const { return ToSmpl(m_CondSpot.m_FromMS, rate); }
  int GetCondSpotToSmpl(unsigned int rate) const { return ToSmpl(m_CondSpot.m_ToMS, rate); }
  // The trial length in samples, both its first and its last sample counted
  // (1000 ms at 500 Hz: 501).
  long long GetTrialDurationSmpl(unsigned int rate) const;
  // The conversion of every ms setting.
  static int ToSmpl(int ms, unsigned int rate);

  // Whether artifact rejection tests the channel of that name, or that sensor.
  bool ArtUseChn_(char const* name) const;
  bool ArtUseSensor(SensorType const* sensor) const;

  void GetLongDescrStr(std::ostream& os, char const* lineEnd, char const* itemBreak, char const* pad) const;
  // "[pre : end] - Trg: names..." and the conditions.
  void GetShortDescrStr(std::ostream& os) const;

 private:
  void CopySettings(ErpMacroType const& other);
};

// True when an average made with a can differ from one made with b, so that a
// changed macro needs averaging again rather than a redraw.
bool NeedsRecomputeForMacroChange(ErpMacroType const* a, ErpMacroType const* b);
