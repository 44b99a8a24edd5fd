#include "platform/vxengine/builder.h"

#include <exception>

#include "platform/os/fileversion.h"

namespace Vx {

ClassifierBuilder::~ClassifierBuilder() = default;

std::unique_ptr<ClassifierBuilder> ClassifierBuilder::Load(const std::string& path, std::string& error) {
  std::unique_ptr<ClassifierBuilder> b(new ClassifierBuilder());
  if (path.empty() || path[0] != '/') {
    error = "The plug-in path is not absolute: " + path;
    return nullptr;
  }
  if (!b->m_lib.Open(path)) {
    error = b->m_lib.Error();
    return nullptr;
  }
  b->m_create = b->m_lib.Function<CreateFn>("CreateInstance");
  b->m_release = b->m_lib.Function<ReleaseFn>("ReleaseInstance");
  if (!b->m_create || !b->m_release) {
    error = path + " is no classifier plug-in (CreateInstance or ReleaseInstance missing).";
    return nullptr;
  }
  if (ClassifierBase* c = b->CreateInstance()) {
    b->m_shortName = c->GetShortName();
    b->m_longName = c->GetLongName();
    b->m_release(&c);
  }
  return b;
}

ClassifierBase* ClassifierBuilder::CreateInstance() const {
  try {
    return m_create();
  } catch (const std::exception&) {
    return nullptr;
  }
}

int ClassifierBuilder::ReleaseInstance(ClassifierBase** c) const { return m_release(c); }

std::string ClassifierBuilder::GetVersionInfo() const {
  // The file version stamped into the plug-in when it was built; a plug-in
  // without one has no version to show.
  return platform::FileVersion(GetPath());
}

}  // namespace Vx
