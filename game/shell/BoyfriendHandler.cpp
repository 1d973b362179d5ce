/*
 * Forwards a loss called by the scene to the level 6 controller, unless that controller's win flag
 * is already set.
 */
#include "game/shell/BoyfriendHandler.h"

namespace ts {

void BoyfriendHandler::GameOver() {
  if (!le6->win) le6->GameOver();
}

void BoyfriendHandler::describe(ClassBinder<BoyfriendHandler>& d) {
  d.field("animator", &BoyfriendHandler::animator)
      .field("p1", &BoyfriendHandler::p1)
      .field("p2", &BoyfriendHandler::p2)
      .field("le6", &BoyfriendHandler::le6)
      .op("GameOver", &BoyfriendHandler::GameOver);
}
TAPSTORY_CLASS(BoyfriendHandler)

}  // namespace ts
