#pragma once
// Spectral analysis of recordings: settings, macros, spectra, results, the
// spectra manager and spectral patterns.
#include "freqstore/spectglobals.h"
#include "freqstore/spectramacro.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "freqstore/spectrum.h"
#include "freqstore/spectpattern.h"
