#include "engine/data/SceneLoader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <charconv>
#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Text.h"
#include "engine/data/JsonTape.h"
#include "engine/data/Reflect.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace ts {

namespace {

template <class V>
[[gnu::always_inline]] inline std::string_view sv(const V& v) {
  return {v.GetString(), v.GetStringLength()};
}

// A value kept for later: the DOM's by address, a tape's as it is (a small handle).
inline const JsonValue* hold(const JsonValue& v) { return &v; }
inline std::optional<TapeValue> hold(const TapeValue& v) { return v; }
template <class V>
using Held = decltype(hold(std::declval<const V&>()));

bool isAny(const Component*) { return true; }

// A member named in the code: most objects give "name", most components "type", first.
template <class V, size_t N>
[[gnu::always_inline]] inline auto findKey(const V& node, const char (&key)[N]) {
  auto m = node.MemberBegin();
  if (m != node.MemberEnd() && isKey(sv(m->name), key)) return m;
  return node.FindMember(key);
}

// Whether a list's length is at hand without reading on: a tape that reads as the builder
// walks counts a list by reading all it holds, and a "children" list holds a whole subtree.
template <class V>
bool sizeKnown(const V& v) {
  if constexpr (requires { v.SizeKnown(); }) return v.SizeKnown();
  else return true;
}

const std::vector<std::string_view> kObjectKeys = {"name",     "active", "tag",        "layer",   "position",
                                                   "rotation", "scale",  "components", "children"};

std::vector<std::string_view> classNames() {
  std::vector<std::string_view> out;
  for (const ClassInfo* c : ClassRegistry::instance().all()) out.push_back(c->name);
  return out;
}

std::vector<std::string_view> fieldNames(const ClassInfo& info) {
  std::vector<std::string_view> out = {"type", "enabled"};
  for (const auto& f : info.fields) out.push_back(f->name);
  return out;
}

std::vector<std::string_view> operationNames(const ClassInfo& info) {
  std::vector<std::string_view> out;
  for (const auto& op : info.operations) out.push_back(op.name);
  return out;
}

template <class Map>
std::vector<std::string_view> keysOf(const Map& map) {
  std::vector<std::string_view> out;
  for (const auto& [name, value] : map) out.push_back(name);
  return out;
}

}  // namespace

std::string nearestObjectPath(const Scene& scene, std::string_view path) {
  std::string out;
  const ObjectList* level = &scene.roots();
  bool changed = false;
  for (size_t start = 0; start <= path.size();) {
    size_t slash = path.find('/', start);
    std::string_view name = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const SceneObject* found = nullptr;
    for (const auto& o : *level)
      if (o->name() == name) found = o.get();
    if (!found) {
      std::vector<std::string_view> names;
      for (const auto& o : *level) names.push_back(o->name());
      std::string near = nearestName(name, names);
      for (const auto& o : *level)
        if (!near.empty() && o->name() == near) found = o.get();
      if (!found) return "";
      changed = true;
    }
    if (!out.empty()) out += '/';
    out += found->name();
    if (slash == std::string_view::npos) break;
    level = &found->children();
    start = slash + 1;
  }
  return changed ? out : "";
}

namespace {

// The path of the object being built, grown in place: appending to a std::string is a call
// for every object of a file.
class PathText {
 public:
  operator std::string_view() const { return {bytes_.data(), size_}; }
  operator std::string() const { return {bytes_.data(), size_}; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  void cut(size_t n) { size_ = n; }
  void append(char c) {
    if (size_ == bytes_.size()) [[unlikely]] grow(size_ + 1);
    bytes_[size_++] = c;
  }
  void append(std::string_view s) {
    if (size_ + s.size() > bytes_.size()) [[unlikely]] grow(size_ + s.size());
    std::memcpy(bytes_.data() + size_, s.data(), s.size());
    size_ += s.size();
  }

 private:
  [[gnu::noinline]] void grow(size_t n) { bytes_.resize(std::max<size_t>({n, 2 * bytes_.size(), 64})); }
  std::string bytes_;  // its size is the room there is
  size_t size_ = 0;
};
std::string operator+(const PathText& p, const char* s) { return std::string(p) + s; }

// The loader's side of LoadContext: resolves paths against the scene (or, inside a copy of
// a template, against the copy first) and collects messages.
class Builder : public LoadContext {
 public:
  Builder(Scene& scene, std::string file) : scene_(scene), file_(std::move(file)) {}

  // A component made in the DOM's pass 1, with its value for pass 2.
  struct Pending {
    Component* component;
    const JsonValue* node;
  };

  std::vector<std::string> errors;
  // The value each error is about (nullptr: none), for its line in the file. A tape's values
  // have none: a file with errors is read again into the DOM for its messages.
  std::vector<const JsonValue*> errorAt;

  // --- messages
  void error(const std::string& where, const std::string& what, const JsonValue* at = nullptr) {
    errors.push_back(file_ + ": " + where + ": " + what);
    errorAt.push_back(at);
  }
  void error(const std::string& where, const std::string& what, const TapeValue*) { error(where, what); }
  void fieldError(const std::string& field, const std::string& message) override {
    if (trying_) {
      tryFailed_ = true;
      return;
    }
    static const std::string noClass;
    const std::string& className = currentClass_ ? *currentClass_ : noClass;
    errors.push_back(file_ + ": " + messagePath(*currentObject_) + ": " + className + "." + field + ": " + message);
    errorAt.push_back(currentValue_);
  }

  // --- building objects (pass 1)
  // Where the next object goes: its parent's path, or "" at the root. Reused by every object
  // of the file, so that building allocates no path strings.
  PathText path;

  template <class V>
  void buildObject(const V& node, SceneObject* parent, SceneObject** made, bool asTemplateRoot = false) {
    const size_t parentLength = path.size();
    if (!node.IsObject()) {
      error(path.empty() ? "<object>" : path + "/<object>",
            "an object must be a JSON object, not " + std::string(jsonTypeName(node.GetType())), &node);
      return;
    }
    auto nameIt = findKey(node, "name");
    if (nameIt == node.MemberEnd() || !nameIt->value.IsString() || nameIt->value.GetStringLength() == 0) {
      error(path.empty() ? "<object>" : path + "/<object>", "every object needs a \"name\" string", &node);
      return;
    }
    std::string_view name = sv(nameIt->value);
    // A template's own root is named "@Name" in messages, its children "@Name/Child".
    if (asTemplateRoot) path.clear(), path.append('@');
    else if (!path.empty()) path.append('/');
    path.append(name);
    if (!parent && !asTemplateRoot) rootNames_.push_back(name);

    SceneObject& o = parent ? parent->addChild(name) : addRoot(name, asTemplateRoot);
    if (made) *made = &o;
    const bool slashed = name.find('/') != std::string_view::npos;
    std::pair<size_t, size_t> ownLate{0, 0};  // what its components left for later, in late_
    stack_.push_back({&o, path.size()});
    slashedNames_ += slashed;
    std::string problem;  // empty but for a key that is wrong
    for (auto m = node.MemberBegin(); m != node.MemberEnd(); ++m) {
      std::string_view key = sv(m->name);
      const V& v = m->value;
      if (isKey(key, "name")) continue;
      if (isKey(key, "active")) {
        if (v.IsBool()) o.setActiveQuietly(v.GetBool());
        else problem = wrongType("a flag", v);
      } else if (isKey(key, "tag")) {
        if (v.IsString()) o.setTag(sv(v));
        else problem = wrongType("a string", v);
      } else if (isKey(key, "layer")) {
        if (v.IsInt() && v.GetInt() >= 0 && v.GetInt() <= 31) o.setLayer(v.GetInt());
        else problem = "a layer is a whole number from 0 to 31";
      } else if (isKey(key, "position") || isKey(key, "rotation") || isKey(key, "scale")) {
        Vec3 x(0.0f);
        if (readFloats(&x[0], 3, v, problem)) {
          if (isKey(key, "position")) o.setLocalPosition(x);
          else if (isKey(key, "rotation")) o.setLocalRotation(eulerToQuat(x));
          else o.setLocalScale(x);
        }
      } else if (isKey(key, "components")) {
        if (!v.IsArray()) {
          problem = wrongType("a list", v);
        } else {
          o.reserveComponents(o.components().size() + v.Size());
          ownLate = {late_.size(), 0};
          for (const auto& c : v.GetArray()) buildComponent(c, o);
          ownLate.second = late_.size();
        }
      } else if (isKey(key, "children")) {
        if (!v.IsArray()) {
          problem = wrongType("a list", v);
        } else {
          // One allocation for a list of up to 16 when counting it would read it first.
          o.reserveChildren(sizeKnown(v) ? v.Size() : 16);
          for (const auto& c : v.GetArray()) buildObject(c, &o, nullptr);
          reportDuplicateNames(o.children(), [](const auto& c) { return std::string_view(c->name()); });
        }
      } else {
        problem = "unknown key \"" + std::string(key) + "\"" + didYouMean(key, kObjectKeys);
      }
      if (!problem.empty()) [[unlikely]] {
        error(path, std::string(key) + ": " + problem, &v);
        problem.clear();
      }
    }
    // A reference into its own subtree (a header naming its first line) is met once the
    // children are built, while this object and they are still at hand.
    if (ownLate.second > ownLate.first && !o.children().empty()) retryLate(ownLate.first, ownLate.second);
    stack_.pop_back();
    slashedNames_ -= slashed;
    path.cut(asTemplateRoot ? 0 : parentLength);
  }

  // Names are unique among siblings. Sorting the names makes this linear-logarithmic, so a
  // parent with 10^5 children costs no more per child than one with ten.
  template <class List, class NameOf>
  void reportDuplicateNames(const List& list, NameOf nameOf) {
    if (list.size() < 2) return;
    // A hash of each name first: equal names make equal numbers, and only then
    // are the names themselves sorted and compared. A few names seldom share a bit of 1024
    // picked by their numbers, and then need no sorting at all.
    nameHashes_.clear();
    bool shared = list.size() > 32;
    uint64_t bits[16] = {};
    for (const auto& item : list) {
      const uint64_t f = hashOf(nameOf(item));
      nameHashes_.push_back(f);
      uint64_t& word = bits[f >> 60];
      const uint64_t bit = uint64_t{1} << (f >> 54 & 63);
      shared |= (word & bit) != 0;
      word |= bit;
    }
    if (!shared) return;
    std::sort(nameHashes_.begin(), nameHashes_.end());
    if (std::adjacent_find(nameHashes_.begin(), nameHashes_.end()) == nameHashes_.end()) return;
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

  template <class V>
  void buildComponent(const V& node, SceneObject& o) {
    if (!node.IsObject()) {
      error(path, "a component must be a JSON object", &node);
      return;
    }
    auto typeIt = findKey(node, "type");
    if (typeIt == node.MemberEnd() || !typeIt->value.IsString()) {
      error(path, "every component needs a \"type\" string", &node);
      return;
    }
    std::string_view type = sv(typeIt->value);
    const ClassInfo* info = ClassRegistry::instance().find(type);
    if (!info) {
      error(path, std::string(type) + ": unknown class" + didYouMean(type, classNames()), &typeIt->value);
      return;
    }
    Component& c = o.attach(info->create(), *info);
    // The DOM keeps its two passes, so that its messages come in the order they always have.
    if constexpr (std::is_same_v<V, TapeValue>) fill(c, node);
    else pending_.push_back({&c, hold(node)});
  }

  // --- fields
  // Pass 2 of the DOM: every queued component's fields, once the whole tree is built.
  void fillFields() {
    for (const Pending& p : pending_) fill(*p.component, *p.node);
    currentValue_ = nullptr;
    pending_.clear();
  }

  // The fields of `c` from its value. The DOM reads them in the order of the description
  // whatever the order of the file, so that its messages come in that order. A tape's build
  // shows no message (a file with errors is read again into the DOM), so it reads each field
  // as its key comes, while its text is fresh: a field that looks a name up is tried at once
  // (most name what is built already: the object itself, an ancestor, an earlier sibling)
  // and, when that fails, waits for fillLate with its value. Fields are independent of one
  // another, so the order makes the same component.
  // Not inlined: in buildObject it slowed the key dispatch there (its compares left in calls).
  __attribute__((noinline)) void fill(Component& c, const TapeValue& node) {
    const ClassInfo& info = c.classInfo();
    currentObject_ = &c.object();
    currentClass_ = &info.name;
    const size_t fieldCount = info.fields.size();
    if (givenIn_.size() < fieldCount) givenIn_.resize(fieldCount, 0);
    // A field is given when its stamp is this component's: nothing to clear per component.
    const uint32_t stamp = ++stamp_;
    for (auto m = node.MemberBegin(); m != node.MemberEnd(); ++m) {
      const std::string_view key = sv(m->name);
      if (isKey(key, "type")) continue;
      const TapeValue& v = m->value;
      if (isKey(key, "enabled")) {
        if (v.IsBool()) setEnabledQuietly(c, v.GetBool());
        else fieldError("enabled", wrongType("a flag", v));
        continue;
      }
      const size_t i = info.fieldIndex(key);
      if (i == ClassInfo::kNoField) {
        fieldError(std::string(key), "unknown field" + didYouMean(key, fieldNames(info)));
        continue;
      }
      givenIn_[i] = stamp;
      const FieldInfo& f = *info.fields[i];
      if (!f.resolves) {
        f.load(c, v, *this);
      } else if (!tryLoad(f, c, v)) {
        late_.push_back({&c, static_cast<uint32_t>(i), v});
        continue;
      }
      f.label(c);
    }
    auto absent = [&](size_t i) {
      if (givenIn_[i] == stamp) return;
      const FieldInfo& f = *info.fields[i];
      if (f.required) fieldError(f.name, "missing required field (" + f.kind + ")");
      f.label(c);
    };
    if (info.absentIndexed) {
      for (const uint32_t i : info.heededWhenAbsent) absent(i);
    } else {
      for (size_t i = 0; i < fieldCount; ++i) absent(i);
    }
    // A check may look at the whole scene (the objects its references name, their children).
    if (info.check) late_.push_back({&c, kCheck, std::nullopt});
  }

  template <class V>
  __attribute__((noinline)) void fill(Component& c, const V& node) {
    const ClassInfo& info = c.classInfo();
    currentObject_ = &c.object();
    currentClass_ = &info.name;
    valueOf_.assign(info.fields.size(), nullptr);
    for (auto m = node.MemberBegin(); m != node.MemberEnd(); ++m) {
      std::string_view key = sv(m->name);
      if (isKey(key, "type")) continue;
      at(m->value);
      if (isKey(key, "enabled")) {
        if (m->value.IsBool()) setEnabledQuietly(c, m->value.GetBool());
        else fieldError("enabled", wrongType("a flag", m->value));
        continue;
      }
      const size_t i = info.fieldIndex(key);
      if (i == ClassInfo::kNoField) fieldError(std::string(key), "unknown field" + didYouMean(key, fieldNames(info)));
      else valueOf_[i] = &m->value;
    }
    for (size_t i = 0; i < info.fields.size(); ++i) {
      const FieldInfo& f = *info.fields[i];
      if (const JsonValue* v = valueOf_[i]) {
        at(*v);
        f.load(c, *v, *this);
      } else {
        at(node);
        if (f.required) fieldError(f.name, "missing required field (" + f.kind + ")");
      }
      f.label(c);
    }
    // A check may look at the whole scene (the objects its references name, their children).
    if (info.check) info.check(c, *this);
  }

  void retryLate(size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      Late& l = late_[i];
      if (l.field == kCheck) continue;
      Component& c = *l.component;
      currentObject_ = &c.object();
      currentClass_ = &c.classInfo().name;
      const FieldInfo& f = *c.classInfo().fields[l.field];
      if (tryLoad(f, c, *l.value)) {
        f.label(c);
        l.component = nullptr;
      }
    }
  }

  // The end pass of a tape: the fields that named what was not built yet, and the checks.
  void fillLate() {
    for (const Late& l : late_) {
      if (!l.component) continue;  // read once its object's children were built
      Component& c = *l.component;
      const ClassInfo& info = c.classInfo();
      currentObject_ = &c.object();
      currentClass_ = &info.name;
      if (l.field == kCheck) {
        info.check(c, *this);
      } else {
        const FieldInfo& f = *info.fields[l.field];
        f.load(c, *l.value, *this);
        f.label(c);
      }
    }
    late_.clear();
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
    switch (nearby(path, o)) {
      case Near::kFound:
        return o;
      case Near::kMissing:
        if (trying_) return (err = "not built yet", nullptr);
        break;
      case Near::kElsewhere:
        break;
    }
    if (copyRoot_) {
      size_t slash = path.find('/');
      if (path.substr(0, slash) == copyName_)
        o = slash == std::string_view::npos ? copyRoot_ : copyRoot_->find(path.substr(slash + 1));
    }
    if (!o) o = scene_.find(path);
    if (!o && trying_) {
      err = "not built yet";  // never shown: the field is read again at the end
    } else if (!o) {
      err = "unresolved path '" + std::string(path) + "'";
      if (std::string near = nearestObjectPath(scene_, path); !near.empty()) err += "; did you mean '" + near + "'?";
    }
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
      err = "'" + std::string(text) + "': unknown class '" + std::string(typePart) + "'" +
            didYouMean(typePart, classNames());
      return nullptr;
    }
    Component* c = o->component(typePart, index);
    if (!c) {
      std::vector<std::string_view> present;
      for (const auto& k : o->components()) present.push_back(k->className());
      err = "unresolved path '" + std::string(text) + "': the object has no such component" +
            didYouMean(typePart, present);
      return nullptr;
    }
    if (!accepts(c)) {
      err = "'" + std::string(text) + "' is not a " + wanted;
      return nullptr;
    }
    return c;
  }

  bool resolveOperation(std::string_view text, BoundOperation& out, std::string& err) override {
    const size_t hash = text.find('#');
    // A scene binds a few operations many times over: what follows '#' names the same class
    // and operation each time, and only the path differs.
    if (hash != std::string_view::npos) {
      const uint32_t known = operationIndex_.find(text.substr(hash + 1));
      if (known != NameIndex::kNone) {
        const KnownOperation& k = knownOperations_[known];
        if (SceneObject* o = resolveObject(text.substr(0, hash), err))
          if (Component* c = nthOfClass(*o, *k.info, k.index); c && &c->classInfo() == k.info) {
            out.target = Ref<Component>(c);
            out.operation = k.operation;
            out.text = internText(text);
            return true;
          }
        // The long way says what went wrong.
      }
    }
    if (!resolveOperationFully(text, out, err)) return false;
    if (operationNames_.size() < kKnownOperations) {
      const std::string& key = operationNames_.emplace_back(text.substr(hash + 1));
      if (operationIndex_.add(key, static_cast<uint32_t>(knownOperations_.size())))
        knownOperations_.push_back({&out.target->classInfo(), out.operation, componentIndex(text.substr(hash + 1))});
      else
        operationNames_.pop_back();
    }
    return true;
  }

  // Each text of an operation made once per load, in a table open-addressed by its hash.
  OperationText internText(std::string_view text) {
    const uint64_t h = hashOf(text);
    if (2 * (texts_.size() + 1) > textSlots_.size()) growTexts();
    const size_t mask = textSlots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      TextSlot& slot = textSlots_[i];
      if (slot.index == kNoText) {
        slot = {h, static_cast<uint32_t>(texts_.size())};
        texts_.push_back(std::make_shared<const std::string>(text));
        return OperationText(texts_.back());
      }
      if (slot.hash == h && *texts_[slot.index] == text) return OperationText(texts_[slot.index]);
    }
  }
  // Every byte of a text, mixed a word at a time (names and operation texts).
  static uint64_t hashOf(std::string_view s) {
    constexpr uint64_t k = 0x9E3779B97F4A7C15ull;
    uint64_t h = s.size() * k, w;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::memcpy(&w, s.data() + i, 8);
      h = (h ^ w) * k;
    }
    if (i < s.size()) {
      if (s.size() >= 8) {
        std::memcpy(&w, s.data() + s.size() - 8, 8);
      } else {
        w = 0;
        for (; i < s.size(); ++i) w = w << 8 | static_cast<unsigned char>(s[i]);
      }
      h = (h ^ w) * k;
    }
    return h ^ h >> 32;
  }
  [[gnu::noinline]] void growTexts() {
    std::vector<TextSlot> slots(std::max<size_t>(64, 2 * textSlots_.size()));
    for (const TextSlot& s : textSlots_) {
      if (s.index == kNoText) continue;
      size_t i = s.hash & (slots.size() - 1);
      while (slots[i].index != kNoText) i = (i + 1) & (slots.size() - 1);
      slots[i] = s;
    }
    textSlots_ = std::move(slots);
  }

  // Component `index` of the class, as SceneObject::component counts them (by class name).
  static Component* nthOfClass(const SceneObject& o, const ClassInfo& info, int index) {
    for (const auto& c : o.components()) {
      const ClassInfo& k = c->classInfo();
      if (&k == &info || k.name == info.name)
        if (index-- == 0) return c.get();
    }
    return nullptr;
  }
  // The n of "Class:n.Operation" (0 without ":n"), once that has resolved.
  static int componentIndex(std::string_view classAndOperation) {
    const std::string_view typePart = classAndOperation.substr(0, classAndOperation.find('.'));
    const size_t colon = typePart.find(':');
    int index = 0;
    if (colon != std::string_view::npos)
      std::from_chars(typePart.data() + colon + 1, typePart.data() + typePart.size(), index);
    return index;
  }

  bool resolveOperationFully(std::string_view text, BoundOperation& out, std::string& err) {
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
            c->className() + didYouMean(opName, operationNames(c->classInfo()));
      return false;
    }
    out.target = Ref<Component>(c);
    out.operation = op;
    out.text = internText(text);
    return true;
  }

  Sprite sprite(std::string_view name, std::string& err) override {
    const auto* found = spriteIndex_.find(scene_.sprites, name);
    if (!found) {
      err = "unknown sprite '" + std::string(name) + "' (not in assets.sprites)" + didYouMean(name, keysOf(scene_.sprites));
      return {};
    }
    return Sprite{*found};
  }

  Material material(std::string_view name, std::string& err) override {
    const auto* found = materialIndex_.find(scene_.materials, name);
    if (!found) {
      err = "unknown material '" + std::string(name) + "' (not in assets.materials)" +
            didYouMean(name, keysOf(scene_.materials));
      return {};
    }
    return Material{*found};
  }

  bool resolveTemplate(std::string_view name, TemplateRef& out, std::string& err) override {
    if (name.empty() || name[0] != '@') {
      err = "a template is written \"@Name\"";
      return false;
    }
    auto it = scene_.templates.find(name.substr(1));
    if (it == scene_.templates.end()) {
      err = "unknown template '" + std::string(name) + "'";
      std::vector<std::string_view> names;
      for (const auto& [n, t] : scene_.templates) names.push_back(n);
      if (std::string near = nearestName(name.substr(1), names); !near.empty()) err += "; did you mean '@" + near + "'?";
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
  bool nearbyPaths = false;  // see nearby()

 private:
  SceneObject& addRoot(std::string_view name, bool asTemplateRoot) {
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
  // Loads a field that looks names up, quietly: false when anything failed, what it names
  // perhaps not built yet. Reading again from the same value gives the same field.
  bool tryLoad(const FieldInfo& f, Component& c, const TapeValue& v) {
    trying_ = true;
    tryFailed_ = false;
    f.load(c, v, *this);
    trying_ = false;
    return !tryFailed_;
  }

  // A path found from the object being built and the stack of its ancestors: most references
  // name the object itself, an ancestor or a near relative, so the walk from the root through
  // the siblings of every level is mostly skipped. The run of names the path shares with the
  // object's own path picks the ancestor; the rest goes down from it by name. Only a tape's
  // builder takes it: its names are unique among siblings or the scene has an error, and then
  // the DOM reads it again the long way. kElsewhere: the root's way decides.
  enum class Near { kFound, kMissing, kElsewhere };
  Near nearby(std::string_view ref, SceneObject*& out) const {
    if (!nearbyPaths || stack_.empty() || currentObject_ != stack_.back().object || slashedNames_)
      return Near::kElsewhere;
    const size_t shared = sharedPrefix(ref, path);
    // The deepest ancestor whose path ends within the shared run, at a name's end in `ref`.
    size_t level = stack_.size();
    while (level > 0) {
      const size_t end = stack_[level - 1].pathEnd;
      if (end < shared || (end == shared && (end == ref.size() || ref[end] == '/'))) break;
      --level;
    }
    if (level == 0) return Near::kElsewhere;
    SceneObject* o = stack_[level - 1].object;
    for (size_t start = stack_[level - 1].pathEnd + 1; start <= ref.size();) {
      const size_t slash = ref.find('/', start);
      const std::string_view name = ref.substr(start, slash == std::string_view::npos ? slash : slash - start);
      if (name.empty()) return Near::kElsewhere;  // "A/" and "A//B" are the root's way's to read
      o = o->child(name);
      if (!o) return Near::kMissing;
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    out = o;
    return Near::kFound;
  }
  // How many leading bytes `a` and `b` share, eight at a time.
  static size_t sharedPrefix(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return i + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
      }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
  }

  // The value the next field error is about.
  void at(const JsonValue& v) { currentValue_ = &v; }
  void at(const TapeValue&) {}

  const SceneObject* currentObject_ = nullptr;
  const std::string* currentClass_ = nullptr;
  const JsonValue* currentValue_ = nullptr;
  std::vector<Pending> pending_;
  // A tape's fields that wait for the end pass, and the checks (field kCheck).
  static constexpr uint32_t kCheck = UINT32_MAX;
  struct Late {
    Component* component;
    uint32_t field;
    std::optional<TapeValue> value;
  };
  std::vector<Late> late_;
  bool trying_ = false, tryFailed_ = false;
  // The object being built and its ancestors, root first; names holding a '/' among them
  // (which no path can name) turn nearby() off.
  struct Level {
    SceneObject* object;
    size_t pathEnd;  // where its name ends in `path`
  };
  std::vector<Level> stack_;
  size_t slashedNames_ = 0;
  // Each field's value in the component at hand.
  std::vector<const JsonValue*> valueOf_;
  std::vector<uint32_t> givenIn_;
  uint32_t stamp_ = 0;
  std::vector<std::string_view> rootNames_;
  std::vector<std::string_view> names_;
  std::vector<uint64_t> nameHashes_;
  SceneObject* copyRoot_ = nullptr;
  std::string copyName_;
  static constexpr uint32_t kNoText = UINT32_MAX;
  struct TextSlot {
    uint64_t hash = 0;
    uint32_t index = kNoText;
  };
  std::vector<TextSlot> textSlots_;
  std::vector<std::shared_ptr<const std::string>> texts_;
  // Operations resolved so far, by what follows '#' in their text.
  struct KnownOperation {
    const ClassInfo* info;
    const OperationInfo* operation;
    int index;
  };
  static constexpr size_t kKnownOperations = 256;  // a file of many distinct ones is read the long way
  NameIndex operationIndex_;
  std::deque<std::string> operationNames_;  // what operationIndex_ points into
  std::vector<KnownOperation> knownOperations_;
  KeyIndex<decltype(Scene::sprites)> spriteIndex_;
  KeyIndex<decltype(Scene::materials)> materialIndex_;
};

// What the textures of one scene take once decoded (RGBA, 4 bytes a pixel); each file once.
struct TextureBudget {
  uint64_t bytes = 0;
  std::set<std::string, std::less<>> files;
};

bool isInside(const std::filesystem::path& root, const std::filesystem::path& p) {
  std::filesystem::path rel = p.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

// A texture is a PNG inside the assets folder, named relative to the scene file. Its header
// is read now, so that a picture too large to draw is refused before anything decodes it.
// A path that leaves the folder is refused before the file is looked at: the message says
// the same whether or not something exists out there.
void checkTexture(Scene& scene, std::string_view text, std::string& resolved, std::string& problem,
                  TextureBudget& budget) {
  namespace fs = std::filesystem;
  const std::string outside = "'" + std::string(text) + "' is not inside the assets folder";
  if (text.empty()) {
    problem = "empty file name";
    return;
  }
  if (fs::path(text).is_absolute()) {
    problem = outside + " (asset paths are relative to the scene file)";
    return;
  }
  std::error_code ec;
  std::string rootText = scene.engine().scenes().assetRoot();
  if (rootText.empty()) rootText = (fs::path(scene.file()).parent_path() / "..").string();
  const fs::path root = fs::absolute(rootText, ec).lexically_normal();
  const fs::path file = fs::absolute(fs::path(scene.file()).parent_path() / fs::path(text), ec).lexically_normal();
  resolved = (fs::path(scene.file()).parent_path() / fs::path(text)).lexically_normal().string();
  if (!isInside(root, file)) {
    problem = outside;
    return;
  }
  // Symbolic links may point anywhere: compare where both really are.
  const fs::path realRoot = fs::weakly_canonical(root, ec);
  const fs::path realFile = fs::weakly_canonical(file, ec);
  if (ec || !isInside(realRoot, realFile)) {
    problem = outside;
    return;
  }
  if (!fs::exists(realFile, ec)) {
    problem = "no file " + resolved;
    return;
  }
  std::string head;
  size_t size = 0;
  try {
    head = readFileHead(resolved, kMaxTextureFileBytes, 24, size);
  } catch (const InputError& e) {
    problem = e.what();
    return;
  }
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (head.size() < 24 || std::memcmp(head.data(), kSignature, 8) != 0 || head.compare(12, 4, "IHDR") != 0) {
    problem = resolved + ": not a PNG file";
    return;
  }
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(head[at + i]);
    return v;
  };
  const uint32_t width = be32(16), height = be32(20);
  if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
    problem = resolved + ": " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels; a texture is at most " + std::to_string(kMaxTextureSide) + " x " +
              std::to_string(kMaxTextureSide);
    return;
  }
  if (!budget.files.insert(realFile.string()).second) return;
  budget.bytes += uint64_t{width} * height * 4;
  if (budget.bytes > kSceneTextureBudget)
    problem = resolved + ": the scene's textures take " + std::to_string(budget.bytes >> 20) +
              " MB decoded with this one; a scene may use at most " + std::to_string(kSceneTextureBudget >> 20) + " MB";
}

template <class V>
void readAssets(Builder& b, Scene& scene, const V& assets) {
  if (!assets.IsObject()) {
    b.error("assets", wrongType("an object", assets), &assets);
    return;
  }
  TextureBudget budget;
  for (auto group = assets.MemberBegin(); group != assets.MemberEnd(); ++group) {
    std::string_view kind = sv(group->name);
    if (kind != "sprites" && kind != "materials") {
      b.error("assets", "unknown key \"" + std::string(kind) + "\"" + didYouMean(kind, {"sprites", "materials"}),
              &group->value);
      continue;
    }
    if (!group->value.IsObject()) {
      b.error("assets/" + std::string(kind), wrongType("an object", group->value), &group->value);
      continue;
    }
    const bool sprites = kind == "sprites";
    for (auto a = group->value.MemberBegin(); a != group->value.MemberEnd(); ++a) {
      SpriteAsset s;
      s.name = std::string(sv(a->name));
      std::string where = "assets/" + std::string(kind) + "/" + s.name;
      if (!a->value.IsObject()) {
        b.error(where, wrongType("an object", a->value), &a->value);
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
          if (!k->value.IsString()) problem = "texture: " + wrongType("a file name", k->value);
          else if (checkTexture(scene, sv(k->value), s.texture, problem, budget); !problem.empty())
            problem = "texture: " + problem;
        } else {
          problem = "unknown key \"" + std::string(key) + "\"" +
                    didYouMean(key, sprites ? std::vector<std::string_view>{"color", "radius", "texture"}
                                            : std::vector<std::string_view>{"color"});
        }
        if (!problem.empty()) b.error(where, problem, &k->value);
      }
      const std::string name = s.name;
      if (sprites) scene.sprites[name] = std::make_shared<SpriteAsset>(std::move(s));
      else scene.materials[name] = std::make_shared<MaterialAsset>(MaterialAsset{name, s.color});
    }
  }
}

// What a scene file's root holds, read from the DOM.
struct SceneRoot {
  std::string name;
  const JsonValue *objects = nullptr, *templates = nullptr, *assets = nullptr;
};

// Templates stay in a DOM (`doc` holds `templates`): their prototypes are built from it, once.
void registerTemplates(Builder& builder, Scene& scene, const std::string& file, const JsonValue& templates,
                       const std::shared_ptr<const JsonDocument>& doc) {
  if (!templates.IsArray()) {
    builder.error("templates", wrongType("a list", templates), &templates);
    return;
  }
  for (const auto& t : templates.GetArray()) {
    auto n = t.IsObject() ? t.FindMember("name") : JsonValue::ConstMemberIterator();
    if (!t.IsObject() || n == t.MemberEnd() || !n->value.IsString()) {
      builder.error("templates", "every template needs a \"name\" string", &t);
      continue;
    }
    std::string name(sv(n->value));
    if (scene.templates.count(name)) builder.error("@" + name, "another template has this name", &n->value);
    auto data = std::make_shared<TemplateData>();
    data->name = name;
    data->file = file;
    data->document = doc;
    data->node = &t;
    scene.templates[name] = data;
  }
}

template <class V>
void buildRoots(Builder& builder, const V& objects) {
  if (!objects.IsArray()) {
    builder.error("objects", wrongType("a list", objects), &objects);
    return;
  }
  for (const auto& o : objects.GetArray()) builder.buildObject(o, nullptr, nullptr);
  builder.reportDuplicateRootNames();
}

// Each template is built once, checked as it is, and kept as the prototype of its copies.
void buildPrototypes(Builder& builder, Scene& scene) {
  for (const auto& [name, data] : scene.templates) {
    SceneObject* copy = nullptr;
    builder.path.clear();
    builder.scratch.clear();
    builder.buildObject(*data->node, nullptr, &copy, true);
    if (copy) builder.setCopyRoot(copy, name);
    builder.fillFields();
    builder.setCopyRoot(nullptr, "");
    if (copy && !builder.scratch.empty()) data->prototype = std::move(builder.scratch.back());
  }
}

// Template checks are made outside the scene and must go before it, however the build ends.
struct DropScratch {
  Builder& b;
  ~DropScratch() { b.scratch.clear(); }
};

// The DOM's two passes over a whole file: every object and component, then every field, then
// each template's prototype. The builder holds what is wrong; `doc` holds `root`.
std::unique_ptr<Scene> buildScene(Engine& engine, const std::string& file, const JsonValue& root,
                                  const std::shared_ptr<const JsonDocument>& doc, int index,
                                  std::optional<Builder>& out) {
  if (!root.IsObject()) throw LoadError({file + ": the scene file must hold a JSON object"});
  SceneRoot parts{file};
  for (auto m = root.MemberBegin(); m != root.MemberEnd(); ++m) {
    std::string_view key = sv(m->name);
    if (key == "scene") {
      if (m->value.IsString()) parts.name = std::string(sv(m->value));
    } else if (key == "objects") {
      parts.objects = &m->value;
    } else if (key == "templates") {
      parts.templates = &m->value;
    } else if (key == "assets") {
      parts.assets = &m->value;
    }
  }
  auto scene = std::make_unique<Scene>(engine, parts.name, file, index);
  Builder& builder = out.emplace(*scene, file);
  DropScratch dropScratch{builder};
  for (auto m = root.MemberBegin(); m != root.MemberEnd(); ++m) {
    std::string_view key = sv(m->name);
    if (key == "scene" && !m->value.IsString())
      builder.error("scene", wrongType("a string", m->value), &m->value);
    else if (key != "scene" && key != "objects" && key != "templates" && key != "assets")
      builder.error("<file>", "unknown key \"" + std::string(key) + "\"" +
                                  didYouMean(key, {"scene", "assets", "objects", "templates"}), &m->value);
  }
  if (parts.assets) readAssets(builder, *scene, *parts.assets);
  if (parts.templates) registerTemplates(builder, *scene, file, *parts.templates, doc);
  if (!parts.objects) builder.error("<file>", "missing \"objects\" list");
  else buildRoots(builder, *parts.objects);
  builder.fillFields();
  buildPrototypes(builder, *scene);
  return scene;
}

// Anything a tape's build leaves to the DOM, which reads the file again and says what.
struct LeftToDom : std::exception {};

// A tape's file in one walk, in the order of its keys, each component's fields read as soon
// as it is made, while its text is fresh; what names an object or component not built yet,
// or assets or templates given after "objects", is read again at the end (fillLate).
std::unique_ptr<Scene> buildFromTape(Engine& engine, const std::string& file, const TapeValue& root, int index,
                                     std::optional<Builder>& out) {
  if (!root.IsObject()) throw LeftToDom();
  std::unique_ptr<Scene> scene;
  std::string name = file;
  bool objects = false;
  auto builder = [&]() -> Builder& {
    if (!scene) {
      scene = std::make_unique<Scene>(engine, name, file, index);
      out.emplace(*scene, file).nearbyPaths = true;
    }
    return *out;
  };
  for (auto m = root.MemberBegin(); m != root.MemberEnd(); ++m) {
    std::string_view key = sv(m->name);
    if (key == "scene") {
      // A scene is named when it is made: a name given after its contents is the DOM's.
      if (scene || !m->value.IsString()) throw LeftToDom();
      name = std::string(sv(m->value));
      continue;
    }
    if (key != "assets" && key != "templates" && key != "objects") throw LeftToDom();
    Builder& b = builder();
    if (key == "assets") {
      readAssets(b, *scene, m->value);
    } else if (key == "templates") {
      auto copy = std::make_shared<JsonDocument>();
      m->value.copyTo(*copy, copy->GetAllocator());
      registerTemplates(b, *scene, file, *copy, copy);
    } else {
      objects = true;
      buildRoots(b, m->value);
    }
  }
  Builder& b = builder();
  DropScratch dropScratch{b};
  if (!objects) throw LeftToDom();
  b.fillLate();
  buildPrototypes(b, *scene);
  return scene;
}

// The first try at a file: read into a tape and built in one go, no DOM. Null when the tape
// does not take the text or the scene has any error: the DOM's reading says what and where.
std::unique_ptr<Scene> loadFromTape(Engine& engine, const std::string& file, std::string_view text, int index,
                                    bool onWorker) {
  static thread_local JsonTape shared;
  static thread_local bool busy = false;
  std::optional<JsonTape> own;
  JsonTape& tape = busy ? own.emplace() : shared;
  struct Release {
    JsonTape& tape;
    bool& busy;
    bool mine;
    ~Release() {
      tape.endReading();
      tape.setWorkerFrom(JsonTape::kWorkerFromBytes);
      if (mine) busy = false;
    }
  } release{tape, busy, !busy};
  busy = true;
  if (onWorker) tape.setWorkerFrom(0);
  // On the worker in slices of a few values: the walk catches up with it all the time.
  if (!tape.read(text, onWorker ? 64 : JsonTape::kSliceBytes)) return nullptr;
  std::optional<Builder> builder;
  try {
    std::unique_ptr<Scene> scene = buildFromTape(engine, file, tape.root(), index, builder);
    if (builder->errors.empty() && tape.finish()) return scene;
  } catch (const std::exception&) {
    // Whatever went wrong, the DOM's reading meets it again and reports it.
  }
  return nullptr;
}

}  // namespace

void Builder::setEnabledQuietly(Component& c, bool on) { c.initEnabled(on); }

std::unique_ptr<Scene> SceneLoader::load(Engine& engine, const std::string& file,
                                         std::string_view text, int index, Reading reading) {
  if (reading != Reading::kDomOnly) {
    const bool onWorker = reading == Reading::kTapeOnWorker;
    if (auto scene = loadFromTape(engine, file, text, index, onWorker); scene || reading != Reading::kAny) return scene;
  }
  auto doc = std::make_shared<JsonDocument>();
  parseJson(*doc, text, file);
  std::optional<Builder> builder;
  auto scene = buildScene(engine, file, *doc, doc, index, builder);
  if (!builder->errors.empty()) {
    // The line of each offending value, found only now: good files pay nothing for it.
    std::unordered_set<const JsonValue*> wanted(builder->errorAt.begin(), builder->errorAt.end());
    wanted.erase(nullptr);
    auto lines = linesOf(text, *doc, wanted);
    for (size_t i = 0; i < builder->errors.size(); ++i)
      if (auto it = lines.find(builder->errorAt[i]); it != lines.end())
        builder->errors[i] += " (line " + std::to_string(it->second) + ")";
    throw LoadError(std::move(builder->errors));
  }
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

bool SceneLoader::bindOperation(Scene& scene, std::string_view call, const JsonValue* args, BoundOperation& out,
                                std::string& error) {
  Builder b(scene, scene.file());
  return ts::bindOperation(b, call, args, out, error);
}

namespace {

// Reused by every copy, so that copying allocates nothing of its own here.
struct CopyScratch {
  CopyMap map;
  std::vector<std::pair<const Component*, Component*>> components;
  bool busy = false;
};

SceneObject& copyTree(Scene& scene, const SceneObject& from, SceneObject* parent,
                      std::unique_ptr<SceneObject>* root, CopyScratch& s) {
  SceneObject* o = nullptr;
  if (parent) {
    o = &parent->addChild(from.name());
  } else {
    *root = std::make_unique<SceneObject>(scene, from.name());
    (*root)->markDetached();
    o = root->get();
  }
  if (from.tag() != o->tag()) o->setTag(from.tag());
  o->setLayer(from.layer());
  o->setActiveQuietly(from.activeSelf());
  o->setLocalPosition(from.localPosition());
  o->setLocalRotation(from.localRotation());
  o->setLocalScale(from.localScale());
  s.map.add(&from, o);
  o->reserveComponents(from.components().size());
  for (const auto& c : from.components()) {
    const ClassInfo& info = c->classInfo();
    Component& made = o->attach(info.create(), info);
    made.initEnabled(c->enabled());
    s.map.add(c.get(), &made);
    s.components.emplace_back(c.get(), &made);
  }
  o->reserveChildren(from.children().size());
  for (const auto& child : from.children()) copyTree(scene, *child, o, nullptr, s);
  return *o;
}

}  // namespace

TemplateData::~TemplateData() = default;

SceneObject& SceneLoader::instantiate(Scene& scene, const TemplateData& t, SceneObject* parent) {
  if (!t.prototype)
    throw SceneDataError("template @" + t.name + " cannot be copied: its scene is no longer loaded");
  static CopyScratch shared;
  CopyScratch local;
  CopyScratch& s = shared.busy ? local : shared;  // a copy made while another is being made
  s.busy = true;
  s.map.clear();
  s.components.clear();
  std::unique_ptr<SceneObject> root;
  SceneObject& made = copyTree(scene, *t.prototype, parent, &root, s);
  // Fields last, once every object and component of the copy exists to be pointed to.
  s.map.seal();
  try {
    for (auto [from, to] : s.components)
      for (const auto& f : from->classInfo().fields) {
        f->copy(*from, *to, s.map);
        f->label(*to);
      }
  } catch (const SceneDataError& e) {
    // Not left half-made in the scene: a root copy was never part of it, a child one goes.
    s.busy = false;
    if (!root) scene.destroy(made);
    throw SceneDataError("template @" + t.name + " cannot be copied: " + e.what());
  }
  s.busy = false;
  if (root) scene.adoptRoot(std::move(root));
  return made;
}

}  // namespace ts
