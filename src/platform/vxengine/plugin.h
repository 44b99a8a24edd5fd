#pragma once
#include "platform/vxengine/classifier.h"

// The two entry points of a classifier plug-in for its class T. The release
// test is a dynamic type test, so an object of another plug-in is refused.
#define VX_CLASSIFIER_PLUGIN(T)                                                                              \
  extern "C" __attribute__((visibility("default"))) Vx::ClassifierBase* CreateInstance() { return new T(); } \
  extern "C" __attribute__((visibility("default"))) int ReleaseInstance(Vx::ClassifierBase** c) {            \
    return Vx::ReleaseOwnInstance<T>(c);                                                                     \
  }

namespace Vx {

// -20 for a null pointer, -10 for an object that is not a T, else deletes it,
// nulls the caller's pointer and gives 0.
template <typename T>
int ReleaseOwnInstance(ClassifierBase** c) {
  if (!c || !*c) return -20;
  T* own = dynamic_cast<T*>(*c);
  if (!own) return -10;
  delete own;
  *c = nullptr;
  return 0;
}

}  // namespace Vx
