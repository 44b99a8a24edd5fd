#pragma once
// The recording object from which every format driver derives, with its
// factories, descriptors and side files: the recording (FileInfo), its EEG form
// (EEGFileInfoType) with the montage processors, the default sensor table and
// the patient record, the objects builders, the file-type and viewer
// descriptors, the BIDS side tables and the progress reporters it calls; with the events
// and the side document, which every driver fills.
#include "tracecore/events.h"
#include "tracecore/processing/montageprocessor.h"
#include "tracecore/recording/bids.h"
#include "tracecore/recording/builders.h"
#include "tracecore/recording/defaultsensors.h"
#include "tracecore/recording/descriptors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/filecaps.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/progresscmd.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/xmlside.h"
