#include "syscore/window.h"

GenericWindow::~GenericWindow() = default;
