/*
 * Each button operation sets animation bools at once and leaves the rest to timed sequences that
 * run side by side. All three start reload, which lowers the bools again; delay, odelay and mints
 * carry what belongs to one step. The `hair` flag is the link between SetHair and reload.
 */
#include "game/minigames/MakeOver.h"

#include "engine/runtime/Engine.h"
#include "game/shell/SceneIndex.h"

namespace ts {

void MakeOver::putOnLook(size_t i) { skm->setMaterial(0, mat[i]); }

void MakeOver::SetLipstik() {
  ANIM->setBool("lipskik", true);
  ANIM->setBool("idle", false);
  // reload lowers the lipstick bool at 2.6 s, just before delay brings in the lipstick and its
  // look at 2.7 s.
  start(delay());
  start(reload());
}

void MakeOver::SetEye() {
  ANIM->setBool("liner", true);
  ANIM->setBool("idle", false);
  hide(lipstick);
  show(liner);
  start(reload());
  start(odelay());
}

void MakeOver::SetHair() {
  ANIM->setBool("hair", true);
  ANIM->setBool("idle", false);
  hide(lipstick);
  hide(liner);
  putOnLook(2);
  // reload reads this 3.4 s after it starts, to decide whether to finish with the hair look.
  hair = true;
  start(reload());
  start(mints());
}

TimedSequence MakeOver::delay() {
  co_await wait(2.7);
  show(lipstick);
  hide(liner);
  lips->play();
  putOnLook(0);
}

// The first eye changes at 3 s and the second at 3 + 2.5 = 5.5 s after the press.
TimedSequence MakeOver::odelay() {
  co_await wait(3);
  lash1->setMaterial(0, evelash);
  eve1->play();
  putOnLook(1);
  co_await wait(2.5);
  lash2->setMaterial(0, evelash);
  eye2->play();
  putOnLook(2);
}

TimedSequence MakeOver::reload() {
  co_await wait(0.1);
  ANIM->setBool("liner", false);
  ANIM->setBool("hair", false);
  // The liner and hair bools are down after 0.1 s, while the lipstick bool stays up until 2.6 s.
  co_await wait(2.5);
  ANIM->setBool("lipskik", false);
  co_await wait(0.8);
  if (hair) {
    psys->play();
    putOnLook(3);
  }
}

// Leaves the hair look, set at 3.4 s, about 1.6 s on screen before the scene changes.
TimedSequence MakeOver::mints() {
  co_await wait(5);
  engine().scenes().loadScene(SceneIndex::kMakeoverHair);
}

void MakeOver::describe(ClassBinder<MakeOver>& d) {
  // At least four looks are required because putOnLook is called with indices up to 3.
  d.field("ANIM", &MakeOver::ANIM)
      .field("skm", &MakeOver::skm)
      .field("lash1", &MakeOver::lash1)
      .field("lash2", &MakeOver::lash2)
      .field("mat", &MakeOver::mat).minLength(4)
      .field("mesh", &MakeOver::mesh).optional()
      .field("end", &MakeOver::end).optional()
      .field("final", &MakeOver::final).optional()
      .field("lipstick", &MakeOver::lipstick)
      .field("liner", &MakeOver::liner)
      .field("evelash", &MakeOver::evelash)
      .field("psys", &MakeOver::psys)
      .field("lips", &MakeOver::lips)
      .field("eve1", &MakeOver::eve1)
      .field("eye2", &MakeOver::eye2)
      .op("SetLipstik", &MakeOver::SetLipstik)
      .op("SetEye", &MakeOver::SetEye)
      .op("SetHair", &MakeOver::SetHair);
}
TAPSTORY_CLASS(MakeOver)

}  // namespace ts
