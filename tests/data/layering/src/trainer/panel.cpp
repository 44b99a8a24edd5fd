#include "toolkit/messages.h"
#include "tools/averagedump/exporterpform.h"
