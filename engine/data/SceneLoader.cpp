#include "engine/data/SceneLoader.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace ts {

namespace {

std::string_view sv(const JsonValue& v) { return {v.GetString(), v.GetStringLength()}; }

bool isAny(const Component*) { return true; }

// The loader's side of LoadContext: resolves paths against the scene (or, inside a copy of
// a template, against the copy first) and collects messages.
class Builder : public LoadContext {
 public:
  Builder(Scene& scene, std::string file) : scene_(scene), file_(std::move(file)) {}

  struct Pending {
    Component* component;
    const JsonValue* node;
  };

  std::vector<std::string> errors;
  std::vector<Pending> pending;

  // --- messages
  void error(const std::string& where, const std::string& what) {
    errors.push_back(file_ + ": " + where + ": " + what);
  }
  void fieldError(const std::string& field, const std::string& message) override {
    errors.push_back(file_ + ": " + messagePath(*currentObject_) + ": " + currentClass_ + "." + field + ": " +
                     message);
  }

  // --- building objects (pass 1)
  // Where the next object goes: its parent's path, or "" at the root. Reused by every object
  // of the file, so that building allocates no path strings.
  std::string path;

  void buildObject(const JsonValue& node, SceneObject* parent, SceneObject** made,
                   bool asTemplateRoot = false) {
    const size_t parentLength = path.size();
    if (!node.IsObject()) {
      error(path.empty() ? "<object>" : path + "/<object>",
            "an object must be a JSON object, not " + std::string(jsonTypeName(node)));
      return;
    }
    auto nameIt = node.FindMember("name");
    if (nameIt == node.MemberEnd() || !nameIt->value.IsString() || nameIt->value.GetStringLength() == 0) {
      error(path.empty() ? "<object>" : path + "/<object>", "every object needs a \"name\" string");
      return;
    }
    std::string_view name = sv(nameIt->value);
    // A template's own root is named "@Name" in messages, its children "@Name/Child".
    if (asTemplateRoot) path.assign("@");
    else if (!path.empty()) path += '/';
    path += name;
    if (!parent && !asTemplateRoot) rootNames_.push_back(name);

    SceneObject& o = parent ? parent->addChild(std::string(name)) : addRoot(std::string(name), asTemplateRoot);
    if (made) *made = &o;
    for (auto m = node.MemberBegin(); m != node.MemberEnd(); ++m) {
      std::string_view key = sv(m->name);
      const JsonValue& v = m->value;
      std::string problem;
      if (key == "name") continue;
      if (key == "active") {
        if (v.IsBool()) o.setActiveQuietly(v.GetBool());
        else problem = wrongType("a flag", v);
      } else if (key == "tag") {
        if (v.IsString()) o.setTag(std::string(sv(v)));
        else problem = wrongType("a string", v);
      } else if (key == "layer") {
        if (v.IsInt() && v.GetInt() >= 0 && v.GetInt() <= 31) o.setLayer(v.GetInt());
        else problem = "a layer is a whole number from 0 to 31";
      } else if (key == "position" || key == "rotation" || key == "scale") {
        Vec3 x(0.0f);
        if (readFloats(&x[0], 3, v, problem)) {
          if (key == "position") o.setLocalPosition(x);
          else if (key == "rotation") o.setLocalRotation(eulerToQuat(x));
          else o.setLocalScale(x);
        }
      } else if (key == "components") {
        if (!v.IsArray()) problem = wrongType("a list", v);
        else
          for (const auto& c : v.GetArray()) buildComponent(c, o);
      } else if (key == "children") {
        if (!v.IsArray()) {
          problem = wrongType("a list", v);
        } else {
          o.reserveChildren(v.Size());
          for (const auto& c : v.GetArray()) buildObject(c, &o, nullptr);
          reportDuplicateNames(o.children(), [](const auto& c) { return std::string_view(c->name()); });
        }
      } else {
        problem = "unknown key \"" + std::string(key) + "\"";
      }
      if (!problem.empty()) error(path, std::string(key) + ": " + problem);
    }
    path.resize(asTemplateRoot ? 0 : parentLength);
  }

  // Names are unique among siblings. Sorting the names makes this linear-logarithmic, so a
  // parent with 10^5 children costs no more per child than one with ten.
  template <class List, class NameOf>
  void reportDuplicateNames(const List& list, NameOf nameOf) {
    if (list.size() < 2) return;
    names_.clear();
    for (const auto& item : list) names_.push_back(nameOf(item));
    std::sort(names_.begin(), names_.end());
    for (size_t i = 1; i < names_.size(); ++i)
      if (names_[i] == names_[i - 1] && (i + 1 == names_.size() || names_[i + 1] != names_[i]))
        error(path.empty() ? std::string(names_[i]) : path + "/" + std::string(names_[i]),
              "another object of the same parent has this name");
  }
  void reportDuplicateRootNames() {
    std::vector<std::string_view> roots = std::move(rootNames_);
    path.clear();
    reportDuplicateNames(roots, [](std::string_view n) { return n; });
  }

  void buildComponent(const JsonValue& node, SceneObject& o) {
    if (!node.IsObject()) {
      error(path, "a component must be a JSON object");
      return;
    }
    auto typeIt = node.FindMember("type");
    if (typeIt == node.MemberEnd() || !typeIt->value.IsString()) {
      error(path, "every component needs a \"type\" string");
      return;
    }
    std::string_view type = sv(typeIt->value);
    const ClassInfo* info = ClassRegistry::instance().find(type);
    if (!info) {
      error(path, std::string(type) + ": unknown class");
      return;
    }
    Component& c = o.attach(info->create(), *info);
    pending.push_back({&c, &node});
  }

  // --- fields (pass 2)
  void fillFields() {
    for (const Pending& p : pending) {
      Component& c = *p.component;
      const ClassInfo& info = c.classInfo();
      currentObject_ = &c.object();
      currentClass_ = info.name;
      const JsonValue& node = *p.node;
      for (auto m = node.MemberBegin(); m != node.MemberEnd(); ++m) {
        std::string_view key = sv(m->name);
        if (key == "type") continue;
        if (key == "enabled") {
          if (m->value.IsBool()) setEnabledQuietly(c, m->value.GetBool());
          else fieldError("enabled", wrongType("a flag", m->value));
          continue;
        }
        if (!info.field(key)) fieldError(std::string(key), "unknown field");
      }
      for (const auto& f : info.fields) {
        auto it = node.FindMember(rapidjson::StringRef(f->name.data(), f->name.size()));
        if (it == node.MemberEnd()) {
          if (f->required) fieldError(f->name, "missing required field (" + f->kind + ")");
        } else {
          f->load(c, it->value, *this);
        }
        f->label(c);
      }
      if (info.check) info.check(c, *this);
    }
    pending.clear();
  }

  // --- LoadContext
  SceneObject* resolveObject(std::string_view path, std::string& err) override {
    if (path.empty()) {
      err = "empty path";
      return nullptr;
    }
    if (path[0] == '@') {
      err = "'" + std::string(path) + "' is a template, not an object";
      return nullptr;
    }
    SceneObject* o = nullptr;
    if (copyRoot_) {
      size_t slash = path.find('/');
      if (path.substr(0, slash) == copyName_)
        o = slash == std::string_view::npos ? copyRoot_ : copyRoot_->find(path.substr(slash + 1));
    }
    if (!o) o = scene_.find(path);
    if (!o) err = "unresolved path '" + std::string(path) + "'";
    return o;
  }

  Component* resolveComponent(std::string_view text, bool (*accepts)(const Component*),
                              const char* wanted, std::string& err) override {
    size_t hash = text.find('#');
    SceneObject* o = resolveObject(text.substr(0, hash), err);
    if (!o) return nullptr;
    if (hash == std::string_view::npos) {
      for (const auto& c : o->components())
        if (accepts(c.get())) return c.get();
      err = "'" + std::string(text) + "' has no " + wanted;
      return nullptr;
    }
    std::string_view typePart = text.substr(hash + 1);
    int index = 0;
    if (size_t colon = typePart.find(':'); colon != std::string_view::npos) {
      std::string_view n = typePart.substr(colon + 1);
      typePart = typePart.substr(0, colon);
      auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), index);
      if (n.empty() || ec != std::errc() || end != n.data() + n.size() || index < 0) {
        err = "'" + std::string(text) + "': the component index after ':' must be a whole number";
        return nullptr;
      }
    }
    if (!ClassRegistry::instance().find(typePart)) {
      err = "'" + std::string(text) + "': unknown class '" + std::string(typePart) + "'";
      return nullptr;
    }
    Component* c = o->component(typePart, index);
    if (!c) {
      err = "unresolved path '" + std::string(text) + "': the object has no such component";
      return nullptr;
    }
    if (!accepts(c)) {
      err = "'" + std::string(text) + "' is not a " + wanted;
      return nullptr;
    }
    return c;
  }

  bool resolveOperation(std::string_view text, BoundOperation& out, std::string& err) override {
    size_t hash = text.find('#');
    size_t dot = hash == std::string_view::npos ? hash : text.find('.', hash);
    if (dot == std::string_view::npos) {
      err = "'" + std::string(text) + "': an operation is written \"Path#Class.Operation\"";
      return false;
    }
    Component* c = resolveComponent(text.substr(0, dot), &isAny, "component", err);
    if (!c) return false;
    std::string_view opName = text.substr(dot + 1);
    const OperationInfo* op = c->classInfo().operation(opName);
    if (!op) {
      err = "'" + std::string(text) + "': unknown operation '" + std::string(opName) + "' of " +
            c->className();
      return false;
    }
    out.target = Ref<Component>(c);
    out.operation = op;
    out.text = std::string(text);
    return true;
  }

  Sprite sprite(std::string_view name, std::string& err) override {
    auto it = scene_.sprites.find(name);
    if (it == scene_.sprites.end()) {
      err = "unknown sprite '" + std::string(name) + "' (not in assets.sprites)";
      return {};
    }
    return Sprite{it->second};
  }

  Material material(std::string_view name, std::string& err) override {
    auto it = scene_.materials.find(name);
    if (it == scene_.materials.end()) {
      err = "unknown material '" + std::string(name) + "' (not in assets.materials)";
      return {};
    }
    return Material{it->second};
  }

  bool resolveTemplate(std::string_view name, TemplateRef& out, std::string& err) override {
    if (name.empty() || name[0] != '@') {
      err = "a template is written \"@Name\"";
      return false;
    }
    auto it = scene_.templates.find(name.substr(1));
    if (it == scene_.templates.end()) {
      err = "unknown template '" + std::string(name) + "'";
      return false;
    }
    out.data = it->second;
    return true;
  }

  void setCopyRoot(SceneObject* root, std::string name) {
    copyRoot_ = root;
    copyName_ = std::move(name);
  }

  std::vector<std::unique_ptr<SceneObject>> scratch;  // template checks, discarded

 private:
  SceneObject& addRoot(const std::string& name, bool asTemplateRoot) {
    if (!asTemplateRoot) return scene_.addRoot(name);
    scratch.push_back(std::make_unique<SceneObject>(scene_, name));
    scratch.back()->markDetached();
    return *scratch.back();
  }
  static void setEnabledQuietly(Component& c, bool on);

  // An object's path as messages name it: inside the check copy of a template, "@Name/...".
  std::string messagePath(const SceneObject& o) const {
    const SceneObject* root = &o;
    while (root->parent()) root = root->parent();
    return root == copyRoot_ && !copyRoot_->parent() ? "@" + o.path() : o.path();
  }

  Scene& scene_;
  std::string file_;
  const SceneObject* currentObject_ = nullptr;
  std::string currentClass_;
  std::vector<std::string_view> rootNames_;
  std::vector<std::string_view> names_;
  SceneObject* copyRoot_ = nullptr;
  std::string copyName_;
};

void readAssets(Builder& b, Scene& scene, const JsonValue& assets) {
  if (!assets.IsObject()) {
    b.error("assets", wrongType("an object", assets));
    return;
  }
  for (auto group = assets.MemberBegin(); group != assets.MemberEnd(); ++group) {
    std::string_view kind = sv(group->name);
    if (kind != "sprites" && kind != "materials") {
      b.error("assets", "unknown key \"" + std::string(kind) + "\"");
      continue;
    }
    if (!group->value.IsObject()) {
      b.error("assets/" + std::string(kind), wrongType("an object", group->value));
      continue;
    }
    const bool sprites = kind == "sprites";
    for (auto a = group->value.MemberBegin(); a != group->value.MemberEnd(); ++a) {
      SpriteAsset s;
      s.name = std::string(sv(a->name));
      std::string where = "assets/" + std::string(kind) + "/" + s.name;
      if (!a->value.IsObject()) {
        b.error(where, wrongType("an object", a->value));
        continue;
      }
      for (auto k = a->value.MemberBegin(); k != a->value.MemberEnd(); ++k) {
        std::string_view key = sv(k->name);
        std::string problem;
        if (key == "color") {
          readFloats(&s.color[0], 4, k->value, problem);
        } else if (sprites && key == "radius") {
          if (!k->value.IsNumber() || !readFloat(s.radius, k->value, problem) || s.radius < 0.0f)
            problem = "radius: " + (problem.empty() ? "must be a number of pixels >= 0" : problem);
        } else if (sprites && key == "texture") {
          if (!k->value.IsString()) {
            problem = "texture: " + wrongType("a file name", k->value);
          } else {
            // Relative to the scene file, as a person writing it would expect.
            std::filesystem::path file = std::filesystem::path(scene.file()).parent_path() / sv(k->value);
            s.texture = file.lexically_normal().string();
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec))
              problem = "texture: no file " + s.texture;
          }
        } else {
          problem = "unknown key \"" + std::string(key) + "\"";
        }
        if (!problem.empty()) b.error(where, problem);
      }
      const std::string name = s.name;
      if (sprites) scene.sprites[name] = std::make_shared<SpriteAsset>(std::move(s));
      else scene.materials[name] = std::make_shared<MaterialAsset>(MaterialAsset{name, s.color});
    }
  }
}

}  // namespace

void Builder::setEnabledQuietly(Component& c, bool on) { c.initEnabled(on); }

std::unique_ptr<Scene> SceneLoader::load(Engine& engine, const std::string& file,
                                         std::string_view text, int index) {
  auto doc = std::make_shared<JsonDocument>();
  parseJson(*doc, text, file);
  const JsonValue& root = *doc;
  if (!root.IsObject()) throw LoadError({file + ": the scene file must hold a JSON object"});
  std::string sceneName = file;
  std::vector<std::string> early;
  const JsonValue* objects = nullptr;
  const JsonValue* templates = nullptr;
  for (auto m = root.MemberBegin(); m != root.MemberEnd(); ++m) {
    std::string_view key = sv(m->name);
    if (key == "scene") {
      if (m->value.IsString()) sceneName = std::string(sv(m->value));
      else early.push_back(file + ": scene: " + wrongType("a string", m->value));
    } else if (key == "objects") {
      objects = &m->value;
    } else if (key == "templates") {
      templates = &m->value;
    } else if (key != "assets") {
      early.push_back(file + ": <file>: unknown key \"" + std::string(key) + "\"");
    }
  }
  auto scene = std::make_unique<Scene>(engine, sceneName, file, index);
  Builder builder(*scene, file);
  builder.errors = std::move(early);
  if (auto a = root.FindMember("assets"); a != root.MemberEnd()) readAssets(builder, *scene, a->value);

  if (templates) {
    if (!templates->IsArray()) {
      builder.error("templates", wrongType("a list", *templates));
    } else {
      for (const auto& t : templates->GetArray()) {
        auto n = t.IsObject() ? t.FindMember("name") : JsonValue::ConstMemberIterator();
        if (!t.IsObject() || n == t.MemberEnd() || !n->value.IsString()) {
          builder.error("templates", "every template needs a \"name\" string");
          continue;
        }
        std::string name(sv(n->value));
        if (scene->templates.count(name)) builder.error("@" + name, "another template has this name");
        auto data = std::make_shared<TemplateData>();
        data->name = name;
        data->file = file;
        data->document = doc;
        data->node = &t;
        scene->templates[name] = std::move(data);
      }
    }
  }

  if (!objects) builder.error("<file>", "missing \"objects\" list");
  else if (!objects->IsArray()) builder.error("objects", wrongType("a list", *objects));
  else {
    for (const auto& o : objects->GetArray()) builder.buildObject(o, nullptr, nullptr);
    builder.reportDuplicateRootNames();
  }
  builder.fillFields();

  // Templates are checked by building one copy of each, discarded afterwards.
  for (const auto& [name, data] : scene->templates) {
    SceneObject* copy = nullptr;
    builder.path.clear();
    builder.buildObject(*data->node, nullptr, &copy, true);
    if (copy) builder.setCopyRoot(copy, name);
    builder.fillFields();
    builder.setCopyRoot(nullptr, "");
  }
  builder.scratch.clear();

  if (!builder.errors.empty()) throw LoadError(std::move(builder.errors));
  return scene;
}

std::unique_ptr<Scene> SceneLoader::loadFile(Engine& engine, const std::string& path, int index) {
  std::string text;
  try {
    text = readTextFile(path);
  } catch (const InputError& e) {
    throw LoadError({e.what()});
  }
  return load(engine, path, text, index);
}

SceneObject& SceneLoader::instantiate(Scene& scene, const TemplateData& t, SceneObject* parent) {
  Builder b(scene, t.file);
  SceneObject* made = nullptr;
  b.path = parent ? parent->path() : "";
  // Copies of one template share a name; the copy is not looked up by path.
  b.buildObject(*t.node, parent, &made, parent == nullptr);
  if (!made) throw SceneDataError("template @" + t.name + " could not be copied");
  // A copy whose references no longer resolve is not left half-built in the scene.
  if (!parent) {
    std::unique_ptr<SceneObject> owned = std::move(b.scratch.back());
    b.scratch.pop_back();
    b.setCopyRoot(made, t.name);
    b.fillFields();
    if (!b.errors.empty()) throw SceneDataError(b.errors.front());
    scene.adoptRoot(std::move(owned));
  } else {
    b.setCopyRoot(made, t.name);
    b.fillFields();
    if (!b.errors.empty()) {
      scene.destroy(*made);
      throw SceneDataError(b.errors.front());
    }
  }
  return *made;
}

}  // namespace ts
