/*
 * Converts animation keys to and from short JSON arrays, samples clip tracks onto scene objects
 * and binds the graph's records to their scene-file field names. Sampling goes from apply() to
 * segment(), which finds the keys around a time; position, rotation and scale are then blended,
 * while the active flag is held from its last key. Keys must be in time order because the search
 * is binary. The resolved members of a track must be filled first, with `rotations` matching
 * `rotation` index for index.
 */
#include "engine/animation/AnimationGraph.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"

namespace ts {

bool FieldTraits<VectorKey>::read(VectorKey& out, const JsonValue& v, LoadContext&, std::string& error) {
  float k[4];
  if (!v.IsArray() || v.Size() != 4)
    return (error = wrongType("a key [time, x, y, z]", v), false);
  // The numbers go to a local array first, so a failed read leaves `out` unchanged.
  if (!readFloats(k, 4, v, error)) return false;
  out.time = k[0];
  out.value = Vec3(k[1], k[2], k[3]);
  return true;
}

void FieldTraits<VectorKey>::write(const VectorKey& v, JsonWriter& w) {
  const float k[4] = {v.time, v.value.x, v.value.y, v.value.z};
  writeFloats(k, 4, w);
}

bool FieldTraits<FlagKey>::read(FlagKey& out, const JsonValue& v, LoadContext&, std::string& error) {
  // The size test comes first so that v[0] and v[1] are only indexed when both exist.
  if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsBool())
    return (error = wrongType("a key [time, flag]", v), false);
  if (!readFloat(out.time, v[0], error)) return false;
  out.on = v[1].GetBool();
  return true;
}

void FieldTraits<FlagKey>::write(const FlagKey& v, JsonWriter& w) {
  w.StartArray();
  w.Double(v.time);
  w.Bool(v.on);
  w.EndArray();
}

namespace {

// The segment of `keys` around `time`: index i and the fraction u between keys i and i + 1
// (u is 0 at or before the first key, and i is the last key at or after the last).
template <class Key>
std::pair<size_t, float> segment(const std::vector<Key>& keys, float time) {
  // Finds the first key later than `time`, so among keys with equal times the last one wins. With
  // keys at 0, 1 and 3 s, time 1.5 finds index 2, giving i = 1 and u = 0.5 / 2 = 0.25.
  auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                [](float t, const Key& k) { return t < k.time; });
  if (after == keys.begin()) return {0, 0.0f};
  if (after == keys.end()) return {keys.size() - 1, 0.0f};
  const size_t i = static_cast<size_t>(after - keys.begin()) - 1;
  const float span = keys[i + 1].time - keys[i].time;
  return {i, span > 0.0f ? (time - keys[i].time) / span : 1.0f};
}

Vec3 sample(const std::vector<VectorKey>& keys, float time) {
  auto [i, u] = segment(keys, time);
  // `keys` must not be empty. Returning at u = 0 also keeps keys[i + 1] from being read past the
  // end when i is the last key.
  if (u <= 0.0f) return keys[i].value;
  return glm::mix(keys[i].value, keys[i + 1].value, u);
}

}  // namespace

void ClipTrack::apply(float time) const {
  // The object may be gone or unresolved; the track then does nothing.
  SceneObject* o = object.tryGet();
  if (!o) return;
  if (!position.empty()) o->setLocalPosition(sample(position, time));
  if (!rotations.empty()) {
    auto [i, u] = segment(rotation, time);
    o->setLocalRotation(u <= 0.0f ? rotations[i] : slerp(rotations[i], rotations[i + 1], u));
  }
  if (!scale.empty()) o->setLocalScale(sample(scale, time));
  // Before its first key an active track leaves the flag alone, unlike the other tracks, which
  // hold their first value.
  if (!active.empty() && time >= active.front().time) {
    const bool on = active[segment(active, time).first].on;
    // Calls setActive() only on a change, since this runs for every sample.
    if (o->activeSelf() != on) o->setActive(on);
  }
}

void BoolParameter::describe(RecordBinder<BoolParameter>& d) {
  d.kind("bool parameter").field("name", &BoolParameter::name).shorthand()
      .field("value", &BoolParameter::value).optional();
}

void ClipTrack::describe(RecordBinder<ClipTrack>& d) {
  d.kind("clip track")
      .field("target", &ClipTrack::target).optional()
      .field("position", &ClipTrack::position).optional()
      .field("rotation", &ClipTrack::rotation).optional()
      .field("scale", &ClipTrack::scale).optional()
      .field("active", &ClipTrack::active).optional();
}

void AnimationTransition::describe(RecordBinder<AnimationTransition>& d) {
  d.kind("transition")
      .field("to", &AnimationTransition::to)
      .field("when", &AnimationTransition::when).optional()
      .field("trigger", &AnimationTransition::trigger).optional()
      .field("exitTime", &AnimationTransition::exitTime).optional();
}

void AnimationEvent::describe(RecordBinder<AnimationEvent>& d) {
  d.kind("animation event").field("time", &AnimationEvent::time).operation("call", "args", &AnimationEvent::call);
}

void AnimationState::describe(RecordBinder<AnimationState>& d) {
  d.kind("animation state")
      .field("name", &AnimationState::name).shorthand()
      .field("length", &AnimationState::length).optional()
      .field("loop", &AnimationState::loop).optional()
      .field("clip", &AnimationState::clip).optional()
      .field("transitions", &AnimationState::transitions).optional()
      .field("callbacks", &AnimationState::callbacks).optional()
      .field("events", &AnimationState::events).optional();
}

}  // namespace ts
