#pragma once
#include <QIcon>
#include <QImage>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "syscore/intl.h"

class QMenu;
class QWidget;

// The message module of a program or window library: its localised texts and
// its resources.
//
// Texts: the module's message table (see STLIntl) is read afresh at every
// look-up; an entry that is missing or empty yields the key itself, so the key
// is the English default. Texts are at most 254 bytes.
//
// Resources: bitmaps, icons and menus keep their numeric identifiers. A module
// draws them in code (AddBitmap, AddMenu) or finds bitmap files in the program
// folder, "res/<module>/<id>.png" (or ".bmp"), so that art can be replaced
// without a rebuild.
class PModule {
 public:
  using BitmapMaker = std::function<QImage()>;
  using MenuMaker = std::function<void(QMenu&)>;

  // The instance is an address inside the module's own binary (a library's
  // function or object), or null for the running program; it names the file
  // whose version is reported when "DisplayLevel" is 7 or more.
  explicit PModule(const char* name, const void* instance = nullptr);
  virtual ~PModule();
  PModule(const PModule&) = delete;
  PModule& operator=(const PModule&) = delete;

  const STLIntl& Intl() const { return m_intl; }
  const char* GetName() const { return m_name.c_str(); }

  // The text of the key in section "Global".
  std::string GetMsg(const char* key) const;
  std::string GetMsg2(const char* section, const char* key) const;
  // The text whose key is the id in decimal.
  std::string GetMsgI(const char* section, int id) const;

  void AddBitmap(int id, BitmapMaker maker);
  void AddMenu(int id, MenuMaker maker);
  // The bitmap of that identifier: drawn by the module, else read from the
  // program folder; a null image when the module has none.
  QImage LoadBitmap(int id) const;
  bool HasBitmap(int id) const { return !LoadBitmap(id).isNull(); }
  // Icons are bitmaps of the same identifiers.
  QIcon LoadIcon(int id) const;
  // A new menu filled by the module's maker, owned by the caller; null when the
  // module has no menu of that identifier.
  std::unique_ptr<QMenu> LoadMenu(int id, QWidget* parent = nullptr) const;
  bool HasMenu(int id) const { return m_menus.count(id) != 0; }

 private:
  std::string m_name;
  STLIntl m_intl;
  std::map<int, BitmapMaker> m_bitmaps;
  std::map<int, MenuMaker> m_menus;
};

// The message module of the WidgetExtras library, named "WidgetExtras", made on
// first use and kept until the library unloads.
PModule* WidgetExtrasModule();
