#pragma once
// The recording object from which every format driver derives, with its
// factories, descriptors and side files: the recording (FileInfo), its EEG form
// (EEGFileInfoType) with the montage processors, the default sensor table and
// the patient record, the objects builders, the file-type and viewer
// descriptors, the BIDS side tables and the progress reporters it calls; with the events
// and the side document, which every driver fills.
#include "tracecore/bids.h"
#include "tracecore/builders.h"
#include "tracecore/defaultsensors.h"
#include "tracecore/descriptors.h"
#include "tracecore/eegfileinfo.h"
#include "tracecore/events.h"
#include "tracecore/filecaps.h"
#include "tracecore/montageprocessor.h"
#include "tracecore/patient.h"
#include "tracecore/progresscmd.h"
#include "tracecore/recording.h"
#include "tracecore/xmlside.h"
