#include "platform/os/folders.h"
#include "tracecore/statistics/distributions.h"
