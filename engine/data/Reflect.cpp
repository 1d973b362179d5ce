/*
 * Indexes the names of a class as it registers, and runs operations by name, as bound calls or as
 * the listeners of an event. Registration fills the indexes that the lookups in the header read;
 * calls then go through the function stored in an operation's description or through arguments
 * bound beforehand.
 */
#include "engine/data/Reflect.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/data/SceneLoader.h"
#include "engine/scene/SceneObject.h"

namespace ts {

const FieldInfo* ClassInfo::field(std::string_view n) const {
  const size_t i = fieldIndex(n);
  return i == kNoField ? nullptr : fields[i].get();
}

// Used while the index is empty. The first of a repeated name wins, as it does in the index.
size_t ClassInfo::scanFields(std::string_view n) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i]->name == n) return i;
  return kNoField;
}

// The indexes point into the name strings held by `fields` and `operations`, so neither list may
// change afterwards without calling this again.
void ClassInfo::indexNames() {
  fieldNames.clear();
  for (size_t i = 0; i < fields.size(); ++i) fieldNames.add(fields[i]->name, static_cast<uint32_t>(i));
  operationNames.clear();
  for (size_t i = 0; i < operations.size(); ++i) operationNames.add(operations[i].name, static_cast<uint32_t>(i));
  // Holds positions in `fields`: if field 0 is required, field 1 optional without Refs and field 2
  // optional but labelled, the list is 0, 2.
  heededWhenAbsent.clear();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i]->required || fields[i]->labelled) heededWhenAbsent.push_back(static_cast<uint32_t>(i));
  // Tells an empty list that means nothing needs heeding from one not yet worked out.
  absentIndexed = true;
}

const OperationInfo* ClassInfo::scanOperations(std::string_view n) const {
  for (const auto& op : operations)
    if (op.name == n) return &op;
  return nullptr;
}

const ClassInfo& ClassRegistry::insert(std::unique_ptr<ClassInfo> info) {
  info->indexNames();
  classes_.push_back(std::move(info));
  // The index keeps a pointer to the name's bytes, which stay put when `classes_` grows because
  // each ClassInfo is on the heap. A class with a repeated name is still stored and listed by
  // all(), but find() gives the first.
  byName_.add(classes_.back()->name, static_cast<uint32_t>(classes_.size() - 1));
  return *classes_.back();
}

std::vector<const ClassInfo*> ClassRegistry::all() const {
  std::vector<const ClassInfo*> out;
  for (const auto& c : classes_) out.push_back(c.get());
  // Registration order depends on which initialiser runs first; sorting gives a listing free of
  // that.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}

std::string OperationInfo::signature() const {
  std::string out = name + "(";
  for (size_t i = 0; i < parameters.size(); ++i) out += (i ? ", " : "") + parameters[i];
  return out + ")";
}

void callOperation(Component& c, std::string_view operation) {
  const OperationInfo* op = c.classInfo().operation(operation);
  if (!op) throw SceneDataError(c.className() + " has no operation '" + std::string(operation) + "'");
  if (!op->call) throw SceneDataError(c.className() + "." + op->signature() + " needs its arguments");
  op->call(c);
}

void BoundOperation::call() const {
  if (!operation) throw SceneDataError("an operation is not bound");
  Component& c = target.get();
  // Bound arguments take precedence. An operation described with parameters has an empty `call`,
  // so without them it ends in the throw.
  if (withArgs) withArgs->call(c);
  else if (operation->call) operation->call(c);
  else throw SceneDataError(text + ": " + operation->signature() + " needs its arguments");
}

void SceneEvent::raise() const {
  // Each listener on its own: one that fails is logged and the rest still run.
  for (const BoundOperation& l : listeners_) {
    try {
      l.call();
    } catch (const std::exception& e) {
      Log::error(l.text + ": " + e.what());
    }
  }
}

// The shared empty string gives the returned reference something lasting to refer to when no asset
// is set.
const std::string& Sprite::name() const {
  static const std::string none;
  return asset ? asset->name : none;
}

const std::string& Material::name() const {
  static const std::string none;
  return asset ? asset->name : none;
}

const std::string& TemplateRef::name() const {
  static const std::string none;
  return data ? data->name : none;
}

}  // namespace ts
