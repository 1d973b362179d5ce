#pragma once
// The records of an AnimationController's graph, as the scene file writes them
// (docs/animation.md): states, transitions, animation events and clip tracks.
//
// Every time here is in scaled seconds from the moment the state was entered, except
// `exitTime`, a fraction of the state's length. Members after "resolved" are filled when the
// graph is checked and are not scene data.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/StateCallback.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/BoundOperation.h"
#include "engine/data/Record.h"

namespace ts {

class SceneObject;

// A key of a position, rotation (Euler degrees) or scale track: [time, x, y, z].
struct VectorKey {
  float time = 0.0f;
  Vec3 value{0.0f};
};
// A key of an active track: [time, flag].
struct FlagKey {
  float time = 0.0f;
  bool on = false;
};

template <>
struct FieldTraits<VectorKey> : ScalarTraitsBase {
  static std::string kind() { return "key [time, x, y, z]"; }
  static bool read(VectorKey& out, const JsonValue& v, LoadContext&, std::string& error);
  static void write(const VectorKey& v, JsonWriter& w);
};
template <>
struct FieldTraits<FlagKey> : ScalarTraitsBase {
  static std::string kind() { return "key [time, flag]"; }
  static bool read(FlagKey& out, const JsonValue& v, LoadContext&, std::string& error);
  static void write(const FlagKey& v, JsonWriter& w);
};

// A bool parameter: its name, or {"name": ..., "value": true} for one that starts true.
struct BoolParameter {
  std::string name;
  bool value = false;
  static void describe(RecordBinder<BoolParameter>& d);
};

// The keys of one object within a clip.
struct ClipTrack {
  std::string target;  // a path below the controller's object; "" is the object itself
  std::vector<VectorKey> position;
  std::vector<VectorKey> rotation;
  std::vector<VectorKey> scale;
  std::vector<FlagKey> active;

  // resolved
  Ref<SceneObject> object;
  std::vector<Quat> rotations;  // the rotation keys as quaternions

  // Writes the track's values at `time` (seconds within the state, already wrapped or held).
  void apply(float time) const;
  static void describe(RecordBinder<ClipTrack>& d);
};

struct AnimationTransition {
  std::string to;
  std::vector<std::string> when;  // "name": the bool is true; "!name": it is false
  std::string trigger;            // "" for none
  std::optional<float> exitTime;  // fraction of the state's length

  // resolved
  int target = -1;
  int triggerIndex = -1;                      // into the controller's parameters
  std::vector<std::pair<int, bool>> conditions;  // parameter index, value it needs

  static void describe(RecordBinder<AnimationTransition>& d);
};

struct AnimationEvent {
  float time = 0.0f;
  BoundOperation call;
  static void describe(RecordBinder<AnimationEvent>& d);
};

struct AnimationState {
  std::string name;
  float length = 1.0f;  // seconds
  bool loop = false;
  std::vector<ClipTrack> clip;
  std::vector<AnimationTransition> transitions;
  std::vector<std::unique_ptr<StateCallback>> callbacks;
  std::vector<AnimationEvent> events;  // kept in time order once checked

  static void describe(RecordBinder<AnimationState>& d);
};

}  // namespace ts
