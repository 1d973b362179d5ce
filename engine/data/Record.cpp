/*
 * Turns a JSON object into a component held inside another component's field, and copies and dumps
 * such parts. Reading picks the class by the "type" key, creates an instance, checks that the
 * holder's field can take it, then fills it from the class's described fields. Errors met on the
 * way gather in a context wrapped around the holder's, so the caller gets one message or a
 * finished part. Copying and dumping walk the same field list.
 */
#include "engine/data/Record.h"

#include "engine/core/Text.h"
#include "engine/data/Reflect.h"

namespace ts {

namespace {

// Resolves through the holder's context; keeps the part's first field error, named after
// the part's class, for the holder's field to report.
class PartContext : public LoadContext {
 public:
  // Both arguments are kept by reference, so the holder's context and the class name must outlive
  // this object.
  PartContext(LoadContext& outer, const std::string& className) : outer_(outer), class_(className) {}
  std::string firstError;

  // For a class "Nannyrun" and a field "speed" the text starts "Nannyrun.speed: ". With parts
  // inside parts these prefixes chain, outermost first.
  void fieldError(const std::string& field, const std::string& message) override {
    if (firstError.empty()) firstError = class_ + "." + field + ": " + message;
  }
  SceneObject* resolveObject(std::string_view path, std::string& error) override {
    return outer_.resolveObject(path, error);
  }
  Component* resolveComponent(std::string_view path, bool (*accepts)(const Component*),
                              const char* wanted, std::string& error) override {
    return outer_.resolveComponent(path, accepts, wanted, error);
  }
  bool resolveOperation(std::string_view text, BoundOperation& out, std::string& error) override {
    return outer_.resolveOperation(text, out, error);
  }
  Sprite sprite(std::string_view name, std::string& error) override { return outer_.sprite(name, error); }
  Material material(std::string_view name, std::string& error) override {
    return outer_.material(name, error);
  }
  bool resolveTemplate(std::string_view name, TemplateRef& out, std::string& error) override {
    return outer_.resolveTemplate(name, out, error);
  }

 private:
  LoadContext& outer_;
  const std::string& class_;
};

}  // namespace

// On failure `out` is left as it was and `error` is set; the half-read part is destroyed with its
// local pointer.
bool readPart(std::unique_ptr<Component>& out, const JsonValue& v, LoadContext& ctx,
              bool (*accepts)(const Component*), const char* kind, std::string& error) {
  if (!v.IsObject()) return (error = wrongType("an object with a \"type\"", v), false);
  auto typeIt = v.FindMember("type");
  if (typeIt == v.MemberEnd() || !typeIt->value.IsString())
    return (error = std::string("every ") + kind + " needs a \"type\" string", false);
  std::string_view type(typeIt->value.GetString(), typeIt->value.GetStringLength());
  const ClassInfo* info = ClassRegistry::instance().find(type);
  if (!info) {
    std::vector<std::string_view> names;
    for (const ClassInfo* c : ClassRegistry::instance().all()) names.push_back(c->name);
    return (error = std::string(type) + ": unknown class" + didYouMean(type, names), false);
  }
  // The instance comes before the check because `accepts` tests a live object. Passing it is what
  // lets the caller cast the part down to its own type.
  std::unique_ptr<Component> part = info->create();
  if (!accepts(part.get()))
    return (error = std::string(type) + ": not a " + kind + " (the class must derive from it)", false);
  part->bindPart(info, nullptr);

  PartContext inner(ctx, info->name);
  // This pass looks at the keys present, since the loop over described fields below would never
  // notice a stray one. It goes first, so an unknown key is reported ahead of a missing field.
  for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
    std::string_view key(m->name.GetString(), m->name.GetStringLength());
    if (key == "type") continue;
    if (key == "enabled") {
      if (m->value.IsBool()) part->initEnabled(m->value.GetBool());
      else inner.fieldError("enabled", wrongType("a flag", m->value));
      continue;
    }
    if (!info->field(key)) {
      std::vector<std::string_view> names = {"type", "enabled"};
      for (const auto& f : info->fields) names.push_back(f->name);
      inner.fieldError(std::string(key), "unknown field" + didYouMean(key, names));
    }
  }
  // Fields load in the order the class describes them, whatever their order in the JSON.
  for (const auto& f : info->fields) {
    auto it = v.FindMember(rapidjson::StringRef(f->name.data(), f->name.size()));
    if (it == v.MemberEnd()) {
      if (f->required) inner.fieldError(f->name, "missing required field (" + f->kind + ")");
    } else {
      f->load(*part, it->value, inner);
    }
    // Runs for an absent field too, as its default value may hold Refs that need a name.
    f->label(*part);
  }
  // Field errors don't stop the loops above, so success is decided here.
  if (!inner.firstError.empty()) return (error = std::move(inner.firstError), false);
  out = std::move(part);
  return true;
}

// Only `enabled` and the described fields carry over; any other state is that of a newly created
// instance.
std::unique_ptr<Component> copyPart(const Component& part, const CopyMap& map) {
  const ClassInfo& info = part.classInfo();
  std::unique_ptr<Component> copy = info.create();
  copy->bindPart(&info, nullptr);
  copy->initEnabled(part.enabled());
  for (const auto& f : info.fields) {
    f->copy(part, *copy, map);
    f->label(*copy);
  }
  return copy;
}

// An empty holder is written as null, which readPart does not accept back as a part.
void writePart(const Component* part, JsonWriter& w) {
  if (!part) {
    w.Null();
    return;
  }
  w.StartObject();
  w.Key("type");
  w.String(part->className().c_str());
  for (const auto& f : part->classInfo().fields) {
    w.Key(f->name.c_str());
    f->save(*part, w);
  }
  w.EndObject();
}

}  // namespace ts
