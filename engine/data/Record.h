#pragma once
// Records and owned parts: structured values inside a field.
//
// A record is a plain struct read from a JSON object (an animation state, a transition). It
// describes its keys once, as a class describes its fields, and that description reads,
// checks, dumps and labels it:
//
//   struct Transition {
//     std::string to;
//     float exitTime = -1.0f;
//     static void describe(RecordBinder<Transition>& d) {
//       d.kind("transition").field("to", &Transition::to).field("exitTime", &Transition::exitTime).optional();
//     }
//   };
//
// A field of type std::vector<Transition> then reads a list of them. Unknown keys and
// missing required keys are errors. A record may name one key its shorthand: a plain string
// in place of the object fills that key alone (a state written as its name).
//
// An owned part is a std::unique_ptr<C> to a described class C derived from Component,
// written like a component ({"type": "Nannyrun", ...fields}); the class must derive from C,
// which names itself in messages with `static const char* partKind()`. The part belongs to
// the component holding the field, not to an object's list of components; its holder gives
// it its object (Component::bindPart) before it runs.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Text.h"
#include "engine/data/FieldTraits.h"

namespace ts {

template <class R>
struct RecordKey {
  std::string name;
  std::string kind;
  bool required = true;
  virtual ~RecordKey() = default;
  // A key whose value may be completed by a key beside it (an operation's "args").
  std::string companion;
  virtual bool read(R& r, const JsonValue& v, LoadContext& ctx, std::string& error) const = 0;
  virtual bool readWith(R&, const JsonValue&, const JsonValue&, LoadContext&, std::string& error) const {
    return (error = "takes nothing beside it", false);
  }
  virtual void write(const R& r, JsonWriter& w) const = 0;
  virtual void label(R& r) const = 0;
  virtual void copy(R& to, const R& from, const CopyMap& map) const = 0;
};

template <class R>
struct RecordDescription {
  std::string kind = "record";
  std::vector<std::unique_ptr<RecordKey<R>>> keys;
  const RecordKey<R>* shorthand = nullptr;

  const RecordKey<R>* find(std::string_view name) const {
    for (const auto& k : keys)
      if (k->name == name) return k.get();
    return nullptr;
  }
  bool isCompanion(std::string_view name) const {
    for (const auto& k : keys)
      if (!k->companion.empty() && k->companion == name) return true;
    return false;
  }
};

template <class R>
class RecordBinder {
 public:
  explicit RecordBinder(RecordDescription<R>& d) : d_(d) {}

  // How messages and docs name the record ("animation state").
  RecordBinder& kind(const char* k) {
    d_.kind = k;
    return *this;
  }
  template <class T>
  RecordBinder& field(const char* name, T R::*member) {
    auto k = std::make_unique<Member<T>>();
    k->name = name;
    k->kind = FieldTraits<T>::kind();
    k->required = FieldTraits<T>::requiredByDefault;
    k->member = member;
    d_.keys.push_back(std::move(k));
    return *this;
  }
  // An operation whose arguments may also stand beside it, under `argsKey`:
  //   {"time": 0.5, "call": "X", "args": [...]}  as  {"time": 0.5, "call": {"call": "X", "args": [...]}}
  RecordBinder& operation(const char* name, const char* argsKey, BoundOperation R::*member) {
    field(name, member);
    d_.keys.back()->companion = argsKey;
    return *this;
  }
  // The key before may be left out (the struct's default stands).
  RecordBinder& optional() {
    d_.keys.back()->required = false;
    return *this;
  }
  // The key before may stand alone: a plain string in place of the record fills it.
  RecordBinder& shorthand() {
    d_.shorthand = d_.keys.back().get();
    return *this;
  }

 private:
  template <class T>
  struct Member : RecordKey<R> {
    T R::*member = nullptr;
    bool read(R& r, const JsonValue& v, LoadContext& ctx, std::string& error) const override {
      return FieldTraits<T>::read(r.*member, v, ctx, error);
    }
    bool readWith(R& r, const JsonValue& v, const JsonValue& beside, LoadContext& ctx,
                  std::string& error) const override {
      if constexpr (std::is_same_v<T, BoundOperation>) {
        if (!v.IsString()) {
          const std::string wanted = "the operation's name (\"Path#Class.Operation\"), as \"" + this->companion +
                                     "\" stands beside it";
          return (error = wrongType(wanted.c_str(), v), false);
        }
        r.*member = BoundOperation{};
        return bindOperation(ctx, {v.GetString(), v.GetStringLength()}, &beside, r.*member, error);
      } else {
        return RecordKey<R>::readWith(r, v, beside, ctx, error);
      }
    }
    void write(const R& r, JsonWriter& w) const override { FieldTraits<T>::write(r.*member, w); }
    void label(R& r) const override { FieldTraits<T>::label(r.*member, this->name.c_str()); }
    void copy(R& to, const R& from, const CopyMap& map) const override {
      copyField(to.*member, from.*member, map);
    }
  };
  RecordDescription<R>& d_;
};

template <class R>
concept DescribedRecord = requires(RecordBinder<R>& b) { R::describe(b); };

template <DescribedRecord R>
const RecordDescription<R>& recordDescription() {
  static const RecordDescription<R> description = [] {
    RecordDescription<R> d;
    RecordBinder<R> binder(d);
    R::describe(binder);
    return d;
  }();
  return description;
}

template <class R>
struct FieldTraits<R, std::enable_if_t<DescribedRecord<R>>> {
  static constexpr bool isList = false;
  static constexpr bool resolves = true;  // whatever its keys resolve
  static constexpr bool requiredByDefault = true;
  static std::string kind() { return recordDescription<R>().kind; }
  static bool read(R& out, const JsonValue& v, LoadContext& ctx, std::string& error) {
    const RecordDescription<R>& d = recordDescription<R>();
    if (d.shorthand && v.IsString()) return d.shorthand->read(out, v, ctx, error);
    if (!v.IsObject()) {
      error = wrongType(d.shorthand ? ("an object (" + d.kind + ") or a string").c_str() : "an object", v);
      return false;
    }
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
      std::string_view key(m->name.GetString(), m->name.GetStringLength());
      if (!d.find(key) && !d.isCompanion(key)) {
        std::vector<std::string_view> names;
        for (const auto& k : d.keys) {
          names.push_back(k->name);
          if (!k->companion.empty()) names.push_back(k->companion);
        }
        return (error = "unknown key \"" + std::string(key) + "\" of " + d.kind + didYouMean(key, names), false);
      }
    }
    for (const auto& k : d.keys) {
      auto it = v.FindMember(rapidjson::StringRef(k->name.data(), k->name.size()));
      if (it == v.MemberEnd()) {
        if (k->required) return (error = "missing " + k->name + " (" + k->kind + ")", false);
        continue;
      }
      auto beside = k->companion.empty() ? v.MemberEnd()
                                         : v.FindMember(rapidjson::StringRef(k->companion.data(), k->companion.size()));
      const bool read = beside == v.MemberEnd() ? k->read(out, it->value, ctx, error)
                                                : k->readWith(out, it->value, beside->value, ctx, error);
      if (!read) return (error = k->name + ": " + error, false);
    }
    return true;
  }
  static void write(const R& r, JsonWriter& w) {
    w.StartObject();
    for (const auto& k : recordDescription<R>().keys) {
      w.Key(k->name.c_str());
      k->write(r, w);
    }
    w.EndObject();
  }
  static void label(R& r, const char*) {
    for (const auto& k : recordDescription<R>().keys) k->label(r);
  }
  // Only the described keys: what a record resolves from them is resolved again.
  static void copy(R& to, const R& from, const CopyMap& map) {
    for (const auto& k : recordDescription<R>().keys) k->copy(to, from, map);
  }
};

// Owned parts (see above); the type-independent work is in Record.cpp.
bool readPart(std::unique_ptr<Component>& out, const JsonValue& v, LoadContext& ctx,
              bool (*accepts)(const Component*), const char* kind, std::string& error);
void writePart(const Component* part, JsonWriter& w);
// A fresh part of the same class with the fields copied; its holder binds its object.
std::unique_ptr<Component> copyPart(const Component& part, const CopyMap& map);

template <class C>
struct FieldTraits<std::unique_ptr<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr bool isList = false;
  static constexpr bool resolves = true;  // its class is known only from the data
  static constexpr bool requiredByDefault = true;
  static std::string kind() { return C::partKind(); }
  static bool accepts(const Component* c) { return dynamic_cast<const C*>(c) != nullptr; }
  static bool read(std::unique_ptr<C>& out, const JsonValue& v, LoadContext& ctx, std::string& error) {
    std::unique_ptr<Component> part;
    if (!readPart(part, v, ctx, &accepts, C::partKind(), error)) return false;
    out.reset(static_cast<C*>(part.release()));
    return true;
  }
  static void write(const std::unique_ptr<C>& v, JsonWriter& w) { writePart(v.get(), w); }
  static void label(std::unique_ptr<C>&, const char*) {}
  static void copy(std::unique_ptr<C>& to, const std::unique_ptr<C>& from, const CopyMap& map) {
    to.reset(from ? static_cast<C*>(copyPart(*from, map).release()) : nullptr);
  }
};

}  // namespace ts

namespace ts {

// A value that may be left out: null in dumps when unset.
template <class T>
struct FieldTraits<std::optional<T>> {
  static constexpr bool isList = false;
  static constexpr bool resolves = resolvesNames<T>();
  static constexpr bool requiredByDefault = false;
  static std::string kind() { return FieldTraits<T>::kind(); }
  static bool read(std::optional<T>& out, const JsonValue& v, LoadContext& ctx, std::string& error) {
    T value{};
    if (!FieldTraits<T>::read(value, v, ctx, error)) return false;
    out = std::move(value);
    return true;
  }
  static void write(const std::optional<T>& v, JsonWriter& w) {
    if (v) FieldTraits<T>::write(*v, w);
    else w.Null();
  }
  static void label(std::optional<T>& v, const char* name) {
    if (v) FieldTraits<T>::label(*v, name);
  }
  static void copy(std::optional<T>& to, const std::optional<T>& from, const CopyMap& map) {
    if (!from) {
      to.reset();
      return;
    }
    if (!to) to.emplace();
    copyField(*to, *from, map);
  }
};

}  // namespace ts
