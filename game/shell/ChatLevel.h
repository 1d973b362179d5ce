#pragma once
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneScript.h"
#include "game/phone/MobileHandler.h"

namespace ts {

// What the seven chat level controllers (L1, l2 ... l7) share: the panels, the phone, the
// level text and the saved progress (see LevelProgress), the scene start that reads them,
// and the operations every level's buttons call. Each level adds its own timeline: its win
// sequence, the answers its reply groups call, and what more its scene start does.
//
// A level is decided once its win or lose panel shows: from then on GameOver and the
// levels' answers do nothing, and the win panel never shows over the lose panel.
class ChatLevel : public SceneScript {
 public:
  Ref<SceneObject> winOb;
  Ref<SceneObject> looseOb;
  Ref<ts::MobileHandler> MobileHandler;
  int32_t sno = 0;  // the scene to resume at ("ScNo"), read at scene start
  int32_t lc = 0;   // the level number shown ("LNo"), read at scene start
  Ref<ScreenText> leveltxt;

  void onSceneStart() override;
  void GameWin();
  // The losing answer: takes the level's reply group away and shows the lose panel.
  void GameOver();
  void Continue();
  void Retry();
  static void describe(ClassBinder<ChatLevel>& d);

 protected:
  // `replies`: the phone's reply group that a loss takes away.
  explicit ChatLevel(Ref<SceneObject> ts::MobileHandler::*replies) : replies_(replies) {}
  bool decided() const;
  // The level's win sequence (GameWin starts it); its last step is showWin.
  virtual TimedSequence GameWinCo() = 0;
  // The win panel, unless the level was lost meanwhile.
  void showWin();

 private:
  Ref<SceneObject> ts::MobileHandler::*replies_;
};

}  // namespace ts
