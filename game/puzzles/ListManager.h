#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/scene/SceneScript.h"

namespace ts {

// The sorting puzzle's counter: objects counted under their kind ("Tag1" ... "Tag12"); every
// time a kind's list reaches three, those three swell, fly to the kind's three slots and
// settle there, each leaving the list as it lands.
class ListManager : public SceneScript {
 public:
  using Counted = List<Ref<SceneObject>>;
  Counted list1, list2, list3, list4, list5, list6, list7, list8, list9, list10, list11, list12;
  // Entry n - 1 is the slot holder of kind n; its children 0, 1, 2 are the slots.
  List<Ref<SceneObject>> positionList;

  void onSceneStart() override;
  void AddToList(SceneObject& obj);
  static void describe(ClassBinder<ListManager>& d);

  Counted& listOf(int kind);  // 1 ... 12

 private:
  void CheckList(Counted& list, const std::string& tag);
  void fly(uint32_t flight);
  void settle(uint32_t flight);
  void checkSlots(LoadContext& ctx);

  std::map<std::string, Counted*, std::less<>> tagToListMap;
  // A gathering object between its tweens (completion actions capture only an index).
  struct Flight {
    Ref<SceneObject> object;
    Ref<SceneObject> slot;
    Vec3 rest{1.0f};
    Counted* list = nullptr;
    bool free = true;
  };
  std::vector<Flight> flights_;
  uint32_t claim();
};

}  // namespace ts
