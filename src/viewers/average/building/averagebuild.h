#pragma once
// Building and recomputing averages of the open recording: one new average a
// chosen averaging macro (automatic: segmented, artifact-checked and averaged
// at once; manual: every trial starts rejected so that the user accepts
// trials by hand), averaging an average again, and its artifact rejection
// again. A progress window shows the work and offers a cancel.

#include <functional>
#include <list>
#include <memory>

#include "tracecore/averaging.h"

class EEGFileInfoType;
class EventsManager;
class GenericPlatform;
class QWidget;
class SensorType;

namespace averageviewer {

enum MacroChoice { ChoiceCancelled = 0, ChoiceAutomatic = 1, ChoiceManual = 2 };
using MacroList = std::list<std::unique_ptr<ErpMacroType>>;

// The Average Manager: fills the chosen macros and gives the choice.
using AverageManager = std::function<int(QWidget* owner, MacroList& chosen, EventsManager* events,
                                         std::list<SensorType const*> const& sensors)>;
void SetAverageManager(AverageManager manager);

// Builds one average a macro into the list (which owns them). The choice
// when every average was built (also with no macro); a manual macro without
// trials, or a cancelled artifact rejection, stops there and gives that
// negative result (averages of earlier macros stay).
int BuildAverages(GenericPlatform* platform, QWidget* owner, char const* source, ListAvg& list,
                  EEGFileInfoType* recording, int excludeMask, int choice, MacroList const& macros);

// The Average Manager on the recording's events and sensors: the choice, with
// the chosen macros.
int AskForMacros(QWidget* owner, EEGFileInfoType* recording, MacroList& chosen);

}  // namespace averageviewer

// The Average Manager, then BuildAverages: -2 when the manager was cancelled.
int CreateNewAverage(GenericPlatform* platform, QWidget* owner, char const* source, ListAvg& list,
                     EEGFileInfoType* recording, int excludeMask);
// Averages the average again over the recording: AverageTypeBase::PerformAverage's result.
int PerformAverage(GenericPlatform* platform, QWidget* owner, AverageTypeBase* average,
                   EEGFileInfoType* recording, AveragingMode::Mode mode, int excludeMask);
// Its artifact rejection again; 0 at once for a macro without whole-trial or
// amplitude rejection (modes 0 and 3).
int RejectArtifact(GenericPlatform* platform, QWidget* owner, AverageTypeBase* average,
                   EEGFileInfoType* recording);
