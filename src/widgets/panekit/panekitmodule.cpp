/*
 * Builds one module on the first call and returns the same one afterwards.
 */
#include "widgets/panekit/panekitmodule.h"

#include <memory>

#include "widgets/widgetextras/pmodule.h"

PModule* PaneKitModule() {
  static const std::unique_ptr<PModule> module =
      std::make_unique<PModule>("PaneKit", reinterpret_cast<const void*>(&PaneKitModule));
  return module.get();
}
