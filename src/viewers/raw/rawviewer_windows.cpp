// The open sequence's work with the dialog library and the windows: electrode
// positions, the processors' editors, the trace window and its MDI child.
#include <QMdiSubWindow>

#include "syscore/platform.h"
#include "tracecore/eegfileinfo.h"
#include "tracecore/processors.h"
#include "viewers/raw/rawviewer_session.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/bmpframe.h"

namespace rawviewer {

void Session::LoadPositions(WinPlatform* platform, std::list<SensorType const*> const& sensors) {}

void Session::InstallProcessors(QWidget* client, WinPlatform* platform,
                                std::list<SensorType const*> const& mappable) {
  DefaultEditors editors;
  InstallDefaultProcessors(m_recording, platform, mappable, editors);
}

void Session::DeleteEditors(WinPlatform* platform) {}

void Session::CreateWindows(QWidget* client, GlobalWindow* gw) {}

void Session::ShowTraceWindow(GlobalWindow* gw) {}

}  // namespace rawviewer
