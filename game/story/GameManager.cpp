/*
 * Directs the opening scene on two parallel timelines. onstart runs from creation and, at its
 * first moveMom, sets off the chain, in which each tween's completion starts the next step. The
 * two never wait for each other: they stay aligned only because their durations match and both
 * stop while the time scale is 0. A changed duration in one therefore shifts it against the other.
 */
#include "game/story/GameManager.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/runtime/Engine.h"
#include "game/shell/SceneIndex.h"

namespace ts {

void GameManager::onCreate() {
  // Replaced at each creation, so it refers to the manager created last.
  Instance = this;
  start(onstart());
}

// Serves both freezes; a call while time runs normally leaves the scale at 1.
void GameManager::allow() { engine().setTimeScale(1); }

TimedSequence GameManager::onstart() {
  co_await wait(4.5);
  mom->setBool("ONCE", false);
  co_await wait(1);
  show(ui1);
  // The waits below count scaled time, so the sequence stands still here until allow is called.
  engine().setTimeScale(0);
  nanny->setBool("once", true);
  show(campoints[1]);
  co_await wait(1);  // runs only once the player has resumed
  hide(momPaper);
  show(nannyPaper);
  mom->setBool("taken", true);
  co_await wait(2);
  nanny->setBool("once", false);
  co_await wait(1.2);
  show(campoints[3]);
  tweens().rotate(mom, {0, 0, 0}, 1);
  co_await wait(1);
  mom->setBool("walk", true);
  show(campoints[3]);
  // The chain starts here, 10.7 scaled seconds after creation. Counted from this point, the door
  // opens at 2 s, the second freeze comes at 7, the boyfriend walks from 15.5 to 17.5, and the
  // scene changes at 18.7.
  moveMom(0, 2, &GameManager::chain1);
  co_await wait(1.5);
  // The walk flag drops 0.5 s before the 2 s move ends.
  mom->setBool("walk", false);
  co_await wait(6);
  // The paper leaves the nanny's hand where it is and falls.
  nannyPaper->setParent(nullptr);
  PhysicsBody& body = nannyPaper->requireComponent<PhysicsBody>();
  // Gravity does not move a kinematic body, so both flags have to change.
  body.useGravity = true;
  body.isKinematic = false;
  co_await wait(8.7);
  // Due 16.2 s into the chain, 0.7 s after the boyfriend set off; his walk flag then drops at
  // 17.1, 0.4 s before he arrives.
  show(campoints[4]);
  co_await wait(0.9);
  Log::info("stop");
  boyfriend->setBool("waik", false);
  nanny->setBool("exite", true);
}

// next is a member pointer, so a step can name its successor; it runs when the move completes.
void GameManager::moveMom(int point, float seconds, void (GameManager::*next)()) {
  tweens().move(mom, movement[point]->position(), seconds).onComplete([this, next] { (this->*next)(); });
}

void GameManager::chain1() {
  tweens().rotate(door, {0, -90, 0}, 0.5f).onComplete([this] { chain2(); });
}

void GameManager::chain2() {
  mom->setBool("walk", true);
  moveMom(1, 2, &GameManager::chain3);
}

void GameManager::chain3() {
  mom->setBool("walk", false);
  show(campoints[5]);
  tweens().rotate(door, {0, 0, 0}, 0.5f).onComplete([this] { chain4(); });
}

// She already stands at way point 1: the moves of chain steps 4 to 7 are pauses.
void GameManager::chain4() { moveMom(1, 2, &GameManager::chain5); }

void GameManager::chain5() {
  show(ui);
  // The tween started below makes no progress until allow is called, so chain6 follows 2 s after
  // the player resumes, not 2 s after the panel appears.
  engine().setTimeScale(0);
  nanny->setBool("thro", true);
  moveMom(1, 2, &GameManager::chain6);
}

void GameManager::chain6() {
  show(mobile);
  nanny->setBool("thro", false);
  nanny->setBool("calling", true);
  show(boyfriend->object());
  moveMom(1, 4, &GameManager::chain7);
}

void GameManager::chain7() {
  hide(campoints[5]);
  nanny->setBool("calling", false);
  moveMom(1, 2, &GameManager::chain8);
}

// The door was closed again in chain3; this time it turns the opposite way, to 90 instead of -90.
void GameManager::chain8() {
  tweens().rotate(door, {0, 90, 0}, 0.5f).onComplete([this] { chain9(); });
}

void GameManager::chain9() {
  boyfriend->setBool("waik", true);
  hide(mobile);
  tweens().move(boyfriend, movement[2]->position(), 2).onComplete([this] { chain10(); });
}

void GameManager::chain10() {
  tweens().rotate(door, {0, 0, 0}, 1.2f).onComplete([this] { chain11(); });
}

void GameManager::chain11() { engine().scenes().loadScene(SceneIndex::kStoryStart); }

// The minimum lengths cover the highest indices used, campoints[5] and movement[2].
void GameManager::describe(ClassBinder<GameManager>& d) {
  d.field("nanny", &GameManager::nanny)
      .field("mom", &GameManager::mom)
      .field("boyfriend", &GameManager::boyfriend)
      .field("door", &GameManager::door)
      .field("momPaper", &GameManager::momPaper)
      .field("nannyPaper", &GameManager::nannyPaper)
      .field("mobile", &GameManager::mobile)
      .field("end", &GameManager::end).optional()
      .field("ui", &GameManager::ui)
      .field("ui1", &GameManager::ui1)
      .field("campoints", &GameManager::campoints).minLength(6)
      .field("movement", &GameManager::movement).minLength(3)
      .op("allow", &GameManager::allow);
}
TAPSTORY_CLASS(GameManager)

}  // namespace ts
