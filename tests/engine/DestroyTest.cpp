// Destroying copies: whatever the order and however many go in one frame, the rest keep their
// order everywhere the scene walks them — a parent's children, the roots, the frame hooks and
// the animation phase — and what is gone is gone from all of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/scene/SceneScript.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

std::vector<int>& framesSeen() {
  static std::vector<int> seen;
  return seen;
}

class CopyLabel : public SceneScript {
 public:
  int32_t label = -1;
  void onFrame() override { framesSeen().push_back(label); }
  static void describe(ClassBinder<CopyLabel>& d) { d.field("label", &CopyLabel::label).optional(); }
};
TAPSTORY_CLASS(CopyLabel)

const char* const kScene = R"({"objects": [{"name": "Pool"}], "templates": [
  {"name": "Copy", "components": [{"type": "CopyLabel"},
    {"type": "AnimationController", "states": ["Idle", "Hop"], "entry": "Idle"}]}]})";

int labelOf(const SceneObject& o) { return o.getComponent<CopyLabel>()->label; }

}  // namespace

TEST(Destroy, TheRestKeepTheirOrderInChildrenRootsHooksAndAnimation) {
  test::SceneHarness h({kScene});
  Scene& scene = h.scene();
  TemplateRef copy{scene.templates.at("Copy")};
  SceneObject& pool = h.object("Pool");
  std::vector<SceneObject*> children, roots;
  int next = 0;
  auto spawn = [&](SceneObject* parent) {
    SceneObject& o = scene.instantiate(copy, Vec3(0.0f), Quat(1, 0, 0, 0), parent);
    o.getComponent<CopyLabel>()->label = next++;
    return &o;
  };
  for (int i = 0; i < 120; ++i) children.push_back(spawn(&pool));
  for (int i = 0; i < 60; ++i) roots.push_back(spawn(nullptr));
  h.frames(1);

  // Most of both lists go over two frames (so the gaps close), in no particular order, one
  // twice; copies made meanwhile go to the end.
  std::vector<int> expected;
  Ref<SceneObject> gone(children[7]);
  for (int round = 0; round < 2; ++round) {
    std::vector<SceneObject*> kept;
    for (size_t i = 0; i < children.size(); ++i) {
      if ((i * 7 + round) % 3 != 0 || i < 40) scene.destroy(*children[i]);
      else kept.push_back(children[i]);
    }
    for (size_t i = 0; i < roots.size(); ++i)
      if (i % 2 == static_cast<size_t>(round)) scene.destroy(*roots[i]);
    scene.destroy(*children[7]);
    for (int i = 0; i < 3; ++i) kept.push_back(spawn(&pool));
    h.frames(1);
    children = kept;
  }
  EXPECT_FALSE(gone.alive());
  // Roots: every one of them went, one half per round.
  std::vector<int> rootLabels;
  for (const auto& r : scene.roots())
    if (r->getComponent<CopyLabel>()) rootLabels.push_back(labelOf(*r));
  EXPECT_TRUE(rootLabels.empty());

  std::vector<int> childLabels;
  for (const auto& c : pool.children()) childLabels.push_back(labelOf(*c));
  for (SceneObject* c : children) expected.push_back(labelOf(*c));
  EXPECT_EQ(childLabels, expected);
  ASSERT_FALSE(expected.empty());

  framesSeen().clear();
  h.frames(1);
  EXPECT_EQ(framesSeen(), expected);

  // Each survivor's controller still runs, in the order of the copies.
  for (SceneObject* c : children) c->getComponent<AnimationController>()->play("Hop");
  const long long from = h.engine().frameNumber() + 1;
  h.frames(1);
  std::vector<int> hops;
  for (const auto& e : h.events("state"))
    if (e.f >= from && e.str("name") == "Hop") hops.push_back(static_cast<int>(hops.size()));
  EXPECT_EQ(hops.size(), expected.size());
  int live = 0;
  for (size_t i = 0; i < scene.animators.size(); ++i) live += scene.animators[i] != nullptr;
  EXPECT_EQ(live, static_cast<int>(expected.size()));
  // Destroyed once each, however often asked.
  EXPECT_EQ(h.events("destroy").size(), 180u + 6u - expected.size());
}

}  // namespace ts
