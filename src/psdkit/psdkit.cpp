#include "psdkit/psdkit.h"

#include <QMenu>
#include <memory>

#include "psdkit/spectrumwin.h"
#include "widgets/widgetextras/pmodule.h"

namespace psdkit {
char const* LibraryName() { return "PsdKit"; }

QString Text(char const* section, char const* key, char const* fallback) {
  std::string const text = PsdKitModule()->GetMsg2(section, key);
  return QString::fromStdString(text.empty() || text == key ? std::string(fallback) : text);
}
}  // namespace psdkit

PModule* PsdKitModule() {
  static std::unique_ptr<PModule> module;
  if (!module) {
    module = std::make_unique<PModule>(psdkit::LibraryName(), reinterpret_cast<void const*>(&PsdKitModule));
    PModule* made = module.get();
    made->AddMenu(Spectrum::kMenuId, [made](QMenu& menu) { Spectrum::FillMenu(menu, made); });
  }
  return module.get();
}
