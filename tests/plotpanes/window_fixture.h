#pragma once
// A data window opened as a viewer opens it: registered, hosted in an MDI
// child of the workbench fixture's client, shown and set up.
#include <QSize>

#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/bmpframe.h"

namespace qextest {

template <class Window>
Window* HostWindow(GlobalWindow& gw, TBmpMenuMDIClient& client, Window* w, QSize size) {
  EXPECT_TRUE(gw.AddWin(w));
  auto* host = new TBmpMenuMDIChild(client, w->GetCaption(), w->GetPaneSplitter(), false, nullptr);
  gw.AddChild(w, host);
  host->resize(size);
  host->show();
  w->Create();
  return w;
}

}  // namespace qextest
