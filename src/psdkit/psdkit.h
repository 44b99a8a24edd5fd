#pragma once
// The spectrum views library: side-bar container, spectrum windows and the
// dialogs they share. Its pages and windows declare themselves in their own
// headers; this one names the library and gives its message module.

#include <QString>

class PModule;

namespace psdkit {
// The library's name as its message module knows it.
char const* LibraryName();
}  // namespace psdkit

// The library's message module "PsdKit" (<program folder>/<language>/PsdKit.txt),
// made on first use and freed when the library unloads.
PModule* PsdKitModule();

namespace psdkit {
// The text of the key in the section of the library's message table; the
// fallback when the table has none.
QString Text(char const* section, char const* key, char const* fallback);
}  // namespace psdkit
