/*
 * Shows the main average of a shared list of averages as a scalp map beside its traces.
 * FillMapData turns the averaged buffers into one value per sensor, read at the cursor sample or
 * taken between two cursors. Toolbar, menu and pane splitter commands meet in Command, which
 * brings the buttons and menu checks back in line with the map's state. Choosing an average on the
 * toolbar changes the main average in the list itself, so other users of that list see the change
 * too. The traces keep a separate pointer to the average, which has to be set again whenever the
 * main average changes.
 */
#include "viewers/average/maps/mappaep.h"

#include <QMenu>
#include <QSlider>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>

#include "plotpanes/mapwindow.h"
#include "plotpanes/traxep.h"
#include "psdkit/spectmap.h"
#include "syscore/platformobject.h"
#include "tracecore/averaging/average.h"
#include "tracecore/averaging/avglist.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "viewers/average/maps/erpmaps.h"
#include "widgets/panekit/combobox.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/indicators.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"

namespace averageviewer {

// Samples outside the buffer add nothing to the sum but still count in the divisor. With means 3,
// 4, 9 and lo 0, hi 2, the sum is 9 + 16 = 25, its root 5, and the result 5 / 3, about 1.67.
double MeanMapValue(std::vector<double> const& means, int lo, int hi) {
  if (lo >= hi) return 0.0;
  double sum = 0.0;
  for (int j = lo; j < hi; ++j)
    if (j >= 0 && static_cast<size_t>(j) < means.size())
      sum += means[static_cast<size_t>(j)] * means[static_cast<size_t>(j)];
  // The right cursor's sample is counted, not summed, and the root comes first.
  return std::sqrt(sum) / (hi - lo + 1);
}

}  // namespace averageviewer

using psdkit::ControlGadget;
using psdkit::SeparatorGadget;

// The map commands carry the same identifiers in both viewers.
constexpr bool Same(int a, int b) { return a == b; }
// This window hands its gadgets to MappaEEG::NameToolButtons and its command numbers to the
// inherited RunMapCommand, so a number changed in just one of the two classes has to stop the
// build.
static_assert(Same(MappaEP::CmMean, MappaEEG::CmMean) && Same(MappaEP::CmChoosePalette, MappaEEG::CmChoosePalette) &&
              Same(MappaEP::CmViewLeft, MappaEEG::CmViewLeft) && Same(MappaEP::CmViewFront, MappaEEG::CmViewFront) &&
              Same(MappaEP::CmViewTop, MappaEEG::CmViewTop) && Same(MappaEP::CmViewRight, MappaEEG::CmViewRight) &&
              Same(MappaEP::CmElectrodes, MappaEEG::CmElectrodes));
static_assert(Same(MappaEP::CmInstant, MappaEEG::CmInstant) && Same(MappaEP::CmCopyValues, MappaEEG::CmCopyValues) &&
              Same(MappaEP::CmFont, MappaEEG::CmFont) && Same(MappaEP::CmViewBack, MappaEEG::CmViewBack));

MappaEP::MappaEP(GlobalWindow& gw, EEGFileInfoType* recording, std::list<SensorType const*> const& sensors,
                 bool is3D, ListAvg& averages, PModule* module)
    : MappaBase(gw, recording, sensors, is3D, "MappaEP", module,
                ChildResInfo(CmViewMap, TheChild::DPI_AWARE_BMP_ID(2328), kMenuId, 28817, 28816)),
      m_averages(averages) {
  // Commands can also arrive at the pane splitter; the filter lets eventFilter pass them to
  // Command.
  if (GetPaneSplitter()) GetPaneSplitter()->installEventFilter(this);
}

MappaEP::~MappaEP() = default;

void MappaEP::FillMenu(QMenu& menu, PModule*) {
  using widgetextras::NewCommand;
  menu.addAction(NewCommand(&menu, "&View 3D Potential Map", CmViewMap));
  menu.addSeparator();
  // These two are checkable because Command marks the one that matches m_instant and clears the
  // other.
  for (auto [id, text] : {std::pair{CmInstant, "&Instantaneous Map"}, std::pair{CmMean, "&Mean Map"}}) {
    QAction* a = NewCommand(&menu, text, id);
    a->setCheckable(true);
    menu.addAction(a);
  }
  menu.addSeparator();
  menu.addAction(NewCommand(&menu, "Set Scale &Range...", CmRange));
  menu.addAction(NewCommand(&menu, "Select &Font...", CmFont));
  menu.addSeparator();
  menu.addAction(NewCommand(&menu, "Top View", CmViewTop));
  menu.addAction(NewCommand(&menu, "Left View", CmViewLeft));
  menu.addAction(NewCommand(&menu, "Right View", CmViewRight));
  menu.addAction(NewCommand(&menu, "Front View", CmViewFront));
  menu.addAction(NewCommand(&menu, "Back View", CmViewBack));
  menu.addSeparator();
  menu.addAction(NewCommand(&menu, "&Palette...", CmChoosePalette));
  menu.addAction(NewCommand(&menu, "&Configure Map...", CmConfigure));
  QAction* electrodes = NewCommand(&menu, "Toggle &Electrode", CmElectrodes);
  electrodes->setCheckable(true);
  menu.addAction(electrodes);
  menu.addAction(NewCommand(&menu, "Copy Map Values to Clipboard", CmCopyValues));
}

std::unique_ptr<TraxBase> MappaEP::CreateTrax(QPaintDevice* device, EEGFileInfoType* recording, double pxCmX,
                                              double pxCmY) {
  // Without a recording or its trace information there are no traces. Code that uses m_pTrax or
  // GetTraxEP therefore has to test for null.
  if (!recording || !recording->GetTIT()) return nullptr;
  return std::make_unique<TraxEP>(device, GW().GetPlatform(), EventsOf(recording), recording->GetTIT(), pxCmX,
                                  pxCmY, nullptr);
}

// Null when there are no traces or when they are of another type.
TraxEP* MappaEP::GetTraxEP() const { return dynamic_cast<TraxEP*>(m_pTrax.get()); }

void MappaEP::CreateObjects() {
  MappaBase::CreateObjects();
  // The traces show the average alone, without single trials. The pointer set here goes stale when
  // the main average changes, which is why EvCbTrialClass and focusInEvent set it again.
  if (TraxEP* trax = GetTraxEP()) {
    trax->SetPageView(0);
    trax->ShowAverage1(true);
    trax->ShowSingleTrial(false);
    trax->SetAverage1(m_averages.GetMainAvg());
  }
}

// Values are written in the order of m_sensors, so position k in m_values belongs to the k-th
// mapped sensor.
void MappaEP::FillMapData() {
  m_values.resize(m_sensors.size(), 0.0);
  AverageTypeBase* main = m_averages.GetMainAvg();
  if (!main || main->GetNumAccepted(0) == 0) return;
  // A mapped sensor the average lacks shows 0.
  auto means = [main](SensorType const* s) {
    // A missing buffer gives an empty vector, which both branches below turn into 0 through their
    // bounds checks.
    std::vector<double> out;
    if (AvgBuffer const* b = main->GetBuffer(s))
      for (MeanAndVar const& v : *b) out.push_back(v.GetMean());
    return out;
  };
  size_t k = 0;
  // The traces show the whole trial: cursor samples are trial samples.
  if (m_instant || !m_rangeCursors) {
    // The instantaneous map is also the fallback when there are no range cursors. A cursor sample
    // before the start or past the end of the buffer gives 0.
    const int e = m_currentSample;
    for (SensorType const* s : m_sensors) {
      const std::vector<double> m = means(s);
      m_values[k++] = e >= 0 && static_cast<size_t>(e) < m.size() ? m[static_cast<size_t>(e)] : 0.0;
    }
    return;
  }
  // The cursors may have been dragged past each other, so they are sorted first. Cursors at 120
  // and 80 sum samples 80 to 119 and divide by 41; two cursors on the same sample give 0 for the
  // sensor.
  const int a = m_rangeCursors->GetSmpl(0), b = m_rangeCursors->GetSmpl(1);
  for (SensorType const* s : m_sensors)
    m_values[k++] = averageviewer::MeanMapValue(means(s), std::min(a, b), std::max(a, b));
}

std::string MappaEP::NoMapText() const {
  // A reason from the base class goes first; the state of the trials is looked at when the base
  // has none.
  std::string why = MappaBase::NoMapText();
  if (why.empty()) why = averageviewer::NoAcceptedTrialText(m_averages.GetMainAvg());
  return why;
}

void MappaEP::Draw(QPainter& dc, bool erase, QRect& rect) {
  MappaBase::Draw(dc, erase, rect);
  // The cursors take their geometry from the traces, so without traces there is nothing to place
  // them on.
  if (!m_pTrax) return;
  AverageTypeBase* main = m_averages.GetMainAvg();
  for (Indicator* i : {m_timeCursor.get(), m_rangeCursors.get()}) {
    if (!i) continue;
    // Size, grid and pre-trigger are handed over on each draw, since resizing the window or
    // choosing another average can change them. Painting after the base class puts the cursors on
    // top of the traces.
    i->SetSizeVars2(0, static_cast<int>(m_pTrax->GetScreenSmpl()), m_pTrax->GetGridRect(),
                    main ? main->GetPreTriggerSmpl() : 0);
    i->Paint(dc);
  }
}

void MappaEP::SetupWindow() {
  MappaBase::SetupWindow();
  SetModeButtons();
  NameMapMenu(false);
}

void MappaEP::CreateGadgets() {
  MappaBase::CreateGadgets();
  PModule* module = GetModule();
  int k = 0;
  // Each gadget goes into the next free slot of m_Gadgets2, which takes ownership. The running
  // index keeps the slots contiguous when the 3D block below is skipped.
  auto add = [&](QAction* a) { m_Gadgets2[k++].reset(a); };
  m_averagesList = new PComboBoxEx(this, IdAverages, 100, 22);
  add(ControlGadget(m_averagesList));
  add(SeparatorGadget());
  add(new PButtonGadget(module, DPI_AWARE_BMP_ID(2085), CmInstant, PButtonGadget::Exclusive, true,
                        PButtonGadget::Down));
  add(new PButtonGadget(module, DPI_AWARE_BMP_ID(2086), CmMean, PButtonGadget::Exclusive));
  add(SeparatorGadget());
  m_pCbPageAmpl = new PComboBoxEx(this, IdPageAmpl, 100, 22);
  add(ControlGadget(m_pCbPageAmpl));
  add(SeparatorGadget());
  add(new PButtonGadget(module, DPI_AWARE_BMP_ID(2072), CmChoosePalette));
  add(SeparatorGadget());
  // View buttons and transparency slider belong to the 3D map; for a 2D map this function leaves
  // m_transparencySlider unassigned.
  if (m_is3D) {
    for (auto const& view :
         {std::pair{2082, CmViewLeft}, std::pair{2081, CmViewFront}, std::pair{2084, CmViewTop},
          std::pair{2083, CmViewRight}, std::pair{2080, CmViewBack}})
      add(new PButtonGadget(module, DPI_AWARE_BMP_ID(view.first), view.second));
    add(SeparatorGadget());
    m_transparencySlider = new THSliderGadget(this, IdTransparency, 100, 20, 0, 100, 100);
    m_transparencySlider->setTickInterval(10);
    m_transparencySlider->setTickPosition(QSlider::TicksBelow);
    add(ControlGadget(m_transparencySlider));
  }
  add(new PButtonGadget(module, DPI_AWARE_BMP_ID(2079), CmElectrodes, PButtonGadget::NonExclusive));
  add(SeparatorGadget());
  MappaEEG::NameToolButtons(m_Gadgets2);
}

void MappaEP::SetModeButtons() {
  for (auto& entry : m_Gadgets2) {
    auto* button = dynamic_cast<PButtonGadget*>(entry.second.get());
    // The slots also hold separators and control gadgets, which the cast filters out.
    if (!button) continue;
    if (button->GetId() == CmInstant) PressToolBtn(button, m_instant);
    if (button->GetId() == CmMean) PressToolBtn(button, !m_instant);
    if (button->GetId() == CmElectrodes) PressToolBtn(button, m_electrodesShown);
  }
}

void MappaEP::EvCbTrialClass(int index) {
  // The index is a position in m_averages, the order in which focusInEvent fills the list box. An
  // empty selection (-1) or a position past the end changes nothing.
  if (index < 0 || static_cast<size_t>(index) >= m_averages.size()) return;
  AverageTypeBase* avg = *std::next(m_averages.begin(), index);
  m_averages.SetMainAvg(avg);
  avg->SetCurrTrial(0);
  if (TraxEP* trax = GetTraxEP()) trax->SetAverage1(avg);
  update();
}

// The averages and the main average can change while another window has the focus, so the traces
// and the list box are brought up to date whenever this one regains it.
void MappaEP::focusInEvent(QFocusEvent* event) {
  MappaBase::focusInEvent(event);
  TraxEP* trax = GetTraxEP();
  if (trax) trax->SetAverage1(m_averages.GetMainAvg());
  if (m_averagesList) {
    m_averagesList->Prepare();
    // If the main average is not in the list, the first entry is selected; an empty list selects
    // nothing.
    int selected = 0, i = 0;
    for (AverageTypeBase* avg : m_averages) {
      if (avg == m_averages.GetMainAvg()) selected = i;
      m_averagesList->AddString(avg->GetName());
      ++i;
    }
    m_averagesList->SetSelIndex(m_averages.empty() ? -1 : selected);
  }
  // The recording's page position means nothing to a trial: the map keeps the whole trial.
  m_FirstSmpl = 0;
  EEGTraceInfoType* tit = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (trax && tit) trax->SetMontage(tit->GetMtg(), true);
  update();
  SetStatus("");
}

bool MappaEP::Command(int id) {
  // Identifiers that RunMapCommand does not take go on to EvChildCommand, and the buttons and
  // checks stay as they are.
  if (!RunMapCommand(id)) return EvChildCommand(id);
  SetModeButtons();
  CheckMenu(CmInstant, m_instant);
  CheckMenu(CmMean, !m_instant);
  CheckMenu(CmElectrodes, m_electrodesShown);
  return true;
}

bool MappaEP::event(QEvent* event) {
  // Commands are answered first. Of the toolbar's messages, the slider and the averages list are
  // handled here, with the position or index in WParam; the rest goes to the base class.
  if (psdkit::AnswerCommand(event, [this](int id) { return Command(id); })) return true;
  if (event->type() == widgetextras::MessageEvent::EventType()) {
    auto* m = static_cast<widgetextras::MessageEvent*>(event);
    if (m->Message() == IdTransparency) {
      m->SetResult(EvTransp(static_cast<int>(m->WParam())));
      return true;
    }
    if (m->Message() == IdAverages) {
      EvCbTrialClass(static_cast<int>(m->WParam()));
      return true;
    }
  }
  return MappaBase::event(event);
}

bool MappaEP::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GetPaneSplitter() && psdkit::AnswerCommand(event, [this](int id) { return Command(id); }))
    return true;
  return MappaBase::eventFilter(watched, event);
}
