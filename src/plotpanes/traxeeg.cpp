/*
 * Lays out, draws and exports one page of a continuous recording. ComputeScreenSamples turns a
 * page choice into seconds, samples and pixels per sample; the drawing, the text export and the
 * pan read-out work from those values, so it has to run before them, and the constructor calls it
 * once. PaintMore and Print both draw the grid first and the displayed channels over it, Print
 * with black curves and the events last.
 */
#include "plotpanes/traxeeg.h"

#include <QPainter>
#include <algorithm>
#include <sstream>

#include "platform/os/muldiv.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/panekit/palette.h"
#include "widgets/widgetextras/colors.h"

namespace {

// Seconds a page (1-7) or seconds a centimetre (8-11).
constexpr double kPageSeconds[8] = {0, 1, 5, 10, 20, 60, 120, 240};
constexpr double kSecondsPerCm[4] = {4.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0};

}  // namespace

TraxEEG::TraxEEG(QPaintDevice* device, GenericPlatform* platform, EventsManager& events,
                 EEGTraceInfoType* trace, double pxCmX, double pxCmY, QStatusBar* statusBar)
    : TraxBase(device, platform, events, trace, pxCmX, pxCmY, statusBar) {
  const std::string& sep = GetDecimalSeparator();
  // The index in this list is the choice number ComputeScreenSamples takes, so the order must
  // match kPageSeconds and, from index 8 on, kSecondsPerCm.
  m_PageChoices = {"1 pix/smp",
                   "1 sec/pg",
                   "5 sec/pg",
                   "10 sec/pg",
                   "20 sec/pg",
                   "60 sec/pg",
                   "2 min/pg",
                   "4 min/pg",
                   "0" + sep + "75 cm/sec",
                   "1" + sep + "5 cm/sec",
                   "3" + sep + "0 cm/sec",
                   "6" + sep + "0 cm/sec"};
  m_PageView = kDefaultPageChoice;
  ComputeScreenSamples(kDefaultPageChoice);
}

TraxEEG::~TraxEEG() = default;

unsigned long long TraxEEG::ComputeScreenSamples(int choice) {
  m_SecondLineOffset = 0;
  if (choice < 0) choice = 2;
  if (choice >= kNumPageChoices) choice = kDefaultPageChoice;
  const double rate = MemRate();
  const int width = m_GridRect.width();
  if (choice >= 1 && choice <= 7) {
    m_ScreenSec = kPageSeconds[choice];
    m_bPaperSpeed = false;
    m_ScreenSmpl = static_cast<unsigned long long>(rate * m_ScreenSec);
    m_PixPerSmpl = m_ScreenSmpl ? static_cast<double>(width) / static_cast<double>(m_ScreenSmpl) : 0.0;
  } else {
    // Choice 4 is handled by the branch above, so a width outside 1 to 3999 pixels cannot lead
    // back here.
    if (width < 1 || width > 3999) return ComputeScreenSamples(kDefaultPageChoice);
    // Choice 0 finds the speed that gives each sample one pixel: at 40 pixels a centimetre and 200
    // samples a second it is 0.2 s a centimetre, and 40 / (200 * 0.2) is 1.
    m_SecPerCm = choice == 0 ? m_PixPerCmX / rate : kSecondsPerCm[choice - 8];
    m_bPaperSpeed = true;
    m_PixPerSmpl = m_PixPerCmX / (rate * m_SecPerCm);
    long long n = m_PixPerSmpl > 0 ? static_cast<long long>(width / m_PixPerSmpl) : 0;
    // The limit by m_Points comes second, so it wins over the minimum of 10.
    n = std::max<long long>(n, 10);
    if (!m_Points.empty()) n = std::min<long long>(n, static_cast<long long>(m_Points.size()));
    m_ScreenSmpl = static_cast<unsigned long long>(n);
    m_ScreenSec = n / rate;
    // What the width holds at this speed decides.
    const double pageSec = width * m_SecPerCm / (m_PixPerCmX > 0 ? m_PixPerCmX : 1.0);
    if (pageSec > 240.0) return ComputeScreenSamples(5);
  }
  if (m_ScreenSec > 240.0) return ComputeScreenSamples(5);
  // Only the choice really used gets here; a fallback above has already stored its own number and
  // returned.
  m_PageView = choice;
  Val2PointX();
  return m_ScreenSmpl;
}

void TraxEEG::DrawGrid(QPainter& dc, QPainter& dc2, const char* text1, const char* text2,
                       const char* textLeft, const char* textRight, bool fill) {
  TraxBase::DrawGrid(dc, dc2, text1, text2, textLeft, textRight, fill);
  if (!m_bShowVerticalLines || m_ScreenSec <= 0.0) return;
  dc2.save();
  dc2.setPen(plotpanes::IsRasterDisplay(dc2) ? m_GridPen : QPen(QColor(0, 0, 0), 0, Qt::DotLine));
  const double w = m_GridRect.width();
  const double pps = w / m_ScreenSec;
  const double spp = m_ScreenSmpl > 1 ? w / static_cast<double>(m_ScreenSmpl - 1) : 0.0;
  // A second narrower than a pixel would only paint the grid grey.
  if (pps >= 1.0) {
    for (int l = 0;; ++l) {
      const int x = static_cast<int>(m_GridRect.left() + l * pps - m_SecondLineOffset * spp);
      if (x > m_GridRect.left()) dc2.drawLine(x, m_GridRect.top() + 1, x, m_GridRect.bottom() - 1);
      if (!(m_GridRect.right() - pps + 1 > x)) break;
    }
  }
  dc2.restore();
}

void TraxEEG::PaintMore(QPainter& dc, const char* text1, const char* text2) {
  DrawGrid(dc, dc, text1, text2, "", "", true);
  QFont underlined = m_LabelFont;
  underlined.setUnderline(true);
  for (const ChnType* c : m_Displayed) {
    dc.setFont(c->GetPolarity() ? underlined : m_LabelFont);
    QPen pen;
    if (c == m_pChnSelected && m_bCatchMode) {
      dc.setPen(Adjust(dc, m_EventsColor));
      pen = QPen(Adjust(dc, m_CaughtColor), 1);
    } else {
      dc.setPen(Adjust(dc, m_LabelColor));
      pen = QPen(Adjust(dc, widgetextras::FromColorRef(c->GetColor())), 0);
    }
    DrawChn(dc, c, pen);
  }
}

void TraxEEG::Print(QPainter& dc, const char* text1, const char* text2, const char* leftText,
                    const char* rightText) {
  if (m_WholeRect.width() * m_WholeRect.height() < 100) return;
  ResetDisplayed();
  dc.save();
  dc.setBackgroundMode(Qt::TransparentMode);
  dc.setPen(m_LabelColor);
  dc.setFont(m_EventsFont);
  DrawGrid(dc, dc, text1, text2, leftText, rightText, false);
  QFont underlined = m_LabelFont;
  underlined.setUnderline(true);
  for (const ChnType* c : m_Displayed) {
    dc.setFont(c->GetPolarity() ? underlined : m_LabelFont);
    dc.setPen(QColor(0, 0, 0));
    DrawChn(dc, c, QPen(QColor(0, 0, 0), 0));
  }
  DrawEvents(dc);
  dc.restore();
  m_bRedraw = false;
}

void TraxEEG::CopySignalsToString(std::string& text) {
  std::ostringstream out;
  for (const ChnType* c : m_Displayed) out << c->GetLabel() << '\t';
  for (unsigned long long i = 0; i < m_ScreenSmpl; ++i) {
    out << '\n';
    for (const ChnType* c : m_Displayed) {
      const std::valarray<float>* data = ChannelData(c);
      const unsigned int k = m_pTC ? m_pTC->GetCircSmpl(static_cast<unsigned int>(i)) : 0;
      // A channel without data, or one too short, writes 0, which keeps the columns in line.
      out << (data && k < data->size() ? (*data)[k] : 0.0f) << '\t';
    }
  }
  text = out.str();
}

double TraxEEG::GetTimeFromPan(const QPoint& point) const {
  const int w = m_GridRect.width();
  if (w == 0 || m_PanMode == 0) return 0.0;
  // Left of the pan position the distance is plain, right of it the sweep's previous pass is
  // meant, one width older. With 1000 pixels for 20 s and the position at 300, x = 200 gives 2 s
  // and x = 400 gives (1000 - 100) pixels, or 18 s.
  int b = point.x() - m_PanPosition;
  if (point.x() > m_PanPosition) b -= w;
  return -b * m_ScreenSec / w;
}
