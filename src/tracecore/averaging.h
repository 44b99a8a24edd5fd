#pragma once
// Epoch averaging: trials and the data record, measures and the averaging
// macro, the average object with its segmentation, averaging run, text export
// and measure evaluation, and the list of averages with its comparison
// statistics.
#include "tracecore/average.h"
#include "tracecore/avgexport.h"
#include "tracecore/avglist.h"
#include "tracecore/erpmacro.h"
#include "tracecore/erpmeasures.h"
#include "tracecore/trialinfo.h"
