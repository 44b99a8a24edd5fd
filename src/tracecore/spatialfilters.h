#pragma once
// Spatial filters: processors that map the samples of a trace's sensors
// linearly onto sensors (the base and the user-defined filter, the small
// Laplacian, and the decomposing CSP and ICA filters).
#include "tracecore/cspfilter.h"
#include "tracecore/decomposingfilter.h"
#include "tracecore/icafilter.h"
#include "tracecore/laplacian.h"
#include "tracecore/spatialfilter.h"
