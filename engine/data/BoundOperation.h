#pragma once
// A bound operation: "Path#Class.Operation" from the scene data, resolved at load time.
// Buttons, scene events and animation events call them; they run in the order given.
// An operation that takes arguments is written with them, read and checked at load like
// fields: {"call": "Phone#MobileHandler.EmoCo", "args": ["Canvas/Spot#ScreenRect", 0.5]}.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace ts {

struct OperationInfo;
class CopyMap;

// The arguments read for an operation, bound to it.
class BoundArguments : public std::enable_shared_from_this<BoundArguments> {
 public:
  virtual ~BoundArguments() = default;
  virtual void call(Component& target) const = 0;
  // The arguments for a template's copy: those that refer into the template refer into the
  // copy. May be these same arguments when none refers to anything.
  virtual std::shared_ptr<const BoundArguments> copied(const CopyMap& map) const = 0;
};

// The text of a bound operation, shared by the operations a load binds from the same text
// (a scene names a few many times over) and by their copies.
class OperationText {
 public:
  OperationText() = default;
  explicit OperationText(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}
  const std::string& str() const { return text_ ? *text_ : none(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  bool empty() const { return str().empty(); }
  friend std::string operator+(const OperationText& a, const char* b) { return a.str() + b; }
  friend std::string operator+(const OperationText& a, const std::string& b) { return a.str() + b; }
  friend bool operator==(const OperationText& a, std::string_view b) { return a.str() == b; }

 private:
  static const std::string& none() {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<const std::string> text_;
};

struct BoundOperation {
  Ref<Component> target;
  const OperationInfo* operation = nullptr;
  OperationText text;  // "Path#Class.Operation", as written in the scene data
  // The operation with its arguments, when it takes any; `args` is their JSON (for dumps).
  std::shared_ptr<const BoundArguments> withArgs;
  std::string args;

  // Throws MissingReference when the target (or an object or component argument) has been
  // destroyed.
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
