/*
 * Takes the shuffle search form from its input files to its results, and checks the histogram bins
 * and the sorting of the results table directly. The form tests keep one order: Folder writes the
 * alphabets and matrices, FormActivate lists the matrices, then the alphabets, a matrix and the
 * undo symbol are chosen before the search starts. A search that finds a coding ends in a modal
 * view and one that finds none in a message box, so a CloseCodingView or a Boxes has to exist
 * before the start. Boxes replaces the sink for message boxes and puts the previous one back when
 * it goes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "formkit/speller/codingform.h"
#include "platform/os/msgsink.h"
#include "platform/vxengine/controlinterface.h"
#include "speller/encoder_fixture.h"
#include "spellerkit/searchresults.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tools/shufflesearch/shufflesearchform.h"

namespace {

// Records each message box and answers it with its default, so no test waits for a user.
// whileShown runs before the answer is returned, and so sees the form just as it stands behind the
// box.
struct Boxes {
  std::vector<std::pair<std::string, std::string>> shown;  // caption, text
  // Looks at the form while the box is up.
  std::function<void()> whileShown;
  platform::BoxSink previous;
  Boxes() {
    // The sink holds this object's address, so the object must stay where it is until the
    // destructor has put the previous sink back.
    previous = platform::SetBoxSink([this](const platform::BoxRequest& r) {
      if (whileShown) whileShown();
      shown.emplace_back(r.caption, r.text);
      return r.defaultAnswer;
    });
  }
  ~Boxes() { platform::SetBoxSink(previous); }
};

// Closes the encoder view that the search shows at its end, and says whether it came.
struct CloseCodingView {
  bool seen = false;
  QTimer timer;
  CloseCodingView() {
    // How long the search takes is not known, so the timer looks every 20 ms. It also fires inside
    // the modal view's own event loop, where reject() lets the blocked call return. Other modal
    // widgets fail the cast and are left alone.
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (auto* d = dynamic_cast<TFormCoding*>(QApplication::activeModalWidget())) {
        seen = true;
        d->reject();
      }
    });
    timer.start();
  }
};

// Semantic a .. e, logical x y U; the matrix "good" fits them (y the more
// reliable), "bad.cm" is no matrix.
struct Folder {
  // Has to stay the first member: abs and abl are built from it, and members are initialised in
  // the order of their declaration.
  std::string dir = qextest::MakeTempDir("shuffle");
  std::string abs = dir + "/s.abs", abl = dir + "/l.abl";
  explicit Folder(bool erring = true) {
    auto e = spellertest::MakeEncoder({"x", "y", "U"}, {"a", "b", "c", "d", "e"});
    EXPECT_TRUE(e->GetSSA()->Write(abs.c_str()));
    EXPECT_TRUE(e->GetLSA()->Write(abl.c_str()));
    Vx::ConfusionMatrix m;
    m.SetName("good");
    m.SetLSA(e->GetLSA(), false);
    EasyMat<int> counts(3, 4, 1);
    // With erring, the diagonal holds 20, 30 and 40 among ones: row x has 20 of 23 (0.870) right
    // and row y 30 of 33 (0.909). Without it the diagonal is 0, and no symbol is ever recognised.
    for (int r = 0; r < 3; ++r) counts[r][r] = erring ? 20 + 10 * r : 0;
    EXPECT_TRUE(m.SetMatrix(counts));
    EXPECT_TRUE(m.Write((dir + "/good.cm").c_str()));
    // The text breaks off before its closing tags, so reading it has to fail.
    std::ofstream(dir + "/bad.cm") << "<confusionmatrix><row>1 2";
  }
};

}  // namespace

TEST(ShuffleSearch, HistogramBins) {
  struct Case {
    std::vector<double> values;
    long long iterations;
    std::size_t bins;
  };
  std::vector<double> many;
  // The values repeat in steps of 0.001 from 0.5 to 0.596, 97 different ones among 1000.
  for (int i = 0; i < 1000; ++i) many.push_back(0.5 + (i % 97) / 1000.0);
  // Equal values have no spread to divide and must still give one bin; no values give no bins.
  const Case cases[] = {{many, 1000, 15}, {{1, 2, 3}, 10, 2}, {{0.4, 0.4, 0.4}, 1000, 1}, {{}, 1000, 0}};
  for (const Case& c : cases) {
    const speller::Histogram h = speller::MakeHistogram(c.values, c.iterations);
    EXPECT_EQ(h.counts.size(), c.bins);
    // The bins together must hold each value once, so none is lost at an edge.
    int total = 0;
    for (int n : h.counts) total += n;
    EXPECT_EQ(total, static_cast<int>(c.values.size()));
  }
  const speller::Histogram h = speller::MakeHistogram({1, 2, 3, 4}, 10);
  EXPECT_EQ(h.counts.back(), 2);  // 3 and the maximum 4 share the last bin
  // With an even number of values the median is the upper of the two in the middle, 3, and not
  // their mean of 2.5.
  EXPECT_DOUBLE_EQ(h.median, 3);
  // The divisor is n - 1: the squared distances from 2.5 add up to 5, and the root of 5 / 3 is
  // 1.29099. A single value leaves a divisor of 0, hence sdValid is false below.
  EXPECT_NEAR(h.sd, 1.2909944, 1e-6);
  EXPECT_FALSE(speller::MakeHistogram({0.4}, 10).sdValid);
  EXPECT_FALSE(speller::MakeHistogram({}, 10).valid);
}

TEST(ShuffleSearch, ResultsSortByColumn) {
  speller::SearchResultsModel model("SS Cost");
  std::vector<speller::SearchResult> rows(3);
  rows[0].name = "b", rows[0].ssa = "Beta", rows[0].efficiency = 0.5;
  rows[1].name = "a", rows[1].ssa = "alpha", rows[1].efficiency = 0.25;
  rows[2].name = "C", rows[2].ssa = "gamma", rows[2].efficiency = 0.75;
  model.SetResults(rows);
  struct Case {
    int column;
    std::vector<std::string> names;
  };
  // Names sort by character code, so "C" comes before "a", while column 2 ignores case and puts
  // "alpha" before "Beta". Column 4 rises with the efficiency; column 5 holds its inverse and so
  // gives the opposite order.
  for (const Case& c : {Case{0, {"C", "a", "b"}}, Case{2, {"a", "b", "C"}}, Case{4, {"a", "b", "C"}},
                        Case{5, {"C", "b", "a"}}}) {
    model.sort(c.column);
    std::vector<std::string> names;
    for (int r = 0; r < 3; ++r) names.push_back(model.At(r).name);
    EXPECT_EQ(names, c.names) << c.column;
  }
  // The loop leaves the table sorted by column 5, so row 0 is "C": no value was set for column 1,
  // and 1 / 0.75 gives 1.333.
  EXPECT_EQ(model.Cell(0, 1), "-");
  EXPECT_EQ(model.Cell(0, 5), "1.333");
}

TEST(ShuffleSearch, SearchKeepsTheBestAndEachResultsCoding) {
  Folder folder;
  Boxes boxes;
  shufflesearch::TOptimizerMainForm form(nullptr, folder.dir);
  form.FormActivate();
  // A second activation must not read the folder again, or the matrix would be listed twice and
  // the bad file reported twice.
  form.FormActivate();
  ASSERT_EQ(form.lvConfusionMat->topLevelItemCount(), 1);  // listed once; the bad file reported
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], (std::pair<std::string, std::string>{"bad.cm", "Error reading file"}));
  form.LoadSSA(folder.abs);
  form.LoadLSA(folder.abl);
  // Both alphabets are loaded, but a search also needs a selected matrix.
  EXPECT_FALSE(form.BitBtnOptimize->isEnabled());
  form.lvConfusionMat->topLevelItem(0)->setSelected(true);
  EXPECT_TRUE(form.BitBtnOptimize->isEnabled());
  form.lbUndoLSA->setCurrentRow(2);
  // Setting the current row raises no click, so the handler is called by hand.
  form.lbUndoLSAClick();
  form.CSEIterations->setValue(10);
  form.CBFillResults->setChecked(true);
  // Takes away the file of an earlier run, so that its presence after the search proves that this
  // search wrote it.
  std::filesystem::remove(form.BestFile());
  // Created before the search, which would otherwise stay blocked in the modal view.
  CloseCodingView best;
  ASSERT_TRUE(form.BitBtnOptimizeClick());
  EXPECT_TRUE(best.seen);
  EXPECT_TRUE(std::filesystem::exists(form.BestFile()));
  ASSERT_EQ(form.m_results->rowCount(), 10);
  EXPECT_EQ(form.m_results->SortColumn(), 5);
  EXPECT_NE(form.leEffMin->text(), "-");
  // Each result shows the coding of its own iteration.
  std::set<std::vector<std::string>> codings;
  for (int r = 0; r < 10; ++r) {
    auto encoder = form.ResultEncoder(r);
    ASSERT_NE(encoder, nullptr);
    EXPECT_TRUE(encoder->CanEncode());
    // If each row gave back the coding of the last shuffle, this set would hold a single entry.
    codings.insert(spellertest::Codewords(*encoder));
  }
  EXPECT_GT(codings.size(), 1u);
  // Codings that use the reliable y more rate better; the best one is kept.
  std::set<double> ratings;
  for (int r = 0; r < 10; ++r) ratings.insert(form.m_results->At(r).efficiency);
  EXPECT_GT(ratings.size(), 1u);
  auto kept = std::make_unique<Vx::TEncoder>("Best");
  // Read returns 0 on success.
  ASSERT_EQ(kept->Read(form.BestFile().c_str()), 0);
  const Vx::ConfusionMatrix good("", folder.dir + "/good.cm");
  const Vx::VxControlInterface control(kept.get(), &good);
  // The set is in rising order, so its last entry is the best rating listed. Rating the saved
  // coding again with the same matrix must give that number, which shows that the file holds the
  // best coding and not merely the last.
  EXPECT_NEAR(control.GetEfficiency(), *ratings.rbegin(), 1e-12);
  qextest::SaveShot(&form, "shufflesearch");
}

// The shown form after a search: the histograms on the page in front, the listed codings a
// click on "Results" away, each shown by that page's "View...".
TEST(ShuffleSearch, ResultsPageBesideTheHistograms) {
  Folder folder;
  Boxes boxes;
  shufflesearch::TOptimizerMainForm form(nullptr, folder.dir);
  form.show();
  form.FormActivate();
  form.LoadSSA(folder.abs);
  form.LoadLSA(folder.abl);
  form.lvConfusionMat->topLevelItem(0)->setSelected(true);
  form.lbUndoLSA->setCurrentRow(2);
  form.lbUndoLSAClick();
  form.CSEIterations->setValue(10);
  form.CBFillResults->setChecked(true);
  {
    // The inner block ends this closer with the search, so that it cannot close the view opened
    // later from the results page, which has a closer of its own.
    CloseCodingView best;
    form.BitBtnOptimize->click();
    EXPECT_TRUE(best.seen);
  }
  // Showing and layout finish in the event loop; visibility and click positions are only worth
  // checking after that.
  QApplication::processEvents();
  EXPECT_TRUE(form.findChild<QWidget*>("Chart1")->isVisible());
  EXPECT_TRUE(form.leEffMean->isVisible());
  EXPECT_NE(form.leEffMean->text(), "-");
  EXPECT_FALSE(form.lvResults->isVisible());

  QTabBar* tabs = form.pcResults->tabBar();
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), "Results");
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  QApplication::processEvents();
  ASSERT_TRUE(form.lvResults->isVisible());
  EXPECT_FALSE(form.findChild<QWidget*>("Chart1")->isVisible());
  ASSERT_EQ(form.m_results->rowCount(), 10);
  EXPECT_FALSE(form.BitBtnResults->isEnabled());
  QWidget* viewport = form.lvResults->viewport();
  // visualRect gives viewport coordinates, so the click goes to the viewport. It selects the row,
  // which is what enables the "View..." button.
  QTest::mouseClick(viewport, Qt::LeftButton, {},
                    form.lvResults->visualRect(form.m_results->index(0, 0)).center());
  ASSERT_TRUE(form.BitBtnResults->isVisible());
  ASSERT_TRUE(form.BitBtnResults->isEnabled());
  CloseCodingView coding;
  form.BitBtnResults->click();
  EXPECT_TRUE(coding.seen);
}

namespace {
// What each histogram shows: its axes and points, "" when empty.
std::string Drawn(shufflesearch::TOptimizerMainForm& form) {
  std::string out;
  for (QAreaSeries* area : {form.Series1, form.AreaSeries1}) {
    QChart* chart = area->chart();
    // One trace is enough to count as drawn: axes left on a chart are reported even when its area
    // is hidden and has no points.
    if (!chart->axes().isEmpty() || area->isVisible() || area->upperSeries()->count() > 0)
      out += area->name().toStdString() + ": " + std::to_string(chart->axes().size()) + " axes, " +
             std::to_string(area->upperSeries()->count()) + " points" +
             (area->isVisible() ? ", shown; " : "; ");
  }
  for (auto [name, figure] :
       {std::pair{"min efficiency", form.leEffMin}, std::pair{"min EMSC", form.leESCMin}})
    if (figure->text() != "-") out += std::string(name) + " " + figure->text().toStdString() + "; ";
  return out;
}
}  // namespace

TEST(ShuffleSearch, NoEfficiencyAboveZeroIsSaid) {
  Folder folder(false);  // a matrix that never classifies right: no finite cost
  Boxes boxes;
  shufflesearch::TOptimizerMainForm form(nullptr, folder.dir);
  form.FormActivate();
  form.LoadSSA(folder.abs);
  form.LoadLSA(folder.abl);
  form.lvConfusionMat->topLevelItem(0)->setSelected(true);
  form.lbUndoLSA->setCurrentRow(2);
  form.lbUndoLSAClick();
  form.CSEIterations->setValue(10);
  std::filesystem::remove(form.BestFile());
  // Starts as something other than "", so the check for empty histograms fails if no box ever
  // comes up.
  std::string behind = "no box";
  boxes.whileShown = [&] { behind = Drawn(form); };
  // True although nothing was found: the search itself was carried out.
  ASSERT_TRUE(form.BitBtnOptimizeClick());
  EXPECT_FALSE(std::filesystem::exists(form.BestFile()));
  // The last box is the one meant, because activation has already reported bad.cm.
  EXPECT_EQ(boxes.shown.back().second, "No coding with an efficiency above 0 was found");
  EXPECT_EQ(behind, "") << "the histograms behind the box";
  EXPECT_EQ(form.leEffMin->text(), "-");
  EXPECT_EQ(form.leESCSD->text(), "-");
}

// A search after a good one, with the undo symbol taken off ("NONE"): nothing
// is rated, the box says why, and both histograms are empty, without the
// last search's axes.
TEST(ShuffleSearch, ASearchWithoutAnUndoSymbolSaysWhyAndEmptiesTheHistograms) {
  Folder folder;
  shufflesearch::TOptimizerMainForm form(nullptr, folder.dir);
  form.show();
  form.FormActivate();
  form.LoadSSA(folder.abs);
  form.LoadLSA(folder.abl);
  form.lvConfusionMat->topLevelItem(0)->setSelected(true);
  form.lbUndoLSA->setCurrentRow(2);
  form.lbUndoLSAClick();
  form.CSEIterations->setValue(10);
  {
    CloseCodingView best;
    form.BitBtnOptimize->click();
    ASSERT_TRUE(best.seen);
  }
  QChart* charts[2] = {form.Series1->chart(), form.AreaSeries1->chart()};
  // Both charts must be filled first, or finding them empty after the second search would prove
  // nothing.
  for (QChart* chart : charts) {
    ASSERT_NE(chart, nullptr);
    ASSERT_FALSE(chart->axes().isEmpty());
    ASSERT_TRUE(chart->series().first()->isVisible());
  }
  form.Button1->click();
  // Created only now, so the count below leaves out the box for bad.cm.
  Boxes boxes;
  std::string behind = "no box";
  boxes.whileShown = [&] { behind = Drawn(form); };
  form.BitBtnOptimize->click();
  QApplication::processEvents();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(behind, "") << "the histograms behind the box";
  const std::string& text = boxes.shown[0].second;
  // rfind with position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("No coding with an efficiency above 0 was found", 0), 0u) << text;
  EXPECT_NE(text.find("has no undo symbol"), std::string::npos) << text;
  for (QChart* chart : charts) {
    EXPECT_TRUE(chart->axes().isEmpty());
    for (QAbstractSeries* series : chart->series())
      if (auto* area = qobject_cast<QAreaSeries*>(series)) {
        EXPECT_EQ(area->upperSeries()->count(), 0);
        EXPECT_FALSE(area->isVisible());
        EXPECT_TRUE(area->attachedAxes().isEmpty());
      }
  }
  EXPECT_EQ(form.leEffMin->text(), "-");
  EXPECT_EQ(form.leESCMin->text(), "-");
}

// A matrix of five logical symbols beside an alphabet of three rates nothing:
// the pair is refused in words before any search, and the last search's
// histograms are emptied before the box shows (they are not this pair's).
TEST(ShuffleSearch, AMatrixOfAnotherSizeThanTheAlphabetIsRefusedInWords) {
  Folder folder;
  ASSERT_TRUE(spellertest::WriteDiagonalMatrix(folder.dir + "/five.cm", "Five", {"p", "q", "r", "s", "t"}));
  shufflesearch::TOptimizerMainForm form(nullptr, folder.dir);
  form.show();
  form.FormActivate();
  form.LoadSSA(folder.abs);
  form.LoadLSA(folder.abl);
  form.lbUndoLSA->setCurrentRow(2);
  form.lbUndoLSAClick();
  form.CSEIterations->setValue(10);
  // Selects by the matrix's own name as listed, "Five" and not "five.cm", and deselects the others
  // in the same pass.
  auto select = [&](const char* name) {
    for (int i = 0; i < form.lvConfusionMat->topLevelItemCount(); ++i)
      form.lvConfusionMat->topLevelItem(i)->setSelected(form.lvConfusionMat->topLevelItem(i)->text(0) ==
                                                        name);
  };
  select("good");
  {
    CloseCodingView close;
    ASSERT_TRUE(form.BitBtnOptimizeClick());
  }
  ASSERT_NE(Drawn(form), "");
  // Taken before the refused attempt, which must leave the number of listed results as it was.
  const int rows = form.m_results->rowCount();
  select("Five");
  Boxes boxes;
  std::string behind = "no box";
  boxes.whileShown = [&] { behind = Drawn(form); };
  form.BitBtnOptimize->click();
  ASSERT_EQ(boxes.shown.size(), 1u);
  const std::string& text = boxes.shown[0].second;
  // The message has to name both sizes, three symbols in the alphabet against five in the matrix.
  EXPECT_NE(text.find("(3 logical symbols) with Five (5)"), std::string::npos) << text;
  EXPECT_NE(text.find("nothing was searched"), std::string::npos) << text;
  EXPECT_EQ(behind, "") << "the histograms behind the box";
  EXPECT_EQ(form.m_results->rowCount(), rows) << "the results list stays";
}
