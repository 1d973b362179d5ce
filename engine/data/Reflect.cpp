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

namespace {
// Names of fields and classes differ in length or at their ends: a hash of those three is
// enough, and costs the same for a long name as for a short one.
uint64_t nameHash(std::string_view n) {
  if (n.empty()) return 0;
  auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(n[i])); };
  const uint64_t ends = byte(0) | byte(n.size() - 1) << 8 | byte(n.size() / 2) << 16 | n.size() << 24;
  return (ends * 0x9E3779B97F4A7C15ull) >> 32;
}
}  // namespace

size_t ClassInfo::fieldIndex(std::string_view n) const {
  if (fieldTable.empty()) {  // described outside the registry
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i]->name == n) return i;
    return kNoField;
  }
  const size_t mask = fieldTable.size() - 1;
  for (size_t slot = nameHash(n) & mask;; slot = (slot + 1) & mask) {
    const uint32_t entry = fieldTable[slot];
    if (entry == 0) return kNoField;
    if (fields[entry - 1]->name == n) return entry - 1;
  }
}

void ClassInfo::indexFields() {
  size_t size = 4;
  while (size < 2 * fields.size()) size *= 2;
  fieldTable.assign(size, 0);
  for (size_t i = 0; i < fields.size(); ++i) {
    size_t slot = nameHash(fields[i]->name) & (size - 1);
    while (fieldTable[slot] != 0) slot = (slot + 1) & (size - 1);
    fieldTable[slot] = static_cast<uint32_t>(i + 1);
  }
}

const OperationInfo* ClassInfo::operation(std::string_view n) const {
  for (const auto& op : operations)
    if (op.name == n) return &op;
  return nullptr;
}

ClassRegistry& ClassRegistry::instance() {
  static ClassRegistry registry;
  return registry;
}

const ClassInfo& ClassRegistry::insert(std::unique_ptr<ClassInfo> info) {
  info->indexFields();
  classes_.push_back(std::move(info));
  // Classes register before main: the table is made again for each, at most half full.
  size_t size = 16;
  while (size < 2 * classes_.size()) size *= 2;
  byName_.assign(size, nullptr);
  for (const auto& c : classes_) {
    size_t slot = nameHash(c->name) & (size - 1);
    while (byName_[slot] && byName_[slot]->name != c->name) slot = (slot + 1) & (size - 1);
    if (!byName_[slot]) byName_[slot] = c.get();  // the first of a name stands, as it did
  }
  return *classes_.back();
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
  if (byName_.empty()) return nullptr;
  const size_t mask = byName_.size() - 1;
  for (size_t slot = nameHash(name) & mask;; slot = (slot + 1) & mask) {
    const ClassInfo* c = byName_[slot];
    if (!c || c->name == name) return c;
  }
}

std::vector<const ClassInfo*> ClassRegistry::all() const {
  std::vector<const ClassInfo*> out;
  for (const auto& c : classes_) out.push_back(c.get());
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
