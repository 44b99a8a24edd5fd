#pragma once
// Statistics of TraceCore: running mean and variance, distribution functions
// and t tests.

#include "tracecore/distributions.h"
#include "tracecore/meanvar.h"
