#pragma once
// ActiveSwitch: lets the scene's buttons and animation events show or hide an object by name,
// as "Panel#ActiveSwitch.hide". It acts on its own object (traced as "active").
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class ActiveSwitch : public Component {
 public:
  void show();
  void hide();
  static void describe(ClassBinder<ActiveSwitch>& d);
};

}  // namespace ts
