#include "tracecore/events.h"
#include "syscore/platform.h"
#include "formkit/montages/montagefile.h"
