#pragma once
// An averaged evoked response built from a recording: a private copy of the
// averaging macro it was built with, its trials, and for every sensor of the
// recording and every channel of its montage one buffer of running
// accumulators, one per sample of the trial window, from which the mean and
// standard deviation of every sample are read.
//
// The segmentation into trials (segmentation.cpp), the averaging run with
// artifact rejection (averagingrun.cpp), the text export (avgexport.cpp) and
// the evaluation of the macro's measures (measureeval.cpp) are members of the
// class and live in files of their own.
//
// Channel accumulators. The variance of a channel (active minus reference
// sensor) cannot be told from the two sensors' accumulators, which lack the
// cross products. An averaging run therefore accumulates the per-trial
// channel values of the recording's montage itself, and Mount uses them for
// every channel whose pair of sensors was accumulated. A channel without such
// values (an average read from a file, which stores only the sensors, or a
// montage chosen after the run) gets the exact mean difference with the
// variance of two independent sensors, the sum of the two variances; a
// reference that is flat (all sums zero) or empty gives the active sensor's
// accumulator unchanged, which is exact.

#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tracecore/averaging/avgexport.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/recording/intervals.h"
#include "tracecore/recording/montage.h"
#include "tracecore/statistics/meanvar.h"

class ChnType;
class EEGFileInfoType;
class GenericPlatform;
class GenericProgress;
class SensorType;
class XSingleEvent;

// One accumulator a sample of the trial window.
class AvgBuffer {
 public:
  AvgBuffer() = default;
  explicit AvgBuffer(size_t n) : m_values(n) {}

  // n elements, every one of them (the old ones too) reset to zero.
  void resize(size_t n);
  void SetZero();
  size_t size() const { return m_values.size(); }
  bool empty() const { return m_values.empty(); }

  MeanAndVar& operator[](size_t i) { return m_values[i]; }
  MeanAndVar const& operator[](size_t i) const { return m_values[i]; }
  std::vector<MeanAndVar>::iterator begin() { return m_values.begin(); }
  std::vector<MeanAndVar>::iterator end() { return m_values.end(); }
  std::vector<MeanAndVar>::const_iterator begin() const { return m_values.begin(); }
  std::vector<MeanAndVar>::const_iterator end() const { return m_values.end(); }

 private:
  std::vector<MeanAndVar> m_values;
};

// What the spot conditioning in accept mode found: the candidates turned
// down, and one response delay (samples at the average's rate) a trial, in
// the order of the trial list.
struct ConditioningPerformance {
  int m_Omissions = 0;
  std::vector<int> m_Delays;
};

namespace AveragingMode {
enum Mode : int {
  SingleTrials = 0,  // single trials
  AllTrials = 1,     // the average of every accepted trial
  RandomSubset = 2,  // the average of a random subset of the trials
};
}  // namespace AveragingMode

namespace tracecore {
// The difference of two accumulators, active minus reference: a copy of the
// active one when the reference is empty; empty when the counts differ; else
// the mean difference, with the sum of both variances (exact when the
// reference is flat, the independent-sensors value otherwise).
MeanAndVar DifferenceOf(MeanAndVar const& active, MeanAndVar const& reference);

// Discard bits of a trial.
constexpr int kDiscardRandom = 1;    // left out of a random subset
constexpr int kDiscardArtifact = 2;  // artifact rejection
constexpr int kDiscardUser = 4;      // rejected by hand
}  // namespace tracecore

class AverageTypeBase {
 public:
  using SensorBuffers = std::map<SensorType const*, AvgBuffer>;
  using ChnBuffers = std::map<ChnType const*, AvgBuffer>;
  using SensorPair = std::pair<SensorType const*, SensorType const*>;
  using PairBuffers = std::map<SensorPair, AvgBuffer>;
  using TrialList = std::vector<std::unique_ptr<TrialInfo>>;

  // Builds and averages at once: segmentation, artifact rejection, averaging.
  AverageTypeBase(ErpMacroType const& macro, EEGFileInfoType* recording, AveragingMode::Mode mode,
                  int excludeMask, GenericProgress* progress);
  // An empty average for a loader to fill (modified flag set).
  AverageTypeBase(ErpMacroType const& macro, std::list<SensorType const*> const& sensors, int rate,
                  char const* sourceFileName, XTimeInterval* recordingInterval);
  AverageTypeBase(ErpMacroType const& macro, XTimeInterval* recordingInterval);
  AverageTypeBase();
  AverageTypeBase(AverageTypeBase const&) = delete;
  AverageTypeBase& operator=(AverageTypeBase const&) = delete;
  virtual ~AverageTypeBase();

  // Mode 1, mask 7, the counters 0, no recording interval.
  void Init();

  // --- file hooks of the format that stores averages ---
  // The base keeps the file name and returns -10 (not supported).
  virtual int Load(char const* path);
  virtual int SaveAs(char const* path, GenericPlatform* platform);
  virtual char const* GetFileName() const { return m_fileName.c_str(); }

  // --- trials ---
  // The trial list's size; for an average without trials, the stored count.
  virtual size_t GetNumTrials() const;
  bool HasSingleTrials() const { return !m_trials.empty(); }
  bool CanRecompute() const { return !m_trials.empty(); }
  // The trials whose discard bits all lie inside the mask (0: the accepted
  // ones, 7: all); for an average without trials, the stored count.
  virtual size_t GetNumAccepted(int mask);
  TrialInfo* AddTrial(XTime const* trigger, XEventType const* type);
  TrialInfo* AddTrial(XSingleEvent const* event);
  // The trials whose discard bits do not meet the mask, in list order.
  std::list<TrialInfo*> SelectTrialList(int mask) const;
  // By the begins of the trial intervals, equal times keeping their order;
  // the response delays move with their trials.
  void sort();
  void SetAllTrialsFlag(int bits, bool on);
  void ClearTrialsList();
  // Deletes the sensors of the list: for averages whose loader made them.
  void ClearSensorsList();
  TrialList const& GetTrialList() const { return m_trials; }

  // Positions: the trial at the position, or null when there is none.
  TrialInfo* GetTrial(size_t n) const;
  TrialInfo* SetCurrTrial(size_t n);
  TrialInfo* GetCurrTrial() const;
  TrialInfo* PrevTrial();
  TrialInfo* NextTrial();
  int GetCurrTrialIndex() const { return static_cast<int>(m_currTrial); }
  // The label of the current trial's type: 0, or -11 without trial, type or label.
  int GetCurrTrialEventString(std::string& out) const;
  // -10 with one trial or none; else 0 (also for a trial not in the list).
  int RemoveTrial(TrialInfo* trial);
  int RemoveCurrTrial();
  // Whether the n-th trial takes part under the macro's trial range.
  virtual bool UseTrial(int n);

  // --- recording interval ---
  virtual int Setup(XTimeInterval const& interval);
  virtual void SetRecordingTime(XTimeInterval const& interval);
  XTimeInterval const* GetRecordingTime() const { return m_recInterval.get(); }

  // --- event types named by the macro's condition lists ---
  std::list<XEventType*> GetCondSpotList(std::list<XEventType*> const& types) const;
  std::list<XEventType*> GetCondStateList(std::list<XEventType*> const& types) const;
  std::list<XEventType*> GetArtRejStateList(std::list<XEventType*> const& types) const;
  // The types, in their order, whose label is exactly one of the names.
  static std::list<XEventType*> GetEventListFromStringSet(tracecore::NameSet const& names,
                                                          std::list<XEventType*> const& types);

  // --- response delays of the spot conditioning in accept mode ---
  virtual int GetCurrTrialResponseDelayMS() const;
  virtual std::string GetCurrTrialResponseString(bool currentTrial) const;
  virtual std::map<int, double> GetAllResponseDelay() const;
  ConditioningPerformance const& GetConditioningPerformance() const { return m_perf; }
  // Of the triggers the last segmentation found in the recording, those left
  // out because their windows reach past the recording or into a pause; 0 for
  // an average not segmented here.
  long long GetNumLeftOut() const { return m_leftOut; }
  long long GetNumCandidates() const { return m_candidates; }

  // --- segmentation and averaging ---
  // Fills the trial list from the recording's triggers: 0, or -4 without trials.
  virtual int Prepare(MontageType const* montage, EEGFileInfoType* recording);
  // Marks trials whose signal leaves the amplitude limits: 0, or -10000 - i
  // when the user cancelled before trial i.
  int ArtifactReject(EEGFileInfoType* recording, GenericProgress* progress);
  // Accumulates the accepted trials: the trials gone through, or -10000 - i
  // when the user cancelled before trial i.
  int PerformAverage(EEGFileInfoType* recording, AveragingMode::Mode mode, int mask,
                     GenericProgress* progress);
  // The random subset of averaging mode 2 (discard bit 1). 0.
  int GenerateRangeList(int mask);
  // Trials whose samples could not be loaded in the last run and were left out.
  int GetLoadFailures() const { return m_loadFailures; }
  // Loads one trial together with its baseline window in a single load, so
  // that the processors (the mean remover among them) treat both alike and
  // the baseline correction takes away whatever offset they left. The memory
  // position of the trial's first sample, or -1 when the samples cannot be
  // read; `offsets` receives one baseline mean a sensor (0 without baseline
  // correction).
  long long LoadTrialSamples(EEGFileInfoType* recording, TrialInfo const& trial,
                             std::vector<SensorType const*> const& sensors,
                             std::vector<double>& offsets) const;

  // --- buffers and montage ---
  // Derives the channel buffers of the montage (the average keeps a copy and
  // the channel keys point into that copy). 0.
  virtual int Mount(MontageType const& montage);
  MontageType const& GetMontage() const { return m_montage; }
  SensorBuffers& GetSensorBuffers() { return m_sensorBuffers; }
  SensorBuffers const& GetSensorBuffers() const { return m_sensorBuffers; }
  ChnBuffers& GetChnBuffers() { return m_chnBuffers; }
  ChnBuffers const& GetChnBuffers() const { return m_chnBuffers; }
  // The per-trial channel accumulators of the last run, by (active, reference) sensor.
  PairBuffers const& GetPairBuffers() const { return m_pairBuffers; }
  PairBuffers& GetPairBuffers() { return m_pairBuffers; }
  // The buffers as a user reads them: the sensors in the recording's order
  // (the average's sensor list; any other after them by name), the channels
  // in the montage's order (any other after them by label). The maps above
  // are ordered by address, which changes from run to run.
  std::vector<std::pair<SensorType const*, AvgBuffer const*>> SensorBuffersInOrder() const;
  std::vector<std::pair<ChnType const*, AvgBuffer const*>> ChnBuffersInOrder() const;
  // Null when the sensor or channel has no buffer.
  AvgBuffer const* GetBuffer(SensorType const* sensor) const;
  AvgBuffer const* GetBuffer(ChnType const* channel) const;
  // The buffer of a channel of another copy of the montage (a viewer's):
  // the channel itself, else the mounted channel equal to it, else the one
  // with its label and sensors, else the one with its sensors; null when none.
  AvgBuffer const* FindChnBuffer(ChnType const* channel) const;
  std::list<SensorType const*>& GetSensorsList() { return m_sensors; }
  std::list<SensorType const*> const& GetSensorsList() const { return m_sensors; }

  // Evaluates the measures of the macro against this average; their number.
  int ComputeMeasures();

  // Appends the text export to the stream: 0.
  virtual int Export(std::ostringstream& out, ErpExportMode const& mode);

  // --- accessors ---
  void SetName(char const* name);
  char const* GetName() const { return m_name.c_str(); }
  char const* GetSourceFileName() const { return m_sourceFileName.c_str(); }
  void SetSourceFileName(char const* name);
  unsigned int GetSR() const { return m_sr; }
  void SetSR(unsigned int rate) { m_sr = rate; }
  AveragingMode::Mode GetAvgMode() const { return m_avgMode; }
  bool SetAvgMode(AveragingMode::Mode mode);
  int GetAvgExcludeMask() const { return m_excludeMask; }
  void SetAvgExcludeMask(int mask) { m_excludeMask = mask; }
  unsigned int GetPerformedCount() const { return m_performed; }
  void SetModified() { m_modified = true; }
  void ClearModified() { m_modified = false; }
  // The flag set and at least one sensor buffer.
  bool GetModified() const { return m_modified && !m_sensorBuffers.empty(); }
  virtual bool CanCreate(EEGFileInfoType* recording, ErpMacroType* macro) const;
  // The stored counts of an average without trials (read from its file).
  void SetStoredCounts(int trials, long long accepted);
  ErpMacroType* GetMacro() { return m_macro.get(); }
  ErpMacroType const* GetMacro() const { return m_macro.get(); }
  // Replaces the macro copy with a clone of the given macro.
  void SetMacro(ErpMacroType const& macro);

  // Times from the macro, converted at the average's rate.
  int GetPreTriggerMS() const;
  unsigned long long GetTrialDurationMS() const;
  int GetPreTriggerSmpl() const;
  int GetArtRejFromSmpl() const;
  int GetArtRejToSmpl() const;
  int GetBaseLineCorrFromSmpl() const;
  int GetBaseLineCorrToSmpl() const;
  // The window's length in samples, both its first and its last sample counted.
  long long GetTrialDurationSmpl() const;
  // The time in ms of the window's sample i from the trigger: the first sample
  // at the pre-trigger time, the last at its end, the duration spread evenly
  // over the steps between them. A window of one sample has no step.
  double GetSampleTimeMS(long long i) const;

 protected:
  AveragingMode::Mode m_avgMode = AveragingMode::AllTrials;
  int m_excludeMask = 7;
  unsigned int m_performed = 0;
  MontageType m_montage;
  int m_trialCount = 0;
  SensorBuffers m_sensorBuffers;
  ChnBuffers m_chnBuffers;
  std::list<SensorType const*> m_sensors;  // the recording's, not owned
  unsigned int m_sr = 0;
  ConditioningPerformance m_perf;
  std::unique_ptr<ErpMacroType> m_macro;
  std::string m_name;
  std::string m_fileName;
  std::string m_sourceFileName;
  long long m_accepted = 0;
  TrialList m_trials;
  size_t m_currTrial = 0;
  std::unique_ptr<XTimeInterval> m_recInterval;
  bool m_modified = false;
  PairBuffers m_pairBuffers;
  int m_loadFailures = 0;
  long long m_leftOut = 0;
  long long m_candidates = 0;

 private:
  // The name fields keep at most this many characters.
  static constexpr size_t kNameMax = 127;
  static constexpr size_t kFileNameMax = 259;
  static std::string Cut(char const* text, size_t max);
  // The load of LoadTrialSamples: the range it loads and the baseline
  // window, in samples from the trial's first (ends excluded).
  struct TrialLoad {
    long long n = 0, from = 0, to = 0, lo = 0, hi = 0;
    bool baseline = false;
  };
  // False when the trial cannot be loaded (no recording, no begin).
  bool PlanTrialLoad(EEGFileInfoType* recording, TrialInfo const& trial, TrialLoad& plan) const;
  // The load itself: 0, or -1 when the samples cannot be read.
  int LoadPlanned(EEGFileInfoType* recording, TrialInfo const& trial, TrialLoad const& plan) const;
  // After the load: as LoadTrialSamples.
  long long TakeOffsets(EEGFileInfoType* recording, TrialInfo const& trial, TrialLoad const& plan,
                        std::vector<SensorType const*> const& sensors, std::vector<double>& offsets) const;
  // PerformAverage; with `judge`, each trial is judged for artifacts too, as
  // ArtifactReject judges it, from the same load as its sum when the two
  // windows are one.
  int Run(EEGFileInfoType* recording, AveragingMode::Mode mode, int mask, GenericProgress* progress,
          bool judge);
  // The steps of Run, sharing the state of one run.
  struct RunState;
  // The sensors' and channels' buffers, each of the run's length.
  void PrepareBuffers(EEGFileInfoType* recording, RunState& run);
  // The artifact states, the judged sensors and the limits of the macro.
  void PrepareJudgment(EEGFileInfoType* recording, RunState& run);
  // Judges the trial for artifacts; 0 when its sum's load is done with it,
  // -1 when that load failed, 1 when the sum needs a load of its own.
  int JudgeTrial(EEGFileInfoType* recording, TrialInfo& trial, RunState& run, TrialLoad& plan);
  // Adds the loaded trial, its samples at memory positions `first` on.
  void AddTrial(EEGFileInfoType* recording, long long first, RunState& run);
  // The channel's buffer derived from its sensors.
  void MountChannel(ChnType const& channel, AvgBuffer& buffer) const;
};
