#include "plotpanes/mappa.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "plotpanes/gadgetactions.h"
#include "plotpanes/mapwindow.h"
#include "plotpanes/plotpanesmodule.h"
#include "plotpanes/traxeeg.h"
#include "scalpplot/electinfo.h"
#include "scalpplot/map2d.h"
#include "scalpplot/map3d.h"
#include "syscore/msgbox.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/sensorcodes.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "widgets/panekit/combobox.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/palette.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/glyphlessbuttons.h"
#include "widgets/widgetextras/indicators.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

// Six significant digits, exponent form below 1e-4 or from 1e6, always a dot.
std::string General6(double value) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

const char* const kMicroVolt = "µV";
// Pixel height of the message a map window shows in place of its map.
constexpr int kMessagePixels = 18;

void ShowStatus(Indicator* indicator) {
  if (indicator) indicator->SetFocus();
}

}  // namespace

// --- MappaBase --------------------------------------------------------------------------------

MappaBase::MappaBase(GlobalWindow& gw, EEGFileInfoType* recording,
                     std::list<SensorType const*> const& sensors, bool is3D, char const* title,
                     PModule* module, ChildResInfo const& resInfo)
    : TracceBase(gw, recording, title, module, resInfo), m_sensors(sensors), m_is3D(is3D) {
  resize(400, 400);
}

MappaBase::~MappaBase() = default;

Map3DX* MappaBase::Get3D() const { return m_is3D ? static_cast<Map3DX*>(m_map.get()) : nullptr; }

std::list<SensorType const*> MappaBase::MappableSensors(EEGFileInfoType* recording) {
  std::list<SensorType const*> list;
  if (recording && recording->GetTIT())
    recording->GetTIT()->GetSensorsListOfType(list, tracecore::TypeCode::Mappable, Sensor::Physical);
  return list;
}

void MappaBase::SetupWindow() {
  TracceBase::SetupWindow();
  if (m_map) m_map->Setup(this);
}

void MappaBase::Destroy(int retVal) {
  TracceBase::Destroy(retVal);
  m_timeCursor.reset();
  m_rangeCursors.reset();
  m_map.reset();
}

std::unique_ptr<Indicator> MappaBase::MakeIndicator(bool pair) {
  EEGTraceInfoType* tit = m_pFile ? m_pFile->GetTIT() : nullptr;
  const int page = m_pTrax ? static_cast<int>(m_pTrax->GetScreenSmpl()) : 1;
  const int rate = tit ? static_cast<int>(std::max(1u, tit->GetMemDataSR())) : 1;
  const int first = tit ? std::max(0, tit->m_nViewStartSmpl) : m_FirstSmpl;
  const QRect strip = m_pTrax ? m_pTrax->GetGridRect() : GetClientRect();
  QStatusBar* status = GW().m_pStatusBar;
  std::unique_ptr<Indicator> made;
  if (pair)
    made = std::make_unique<Cursors2>(0, page, strip, rate, first, status);
  else
    made = std::make_unique<BarMap>(0, page, strip, rate, first, status, QPoint(-1, -1));
  KeepInData(*made, pair ? 2 : 1);
  return made;
}

bool MappaBase::KeepInData(Indicator& indicator, int bars) {
  // A recording shorter than the page: a cursor past its end goes to its
  // share of the samples that exist, or the map would show the empty memory
  // there. The data may come after the cursor.
  const int held = DataOnPage();
  bool moved = false;
  for (int bar = 0; held > 0 && bar < bars; ++bar)
    if (indicator.GetSmpl(bar) >= held) {
      indicator.SetSmpl(held * (bar + 1) / (bars + 1), bar);
      moved = true;
    }
  return moved;
}

int MappaBase::DataOnPage() const {
  EEGTraceInfoType* tit = m_pFile ? m_pFile->GetTIT() : nullptr;
  const int page = m_pTrax ? static_cast<int>(m_pTrax->GetScreenSmpl()) : 0;
  if (!tit) return page;
  return std::min(page, static_cast<int>(std::min<unsigned int>(tit->m_nLoadedSmpl, 1u << 30)));
}

void MappaBase::CreateObjects() {
  TracceBase::CreateObjects();
  if (!m_timeCursor) {
    m_timeCursor = MakeIndicator(false);
    m_currentSample = m_timeCursor->GetSmpl(0);
    m_timeCursor->KillFocus();
  }
  CreateMap();
}

void MappaBase::CreateMap() {
  m_rotating = false;
  const GenericPlatform* platform = GW().GetPlatform();
  int numNear = platform ? platform->ReadCfgInt("Maps", "NumNear", 8) : 8;
  numNear = std::clamp(numNear, 1, 8);
  const int minimum = platform ? platform->ReadCfgInt("Maps", "NumElectMin", scalpplot::kDefaultMinElectrodes)
                               : scalpplot::kDefaultMinElectrodes;
  const char* key = m_is3D ? "File3d" : "File2d";
  const char* fallback = m_is3D ? "head.drv" : "mask.bmp";
  const std::string file = plotpanes::ProgramDataFile(plotpanes::CutText(
      (platform ? platform->ReadCfgStdString("Maps", key, fallback) : std::string(fallback)).c_str(), 260));
  const std::list<SensorType const*> sensors = MappableSensors(m_pFile);
  // The map windows are made with the trace window, whether the user looks at
  // them or not: a recording without positions (any EDF) must open without a
  // box, and the map window says why it stays empty when it is shown.
  m_mapMissing.clear();
  if (static_cast<int>(sensors.size()) < minimum) {
    m_map.reset();
    // Channels whose labels match no electrode have no place on the head:
    // that is why, rather than their number (as the spectral maps say).
    m_mapMissing = sensors.empty() ? std::string(scalpplot::kNoPositionsText)
                                   : scalpplot::NotEnoughElectrodesText(static_cast<int>(sensors.size()), minimum);
    return;
  }
  std::vector<ElectInfo> electrodes;
  for (SensorType const* s : sensors) {
    if (m_is3D) {
      std::array<double, 3> xyz{};
      s->GetCoords3D(xyz);
      // The position files count z toward the nose; the head mesh has its
      // nose on -z (as the spectral maps place their electrodes too).
      electrodes.emplace_back(s->GetName().c_str(), xyz[0], xyz[1] - 2.81, -xyz[2]);
    } else {
      std::array<double, 2> xy{};
      s->GetCoords2D(xy);
      electrodes.emplace_back(s->GetName().c_str(), xy[0], xy[1], 0.0);
    }
  }
  m_map.reset();
  if (m_is3D)
    m_map = std::make_unique<Map3DX>(this, electrodes, numNear, file.c_str(), GetName(), GetPalIndex());
  else
    m_map = std::make_unique<Map2d>(this, electrodes, numNear, file.c_str(), GetName(), GetPalIndex());
  m_map->SetBackColor(0xFFFFFF);
  m_map->Setup(this);
  if (Map3DX* head = Get3D()) head->ViewTop();
  SetWholeRect();
}

void MappaBase::SetWholeRect() {
  const double xs = GetXScale(), ys = GetYScale();
  const QRect mapRect(0, 0, static_cast<int>(500 * xs), static_cast<int>(900 * ys));
  m_stripRect =
      QRect(QPoint(0, static_cast<int>(900 * ys)),
            QPoint(static_cast<int>(500 * xs) - 1, static_cast<int>(900 * ys) + GetChildFont().height - 1));
  m_paletteRect = QRect(QPoint(static_cast<int>(100 * xs), static_cast<int>(920 * ys)),
                        QPoint(static_cast<int>(400 * xs) - 1, static_cast<int>(960 * ys) - 1));
  if (mapRect != m_mapRect) {
    m_mapRect = mapRect;
    if (m_map && !m_mapRect.isEmpty()) m_map->ResizeViewport(m_mapRect);
  }
  QRect traces = GetClientRect();
  traces.setLeft(traces.width() / 2);
  if (m_pTrax && !traces.isEmpty()) m_pTrax->Resize(nullptr, traces);
}

void MappaBase::ComputeSensitivity(Sens::ep_height step) { TracceBase::ComputeSensitivity(step); }

void MappaBase::Draw(QPainter& dc, bool erase, QRect& rect) {
  TracceBase::Draw(dc, erase, rect);
  const std::string missing = m_map ? NoMapText() : m_mapMissing;
  if (m_map && missing.empty()) DrawMap(dc);
  if (m_map && missing.empty() && m_showPalette) DrawPalette(dc);
  if (!missing.empty()) {
    const QRect area = m_mapRect.isEmpty() ? GetClientRect() : m_mapRect;
    dc.save();
    // The window's font scales with its height and gets tiny in a small
    // window; the one thing the window says must stay readable.
    QFont font = panekit::ToQFont(GetChildFont());
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    if (pixels < kMessagePixels) font.setPixelSize(kMessagePixels);
    dc.setFont(font);
    dc.setPen(QColor(0, 0, 0));
    dc.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                QString::fromStdString(missing));
    dc.restore();
  }
}

void MappaBase::DrawMap(QPainter& dc) {
  if (m_timeCursor && KeepInData(*m_timeCursor, 1)) m_currentSample = m_timeCursor->GetSmpl(0);
  if (m_rangeCursors) KeepInData(*m_rangeCursors, 2);
  dc.save();
  dc.setBackgroundMode(Qt::OpaqueMode);
  dc.setFont(panekit::ToQFont(GetChildFont()));
  FillMapData();
  if (!m_mapRect.isEmpty()) m_map->Draw(&dc, m_mapRect, m_values);
  dc.restore();
}

void MappaBase::DrawPalette(QPainter& dc) {
  dc.save();
  dc.fillRect(QRect(m_mapRect.left(), m_paletteRect.top(), m_mapRect.width(), m_paletteRect.height()),
              m_BkColor);
  const double lo = m_instant ? m_map->GetMin() : m_map->GetMax();
  const double hi = m_instant ? m_map->GetMax() : m_map->GetMin();
  ::DrawPalette(dc, GW().GetPlatform(), GetPalIndex(), m_paletteRect, 1,
                plotpanes::ReadableFont(panekit::ToQFont(GetChildFont())), m_paletteLabels, false, kMicroVolt,
                lo, hi, TA_CENTER);
  dc.restore();
}

bool MappaBase::RunMapCommand(int id) {
  switch (id) {
    case MappaEEG::CmInstant:
      CmMapInstant();
      return true;
    case MappaEEG::CmMean:
      CmMapMean();
      return true;
    case MappaEEG::CmRange:
      CmScaleRange();
      return true;
    case MappaEEG::CmFont:
      CmSelectFontLabels();
      return true;
    case MappaEEG::CmViewTop:
      CmTop();
      return true;
    case MappaEEG::CmViewLeft:
      CmLeft();
      return true;
    case MappaEEG::CmViewRight:
      CmRight();
      return true;
    case MappaEEG::CmViewFront:
      CmFront();
      return true;
    case MappaEEG::CmViewBack:
      CmBack();
      return true;
    case MappaEEG::CmChoosePalette:
      CmPalette();
      return true;
    case MappaEEG::CmConfigure:
      CmConfigureMap();
      return true;
    case MappaEEG::CmElectrodes:
      CmMapElectrodes();
      return true;
    case MappaEEG::CmCopyValues:
      CmCopyMapValuesToClipboard();
      return true;
    default:
      return false;
  }
}

void MappaBase::CmMapInstant() { SwitchMode(true); }

void MappaBase::CmMapMean() { SwitchMode(false); }

void MappaBase::SwitchMode(bool instant) {
  m_instant = instant;
  // The mean map's values are never negative: its colours start at zero.
  if (m_map) {
    m_map->SetZeroMin(!instant);
    m_map->SetInvertPalette(!instant);
  }
  std::unique_ptr<Indicator>& old = instant ? m_rangeCursors : m_timeCursor;
  std::unique_ptr<Indicator>& made = instant ? m_timeCursor : m_rangeCursors;
  if (!old) return;
  old.reset();
  made = MakeIndicator(!instant);
  m_currentSample = made->GetSmpl(0);
  ShowStatus(made.get());
  update();
}

void MappaBase::CmMapElectrodes() {
  if (!m_map) return;
  m_electrodesShown = !m_electrodesShown;
  m_map->ShowElectrodes(m_electrodesShown);
  update();
}

void MappaBase::CmPalette() {
  EndRotation();
  if (!ChoosePalette()) return;
  if (m_map) m_map->SelectPalette(GetPalIndex());
  update();
}

void MappaBase::CmScaleRange() {
  EndRotation();
  if (m_map && m_map->SelectRangeDlg(this)) update();
}

void MappaBase::CmConfigureMap() {
  EndRotation();
  if (m_map && m_map->ConfigureDlg(this, GW().GetUser())) {
    m_map->SetValues(m_values);
    update();
  }
}

void MappaBase::CmSelectFontLabels() {
  EndRotation();
  if (!ChooseChildFont()) return;
  if (m_pTrax) m_pTrax->SetLabelFont(panekit::ToQFont(GetChildFont()), GetFontColor());
  SetWholeRect();
  update();
}

std::string MappaBase::MapValuesText() const {
  std::string text = "Name\tIsOn\tX\tY\tZ\tValue";
  if (!m_map) return {};
  const std::vector<ElectInfo> electrodes = m_map->GetElectrodes();
  for (size_t i = 0; i < electrodes.size(); ++i) {
    const ElectInfo& e = electrodes[i];
    text += "\n" + e.name + "\t" + (e.on ? "1" : "0") + "\t" + General6(e.x) + "\t" + General6(e.y) + "\t" +
            General6(e.z) + "\t" + General6(m_map->GetValueFromElectIndex(i));
  }
  return text;
}

void MappaBase::CmCopyMapValuesToClipboard() {
  if (m_map) CopyStringToClipboard(MapValuesText());
}

void MappaBase::CmTop() {
  if (Map3DX* h = Get3D()) h->ViewTop(), update();
}
void MappaBase::CmLeft() {
  if (Map3DX* h = Get3D()) h->ViewLeft(), update();
}
void MappaBase::CmRight() {
  if (Map3DX* h = Get3D()) h->ViewRight(), update();
}
void MappaBase::CmFront() {
  if (Map3DX* h = Get3D()) h->ViewFront(), update();
}
void MappaBase::CmBack() {
  if (Map3DX* h = Get3D()) h->ViewBack(), update();
}

bool MappaBase::EvTransp(int percent) {
  Map3DX* head = Get3D();
  if (!head) return false;
  if (head->SetTransp(percent)) {
    head->Render();
    update();
  }
  return true;
}

void MappaBase::ShowElectrodeUnder(QPoint const& point) {
  if (!m_map || !m_mapRect.contains(point) || !GW().m_pStatusBar) return;
  const int index = m_map->FindElectrode(point);
  GW().m_pStatusBar->showMessage(index >= 0 ? QString::fromUtf8(m_map->FindElectrodeName(point)) : QString());
}

void MappaBase::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && m_mapRect.contains(event->position().toPoint())) CmPalette();
}

void MappaBase::mousePressEvent(QMouseEvent* event) {
  TracceBase::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  for (Indicator* i : {m_timeCursor.get(), m_rangeCursors.get()})
    if (i) i->MouseDown(*this, p);
  if (m_is3D && m_map && m_mapRect.contains(p)) {
    m_rotating = true;
    m_lastMouse = p;
    grabMouse();
    ShowElectrodeUnder(p);
  }
}

void MappaBase::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  for (Indicator* i : {m_timeCursor.get(), m_rangeCursors.get()})
    if (i) i->MouseMove(*this, p);
  if (Map3DX* head = Get3D(); head && m_rotating && (event->buttons() & Qt::LeftButton)) {
    const QPoint step = m_lastMouse - p;
    m_lastMouse = p;
    if (step.isNull()) return;
    // The head turns with the drag, half a degree a pixel.
    head->SetSpin(head->GetSpinYaw() + 0.5f * step.x(), head->GetSpinPitch() + 0.5f * step.y());
    update(m_mapRect);
  }
  ShowElectrodeUnder(p);
}

void MappaBase::EndRotation() {
  m_rotating = false;
  plotpanes::ReleaseMouseGrab();
}

void MappaBase::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (m_rotating) EndRotation();
  int released = -1;
  for (Indicator* i : {m_timeCursor.get(), m_rangeCursors.get()}) {
    if (!i) continue;
    released = i->MouseUp(*this, p);
    m_currentSample = i->GetSmpl(0);
  }
  (void)released;
  update();
}

void MappaBase::StepCursors(int step) {
  // The cursors stay on the page's samples that hold data: 0 to the last one.
  const int page = DataOnPage();
  if (step < 0 && m_currentSample <= 0) return;
  if (step > 0 && m_currentSample >= page - 1) return;
  if (m_timeCursor) {
    m_timeCursor->MoveAndUpdate(this, m_timeCursor->GetSmpl(-1) + step, -1);
    m_currentSample = m_timeCursor->GetSmpl(0);
  }
  if (m_rangeCursors) {
    m_rangeCursors->MoveAndUpdate(this, m_rangeCursors->GetSmpl(-1) + step, -1);
    m_currentSample = m_rangeCursors->GetSmpl(-1);
  }
  update();
}

void MappaBase::keyPressEvent(QKeyEvent* event) {
  Map3DX* head = Get3D();
  switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int page = m_pTrax ? static_cast<int>(m_pTrax->GetScreenSmpl()) : 0;
      m_FirstSmpl = std::max(0, m_FirstSmpl + (event->key() == Qt::Key_PageUp ? -page : page));
      ResetIndexes(true, true);
      return;
    }
    case Qt::Key_Home:
      if (head) head->Render(), update();
      return;
    case Qt::Key_Left:
      StepCursors(-1);
      return;
    case Qt::Key_Right:
      StepCursors(1);
      return;
    case Qt::Key_C:
      CmCopyMapValuesToClipboard();
      return;
    case Qt::Key_E:
      CmMapElectrodes();
      return;
    case Qt::Key_Plus:
      if (head) head->ZoomIn(), head->Render(), update();
      return;
    case Qt::Key_Minus:
      if (head) head->ZoomOut(), head->Render(), update();
      return;
    default:
      TracceBase::keyPressEvent(event);
  }
}

void MappaBase::focusInEvent(QFocusEvent* event) {
  TracceBase::focusInEvent(event);
  for (Indicator* i : {m_timeCursor.get(), m_rangeCursors.get()}) ShowStatus(i);
}

void MappaBase::focusOutEvent(QFocusEvent* event) {
  TracceBase::focusOutEvent(event);
  for (Indicator* i : {m_timeCursor.get(), m_rangeCursors.get()})
    if (i) i->KillFocus();
}

void MappaBase::RedrawSpeedAndStatus() {
  if (m_transparencySlider) m_transparencySlider->setVisible(true);
  TracceBase::RedrawSpeedAndStatus();
}

void MappaBase::RemoveSpeedAndStatus() {
  if (m_transparencySlider) m_transparencySlider->setVisible(false);
  TracceBase::RemoveSpeedAndStatus();
}

// --- MappaEEG ---------------------------------------------------------------------------------

MappaEEG::MappaEEG(GlobalWindow& gw, EEGFileInfoType* recording, std::list<SensorType const*> const& sensors,
                   bool is3D)
    : MappaBase(gw, recording, sensors, is3D, "MappaEEG", PlotPanesModule(),
                ChildResInfo(CmViewMap, TheChild::DPI_AWARE_BMP_ID(2288), kMenuId, 28769, 28768)) {}

MappaEEG::~MappaEEG() = default;

std::unique_ptr<TraxBase> MappaEEG::CreateTrax(QPaintDevice* device, EEGFileInfoType* recording, double pxCmX,
                                               double pxCmY) {
  return std::make_unique<TraxEEG>(device, GW().GetPlatform(), EventsOf(recording), recording->GetTIT(),
                                   pxCmX, pxCmY, nullptr);
}

using plotpanes::ControlGadget;
using plotpanes::SeparatorGadget;

void MappaEEG::CreateGadgets() {
  MappaBase::CreateGadgets();
  PModule* module = GetModule();
  int k = 0;
  auto add = [&](QAction* a) { m_Gadgets2[k++].reset(a); };
  add(new PButtonGadget(module, DPI_AWARE_BMP_ID(2085), CmInstant, PButtonGadget::Exclusive, true,
                        PButtonGadget::Down));
  add(new PButtonGadget(module, DPI_AWARE_BMP_ID(2086), CmMean, PButtonGadget::Exclusive));
  add(SeparatorGadget());
  m_pCbPageAmpl = new PComboBoxEx(this, IdPageAmpl, 100, 22);
  add(ControlGadget(m_pCbPageAmpl));
  add(SeparatorGadget());
  m_pCbPageTime = new PComboBoxEx(this, IdPageTime, 100, 22);
  add(ControlGadget(m_pCbPageTime));
  add(SeparatorGadget());
  add(new PButtonGadget(module, DPI_AWARE_BMP_ID(2072), CmChoosePalette));
  add(SeparatorGadget());
  if (m_is3D) {
    const std::pair<int, int> views[] = {
        {2082, CmViewLeft}, {2081, CmViewFront}, {2084, CmViewTop}, {2083, CmViewRight}, {2080, CmViewBack}};
    for (auto [bitmap, command] : views) add(new PButtonGadget(module, DPI_AWARE_BMP_ID(bitmap), command));
    add(SeparatorGadget());
    m_transparencySlider = new THSliderGadget(this, IdTransparency, 100, 20, 0, 100, 100);
    m_transparencySlider->setTickInterval(10);
    m_transparencySlider->setTickPosition(QSlider::TicksBelow);
    add(ControlGadget(m_transparencySlider));
  }
  add(new PButtonGadget(module, DPI_AWARE_BMP_ID(2079), CmElectrodes, PButtonGadget::NonExclusive));
  add(SeparatorGadget());
  NameToolButtons(m_Gadgets2);
}

void MappaEEG::NameToolButtons(std::map<int, std::unique_ptr<QAction>> const& gadgets) {
  NameGlyphlessButtons(gadgets, {{CmInstant, "Instant"},
                                 {CmMean, "Mean"},
                                 {CmChoosePalette, "Palette"},
                                 {CmViewLeft, "Left"},
                                 {CmViewFront, "Front"},
                                 {CmViewTop, "Top"},
                                 {CmViewRight, "Right"},
                                 {CmViewBack, "Back"},
                                 {CmElectrodes, "Electrodes"}});
}

void MappaEEG::SetupWindow() {
  MappaBase::SetupWindow();
  // A point a sample of the page (160 MB for 20 s at 1 MHz), made again when
  // the window paints: not held while it may stay an icon.
  if (m_pTrax) m_pTrax->ReleaseTracePoints();
  // The frame knows only once it has shown whether it stays an icon.
  QTimer::singleShot(0, this, [this] {
    QMdiSubWindow const* host = GW().GetRelativeChild(this);
    if (!host || !host->isMinimized()) ResetIndexes(false, false);
  });
  SetModeButtons();
  NameMapMenu(true);
}

void MappaBase::NameMapMenu(bool keysOfMissingTexts) {
  QMenu* menu = GetChildMenu();
  if (!menu) return;
  const std::pair<const char*, int> items[] = {{"CM_MAP_INSTANT", MappaEEG::CmInstant},
                                               {"CM_MAP_MEAN", MappaEEG::CmMean},
                                               {"CM_MAP_ELECTRODES", MappaEEG::CmElectrodes},
                                               {"CM_MAP_PALETTE", MappaEEG::CmChoosePalette},
                                               {"CM_MAP_RANGE", MappaEEG::CmRange}};
  for (auto const& [key, id] : items) {
    const std::string text = plotpanes::CutText(GetModule()->GetMsg2("MENU", key).c_str(), 127);
    QAction* item = widgetextras::FindCommand(menu, id);
    if (item && !text.empty() && (keysOfMissingTexts || text != key))
      item->setText(QString::fromStdString(text));
  }
  if (!m_is3D)
    for (int id : {MappaEEG::CmViewTop, MappaEEG::CmViewLeft, MappaEEG::CmViewRight, MappaEEG::CmViewFront,
                   MappaEEG::CmViewBack})
      if (QAction* item = widgetextras::FindCommand(menu, id)) menu->removeAction(item);
}

void MappaEEG::SetModeButtons() {
  for (auto& [key, gadget] : m_Gadgets2) {
    auto* button = dynamic_cast<PButtonGadget*>(gadget.get());
    if (!button) continue;
    if (button->GetId() == CmInstant) PressToolBtn(button, m_instant);
    if (button->GetId() == CmMean) PressToolBtn(button, !m_instant);
    if (button->GetId() == CmElectrodes) PressToolBtn(button, m_electrodesShown);
  }
}

bool MappaEEG::Command(int id) {
  if (id == CmFilePrint) {
    if (!CanPrint()) return false;
    PrintSomePages();
  } else if (!RunMapCommand(id)) {
    return false;
  }
  SetModeButtons();
  return true;
}

bool MappaEEG::event(QEvent* event) {
  if (event->type() == widgetextras::MessageEvent::EventType()) {
    auto* m = static_cast<widgetextras::MessageEvent*>(event);
    if (m->Message() == kCommandMessage && Command(static_cast<int>(m->WParam()))) {
      m->SetResult(1);
      return true;
    }
    if (m->Message() == IdTransparency) {
      m->SetResult(EvTransp(static_cast<int>(m->WParam())));
      return true;
    }
  }
  return MappaBase::event(event);
}

bool MappaEEG::eventFilter(QObject* watched, QEvent* event) {
  // The frame sends the menu's and toolbar's commands to the splitter that
  // fills the MDI child, not to this window.
  if (watched == GetPaneSplitter() && event->type() == widgetextras::MessageEvent::EventType()) {
    auto* m = static_cast<widgetextras::MessageEvent*>(event);
    if (m->Message() == kCommandMessage && Command(static_cast<int>(m->WParam()))) {
      m->SetResult(1);
      return true;
    }
  }
  return MappaBase::eventFilter(watched, event);
}

void MappaEEG::Draw(QPainter& dc, bool erase, QRect& rect) {
  MappaBase::Draw(dc, erase, rect);
  if (!m_pTrax) return;
  for (Indicator* i : {m_timeCursor.get(), m_rangeCursors.get()}) {
    if (!i) continue;
    i->SetSizeVars2(0, static_cast<int>(m_pTrax->GetScreenSmpl()), m_pTrax->GetGridRect(), m_FirstSmpl);
    i->Paint(dc);
  }
}

void MappaEEG::FillMapData() {
  const std::list<SensorType const*> sensors = MappableSensors(m_pFile);
  m_values.assign(sensors.size(), 0.0);
  EEGTraceInfoType* tit = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!tit) return;
  auto sample = [&](SensorType const* s, int n) -> double {
    const std::valarray<float>& signal = s->Signal();
    const unsigned int k = tit->GetCircSmpl(static_cast<unsigned int>(std::max(0, n)));
    return k < signal.size() ? static_cast<double>(signal[k]) : 0.0;
  };
  size_t j = 0;
  if (m_instant || !m_rangeCursors) {
    for (SensorType const* s : sensors) m_values[j++] = sample(s, m_currentSample);
    return;
  }
  const int a = m_rangeCursors->GetSmpl(0), b = m_rangeCursors->GetSmpl(1);
  const int lo = std::min(a, b), hi = std::max(a, b);
  // The root mean square over both cursors' samples and all between.
  for (SensorType const* s : sensors) {
    double sum = 0.0;
    for (int n = lo; n <= hi; ++n) sum += sample(s, n) * sample(s, n);
    m_values[j++] = std::sqrt(sum / (hi - lo + 1));
  }
}

void MappaEEG::focusInEvent(QFocusEvent* event) {
  MappaBase::focusInEvent(event);
  FollowRecording();
}

void MappaEEG::EvSize(bool minimised, const QSize& size) {
  const bool restored = m_bIconic && !minimised;
  m_bIconic = minimised;
  MappaBase::EvSize(minimised, size);
  if (restored) FollowRecording();
}

void MappaEEG::FollowRecording() {
  EEGTraceInfoType* tit = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!tit || !m_pTrax) return;
  if (m_FirstSmpl != tit->m_nViewStartSmpl ||
      static_cast<long long>(tit->m_nViewLenSmpl) != static_cast<long long>(m_pTrax->GetScreenSmpl())) {
    m_FirstSmpl = std::max(0, tit->m_nViewStartSmpl);
    tit->m_nViewStartSmpl = -1;
    ResetIndexes(false, false);
  }
  m_pTrax->SetMontage(tit->GetMtg(), false);
  if (MontageType const* mtg = tit->GetMtg())
    for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it)
      m_pTrax->ComputeSensitivity(&*it, it->GetSens());
  m_pTrax->ResetDisplayed();
  m_pTrax->ComputeLongestLabel(nullptr);
  SetWholeRect();
}
