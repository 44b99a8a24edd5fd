// The texts the tool programs' main forms show: no two blanks between words,
// and no two buttons whose captions differ only in blanks and dots ("Load ..."
// beside "Load ....").
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/toolforms.h"

namespace {

TEST(FormTexts, ToolFormsWriteOneBlankBetweenWordsAndAlikeButtonsAlike) {
  const std::vector<formsfit::FormMaker> forms = formsfit::ToolMainForms(
      {"CodebookMaker", "GlyphSetMaker", "MatrixForge", "PermutationSearch", "QexInspector", "RateBench",
       "ShuffleSearch", "SpellerPad", "SpellerReplay", "TargetTTest", "TypingPad"});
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
