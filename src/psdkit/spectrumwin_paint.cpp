// The spectrum window's paint: the plot boxes with their measures, the
// legends, and the measures as the clipboard takes them.
#include <QCheckBox>
#include <QPainter>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "plotpanes/mapwindow.h"
#include "psdkit/spectrumwin.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/eegfileinfo.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/colors.h"
#include "widgets/widgetextras/pmodule.h"

using namespace psdkit;

// Builds the clipboard text as one table a spectrum: a heading line with the spectrum's name and
// the selected measures, then a line for each selected band, the cells split by tabs and the lines
// ended by CR LF. An empty line closes each table. With two measures and three bands selected, a
// spectrum takes five lines, the empty one included. The result is empty when no band or no
// measure is selected, and the user is then told which of them is missing.
std::string Spectrum::MeasuresText() {
  SPECT::Globals* g = SPECT::GetGlobals();
  bool anyBand = false, anyMeas = false;
  for (int b = 0; b < SPECT::kNumBands; ++b) anyBand |= g->GetBand(static_cast<unsigned>(b)).selected;
  for (int m = 0; m < SPECT::kNumMeas; ++m) anyMeas |= g->IsMeasSelected(static_cast<unsigned>(m));
  // When both are missing the message speaks of the band, because anyBand alone picks the text.
  if (!anyBand || !anyMeas) {
    PModule* module = GetModule();
    std::string text = module ? module->GetMsgI("String", anyBand ? 7522 : 7521) : std::string();
    // A text that is only the message's number counts as no text, so the built-in English sentence
    // takes its place, as it does without a module.
    if (text.empty() || text == std::to_string(anyBand ? 7522 : 7521))
      text = anyBand ? "No measure is selected: choose one with Select Measures."
                     : "No band is selected: choose one with Select Measures.";
    Msg("%s", text.c_str());
    return {};
  }
  std::vector<SpectrumSingle const*> spectra;
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  RefreshBoxes();
  // The grid gives the spectra in the order of its boxes and passes over boxes without a main
  // spectrum; the other layouts give every sensor of the main result. Without a main result the
  // list stays empty there, and so does the text, with no message.
  if (m_layout == Grid) {
    for (SpectrumPlotBox const& b : m_boxes)
      if (b.GetMain()) spectra.push_back(b.GetMain());
  } else if (main) {
    for (SensorType const* sensor : main->GetSensorsInOrder()) spectra.push_back(main->GetSpectrum(sensor));
  }
  GenericPlatform* p = GW().GetPlatform();
  std::string out;
  for (SpectrumSingle const* s : spectra) {
    out += s->GetName();
    for (int m = 0; m < SPECT::kNumMeas; ++m)
      if (g->IsMeasSelected(static_cast<unsigned>(m)))
        out += "\t" + g->GetBandMeasName(static_cast<unsigned>(m));
    out += "\r\n";
    for (int b = 0; b < SPECT::kNumBands; ++b) {
      SPECT::Band const& band = g->GetBand(static_cast<unsigned>(b));
      if (!band.selected) continue;
      out += SPECT::ShownBandName(band);
      for (int m = 0; m < SPECT::kNumMeas; ++m)
        if (g->IsMeasSelected(static_cast<unsigned>(m))) {
          double v = s->GetMeasure(static_cast<unsigned>(b), static_cast<SPECT::Meas::Type>(m));
          out += "\t" + (p ? p->FloatToStrLoc(v, 3) : std::to_string(v));
        }
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

// Draws the table of measures over one box, and only in a grid of at most two by two boxes. Unlike
// MeasuresText it takes a fixed set of measures, five for a single box and three otherwise, and
// does not look at which bands or measures are selected.
void Spectrum::PaintMeasures(SpectrumPlotBox const& box, QPainter& dc) {
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  if (m_layout != Grid || m_numCols > 2 || m_numRows > 2 || !sd.ShowMeasuresBox || !box.GetMain()) return;
  SPECT::Globals* g = SPECT::GetGlobals();
  bool const single = m_boxes.size() == 1;
  std::vector<int> meas = single ? std::vector<int>{1, 2, 3, 4, 5} : std::vector<int>{1, 3, 5};
  // One line a band at most eight; an empty band's line stays empty.
  int rows = 0;
  if (single) {
    for (int b = 0; b < SPECT::kNumBands; ++b)
      if (g->GetBand(static_cast<unsigned>(b)).hi - g->GetBand(static_cast<unsigned>(b)).lo > 0.01) ++rows;
  } else {
    rows = SpectrumDisplay::kBandColors;
  }
  QFont font = box.ScaledFont(0.025);
  dc.setFont(font);
  QFontMetrics fm(font);
  int const n = static_cast<int>(meas.size());
  double const t = fm.height();
  QRect const r = box.GetRect();
  // Columns are sized from the box and not from the texts, so the table keeps its proportions when
  // the box is resized.
  double const w = 0.08 * r.width() * kWidth;
  int const right = r.left() + static_cast<int>(r.width() * kRight) - static_cast<int>(0.06 * r.width());
  int const top = r.top() + static_cast<int>(r.height() * (kTop + 0.08));
  // The width is one column for each measure and 1.1 columns for the band names: 6.1 columns with
  // five measures, 4.1 with three. The extra row in the height holds the measure names.
  QRect bg(static_cast<int>(right - w * (n + 1.1)), top, static_cast<int>(w * (n + 1.1)),
           static_cast<int>((rows + 1) * 1.3 * t));
  // The alpha of 160 lets the curve show through the table.
  QColor gray(192, 192, 192, 160);
  dc.fillRect(bg, gray);
  dc.setPen(Qt::gray);
  dc.drawRect(bg);
  dc.setPen(Qt::black);
  GenericPlatform* p = GW().GetPlatform();
  for (int j = 0; j < n; ++j) {
    QString name =
        QString::fromStdString(g->GetBandMeasName(static_cast<unsigned>(meas[static_cast<size_t>(j)])));
    // Columns are aligned on their right ends, counted back from the right edge: with three
    // measures the first ends two widths left of it and the last ends on it. The values below use
    // the same formula, so they line up with these names.
    int end = static_cast<int>(right - (n - 1 - j) * w);
    dc.drawText(QPoint(end - fm.horizontalAdvance(name), top + fm.ascent()), name);
  }
  auto const& colors = SpectrumDisplay::BandColors();
  for (int b = 0; b < rows && b < SPECT::kNumBands; ++b) {
    SPECT::Band const& band = g->GetBand(static_cast<unsigned>(b));
    if (band.hi - band.lo <= 0.01) continue;
    // Row 0 belongs to the measure names, so band 0 starts 1.3 font heights below the top.
    int y = top + static_cast<int>((b + 1) * 1.3 * t) + fm.ascent();
    dc.setPen(colors[static_cast<size_t>(b)]);
    QString name = QString::fromStdString(SPECT::ShownBandName(band));
    // The band name ends one column width left of where the first value ends.
    dc.drawText(QPoint(static_cast<int>(right - n * w) - fm.horizontalAdvance(name), y), name);
    dc.setPen(Qt::black);
    for (int j = 0; j < n; ++j) {
      double v = box.GetMain()->GetMeasure(static_cast<unsigned>(b),
                                           static_cast<SPECT::Meas::Type>(meas[static_cast<size_t>(j)]));
      QString text = QString::fromStdString(p ? p->FloatToStrLoc(v, 2) : std::to_string(v));
      int end = static_cast<int>(right - (n - 1 - j) * w);
      dc.drawText(QPoint(end - fm.horizontalAdvance(text), y), text);
    }
  }
}

// Writes the legend for a print or picture, twice: upward along the right side and in lines below
// the boxes. It needs a manager and a recording, neither of which is checked here; Draw gets this
// far only with a manager that has a main result.
void Spectrum::PrintLegend(QPainter& dc) {
  SpectMacroResult* main = m_mgr->GetMain();
  if (!main) return;
  SpectMacroResult* sec = m_mgr->GetSecondary();
  int const h = std::max(1, m_view.height());
  // All sizes follow the view's height, so the legend scales with the page: a view 1600 high gives
  // lines of 20 pixels and a pen 3 wide. The lower limit of 1 keeps the font's pixel size valid
  // for a tiny view.
  int const line = std::max(1, h / 80);
  QFont font("Verdana");
  font.setPixelSize(line);
  font.setWeight(QFont::Normal);
  dc.save();
  dc.setFont(font);
  // The recording: patient (birth date), what is shown, the montage; the p
  // scale of the statistics curve when two spectra are compared.
  std::string first = m_recording->GetPatientName();
  if (char const* birth = m_recording->GetPatientBirthDate(); birth && *birth)
    first += std::string(" (") + birth + ")";
  first += " " + m_mgr->GetCurrMeasEntityStr();
  if (m_recording->GetTIT() && m_recording->GetTIT()->GetMtg())
    first += " " + m_recording->GetTIT()->GetMtg()->GetName();
  if (sec) {
    std::ostringstream p;
    // A stream prints 0.05 as it stands, where std::to_string would give 0.050000.
    p << m_mgr->GetPThreshold();
    first += " p-scale: " + p.str();
  }
  auto results = [](SpectMacroResult* r) {
    char proc[128] = {};
    r->GetProcDataString(proc, sizeof proc);
    return r->GetMacro().GetProcEventString() + " " + proc + " ";
  };
  std::string const second = results(main);
  std::string const third = sec ? results(sec) : std::string();
  // The same lines written upward in the margin right of the boxes.
  std::vector<std::string> marks{first, second};
  if (sec) marks.push_back(third);
  dc.setPen(Qt::black);
  for (size_t i = 0; i < marks.size(); ++i) {
    // Each text has its own save and restore, since the shifts and turns would otherwise add up
    // from one to the next.
    dc.save();
    dc.translate(m_view.right() + static_cast<int>(i + 1) * line, m_view.bottom() - 10);
    dc.rotate(-90);
    dc.drawText(QPoint(0, 0), QString::fromStdString(marks[i]));
    dc.restore();
  }
  // Below the boxes, each text with its top at its line (its colour's mark
  // through the middle of it).
  int const bottom = m_view.bottom();
  int const ascent = QFontMetrics(font, dc.device()).ascent();
  // The lines are placed from the bottom up: the description is lowest, the main result is one
  // line above it, and the second result, if there is one, is next to the boxes.
  dc.drawText(QPoint(10, bottom + 2 * line + ascent), QString::fromStdString(first));
  QColor c = widgetextras::FromColorRef(main->GetMacro().GetColor());
  dc.setPen(QPen(c, h / 800 + 1));
  // Three halves of a line down is the middle of the main result's line: with a height of 1600
  // that line runs from 20 to 40 below the view and the mark lies at 30.
  dc.drawLine(10, bottom + 3 * h / 160, 10 + 2 * line, bottom + 3 * h / 160);
  dc.drawText(QPoint(20 + 2 * line, bottom + line + ascent), QString::fromStdString(second));
  if (sec) {
    QColor c2 = widgetextras::FromColorRef(sec->GetMacro().GetColor());
    dc.setPen(QPen(c2, h / 800 + 1));
    dc.drawLine(10, bottom + h / 160, 10 + 2 * line, bottom + h / 160);
    dc.drawText(QPoint(20 + 2 * line, bottom + ascent), QString::fromStdString(third));
  }
  dc.restore();
}

// Names the two compared results side by side in their colours, the main one first. A single
// result gets no legend. The height comes from PlotFontHeight, which Draw sets before calling
// this.
void Spectrum::ScreenLegend(QPainter& dc) {
  SpectMacroResult const* main = m_mgr->GetMain();
  SpectMacroResult const* second = m_mgr->GetSecondary();
  if (!main || !second) return;
  // The grid leaves a line of the plot font's height below its boxes.
  int const h = std::max(8, GetSpectrumDisplay().PlotFontHeight);
  QFont font = GetSpectrumDisplay().PlotFont;
  font.setPixelSize(std::max(6, h * 3 / 4));
  dc.save();
  dc.setFont(font);
  QFontMetrics const fm(font);
  int const mid = m_view.bottom() - h / 2;
  int x = m_view.left() + 10;
  for (SpectMacroResult const* r : {main, second}) {
    QColor const c = widgetextras::FromColorRef(r->GetMacro().GetColor());
    dc.setPen(QPen(c, 2));
    dc.drawLine(x, mid, x + 2 * h, mid);
    QString const name = QString::fromStdString(r->GetName());
    dc.drawText(QPoint(x + 2 * h + 6, mid + fm.ascent() / 2 - 1), name);
    // Steps over what was just drawn, then leaves a gap of three heights: with h at 12 and a name
    // 80 wide the next entry starts 24 + 6 + 80 + 36 = 146 further right.
    x += 2 * h + 6 + fm.horizontalAdvance(name) + 3 * h;
  }
  dc.restore();
}

// Paints the window or, for another device, a page. The order matters: the view, options, boxes
// and frequency limits are settled first, then the shared maximum is taken over all boxes, and
// only then is each box given its range and drawn.
void Spectrum::Draw(QPainter& dc, bool erase, QRect& area) {
  // A painter on another device still counts as the screen when its area equals the window's
  // rectangle.
  bool const screen = dc.device() == this || area == rect();
  // Off the screen 5 percent is left free at the right and below for PrintLegend: a page 1600 high
  // gives a view of 1520, and three legend lines of 19 fit into the 80 left.
  if (area != m_view)
    m_view = screen ? rect() : QRect(0, 0, area.width() * 95 / 100, area.height() * 95 / 100);
  if (erase) dc.fillRect(area, m_BkColor);
  // Without a spectrum the window is empty, unless the one asked for was refused.
  if ((!m_mgr || !m_mgr->GetMain()) && NoSpectraText().empty()) {
    if (screen) DrawStatusBar();
    return;
  }
  // Past this point both the manager and its main result exist: the check above has returned when
  // they are missing without a reason, and this one returns when there is a reason to show.
  if (const std::string why = NoSpectraText(); !why.empty()) {
    dc.save();
    dc.setPen(Qt::black);
    dc.setFont(plotpanes::ReadableFont(panekit::ToQFont(GetChildFont())));
    dc.drawText(m_view.adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                QString::fromStdString(why));
    dc.restore();
    if (screen) DrawStatusBar();
    return;
  }
  AdjustSpectraOptions();
  SpectrumDisplay& sd = GetSpectrumDisplay();
  sd.PlotFont = panekit::ToQFont(GetChildFont());
  // The sign of the font's height is dropped and the size doubled, so a height of -11 gives 22. A
  // height of zero gives 12.
  sd.PlotFontHeight =
      std::max(6, std::abs(GetChildFont().height) > 0 ? std::abs(GetChildFont().height) * 2 : 12);
  RefreshBoxes();
  // The scale grows with the longer side of the grid: 0.5 for a single box, 1.0 for four rows or
  // columns.
  sd.FontScale =
      m_layout == Grid ? 0.5 * std::sqrt(static_cast<double>(std::max(m_numRows, m_numCols))) : 1.25;
  ClampFreqs();
  SpectMacroResult* main = m_mgr->GetMain();
  SpectMacroResult* second = m_mgr->GetSecondary();
  auto bins = [&](SpectMacroResult const* r, double f) {
    return r ? r->GetIndexFromFreq(f) : static_cast<unsigned long long>(f);
  };
  // Each result turns the frequencies into bin indexes of its own, so the limits of one must not
  // be used on the other's spectra.
  unsigned long long const m0 = bins(main, sd.MinFreq), m1 = bins(main, sd.MaxFreq);
  unsigned long long const s0 = bins(second, sd.MinFreq), s1 = bins(second, sd.MaxFreq);
  EntityScale const& scale = CurrentScale();
  SPECT::Entity::Type const e = m_mgr->GetMeasEntity();
  // Any real value beats this start. If no box gives one it stays, and is turned into 0 further
  // down.
  double common = -DBL_MAX;
  if (m_commonScale)
    for (SpectrumPlotBox const& b : m_boxes) {
      common = std::max(common, SpectrumPlotBox::MaxOverBins(b.GetMain(), m0, m1, sd.ShowSD));
      common = std::max(common, SpectrumPlotBox::MaxOverBins(b.GetSecondary(), s0, s1, sd.ShowSD));
    }
  // A result edited or computed again since the statistics were made shows
  // with the statistics of what it is now.
  m_mgr->UpdateStatistics();
  bool showT = false, showR = false;
  if (m_page1) {
    showT = m_page1->cbStat->isChecked();
    showR = m_page1->cbSpectRatio->isChecked();
  }
  for (SpectrumPlotBox& b : m_boxes) {
    if (!b.GetMain()) continue;
    // A flat channel (all its samples equal) has no power at any frequency:
    // its box says so, and on its own scale is drawn on a unit range rather
    // than left a hole.
    const bool flat = sd.DataMode == SPECT::Data::Mean &&
                      std::max(SpectrumPlotBox::MaxOverBins(b.GetMain(), m0, m1, false),
                               SpectrumPlotBox::MaxOverBins(b.GetSecondary(), s0, s1, false)) == 0.0;
    // The two coherence entities have fixed ranges, so neither the automatic nor the entered scale
    // touches them.
    if (e == SPECT::Entity::CoherMod) {
      b.SetYRange(0.0, 1.0);
    } else if (e == SPECT::Entity::CoherPhase) {
      double lim = sd.PhaseInDegrees ? 180.0 : M_PI;
      b.SetYRange(-lim, lim, 4, 8);
      // Four steps span the range, so the ticks are 90 degrees or half of pi apart.
      b.SetTickStep(2 * lim / 4);
    } else if (!scale.AutoScale) {
      b.SetYRange(scale.MinY, scale.MaxY);
    } else {
      double top = m_commonScale
                       ? common
                       : std::max(SpectrumPlotBox::MaxOverBins(b.GetMain(), m0, m1, sd.ShowSD),
                                  SpectrumPlotBox::MaxOverBins(b.GetSecondary(), s0, s1, sd.ShowSD));
      if (top == -DBL_MAX) top = 0.0;
      double bottom = 0.0;
      // On a common scale a flat box keeps the shared top, and gets the unit range only if that
      // top is 0 too.
      if (flat && top == 0.0) top = 1.0;
      if (sd.DataMode == SPECT::Data::CSA) top *= 5.0, bottom *= 5.0;
      // The bottom is 0 here, so the zoom and the CSA factor move only the top: a maximum of 2 in
      // CSA with a zoom of 0.5 gives 0 to 5.
      b.SetYRange(bottom * sd.YZoom, top * sd.YZoom);
    }
    // Set on every paint, also when empty, so that a note from an earlier flat spectrum goes away.
    b.SetNote(flat ? "Flat: no power at any frequency" : "");
    if (b.Extent() > 0 && b.GetRect().intersects(area)) {
      b.Draw(dc, showT, showR);
      PaintMeasures(b, dc);
    }
  }
  if (screen) {
    ScreenLegend(dc);
    DrawStatusBar();
    UpdateGadgets();
  } else {
    PrintLegend(dc);
  }
}
