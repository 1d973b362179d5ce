#pragma once
// Reflection: every class describes its fields and operations once.
//
//   void L1::describe(ClassBinder<L1>& d) {
//     d.base<ChatLevel>()              // what ChatLevel::describe lists: winOb, sno, Continue, ...
//      .field("cam", &L1::cam)
//      .op("Chat1", &L1::Chat1);
//   }
//   TAPSTORY_CLASS(L1)
//
// That one description is what the loader reads scene data with, what validation checks,
// what the dump and trace print, and how scene buttons and replays call operations by name.
// A field is required unless marked optional; a list field may demand a minimum length.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/data/FieldTraits.h"
#include "engine/data/JsonTape.h"
#include "engine/data/NameIndex.h"
#include "engine/scene/Component.h"
#include "engine/trace/Trace.h"

namespace ts {

struct FieldInfo {
  std::string name;
  std::string kind;  // for messages and docs: "flag", "number", "object", "ScreenText", ...
  bool required = true;
  size_t minLength = 0;
  // Numbers (and each axis of a vector) must lie within these; checked at load.
  double minimum = -std::numeric_limits<double>::infinity();
  double maximum = std::numeric_limits<double>::infinity();
  bool ranged = false;  // either bound set: most fields have none to check
  // Its reading looks names up (FieldTraits' `resolves`): what it names may not be built yet.
  bool resolves = false;

  virtual ~FieldInfo() = default;
  // Reads the value; reports problems through ctx (with this field's name).
  virtual void load(Component& c, const JsonValue& value, LoadContext& ctx) const = 0;
  virtual void load(Component& c, const TapeValue& value, LoadContext& ctx) const = 0;
  virtual void save(const Component& c, JsonWriter& out) const = 0;
  // Names every Ref of the field after it, for run-time error messages. Called for every
  // field a load reads: most kinds hold no Ref, and skip the call.
  void label(Component& c) const {
    if (labelled) labelRefs(c);
  }
  bool labelled = true;
  virtual void labelRefs(Component& c) const = 0;
  // Copies the value from a template's prototype to its copy (references re-pointed).
  virtual void copy(const Component& from, Component& to, const CopyMap& map) const = 0;
};

struct OperationInfo {
  std::string name;
  // The call of an operation without arguments; empty when it takes some.
  std::function<void(Component&)> call;
  // The kinds of its arguments, for messages ("ScreenRect", "number"); empty when none.
  std::vector<std::string> parameters;
  // Reads the arguments (a JSON list) as fields are read, and gives them bound to the
  // operation; null and `error` when they do not fit.
  std::function<std::shared_ptr<const BoundArguments>(const JsonValue& args, LoadContext& ctx, std::string& error)> bind;

  // "EmoCo(ScreenRect, number)"
  std::string signature() const;
};

struct ClassInfo {
  std::string name;
  std::unique_ptr<Component> (*create)() = nullptr;
  std::vector<std::unique_ptr<FieldInfo>> fields;
  std::vector<OperationInfo> operations;
  // Checks what no single field can (names that refer to one another), once every field is
  // read; reports through the context like a field. Unset for most classes.
  std::function<void(Component&, LoadContext&)> check;

  const FieldInfo* field(std::string_view n) const;
  // Every operation a scene binds by name is looked up here.
  const OperationInfo* operation(std::string_view n) const {
    if (operationNames.empty()) return scanOperations(n);
    const uint32_t i = operationNames.find(n);
    return i == NameIndex::kNone ? nullptr : &operations[i];
  }

  // The place of field `n` in `fields`, or kNoField. Every key of a scene file's component
  // is looked up here, so registration indexes the names once.
  static constexpr size_t kNoField = static_cast<size_t>(-1);
  size_t fieldIndex(std::string_view n) const {
    if (fieldNames.empty()) return scanFields(n);
    const uint32_t i = fieldNames.find(n);
    return i == NameIndex::kNone ? kNoField : i;
  }
  // Indexes the names of the fields and operations, once they are all described.
  void indexNames();
  // Empty for a class described outside the registry.
  NameIndex fieldNames, operationNames;
  // The fields a load must look at when the data leaves them out: the required ones (an
  // error) and those that label their Refs. Set by indexNames; all fields matter without it.
  std::vector<uint32_t> heededWhenAbsent;
  bool absentIndexed = false;

 private:
  size_t scanFields(std::string_view n) const;
  const OperationInfo* scanOperations(std::string_view n) const;
};

// Filled at registration; lets code find the ClassInfo of a C++ type.
template <class C>
struct ClassOf {
  static inline const ClassInfo* info = nullptr;
};

template <class C>
class ClassBinder {
 public:
  explicit ClassBinder(ClassInfo& info) : info_(info) {}

  template <class T>
  ClassBinder& field(const char* name, T C::*member) {
    auto f = std::make_unique<Member<T>>();
    f->name = name;
    f->kind = FieldTraits<T>::kind();
    f->required = FieldTraits<T>::requiredByDefault;
    f->resolves = resolvesNames<T>();
    f->labelled = !labelsNothing<T>();
    f->member = member;
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // The field before may be left out of the scene data (the class default stands).
  ClassBinder& optional() {
    info_.fields.back()->required = false;
    return *this;
  }
  ClassBinder& minLength(size_t n) {
    info_.fields.back()->minLength = n;
    return *this;
  }
  // The number field before (or each axis of a vector field) is at least / at most this.
  ClassBinder& atLeast(double v) {
    info_.fields.back()->ranged = true;
    info_.fields.back()->minimum = v;
    return *this;
  }
  ClassBinder& atMost(double v) {
    info_.fields.back()->ranged = true;
    info_.fields.back()->maximum = v;
    return *this;
  }
  ClassBinder& op(const char* name, void (C::*fn)()) {
    info_.operations.push_back({name, [fn](Component& c) { (static_cast<C&>(c).*fn)(); }, {}, {}});
    return *this;
  }
  // What C has from its base class B, described once by B::describe; the fields and
  // operations come where this is called (first, as a rule). B itself is not registered.
  template <class B>
    requires(std::is_base_of_v<B, C> && !std::is_same_v<B, C>)
  ClassBinder& base() {
    ClassBinder<B> inherited(info_);
    B::describe(inherited);
    return *this;
  }
  // After its fields are read, the loader calls `fn` to check them together.
  ClassBinder& check(void (C::*fn)(LoadContext&)) {
    info_.check = [fn](Component& c, LoadContext& ctx) { (static_cast<C&>(c).*fn)(ctx); };
    return *this;
  }
  // A sequence the scene starts by name: calling the operation starts it on the script.
  template <class Sequence>
  ClassBinder& op(const char* name, Sequence (C::*fn)()) {
    info_.operations.push_back({name,
                                [fn](Component& c) {
                                  C& script = static_cast<C&>(c);
                                  script.start((script.*fn)());
                                },
                                {},
                                {}});
    return *this;
  }
  // An operation (or sequence) with arguments: each is read from the scene data with the
  // FieldTraits of its type, so it takes what a field of that type takes.
  template <class R, class... Args>
    requires(sizeof...(Args) > 0)
  ClassBinder& op(const char* name, R (C::*fn)(Args...)) {
    OperationInfo info;
    info.name = name;
    (info.parameters.push_back(FieldTraits<std::decay_t<Args>>::kind()), ...);
    // Run-time errors of a reference argument name the operation.
    auto label = std::make_shared<const std::string>(std::string(name) + " argument");
    info.bind = [fn, label](const JsonValue& args, LoadContext& ctx,
                            std::string& error) -> std::shared_ptr<const BoundArguments> {
      auto bound = std::make_shared<Arguments<R, Args...>>(fn, label);
      if (!readArguments(bound->values, args, ctx, error, std::index_sequence_for<Args...>{})) return {};
      std::apply([&](auto&... v) { (FieldTraits<std::decay_t<decltype(v)>>::label(v, label->c_str()), ...); },
                 bound->values);
      return bound;
    };
    info_.operations.push_back(std::move(info));
    return *this;
  }

 private:
  template <class R, class... Args>
  struct Arguments : BoundArguments {
    using Fn = R (C::*)(Args...);
    Fn fn;
    std::shared_ptr<const std::string> label;  // what the values' Refs are labelled with
    std::tuple<std::decay_t<Args>...> values;

    Arguments(Fn f, std::shared_ptr<const std::string> l) : fn(f), label(std::move(l)) {}
    void call(Component& c) const override {
      C& script = static_cast<C&>(c);
      if constexpr (std::is_void_v<R>)
        std::apply([&](const auto&... v) { (script.*fn)(v...); }, values);
      else
        script.start(std::apply([&](const auto&... v) { return (script.*fn)(v...); }, values));
    }
    std::shared_ptr<const BoundArguments> copied(const CopyMap& map) const override {
      // Numbers and text have nothing to re-point: every copy shares them.
      if constexpr (!(CopiedWithMap<std::decay_t<Args>> || ...)) {
        return shared_from_this();
      } else {
        auto out = std::make_shared<Arguments>(fn, label);
        copyValues(*out, map, std::index_sequence_for<Args...>{});
        return out;
      }
    }
    template <size_t... I>
    void copyValues(Arguments& out, const CopyMap& map, std::index_sequence<I...>) const {
      (copyField(std::get<I>(out.values), std::get<I>(values), map), ...);
    }
  };

  template <class Tuple, size_t... I>
  static bool readArguments(Tuple& values, const JsonValue& args, LoadContext& ctx, std::string& error,
                            std::index_sequence<I...>) {
    bool ok = true;
    ((ok = ok && readArgument(std::get<I>(values), args[static_cast<rapidjson::SizeType>(I)], I, ctx, error)), ...);
    return ok;
  }
  template <class T>
  static bool readArgument(T& out, const JsonValue& value, size_t index, LoadContext& ctx, std::string& error) {
    if (FieldTraits<T>::read(out, value, ctx, error)) return true;
    error = "argument " + std::to_string(index + 1) + " (" + FieldTraits<T>::kind() + "): " + error;
    return false;
  }

  template <class T>
  struct Member : FieldInfo {
    T C::*member = nullptr;
    void load(Component& c, const JsonValue& value, LoadContext& ctx) const override { loadFrom(c, value, ctx); }
    void load(Component& c, const TapeValue& value, LoadContext& ctx) const override {
      if constexpr (ReadsFrom<T, TapeValue>) loadFrom(c, value, ctx);
      else loadFrom(c, value.materialize(), ctx);
    }
    template <class V>
    void loadFrom(Component& c, const V& value, LoadContext& ctx) const {
      T& slot = static_cast<C&>(c).*member;
      std::string error;
      if (!FieldTraits<T>::read(slot, value, ctx, error)) {
        ctx.fieldError(name, error);
        return;
      }
      if constexpr (std::is_arithmetic_v<T>) {
        if (ranged) checkRange(static_cast<double>(slot), ctx);
      } else if constexpr (requires { T::length(); slot[0]; }) {
        if (ranged)
          for (int i = 0; i < T::length(); ++i) checkRange(static_cast<double>(slot[i]), ctx);
      }
      if constexpr (FieldTraits<T>::isList) {
        if (slot.size() < minLength)
          ctx.fieldError(name, "list too short: needs at least " + std::to_string(minLength) +
                                   " entries, has " + std::to_string(slot.size()));
      }
    }
    void checkRange(double v, LoadContext& ctx) const {
      if (v < minimum || v > maximum) [[unlikely]] reportRange(v, ctx);
    }
    __attribute__((noinline, cold)) void reportRange(double v, LoadContext& ctx) const {
      auto text = [](double x) {
        std::string t = std::to_string(x);
        t.erase(t.find_last_not_of('0') + 1);
        if (!t.empty() && t.back() == '.') t.pop_back();
        return t;
      };
      if (v < minimum) ctx.fieldError(name, "must be at least " + text(minimum) + ", is " + text(v));
      else if (v > maximum) ctx.fieldError(name, "must be at most " + text(maximum) + ", is " + text(v));
    }
    void save(const Component& c, JsonWriter& out) const override {
      FieldTraits<T>::write(static_cast<const C&>(c).*member, out);
    }
    void labelRefs(Component& c) const override {
      FieldTraits<T>::label(static_cast<C&>(c).*member, name.c_str());
    }
    void copy(const Component& from, Component& to, const CopyMap& map) const override {
      copyField(static_cast<C&>(to).*member, static_cast<const C&>(from).*member, map);
    }
  };
  ClassInfo& info_;
};

class ClassRegistry {
 public:
  // Made by the first class to register, from whichever file's initialiser runs first; never
  // destroyed, as classes are looked up until the very end (a scene freed at exit).
  static ClassRegistry& instance() {
    if (!instance_) [[unlikely]] instance_ = new ClassRegistry();
    return *instance_;
  }

  template <class C>
  const ClassInfo& add(const char* name) {
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->create = [] { return std::unique_ptr<Component>(new C()); };
    ClassBinder<C> binder(*info);
    C::describe(binder);
    ClassOf<C>::info = info.get();
    return insert(std::move(info));
  }

  // Every component of a scene file looks its class up here by name.
  const ClassInfo* find(std::string_view name) const {
    const uint32_t i = byName_.find(name);
    return i == NameIndex::kNone ? nullptr : classes_[i].get();
  }
  std::vector<const ClassInfo*> all() const;

 private:
  ClassRegistry() = default;
  const ClassInfo& insert(std::unique_ptr<ClassInfo> info);
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  NameIndex byName_;  // the first class of a name stands
  static inline ClassRegistry* instance_ = nullptr;
};

// Calls a described operation on a component; throws SceneDataError when it has none or it
// takes arguments.
void callOperation(Component& c, std::string_view operation);

}  // namespace ts

#define TAPSTORY_CLASS_JOIN2(a, b) a##b
#define TAPSTORY_CLASS_JOIN(a, b) TAPSTORY_CLASS_JOIN2(a, b)
// Registers a described class under its C++ name; place once in the class's .cpp file.
#define TAPSTORY_CLASS(C)                                                            \
  namespace {                                                                        \
  [[maybe_unused]] const ::ts::ClassInfo& TAPSTORY_CLASS_JOIN(registered_, C) =      \
      ::ts::ClassRegistry::instance().add<C>(#C);                                    \
  }
