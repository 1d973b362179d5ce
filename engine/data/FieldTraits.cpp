/*
 * Turns scene text that names things (objects, sprites, materials, templates, operations) into
 * field values and writes such values back as JSON. A reader checks the JSON type, passes the text
 * to LoadContext for the lookup, and reports failure by returning false with the reason in
 * `error`. Events are read as lists of operations, and each operation goes through bindOperation,
 * which also binds its arguments. Copying a template takes another path: CopyMap translates
 * pointers into the prototype to pointers into the copy, and a reference to a destroyed object
 * throws instead of returning false. The small message builders serve the inline readers of the
 * header.
 */
#include "engine/data/FieldTraits.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Text.h"
#include "engine/data/JsonTape.h"
#include "engine/data/Reflect.h"
#include "engine/scene/SceneObject.h"

namespace ts {

void throwGoneReference(const char* label) {
  throw SceneDataError((label ? "'" + std::string(label) + "'" : std::string("a reference")) +
                       " refers to a destroyed object");
}

void* CopyMap::copyOf(const void* original) const {
  if (!original) return nullptr;
  // The binary search relies on the order made by seal(); on unsorted pairs it could miss an
  // entry, and the reference would go on pointing into the prototype. std::less is used because a
  // plain < between pointers to unrelated objects has no guaranteed order.
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), original,
                             [](const Pair& p, const void* o) { return std::less<>()(p.original, o); });
  // lower_bound gives the first entry not below `original`, which may be a different object, hence
  // the equality test.
  return it != pairs_.end() && it->original == original ? it->copy : nullptr;
}

void CopyMap::seal() {
  std::sort(pairs_.begin(), pairs_.end(),
            [](const Pair& a, const Pair& b) { return std::less<>()(a.original, b.original); });
}

// Guards the shortcut that skips labelling. Float and text inherit the empty label; operations and
// object references declare their own, and a list's label is no template over its element, so for
// these labelsNothing must stay false or their labels would never be set.
static_assert(labelsNothing<float>() && labelsNothing<std::string>() && !labelsNothing<BoundOperation>() &&
              !labelsNothing<Ref<SceneObject>>() && !labelsNothing<std::vector<float>>());

std::string wrongTypeText(const char* expected, const char* got) {
  return std::string("wrong type: expected ") + expected + ", got " + got;
}

// The cast is unchecked: `classInfo` must point to a ClassInfo and may not be null. The reference
// returned lives as long as that ClassInfo.
const std::string& classNameOf(const void* classInfo) {
  return static_cast<const ClassInfo*>(classInfo)->name;
}

// With n 3 and least 2, a list of four gives "expected a list of 2 or 3 numbers, got a list of 4";
// a size of -1 puts `typeName` there instead.
bool wrongFloatList(int n, int least, int size, const char* typeName, std::string& error) {
  std::string wanted = least == n ? std::to_string(n) : std::to_string(least) + " or " + std::to_string(n);
  error = "wrong type: expected a list of " + wanted + " numbers, got " +
          (size >= 0 ? "a list of " + std::to_string(size) : std::string(typeName));
  return false;
}

bool wrongFloatEntry(int i, bool number, double value, std::string& error) {
  if (!number) {
    error = "wrong type: entry " + std::to_string(i) + " must be a number";
    return false;
  }
  // Fills `error` with the bare reason, which the next statement prefixes with the entry's index,
  // counted from 0. The result is ignored because it is false in every case.
  tooLargeForFloat(value, error);
  error = "entry " + std::to_string(i) + ": " + error;
  return false;
}

bool tooLargeForFloat(double value, std::string& error) {
  error = "out of range: " + std::to_string(value) + " is too large for a number";
  return false;
}

// The names "left" and "right" give: one of "left", "right".
std::string enumKind(std::span<const char* const> names) {
  std::string out = "one of";
  for (size_t i = 0; i < names.size(); ++i) out += (i ? ", \"" : " \"") + std::string(names[i]) + "\"";
  return out;
}

void writeFloats(const float* v, int n, JsonWriter& w) {
  w.StartArray();
  for (int i = 0; i < n; ++i) w.Double(v[i]);
  w.EndArray();
}

template <class V>
bool FieldTraits<Ref<SceneObject>>::read(Ref<SceneObject>& out, const V& v,
                                         LoadContext& ctx, std::string& error) {
  if (!v.IsString()) return (error = wrongType("a path", v), false);
  std::string_view text(v.GetString(), v.GetStringLength());
  // '#' separates an object's path from a component's class, so such text is refused here with a
  // clearer message than a failed lookup would give.
  if (text.find('#') != std::string_view::npos) {
    error = '\'';
    error += text;
    error += "' names a component; this field takes an object path";
    return false;
  }
  // `out` is assigned only after the lookup succeeds, so a failed read leaves the earlier
  // reference in place.
  SceneObject* o = ctx.resolveObject(text, error);
  if (!o) return false;
  out = Ref<SceneObject>(o);
  return true;
}

void FieldTraits<Ref<SceneObject>>::copy(Ref<SceneObject>& to, const Ref<SceneObject>& from,
                                         const CopyMap& map) {
  if (from.gone()) throwGoneReference(from.label());
  // The plain assignment stands when the target lies outside the prototype or the reference is
  // empty, since copyOf then returns nullptr.
  to = from;
  if (void* c = map.copyOf(from.tryGet())) {
    // The map holds untyped pointers, so this cast is right only if the copy was added as a
    // SceneObject*. The new Ref is built from the pointer alone, so the label is set again after
    // it.
    to = Ref<SceneObject>(static_cast<SceneObject*>(c));
    to.setLabel(from.label());
  }
}

// An empty reference becomes null, which read() does not take back: it accepts strings only.
void FieldTraits<Ref<SceneObject>>::write(const Ref<SceneObject>& v, JsonWriter& w) {
  if (SceneObject* o = v.tryGet()) w.String(o->path());
  else w.Null();
}

void writeComponentRef(const Component* c, JsonWriter& w) {
  if (c) w.String(c->path());
  else w.Null();
}

template <class V>
bool FieldTraits<Sprite>::read(Sprite& out, const V& v, LoadContext& ctx, std::string& error) {
  if (!v.IsString()) return (error = wrongType("a sprite name", v), false);
  // Unlike an object reference, `out` is overwritten even when the lookup fails; whether it ended
  // up set decides the result.
  out = ctx.sprite({v.GetString(), v.GetStringLength()}, error);
  return out.set();
}

void FieldTraits<Sprite>::write(const Sprite& v, JsonWriter& w) {
  if (v.set()) w.String(v.name());
  else w.Null();
}

template <class V>
bool FieldTraits<Material>::read(Material& out, const V& v, LoadContext& ctx,
                                 std::string& error) {
  if (!v.IsString()) return (error = wrongType("a material name", v), false);
  out = ctx.material({v.GetString(), v.GetStringLength()}, error);
  return out.set();
}

void FieldTraits<Material>::write(const Material& v, JsonWriter& w) {
  if (v.set()) w.String(v.name());
  else w.Null();
}

template <class V>
bool FieldTraits<TemplateRef>::read(TemplateRef& out, const V& v, LoadContext& ctx,
                                    std::string& error) {
  if (!v.IsString()) return (error = wrongType("a template (\"@Name\")", v), false);
  // The text is handed on with its "@" still in place, while write() adds the "@" to a name stored
  // without it.
  return ctx.resolveTemplate({v.GetString(), v.GetStringLength()}, out, error);
}

void FieldTraits<TemplateRef>::write(const TemplateRef& v, JsonWriter& w) {
  if (v.set()) w.String("@" + v.name());
  else w.Null();
}

namespace {
const JsonValue& asJson(const JsonValue& v) { return v; }
// Lets bindOperation be one template over both kinds of value: a tape value is turned into DOM
// form only when there are arguments to bind.
const JsonValue& asJson(const TapeValue& v) { return v.materialize(); }
}  // namespace

template <class V>
bool bindOperation(LoadContext& ctx, std::string_view call, const V* args, BoundOperation& out,
                   std::string& error) {
  if (!ctx.resolveOperation(call, out, error)) return false;
  const OperationInfo& op = *out.operation;
  // Anything but a list counts as 0 here, and the check that follows refuses it before the count
  // is used.
  const size_t given = args && args->IsArray() ? args->Size() : 0;
  if (args && !args->IsArray()) {
    error = "args: " + wrongType("a list", *args);
    return false;
  }
  // Two parameters and one written argument end in "takes 2 arguments, not 1". The hint about the
  // object form is added only when no "args" was written at all.
  if (op.parameters.size() != given) {
    error = "'" + std::string(call) + "': " + out.target->className() + "." + op.signature() + " takes " +
            std::to_string(op.parameters.size()) + (op.parameters.size() == 1 ? " argument" : " arguments") +
            ", not " + std::to_string(given);
    if (!args) error += ": write {\"call\": \"" + std::string(call) + "\", \"args\": [...]}";
    return false;
  }
  // Must come before `args` is dereferenced, as it may be null here. It also leaves out.args
  // empty, so an operation written with "args": [] is later written as a plain string.
  if (given == 0) return true;
  // Arguments are few and read through the operation's own binding, which takes the DOM.
  const JsonValue& list = asJson(*args);
  out.withArgs = op.bind(list, ctx, error);
  if (!out.withArgs) {
    error = "'" + std::string(call) + "': " + error;
    return false;
  }
  // The arguments are kept as JSON text as well, because write() puts them out again from that
  // text and not from the bound values.
  rapidjson::StringBuffer text;
  JsonWriter w(text);
  list.Accept(w);
  out.args.assign(text.GetString(), text.GetSize());
  return true;
}

template <class V>
bool FieldTraits<BoundOperation>::read(BoundOperation& out, const V& v, LoadContext& ctx,
                                       std::string& error) {
  // Only a binding that got as far as its operation has anything to clear.
  if (out.operation) out = BoundOperation{};
  // V is spelled out because it cannot be deduced from nullptr.
  if (v.IsString()) return bindOperation<V>(ctx, {v.GetString(), v.GetStringLength()}, nullptr, out, error);
  if (!v.IsObject())
    return (error = wrongType("an operation (\"Path#Class.Operation\", or {\"call\": ..., \"args\": [...]})", v), false);
  // Keys are checked before the lookups, so a misspelt "arg" is named in the error instead of
  // being passed over.
  for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
    std::string_view key(m->name.GetString(), m->name.GetStringLength());
    if (key != "call" && key != "args") return (error = "unknown key \"" + std::string(key) + "\" of an operation" + didYouMean(key, {"call", "args"}), false);
  }
  const auto call = v.FindMember("call");
  const auto args = v.FindMember("args");
  if (call == v.MemberEnd() || !call->value.IsString())
    return (error = "an operation with arguments needs \"call\": \"Path#Class.Operation\"", false);
  // A missing "args" becomes nullptr, the same as the plain string form; the pointer otherwise
  // refers into `v` and is used only during this call.
  return bindOperation<V>(ctx, {call->value.GetString(), call->value.GetStringLength()},
                          args == v.MemberEnd() ? nullptr : &args->value, out, error);
}

void FieldTraits<BoundOperation>::write(const BoundOperation& v, JsonWriter& w) {
  if (v.args.empty()) {
    w.String(v.text.str());
    return;
  }
  w.StartObject();
  w.Key("call");
  w.String(v.text.str());
  w.Key("args");
  // RawValue copies the text without parsing it, so v.args must hold one complete JSON list, as
  // bindOperation stores it.
  w.RawValue(v.args.data(), v.args.size(), rapidjson::kArrayType);
  w.EndObject();
}

template <class V>
bool FieldTraits<SceneEvent>::read(SceneEvent& out, const V& v, LoadContext& ctx,
                                   std::string& error) {
  // Listeners are gathered in a local list, so one bad entry fails the read and leaves the event
  // with the listeners it had.
  std::vector<BoundOperation> listeners;
  if (!FieldTraits<std::vector<BoundOperation>>::read<V>(listeners, v, ctx, error)) return false;
  out.setListeners(std::move(listeners));
  return true;
}

void FieldTraits<SceneEvent>::write(const SceneEvent& v, JsonWriter& w) {
  if (!v.isSet()) {
    w.Null();
    return;
  }
  FieldTraits<std::vector<BoundOperation>>::write(v.listeners(), w);
}

// Every reader above takes both kinds of value.
#define TAPSTORY_READERS(V)                                                                                   \
  template bool bindOperation<V>(LoadContext&, std::string_view, const V*, BoundOperation&, std::string&);    \
  template bool FieldTraits<Ref<SceneObject>>::read<V>(Ref<SceneObject>&, const V&, LoadContext&, std::string&); \
  template bool FieldTraits<Sprite>::read<V>(Sprite&, const V&, LoadContext&, std::string&);                   \
  template bool FieldTraits<Material>::read<V>(Material&, const V&, LoadContext&, std::string&);               \
  template bool FieldTraits<TemplateRef>::read<V>(TemplateRef&, const V&, LoadContext&, std::string&);         \
  template bool FieldTraits<BoundOperation>::read<V>(BoundOperation&, const V&, LoadContext&, std::string&);   \
  template bool FieldTraits<SceneEvent>::read<V>(SceneEvent&, const V&, LoadContext&, std::string&);
// The reader bodies stand in this source file while the header only declares them, so other
// sources link against these instantiations. A new reader defined here needs its own line in the
// macro, or its users fail to link.
TAPSTORY_READERS(JsonValue)
TAPSTORY_READERS(TapeValue)
#undef TAPSTORY_READERS

}  // namespace ts
