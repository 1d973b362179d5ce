#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The colour puzzle: taps select objects in threes. When the first two of a group share a
// colour the three jump in arcs onto free places of that colour and the match is counted;
// when they differ, the first two shake and the group is dropped. Match counts 1, 4 and 25
// fire "cool", "exit" and "win" on `anim`.
class ObjectMover : public SceneScript {
 public:
  using Places = List<Ref<SceneObject>>;
  // Places of one colour each (see tagToListMap); `listTwo` has no colour.
  Places listOne, listTwo, listThree, listFour, listFive, listSix, listSeven, listEight, listNine,
      listTen;
  float jumpDuration = 1.0f;  // seconds
  float vibrationDuration = 0.2f;  // seconds
  float vibrationIntensity = 0.1f;  // world units, the shake's radius
  float jumpHeight = 2.0f;  // world units above the straight line, at the arc's top
  float scaleUpFactor = 1.1f;  // on selection; undone on release
  float scaleDuration = 0.2f;  // seconds
  bool end = false;  // a match is counted and its result sequence has not started yet
  Ref<AnimationController> anim;
  int32_t value = 0;  // matches counted
  Ref<SceneObject> mover, basket, camera, target;
  Ref<SceneObject> one, two;
  Ref<SceneObject> parent;
  Ref<SceneObject> em;
  Ref<SceneObject> face, hair;

  void onSceneStart() override;
  void onFrame() override;
  void AddToList(SceneObject& obj);
  static void describe(ClassBinder<ObjectMover>& d);

  // The colours and their place lists, in the order the map is built.
  static constexpr const char* kColours[9] = {"red",    "green",  "pink",  "yellow", "blue",
                                              "orange", "purple", "brown", "black"};
  Places& placesOf(int colour);
  static const char* placesName(int colour);

 private:
  int32_t FindNearestPositionIndex(Vec3 startPosition, const Places& targets,
                                   const std::vector<char>& usedTargets) const;
  void ClearActiveList();
  TimedSequence delay();
  TimedSequence JumpToPositions(Places& targetList);
  TimedSequence VibrateInPlace();
  TimedSequence delay1();
  void grow(SceneObject& obj);
  void checkPlaces(LoadContext& ctx);

  std::map<std::string, Places*, std::less<>> tagToListMap;
  std::vector<Ref<SceneObject>> activeList;
  bool onn = false;
  // Taps while a group jumps wait here and join the selection once the jump's result is in.
  std::vector<Ref<SceneObject>> waiting_;
  bool jumping_ = false;
};

}  // namespace ts
