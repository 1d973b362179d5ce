/*
 * Defers the ready event from scene start to a frame update by parking it in a function object,
 * and keeps a single live instance by letting later ones remove themselves.
 */
#include "game/shell/AppTrackingTransparencyManager.h"

#include "engine/runtime/Engine.h"

namespace ts {

void AppTrackingTransparencyManager::onCreate() {
  if (Instance.alive()) {
    object().removeComponentAtEndOfFrame(*this);
    return;
  }
  Instance = this;
}

void AppTrackingTransparencyManager::onSceneStart() { MoveToGameInit(); }

void AppTrackingTransparencyManager::MoveToGameInit() {
  // With no listener set the action stays empty, and onFrame returns at its first test.
  if (!onGameReadyToInit.isSet()) return;
  functionMustCallFromMainThread = [this] { onGameReadyToInit.raise(); };
}

void AppTrackingTransparencyManager::onFrame() {
  if (!functionMustCallFromMainThread) return;
  // Emptied before it runs, so a failing listener cannot raise the event every frame.
  auto action = std::move(functionMustCallFromMainThread);
  functionMustCallFromMainThread = nullptr;
  action();
}

void AppTrackingTransparencyManager::describe(ClassBinder<AppTrackingTransparencyManager>& d) {
  d.field("onGameReadyToInit", &AppTrackingTransparencyManager::onGameReadyToInit);
}
TAPSTORY_CLASS(AppTrackingTransparencyManager)

}  // namespace ts
