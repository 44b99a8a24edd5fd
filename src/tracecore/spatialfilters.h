#pragma once
// Spatial filters: processors that map the samples of a trace's sensors
// linearly onto sensors (the base and the user-defined filter, the small
// Laplacian, and the decomposing CSP and ICA filters).
#include "tracecore/spatialfilters/cspfilter.h"
#include "tracecore/spatialfilters/decomposingfilter.h"
#include "tracecore/spatialfilters/icafilter.h"
#include "tracecore/spatialfilters/laplacian.h"
#include "tracecore/spatialfilters/spatialfilter.h"
