#include "game/shell/MiniGameLevel.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/runtime/Engine.h"

namespace ts {

void MiniGameLevel::onSceneStart() {
  lc = engine().store().getInt("LNo", 1);
  sno = scene().index();
  if (leveltxt) leveltxt->setText("LEVEL " + std::to_string(lc));
  showPoints();
}

void MiniGameLevel::showPoints() {
  if (!scoretxt) return;
  // Points scored behind the win panel (the game goes on under it) do not show: "18 / 18"
  // stays, rather than a count past the goal.
  scoretxt->setText(goal > 0 ? std::to_string(std::min(points_, goal)) + " / " + std::to_string(goal)
                             : std::to_string(points_));
}

void MiniGameLevel::AddPoint() {
  if (points_ < INT32_MAX) ++points_;
  showPoints();
  if (goal > 0 && points_ == goal) GameWin();
}

void MiniGameLevel::GameWin() {
  // Several wins (a shortcut, then the real one) show one panel.
  end(winOb, winDelay);
}

void MiniGameLevel::describe(ClassBinder<MiniGameLevel>& d) {
  d.field("winOb", &MiniGameLevel::winOb)
      .field("leveltxt", &MiniGameLevel::leveltxt).optional()
      .field("winDelay", &MiniGameLevel::winDelay).optional().atLeast(0)
      .field("goal", &MiniGameLevel::goal).optional().atLeast(0)
      .field("scoretxt", &MiniGameLevel::scoretxt).optional()
      .field("sno", &MiniGameLevel::sno).optional()
      .field("lc", &MiniGameLevel::lc).optional()
      .op("GameWin", &MiniGameLevel::GameWin)
      .op("AddPoint", &MiniGameLevel::AddPoint)
      .op("Continue", &MiniGameLevel::Continue)
      .op("Retry", &MiniGameLevel::Retry);
}
TAPSTORY_CLASS(MiniGameLevel)

}  // namespace ts
