/*
 * Serves a module's texts, bitmaps, icons and menus by key or number. Text calls go straight to
 * m_intl, while pictures and menus come from the makers registered with AddBitmap() and AddMenu(),
 * which must therefore be registered before the look-up. LoadBitmap() falls back to files in the
 * program folder, and LoadIcon() builds on it. Loaded images are not kept here, so each load runs
 * the maker or reads the file again.
 */
#include "widgets/widgetextras/pmodule.h"

#include <QMenu>
#include <QPixmap>

#include "platform/os/folders.h"
#include "syscore/errors.h"
#include "syscore/platformobject.h"
#include "widgets/widgetextras/dib.h"

namespace {

// Bitmap files of a module: <program folder>/res/<module>/<id>.png or .bmp.
std::string ResourceFile(const std::string& module, int id, const char* ext) {
  return platform::ProgramFolder() + "res/" + module + "/" + std::to_string(id) + ext;
}

void ReportVersion(const std::string& name, const void* instance) {
  // Below level 7 the version is not even looked up.
  if (GetErrorLevel() < 7) return;
  const std::string path = instance ? platform::ModulePathOf(instance) : platform::ProgramPath();
  const std::string version = GetModuleVersionString(path.c_str(), "");
  // The file carries one version text; it stands for the product version too,
  // and there is no special-build text.
  NotifyNewError("pmodule", __LINE__, "PModule", "_debug.txt", 1, 7, nullptr,
                 "Loading %s: FileVer %s ProdVer: %s Build: %s", name.c_str(), version.c_str(),
                 version.c_str(), "");
}

}  // namespace

// m_name is declared before m_intl in the class and so is ready when its characters are passed on;
// swapping the two members would break this.
PModule::PModule(const char* name, const void* instance) : m_name(name ? name : ""), m_intl(m_name.c_str()) {
  ReportVersion(m_name, instance);
}

PModule::~PModule() = default;

std::string PModule::GetMsg(const char* key) const { return m_intl.GetMsg(key); }

std::string PModule::GetMsg2(const char* section, const char* key) const {
  return m_intl.GetMsg(section, key);
}

std::string PModule::GetMsgI(const char* section, int id) const {
  const std::string key = std::to_string(id);
  return m_intl.GetMsg(section, key.c_str());
}

// A second maker for the same id replaces the first.
void PModule::AddBitmap(int id, BitmapMaker maker) { m_bitmaps[id] = std::move(maker); }

void PModule::AddMenu(int id, MenuMaker maker) { m_menus[id] = std::move(maker); }

QImage PModule::LoadBitmap(int id) const {
  auto it = m_bitmaps.find(id);
  if (it != m_bitmaps.end() && it->second) {
    QImage image = it->second();
    // A maker that returns a null image does not end the search; the files are tried next.
    if (!image.isNull()) return image;
  }
  // The PNG goes first; if it is absent or cannot be read, the BMP gets its turn.
  const std::string png = ResourceFile(m_name, id, ".png");
  if (platform::IsRegularFile(png)) {
    QImage image(QString::fromStdString(png));
    if (!image.isNull()) return image;
  }
  const std::string bmp = ResourceFile(m_name, id, ".bmp");
  if (platform::IsRegularFile(bmp)) {
    HDIB dib = LoadDIB(bmp.c_str());
    QImage image = DIBToBitmap(dib);
    DestroyDIB(dib);
    return image;
  }
  return {};
}

QIcon PModule::LoadIcon(int id) const {
  const QImage image = LoadBitmap(id);
  // QPixmap needs a running GUI application, so icons cannot be loaded before it exists.
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

std::unique_ptr<QMenu> PModule::LoadMenu(int id, QWidget* parent) const {
  auto it = m_menus.find(id);
  // An id registered with an empty maker counts as no menu here.
  if (it == m_menus.end() || !it->second) return nullptr;
  auto menu = std::make_unique<QMenu>(parent);
  it->second(*menu);
  return menu;
}

PModule* WidgetExtrasModule() {
  // Made on first use rather than at load: the program folder and the language
  // are settled by then. The library's own address names its file.
  static const std::unique_ptr<PModule> module =
      std::make_unique<PModule>("WidgetExtras", reinterpret_cast<const void*>(&WidgetExtrasModule));
  return module.get();
}
