#pragma once
// Writing the sensors of two recordings made at the same time side by side
// into one native recording: recording 1's chosen sensors, then recording
// 2's, sample by sample, aligned at their first samples or at one chosen spot
// event in each.
#include <list>
#include <string>
#include <vector>

#include "tools/concatenator/concatenation.h"

class FileInfo;
class SensorType;
class XSingleEvent;

namespace joiner {

class NativeOutput;

// The output names of the merged sensors: a name already used by an earlier
// sensor gets "_2" (every later repeat too).
std::vector<std::string> MergedNames(std::vector<std::string> const& names);

// The questions to confirm before a merge (different lengths, pause lists,
// subjects), in that order.
std::vector<std::string> MergeQuestions(FileInfo* first, FileInfo* second);

enum class Alignment { FileBegin, SyncEvent };

struct MergeRequest {
  FileInfo* first = nullptr;
  FileInfo* second = nullptr;
  // The sensors of each recording to merge (empty: all its physical signals).
  std::list<SensorType const*> sensors1, sensors2;
  Alignment alignment = Alignment::FileBegin;
  XSingleEvent const* event1 = nullptr;
  XSingleEvent const* event2 = nullptr;
  std::string output;
};

// Where each recording starts and how many samples the output holds.
struct MergePlan {
  long long start1 = 0, start2 = 0;
  unsigned long long total = 0;
};
// The plan of the request (File Begin: recording 1's length; Sync Event: both
// events on one output sample, as long as both recordings last).
MergePlan PlanMerge(MergeRequest const& request);

// Checks the request, then writes the output; any failure discards it. In
// File Begin mode recording 2's sensors hold 0 past its end. In Sync Event
// mode the events of recording 1 that begin before its cut start are left
// out, and the report's text says how many.
JoinReport MergeRecordings(MergeRequest const& request, NativeOutput& output, JoinProgress const& progress);

}  // namespace joiner
