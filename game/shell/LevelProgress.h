#pragma once
// The saved progress of the chat levels (ChatLevel) and of the levels that end otherwise
// (LevelEnding): "LNo" is the level number shown, "ScNo" the scene to resume at. A missing
// key reads as 1.
#include <cstdint>

namespace ts {

class Engine;
class ScreenText;
class SceneObject;
template <class T>
class Ref;

class LevelProgress {
 public:
  // Scene start: lc = "LNo"; the text reads "LEVEL " and lc; sno = "ScNo".
  static void begin(Engine& engine, int32_t& lc, ScreenText& leveltxt, int32_t& sno);
  // Continue: the next index (sno + 1, or 1 from the last scene on), lc + 1, both saved
  // ("LNo" first), then that scene is loaded.
  static void advance(Engine& engine, int32_t& sno, int32_t& lc);

  // A level is decided once its win or its lose panel shows: from then on no answer acts,
  // and the other panel never shows over the first (the code never hides either).
  static bool decided(const Ref<SceneObject>& winOb, const Ref<SceneObject>& looseOb);
  // The end of every win sequence: shows the win panel unless the level was lost meanwhile.
  static void showWin(const Ref<SceneObject>& winOb, const Ref<SceneObject>& looseOb);
};

}  // namespace ts
