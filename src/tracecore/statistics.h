#pragma once
// Statistics of TraceCore: running mean and variance, distribution functions
// and t tests.

#include "tracecore/statistics/distributions.h"
#include "tracecore/statistics/meanvar.h"
