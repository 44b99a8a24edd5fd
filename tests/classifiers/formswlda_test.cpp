#include "classifiers/StepDiscriminant/formswlda.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QPixmap>
#include <QSpinBox>
#include <cstdlib>

#include "classifiers/StepDiscriminant/swlda.h"
#include "platform/os/msgsink.h"
#include "support/test_keys.h"

namespace {

struct Boxes {
  Boxes() {
    previous = platform::SetBoxSink([this](const platform::BoxRequest& r) {
      texts.push_back(r.caption + ": " + r.text);
      return r.defaultAnswer;
    });
  }
  ~Boxes() { platform::SetBoxSink(previous); }
  platform::BoxSink previous;
  std::vector<std::string> texts;
};

TEST(TFormSWLDA, ShowsAndTakesTheSettings) {
  SWLDA s;
  ASSERT_EQ(s.SetP(0.05, 0.29), 0);
  s.SetThreshold(0.5);
  s.SetThresholdMode(1);
  TFormSWLDA form(&s);
  EXPECT_EQ(form.windowTitle(), "SWLDA Configuration");
  form.FormActivate();
  EXPECT_EQ(form.udMaxIter->value(), 300);
  EXPECT_EQ(form.ud_p_in->value(), 5);
  EXPECT_EQ(form.ud_p_out->value(), 28);  // 0.29 shows cut to 28 %
  EXPECT_EQ(form.udThreshold->value(), 50);
  EXPECT_EQ(form.rgThreshMode->checkedId(), 1);
  // QEX_SCREENSHOT_DIR keeps a picture of the dialog for a look by eye.
  if (const char* dir = std::getenv("QEX_SCREENSHOT_DIR"))
    form.grab().save(QString::fromUtf8(dir) + "/swlda_configuration.png");

  Boxes boxes;
  form.udMaxIter->setValue(40);
  form.udThreshold->setValue(20);
  form.rgThreshMode->button(0)->setChecked(true);
  form.BitBtnOKClick();
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(s.GetMaxIter(), 40);
  EXPECT_DOUBLE_EQ(s.GetPRemove(), 0.29);  // untouched: the stored value stays
  EXPECT_DOUBLE_EQ(s.GetThreshold(), 0.2);
  EXPECT_EQ(s.GetThresholdMode(), 0);
}

TEST(TFormSWLDA, OkWithoutChangesKeepsValuesFinerThanAPercent) {
  SWLDA s;
  ASSERT_EQ(s.SetP(0.005, 0.0149), 0);
  s.SetThreshold(0.333);
  TFormSWLDA form(&s);
  form.FormActivate();
  EXPECT_EQ(form.ud_p_in->value(), 1);  // 0.5 % is below the up-down's range
  form.BitBtnOKClick();
  EXPECT_DOUBLE_EQ(s.GetPEnter(), 0.005);
  EXPECT_DOUBLE_EQ(s.GetPRemove(), 0.0149);
  EXPECT_DOUBLE_EQ(s.GetThreshold(), 0.333);
  // A changed p value takes both as shown.
  form.FormActivate();
  form.ud_p_out->setValue(20);
  form.BitBtnOKClick();
  EXPECT_DOUBLE_EQ(s.GetPEnter(), 0.01);
  EXPECT_DOUBLE_EQ(s.GetPRemove(), 0.2);
}

// A value typed in whole percent comes back cut, not rounded: 29 % is stored
// as 0.29, whose product by 100 falls just short of 29.
TEST(TFormSWLDA, TypedPercentReadsBackCut) {
  SWLDA s;
  {
    TFormSWLDA form(&s);
    form.show();
    ASSERT_TRUE(qextest::ClickToFocus(form.ud_p_out));
    qextest::TypeAtFocus("29");  // Return presses OK
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  EXPECT_DOUBLE_EQ(s.GetPRemove(), 0.29);
  TFormSWLDA again(&s);
  again.show();
  EXPECT_EQ(again.ud_p_out->value(), 28);
  EXPECT_EQ(again.ud_p_in->value(), 5);
}

// A p enter not below p remove is refused in words naming both fields and
// their limits; the dialog stays open on what was typed for the user to mend.
TEST(TFormSWLDA, RefusesAnEmptyPRangeAndKeepsTheTypedValues) {
  SWLDA s;
  TFormSWLDA form(&s);
  form.show();
  Boxes boxes;
  ASSERT_TRUE(qextest::ClickToFocus(form.udMaxIter));
  qextest::TypeAtFocus("7", Qt::Key_Tab);
  qextest::TypeAtFocus("15", Qt::Key_Tab);
  qextest::TypeAtFocus("3");  // Return presses OK
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0],
            "Error: Invalid p range: \"p enter\" (15 %) must be below \"p remove\" (3 %).\n"
            "\"p enter\" takes 1 to 99 %, \"p remove\" 1 to 100 %.");
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.result(), 0);
  EXPECT_EQ(form.udMaxIter->value(), 7);
  EXPECT_EQ(form.ud_p_in->value(), 15);
  EXPECT_EQ(form.ud_p_out->value(), 3);
  EXPECT_DOUBLE_EQ(s.GetPEnter(), 0.05);
  EXPECT_DOUBLE_EQ(s.GetPRemove(), 0.1);
  EXPECT_EQ(s.GetMaxIter(), 300);
  // The focus is back on p enter; the user mends p remove and OK takes it all.
  ASSERT_EQ(QApplication::focusWidget(), form.ud_p_in);
  qextest::TypeAtFocus("15", Qt::Key_Tab);
  qextest::TypeAtFocus("30");
  EXPECT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(s.GetPEnter(), 0.15);
  EXPECT_DOUBLE_EQ(s.GetPRemove(), 0.3);
  EXPECT_EQ(s.GetMaxIter(), 7);
}

TEST(TFormSWLDA, EditAnswersCancelWhenNobodyCanAnswer) {
  SWLDA s;
  EXPECT_TRUE(s.CanEdit());
  EXPECT_EQ(s.Edit(), 0);
}

}  // namespace
