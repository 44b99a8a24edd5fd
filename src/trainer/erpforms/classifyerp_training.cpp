// The classification form's training and testing by hand: the data prepared
// from the form's choices, the classifiers trained and the asked symbols
// classified through the job runner, and the confusion matrices written.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vxengine/encoder.h"
#include "toolkit/jobrunner.h"
#include "toolkit/messages.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/fileinfo.h"
#include "trainer/classifierpanel.h"
#include "trainer/erpforms/classifyerp.h"
#include "trainer/erpforms/classifyerp_helpers.h"
#include "trainer/resultfiles.h"

using erpforms::DataOf;
using erpforms::kTrainAgain;
using erpforms::Q;
using erpforms::TrainOn;

namespace erpforms {

// Carries a manual run from the form's choices to decisions. PrepareData copies a Choices snapshot
// into m_DataSet, loads the flashes and averages them; TrainOn turns the averages into a matrix
// for each classifier; ClassifyOne later scores the averages of one asked symbol and SpelledSymbol
// reads a symbol from the scores. Training has to come first, since testing reuses its flashes and
// loads again only when they do not suit. m_Untrained carries failed classifiers from training to
// testing, and m_LoadResult lets PrepareFailure tell a failed load from a failed averaging.
std::string TrainOn(Vx::ClassifierBase* c, FeatureMatrix const& now,
                    std::list<SensorType const*> const& sensors, bool binary, ClassifierProgress* progress) {
  // The clock starts before the matrix is filled, so the reported time includes copying the rows.
  const auto t0 = std::chrono::steady_clock::now();
  c->SetBinaryMode(binary);
  std::vector<int> labels;
  // One line per averaged row and one column per feature over the chosen sensors. The copy below
  // stops at the shorter of row and matrix line, so a length mismatch cannot write outside.
  EasyMat<float> data(static_cast<std::size_t>(now.GetRowCount()),
                      static_cast<std::size_t>(now.GetFeatureCount(sensors)));
  std::vector<double> row;
  for (int i = 0; i < now.GetRowCount(); ++i) {
    labels.push_back(now.records[static_cast<std::size_t>(i)].label);
    now.GetRow(row, sensors, i);
    for (std::size_t k = 0; k < row.size() && k < data[i].size(); ++k)
      data[i][k] = static_cast<float>(row[k]);
  }
  // Handed to Train to fill; its last entry, if there is one, is quoted when the classifier ends
  // up unable to classify.
  std::list<std::string> names;
  const int r = c->Train(data, labels, progress, names);
  std::ostringstream elapsed;
  elapsed << "Elapsed time: " << std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (progress) progress->Report(elapsed.str());
  const std::string shape = std::to_string(data.size()) + " averaged rows of " +
                            std::to_string(data.empty() ? 0 : data[0].size()) + " features";
  // -1 counts as stopped only if a stop was really requested; otherwise it falls through to the
  // general message with its number.
  if (r == -1 && progress && progress->IsStopRequested()) return "its training was stopped";
  if (r == -10)
    // A stepwise discriminant ends so when its features leave fewer than two
    // degrees of freedom: more rows, or fewer features, make room.
    return "its training ended with -10 (too few rows for the features it took in) on " + shape +
           ": average fewer iterations (\"Iterations to use\"), train on more asked symbols or take fewer "
           "features (a larger decimation, fewer channels)";
  if (r != 0) return "its training ended with " + std::to_string(r) + " on " + shape;
  // A result of 0 is not enough: the classifier must also say that it can classify before it
  // counts as trained.
  if (!c->CanClassify())
    return "its training on " + shape + " left it unable to classify" +
           (names.empty() ? std::string() : " (" + names.back() + ")");
  return {};
}

}  // namespace erpforms

namespace {

// The symbol a speller spells from a decision's scores: at every place of
// the codewords the best of the flashes that stand at that place in some
// codeword (a row/column speller's rows at the first, its columns at the
// second), and the semantic symbol of the codeword they make. Empty when a
// place has no single best flash or the choices make no codeword.
std::string SpelledSymbol(Vx::TEncoder const& encoder, Vx::ClassifierBase* classifier,
                          std::map<std::string, double> const& scores) {
  // Example with a higher score being better: A is coded Row1, Col1 and B is Row1, Col2. Scores of
  // Row1 0.9, Col1 0.2 and Col2 0.7 choose Row1, then Col2, which together make B.
  const Vx::SymbolCodingMap coding = encoder.GetSymbolCodingMap();
  std::size_t places = 0;
  // The longest codeword sets the number of places. A shorter one still offers its flashes at the
  // places it has, but it cannot be the answer, because its length differs from that of the
  // choices.
  for (auto const& entry : coding) places = std::max(places, entry.second.size());
  std::vector<std::string> chosen;
  for (std::size_t k = 0; k < places; ++k) {
    // A set, because many codewords share a flash: Row1 listed twice would tie with itself in the
    // test below and leave no symbol.
    std::set<std::string> at;
    for (auto const& entry : coding)
      if (entry.second.size() > k && entry.second[k]) at.insert(entry.second[k]->GetText());
    Vx::ScoreList list;
    for (std::string const& name : at)
      if (auto it = scores.find(name); it != scores.end()) list.emplace_back(name, it->second);
    // Flashes without a score were passed over; a place where none was scored leaves the symbol
    // undecided.
    if (list.empty()) return {};
    classifier->SortScoresFirstBest(list);
    // Looks at the runner-up only, which is enough once the list is sorted best first. The scores
    // must be exactly equal to count as a tie.
    if (list.size() > 1 && std::next(list.begin())->second == list.front().second) return {};
    chosen.push_back(list.front().first);
  }
  for (auto const& [symbol, code] : coding) {
    if (!symbol || code.size() != chosen.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < code.size() && same; ++k) same = code[k] && code[k]->GetText() == chosen[k];
    if (same) return symbol->GetText();
  }
  return {};
}

}  // namespace

// FillDataSetParams fills a scratch set, so m_DataSet stays untouched while the form is read. The
// click handlers take this snapshot before they start a job, which keeps every preparation of a
// run on the same choices.
TFormClassifyErp::Choices TFormClassifyErp::ReadChoices() const {
  Choices c;
  GetSelectedSensors(c.sensors);
  ErpDataSetInfo params;
  FillDataSetParams(params);
  c.begin = params.TrgOffsetBeg;
  c.end = params.TrgOffsetEnd;
  c.decimation = params.Decimation;
  c.mean = params.DecimateMean;
  c.rejectMode = params.RejectMode;
  c.iterToUse = params.GetIterToUse();
  return c;
}

// Returns 0 when averages are ready, -10 without an encoder, otherwise the code of the load or of
// the averaging. With training false nothing is loaded: PrepareNow works on the flashes already
// held, for the asked symbols selected at that moment.
int TFormClassifyErp::PrepareData(bool training, Choices const& c, ClassifierProgress* progress) {
  m_DataSet.Reset();
  if (!m_Encoder) return -10;
  // All settings must be in place before Load and PrepareNow, which take their window, sensors and
  // grouping from the set.
  m_DataSet.SetSensors(c.sensors);
  m_DataSet.TrgOffsetBeg = c.begin;
  m_DataSet.TrgOffsetEnd = c.end;
  m_DataSet.Decimation = c.decimation;
  m_DataSet.DecimateMean = c.mean;
  m_DataSet.FixedFeatures = false;
  m_DataSet.RejectMode = c.rejectMode;
  m_DataSet.SetIterToUse(c.iterToUse);
  if (training) {
    // A load that fails leaves the flashes and averages of the one before
    // (another window, other symbols): nothing is prepared from them.
    m_LoadResult = m_DataSet.Load(m_Recording, m_Encoder, Scalers(), progress);
    if (m_LoadResult != 0) return m_LoadResult;
  }
  return m_DataSet.PrepareNow(progress);
}

// The order of the tests matters, because result repeats the load's code when the load failed.
// Causes found while loading come first, then those of the averaging, and last the state of the
// iteration list.
std::string TFormClassifyErp::PrepareFailure(int result) const {
  const std::string iterations = std::to_string(m_Validation.nIterToUse);
  // -10 alone does not name the cause, so the offsets are compared as well; any other -10 ends in
  // the general load message below.
  if (m_LoadResult == -10 && udEnd->value() < udBegin->value())
    return "the window ends before it begins (\"End offset\" " + std::to_string(udEnd->value()) +
           " samples, \"Begin offset\" " + std::to_string(udBegin->value()) +
           "): set the end at or after the begin.";
  if (m_LoadResult == -50)
    return "no flash of the trigger types selected lies in the asked symbols selected with its whole window "
           "inside the recording, once the training discards are left out: select other trigger types or "
           "asked symbols, fewer discard events for training, or a window (\"Begin offset\", \"End "
           "offset\") that fits.";
  // Must stay ahead of the next test: -52 from the load means no feature is left, while -52 from
  // the averaging means too little memory. After a failed load both variables hold -52.
  if (m_LoadResult == -52 || result == -11)
    return "the window and the decimation leave no feature: choose a smaller decimation or a longer window.";
  if (result == -52)
    return "the averages do not fit in memory: choose fewer channels, a shorter window or a larger "
           "decimation.";
  if (m_LoadResult != 0)
    return "the flashes could not be loaded (" + std::to_string(m_LoadResult) +
           "): check the asked symbols and trigger types selected, the window and the decimation.";
  // Fewer than two averages: no group of repetitions was whole.
  std::map<int, int> histogram;
  // Only the largest repetition count is used here, not the histogram itself. With 12 iterations
  // to use and at most 10 repetitions, the message advises 10 or fewer.
  const int most = m_DataSet.GetIterationHistogram(histogram);
  int ticked = 0;
  for (int r = 0; r < lvIterations->topLevelItemCount(); ++r)
    ticked += lvIterations->topLevelItem(r)->checkState(0) == Qt::Checked;
  if (most > 0 && m_Validation.nIterToUse > most)
    return "\"Iterations to use\" is " + iterations + ", but the asked symbols hold at most " +
           std::to_string(most) + " repetitions of their flashes (the \"Iteration\" list): choose " +
           std::to_string(most) +
           " or fewer (0 averages all there are) in \"Configure...\" of \"Validation Mode\".";
  if (ticked == 0) return "no repetition is ticked in the \"Iteration\" list: tick those to average.";
  return "no average of " + (m_Validation.nIterToUse > 0 ? iterations : std::string("all the")) +
         " repetitions (\"Iterations to use\") can be made from the repetitions ticked in the \"Iteration\" "
         "list: tick more repetitions, choose fewer to use in \"Configure...\" of \"Validation Mode\", or "
         "select more asked symbols or trigger types.";
}

// Reads the form's widgets through ReadChoices before preparing, so unlike PrepareData it depends
// on the form as it stands at the call.
int TFormClassifyErp::PrepareDataManual(bool training, ClassifierProgress* progress) {
  return PrepareData(training, ReadChoices(), progress);
}

// Prepares the data in one job and trains in a second. If the preparation fails it stops before
// the second, with the reason both in a message and in m_WhyNoTest.
void TFormClassifyErp::BitBtnManualTrainClick() {
  if (!SelectionOk()) return;
  m_DataSet.SetIterToUse(m_Validation.nIterToUse);
  GetAskedAndTriggers(true);
  CopyIterationFlags();
  // The data are prepared on this thread (they read the form's choices); the
  // training runs in the job runner with Cancel.
  toolkit::LineSink memo = [this](std::string const& line) { panel->Memo1->appendPlainText(Q(line)); };
  // The job writes its result here through a reference, so it is read only after RunJob has
  // returned.
  int prepared = 0;
  const Choices choices = ReadChoices();
  toolkit::RunJob(
      this, "Preparing data",
      [&](toolkit::JobContext& job) { return prepared = PrepareData(true, choices, job.Reporter()); }, memo);
  if (prepared != 0) {
    panel->Memo1->appendPlainText(Q("Cannot prepare the data (" + std::to_string(prepared) + ")"));
    const std::string why = PrepareFailure(prepared);
    m_WhyNoTest = "The last training's data could not be prepared, so there is nothing to test: " + why +
                  " Then click \"Perform training\" again.";
    UpdateControls();
    toolkit::ShowMessage(this, "Cannot prepare the data",
                         "The data for the training cannot be prepared (" + std::to_string(prepared) +
                             "), so nothing was trained: " + why,
                         platform::BoxIcon::Warning);
    return;
  }
  // The export comes after the preparation and before the training, so it saves the averages the
  // classifiers are about to see.
  if (CBSaveDataSet->isChecked()) ExportDataSet();
  const bool binary = CBBinaryMode->isChecked();
  // A copy of the pointers, so the loop keeps its own order and count whatever happens to the
  // panel's list.
  std::list<Vx::ClassifierBase*> classifiers = panel->m_Classifiers;
  std::vector<std::string> failed;
  // Starts empty on each training, so a classifier that failed last time is tested again once it
  // trains.
  m_Untrained.clear();
  toolkit::RunJob(
      this, "Training",
      [&](toolkit::JobContext& job) {
        FeatureMatrix const& now = m_DataSet.nowAverages;
        const std::list<SensorType const*>& sensors = m_DataSet.GetSensors();
        unsigned long done = 0;
        for (Vx::ClassifierBase* c : classifiers) {
          if (job.StopRequested()) break;
          const std::string why = TrainOn(c, now, sensors, binary, job.Reporter());
          if (!why.empty()) {
            m_Untrained.insert(c);
            failed.push_back(c->GetLongName() + ": " + why);
          }
          // Failed classifiers count as done too: with three of them the bar moves through 1, 2
          // and 3 of 3 whatever their outcome.
          job.Progress(++done, static_cast<unsigned long>(classifiers.size()));
        }
        return 0;
      },
      memo);
  // A classifier whose training failed keeps whatever its last step left: it
  // is not tested until it trains again.
  for (std::string const& f : failed) panel->Memo1->appendPlainText(Q("Training failed: " + f));
  if (!failed.empty()) {
    std::string text = "The training failed, and testing leaves these classifiers out:";
    for (std::string const& f : failed) text += "\n" + f;
    toolkit::ShowMessage(this, "Training failed", text, platform::BoxIcon::Warning);
  }
  // Set only after the preparation, which clears the flag. It stays true when single classifiers
  // failed, since m_Untrained keeps those out of the test.
  m_DataSet.Trained = true;
  UpdateControls();
}

// Tests one asked symbol at a time: each is selected alone, averaged and given to every trained
// classifier. The decisions are gathered in a local list and reach the panel only after the job
// has ended.
void TFormClassifyErp::BitBtnManualTestClick() {
  if (!SelectionOk()) return;
  panel->SetIterToUse(m_Validation.nIterToUse);
  // Clears the former results before new ones are counted, so the summary and the saved matrices
  // describe this run.
  panel->ResetClassifiersResults();
  GetAskedAndTriggers(false);
  CopyIterationFlags();
  // A reference into m_DataSet, not a copy: selecting and deselecting through it decides what
  // PrepareData averages.
  AskedTrgList& list = m_DataSet.GetAskedTrgList();
  EventList asked;
  // Taken before the list is cleared below; the copy drives the loop and restores the user's
  // selection afterwards.
  list.GetSelectedAsked(asked);
  const Choices choices = ReadChoices();
  std::list<Vx::ClassifierBase*> classifiers;
  for (Vx::ClassifierBase* c : panel->m_Classifiers)
    if (!m_Untrained.count(c)) classifiers.push_back(c);
  std::list<Vx::ClassifierResult> results;
  toolkit::LineSink memo = [this](std::string const& line) { panel->Memo1->appendPlainText(Q(line)); };
  // The flashes come from the last training's load; asked symbols chosen for
  // testing that it did not hold (another run's symbols) are loaded now, with
  // the same window, sensors and scalers.
  // The flashes are grouped into averages of "Iterations to use" when they
  // are loaded: a testing with another number than the training's (the usual
  // figure: trained on single flashes, tested on k averaged) loads them again.
  const bool regroup = m_DataSet.GetIterToUse() != choices.iterToUse;
  // A symbol that is listed but has an empty flash group counts as missing, just like one that is
  // not listed.
  const bool missing = regroup || std::any_of(asked.begin(), asked.end(), [this](XSingleEvent* a) {
                         auto it = m_DataSet.flashGroups.find(a);
                         return it == m_DataSet.flashGroups.end() || it->second.empty();
                       });
  if (missing) {
    panel->Memo1->appendPlainText(
        regroup ? Q("Loading the flashes of the asked symbols chosen for testing, " +
                    (choices.iterToUse > 0 ? std::to_string(choices.iterToUse) : std::string("all")) +
                    " iterations averaged")
                : QString("Loading the flashes of the asked symbols chosen for testing"));
    toolkit::RunJob(
        this, "Loading the test symbols",
        [&](toolkit::JobContext& job) {
          // Here true asks for a load, not for training: the classifiers keep what they learned.
          // All symbols to be tested are still selected, so one load brings them all in.
          PrepareData(true, choices, job.Reporter());
          return 0;
        },
        memo);
  }
  // From here on one symbol at a time is selected; leftovers would be averaged again on every pass
  // of the loop.
  list.DeselectAll();
  toolkit::RunJob(
      this, "Testing",
      [&](toolkit::JobContext& job) {
        unsigned long done = 0;
        for (XSingleEvent* a : asked) {
          if (job.StopRequested()) break;
          list.SetAskedSelected(a, true);
          job.Line(a->GetName());
          // A trial whose data cannot be prepared is skipped.
          if (PrepareData(false, choices, job.Reporter()) == 0)
            for (Vx::ClassifierBase* c : classifiers) ClassifyOne(m_DataSet, a, c, results);
          list.SetAskedSelected(a, false);
          job.Progress(++done, static_cast<unsigned long>(asked.size()));
        }
        return 0;
      },
      memo);
  // Restores the selection from the copy, also for symbols a stopped job never reached.
  for (XSingleEvent* a : asked) list.SetAskedSelected(a, true);
  // Every decision is counted, but the single results are kept only when memory is not to be
  // saved. UpdateResults gets the panel's own element, because the local list ends with this
  // method.
  for (Vx::ClassifierResult& result : results) {
    panel->CountResult(result);
    if (!m_Validation.bSaveMemory) {
      panel->m_Results.push_back(result);
      panel->UpdateResults(panel->m_Results.back());
    }
  }
  panel->UpdateClassifiersResults();
  SpelledSummary(classifiers);
  m_WhyNoTest = kTrainAgain;
  panel->Memo1->appendPlainText(
      Q(std::string("\"Perform testing\" is off until the next training. ") + kTrainAgain + "."));
  UpdateControls();
  // Comes after the counting above, which the matrices it writes are built from.
  SaveValidationECM();
  if (results.empty())
    toolkit::ShowMessage(
        this, "Perform testing",
        asked.empty()
            ? std::string("No asked symbol is left for testing: each one selected lost every flash of a "
                          "trigger type to the testing discards. Select other asked symbols or fewer discard "
                          "events for testing, and test again.")
            : "None of the " + std::to_string(asked.size()) +
                  " asked symbols selected for testing gave a decision: their flashes have no complete "
                  "group of the iterations ticked (\"Iterations to use\" " +
                  std::to_string(m_Validation.nIterToUse) +
                  "), or the trigger types selected do not flash in them. Choose their triggers and "
                  "iterations, then train and test again.",
        platform::BoxIcon::Warning);
}

// Has to run after the results are counted. An empty text means the panel has nothing to say for
// that classifier, and no line is written.
void TFormClassifyErp::SpelledSummary(std::list<Vx::ClassifierBase*> const& classifiers) {
  for (Vx::ClassifierBase* c : classifiers) {
    const std::string text = panel->SpelledText(c);
    if (!text.empty())
      panel->Memo1->appendPlainText(Q(c->GetShortName() + ": " + text +
                                      " decisions spelled the asked symbol (every flash of its codeword, "
                                      "a row and a column, scored best)"));
  }
}

// Makes one decision for each group of averages of the asked symbol: 24 rows in 2 groups of 12
// flashes give 2 results with 12 scores each. Returns -15 when no rows are prepared and 0
// otherwise, even if no result was added.
int TFormClassifyErp::ClassifyOne(ErpDataSetInfo const& set, XSingleEvent const* asked,
                                  Vx::ClassifierBase* classifier,
                                  std::list<Vx::ClassifierResult>& results) const {
  if (!classifier || !m_Encoder) return 0;
  FeatureMatrix const& now = set.nowAverages;
  if (now.GetRowCount() == 0) return -15;
  // A set, so each group is visited once and the decisions come in ascending group number.
  std::set<int> groups;
  for (FlashRecord const& r : now.records) groups.insert(r.group);
  std::vector<double> row;
  for (int g : groups) {
    Vx::ClassifierResult result(classifier);
    Vx::ScoreList scores;
    std::vector<int> rows;
    for (int j = 0; j < now.GetRowCount(); ++j) {
      FlashRecord const& rec = now.records[static_cast<std::size_t>(j)];
      // Both conditions are needed: a group number alone does not tell whose rows they are, so
      // those of other asked symbols are passed over.
      if (rec.group != g || rec.asked != asked) continue;
      now.GetRow(row, set.GetSensors(), j);
      NEWMAT::RowVector v(static_cast<int>(row.size()));
      // NEWMAT counts vector elements from 1, so feature 0 goes to v(1).
      for (std::size_t k = 0; k < row.size(); ++k) v(static_cast<int>(k) + 1) = row[k];
      const double score = classifier->GetScore(v);
      const std::string name = rec.trigger ? rec.trigger->GetName() : "";
      result.scores[name] = score;
      scores.emplace_back(name, score);
      rows.push_back(j);
    }
    // A group without rows of this symbol yields no result, rather than one with an empty score
    // list.
    if (scores.empty()) continue;
    classifier->SortScoresFirstBest(scores);
    // The front is the best only after the sort, which is left to the classifier because it
    // decides which scores are better.
    result.bestScore = scores.front().second;
    result.abstention = classifier->IsAbstention(scores);
    // On a tie the later flash wins.
    for (int j : rows) {
      FlashRecord const& rec = now.records[static_cast<std::size_t>(j)];
      const std::string name = rec.trigger ? rec.trigger->GetName() : "";
      // Finds the winning flash by its score. Exact comparison works here because bestScore is a
      // copy of one of the stored values, not a recomputed one.
      if (result.scores[name] == result.bestScore && m_Encoder->GetLSA())
        result.classified =
            static_cast<Vx::VxLogicalSymbol const*>(m_Encoder->GetLSA()->FindSymbol(name, true));
    }
    Vx::LogicalSequence code;
    // Looks up the codeword of the asked symbol. Its first flash becomes the expected answer, or
    // null when the symbol has no codeword.
    m_Encoder->GetEncoding(asked->GetName(), code);
    result.asked = code.empty() ? nullptr : code.front();
    // Has to follow the search for the best flash, so that an abstention replaces the symbol found
    // there.
    if (result.abstention) result.classified = m_Encoder->GetAbstentionSymbol();
    // Without a codeword there is nothing to spell, and askedSymbol and spelled keep their initial
    // values.
    if (!code.empty()) {
      result.askedSymbol = asked->GetName();
      result.spelled = SpelledSymbol(*m_Encoder, classifier, result.scores);
    }
    results.push_back(result);
  }
  return 0;
}

// Does nothing unless the option is set and a recording is there to name the files after. It then
// writes one matrix for each classifier in the panel's list.
int TFormClassifyErp::SaveValidationECM() {
  if (!m_Validation.bSaveValidationECMs || !m_Recording) return 0;
  TypeList triggers;
  GetSelectedEvT(lvTriggers, triggers);
  std::vector<std::string> labels;
  for (XEventType* t : triggers) labels.push_back(t->GetLabel());
  const std::string base = AutoResultName(m_Recording->GetMainFileName(), labels, "");
  if (base.empty()) return 0;
  for (int i = 0; i < panel->lvClassifiers->topLevelItemCount(); ++i) {
    // The item holds the classifier's address as an integer under UserRole, so the cast in DataOf
    // is right only for items that were filled that way.
    auto* c = DataOf<Vx::ClassifierBase>(panel->lvClassifiers->topLevelItem(i));
    std::ostringstream info;
    c->GetInfo(info);
    // Position and info both go into the name request, which gives two classifiers of the same
    // kind different input.
    const std::string file = MatrixFileName(base, i, info.str(), "_M.cm");
    if (!file.empty()) panel->MatrixOf(c).Write(file.c_str());
  }
  return 0;
}
