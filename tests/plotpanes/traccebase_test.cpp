/*
 * Drives trace windows over a flat synthetic recording and checks that the first sample, scroll
 * bar, selectors and loaded page stay in step. The fixture builds the frame and then the
 * recording; each test opens its windows in that frame, calls the event handlers or sends selector
 * messages, and reads the state back. The loaded range sits in the recording's one trace info,
 * which its windows share, while each window keeps its own first sample. A window therefore has to
 * load its page again when it gets the focus.
 */
#include "plotpanes/traccebase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>

#include "panekit/studio_fixture.h"
#include "plotpanes/trax_fixture.h"
#include "plotpanes/traxeeg.h"
#include "plotpanes/window_fixture.h"
#include "widgets/panekit/combobox.h"
#include "widgets/widgetextras/messageevent.h"

namespace {

// Selector messages are sent to the window under these ids, so they must be the ones the combo
// boxes are created with.
constexpr int kPageCombo = 14100;
constexpr int kSensCombo = 14101;

// A recording's trace window with its two selectors.
class EEGTraces : public TracceBase {
 public:
  // The number tells windows on the same recording apart; the two-window test opens 0 and 1.
  EEGTraces(GlobalWindow& gw, EEGFileInfoType* rec, PModule* module, int number)
      : TracceBase(gw, rec, "Traces", module, ChildResInfo(number)) {}
  std::unique_ptr<TraxBase> CreateTrax(QPaintDevice* device, EEGFileInfoType* rec, double x,
                                       double y) override {
    return std::make_unique<TraxEEG>(device, GW().GetPlatform(), EventsOf(rec), rec->GetTIT(), x, y, nullptr);
  }
  // Sets the base class's own selector pointers, through which the tests then see the entries and
  // the selection.
  void CreateGadgets() override {
    m_pCbPageTime = new PComboBoxEx(this, kPageCombo, 100, 22);
    m_pCbPageAmpl = new PComboBoxEx(this, kSensCombo, 100, 22);
  }
  TComboBoxGadgetEx* PageCombo() const { return m_pCbPageTime; }
  TComboBoxGadgetEx* SensCombo() const { return m_pCbPageAmpl; }
};

class TraceWindowTest : public qextest::StudioTest {
 protected:
  void SetUp() override {
    StudioTest::SetUp();
    MakeFrame();
    rec = qextest::OpenFlat(4, 95);  // 95 s at 256 Hz
  }
  EEGTraces* Open(int number = 0) {
    return qextest::HostWindow(gw, *client, new EEGTraces(gw, rec.get(), module.get(), number),
                               QSize(900, 500));
  }
  std::unique_ptr<qextest::SyntheticRecording> rec;
};

TEST_F(TraceWindowTest, LoadsItsPageAndScrollsBySecondPageAndThumb) {
  EEGTraces* w = Open();
  EEGTraceInfoType* tit = rec->GetTIT();
  ASSERT_TRUE(w->GetTrax());
  const int rate = 256;
  const int page = static_cast<int>(w->GetTrax()->GetScreenSmpl());
  EXPECT_EQ(page, 20 * rate);
  EXPECT_EQ(tit->m_nViewStartSmpl, 0);
  EXPECT_EQ(static_cast<int>(tit->m_nLoadedSmpl), page);
  // The bar counts whole seconds and stops one short of the recording's 95.
  EXPECT_EQ(w->GetScrollBar()->maximum(), 94);
  EXPECT_EQ(w->GetScrollBar()->pageStep(), 20);

  w->EvHScroll(TracceBase::SB_LINERIGHT, 0);
  EXPECT_EQ(w->GetFirstSample(), rate);
  w->EvHScroll(TracceBase::SB_PAGERIGHT, 0);
  // One second and then one page: 256 + 5120 = 5376 samples, which is second 21 on the bar.
  EXPECT_EQ(w->GetFirstSample(), rate + page);
  EXPECT_EQ(tit->m_nViewStartSmpl, rate + page);
  EXPECT_EQ(w->GetScrollBar()->value(), 21);
  w->EvHScroll(TracceBase::SB_THUMBTRACK, 7);  // unaligned
  EXPECT_EQ(w->GetFirstSample(), 7 * rate);
  w->EvHScroll(TracceBase::SB_PAGELEFT, 0);
  // A page back from sample 1792 would be -3328, so the start is held at 0.
  EXPECT_EQ(w->GetFirstSample(), 0);

  // Past the end: the last full page, ending a second before the end.
  for (int i = 0; i < 10; ++i) w->EvHScroll(TracceBase::SB_PAGERIGHT, 0);
  // Ten pages would be 200 s; the start stops at 24064 - 5120 = 18944, which is second 74.
  EXPECT_EQ(w->GetFirstSample(), 94 * rate - page);
  EXPECT_EQ(tit->m_nViewStartSmpl, 94 * rate - page);
}

TEST_F(TraceWindowTest, SelectorsChangePageAndSensitivity) {
  EEGTraces* w = Open();
  w->setFocus();
  w->EvSetFocus(nullptr);
  ASSERT_EQ(w->PageCombo()->count(), 12);
  // Entry 4 is the 20 s page a window opens with.
  EXPECT_EQ(w->PageCombo()->GetSelIndex(), 4);
  ASSERT_EQ(w->SensCombo()->count(), Sens::kStepCount);
  EXPECT_EQ(w->SensCombo()->currentText().toStdString(),
            Sens::szPageHeight[rec->GetTIT()->GetChn(0)->GetSens()]);

  w->EvHScroll(TracceBase::SB_THUMBTRACK, 33);
  // 10 s a page through the selector's message: the page starts at a whole page.
  widgetextras::SendWindowMessage(w, kPageCombo, 3, 0);
  EXPECT_EQ(w->GetTrax()->GetScreenSmpl(), 2560u);
  // 33 s is sample 8448, or 3.3 pages of 2560; three whole pages give 7680, which is 30 s.
  EXPECT_EQ(w->GetFirstSample(), 30 * 256);
  // 4 min a page is longer than the recording: 5 s a page instead.
  w->EvCbPageTime(7);
  EXPECT_EQ(w->GetTrax()->GetPageView(), 2);
  EXPECT_EQ(w->PageCombo()->GetSelIndex(), 2);
  // 7680 is already six whole pages of 1280 samples, so the change to 5 s does not move the start.
  EXPECT_EQ(w->GetFirstSample(), 30 * 256);

  widgetextras::SendWindowMessage(w, kSensCombo, Sens::uV10, 0);
  const ChnType* c = rec->GetTIT()->GetChn(0);
  // 10 µV/mm is 100 µV/cm.
  EXPECT_DOUBLE_EQ(w->GetTrax()->GetChnToDrawParamsMap()[c].m_UnitPerCm, 100.0);
  EXPECT_EQ(w->SensCombo()->GetSelIndex(), Sens::uV10);
}

TEST_F(TraceWindowTest, TwoWindowsKeepTheirOwnPages) {
  EEGTraces* a = Open(0);
  EEGTraces* b = Open(1);
  EEGTraceInfoType* tit = rec->GetTIT();
  a->EvHScroll(TracceBase::SB_THUMBTRACK, 40);
  EXPECT_EQ(tit->m_nViewStartSmpl, 40 * 256);
  // Scrolling the first window moved the shared range; the focus brings back this window's page
  // without changing the start the other one keeps.
  b->EvSetFocus(nullptr);
  EXPECT_EQ(b->GetFirstSample(), 0);
  EXPECT_EQ(tit->m_nViewStartSmpl, 0);
  a->EvSetFocus(nullptr);
  EXPECT_EQ(tit->m_nViewStartSmpl, 40 * 256);
}

TEST_F(TraceWindowTest, PaintsThePageAndKeepsTheAxisFont) {
  EEGTraces* w = Open();
  QImage shot = w->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // The grid frame is drawn in black.
  const QRect g = w->GetTrax()->GetGridRect();
  // Taken at the middle of the top edge.
  EXPECT_EQ(shot.pixelColor(g.left() + g.width() / 2, g.top()), QColor(0, 0, 0));
  // A zero-size window lays nothing out and does not fail.
  w->EvSize(false, QSize(0, 0));

  panekit::LogFont font;
  font.height = 17;
  w->WriteUserFont("AxisFont", font, 17);
  // The stored colour has red in its lowest byte, so 0x0000FF comes back as QColor(255, 0, 0).
  w->WriteChildInt("AxisFontColor", 0x0000FF);
  w->LoadUserSettings();
  EXPECT_EQ(w->GetAxisFontColor(), QColor(255, 0, 0));
  w->SaveUserSettings();
  // The fallback is 0, so 17 can only come from the stored settings.
  EXPECT_EQ(w->ReadChildInt("AxisFontHgh", 0), 17);
}

}  // namespace
