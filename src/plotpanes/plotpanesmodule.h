#pragma once
// The message module of the map and trace windows ("PlotPanes"), made on first
// use with the menus of its windows. It leaves the process locale alone, so
// that numbers written to files keep their dot.
class PModule;

PModule* PlotPanesModule();
