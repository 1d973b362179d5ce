/*
 * Plays one of two timed sequences picked once at scene start. The long one cuts between
 * viewpoints while overlapping tweens move the boy and the two window parts, and ends on a panel;
 * the short one shows the effect and loads the next scene by itself. The long one loads nothing:
 * it leaves that to nex.
 */
#include "game/story/CameraManager.h"

#include "engine/runtime/Engine.h"
#include "game/shell/SceneIndex.h"

namespace ts {

void CameraManager::onSceneStart() {
  if (allow)
    start(next());
  else
    start(delay());
}

void CameraManager::nex() { engine().scenes().loadScene(SceneIndex::kEnterHouse); }

// From the start: effect off at 1.3 s, first viewpoint at 1.8, walk at 2.8, jump at 3.2, run at
// 4.7, viewpoint 2 at 6.2 and the panel at 8.7.
TimedSequence CameraManager::delay() {
  co_await wait(1.3);
  hide(effect);
  co_await wait(0.5);
  show(cam[0]);
  co_await wait(1);
  tweens().lookAt(boy, gitl->position(), 0.15f);
  tweens().move(boy, gitl->position(), 1);
  // Not quite -90 about X: the wings end a fiftieth of a degree short of flat.
  tweens().rotate(windo, {-89.98f, -90, 0}, 0.7f);
  // Both rotations take 0.7 s, so they still have 0.3 s to go when the jump flag is set.
  tweens().rotate(windo2, {-89.98f, 90, 0}, 0.7f);
  co_await wait(0.4);
  // Turns to the window while the move still has 0.6 s to go.
  tweens().rotate(boy, {0, -90, 0}, 0.15f);
  boy->requireComponent<AnimationController>().setBool("jubp", true);
  co_await wait(1.5);
  amim->setBool("runing", true);
  co_await wait(1.5);
  show(cam[2]);
  co_await wait(2.5);
  show(ui);
}

TimedSequence CameraManager::next() {
  co_await wait(1);
  show(effect);
  co_await wait(3);
  engine().scenes().loadScene(SceneIndex::kCameraNext);
}

// cam needs three entries because delay reads cam[2].
void CameraManager::describe(ClassBinder<CameraManager>& d) {
  d.field("boy", &CameraManager::boy)
      .field("girl", &CameraManager::girl).optional()
      .field("effect", &CameraManager::effect)
      .field("ui", &CameraManager::ui)
      .field("gitl", &CameraManager::gitl)
      .field("dtesset", &CameraManager::dtesset).optional()
      .field("cam", &CameraManager::cam).minLength(3)
      .field("amim", &CameraManager::amim)
      .field("windo", &CameraManager::windo)
      .field("windo2", &CameraManager::windo2)
      .field("allow", &CameraManager::allow).optional()
      .op("nex", &CameraManager::nex);
}
TAPSTORY_CLASS(CameraManager)

}  // namespace ts
