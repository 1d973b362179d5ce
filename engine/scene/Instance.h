#pragma once
// A class-wide single-instance slot (`static inline Ref<T> Instance`) as another script
// reaches it: the target, or MissingReference naming the class, so that a scene without
// one ends the hook with "no Playermove in the scene" instead of an unnamed reference.
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Ref.h"
#include "engine/data/Reflect.h"

namespace ts {

template <class T>
T& instanceOf(const Ref<T>& slot) {
  if (T* t = slot.tryGet()) return *t;
  const std::string name = ClassOf<T>::info ? ClassOf<T>::info->name : std::string("instance");
  // A gone slot is usually one left from an unloaded scene.
  throw MissingReference("no " + name + " in the scene" + (slot.gone() ? " (the last one was destroyed)" : ""));
}

}  // namespace ts
