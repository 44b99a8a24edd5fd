#pragma once
// The native recording format: format modes and helper, the native sensor,
// time and objects builder, the decimating sample writers, the recording
// object with its header and sample files, the native average file and the
// driver's entry points.
#include "formats/qex/decimatedwriter.h"
#include "formats/qex/qexaverage.h"
#include "formats/qex/qexbuilder.h"
#include "formats/qex/qexdriver.h"
#include "formats/qex/qexfileinfo.h"
#include "formats/qex/qexhelper.h"
#include "formats/qex/qexmodes.h"
#include "formats/qex/qexsensor.h"
#include "formats/qex/qextime.h"
#include "formats/qex/spatialfiltermakers.h"
