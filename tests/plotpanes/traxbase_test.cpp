#include "plotpanes/traxbase.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cstring>

#include "plotpanes/trax_fixture.h"
#include "tracecore/montage.h"

namespace {

using qextest::LoadPage;
using qextest::MakeTrax;
using qextest::OpenFlat;
using qextest::Render;

TEST(TraxBase, TickStepsFollowTheRange) {
  auto rec = OpenFlat(2);
  auto trax = MakeTrax(*rec);
  struct Case {
    double range;
    double step;
  };
  for (const Case& c : {Case{0.35, 0.1}, Case{3, 1}, Case{7, 2}, Case{95, 25}, Case{-15, 5}, Case{10, 1}})
    EXPECT_DOUBLE_EQ(trax->ComputeTicks(c.range), c.step) << c.range;
}

TEST(TraxBase, TimeOfDayDropsWholeDays) {
  auto rec = OpenFlat(1);
  auto trax = MakeTrax(*rec);
  trax->SetSeparators(":", ",");
  EXPECT_EQ(trax->GetTime(90061), "01:01:01");
  EXPECT_EQ(trax->GetTime(86400), "24:00:00");
  char small[6];
  EXPECT_STREQ(trax->GetTime(3723, small, sizeof small), "01:02");
}

TEST(TraxBase, SensitivityStepPlacesSamplesBelowTheZeroLine) {
  // +100 µV on the first channel; step 18 is 10 µV/mm: 0.4 px/µV at 40 px/cm.
  auto rec = OpenFlat(2, 60, {}, [](int s, long long) { return s == 0 ? 100.0f : 0.0f; });
  EEGTraceInfoType* tit = rec->GetTIT();
  ChnType* first = tit->GetChn(0);
  first->SetSens(Sens::uV10);
  first->SetColor(0x0000FF);  // red
  tit->GetChn(1)->SetColor(0xFF0000);
  auto trax = MakeTrax(*rec);
  trax->SetMontage(tit->GetMtg(), true);
  LoadPage(*rec, 0, trax->GetScreenSmpl());
  EXPECT_DOUBLE_EQ(trax->GetChnToDrawParamsMap()[first].m_PixPerUnit, 0.4);

  const int x = trax->GetGridRect().left() + 37;
  QImage image = Render(*trax);
  const int zero = trax->GetChnToDrawParamsMap()[first].m_Origin.y();
  EXPECT_EQ(image.pixelColor(x, zero + 40), QColor(255, 0, 0));
  EXPECT_NE(image.pixelColor(x, zero), QColor(255, 0, 0));

  first->SetPolarity(true);
  image = Render(*trax);
  EXPECT_EQ(image.pixelColor(x, zero - 40), QColor(255, 0, 0));
  EXPECT_NE(image.pixelColor(x, zero + 40), QColor(255, 0, 0));
}

TEST(TraxBase, ChannelsSpreadOverTheGridOrShareItsMiddle) {
  auto rec = OpenFlat(4);
  auto trax = MakeTrax(*rec);
  const QRect grid = trax->GetGridRect();
  const int n = trax->GetNumDisplayed();
  ASSERT_GE(n, 4);
  int k = 0;
  for (const ChnType* c : trax->GetDisplayed()) {
    EXPECT_EQ(trax->GetChnToDrawParamsMap()[c].m_Origin.y(), grid.top() + (k + 1) * grid.height() / (n + 1));
    ++k;
  }
  EXPECT_EQ(trax->SetVAlignMode(2), 0);
  trax->ResetDisplayed();
  for (const ChnType* c : trax->GetDisplayed())
    EXPECT_EQ(trax->GetChnToDrawParamsMap()[c].m_Origin.y(), grid.top() + grid.height() / 2);

  // All channels hidden: the first one is shown.
  EEGTraceInfoType* tit = rec->GetTIT();
  for (unsigned int i = 0; i < tit->GetNumTraces(); ++i) tit->GetChn(i)->SetShow(false);
  EXPECT_EQ(trax->ResetDisplayed(), 1);
  EXPECT_EQ(trax->GetDisplayed().front(), tit->GetChn(0));
}

TEST(TraxBase, DegenerateSurfacesDrawNothing) {
  auto rec = OpenFlat(2);
  auto trax = MakeTrax(*rec);
  // A zero-size surface.
  trax->Resize(nullptr, QRect(0, 0, 0, 0));
  QImage image = Render(*trax, QSize(50, 50));
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));
  // An empty montage.
  MontageType empty("empty");
  trax->SetMontage(&empty, false);
  trax->Resize(nullptr, QRect(0, 0, 400, 300));
  EXPECT_EQ(trax->GetNumDisplayed(), 0);
  Render(*trax, QSize(400, 300));
  trax->SetMontage(rec->GetTIT()->GetMtg(), true);
  // A surface too narrow for a grid.
  trax->Resize(nullptr, QRect(0, 0, 12, 300));
  EXPECT_FALSE(trax->Val2PointX());
}

// A page of one sample: one point at the grid's left edge, events at the left edge.
class OneSample : public TraxEEG {
 public:
  using TraxEEG::TraxEEG;
  unsigned long long ComputeScreenSamples(int) override {
    m_ScreenSmpl = 1;
    m_ScreenSec = 1.0 / 256;
    m_bPaperSpeed = false;
    Val2PointX();
    return 1;
  }
};

TEST(TraxBase, OneSamplePageHasOnePointAtTheLeftEdge) {
  auto rec = OpenFlat(2, 10, {{"S", Event::Class::Spot, 0, 0}});
  OneSample trax(nullptr, nullptr, *rec->GetEvMgr(), rec->GetTIT(), 40, 40, nullptr);
  trax.SetEventTypesToDraw(qextest::AllTypes(*rec));
  trax.Resize(nullptr, QRect(0, 0, 400, 300));
  LoadPage(*rec, 0, 1);
  ASSERT_TRUE(trax.Val2PointX());
  ASSERT_EQ(trax.GetTracePoints().size(), 1u);
  EXPECT_EQ(trax.GetTracePoints()[0].x(), trax.GetGridRect().left() + 1);
  Render(trax, QSize(400, 300));
}

TEST(TraxBase, CaughtChannelReadsTheValueUnderTheMouse) {
  auto rec = OpenFlat(2);
  auto trax = MakeTrax(*rec);
  QWidget window;
  const ChnType* first = trax->GetDisplayed().front();
  const ChnDrawParams params = trax->GetChnToDrawParamsMap()[first];
  // Without drag or catch mode the channel under the label is only named.
  EXPECT_EQ(trax->MouseDown(window, params.m_LabelBox.center(), false), first);
  EXPECT_EQ(trax->GetChnSelected(), nullptr);
  trax->m_bCatchMode = true;
  EXPECT_EQ(trax->MouseDown(window, params.m_LabelBox.center(), true), first);
  EXPECT_EQ(trax->GetChnSelected(), first);

  char value[64];
  char label[4];
  const double ppu = params.m_PixPerUnit;
  ASSERT_GT(ppu, 0);
  const int dy = static_cast<int>(std::lround(12.5 * ppu));
  ASSERT_TRUE(
      trax->PointToValue(QPoint(500, params.m_Origin.y() + dy), value, sizeof value, label, sizeof label));
  const double expected = dy / ppu;
  EXPECT_EQ(std::string(value),
            trax->GetDecimalSeparator() == ","
                ? QString::number(expected, 'f', 1).replace('.', ',').toStdString() + " µV"
                : QString::number(expected, 'f', 1).toStdString() + " µV");
  EXPECT_STREQ(label, first->GetLabel().substr(0, 3).c_str());
  // Far away reads in millivolts.
  ASSERT_TRUE(trax->PointToValue(QPoint(500, params.m_Origin.y() + 5000), value, sizeof value, nullptr, 0));
  EXPECT_NE(std::strstr(value, " mV"), nullptr);

  // A click outside every label lets the channel go.
  EXPECT_EQ(trax->MouseDown(window, QPoint(500, 5), true), nullptr);
  EXPECT_EQ(trax->GetChnSelected(), nullptr);
  EXPECT_FALSE(trax->PointToValue(QPoint(500, 50), value, sizeof value, label, sizeof label));
  EXPECT_STREQ(value, "");
}

}  // namespace
