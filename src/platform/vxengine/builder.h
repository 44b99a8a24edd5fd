#pragma once
#include <memory>
#include <string>

#include "platform/os/dynlib.h"
#include "platform/vxengine/classifier.h"

namespace Vx {

// One classifier plug-in file (".vxc") with its entry points CreateInstance and
// ReleaseInstance.
class ClassifierBuilder {
 public:
  using CreateFn = ClassifierBase* (*)();
  using ReleaseFn = int (*)(ClassifierBase**);

  // The builder of the plug-in at this absolute path, or null with error set
  // (file missing, not loadable, entry points absent).
  static std::unique_ptr<ClassifierBuilder> Load(const std::string& path, std::string& error);
  virtual ~ClassifierBuilder();

  // A new classifier owned by the caller until handed back, or null.
  virtual ClassifierBase* CreateInstance() const;
  // The plug-in's codes: -20 null pointer, -10 not its own class, 0 released
  // (the pointer is then null).
  int ReleaseInstance(ClassifierBase** c) const;
  const std::string& GetPath() const { return m_lib.Path(); }
  // The plug-in file's version "a.b.c.d", empty when it carries none.
  std::string GetVersionInfo() const;
  // The short and long names of the plug-in's classifier (empty when it makes none).
  const std::string& GetShortName() const { return m_shortName; }
  const std::string& GetLongName() const { return m_longName; }

 private:
  ClassifierBuilder() = default;
  platform::DynLib m_lib;
  CreateFn m_create = nullptr;
  ReleaseFn m_release = nullptr;
  std::string m_shortName;
  std::string m_longName;
};

}  // namespace Vx
