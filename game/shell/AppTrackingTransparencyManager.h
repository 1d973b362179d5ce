#pragma once
#include <functional>

#include "engine/data/BoundOperation.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// Raises onGameReadyToInit from the frame loop, once, in the first frame after its scene
// started. It shows no consent prompt.
class AppTrackingTransparencyManager : public SceneScript {
 public:
  SceneEvent onGameReadyToInit;

  void onCreate() override;
  void onSceneStart() override;
  void onFrame() override;
  static void describe(ClassBinder<AppTrackingTransparencyManager>& d);

 protected:
  static inline Ref<AppTrackingTransparencyManager> Instance;

 private:
  void MoveToGameInit();
  // The hand-off onto the frame loop: filled at scene start, run and emptied by a frame.
  std::function<void()> functionMustCallFromMainThread;
};

}  // namespace ts
