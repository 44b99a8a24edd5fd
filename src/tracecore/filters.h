#pragma once
// Time-domain filters of a trace: the filter base, the FIR, FFT and recursive
// (Chebyshev, single-pole) filters, the convolution beneath the FIR filter,
// and the filter processor that runs one filter per sensor in the trace's
// processor chain. Each include below is one concept.
#include "tracecore/convolution.h"
#include "tracecore/fftfilter.h"
#include "tracecore/filterprocessor.h"
#include "tracecore/filtersignal.h"
#include "tracecore/firfilter.h"
#include "tracecore/iirfilter.h"
