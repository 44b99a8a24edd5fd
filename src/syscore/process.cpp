/*
 * Switches only number formatting to the C locale, process-wide.
 */
#include "syscore/process.h"

#include <clocale>

namespace syscore {

void InitProcessLocale() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace syscore
