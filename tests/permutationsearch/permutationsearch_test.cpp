#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <set>

#include "forms/formsfit.h"
#include "platform/vxengine/controlinterface.h"
#include "speller/encoder_fixture.h"
#include "spellerkit/codinggenerator.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tools/permutationsearch/permutationsearchform.h"

namespace {

// Encoders "four" (logical a b c d in their first order, d the undo symbol)
// and "three" (a b c), both for semantic x y z (0.6, 0.3, 0.1), coded x = a,
// y = b, z = c; a matrix of four rows, c the most reliable ordinary row.
struct Folder {
  std::string dir = qextest::MakeTempDir("permutations");
  std::string abs = dir + "/xyz.abs";
  Folder() {
    Write({"a", "b", "c", "d"}, "four.enc");
    Write({"a", "b", "c"}, "three.enc");
    auto e = spellertest::MakeEncoder({"a", "b", "c", "d"}, {"x", "y", "z"});
    EXPECT_TRUE(e->GetSSA()->Write(abs.c_str()));
    Vx::ConfusionMatrix m;
    m.SetName("errs");
    m.SetLSA(e->GetLSA(), false);
    EasyMat<int> counts(4, 5, 1);
    for (int r = 0; r < 4; ++r) counts[r][r] = 20 + 5 * r;
    counts[3][3] = 40;
    EXPECT_TRUE(m.SetMatrix(counts));
    EXPECT_TRUE(m.Write((dir + "/errs.cm").c_str()));
  }
  void Write(const std::vector<std::string>& logical, const std::string& name) {
    auto e = spellertest::MakeEncoder(logical, {"x", "y", "z"}, {0.6, 0.3, 0.1});
    e->SetUndo(e->GetLSA()->GetSymbol(static_cast<int>(logical.size()) - 1));
    Vx::CodingGeneratorClassic g(e.get());
    EXPECT_TRUE(g.Generate());
    EXPECT_TRUE(e->Write((dir + "/" + name).c_str()));
  }
};

QTreeWidgetItem* Item(QTreeWidget* list, const char* file) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(1) == file) return list->topLevelItem(i);
  return nullptr;
}

}  // namespace

TEST(PermutationSearch, EveryOrderOfAFittingEncoderSortedByCost) {
  Folder folder;
  permutationsearch::TOptimizerMainForm form(nullptr, folder.dir);
  form.FormActivate();
  form.FormActivate();
  ASSERT_EQ(form.lvEncoders->topLevelItemCount(), 2);
  ASSERT_EQ(form.lvConfusionMat->topLevelItemCount(), 1);
  // The cost here counts selections per semantic symbol, and says so whole.
  EXPECT_EQ(form.lvEncoders->headerItem()->text(5), "ESC per semantic symbol");
  EXPECT_EQ(form.m_results->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(),
            "ESC per semantic symbol");
  EXPECT_GE(form.lvEncoders->header()->sectionSize(5), form.lvEncoders->header()->sectionSizeHint(5));
  form.LoadSSA(folder.abs);
  EXPECT_EQ(form.ebSSASize->text(), "3");
  Item(form.lvEncoders, "four.enc")->setSelected(true);
  // No matrix chosen: nothing to rate against.
  EXPECT_FALSE(form.BitBtnOptimize->isEnabled());
  EXPECT_TRUE(form.BitBtnOptimizeClick());
  EXPECT_EQ(form.m_results->rowCount(), 0);

  form.lvConfusionMat->topLevelItem(0)->setSelected(true);
  EXPECT_NE(Item(form.lvEncoders, "four.enc")->text(5), "-");
  EXPECT_EQ(Item(form.lvEncoders, "three.enc")->text(5), "-");  // does not fit the matrix
  EXPECT_TRUE(form.BitBtnOptimize->isEnabled());
  EXPECT_TRUE(form.BitBtnEncodingView->isEnabled());
  Item(form.lvEncoders, "three.enc")->setSelected(true);
  EXPECT_FALSE(form.BitBtnEncodingView->isEnabled());
  EXPECT_TRUE(form.BitBtnOptimize->isEnabled());

  // The 24 orders give the code letters to a, b and c in 6 ways, each with the
  // undo symbol in 4 places: each of the 6 codes is listed once, with its own
  // rating; the best gives the likeliest x the reliable c.
  ASSERT_TRUE(form.BitBtnOptimizeClick());
  ASSERT_EQ(form.m_results->rowCount(), 6);
  std::set<int> indices;
  std::set<double> ratings;
  double previous = 0;
  for (int r = 0; r < 6; ++r) {
    indices.insert(form.m_results->At(r).index);
    ratings.insert(form.m_results->At(r).efficiency);
    const double cost = 1.0 / form.m_results->At(r).efficiency;
    EXPECT_GE(cost, previous);
    previous = cost;
  }
  EXPECT_EQ(indices, (std::set<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ratings.size(), 6u);
  auto best = spellertest::MakeEncoder({"a", "b", "c", "d"}, {"x", "y", "z"}, {0.6, 0.3, 0.1});
  best->SetUndo(best->GetLSA()->GetSymbol(3));
  auto l = [&](int i) { return static_cast<const Vx::VxLogicalSymbol*>(best->GetLSA()->GetSymbol(i)); };
  auto sem = [&](int i) { return static_cast<const Vx::VxSemanticSymbol*>(best->GetSSA()->GetSymbol(i)); };
  ASSERT_TRUE(best->SetSymbolCodingMap("Hand", {{sem(0), {l(2)}}, {sem(1), {l(1)}}, {sem(2), {l(0)}}}));
  const Vx::ConfusionMatrix errs("", folder.dir + "/errs.cm");
  const Vx::VxControlInterface control(best.get(), &errs);
  EXPECT_DOUBLE_EQ(*ratings.rbegin(), control.GetEfficiency());
  EXPECT_EQ(form.m_results->At(0).efficiency, *ratings.rbegin());  // sorted by cost
  qextest::SaveShot(&form, "permutationsearch");

  form.cbAllPermutations->setChecked(false);
  ASSERT_TRUE(form.BitBtnOptimizeClick());
  ASSERT_EQ(form.m_results->rowCount(), 1);
  EXPECT_EQ(form.m_results->At(0).index, 1);
}

TEST(PermutationSearch, UnreadableFilesAreNamedAndLeaveWhatWasLoaded) {
  Folder folder;
  qextest::WriteFile(folder.dir + "/broken.enc", "<encoder");
  qextest::WriteFile(folder.dir + "/broken.cm", "<confusionmatrix/>");
  const std::string abs = folder.dir + "/broken.abs";
  qextest::WriteFile(abs, "<alphabet");
  qextest::BoxRecorder boxes;
  permutationsearch::TOptimizerMainForm form(nullptr, folder.dir);
  form.show();  // the first activation lists the folder
  EXPECT_EQ(form.lvEncoders->topLevelItemCount(), 2);
  EXPECT_EQ(form.lvConfusionMat->topLevelItemCount(), 1);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  std::string all = boxes.boxes[0].text + "\n" + boxes.boxes[1].text;
  EXPECT_NE(all.find("broken.enc in " + folder.dir), std::string::npos) << all;
  EXPECT_NE(all.find("broken.cm in " + folder.dir), std::string::npos) << all;

  auto load = [&form](const std::string& path) { qextest::ClickAndChoose(form.BtnLoadSSA, path); };
  load(folder.abs);
  ASSERT_EQ(form.ebSSASize->text(), "3");
  load(abs);
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_NE(boxes.boxes[2].text.find("broken.abs cannot be read"), std::string::npos) << boxes.boxes[2].text;
  EXPECT_EQ(form.ebSSASize->text(), "3");
}

// MatrixForge's matrices differ at the ends of their names and file names:
// the list shows both whole in the form as it opens.
TEST(PermutationSearch, MatrixNamesAndFileNamesReadWhole) {
  Folder folder;
  {
    Vx::ConfusionMatrix m("", folder.dir + "/errs.cm");
    m.SetName("Weighted First Best Power 2.000000-E10-I10");
    ASSERT_TRUE(m.Write((folder.dir + "/L5Weighted First Best Power 2.000000-E10I10.cm").c_str()));
  }
  permutationsearch::TOptimizerMainForm form(nullptr, folder.dir);
  form.show();
  QApplication::processEvents();
  ASSERT_EQ(form.lvConfusionMat->topLevelItemCount(), 2);
  EXPECT_EQ(formsfit::CutColumns(form.lvConfusionMat, 2), std::vector<std::string>());
}

TEST(PermutationSearch, TheUndoSymbolIsBracketedInEveryOrderAndAnEncoderWithoutOneHasNoFigure) {
  Folder folder;
  {
    // Coded as four.enc, but without an undo symbol.
    auto e = spellertest::MakeEncoder({"a", "b", "c", "d"}, {"x", "y", "z"}, {0.6, 0.3, 0.1});
    Vx::CodingGeneratorClassic g(e.get());
    ASSERT_TRUE(g.Generate());
    ASSERT_TRUE(e->Write((folder.dir + "/noundo.enc").c_str()));
  }
  permutationsearch::TOptimizerMainForm form(nullptr, folder.dir);
  form.show();
  qextest::AnswerLater<QFileDialog>([&folder](QFileDialog* d) {
    qextest::SelectFile(d, folder.abs);
    static_cast<QDialog*>(d)->accept();
  });
  form.BtnLoadSSA->click();
  form.lvConfusionMat->topLevelItem(0)->setSelected(true);
  QTreeWidgetItem* four = Item(form.lvEncoders, "four.enc");
  QTreeWidgetItem* noUndo = Item(form.lvEncoders, "noundo.enc");
  ASSERT_TRUE(four && noUndo);
  EXPECT_NE(four->text(4), "-");
  for (int column : {4, 5}) {
    EXPECT_EQ(noUndo->text(column), "-");
    EXPECT_NE(noUndo->toolTip(column).indexOf("has no undo symbol"), -1)
        << noUndo->toolTip(column).toStdString();
  }
  four->setSelected(true);
  noUndo->setSelected(true);
  ASSERT_TRUE(form.BitBtnOptimize->isEnabled());
  form.BitBtnOptimize->click();
  const int rows = form.m_results->rowCount();
  int rated = 0;
  for (int r = 0; r < rows; ++r) {
    SCOPED_TRACE(r);
    const QString order = form.m_results->Cell(r, 3);
    const QModelIndex cost = form.m_results->index(r, 5);
    if (form.m_results->Cell(r, 4) != "-") {
      // four.enc's orders: d, its undo symbol, bracketed wherever the order puts it.
      ++rated;
      EXPECT_EQ(order.count('['), 1) << order.toStdString();
      EXPECT_NE(order.indexOf("[d]"), -1) << order.toStdString();
      EXPECT_FALSE(form.m_results->data(cost, Qt::ToolTipRole).isValid());
    } else {
      EXPECT_EQ(order.count('['), 0) << order.toStdString();
      EXPECT_EQ(form.m_results->Cell(r, 5), "-");
      EXPECT_NE(form.m_results->data(cost, Qt::ToolTipRole).toString().indexOf("has no undo symbol"), -1);
      EXPECT_GE(r, 6);  // sorted after every rated order
    }
  }
  EXPECT_EQ(rated, 6);
  EXPECT_GT(rows, rated);
}
