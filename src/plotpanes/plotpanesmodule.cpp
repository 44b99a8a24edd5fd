/*
 * Builds the one module object that the map windows share and gives it a single menu, keyed by
 * MappaEEG's menu id. AddMenu receives the function RecordingMapMenu, not a finished menu; that
 * function fills whatever QMenu it is handed with entries carrying MappaEEG command ids, so the
 * window that handles those ids decides what they do.
 */
#include "plotpanes/plotpanesmodule.h"

#include <QMenu>

#include "plotpanes/mappa.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

void RecordingMapMenu(QMenu& menu) {
  using widgetextras::NewCommand;
  menu.addAction(NewCommand(&menu, "&View 3D Potential Map", MappaEEG::CmViewMap));
  menu.addSeparator();
  menu.addAction(NewCommand(&menu, "&Instantaneous Map", MappaEEG::CmInstant));
  menu.addAction(NewCommand(&menu, "&Mean Map", MappaEEG::CmMean));
  menu.addSeparator();
  menu.addAction(NewCommand(&menu, "Set Scale &Range...", MappaEEG::CmRange));
  menu.addAction(NewCommand(&menu, "Select Font...", MappaEEG::CmFont));
  menu.addSeparator();
  menu.addAction(NewCommand(&menu, "Top View", MappaEEG::CmViewTop));
  menu.addAction(NewCommand(&menu, "Left View", MappaEEG::CmViewLeft));
  menu.addAction(NewCommand(&menu, "Right View", MappaEEG::CmViewRight));
  menu.addAction(NewCommand(&menu, "Front View", MappaEEG::CmViewFront));
  menu.addAction(NewCommand(&menu, "Back View", MappaEEG::CmViewBack));
  menu.addSeparator();
  menu.addAction(NewCommand(&menu, "&Palette...", MappaEEG::CmChoosePalette));
  menu.addAction(NewCommand(&menu, "&Configure Maps...", MappaEEG::CmConfigure));
  menu.addAction(NewCommand(&menu, "Toggle &Electrode", MappaEEG::CmElectrodes));
  menu.addAction(NewCommand(&menu, "Copy Map Values to Clipboard", MappaEEG::CmCopyValues));
}

}  // namespace

PModule* PlotPanesModule() {
  static PModule module("PlotPanes", reinterpret_cast<void const*>(&PlotPanesModule));
  // The comma expression makes the AddMenu call part of a static's initialiser, so the menu is
  // registered once, on the first call, however often the module is asked for.
  static const bool menus = (module.AddMenu(MappaEEG::kMenuId, RecordingMapMenu), true);
  (void)menus;
  return &module;
}
