#pragma once
#include <string>

#include "engine/core/List.h"
#include "engine/overlay/Overlay.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneScript.h"
#include "game/chase/VisionCone.h"

namespace ts {

// The chase level's own ending, as the scene wires it: on the exit zone's object, the
// player ("Player" tag) reaching the zone wins; the guard's cone noticing the player, or an
// animation event of the player's fall (Lose), loses. Either freezes the player and shows
// its panel after `panelDelay` seconds; the first ending stands. When the cone ended it,
// the lose panel's line `reason` reads `seenText`, so the player knows which of the two it
// was (the scene's own line tells the fall). The panels' buttons call
// Continue (the next scene of the build, or the story's first after the last, saved with the
// level number counted on, as a level's) and Retry.
//
// The player's walk writes its position straight through furniture; so that walls and
// furniture stop it as players expect, each physics step (after the player's own) pushes
// the player's footprint, a circle of `playerRadius` on the floor, out of the floor-plan
// rectangles of the `walls` colliders' bounds.
class ChaseLevel : public SceneScript {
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
  void Continue();
  void Retry();
  static void describe(ClassBinder<ChaseLevel>& d);

 private:
  TimedSequence ShowPanel(Ref<SceneObject> panel);
  bool ended = false;
};

}  // namespace ts
