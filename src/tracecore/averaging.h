#pragma once
// Epoch averaging: trials and the data record, measures and the averaging
// macro, the average object with its segmentation, averaging run, text export
// and measure evaluation, and the list of averages with its comparison
// statistics.
#include "tracecore/averaging/average.h"
#include "tracecore/averaging/avgexport.h"
#include "tracecore/averaging/avglist.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/averaging/erpmeasures.h"
#include "tracecore/averaging/trialinfo.h"
