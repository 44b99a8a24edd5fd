#pragma once
// Platform services of the suite: everything a library, plug-in or program needs
// of the system it runs on. Each include below is one concept.
#include "syscore/msgbox.h"
#include "syscore/process.h"
#include "syscore/window.h"
