#pragma once

namespace syscore {

// Called by every program once its QApplication exists (Qt sets the whole C
// locale from the environment on Linux): numbers then print and parse with a
// dot in the C library, as the suite's file formats require, while everything
// else keeps the user's locale. Numbers shown to the user go through QLocale.
void InitProcessLocale();

}  // namespace syscore
