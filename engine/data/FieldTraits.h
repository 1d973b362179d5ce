#pragma once
// How each kind of field is read from scene data, written to dumps, and labelled.
// Adding a field type to the runtime means adding one specialisation here.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/List.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Assets.h"
#include "engine/data/BoundOperation.h"
#include "engine/data/Json.h"
#include "engine/data/LoadContext.h"

namespace ts {

class SceneObject;
class TapeValue;
template <class C>
struct ClassOf;

// Field values are read from RapidJSON's DOM or from a JsonTape (a load's first try): the
// readers below are templates over the two, `V` being JsonValue or TapeValue.
std::string wrongTypeText(const char* expected, const char* got);
template <class V>
std::string wrongType(const char* expected, const V& got) {
  return wrongTypeText(expected, jsonTypeName(got.GetType()));
}
const std::string& classNameOf(const void* classInfo);

template <class T, class Enable = void>
struct FieldTraits;

// Whether reading a T looks names up beyond its own value (objects and components by path,
// operations, assets, templates). A kind says so with `static constexpr bool resolves = true`;
// the loader reads such a field once what it names may exist.
template <class T>
constexpr bool resolvesNames() {
  if constexpr (requires { FieldTraits<T>::resolves; }) return FieldTraits<T>::resolves;
  else return false;
}

// Whether FieldTraits<T> reads from values of type V (a kind without a template reader takes
// a TapeValue through TapeValue::materialize).
template <class T, class V>
concept ReadsFrom = requires(T& out, const V& v, LoadContext& ctx, std::string& error) {
  FieldTraits<T>::read(out, v, ctx, error);
};

// While a template's prototype is copied: the copy of each object and component of the
// prototype, so that references inside the template are re-pointed to the copy.
class CopyMap {
 public:
  // The copy of `original`, or nullptr when it is not part of the prototype.
  void* copyOf(const void* original) const;
  void add(const void* original, void* copy) { pairs_.push_back({original, copy}); }
  void seal();  // after the last add, before the first copyOf
  void clear() { pairs_.clear(); }

 private:
  struct Pair {
    const void* original;
    void* copy;
  };
  std::vector<Pair> pairs_;
};

// A copy of a template may not refer to what has been destroyed since the template was built.
[[noreturn]] void throwGoneReference(const char* label);

// Copies a field's value from a prototype's component to its copy. A kind of field takes
// part by giving its FieldTraits `static void copy(T& to, const T& from, const CopyMap&)`;
// without one the value is assigned (numbers, text, sprites: nothing to re-point).
template <class T>
concept CopiedWithMap = requires(T& to, const T& from, const CopyMap& map) { FieldTraits<T>::copy(to, from, map); };
template <class T>
void copyField(T& to, const T& from, const CopyMap& map) {
  if constexpr (CopiedWithMap<T>) FieldTraits<T>::copy(to, from, map);
  else to = from;
}

// Reads a number that must stay finite as a float.
bool tooLargeForFloat(double value, std::string& error);  // says so; false
template <class V>
bool readFloat(float& out, const V& v, std::string& error) {
  out = static_cast<float>(v.GetDouble());
  return std::isfinite(out) || tooLargeForFloat(v.GetDouble(), error);
}

// What readFloats says when the value is not a list of the right length (`size` -1: not a
// list), or entry `i` is not a number or too large; false.
[[gnu::cold]] bool wrongFloatList(int n, int least, int size, const char* typeName, std::string& error);
[[gnu::cold]] bool wrongFloatEntry(int i, bool number, double value, std::string& error);

// Reads a list of `least` to `n` numbers (missing ones are 0; least 0 means n), each finite
// as a float. Every position, rotation, scale, size and colour of a scene comes through here.
template <class V>
[[gnu::always_inline]] inline bool readFloats(float* out, int n, const V& v, std::string& error, int least = 0) {
  if (least <= 0) least = n;
  const bool list = v.IsArray();
  const int size = list ? static_cast<int>(v.Size()) : -1;
  if (size < least || size > n) [[unlikely]]
    return wrongFloatList(n, least, size, list ? "" : jsonTypeName(v.GetType()), error);
  // Counted, not compared with the list's end: a number is one step of the iterator.
  auto it = v.GetArray().begin();
  for (int i = 0; i < size; ++i, ++it) {
    const auto& entry = *it;
    if (!entry.IsNumber()) [[unlikely]]
      return wrongFloatEntry(i, false, 0.0, error);
    const double d = entry.GetDouble();
    out[i] = static_cast<float>(d);
    if (!std::isfinite(out[i])) [[unlikely]]
      return wrongFloatEntry(i, true, d, error);
  }
  for (int i = size; i < n; ++i) out[i] = 0.0f;
  return true;
}


struct ScalarTraitsBase {
  static constexpr bool isList = false;
  static constexpr bool requiredByDefault = true;
  template <class T>
  static void label(T&, const char*) {}
};

// Whether labelling a value of T does nothing (its kind keeps ScalarTraitsBase's label), so
// that the loader need not call it for every field it reads.
template <class T>
constexpr bool labelsNothing() {
  if constexpr (requires { &FieldTraits<T>::template label<T>; })
    return &FieldTraits<T>::template label<T> == &ScalarTraitsBase::template label<T>;
  else
    return false;
}

template <>
struct FieldTraits<bool> : ScalarTraitsBase {
  static std::string kind() { return "flag"; }
  template <class V>
  static bool read(bool& out, const V& v, LoadContext&, std::string& error) {
    if (!v.IsBool()) return (error = wrongType("a flag", v), false);
    out = v.GetBool();
    return true;
  }
  static void write(bool v, JsonWriter& w) { w.Bool(v); }
};

template <>
struct FieldTraits<int32_t> : ScalarTraitsBase {
  static std::string kind() { return "whole number"; }
  template <class V>
  static bool read(int32_t& out, const V& v, LoadContext&, std::string& error) {
    if (!v.IsInt()) return (error = wrongType("a whole number", v), false);
    out = v.GetInt();
    return true;
  }
  static void write(int32_t v, JsonWriter& w) { w.Int(v); }
};

template <>
struct FieldTraits<float> : ScalarTraitsBase {
  static std::string kind() { return "number"; }
  template <class V>
  static bool read(float& out, const V& v, LoadContext&, std::string& error) {
    if (!v.IsNumber()) return (error = wrongType("a number", v), false);
    return readFloat(out, v, error);
  }
  static void write(float v, JsonWriter& w) { w.Double(v); }
};

// An enumeration is written by name. A type takes part by declaring, next to it,
//   std::span<const char* const> enumNames(E);   // the names of 0, 1, 2, ... in order
// (found by argument-dependent lookup).
std::string enumKind(std::span<const char* const> names);
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> : ScalarTraitsBase {
  static std::string kind() { return enumKind(enumNames(E{})); }
  template <class V>
  static bool read(E& out, const V& v, LoadContext&, std::string& error) {
    if (!v.IsString()) return (error = wrongType(kind().c_str(), v), false);
    std::string_view text(v.GetString(), v.GetStringLength());
    std::span<const char* const> names = enumNames(E{});
    for (size_t i = 0; i < names.size(); ++i)
      if (text == names[i]) return (out = static_cast<E>(i), true);
    error = "unknown value \"" + std::string(text) + "\": expected " + kind();
    return false;
  }
  static void write(E v, JsonWriter& w) { w.String(enumNames(E{})[static_cast<size_t>(v)]); }
};

template <>
struct FieldTraits<std::string> : ScalarTraitsBase {
  static std::string kind() { return "text"; }
  template <class V>
  static bool read(std::string& out, const V& v, LoadContext&, std::string& error) {
    if (!v.IsString()) return (error = wrongType("a string", v), false);
    out.assign(v.GetString(), v.GetStringLength());
    return true;
  }
  static void write(const std::string& v, JsonWriter& w) {
    w.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
  }
};

void writeFloats(const float* v, int n, JsonWriter& w);

template <int N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> : ScalarTraitsBase {
  using V = glm::vec<N, float, glm::defaultp>;
  // A point may be written [x, y] when its z is 0, as overlay positions usually are.
  static constexpr int kLeast = N == 3 ? 2 : N;
  static std::string kind() {
    return N == 3 ? "list of 3 numbers (or 2, z 0)" : "list of " + std::to_string(N) + " numbers";
  }
  template <class J>
  static bool read(V& out, const J& v, LoadContext&, std::string& error) {
    return readFloats(&out[0], N, v, error, kLeast);
  }
  static void write(const V& v, JsonWriter& w) { writeFloats(&v[0], N, w); }
};

template <>
struct FieldTraits<Ref<SceneObject>> {
  static constexpr bool isList = false;
  static constexpr bool resolves = true;
  static constexpr bool requiredByDefault = true;
  static std::string kind() { return "object"; }
  template <class V>
  static bool read(Ref<SceneObject>& out, const V& v, LoadContext& ctx, std::string& error);
  static void write(const Ref<SceneObject>& v, JsonWriter& w);
  static void label(Ref<SceneObject>& r, const char* name) { r.setLabel(name); }
  static void copy(Ref<SceneObject>& to, const Ref<SceneObject>& from, const CopyMap& map);
};

void writeComponentRef(const Component* c, JsonWriter& w);

template <class C>
struct FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr bool isList = false;
  static constexpr bool resolves = true;
  static constexpr bool requiredByDefault = true;
  static std::string kind() { return ClassOf<C>::info ? classNameOf(ClassOf<C>::info) : "component"; }
  // Most references name a component of the field's own class, told apart without the
  // walk of a dynamic_cast.
  static C* cast(Component* c) {
    if (&typeid(*c) == &typeid(C)) return static_cast<C*>(c);
    return dynamic_cast<C*>(c);
  }
  static bool accepts(const Component* c) { return cast(const_cast<Component*>(c)) != nullptr; }
  // The class's name for messages, made once its class is registered (every load comes after).
  static const char* wanted() {
    if (!ClassOf<C>::info) return "component";
    static const std::string name = kind();
    return name.c_str();
  }
  template <class V>
  static bool read(Ref<C>& out, const V& v, LoadContext& ctx, std::string& error) {
    if (!v.IsString()) return (error = wrongType("a path", v), false);
    Component* c = ctx.resolveComponent({v.GetString(), v.GetStringLength()}, &accepts, wanted(), error);
    if (!c) return false;
    out = Ref<C>(cast(c));
    return true;
  }
  static void write(const Ref<C>& v, JsonWriter& w) { writeComponentRef(v.tryGet(), w); }
  static void label(Ref<C>& r, const char* name) { r.setLabel(name); }
  static void copy(Ref<C>& to, const Ref<C>& from, const CopyMap& map) {
    if (from.gone()) throwGoneReference(from.label());
    to = from;
    if (void* c = map.copyOf(static_cast<const Component*>(from.tryGet()))) {
      to = Ref<C>(static_cast<C*>(static_cast<Component*>(c)));
      to.setLabel(from.label());
    }
  }
};

template <>
struct FieldTraits<Sprite> : ScalarTraitsBase {
  static constexpr bool resolves = true;
  static std::string kind() { return "sprite"; }
  template <class V>
  static bool read(Sprite& out, const V& v, LoadContext& ctx, std::string& error);
  static void write(const Sprite& v, JsonWriter& w);
};

template <>
struct FieldTraits<Material> : ScalarTraitsBase {
  static constexpr bool resolves = true;
  static std::string kind() { return "material"; }
  template <class V>
  static bool read(Material& out, const V& v, LoadContext& ctx, std::string& error);
  static void write(const Material& v, JsonWriter& w);
};

template <>
struct FieldTraits<TemplateRef> : ScalarTraitsBase {
  static constexpr bool resolves = true;
  static std::string kind() { return "template"; }
  template <class V>
  static bool read(TemplateRef& out, const V& v, LoadContext& ctx, std::string& error);
  static void write(const TemplateRef& v, JsonWriter& w);
};

// Resolves "Path#Class.Operation" and reads its arguments (`args`: a JSON list, or nullptr
// when none are written); false with `error` when the operation or its arguments do not fit.
template <class V>
bool bindOperation(LoadContext& ctx, std::string_view call, const V* args, BoundOperation& out,
                   std::string& error);

template <>
struct FieldTraits<BoundOperation> : ScalarTraitsBase {
  static constexpr bool resolves = true;
  static std::string kind() { return "operation"; }
  // "Path#Class.Operation", or {"call": "Path#Class.Operation", "args": [...]}
  template <class V>
  static bool read(BoundOperation& out, const V& v, LoadContext& ctx, std::string& error);
  static void write(const BoundOperation& v, JsonWriter& w);
  static void label(BoundOperation& b, const char* name) { b.target.setLabel(name); }
  static void copy(BoundOperation& to, const BoundOperation& from, const CopyMap& map) {
    to = from;
    FieldTraits<Ref<Component>>::copy(to.target, from.target, map);
    if (from.withArgs) to.withArgs = from.withArgs->copied(map);
  }
};

template <>
struct FieldTraits<SceneEvent> {
  static constexpr bool isList = false;
  static constexpr bool resolves = true;
  // Unset is a state of its own ("if the event is set").
  static constexpr bool requiredByDefault = false;
  static std::string kind() { return "event"; }
  template <class V>
  static bool read(SceneEvent& out, const V& v, LoadContext& ctx, std::string& error);
  static void write(const SceneEvent& v, JsonWriter& w);
  static void label(SceneEvent&, const char*) {}
  static void copy(SceneEvent& to, const SceneEvent& from, const CopyMap& map) {
    to = from;
    if (!from.isSet()) return;
    std::vector<BoundOperation> listeners = from.listeners();
    for (size_t i = 0; i < listeners.size(); ++i)
      FieldTraits<BoundOperation>::copy(listeners[i], from.listeners()[i], map);
    to.setListeners(std::move(listeners));
  }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static constexpr bool isList = true;
  static constexpr bool resolves = resolvesNames<T>();
  static constexpr bool requiredByDefault = true;
  static std::string kind() { return "list of " + FieldTraits<T>::kind(); }
  template <class V>
    requires ReadsFrom<T, V>
  static bool read(std::vector<T>& out, const V& v, LoadContext& ctx, std::string& error) {
    if (!v.IsArray()) return (error = wrongType("a list", v), false);
    out.clear();
    out.resize(v.Size());
    size_t i = 0;
    for (const auto& entry : v.GetArray()) {
      if (!FieldTraits<T>::read(out[i], entry, ctx, error)) {
        error = "entry " + std::to_string(i) + ": " + error;
        out.clear();  // what a list refers to is not checked against a half-read list
        return false;
      }
      ++i;
    }
    return true;
  }
  static void write(const std::vector<T>& v, JsonWriter& w) {
    w.StartArray();
    for (const auto& e : v) FieldTraits<T>::write(e, w);
    w.EndArray();
  }
  static void label(std::vector<T>& v, const char* name) {
    for (auto& e : v) FieldTraits<T>::label(e, name);
  }
  static void copy(std::vector<T>& to, const std::vector<T>& from, const CopyMap& map) {
    if constexpr (std::is_same_v<T, bool>) {
      to = from;
    } else {
      to.resize(from.size());
      for (size_t i = 0; i < from.size(); ++i) copyField(to[i], from[i], map);
    }
  }
};

// Read and written as a plain list; indexing it names the field when out of range.
template <class T>
struct FieldTraits<List<T>> : FieldTraits<std::vector<T>> {
  static void label(List<T>& v, const char* name) {
    v.setLabel(name);
    FieldTraits<std::vector<T>>::label(v, name);
  }
  static void copy(List<T>& to, const List<T>& from, const CopyMap& map) {
    FieldTraits<std::vector<T>>::copy(to, from, map);
  }
};

}  // namespace ts
