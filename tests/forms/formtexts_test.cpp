// The texts the tool programs' main forms show: no two blanks between words,
// and no two buttons whose captions differ only in blanks and dots ("Load ..."
// beside "Load ....").
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/codebookmaker/codebookform.h"
#include "tools/glyphsetmaker/alphabetgenform.h"
#include "tools/matrixforge/mainformconfusionmatrix.h"
#include "tools/permutationsearch/permutationsearchform.h"
#include "tools/qexinspector/inspectorform.h"
#include "tools/ratebench/mainformmetrics.h"
#include "tools/shufflesearch/shufflesearchform.h"
#include "tools/spellerpad/spellerpadform.h"
#include "tools/spellerreplay/replayform.h"
#include "tools/targetttest/ttestform.h"
#include "tools/typingpad/typingpadform.h"

namespace {

TEST(FormTexts, ToolFormsWriteOneBlankBetweenWordsAndAlikeButtonsAlike) {
  const std::vector<std::pair<char const*, std::function<QWidget*()>>> forms = {
      {"CodebookMaker", [] { return new codebookmaker::TForm1; }},
      {"GlyphSetMaker", [] { return new TFormAlphabetGen; }},
      {"MatrixForge", [] { return new TMainFormConfusionMatrix; }},
      {"PermutationSearch", [] { return new permutationsearch::TOptimizerMainForm; }},
      {"QexInspector", [] { return new TQexInspectorForm; }},
      {"RateBench", [] { return new TFormMetrics; }},
      {"ShuffleSearch", [] { return new shufflesearch::TOptimizerMainForm; }},
      {"SpellerPad", [] { return new spellerpad::TMainForm; }},
      {"SpellerReplay", [] { return new spellerreplay::TMainForm; }},
      {"TargetTTest", [] { return new TTargetTTestForm; }},
      {"TypingPad", [] { return new typingpad::TMainForm; }},
  };
  const QRegularExpression twoBlanks(R"(\S  +\S)");
  const QRegularExpression blanksAndDots(R"([\s.]+)");
  for (auto const& [name, make] : forms) {
    SCOPED_TRACE(name);
    std::unique_ptr<QWidget> form(make());
    std::vector<QString> texts;
    for (auto* b : form->findChildren<QAbstractButton*>()) texts.push_back(b->text());
    for (auto* l : form->findChildren<QLabel*>()) texts.push_back(l->text());
    for (auto* g : form->findChildren<QGroupBox*>()) texts.push_back(g->title());
    for (QString const& t : texts)
      EXPECT_FALSE(twoBlanks.match(t).hasMatch()) << '"' << t.toStdString() << '"';

    std::map<QString, QString> captions;  // bare caption -> the first button's text
    for (auto* b : form->findChildren<QAbstractButton*>()) {
      QString bare = b->text();
      bare.remove(blanksAndDots);
      if (bare.isEmpty()) continue;
      const auto [it, fresh] = captions.emplace(bare, b->text());
      if (!fresh) EXPECT_EQ(b->text(), it->second);
    }
  }
}

}  // namespace
