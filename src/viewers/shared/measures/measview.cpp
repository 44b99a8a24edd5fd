#include "viewers/shared/measures/measview.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "syscore/msgbox.h"
#include "syscore/spantext.h"
#include "tracecore/recording/channels.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"

namespace {

// Units and names are UTF-8; older tables hold single-byte texts (0xB5 for
// the micro sign), shown as Latin-1.
QString Shown(std::string const& text) {
  const QString utf8 = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The separator between hours, minutes and seconds of the user's locale.
std::string TimeSeparator() {
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  bool afterHours = false;
  for (QChar c : format) {
    if (c == 'h' || c == 'H') {
      afterHours = true;
    } else if (afterHours && !c.isLetter()) {
      return QString(c).toStdString();
    }
  }
  return ":";
}

std::string CursorTime(char const* label, long long sample, unsigned rate, std::string const& timeSep,
                       std::string const& decSep) {
  // Whole milliseconds in integers: 3723.004 s in double would read .003.
  const long long totalMs = rate ? sample * 1000 / static_cast<long long>(rate) : 0;
  return label + syscore::SpanText(totalMs, true, timeSep, decSep);
}

// The characters of the cell texts FormatValue makes of finite values and
// of the no-value marker.
constexpr char kCellChars[] = " +-.0123456789e*";

}  // namespace

// The glyph and the advance of every cell character in one font on one kind
// of device, taken from Qt's own layout of a text holding every pair of them
// side by side; a cell is then set as that layout sets it, glyph after glyph
// from its right end less its width. A font that kerns a pair or joins two
// characters into one glyph is not usable: its cells are laid out as texts.
struct MeasView::CellGlyphs {
  QFont font;
  int dpiX = 0;
  int dpiY = 0;
  qreal ratio = 1.0;
  bool usable = false;
  std::array<quint32, 128> glyph{};
  // In the layout's fixed point of 1/64 pixel, exact in a double.
  std::array<double, 128> advance{};
  std::array<bool, 128> known{};
  qreal baseline = 0.0;  // below the top of a text
  int height = 0;        // of a text's box
  // One cell's glyphs and places, reused from cell to cell.
  std::array<quint32, kCellText> indexes{};
  std::array<QPointF, kCellText> positions{};
  QGlyphRun run;

  void Take(QFont const& shown, QPaintDevice* device);
};

void MeasView::CellGlyphs::Take(QFont const& shown, QPaintDevice* device) {
  QString probe;
  for (char a : std::string_view(kCellChars))
    for (char b : std::string_view(kCellChars)) {
      probe += QLatin1Char(a);
      probe += QLatin1Char(b);
    }
  QTextLayout layout(probe, shown, device);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e7);
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1 || runs[0].glyphIndexes().size() != probe.size()) return;
  const QList<quint32> glyphs = runs[0].glyphIndexes();
  const QList<QPointF> places = runs[0].positions();
  if (places[0].x() != 0.0) return;
  std::array<double, 128> seen{};
  seen.fill(-1.0);
  for (qsizetype i = 0; i < probe.size(); ++i) {
    const auto c = static_cast<unsigned char>(probe[i].toLatin1());
    if (glyphs[i] == 0 || places[i].y() != places[0].y()) return;
    if (known[c] && glyph[c] != glyphs[i]) return;
    glyph[c] = glyphs[i];
    known[c] = true;
    if (i + 1 == probe.size()) break;
    const double step = places[i + 1].x() - places[i].x();
    if (step < 0.0 || (seen[c] >= 0.0 && seen[c] != step)) return;
    seen[c] = step;
  }
  double width = 0.0;
  for (QChar c : probe) width += seen[static_cast<unsigned char>(c.toLatin1())];
  if (width != line.naturalTextWidth()) return;
  for (char c : std::string_view(kCellChars))
    advance[static_cast<unsigned char>(c)] = seen[static_cast<unsigned char>(c)];
  baseline = places[0].y();
  height = QFontMetrics(shown).height();
  run.setRawFont(runs[0].rawFont());
  usable = runs[0].rawFont().isValid();
}

MeasView::MeasView(QWidget* parent, MeasManager* manager) : m_parent(parent), m_manager(manager) {}

MeasView::~MeasView() = default;

std::vector<MyMeasBase*> MeasView::Selected() const {
  std::vector<MyMeasBase*> out;
  if (m_manager) m_manager->GetSelected(out);
  if (out.size() > kMaxColumns) out.resize(kMaxColumns);
  return out;
}

void MeasView::Size(QPainter& dc, QFont const& font, QRect const& rect) {
  SetFont(font);
  m_rect = rect;
  ComputeExtent(dc);
  SetStartPoint(dc);
}

void MeasView::SetFont(QFont const& font) { m_font = std::make_unique<QFont>(font); }

int MeasView::ComputeExtent(QPainter& dc) {
  if (m_font) dc.setFont(*m_font);
  const QFontMetrics metrics(dc.font());
  const std::vector<MyMeasBase*> selected = Selected();
  int widest = 0;
  for (MyMeasBase* m : selected) {
    // One character more than the name, as the terminating null was measured.
    widest = std::max(widest, metrics.horizontalAdvance(Shown(m->GetShownName()) + QLatin1Char(' ')));
    widest = std::max(widest, metrics.horizontalAdvance(Shown(m->GetShownUnit()) + QLatin1Char(' ')));
  }
  // A cell holds up to nine characters ("-1.00e+04"): a column narrower than
  // that runs its values into the next column's.
  if (!selected.empty())
    for (char const* cell : {"-0000.00 ", "-0.00e+00 "})
      widest = std::max(widest, metrics.horizontalAdvance(QLatin1String(cell)));
  m_columnWidth = widest + 1;
  return m_columnWidth;
}

void MeasView::SetStartPoint(QPainter& dc) {
  if (m_font) dc.setFont(*m_font);
  const QFontMetrics metrics(dc.font());
  const std::vector<MyMeasBase*> selected = Selected();
  for (size_t i = 0; i < selected.size(); ++i) {
    const int x = m_rect.right() + 1 - static_cast<int>(i) * m_columnWidth - 5;
    for (Row& row : m_rows) row.anchor[i].setX(x);
    m_header[i] = QPoint(x, 0);
    const int y = m_topOffset != 0 ? m_topOffset / 2 : metrics.height();
    m_header[kMaxColumns + i] = QPoint(x, y);
  }
}

int MeasView::GetTotExtent() const {
  if (m_rect.width() < 201) return kNarrowExtent;
  return m_columnWidth * static_cast<int>(Selected().size());
}

void MeasView::FormatValue(double value, std::array<char, kCellText>& text) {
  if (value == MyMeasBase::kNoValue) {
    std::snprintf(text.data(), text.size(), "****");
  } else {
    // snprintf cuts a longer text to the cell.
    std::snprintf(text.data(), text.size(), std::fabs(value) > 9999.0 ? "%8.2e" : "%8.2f", value);
  }
}

void MeasView::DrawRight(QPainter& dc, QPoint const& at, std::string const& text) const {
  const QString shown = Shown(text);
  const QFontMetrics metrics(dc.font());
  const int width = metrics.horizontalAdvance(shown);
  const QRect box(at.x() - width, at.y(), width, metrics.height());
  if (dc.backgroundMode() == Qt::OpaqueMode) dc.fillRect(box, dc.background());
  dc.drawText(box, Qt::AlignRight | Qt::AlignTop, shown);
}

MeasView::CellGlyphs* MeasView::GlyphsFor(QPainter& dc) {
  QPaintDevice* device = dc.device();
  const QFont font = dc.font();
  const int dpiX = device ? device->logicalDpiX() : 0;
  const int dpiY = device ? device->logicalDpiY() : 0;
  const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
  if (!m_glyphs || m_glyphs->font != font || m_glyphs->dpiX != dpiX || m_glyphs->dpiY != dpiY ||
      m_glyphs->ratio != ratio) {
    m_glyphs = std::make_unique<CellGlyphs>();
    m_glyphs->font = font;
    m_glyphs->dpiX = dpiX;
    m_glyphs->dpiY = dpiY;
    m_glyphs->ratio = ratio;
    // Underlined or struck-out texts draw lines a glyph run does not.
    if (!font.underline() && !font.strikeOut() && !font.overline()) m_glyphs->Take(font, device);
  }
  // Glyphs are placed as the layout places them on the device itself: a
  // painter turned, scaled or moved by a fraction of a pixel, or a device of
  // a fractional pixel ratio, draws texts.
  const QTransform& transform = dc.worldTransform();
  const bool whole = transform.type() <= QTransform::TxTranslate &&
                     transform.dx() == std::round(transform.dx()) &&
                     transform.dy() == std::round(transform.dy()) && ratio == std::round(ratio);
  return m_glyphs->usable && whole ? m_glyphs.get() : nullptr;
}

void MeasView::DrawCell(QPainter& dc, CellGlyphs* glyphs, QPoint const& at, char const* text) {
  size_t n = 0;
  double width = 0.0;
  for (; glyphs && text[n]; ++n) {
    const auto c = static_cast<unsigned char>(text[n]);
    if (c >= glyphs->known.size() || !glyphs->known[c] || n >= kCellText) {
      glyphs = nullptr;
      break;
    }
    width += glyphs->advance[c];
  }
  if (!glyphs) {
    DrawRight(dc, at, text);
    return;
  }
  // The box of DrawRight: the width rounded to whole pixels.
  const int box = static_cast<int>(std::floor(width + 0.5));
  if (dc.backgroundMode() == Qt::OpaqueMode)
    dc.fillRect(QRect(at.x() - box, at.y(), box, glyphs->height), dc.background());
  double x = at.x() - width;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    glyphs->indexes[i] = glyphs->glyph[c];
    glyphs->positions[i] = QPointF(x, at.y() + glyphs->baseline);
    x += glyphs->advance[c];
  }
  glyphs->run.setRawData(glyphs->indexes.data(), glyphs->positions.data(), static_cast<int>(n));
  // The box is filled: the glyphs go on it as on a transparent background.
  const Qt::BGMode mode = dc.backgroundMode();
  dc.setBackgroundMode(Qt::TransparentMode);
  dc.drawGlyphRun(QPointF(0, 0), glyphs->run);
  dc.setBackgroundMode(mode);
}

void MeasView::Draw(QPainter& dc) {
  if (GetTotExtent() == kNarrowExtent) return;
  dc.save();
  dc.setBackgroundMode(Qt::OpaqueMode);
  dc.setBackground(QBrush(m_backColor));
  if (m_font) dc.setFont(*m_font);
  if (m_drawingEnabled) {
    dc.setPen(QColor(0, 0, 0));
    SetStartPoint(dc);
    const std::vector<MyMeasBase*> selected = Selected();
    std::optional<MeasManager::Round> round;
    if (m_manager) round.emplace(*m_manager);
    for (size_t i = 0; i < selected.size(); ++i) {
      MyMeasBase* m = selected[i];
      DrawRight(dc, m_header[kMaxColumns + i], m->GetShownUnit());
      DrawRight(dc, m_header[i], m->GetShownName());
      MyMeasBase::Values const& values = m->GetValues(m_manager);
      CellGlyphs* glyphs = GlyphsFor(dc);
      for (Row& row : m_rows) {
        auto found = values.find(row.channel);
        const double v = found == values.end() ? 0.0 : found->second;
        row.value[i] = v;
        FormatValue(v, row.text[i]);
        DrawCell(dc, glyphs, row.anchor[i], row.text[i].data());
      }
    }
  }
  m_drawingEnabled = true;
  dc.restore();
}

void MeasView::ClearSheet(QPainter& dc) {
  if (GetTotExtent() == kNarrowExtent) return;
  dc.save();
  dc.setBackgroundMode(Qt::TransparentMode);
  if (m_font) dc.setFont(*m_font);
  dc.setPen(m_backColor);
  const std::vector<MyMeasBase*> selected = Selected();
  for (size_t i = 0; i < selected.size(); ++i) {
    for (Row& row : m_rows) {
      DrawRight(dc, row.anchor[i], row.text[i].data());
      row.text[i][0] = '\0';
    }
    DrawRight(dc, m_header[i], selected[i]->GetShownName());
    DrawRight(dc, m_header[kMaxColumns + i], selected[i]->GetShownUnit());
  }
  m_drawingEnabled = false;
  dc.restore();
}

void MeasView::SetCursors(int a, int b) {
  if (m_manager) m_manager->SetCursors(a, b);
}

void MeasView::UpdateMeasure(QPainter& dc, int a, int b) {
  SetCursors(a, b);
  Draw(dc);
}

void MeasView::SetVertPos(std::map<ChnType const*, int> const& positions) {
  m_rows.clear();
  const size_t count = Selected().size();
  if (count == 0) return;
  auto add = [&](ChnType const* channel, int y) {
    Row row;
    row.channel = channel;
    for (size_t i = 0; i < count; ++i) row.anchor[i] = QPoint(0, y);
    m_rows.push_back(row);
  };
  // Montage order where the manager's trace has one; any channel left follows.
  std::map<ChnType const*, int> left = positions;
  EEGTraceInfoType const* trace = m_manager ? m_manager->GetBipTrace() : nullptr;
  if (MontageType const* mtg = trace ? trace->GetMtg() : nullptr)
    for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it)
      if (auto found = left.find(&*it); found != left.end()) {
        add(found->first, found->second);
        left.erase(found);
      }
  for (auto const& [channel, y] : left) add(channel, y);
}

std::string MeasView::GetClipboardText() const {
  const std::vector<MyMeasBase*> selected = Selected();
  std::string text;
  for (MyMeasBase* m : selected) text += "\t" + m->GetShownName();
  text += "\r\n";
  for (Row const& row : m_rows) {
    text += row.channel ? row.channel->GetLabel() : std::string();
    for (size_t i = 0; i < selected.size(); ++i) text += std::string("\t") + row.text[i].data();
    text += "\r\n";
  }
  EEGTraceInfoType const* trace = m_manager ? m_manager->GetBipTrace() : nullptr;
  const long long start = trace ? trace->m_nViewStartSmpl : 0;
  const unsigned rate = trace ? trace->GetMemDataSR() : 0;
  const std::string timeSep = TimeSeparator();
  const std::string decSep = QString(QLocale::system().decimalPoint()).toStdString();
  const int left = m_manager ? m_manager->GetLeftCursor() : 0;
  const int right = m_manager ? m_manager->GetRightCursor() : 0;
  text += CursorTime("Left:", left + start, rate, timeSep, decSep);
  text += "\t" + CursorTime("Right:", right + start, rate, timeSep, decSep) + "\r\n";
  return text;
}

void MeasView::CopyToClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) {
    platform::BoxRequest box;
    box.text = "Unable to Copy into the Clipboard";
    syscore::ShowBox(box);
    return;
  }
  clipboard->setText(QString::fromStdString(GetClipboardText()));
}

// --- the measure cursor ---------------------------------------------------------

MeasCursor::MeasCursor(QWidget* window, MeasManager* manager, int first, int pageLength, QRect const& grid,
                       int rate, int viewStart, QStatusBar* statusBar)
    : Cursors2(first, pageLength, grid, rate, viewStart, statusBar), m_view(window, manager) {
  m_view.SetCursors(GetSmpl(0), GetSmpl(1));
}

MeasCursor::~MeasCursor() = default;

void MeasCursor::ReDraw(QPainter& dc) {
  m_view.Draw(dc);
  Paint(dc);
}

bool MeasCursor::LeftMouseMove(QWidget& window, QPoint const& point) {
  MouseMove(window, point);
  if (!IsCatched()) return false;
  // The window paints the sheet again with the new cursors.
  m_view.SetCursors(GetSmpl(0), GetSmpl(1));
  window.update();
  return true;
}

int MeasCursor::SetBorder(int top) {
  m_view.SetTopOffset(top);
  return m_view.GetTotExtent();
}
