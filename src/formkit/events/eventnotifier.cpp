#include "formkit/events/eventnotifier.h"
