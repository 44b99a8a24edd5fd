#pragma once
// Time-domain filters of a trace: the filter base, the FIR, FFT and recursive
// (Chebyshev, single-pole) filters, the convolution beneath the FIR filter,
// and the filter processor that runs one filter per sensor in the trace's
// processor chain. Each include below is one concept.
#include "tracecore/filters/convolution.h"
#include "tracecore/filters/fftfilter.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/filters/filtersignal.h"
#include "tracecore/filters/firfilter.h"
#include "tracecore/filters/iirfilter.h"
