#pragma once
#include <string>

#include "engine/core/List.h"
#include "engine/overlay/Overlay.h"
#include "engine/physics/Collider.h"
#include "game/chase/VisionCone.h"
#include "game/shell/LevelEnding.h"

namespace ts {

// The chase level's own ending, as the scene wires it: on the exit zone's object, the
// player ("Player" tag) reaching the zone wins; the guard's cone noticing the player, or an
// animation event of the player's fall (Lose), loses. Either freezes the player and shows
// its panel after `panelDelay` seconds; the first ending stands (see LevelEnding, which also
// gives the panels' Continue and Retry). When the cone ended it, the lose panel's line
// `reason` reads `seenText`, so the player knows which of the two it was (the scene's own
// line tells the fall).
//
// The player's walk writes its position straight through furniture; so that walls and
// furniture stop it as players expect, each physics step (after the player's own) pushes
// the player's footprint, a circle of `playerRadius` on the floor, out of the floor-plan
// rectangles of the `walls` colliders' bounds.
class ChaseLevel : public LevelEnding {
 public:
  Ref<SceneObject> winOb;
  Ref<SceneObject> looseOb;
  Ref<VisionCone> cone;
  float panelDelay = 1.0f;  // seconds
  Ref<SceneObject> player;
  List<Ref<BoxCollider>> walls;
  float playerRadius = 0.4f;  // units
  Ref<ScreenText> reason;  // optional
  std::string seenText;    // optional

  void onFrame() override;
  void onPhysicsStep() override;
  void onContactBegin(SceneObject& other) override;
  void Win();
  void Lose();
  static void describe(ClassBinder<ChaseLevel>& d);
};

}  // namespace ts
