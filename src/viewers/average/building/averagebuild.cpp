#include "viewers/average/building/averagebuild.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <string>

#include "formats/qex/qexaverage.h"
#include "syscore/platformobject.h"
#include "syscore/progress.h"
#include "syscore/window.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/average/building/formmacro.h"

namespace {

averageviewer::AverageManager& ManagerHook() {
  static averageviewer::AverageManager hook;
  return hook;
}

// The hourglass and the progress window of one piece of work.
class Busy {
 public:
  Busy(GenericPlatform* platform, QWidget* owner, char const* caption) : m_window(owner) {
    if (qApp) {
      QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
      m_cursor = true;
    }
    if (platform) m_progress.reset(platform->CreateProgress(&m_window, false, caption));
  }
  ~Busy() {
    m_progress.reset();
    if (m_cursor) QApplication::restoreOverrideCursor();
  }
  GenericProgress* Progress() const { return m_progress.get(); }

 private:
  MSWindow m_window;
  std::unique_ptr<GenericProgress> m_progress;
  bool m_cursor = false;
};

}  // namespace

namespace averageviewer {

void SetAverageManager(AverageManager manager) { ManagerHook() = std::move(manager); }

int BuildAverages(GenericPlatform* platform, QWidget* owner, char const* source, ListAvg& list,
                  EEGFileInfoType* recording, int excludeMask, int choice, MacroList const& macros) {
  EEGTraceInfoType* trace = recording ? recording->GetTIT() : nullptr;
  if (!trace) return -1;
  std::list<SensorType const*> sensors;
  trace->GetSensorsList(sensors, Sensor::Physical);
  Busy busy(platform, owner, "Averaging...");
  for (auto const& macro : macros) {
    if (choice == ChoiceAutomatic) {
      list.push_back(
          new QexAverageType(*macro, recording, AveragingMode::AllTrials, excludeMask, busy.Progress()),
          nullptr);
      continue;
    }
    XTimeInterval span = trace->GetRecTimeInterval();
    auto avg = std::make_unique<QexAverageType>(*macro, sensors, static_cast<int>(trace->GetMemDataSR()),
                                                source, &span);
    avg->Setup(span);
    const int prepared = avg->Prepare(trace->GetMtg(), recording);
    const int rejected = avg->ArtifactReject(recording, busy.Progress());
    avg->SetAllTrialsFlag(4, true);
    avg->PerformAverage(recording, AveragingMode::AllTrials, excludeMask, busy.Progress());
    if ((prepared | rejected) < 0) return prepared | rejected;
    avg->ArtifactReject(recording, busy.Progress());
    avg->SetCurrTrial(0);
    list.push_back(avg.release(), nullptr);
  }
  if (owner) owner->setFocus();
  return choice;
}

int AskForMacros(QWidget* owner, EEGFileInfoType* recording, MacroList& chosen) {
  if (!recording || !recording->GetTIT()) return ChoiceCancelled;
  std::list<SensorType const*> sensors;
  recording->GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  return ManagerHook() ? ManagerHook()(owner, chosen, recording->GetEvMgr(), sensors)
                       : RunAverageManager(owner, chosen, recording->GetEvMgr(), sensors);
}

}  // namespace averageviewer

int CreateNewAverage(GenericPlatform* platform, QWidget* owner, char const* source, ListAvg& list,
                     EEGFileInfoType* recording, int excludeMask) {
  if (!recording || !recording->GetTIT()) return -1;
  averageviewer::MacroList chosen;
  const int choice = averageviewer::AskForMacros(owner, recording, chosen);
  if (choice == averageviewer::ChoiceCancelled) return -2;
  return averageviewer::BuildAverages(platform, owner, source, list, recording, excludeMask, choice, chosen);
}

int PerformAverage(GenericPlatform* platform, QWidget* owner, AverageTypeBase* average,
                   EEGFileInfoType* recording, AveragingMode::Mode mode, int excludeMask) {
  if (!average) return -1;
  const std::string caption = std::string("Averaging ") + average->GetName() + "...";
  Busy busy(platform, owner, caption.c_str());
  return average->PerformAverage(recording, mode, excludeMask, busy.Progress());
}

int RejectArtifact(GenericPlatform* platform, QWidget* owner, AverageTypeBase* average,
                   EEGFileInfoType* recording) {
  if (!average || !average->GetMacro()) return 0;
  const int mode = average->GetMacro()->m_ArtRejectMode;
  if (mode == 0 || mode == 3) return 0;
  Busy busy(platform, owner, "Artifact Rejection...");
  return average->ArtifactReject(recording, busy.Progress());
}
