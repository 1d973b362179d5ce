#pragma once
// What a field needs from the loader while it reads its value.
#include <string>
#include <string_view>

#include "engine/data/Assets.h"

namespace ts {

class SceneObject;
class Component;
struct BoundOperation;
struct TemplateRef;

class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual void fieldError(const std::string& field, const std::string& message) = 0;

  // Each returns nullptr and fills `error` when the text does not resolve.
  // "A/B" is an object; "A/B#Type" its first component of that class, "A/B#Type:1" the second.
  virtual SceneObject* resolveObject(std::string_view path, std::string& error) = 0;
  // `accepts` tells whether a component has the field's class. Without "#Type" the object's
  // first accepted component is taken.
  virtual Component* resolveComponent(std::string_view path, bool (*accepts)(const Component*),
                                      const char* wanted, std::string& error) = 0;
  virtual bool resolveOperation(std::string_view text, BoundOperation& out,
                                std::string& error) = 0;
  virtual Sprite sprite(std::string_view name, std::string& error) = 0;
  virtual Material material(std::string_view name, std::string& error) = 0;
  virtual bool resolveTemplate(std::string_view name, TemplateRef& out, std::string& error) = 0;
};

}  // namespace ts
