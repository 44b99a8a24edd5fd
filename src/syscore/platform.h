#pragma once
// Platform services of the suite: everything a library, plug-in or program needs
// of the system it runs on. Each include below is one concept.
#include "syscore/config.h"
#include "syscore/errors.h"
#include "syscore/filepath.h"
#include "syscore/intl.h"
#include "syscore/localefmt.h"
#include "syscore/msgbox.h"
#include "syscore/platformobject.h"
#include "syscore/process.h"
#include "syscore/progress.h"
#include "syscore/textconv.h"
#include "syscore/user.h"
#include "syscore/window.h"
#include "syscore/xmlfile.h"
