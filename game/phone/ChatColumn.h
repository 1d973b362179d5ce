#pragma once
#include <vector>

#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The phone's chat: the shown children of its object stacked from the top of its
// ScreenRect down, in the order in which they appeared, each as tall as its own ScreenRect
// and `spacing` apart. When they no longer fit, the column scrolls up by whole bubbles: the
// newest that fit stay, from the top, and older ones move out of sight above the screen (a
// bubble taller than the column still shows, alone, from the top).
// Each bubble keeps its own x (the contact's on the left, the player's on the right), and
// the whole subtree of a bubble moves with it. Only ScreenRect positions change: which
// bubble shows, and when, stays with the scripts that show them.
//
// Laid out in the scene-start hook and in every frame hook, so a bubble shown by a timed
// step is placed in the next frame's hook; the scene data puts hidden bubbles out of sight
// at first, so none flashes at a stale place.
class ChatColumn : public SceneScript {
 public:
  float spacing = 12.0f;  // pixels between two bubbles

  void onCreate() override;
  void onSceneStart() override;
  void onFrame() override;
  static void describe(ClassBinder<ChatColumn>& d);

  // The y above the reference screen where scrolled-out bubbles are kept, pixels.
  static constexpr float kOutOfSight = 4000.0f;

 private:
  void layout();
  std::vector<Ref<SceneObject>> shown_;  // in the order they appeared
};

}  // namespace ts
