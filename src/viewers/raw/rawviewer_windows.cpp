// The open sequence's work with the dialog library and the windows: electrode
// positions, the processors' editors, the trace window and its MDI child.
#include <QMdiSubWindow>
#include <QMenu>

#include "formkit/filters/filtereditor.h"
#include "formkit/filters/spatialfiltereditor.h"
#include "formkit/formkit.h"
#include "formkit/sensors/electrodes.h"
#include "plotpanes/mappa.h"
#include "psdkit/spectrumwin.h"
#include "syscore/platform.h"
#include "tracecore/processors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/raw/rawviewer_session.h"
#include "viewers/raw/spectmapeeg.h"
#include "viewers/raw/tracceeeg.h"
#include "viewers/shared/plugin/viewersupport.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/pmodule.h"

namespace rawviewer {

void Session::AddResources(PModule* module) {
  module->AddMenu(TracceEEG::kMenuId, [module](QMenu& menu) { TracceEEG::FillMenu(menu, module); });
}

void Session::DeleteEditors(WinPlatform* platform) { DeleteSpatialFilterEditors(platform); }

void Session::CreateWindows(QWidget* client, GlobalWindow* gw) {
  auto* trace = new TracceEEG(*gw, m_recording, m_viewerModule.get());
  if (!gw->AddWin(trace)) {
    delete trace;
    return;
  }
  m_traceWindow = trace;
  // The scalp map, the spectral maps and the spectrum window over the viewer's
  // spectra; the spectra are asked for when one of them is first shown.
  m_spectra = std::make_unique<SpectraMgr>(gw->GetPlatform(), SpectraMgr::TTest, SPECT::GetGlobals());
  const WinPlatform* platform = gw->GetPlatform();
  const bool threeD = platform && platform->ReadCfgInt("Maps", "Map2d", 1) == 0;
  auto* map = new MappaEEG(*gw, m_recording, MappaBase::MappableSensors(m_recording), threeD);
  if (!gw->AddWin(map)) delete map;
  auto* spectralMaps = new SpectMapEEG(*gw, m_recording, m_spectra.get(), threeD, MapElectrodes(m_electrodes));
  if (!gw->AddWin(spectralMaps)) delete spectralMaps;
  auto* spectrum = new Spectrum(*gw, m_recording, m_spectra.get());
  if (!gw->AddWin(spectrum)) delete spectrum;
  viewercore::HostChildren(client, gw);
}

void Session::ShowTraceWindow(GlobalWindow* gw) { viewercore::ShowMaximised(gw, m_traceWindow); }

}  // namespace rawviewer
