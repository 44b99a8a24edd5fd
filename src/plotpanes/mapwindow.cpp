/*
 * Shows one electrode map in a widget, a flat Map2d or a Map3DX head as chosen at construction,
 * with a label below and a colour scale at the right. Setters such as SetValues keep their
 * argument, hand it to the map and request a repaint, which runs from paintEvent through PaintOn
 * to the map, the label and the scale. Map and label are both placed from m_viewport, so
 * ApplyViewport must run after the window's size or the scale's visibility changes. Paints and
 * mouse actions reach the listener through Notify, and a left drag turns the head if mouse notices
 * are on.
 */
#include "plotpanes/mapwindow.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/os/folders.h"
#include "scalpplot/map2d.h"
#include "syscore/textconv.h"
#include "widgets/panekit/palette.h"

namespace plotpanes {

std::string CutText(char const* text, size_t max) {
  std::string s = text ? text : "";
  syscore::CutUtf8(s, max);
  return s;
}

// Keeps only what follows the last slash, backslash or colon, so "C:\maps\head.dat" gives
// "head.dat", and puts the program folder in front. No separator is added between the two.
std::string ProgramDataFile(std::string const& configured) {
  const size_t slash = configured.find_last_of("/\\:");
  const std::string name = slash == std::string::npos ? configured : configured.substr(slash + 1);
  return CutText((platform::ProgramFolder() + name).c_str(), 259);
}

QFont ReadableFont(QFont font) {
  // pixelSize() is -1 for a font set in points, so the size is then taken from the font Qt
  // resolves.
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  if (pixels < kReadablePixels) font.setPixelSize(kReadablePixels);
  return font;
}

void ReleaseMouseGrab() {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

}  // namespace plotpanes

namespace {

using plotpanes::CutText;

const QColor kLightRed(255, 96, 96);

}  // namespace

TMapWindow::TMapWindow(QWidget* parent, GenericPlatform* platform, std::vector<ElectInfo> const& electrodes,
                       bool is3D, bool notifyMouse, int numNear, char const* file, int number, int palette)
    : QWidget(parent),
      m_platform(platform),
      m_electrodes(electrodes),
      m_notifyMouse(notifyMouse),
      m_is3D(is3D),
      m_palette(palette),
      m_number(number),
      m_numNear(numNear),
      m_file(CutText(file, 259)) {
  char name[64];
  std::snprintf(name, sizeof name, "PlotSheet_%d", number);
  m_name = name;
  m_font = QFont("Times New Roman");
  m_font.setPixelSize(15);
  m_font.setWeight(QFont::Normal);
  setAutoFillBackground(false);
  resize(400, 400);
  // Both maps are built from m_electrodes, m_file and m_name, so these must be set before this
  // point.
  if (m_is3D)
    m_map =
        std::make_unique<Map3DX>(this, m_electrodes, m_numNear, m_file.c_str(), m_name.c_str(), m_palette);
  else
    m_map = std::make_unique<Map2d>(this, m_electrodes, m_numNear, m_file.c_str(), m_name.c_str(), m_palette);
  m_map->Setup(this);
  m_map->SetBackColor(scalpplot::MakeRgb(m_backColor.red(), m_backColor.green(), m_backColor.blue()));
  if (auto* head = Get3D()) head->ViewTop();
  // The resize above ran before there was a map, so the map gets its first viewport here.
  ApplyViewport(rect());
}

TMapWindow::~TMapWindow() = default;

void TMapWindow::Notify(Notice notice) {
  if (m_notify) m_notify(notice, m_number);
}

// A null label keeps the present one, whereas SetLabel clears it on null. The values are also kept
// here because PaintOn passes them to the map at each draw.
bool TMapWindow::SetValues(std::vector<double> const& values, char const* label, bool render) {
  if (label) m_label = CutText(label, 255);
  m_values = values;
  if (!m_map) return false;
  const bool result = m_map->SetValues(values);
  if (auto* head = Get3D(); head && render) head->Render();
  update();
  return result;
}

void TMapWindow::SetLabel(char const* label) {
  m_label = CutText(label, 255);
  update();
}

void TMapWindow::SetNoData(bool none) {
  if (none == m_noData) return;
  m_noData = none;
  update();
}

void TMapWindow::SetMeasureUnit(char const* unit) { m_measureUnit = CutText(unit, 63); }

void TMapWindow::SetRange(double min, double max, bool autoScale, bool zeroMin) {
  if (m_map) m_map->SetRange(min, max, autoScale, zeroMin);
  update();
}

// The range is held by the map alone. Without a map the four outputs keep what the caller put in
// them.
bool TMapWindow::GetRange(double& min, double& max, bool& autoScale, bool& zeroMin) const {
  if (m_map) {
    max = m_map->GetMax();
    min = m_map->GetMin();
    autoScale = m_map->GetAutoScale();
    zeroMin = m_map->GetZeroMin();
  }
  return true;
}

bool TMapWindow::SetPalette(int palette) {
  m_palette = palette;
  const bool result = m_map && m_map->SelectPalette(palette);
  update();
  return result;
}

// Leaves a tenth of the width for the colour scale, if shown, and a twelfth of the height for the
// label. A 400 by 400 window with the scale gives a map of 360 by 367. The corners passed to QRect
// are inclusive, hence the -1.
QRect TMapWindow::ViewportOf(QRect const& r) const {
  int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
  if (m_showPalette) right -= r.width() / 10;
  bottom -= r.height() / 12;
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TMapWindow::ApplyViewport(QRect const& r) {
  m_viewport = ViewportOf(r);
  // An empty viewport is stored but not passed to the map; PaintOn makes the same test and then
  // skips the map.
  if (m_map && m_viewport.width() > 0 && m_viewport.height() > 0) m_map->ResizeViewport(m_viewport);
}

void TMapWindow::ShowPalette(bool show) {
  if (show == m_showPalette) return;
  m_showPalette = show;
  ApplyViewport(rect());
  update();
}

void TMapWindow::ReSize(QRect const& r) {
  ApplyViewport(r);
  update();
}

void TMapWindow::SetInvertPaletteColors(bool invert) {
  m_invertPaletteColors = invert;
  if (m_map) m_map->SetInvertPalette(invert);
  update();
}

bool TMapWindow::SetActive(bool active) {
  const bool was = m_active;
  m_active = active;
  update();
  return was;
}

void TMapWindow::SetFont(QFont const& font) {
  m_font = font;
  update();
}

bool TMapWindow::ShowElectrodes(bool show) {
  const bool result = m_map && m_map->ShowElectrodes(show);
  update();
  return result;
}

// On a flat map this changes nothing and still returns true.
bool TMapWindow::SetTransp(int percent) {
  if (!m_map) return false;
  bool result = true;
  if (auto* head = Get3D()) result = head->SetTransp(percent);
  update();
  return result;
}

bool TMapWindow::SetPosition(scalpplot::Vec3 const& p) {
  if (!m_map || (p.x == 0 && p.y == 0 && p.z == 0)) return false;
  if (auto* head = Get3D()) head->Render();
  update();
  return true;
}

// Takes the layout GetOrientation returns: yaw and pitch in spin.x and spin.y, zoom in extra.x.
// The zoom only has to come within half a unit of the target, so the two loops don't work against
// each other.
bool TMapWindow::SetOrientation(scalpplot::Vec3 const& spin, scalpplot::Vec3 const& extra, bool render) {
  if (!m_map) return false;
  if (auto* head = Get3D()) {
    // Zoom is kept as whole steps of the zoom commands.
    while (head->GetZoom() < extra.x - 0.5f) head->ZoomIn();
    while (head->GetZoom() > extra.x + 0.5f) head->ZoomOut();
    head->SetSpin(spin.x, spin.y);
    if (render) head->Render();
  }
  update();
  return true;
}

bool TMapWindow::GetOrientation(scalpplot::Vec3& spin, scalpplot::Vec3& extra) const {
  spin = {0, 0, 0};
  extra = {0, 0, 0};
  if (!m_map) return false;
  if (m_is3D) {
    auto const* head = static_cast<Map3DX const*>(m_map.get());
    spin = {head->GetSpinYaw(), head->GetSpinPitch(), 0};
    extra = {head->GetZoom(), 0, 0};
  }
  return true;
}

void TMapWindow::SetMapHome() {
  if (auto* head = Get3D()) head->Render();
  update();
}

double TMapWindow::GetDiag() const {
  return m_is3D && m_map ? static_cast<Map3DX const*>(m_map.get())->GetDiag() : 0.0;
}

// Gives the label's centre in x and its baseline in y. Dividing by 2.2 instead of 2 shifts the
// centre left to about the middle of the narrowed map: 181 in a window 400 wide. With a height of
// 400, a viewport of 367 and a font height of 18, the baseline is 400 - 23 / 2 = 389.
QPoint TMapWindow::ComputeLabelPos() const {
  const QFontMetrics fm(m_font);
  const int th = fm.height();
  const int w = width(), h = height();
  const int x = static_cast<int>(m_showPalette ? w / 2.2 : w / 2.0);
  const int hv = m_viewport.height();
  const int y = h - (h - 1 - hv - th / 2) / 2;
  return {x, y};
}

// The scale takes the middle third of the height, raised by a twelfth of its length. For 400 by
// 400 it spans x from 380 to 393 and y from 122 to 256. The returned height is negative (-134), so
// normalising the rectangle would lose the direction of the scale.
QRect TMapWindow::PaletteRect() const {
  const int w = width(), h = height();
  const int left = w - w / 20;
  const int right = left + w / 30;
  int top = 0, bottom = h;
  const int third = (bottom - top) / 3;
  top += third;
  bottom -= third;
  const int up = (bottom - top) / 12;
  top -= up;
  bottom -= up;
  // Top and bottom exchanged: the scale runs upwards from the minimum.
  return QRect(left, bottom, right - left, top - bottom);
}

// A label that fits, or that stands under a drawn map, stays on one line at ComputeLabelPos. Only
// a label too wide for a window without data is wrapped and centred over the whole window.
TMapWindow::LabelLayout TMapWindow::GetLabelLayout() const {
  LabelLayout out;
  out.font = m_font;
  const QString label = QString::fromUtf8(m_label.c_str());
  const QFontMetrics fm(m_font);
  const QPoint at = ComputeLabelPos();
  const int advance = fm.horizontalAdvance(label);
  out.box = QRect(at.x() - advance / 2, at.y() - fm.ascent(), advance, fm.height());
  out.bounds = out.box;
  if (!m_noData || advance <= width()) return out;
  // Nothing else is drawn over an empty map: the whole window holds the text.
  const int margin = std::max(2, width() / 40);
  out.box = rect().adjusted(margin, margin, -margin, -margin);
  out.flags = Qt::AlignCenter | Qt::TextWordWrap;
  // Shrinks the font a pixel at a time until the wrapped text fits. A single word wider than the
  // box can't be wrapped, so it also forces a smaller font. If nothing fits, the one-pixel layout
  // stays.
  for (int pixels = QFontInfo(m_font).pixelSize(); pixels >= 1; --pixels) {
    out.font.setPixelSize(pixels);
    out.bounds = QFontMetrics(out.font).boundingRect(out.box, out.flags, label);
    if (out.box.contains(out.bounds)) break;
  }
  return out;
}

void TMapWindow::DrawExtraInfo(QPainter& painter) {
  painter.save();
  m_labelPos = ComputeLabelPos();
  painter.setPen(m_active ? kLightRed : QColor(Qt::black));
  const QString label = QString::fromUtf8(m_label.c_str());
  const LabelLayout layout = GetLabelLayout();
  painter.setFont(layout.font);
  if (layout.flags)
    painter.drawText(layout.box, layout.flags, label);
  else
    painter.drawText(layout.box.x(), m_labelPos.y(), label);
  // The label may have used a shrunken font, so the window's own font is put back before the scale
  // is drawn.
  painter.setFont(m_font);
  if (m_showPalette && m_map && !m_noData) {
    painter.setPen(Qt::black);
    DrawPalette(painter, m_platform, m_palette, PaletteRect(), 1, m_font, true, m_invertPaletteColors,
                m_measureUnit.empty() ? nullptr : m_measureUnit.c_str(), m_map->GetMin(), m_map->GetMax(), 2);
  }
  painter.restore();
}

// The white fill comes first because the widget doesn't fill its own background, and the label and
// scale go last so that they lie over the map. Sizes come from the widget, not from the painter's
// device.
void TMapWindow::PaintOn(QPainter& painter) {
  if (!m_map) return;
  painter.fillRect(QRect(0, 0, width(), height()), Qt::white);
  if (!m_noData && m_viewport.width() > 0 && m_viewport.height() > 0)
    m_map->Draw(&painter, m_viewport, m_values);
  DrawExtraInfo(painter);
}

void TMapWindow::paintEvent(QPaintEvent*) {
  if (!m_map) return;
  // Sent before the painter is opened, so values or a label the listener sets now are already in
  // this paint.
  Notify(CmPaintMap);
  QPainter painter(this);
  PaintOn(painter);
}

void TMapWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A minimised or empty window keeps its last viewport.
  if (width() <= 0 || height() <= 0 || isMinimized()) return;
  ApplyViewport(QRect(0, 0, width(), height()));
}

void TMapWindow::mousePressEvent(QMouseEvent* event) {
  if (!m_notifyMouse || event->button() != Qt::LeftButton) return;
  m_lastMouse = event->position().toPoint();
  m_dragging = true;
  // With the grab, moves and the release still arrive when the pointer leaves the window. EndDrag
  // gives it back.
  grabMouse();
  Notify(MsgActiveMap);
}

void TMapWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click starts no drag: what the parent opens
  // for it (a dialog) must get the mouse.
  if (!m_notifyMouse || event->button() != Qt::LeftButton) return;
  EndDrag();
  Notify(MsgActiveMap);
}

// Can be called without a drag: the grab is released only if this window holds it.
void TMapWindow::EndDrag() {
  m_dragging = false;
  if (QWidget::mouseGrabber() == this) releaseMouse();
}

void TMapWindow::mouseMoveEvent(QMouseEvent* event) {
  // The button is tested as well as m_dragging, so a move without the left button held never turns
  // the head.
  if (!m_notifyMouse || !m_dragging || !(event->buttons() & Qt::LeftButton)) return;
  const QPoint now = event->position().toPoint();
  // Measured from the new point back to the old one, so dragging 10 pixels to the right lowers the
  // yaw by 5 degrees.
  const QPoint step = m_lastMouse - now;
  m_lastMouse = now;
  if (auto* head = Get3D()) {
    if (step.isNull()) return;
    // Half a degree a pixel: left-right turns about the vertical axis,
    // up-down tips the head.
    head->SetSpin(head->GetSpinYaw() + 0.5f * step.x(), head->GetSpinPitch() + 0.5f * step.y());
  }
  update();
}

void TMapWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_notifyMouse || event->button() != Qt::LeftButton) return;
  // The grab is given back before the notice, so whatever the listener opens can receive the
  // mouse.
  EndDrag();
  if (m_notifyMouseUp) Notify(MsgMouseUp);
}
