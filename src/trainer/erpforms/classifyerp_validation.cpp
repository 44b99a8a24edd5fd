// The classification form's automatic validation: folds drawn per trial,
// randomizations, sensor sets and sliding windows, run through the job
// runner, their figures written to the result files.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <algorithm>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/os/random.h"
#include "syscore/filepath.h"
#include "toolkit/jobrunner.h"
#include "toolkit/messages.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/fileinfo.h"
#include "tracecore/sensors.h"
#include "trainer/classifierpanel.h"
#include "trainer/erpforms/classifyerp.h"
#include "trainer/erpforms/classifyerp_helpers.h"
#include "trainer/resultfiles.h"

using erpforms::Q;
using erpforms::TrainOn;

namespace {

// Joins the names with single spaces and puts "?" for a null sensor; an empty list gives an empty
// string.
std::string SensorNames(std::list<SensorType const*> const& sensors) {
  std::string out;
  for (SensorType const* s : sensors) out += (out.empty() ? "" : " ") + (s ? s->GetName() : std::string("?"));
  return out;
}

}  // namespace

// Spreads the trials over the folds in contiguous runs by the integer division i * folds / trials.
// Ten trials in three folds give 0 0 0 0 1 1 1 2 2 2, so fold sizes differ by at most one. With
// fewer trials than folds some folds stay empty: two trials in five folds get 0 and 2. Zero or
// negative trials give an empty vector, and the loop never divides.
std::vector<int> TFormClassifyErp::FoldTemplate(int trials, int folds) {
  std::vector<int> out(static_cast<std::size_t>(std::max(0, trials)));
  // The product is formed as long long so that many trials times many folds cannot overflow an
  // int.
  for (int i = 0; i < trials; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<int>(static_cast<long long>(i) * folds / trials);
  return out;
}

// What an automatic training/testing run gathers over its windows and sensor sets.
struct TFormClassifyErp::AutoRun {
  // One sensor set's matrices for one window, kept with the name of their file because writing
  // waits until ReportAutoRun.
  struct Written {
    std::string file;
    SensorSet sensors;
    std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix> matrices;
  };
  // Fresh matrices, named for the form, for every sensor set.
  std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix> blank;
  // A copy taken at the start, so that all windows and the final report work with the same
  // settings.
  ValidationParams v;
  bool binary = false;
  std::list<Vx::ClassifierBase*> classifiers;
  std::list<SensorSet> sets;
  std::vector<Written> rows;
  std::vector<std::string> validationFiles;
  // Single decisions, gathered only while bSaveMemory is off.
  std::list<Vx::ClassifierResult> results;
  // Figures of the sensor set finished last. They start as the blank matrices, so the panel gets
  // those if no window yields data.
  std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix> last;
  std::map<Vx::ClassifierBase*, ClassifierPanel::SpellCount> lastSpelled;
  // Problems that end a whole window, such as no averages or a matrix that cannot be sized.
  std::vector<std::string> failures;
  // Folds whose training failed: named to the user, their decisions left out.
  std::vector<std::string> foldFailures;
};

// Settings and selections are fixed here once, then each window position is prepared and validated
// in turn, and nothing reaches the result files or the panel's figures until ReportAutoRun at the
// end.
void TFormClassifyErp::BtnAutoTrainTestClick() {
  if (!SelectionOk()) return;
  m_DataSet.Reset();
  if (!m_Encoder) return;
  const Choices choices = ReadChoices();
  m_DataSet.SetIterToUse(m_Validation.nIterToUse);
  CopyIterationFlags();
  GetAskedAndTriggers(true);
  // ValidateFolds skips rows whose asked symbol is not selected, so the selection must be complete
  // before the first window.
  m_DataSet.GetAskedTrgList().SelectAll();
  panel->SetIterToUse(m_Validation.nIterToUse);
  panel->ResetClassifiersResults();
  AutoRun run;
  // Copied after ResetClassifiersResults; each sensor set later starts counting from this copy.
  run.blank = panel->m_ECMs;
  run.last = run.blank;
  run.v = m_Validation;
  run.binary = CBBinaryMode->isChecked();
  run.classifiers = panel->m_Classifiers;
  GetListOfSensorsList(choices.sensors, run.v, run.sets);
  // At least one window runs, even with a step count of zero or less. Each shift is taken from the
  // original choices, not from the previous window: 0..800 with an increment of 50 and three steps
  // gives 0..800, 50..850 and 100..900.
  for (int step = 0; step < std::max(1, run.v.nSWSteps); ++step) {
    Choices shifted = choices;
    shifted.begin += step * run.v.nSWOffsetInc;
    shifted.end += step * run.v.nSWOffsetInc;
    AutoTrainTestWindow(run, shifted);
  }
  ReportAutoRun(run);
}

// One position of the sliding window: its data prepared, its files named, its folds run.
void TFormClassifyErp::AutoTrainTestWindow(AutoRun& run, Choices const& shifted) {
  ValidationParams const& v = run.v;
  std::list<SensorSet> const& sets = run.sets;
  std::vector<std::string>& failures = run.failures;
  std::vector<std::string>& validationFiles = run.validationFiles;
  toolkit::LineSink memo = [this](std::string const& line) { panel->Memo1->appendPlainText(Q(line)); };
  // Load and prepare the window, then name its files (they carry its offsets).
  int prepared = 0;
  // The folds need the averages this job leaves in the data set, so it must finish before the
  // second job starts.
  toolkit::RunJob(
      this, "Preparing data",
      [&](toolkit::JobContext& job) { return prepared = PrepareData(true, shifted, job.Reporter()); }, memo);
  // The row count decides whether the window can be used. Returning here gives up this window
  // only; the caller goes on with the next.
  if (m_DataSet.allAverages.GetRowCount() == 0) {
    failures.push_back("No averages for the window " + std::to_string(shifted.begin) + ".." +
                       std::to_string(shifted.end));
    return;
  }
  // The first sensor set supplies the name and all sets of the window share that file, so the list
  // must hold at least one set when validation is saved.
  const std::string validation =
      v.bSaveValidation ? GetAndPrepareValidationFileName(sets.front()) : std::string();
  if (v.bSaveClassification) GetAndPrepareClassificationFileName();
  // Remembered separately from the rows, because ReportAutoRun adds one line break per window, not
  // per sensor set.
  if (!validation.empty()) validationFiles.push_back(validation);
  // The text dumps go beside the validation file, or beside the recording when none is written.
  // File names are appended to this string directly, with no separator put between.
  const std::string dumps = validation.empty()
                                ? std::string(FilePath(m_Recording->GetMainFileName().c_str()).GetFolder())
                                : std::string(FilePath(validation.c_str()).GetFolder());
  lastDumpFolder = dumps;

  int outcome = 0;
  toolkit::RunJob(
      this, "Automatic Training/Testing",
      [&](toolkit::JobContext& job) { return outcome = ValidateFolds(job, run, shifted, dumps, validation); },
      memo);
  // A stop requested by the user returns 0 and is not listed as a failure. After -52, sensor sets
  // completed earlier in the window keep their stored rows.
  if (outcome == -52)
    failures.push_back("A matrix cannot be sized (-52): the validation of the window " +
                       std::to_string(shifted.begin) + ".." + std::to_string(shifted.end) + " stopped.");
}

// Every fold of every randomization and sensor set of the window prepared last: trained on the
// folds' training rows, tested on the others' asked symbols. -52 when a matrix cannot be sized.
int TFormClassifyErp::ValidateFolds(toolkit::JobContext& job, AutoRun& run, Choices const& shifted,
                                    std::string const& dumps, std::string const& validation) {
  ValidationParams const& v = run.v;
  std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix> const& blank = run.blank;
  const bool binary = run.binary;
  std::list<Vx::ClassifierBase*> const& classifiers = run.classifiers;
  std::list<SensorSet> const& sets = run.sets;
  auto& rows = run.rows;
  auto& results = run.results;
  auto& last = run.last;
  auto& lastSpelled = run.lastSpelled;
  auto& foldFailures = run.foldFailures;
  ClassifierProgress* progress = job.Reporter();
  AskedTrgList& list = m_DataSet.GetAskedTrgList();
  FeatureMatrix& all = m_DataSet.allAverages;
  // The folds are drawn per trial, so that no trial's averages are
  // both trained and tested in one fold.
  std::vector<XSingleEvent*> trials;
  // Collects each selected asked symbol once, in order of first appearance. A symbol's position
  // here is also its index into the fold numbers.
  for (FlashRecord const& r : all.records)
    if (r.asked && list.IsAskedSelected(r.asked) &&
        std::find(trials.begin(), trials.end(), r.asked) == trials.end())
      trials.push_back(r.asked);
  std::vector<int> folds = FoldTemplate(static_cast<int>(trials.size()), v.nFolds);
  progress->Report("Splitting the " + std::to_string(trials.size()) +
                   " asked symbols of the asked types selected into " + std::to_string(v.nFolds) +
                   " folds; asked symbols of other types take no part");
  // Gives all rows of a trial the trial's fold number, and -1 to rows whose symbol takes no part.
  // With trials A, B, C, D and two folds the template is 0 0 1 1, so every row of A and B lands in
  // fold 0. The captures are references, so a call after a shuffle sees the new order.
  auto assign = [&all, &trials, &folds]() {
    for (FlashRecord& r : all.records) {
      auto it = std::find(trials.begin(), trials.end(), r.asked);
      r.fold = it == trials.end() ? -1 : folds[static_cast<std::size_t>(it - trials.begin())];
    }
  };
  if (!v.bRnd) assign();
  // Every run draws the same shuffles.
  platform::Random random(1);
  // With randomization on, nIter of zero or less means no folds run at all; without it there is
  // exactly one pass over the fixed split.
  const int randomizations = v.bRnd ? std::max(0, v.nIter) : 1;
  unsigned long done = 0;
  // Progress counts folds: two sensor sets, three randomizations and five folds make 30 steps.
  const unsigned long total = static_cast<unsigned long>(sets.size()) *
                              static_cast<unsigned long>(std::max(1, randomizations * std::max(0, v.nFolds)));
  // Every set counts from blank matrices, but the generator and the fold order carry on from the
  // set before, so randomized sets do not start from the same split.
  for (SensorSet const& S : sets) {
    std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix> matrices = blank;
    std::map<Vx::ClassifierBase*, ClassifierPanel::SpellCount> spelled;
    for (int rnd = 0; rnd < randomizations && !job.StopRequested(); ++rnd) {
      if (v.bRnd) {
        // Swaps each position with one at or before it. The fold numbers are shuffled, not the
        // trials, so the sizes given by the template hold: ten trials in three folds remain 4, 3
        // and 3.
        for (std::size_t p = 1; p < folds.size(); ++p)
          std::swap(folds[p], folds[static_cast<std::size_t>(random.Below(static_cast<int>(p) + 1))]);
        assign();
      }
      for (int f = 0; f < v.nFolds && !job.StopRequested(); ++f) {
        std::vector<int> train, test;
        // Mode 0 trains on fold f and tests on all the others; any other mode trains on the others
        // and tests on fold f. With five folds of ten rows, mode 0 trains on 10 and tests on 40,
        // the other way trains on 40 and tests on 10.
        for (int i = 0; i < all.GetRowCount(); ++i) {
          FlashRecord const& r = all.records[static_cast<std::size_t>(i)];
          if (!list.IsAskedSelected(r.asked)) continue;
          ((r.fold == f) == (v.m_enAutoMode == 0) ? train : test).push_back(i);
        }
        // Comes before takeRows, since AllocateNow is passed only a row count while the copying
        // needs a block for each sensor of S.
        m_DataSet.SetSensors(S);
        FeatureMatrix& now = m_DataSet.nowAverages;
        // The rows `rows` of every average, in that order, become the data set's NOW averages.
        auto takeRows = [&](std::vector<int> const& rows) {
          // A nonzero answer means the matrix could not be sized; takeRows then returns false and
          // the whole window ends with -52.
          if (m_DataSet.AllocateNow(static_cast<int>(rows.size()))) return false;
          for (std::size_t n = 0; n < rows.size(); ++n) {
            // Sensors without a block in the full averages are skipped. For the others the NOW
            // block must be at least as wide as the source, since src->cols values are copied.
            for (SensorType const* s : S)
              if (FeatureBlock const* src = all.Block(s))
                std::copy(src->Row(rows[n]), src->Row(rows[n]) + src->cols, now.Block(s)->Row(static_cast<int>(n)));
            // The record travels with its row, so the asked symbol can be read back from the NOW
            // averages when the tested symbols are gathered.
            now.records[n] = all.records[static_cast<std::size_t>(rows[n])];
          }
          return true;
        };
        if (!takeRows(train)) return -52;
        progress->Report("Preparing data...");
        progress->Report("Selected " + std::to_string(train.size()) + " averages (" +
                         std::to_string(all.GetFeatureCount(S)) + " features) for NOW");
        // Fresh for each fold: a classifier that fails here is left out of this fold's test but is
        // trained again in the next.
        std::set<Vx::ClassifierBase*> untrained;
        for (Vx::ClassifierBase* c : classifiers) {
          m_DataSet.WriteText(dumps + "m_FSAllDecAvg_Train.txt", all, true, true);
          m_DataSet.WriteText(dumps + "m_FSNowDecAvg_Train.txt", now, true, true);
          // An empty string means success; otherwise it is the reason, which goes into the failure
          // text.
          const std::string why = TrainOn(c, now, S, binary, progress);
          if (why.empty()) continue;
          untrained.insert(c);
          // Numbers are shown from 1, and the randomization and sensor set are named only when
          // there is more than one.
          std::string where = "Fold " + std::to_string(f + 1) + " of " + std::to_string(v.nFolds);
          if (randomizations > 1) where += ", randomization " + std::to_string(rnd + 1);
          if (sets.size() > 1) where += ", sensor set " + SensorNames(S);
          foldFailures.push_back(where + ": " + c->GetLongName() + ": " + why);
          progress->Report("Training failed: " + foldFailures.back());
        }
        m_DataSet.Trained = true;
        // Overwrites the training rows in the NOW averages, so all classifiers must have been
        // trained by this point.
        if (!takeRows(test)) return -52;
        // Each tested symbol once, however many rows it has. The set orders pointers by address,
        // so symbols are not necessarily visited in trial order.
        std::set<XSingleEvent*> tested;
        for (std::size_t t = 0; t < test.size(); ++t) tested.insert(now.records[t].asked);
        // The selection is saved because testing selects one symbol at a time. It must be restored
        // after the loop, or the next fold's split would find no selected rows.
        EventList selected;
        list.GetSelectedAsked(selected);
        list.DeselectAll();
        m_DataSet.WriteText(dumps + "m_FSAllDecAvg_Test.txt", all, true, true);
        m_DataSet.WriteText(dumps + "m_FSNowDecAvg_Test.txt", now, true, true);
        // Only this symbol is selected while its data are prepared and classified. No stop is
        // checked inside this loop, so a stop request takes effect after the fold.
        for (XSingleEvent* a : tested) {
          list.SetAskedSelected(a, true);
          progress->Report(a->GetName());
          Choices c2 = shifted;
          c2.sensors = S;
          m_DataSet.SetSensors(S);
          m_DataSet.TrgOffsetBeg = c2.begin;
          m_DataSet.TrgOffsetEnd = c2.end;
          // A nonzero result skips the symbol, which then adds nothing to the matrices or the
          // spell counts.
          if (m_DataSet.PrepareNow(progress) == 0)
            for (Vx::ClassifierBase* c : classifiers) {
              // A fold without a classifier gives no figures.
              if (untrained.count(c)) continue;
              std::list<Vx::ClassifierResult> one;
              ClassifyOne(m_DataSet, a, c, one);
              for (Vx::ClassifierResult const& r : one) {
                // Each decision is counted under its asked and classified symbols; the decision
                // itself is kept only if memory need not be saved.
                matrices[r.classifier].TableInc(r.asked, r.classified);
                spelled[r.classifier].Add(r);
                if (!v.bSaveMemory) results.push_back(r);
              }
            }
          list.SetAskedSelected(a, false);
        }
        for (XSingleEvent* a : selected) list.SetAskedSelected(a, true);
        job.Progress(++done, total);
      }
    }
    // Reached after a stop as well, so the decisions counted up to then are stored.
    if (!validation.empty()) rows.push_back({validation, S, matrices});
    last = matrices;
    lastSpelled = spelled;
  }
  return 0;
}

// The run's figures into the lists and result files, and its failures said.
void TFormClassifyErp::ReportAutoRun(AutoRun& run) {
  ValidationParams const& v = run.v;
  std::list<Vx::ClassifierBase*> const& classifiers = run.classifiers;
  auto& rows = run.rows;
  auto& results = run.results;
  auto& foldFailures = run.foldFailures;
  ResultFileReport report(this);
  ValidationContext context;
  context.encoder = m_Encoder;
  context.control = &panel->m_ControlInterface;
  context.erpForm = true;
  context.nIterToUse = v.nIterToUse;
  // Rows are written in the order they were gathered: window by window, and by sensor set within a
  // window.
  for (AutoRun::Written& w : rows)
    WriteValidationResults(w.file, classifiers, w.sensors, w.matrices, context, report);
  for (std::string const& file : run.validationFiles)
    if (!AppendToFile(file, "\n")) report.Failed(file);
  panel->m_ECMs = run.last;
  panel->m_Spelled = run.lastSpelled;
  // The result is stored first, and UpdateResults gets the stored element rather than the run's
  // copy.
  for (Vx::ClassifierResult& r : results) {
    panel->m_Results.push_back(r);
    panel->UpdateResults(panel->m_Results.back());
  }
  panel->UpdateClassifiersResults();
  SpelledSummary(classifiers);
  UpdateControls();
  if (!foldFailures.empty()) {
    std::string text = "The training failed in " + std::to_string(foldFailures.size()) +
                       (foldFailures.size() == 1 ? " fold" : " folds") +
                       "; the figures leave out the decisions of a fold without a classifier:";
    // Keeps the message box short: with eleven entries, eight are listed and the text ends with
    // "... and 3 more".
    const std::size_t shown = std::min<std::size_t>(foldFailures.size(), 8);
    for (std::size_t i = 0; i < shown; ++i) text += "\n" + foldFailures[i];
    if (foldFailures.size() > shown)
      text += "\n... and " + std::to_string(foldFailures.size() - shown) + " more (see the memo)";
    toolkit::ShowMessage(this, "Automatic Training/Testing", text, platform::BoxIcon::Warning);
  }
  // Unlike the fold failures, which were reported to the job's progress as they happened, these
  // reach the memo only here, and each gets its own message box.
  for (std::string const& f : run.failures) {
    panel->Memo1->appendPlainText(Q(f));
    toolkit::ShowMessage(this, "Automatic Training/Testing", f, platform::BoxIcon::Warning);
  }
}
