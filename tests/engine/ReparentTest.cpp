// Moving an object to another parent: where it ends up in the world and in the tree, and
// that destroying it or its old siblings afterwards still finds each in its place.
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

const char* kTree = R"({"objects": [
  {"name": "Arm", "position": [1, 2, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2], "children": [
    {"name": "Before"}, {"name": "Paper", "position": [0, 0, 1]}, {"name": "After"}]},
  {"name": "Table", "position": [5, 0, 0]}]})";

bool near(Vec3 a, Vec3 b) { return glm::distance(a, b) < 1e-5f; }

TEST(Reparent, ToTheRootsKeepsTheWorldPlacementAndTheSiblingsTheirOrder) {
  SceneHarness h({kTree});
  SceneObject& paper = h.object("Arm/Paper");
  const Vec3 world = paper.position();
  const Quat turn = paper.rotation();
  paper.setParent(nullptr);
  EXPECT_EQ(paper.parent(), nullptr);
  EXPECT_TRUE(near(paper.position(), world));
  EXPECT_GT(std::abs(glm::dot(paper.rotation(), turn)), 1 - 1e-6f);
  EXPECT_EQ(paper.path(), "Paper");
  EXPECT_EQ(&h.object("Arm").childAt(1), &h.object("Arm/After"));
  EXPECT_EQ(h.scene().roots().back().get(), &paper);
  EXPECT_THROW(h.object("Arm").childAt(2), SceneDataError);

  // Under another parent, keeping the local placement instead.
  paper.setParent(&h.object("Table"), false);
  EXPECT_EQ(paper.path(), "Table/Paper");
  EXPECT_TRUE(near(paper.position(), Vec3(5, 0, 0) + paper.localPosition()));

  // Each is still found where it is when destroyed.
  h.scene().destroy(paper);
  h.scene().destroy(h.object("Arm/Before"));
  h.frames(1);
  EXPECT_EQ(h.scene().find("Table/Paper"), nullptr);
  ASSERT_EQ(h.object("Arm").children().size(), 1u);
  EXPECT_EQ(h.object("Arm").childAt(0).name(), "After");
}

TEST(Reparent, UnderItselfIsRefused) {
  SceneHarness h({kTree});
  EXPECT_THROW(h.object("Arm").setParent(&h.object("Arm/Before")), SceneDataError);
  EXPECT_EQ(h.object("Arm/Before").parent(), &h.object("Arm"));
}

}  // namespace
