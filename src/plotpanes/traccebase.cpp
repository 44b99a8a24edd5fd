/*
 * Base of the windows that show a recording's traces page by page. The window keeps its own first
 * sample in m_FirstSmpl, while the loaded range lives in the recording's trace info, which other
 * windows share. Scrolling, page choice, focus and painting change m_FirstSmpl or mark the shared
 * start as stale with -1, then call ResetIndexes, which bounds the start, loads the page when
 * needed and sets the scroll bar. The renderer m_pTrax exists only between CreateObjects and
 * Destroy, so methods that use it test it first.
 */
#include "plotpanes/traccebase.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <algorithm>

#include "syscore/platformobject.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/colors.h"
#include "widgets/widgetextras/combogadget.h"
#include "widgets/widgetextras/messageevent.h"

namespace {

// Labels smaller than this cannot be read, whatever the window's share of the screen.
constexpr int kMinFontPixels = 9;

// The names and times drawn over the traces keep at least three quarters of
// the size of the desktop's own text, which grows with the screen's scale (a
// larger font chosen for a dense screen), and never go below the least
// readable size.
QFont ReadableFont(const panekit::LogFont& font) {
  QFont f = panekit::ToQFont(font);
  int least = kMinFontPixels;
  // The desktop font can be asked for only with a GUI application; without one the fixed least
  // size stands. A desktop font of 16 pixels gives a least size of 12.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    least = std::max(least, QFontInfo(QGuiApplication::font()).pixelSize() * 3 / 4);
  if (f.pixelSize() < least) f.setPixelSize(least);
  return f;
}

}  // namespace

TracceBase::TracceBase(GlobalWindow& gw, EEGFileInfoType* recording, const char* title, PModule* module,
                       const ChildResInfo& resInfo)
    : TheChild(gw, title, module, resInfo), m_pFile(recording) {
  // The window opens at the page the recording already stands on.
  if (m_pFile && m_pFile->GetTIT()) m_FirstSmpl = m_pFile->GetTIT()->m_nViewStartSmpl;
  m_pScroll = new QScrollBar(Qt::Horizontal, this);
  m_pScroll->setObjectName(QStringLiteral("TraceScrollBar"));
  m_pScroll->setEnabled(false);
  // Qt sends this signal after the slider position has moved but before the value follows, so a
  // drag has to read sliderPosition(), not value().
  connect(m_pScroll, &QAbstractSlider::actionTriggered, this, [this](int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub:
        EvHScroll(SB_LINELEFT, 0);
        break;
      case QAbstractSlider::SliderSingleStepAdd:
        EvHScroll(SB_LINERIGHT, 0);
        break;
      case QAbstractSlider::SliderPageStepSub:
        EvHScroll(SB_PAGELEFT, 0);
        break;
      case QAbstractSlider::SliderPageStepAdd:
        EvHScroll(SB_PAGERIGHT, 0);
        break;
      case QAbstractSlider::SliderMove:
        EvHScroll(SB_THUMBTRACK, m_pScroll->sliderPosition());
        break;
      default:
        break;
    }
  });
}

TracceBase::~TracceBase() = default;

void TracceBase::CreateObjects() {
  TheChild::CreateObjects();
  GenericPlatform* platform = GW().GetPlatform();
  QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                        ? QGuiApplication::primaryScreen()
                        : nullptr;
  // Without a screen, assumed sizes keep the resolution usable: 1920 pixels over 508 mm are about
  // 37.8 pixels per centimetre.
  const QSize pixels = screen ? screen->size() : QSize(1920, 1080);
  const QSizeF mm = screen ? screen->physicalSize() : QSizeF(508, 286);
  int widthMM = static_cast<int>(mm.width());
  int heightMM = static_cast<int>(mm.height());
  if (platform) {
    const int w = platform->ReadCfgInt("Video", "XAxisMM", widthMM);
    const int h = platform->ReadCfgInt("Video", "YAxisMM", heightMM);
    // 1 stands for the device's own size.
    if (w != 1) widthMM = w;
    if (h != 1) heightMM = h;
  }
  // A size of zero or less, which a screen or the configuration may give, leaves the member's
  // present resolution alone and avoids a division by zero.
  if (widthMM > 0) m_PixPerCmX = pixels.width() * 10.0 / widthMM;
  if (heightMM > 0) m_PixPerCmY = pixels.height() * 10.0 / heightMM;
  if (!m_pFile) return;
  // Comes after the resolution is known, because the renderer receives it on creation.
  m_pTrax = CreateTrax(nullptr, m_pFile, m_PixPerCmX, m_PixPerCmY);
  if (!m_pTrax) return;
  m_pTrax->SetBkGndColor(m_BkColor);
  m_pTrax->ShowEvents(false);
  if (EEGTraceInfoType* tit = m_pFile->GetTIT())
    if (MontageType const* mtg = tit->GetMtg())
      for (unsigned int i = 0; i < mtg->GetNumTraces(); ++i)
        if (ChnType* c = tit->GetChn(i)) c->ComputeColor();
}

void TracceBase::SetupWindow() {
  m_AxisFont = m_ChildFont;
  TheChild::SetupWindow();
  // The page is not aligned here, so the start taken over from the recording is kept unless it
  // lies out of range.
  if (LoadsPageAtSetup()) ResetIndexes(false, false);
}

void TracceBase::LoadUserSettings() {
  TheChild::LoadUserSettings();
  ReadUserFont("AxisFont", m_AxisFont);
  // Remembers the unscaled height, since EvSize rescales m_AxisFont.height with the window.
  m_AxisFontHeight = m_AxisFont.height;
  m_AxisFontColor = widgetextras::FromColorRef(static_cast<unsigned long>(ReadChildInt("AxisFontColor", 0)));
}

void TracceBase::SaveUserSettings() const {
  TheChild::SaveUserSettings();
  // A copy gets the unscaled height back before it is written; otherwise each session would store
  // the size its window happened to have.
  panekit::LogFont stored = m_AxisFont;
  stored.height = m_AxisFontHeight;
  WriteUserFont("AxisFont", stored, m_AxisFontHeight);
  WriteChildInt("AxisFontColor", static_cast<int>(widgetextras::ColorRef(m_AxisFontColor)));
}

void TracceBase::Destroy(int retVal) {
  TheChild::Destroy(retVal);
  m_pTrax.reset();
}

void TracceBase::SetWholeRect() {
  if (m_pTrax) m_pTrax->Resize(nullptr, m_ClientRect);
}

unsigned long long TracceBase::ComputeScreenSamples(int choice) {
  if (!m_pTrax) return 0;
  const unsigned long long samples = m_pTrax->ComputeScreenSamples(choice);
  // Selects the page view the renderer settled on, which need not be the choice passed in:
  // EvCbPageTime also passes -1.
  if (m_pCbPageTime) m_pCbPageTime->SetSelIndex(m_pTrax->GetPageView());
  return samples;
}

// Applies one step to all channels of the montage, so differing sensitivities become equal.
void TracceBase::ComputeSensitivity(Sens::ep_height step) {
  if (!m_pTrax || !m_pFile || !m_pFile->GetTIT()) return;
  if (MontageType const* mtg = m_pFile->GetTIT()->GetMtg())
    for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it) m_pTrax->ComputeSensitivity(&*it, step);
  if (m_pCbPageAmpl) m_pCbPageAmpl->SetSelIndex(Sens::GetSensIndex(step));
}

// Every change of page ends here. m_FirstSmpl may come in negative or past the end, so callers can
// add and subtract freely. To force a load, a caller sets the shared start to -1 first:
// m_FirstSmpl is at least 0 by the time the two are compared, so they differ.
void TracceBase::ResetIndexes(bool repaint, bool alignToPage) {
  EEGTraceInfoType* tit = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!tit || !m_pTrax) return;
  const unsigned int rate = std::max(1u, tit->GetMemDataSR());
  long long last = tit->GetLastSecondRealSample(0);
  const long long page = m_pTrax->GetScreenSmpl();
  if (m_FirstSmpl < 0) m_FirstSmpl = 0;
  // Compared as unsigned, a negative last - page becomes huge, so a recording shorter than a page
  // skips this branch and is set to 0 below.
  if (static_cast<unsigned long long>(m_FirstSmpl) > static_cast<unsigned long long>(last - page)) {
    // Past the end: the length may have grown (a recording still written).
    m_pFile->LoadLength();
    last = tit->GetLastSecondRealSample(0);
    // With last at 10000 and a page of 2000, a start of 9500 moves back to 8000, so that the final
    // page is full.
    m_FirstSmpl = static_cast<int>(std::max(0LL, last - page));
  }
  // A recording shorter than a page starts at its beginning.
  if (last - page < 0) m_FirstSmpl = 0;
  // Integer division rounds down to a page boundary: with a page of 2000, 4700 becomes 4000.
  if (alignToPage && page > 0) m_FirstSmpl = static_cast<int>(m_FirstSmpl / page * page);
  // A shorter page at the same start needs no load, as its samples are already within the loaded
  // range.
  if (m_FirstSmpl != tit->m_nViewStartSmpl || page > static_cast<long long>(tit->m_nViewLenSmpl)) {
    // The recording widens the load by its processors' lead-in itself and
    // trims it afterwards, so the page is loaded as it is.
    tit->m_nViewStartSmpl = m_FirstSmpl;
    tit->m_nViewLenSmpl = static_cast<unsigned int>(page);
    m_pFile->LoadData();
  }
  m_FirstSmpl = std::max(0, tit->m_nViewStartSmpl);
  if (m_pScroll) {
    // Qt turns a position set from code into a SliderMove action, which would re-enter EvHScroll.
    // As the bar counts whole seconds, that would also cut the start: at 200 samples a second, 450
    // shows as 2 and would come back as 400.
    const QSignalBlocker block(m_pScroll);
    const int maximum = static_cast<int>(std::max(0LL, last) / rate);
    m_pScroll->setRange(0, maximum);
    m_pScroll->setPageStep(std::max(1, static_cast<int>(page / rate)));
    m_pScroll->setSingleStep(1);
    m_pScroll->setSliderPosition(m_FirstSmpl / static_cast<int>(rate));
    m_pScroll->setEnabled(maximum > 0);
  }
  if (repaint) update();
}

void TracceBase::Draw(QPainter& dc, bool, QRect& rect) {
  if (!m_pTrax) return;
  if (EEGTraceInfoType* tit = m_pFile ? m_pFile->GetTIT() : nullptr) {
    const long long available =
        static_cast<long long>(tit->GetNumRealSamples(0)) - std::max(0, tit->m_nViewStartSmpl);
    // Only what the recording still holds is expected: 1000 samples before the end, a page of 2000
    // wants 1000. Comparing with the full page would reload at every paint there.
    const long long wanted = std::min<long long>(m_pTrax->GetScreenSmpl(), std::max(0LL, available));
    if (static_cast<long long>(tit->m_nLoadedSmpl) < wanted) {
      tit->m_nViewStartSmpl = -1;
      // No repaint is requested, because this already runs inside one and update() would schedule
      // another.
      ResetIndexes(false, false);
    }
  }
  if (rect.width() * rect.height() != 0) SetWholeRect();
  m_pTrax->Paint(dc, "", "", false);
  dc.setBackgroundMode(Qt::OpaqueMode);
  if (GW().m_pStatusBar) GW().m_pStatusBar->clearMessage();
}

void TracceBase::FillBackground(QPainter& dc, const QRect& rect) {
  // The renderer's grid is painted over whole at the start of Draw: filled
  // here too, a page's largest area would be painted twice.
  QRect grid;
  // The renderer is laid out first so that its opaque area matches the present size. On other
  // devices the area stays empty and the base fills everything.
  if (m_pTrax && plotpanes::IsRasterDisplay(dc)) {
    if (rect.width() * rect.height() != 0) SetWholeRect();
    grid = m_pTrax->OpaqueArea() & rect;
  }
  if (grid.isEmpty()) {
    TheChild::FillBackground(dc, rect);
    return;
  }
  for (const QRect& part : QRegion(rect).subtracted(grid)) dc.fillRect(part, m_BkColor);
}

// The renderer needs a reference even when the recording has no events manager. The empty one is
// made on first need and owned by the window, so the reference holds as long as the window does.
EventsManager& TracceBase::EventsOf(EEGFileInfoType* recording) {
  if (recording && recording->GetEvMgr()) return *recording->GetEvMgr();
  if (!m_pNoEvents) m_pNoEvents = std::make_unique<EventsManager>();
  return *m_pNoEvents;
}

// Only the renderer gets the enlarged fonts; the members keep their own sizes, so the minimum
// never reaches the saved settings.
void TracceBase::PassFonts() {
  if (!m_pTrax) return;
  m_pTrax->SetLabelFont(ReadableFont(m_ChildFont), QColor(0, 0, 0));
  m_pTrax->SetAxisFont(ReadableFont(m_AxisFont), m_AxisFontColor);
  m_pTrax->SetEventsFont(ReadableFont(m_ChildFont), QColor(0, 0, 0));
}

void TracceBase::EvSize(bool minimised, const QSize& size) {
  EEGTraceInfoType* tit = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (minimised || !tit || tit->GetNumTraces() == 0 || size.width() * size.height() == 0) {
    if (minimised) TheChild::EvSize(true, size);
    return;
  }
  const int bar = m_pScroll ? m_pScroll->sizeHint().height() : 0;
  TheChild::EvSize(false, size);
  // The traces end above the scroll bar, which resizeEvent places along the bottom edge with the
  // same height.
  m_ClientRect.setHeight(std::max(0, size.height() - bar));
  // Scaling restarts from the unscaled height each time; scaling the last result again would let
  // the font drift with every resize.
  m_AxisFont.height = m_AxisFontHeight;
  ScaleFont(m_AxisFont, m_AxisFontHeight);
  PassFonts();
}

void TracceBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_pScroll) {
    const int bar = m_pScroll->sizeHint().height();
    m_pScroll->setGeometry(0, height() - bar, width(), bar);
  }
  EvSize(IsMinimised(), size());
}

// Moves the start by a second, by a page or to a dragged position, without checking the range:
// ResetIndexes does that.
void TracceBase::EvHScroll(int code, int position) {
  EEGTraceInfoType* tit = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!tit || !m_pTrax) return;
  const int rate = static_cast<int>(std::max(1u, tit->GetMemDataSR()));
  const int page = static_cast<int>(m_pTrax->GetScreenSmpl());
  switch (code) {
    case SB_LINELEFT:
      m_FirstSmpl -= rate;
      break;
    case SB_LINERIGHT:
      m_FirstSmpl += rate;
      break;
    case SB_PAGELEFT:
      m_FirstSmpl -= page;
      break;
    case SB_PAGERIGHT:
      m_FirstSmpl += page;
      break;
    case SB_THUMBTRACK:
      // The bar's position is in seconds: at 256 samples a second, position 10 is sample 2560.
      m_FirstSmpl = rate * position;
      break;
    default:
      break;
  }
  ResetIndexes(true, false);
}

void TracceBase::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  EvSetFocus(nullptr);
}

void TracceBase::EvSetFocus(QWidget* lostFocus) {
  TheChild::EvSetFocus(lostFocus);
  EEGTraceInfoType* tit = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (tit && m_FirstSmpl != tit->m_nViewStartSmpl) {
    // Another window moved the shared cursor: this one reloads its own page.
    tit->m_nViewStartSmpl = -1;
    ResetIndexes(false, false);
  }
  update();
  if (GW().m_pStatusBar) GW().m_pStatusBar->clearMessage();
}

void TracceBase::OnFirstFocus(QWidget* lostFocus) {
  TheChild::OnFirstFocus(lostFocus);
  if (!m_pTrax) return;
  if (m_pCbPageTime) {
    // Filling and selecting must not be taken for a choice by the user, so the gadget's signals
    // are held back meanwhile.
    const QSignalBlocker block(m_pCbPageTime);
    m_pCbPageTime->Prepare();
    for (const std::string& label : m_pTrax->GetPageChoices()) m_pCbPageTime->AddString(label);
    ComputeScreenSamples(m_pTrax->GetPageView());
  }
  if (m_pCbPageAmpl) {
    const QSignalBlocker block(m_pCbPageAmpl);
    m_pCbPageAmpl->Prepare();
    for (const char* label : Sens::szPageHeight) m_pCbPageAmpl->AddString(label);
    // The first channel's sensitivity provides the initial selection, and ComputeSensitivity then
    // gives it to the montage's other channels too.
    if (m_pFile && m_pFile->GetTIT())
      if (const ChnType* c = m_pFile->GetTIT()->GetChn(0)) ComputeSensitivity(c->GetSens());
  }
}

void TracceBase::EvCbPageTime(unsigned long long index, long long) {
  if (!m_pTrax) return;
  ComputeScreenSamples(static_cast<int>(index));
  EEGTraceInfoType* tit = m_pFile ? m_pFile->GetTIT() : nullptr;
  // A page lasting longer than the recording is replaced by the renderer's choice -1.
  if (tit && tit->GetMemDataSR() > 0 &&
      m_pTrax->GetScreenSec() > static_cast<double>(tit->GetRecLen(Sample::Real, 1)))
    ComputeScreenSamples(-1);
  // The new page may begin at the same sample, so the stale mark makes sure that it is loaded.
  if (tit) tit->m_nViewStartSmpl = -1;
  ResetIndexes(true, true);
  setFocus(Qt::OtherFocusReason);
}

void TracceBase::EvCbPageAmpl(unsigned long long step, long long) {
  // The index is bounded before the cast, so that one past the end selects the last step. The
  // samples stay the same, hence a repaint without a load.
  ComputeSensitivity(static_cast<Sens::ep_height>(std::min<unsigned long long>(step, Sens::kStepCount - 1)));
  update();
}

// The toolbar gadgets report a choice as a message whose number is their own id and whose first
// parameter is the chosen index. Other messages and events go on to the base class.
bool TracceBase::event(QEvent* event) {
  if (event->type() == widgetextras::MessageEvent::EventType()) {
    auto* message = static_cast<widgetextras::MessageEvent*>(event);
    if (m_pCbPageTime && static_cast<int>(message->Message()) == m_pCbPageTime->GetId()) {
      EvCbPageTime(message->WParam());
      return true;
    }
    if (m_pCbPageAmpl && static_cast<int>(message->Message()) == m_pCbPageAmpl->GetId()) {
      EvCbPageAmpl(message->WParam());
      return true;
    }
  }
  return TheChild::event(event);
}
