#pragma once
// A bound operation: "Path#Class.Operation" from the scene data, resolved at load time.
// Buttons, scene events and animation events call them; they run in the order given.
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace ts {

struct OperationInfo;

struct BoundOperation {
  Ref<Component> target;
  const OperationInfo* operation = nullptr;
  std::string text;  // as written in the scene data

  // Throws MissingReference when the target has been destroyed.
  void call() const;
};

// An event member of a script whose listeners the scene data chooses. It is "set" when the
// scene data names it (even with no listeners).
class SceneEvent {
 public:
  bool isSet() const { return set_; }
  // Calls the listeners in order.
  void raise() const;
  const std::vector<BoundOperation>& listeners() const { return listeners_; }
  void setListeners(std::vector<BoundOperation> l) {
    listeners_ = std::move(l);
    set_ = true;
  }

 private:
  std::vector<BoundOperation> listeners_;
  bool set_ = false;
};

}  // namespace ts
