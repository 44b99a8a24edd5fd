/*
 * Runs a rows-by-columns grid of map windows that share one set of values, one electrode list and
 * one palette. The constructor only reads settings. SetupWindow then builds the grid through
 * ResetWindows, which makes or deletes map windows and hands over to SetWholeRect for the layout.
 * Data flows through SetMapValues: a derived window computes values, their range is taken,
 * SetRange runs, and each map gets its row of values. Mouse notices from the maps and the size
 * picker's reports end in the Ev handlers, which move the active mark, copy a view to the other
 * heads or resize the grid. CartoonStat adds selectors that are refilled when the window gets the
 * focus.
 */
#include "plotpanes/multimapwin.h"

#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/os/folders.h"
#include "syscore/platformobject.h"
#include "syscore/textconv.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/palette.h"
#include "widgets/widgetextras/combogadget.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"
#include "widgets/widgetextras/tablewnd.h"

using plotpanes::CutText;

// --- MultiMapWin ------------------------------------------------------------------------------

MultiMapWin::MultiMapWin(GlobalWindow& gw, bool is3D, std::vector<ElectInfo> const& electrodes,
                         char const* name, PModule* module, ChildResInfo const& resInfo)
    : TheChild(gw, name, module, resInfo), m_is3D(is3D), m_electrodes(electrodes) {
  const GenericPlatform* platform = gw.GetPlatform();
  const char* key = is3D ? "File3d" : "File2d";
  const char* fallback = is3D ? "smile2.x" : "mask.bmp";
  std::string file = platform ? platform->ReadCfgStdString(name, key, fallback) : fallback;
  syscore::CutUtf8(file, 259);
  m_mapFile = plotpanes::ProgramDataFile(file);
  const int numNear = platform ? platform->ReadCfgInt(name, "NumNear", 6) : 6;
  // At least 1 and no more than 65535, so the cast to the 16-bit member loses nothing.
  m_numNear = static_cast<unsigned short>(std::clamp(numNear, 1, 0xFFFF));

  m_scaleMode = ReadChildInt("ScaleMode", 0);
  m_minScale = ReadChildDouble("MinScale", -10.0);
  m_maxScale = ReadChildDouble("MaxScale", 10.0);
  // Sizes are unsigned 16-bit: negative settings end at the maximum.
  auto clampSize = [](int value, unsigned short max) {
    // A setting of 0 becomes 1, because CellRect divides by both counts. For rows, -1 turns into
    // 65535 and ends at 8.
    const auto v = static_cast<unsigned short>(value);
    return v == 0 ? static_cast<unsigned short>(1) : std::min(v, max);
  };
  m_numRows = clampSize(ReadChildInt("NumRows", 2), kMaxRows);
  m_numCols = clampSize(ReadChildInt("NumCols", 3), kMaxCols);
  m_mapCount = static_cast<unsigned short>(m_numRows * m_numCols);
  // A scale mode other than 0 starts the grid with the one shared bar.
  m_singlePalette = m_scaleMode != 0;
  // The value, label and map tables have the full 128 slots (8 rows by 16 columns) from the start
  // and are not resized with the grid, so an index below m_mapCount always fits. Slots without a
  // window hold null.
  m_values.assign(kMaxMaps, {});
  for (auto& v : m_values) v.reserve(256);
  m_labels.assign(kMaxMaps, {});
  m_maps.assign(kMaxMaps, nullptr);
  m_gridFont.height = 10;
  m_gridFont.weight = 400;
  m_gridFont.faceName = "Verdana";
  m_gridFont.quality = 2;
}

// Deletes the maps while this object is still whole, since their notice callbacks hold its
// pointer. After Destroy the slots are null and the deletes do nothing.
MultiMapWin::~MultiMapWin() {
  for (auto*& map : m_maps) {
    delete map;
    map = nullptr;
  }
  delete m_picker.data();
}

QFont MultiMapWin::GridFont() const { return panekit::ToQFont(m_gridFont); }

// Gives null for an index outside the table, and also for a slot beyond the current grid.
TMapWindow* MultiMapWin::GetMapWindow(int index) const {
  return index >= 0 && index < kMaxMaps ? m_maps[static_cast<size_t>(index)] : nullptr;
}

// The grid is built here and not in the constructor because CreateMap is pure virtual and needs
// the finished derived object. Setting the column count to 0 makes the size differ from the
// request, otherwise ResetWindows would return at once.
void MultiMapWin::SetupWindow() {
  TheChild::SetupWindow();
  const unsigned short cols = m_numCols;
  m_numCols = 0;  // always build the first grid
  ResetWindows(m_numRows, cols);
}

// Maps that fit both the old and the new size are kept with their values. Going from 2x3 to 3x4
// keeps maps 0 to 5 and makes 6 to 11; going back deletes 6 to 11. New maps get no values here,
// they come with the next SetMapValues.
bool MultiMapWin::ResetWindows(unsigned short rows, unsigned short cols) {
  rows = std::clamp<unsigned short>(rows, 1, kMaxRows);
  cols = std::clamp<unsigned short>(cols, 1, kMaxCols);
  if (rows == m_numRows && cols == m_numCols) return false;
  m_numRows = rows;
  m_numCols = cols;
  m_mapCount = static_cast<unsigned short>(rows * cols);
  const QFont font = GridFont();
  for (int i = 0; i < m_mapCount; ++i) {
    if (m_maps[i]) continue;
    TMapWindow* map = CreateMap(i);
    // A map that could not be made leaves its slot null, which is why the loops over m_maps test
    // each pointer.
    if (!map) continue;
    m_maps[i] = map;
    // Changing the parent hides a widget, so this has to come before show().
    if (map->parentWidget() != this) map->setParent(this);
    map->SetNotify([this](TMapWindow::Notice notice, int number) {
      if (notice == TMapWindow::MsgActiveMap) EvMsgActiveMap(static_cast<std::uintptr_t>(number), 0);
      if (notice == TMapWindow::MsgMouseUp) EvMsgMouseUp(static_cast<std::uintptr_t>(number), 0);
    });
    map->show();
    map->SetFont(font);
    // A map made while the grid is locked needs the same setting that CmLock gave to the others.
    map->NotifyMouseMove(m_locked ? static_cast<int>(MsgMouseMove) : 0);
    if (m_electrodesShown) map->ShowElectrodes(true);
    map->update();
  }
  for (int i = m_mapCount; i < kMaxMaps; ++i) {
    delete m_maps[i];
    m_maps[i] = nullptr;
  }
  // The active map may just have been deleted; map 0 exists in every grid size, so the mark falls
  // back to it.
  if (m_activeMap >= m_mapCount) m_activeMap = 0;
  if (m_maps[m_activeMap]) m_maps[m_activeMap]->SetActive(true);
  SetWholeRect();
  return true;
}

int MultiMapWin::TitleTextHeight() const {
  return m_title.empty() ? 0 : QFontMetrics(panekit::ToQFont(GetChildFont())).height();
}

// Draw calls this on each paint. The early return matters: SetWholeRect asks for another paint, so
// a layout on every call would repaint without end. The height is stored first because
// SetWholeRect can return before it does so itself.
void MultiMapWin::ComputeTitleHeight(QPainter const*) {
  const int h = TitleTextHeight();
  if (h == m_titleHeight) return;
  m_titleHeight = h;
  SetWholeRect();
}

// Two title heights are kept free at the top and, with a shared bar, about a twelfth of the width
// at the right. For a 1200x640 client area, title height 20, 2x3 maps and a shared bar, a column
// is 400 - 100/3 = 367 wide and a row 300 high, so cell (1, 2) is at (735, 341) with size 365x298.
// Neighbours are cut from the same rounded edge and each gives up one pixel per side.
QRect MultiMapWin::CellRect(int r, int c) const {
  const int w = GetClientRect().width();
  const int h = GetClientRect().height();
  double colW = static_cast<double>(w) / m_numCols;
  if (m_singlePalette) colW -= (w / 12) / m_numCols;
  const double rowH = static_cast<double>(h - 2 * m_titleHeight) / m_numRows;
  const int left = static_cast<int>(c * colW);
  const int top = static_cast<int>(2 * m_titleHeight + r * rowH);
  const int right = static_cast<int>((c + 1) * colW);
  const int bottom = static_cast<int>(2 * m_titleHeight + (r + 1) * rowH);
  return QRect(left + 1, top + 1, right - left - 2, bottom - top - 2);
}

// Lays out the grid again after a change of size, title, font or bar mode. With a zero scale
// nothing is touched.
void MultiMapWin::SetWholeRect() {
  if (m_XScale == 0.0 || m_YScale == 0.0) return;
  m_titleHeight = TitleTextHeight();
  // The label font grows with the square root of the number of maps, but is never below 12. A
  // child font height of -16 gives 16 * 2.449 / 2.6 = 15 for 2x3 maps; for a single map the result
  // of 6 is raised to 12.
  m_gridFont.height = std::max(
      12, static_cast<int>(std::abs(GetChildFont().height) * std::sqrt(double(m_numRows) * m_numCols) / 2.6));
  const QFont font = GridFont();
  for (int r = 0; r < m_numRows; ++r)
    for (int c = 0; c < m_numCols; ++c) {
      // Maps are numbered row by row, so a new column count moves kept maps to other cells.
      TMapWindow* map = m_maps[static_cast<size_t>(r * m_numCols + c)];
      if (!map) continue;
      map->SetFont(font);
      map->setGeometry(CellRect(r, c));
      map->ShowPalette(!m_singlePalette);
    }
  update();
}

void MultiMapWin::resizeEvent(QResizeEvent* event) {
  TheChild::resizeEvent(event);
  // A minimised or empty window keeps its last layout, as there is no area to divide.
  if (!IsMinimised() && width() > 0 && height() > 0) SetWholeRect();
}

void MultiMapWin::SetSinglePalette(bool single) {
  if (single == m_singlePalette) return;
  m_singlePalette = single;
  SetWholeRect();
}

void MultiMapWin::SetMeasUnit(char const* unit) {
  m_measUnit = CutText(unit, 31);
  update();
}

void MultiMapWin::SetTitle(char const* title) {
  const std::string next = CutText(title, 255);
  // Tested before m_title is replaced: a title that appears or goes away changes the space above
  // the maps. A change from one text to another is left to ComputeTitleHeight.
  const bool relayout = m_title.empty() || next.empty();
  m_title = next;
  if (relayout) SetWholeRect();
  ComputeTitleHeight(nullptr);
  update();
}

QRect MultiMapWin::SinglePaletteRect() const {
  const int w = GetClientRect().width();
  const int h = GetClientRect().height();
  // Starts with the right twelfth of the window, takes its middle third, cuts a sixth off the top
  // and bottom, then moves right by a quarter of the bar's width. For 1200x600 the bar runs from x
  // 1141 to 1175 and from y 500 up to 100, so the returned height is -400.
  int left = w * 11 / 12, right = w, top = 0, bottom = h;
  const int third = (right - left) / 3;
  left += third;
  right -= third;
  const int sixth = h / 6;
  top += sixth;
  bottom -= sixth;
  const int quarter = (right - left) / 4;
  left += quarter;
  right += quarter;
  // Top and bottom exchanged: the scale runs upwards from the minimum.
  return QRect(left, bottom, right - left, top - bottom);
}

void MultiMapWin::Draw(QPainter& dc, bool erase, QRect& rect) {
  TheChild::Draw(dc, erase, rect);
  dc.setBackgroundMode(Qt::TransparentMode);
  // Has to come before the bar and title are drawn, because the title's position uses
  // m_titleHeight.
  ComputeTitleHeight(&dc);
  if (m_singlePalette) DrawSinglePalette(dc);
}

void MultiMapWin::DrawSinglePalette(QPainter& dc) {
  TMapWindow* first = m_maps[0];
  if (!first) return;
  double min = 0, max = 0;
  bool autoScale = false, zeroMin = false;
  // Map 0 stands for the whole grid: its range and colour inversion label the shared bar, so the
  // bar is true for the other maps only while they have the same ones.
  first->GetRange(min, max, autoScale, zeroMin);
  dc.save();
  dc.setPen(Qt::black);
  const QFont font = plotpanes::ReadableFont(panekit::ToQFont(GetChildFont()));
  DrawPalette(dc, GW().GetPlatform(), GetPalIndex(), SinglePaletteRect(), 1, font, true,
              first->GetInvertPaletteColors(), m_measUnit.c_str(), min, max, TA_CENTER);
  if (!m_title.empty()) {
    dc.setFont(font);
    const int w = GetClientRect().width();
    const QString title = QString::fromUtf8(m_title.c_str());
    const QFontMetrics fm(font);
    // 11w/24 is the middle of the area left of the bar: 550 for a width of 1200. Half a title
    // height above the text centres it in the strip of two title heights; the ascent is added
    // because drawText takes the baseline.
    dc.drawText(11 * w / 24 - fm.horizontalAdvance(title) / 2, m_titleHeight / 2 + fm.ascent(), title);
  }
  dc.restore();
}

int MultiMapWin::SetMapValues(bool render) {
  const int r = ComputeAllMapsValues();
  m_valuesPending = false;
  if (r != 0) return r;
  // Start values the wrong way round, so that the first value found replaces both. If they stay
  // so, no value was found.
  m_dataMin = std::numeric_limits<double>::max();
  m_dataMax = std::numeric_limits<double>::lowest();
  for (int i = 0; i < m_mapCount; ++i)
    for (size_t j = 0; j < m_electrodes.size() && j < m_values[i].size(); ++j) {
      // Electrodes switched off do not widen the range, though their values are still passed to
      // the maps below.
      if (!m_electrodes[j].on) continue;
      m_dataMin = std::min(m_dataMin, m_values[i][j]);
      m_dataMax = std::max(m_dataMax, m_values[i][j]);
    }
  // No electrode switched on gives no value: a range of nothing, not the
  // largest doubles.
  if (m_dataMin > m_dataMax) m_dataMin = m_dataMax = 0.0;
  // Runs once the data limits are known and before the maps get their values, so a derived
  // SetRange can use m_dataMin and m_dataMax.
  SetRange();
  for (int i = 0; i < m_mapCount; ++i) {
    if (!m_maps[i]) continue;
    // Passes no more values than there are electrodes, and fewer if the row is shorter: 200 values
    // with 128 electrodes become 128.
    std::vector<double> v(
        m_values[i].begin(),
        m_values[i].begin() + static_cast<long>(std::min(m_values[i].size(), m_electrodes.size())));
    m_maps[i]->SetValues(v, m_labels[i].c_str(), render);
  }
  update();
  return 0;
}

// Writes one line per map, made of the label and its values, each followed by a tab. Without a
// platform object, label "A" with values 1.5 and -2 gives A, 1.50000 and -2.00000. Empty slots
// give no line.
void MultiMapWin::CmCopy2ClpBrd() {
  std::string text;
  GetClipboardFirstRaw(text);
  const GenericPlatform* platform = GW().GetPlatform();
  for (TMapWindow* map : m_maps) {
    if (!map) continue;
    text += map->GetLabel();
    text += '\t';
    for (double v : map->GetValues()) {
      char number[32];
      if (platform)
        platform->FloatToStrEng(number, sizeof number, v, 5);
      else
        std::snprintf(number, sizeof number, "%.5f", v);
      text += number;
      text += '\t';
    }
    text += "\r\n";
  }
  CopyStringToClipboard(text);
}

int MultiMapWin::EvMsgMouseMove(std::uintptr_t, std::intptr_t) { return m_mapCount; }
int MultiMapWin::EvMsgMouseDown(std::uintptr_t, std::intptr_t) { return m_mapCount; }
int MultiMapWin::EvRangeMap(std::uintptr_t, std::intptr_t) { return m_mapCount; }

int MultiMapWin::EvMsgActiveMap(std::uintptr_t wParam, std::intptr_t) {
  // The old mark must be removed before the index changes. A number outside the grid selects map
  // 0, and while the grid is locked no map is marked here.
  if (m_activeMap < m_mapCount && m_maps[m_activeMap]) m_maps[m_activeMap]->SetActive(false);
  m_activeMap = wParam < m_mapCount ? static_cast<unsigned short>(wParam) : 0;
  if (!m_locked && m_maps[m_activeMap]) m_maps[m_activeMap]->SetActive(true);
  return m_mapCount;
}

// Copies the turn and zoom of one map to the others and redraws them. The index must lie inside
// the table; both callers check it first.
void MultiMapWin::ShareView(int from) {
  TMapWindow* source = m_maps[static_cast<size_t>(from)];
  if (!source) return;
  const scalpplot::Vec3 position = source->GetPosition();
  scalpplot::Vec3 spin{}, extra{};
  source->GetOrientation(spin, extra);
  for (int i = 0; i < m_mapCount; ++i) {
    if (i == from || !m_maps[i]) continue;
    m_maps[i]->SetPosition(position);
    m_maps[i]->SetOrientation(spin, extra, true);
  }
}

// Gives -1 for flat maps or a number outside the grid, and copies nothing then.
int MultiMapWin::EvMsgMouseUp(std::uintptr_t wParam, std::intptr_t) {
  if (!m_is3D || wParam >= m_mapCount) return -1;
  ShareView(static_cast<int>(wParam));
  return m_mapCount;
}

int MultiMapWin::EvTransp(std::uintptr_t wParam, std::intptr_t) {
  for (TMapWindow* map : m_maps)
    if (map) map->SetTransp(static_cast<int>(wParam));
  return 1;
}

// The low word holds the columns and the high word the rows: 0x00030004 asks for 3 rows by 4
// columns and returns 12. A zero in either leaves the grid as it is and returns 0. ResetWindows
// limits sizes that are too large, but the result is the product as asked for.
int MultiMapWin::EvTable(std::uintptr_t wParam, std::intptr_t) {
  const auto cols = static_cast<unsigned short>(wParam & 0xFFFF);
  const auto rows = static_cast<unsigned short>((wParam >> 16) & 0xFFFF);
  const int product = rows * cols;
  if (product != 0 && (rows != m_numRows || cols != m_numCols)) ResetWindows(rows, cols);
  return product;
}

void MultiMapWin::CmLock() {
  m_locked = !m_locked;
  if (m_activeMap >= m_mapCount) m_activeMap = 0;
  if (TMapWindow* active = m_maps[m_activeMap]) {
    active->SetActive(!m_locked);
    // Locked heads turn together, so they first all take the view of the active one.
    if (m_locked) ShareView(m_activeMap);
  }
  for (TMapWindow* map : m_maps)
    if (map) map->NotifyMouseMove(m_locked ? static_cast<int>(MsgMouseMove) : 0);
}

void MultiMapWin::CmElectrodes() {
  m_electrodesShown = !m_electrodesShown;
  for (TMapWindow* map : m_maps)
    if (map) map->ShowElectrodes(m_electrodesShown);
}

void MultiMapWin::CmChoosePalette() {
  plotpanes::ReleaseMouseGrab();
  if (!ChoosePalette()) return;
  for (TMapWindow* map : m_maps)
    if (map) map->SetPalette(GetPalIndex());
  update();
}

void MultiMapWin::CmConfigureMap() {
  TMapWindow* first = m_maps[0];
  if (!first || !first->GetMap()) return;
  AbstractMap* source = first->GetMap();
  plotpanes::ReleaseMouseGrab();
  if (!source->ConfigureDlg(this, GW().GetUser())) return;
  // The dialog worked on map 0, so its electrode list becomes the grid's. SetMapValues uses the
  // list's on flags for the range and its length for the number of values, so both count from the
  // next call.
  m_electrodes = source->GetElectrodes();
  // Starts at 1 because map 0 is the source of the settings.
  for (int i = 1; i < kMaxMaps; ++i) {
    if (!m_maps[i] || !m_maps[i]->GetMap()) continue;
    AbstractMap* map = m_maps[i]->GetMap();
    map->SetInvertPalette(source->GetInvertPalette());
    map->ChangeElectrode(m_electrodes, source->GetNumNearest(), false);
    map->SetComputationAlgo(source->GetComputationAlgo(), true);
    map->SetIsoCurves(source->GetIsoCurves());
    m_maps[i]->update();
  }
  update();
}

void MultiMapWin::CmSelectFont() {
  plotpanes::ReleaseMouseGrab();
  if (ChooseChildFont()) {
    // The title height and the label font both derive from the child font, so the layout must be
    // done again.
    SetWholeRect();
    update();
  }
  setFocus();
}

void MultiMapWin::CmTable() {
  // Only one picker exists at a time. The QPointer turns null when the picker is destroyed
  // elsewhere, which makes this delete harmless. The new one reports with MsgMouseMove, which
  // event() sends to EvTable.
  delete m_picker.data();
  m_picker = new TTableWnd(this, QCursor::pos(), kMaxCols, kMaxRows, 5, 4, MsgMouseMove, GW().GetDPI());
  m_picker->show();
}

void MultiMapWin::Posiziona(scalpplot::Vec3 const& spin, scalpplot::Vec3 const& extra) {
  if (m_locked) {
    for (TMapWindow* map : m_maps)
      if (map) map->SetOrientation(spin, extra, true);
  } else if (m_activeMap < m_mapCount && m_maps[m_activeMap]) {
    m_maps[m_activeMap]->SetOrientation(spin, extra, true);
  }
}

namespace {
// The zoom of the map that takes a view (kept as it is).
scalpplot::Vec3 ZoomOf(TMapWindow* map) {
  // Stays zero when there is no map to ask. The view commands need the current zoom because
  // SetOrientation takes turn and zoom together.
  scalpplot::Vec3 spin{}, extra{};
  if (map) map->GetOrientation(spin, extra);
  return extra;
}
}  // namespace

// The fixed views give yaw and pitch in degrees. While locked, the active map's zoom goes to all
// heads along with the turn.
void MultiMapWin::CmTop() { Posiziona({0, 90, 0}, ZoomOf(m_maps[m_activeMap])); }
void MultiMapWin::CmLeft() { Posiziona({270, 0, 0}, ZoomOf(m_maps[m_activeMap])); }
void MultiMapWin::CmRight() { Posiziona({90, 0, 0}, ZoomOf(m_maps[m_activeMap])); }
void MultiMapWin::CmFront() { Posiziona({180, 0, 0}, ZoomOf(m_maps[m_activeMap])); }
void MultiMapWin::CmBack() { Posiziona({0, 0, 0}, ZoomOf(m_maps[m_activeMap])); }

// Home and the keypad's plus and minus act on every map, locked or not, and are not passed on.
// Plus and minus on the main keys go to the base class.
void MultiMapWin::keyPressEvent(QKeyEvent* event) {
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  if (event->key() == Qt::Key_Home) {
    for (TMapWindow* map : m_maps)
      if (map) map->SetMapHome();
    return;
  }
  if (keypad && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus)) {
    const bool in = event->key() == Qt::Key_Plus;
    for (TMapWindow* map : m_maps) {
      if (!map) continue;
      if (Map3DX* head = map->Get3D()) {
        in ? head->ZoomIn() : head->ZoomOut();
        head->Render();
      }
      const double d = map->GetDiag();
      // One step is a tenth of the map's diagonal, negative for zooming in: a diagonal of 50 gives
      // -5 for plus and 5 for minus.
      map->SetPosition({0, 0, static_cast<float>(in ? d / -10.0 : d / 10.0)});
    }
    return;
  }
  TheChild::keyPressEvent(event);
}

// Second way into the handlers, next to the callback set in ResetWindows: here messages arrive as
// events, and the handler's result is stored in the event for the sender. Other messages go to the
// base class.
bool MultiMapWin::event(QEvent* event) {
  if (event->type() == widgetextras::MessageEvent::EventType()) {
    auto* m = static_cast<widgetextras::MessageEvent*>(event);
    switch (m->Message()) {
      case MsgActiveMap:
        m->SetResult(EvMsgActiveMap(m->WParam(), m->LParam()));
        return true;
      case MsgMouseMove:  // the grid-size picker's report
        m->SetResult(EvTable(m->WParam(), m->LParam()));
        return true;
      case MsgMouseDown:
        m->SetResult(EvMsgMouseDown(m->WParam(), m->LParam()));
        return true;
      case MsgMouseUp:
        m->SetResult(EvMsgMouseUp(m->WParam(), m->LParam()));
        return true;
      case MsgRangeMap:
        m->SetResult(EvRangeMap(m->WParam(), m->LParam()));
        return true;
      default:
        break;
    }
  }
  return TheChild::event(event);
}

void MultiMapWin::focusInEvent(QFocusEvent* event) {
  TheChild::focusInEvent(event);
  DrawStatusBar();
}

void MultiMapWin::RedrawSpeedAndStatus() {
  if (m_extraGadget) m_extraGadget->setVisible(true);
  TheChild::RedrawSpeedAndStatus();
}

void MultiMapWin::RemoveSpeedAndStatus() {
  if (m_extraGadget) m_extraGadget->setVisible(false);
  TheChild::RemoveSpeedAndStatus();
}

void MultiMapWin::Destroy(int retVal) {
  for (auto*& map : m_maps) {
    delete map;
    map = nullptr;
  }
  delete m_picker.data();
  TheChild::Destroy(retVal);
  // The constructor reads these same names, so grid size and scale settings return with the next
  // window.
  WriteChildInt("NumRows", m_numRows);
  WriteChildInt("NumCols", m_numCols);
  WriteChildInt("ScaleMode", m_scaleMode);
  WriteChildDouble("MinScale", m_minScale);
  WriteChildDouble("MaxScale", m_maxScale);
}

// --- CartoonStat ------------------------------------------------------------------------------

CartoonStat::CartoonStat(GlobalWindow& gw, bool is3D, std::vector<ElectInfo> const& electrodes,
                         char const* name, PModule* module, ChildResInfo const& resInfo)
    : MultiMapWin(gw, is3D, electrodes, name, module, resInfo) {}

CartoonStat::~CartoonStat() = default;

void CartoonStat::focusInEvent(QFocusEvent* event) {
  MultiMapWin::focusInEvent(event);
  // Refilled at each focus, so the lists follow data sets added or removed in the meantime.
  UpdateCombos();
}

void CartoonStat::RedrawSpeedAndStatus() {
  MultiMapWin::RedrawSpeedAndStatus();
  if (m_secondaryGadget) m_secondaryGadget->setVisible(HasSecondaryData());
}

// The order of the entries is the meaning of m_dataMode: 0 main, 1 difference, 2 statistics. With
// fewer than two data sets there is nothing to compare, so the mode goes back to 0.
void CartoonStat::UpdateCombos() {
  if (m_modeSelector) {
    m_modeSelector->Prepare();
    m_modeSelector->AddString("Main");
    const char* unit = nullptr;
    if (GetDataListSize() < 2) {
      m_dataMode = 0;
      m_modeSelector->SetSelIndex(0);
      unit = "µV";
    } else {
      m_modeSelector->AddString("Difference");
      m_modeSelector->AddString("Statistics");
      // A mode outside 0 to 2 selects no entry and leaves the unit null, so the unit set earlier
      // stays.
      if (m_dataMode >= 0 && m_dataMode <= 2) {
        m_modeSelector->SetSelIndex(m_dataMode);
        unit = m_dataMode == 2 ? "%" : "µV";
      }
    }
    if (unit) SetMeasUnit(unit);
  }
  if (HasSecondaryData()) PopulateCbSec();
  PopulateCbMain();
}
