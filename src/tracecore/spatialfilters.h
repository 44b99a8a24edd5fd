#pragma once
// Spatial filters: processors that map the samples of a trace's sensors
// linearly onto sensors (the base and the user-defined filter).
#include "tracecore/spatialfilter.h"
