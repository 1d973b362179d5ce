// The renderer-side components as scripts and the loader see them: which Camera is the view
// camera, material slots replaced and traced, sprite textures found next to the scene file.
#include <gtest/gtest.h>

#include "engine/overlay/Overlay.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

// Cameras A (active), B (active, after A), C (inactive), D (disabled), E under the inactive
// Rig; and a renderer with two slots.
const char* kCameras = R"({"assets": {"materials": {"red": {"color": [1, 0, 0, 1]}, "blue": {}}},
  "objects": [
    {"name": "A", "components": [{"type": "Camera"}]},
    {"name": "B", "components": [{"type": "Camera", "fieldOfView": 40}]},
    {"name": "C", "active": false, "components": [{"type": "Camera"}]},
    {"name": "D", "components": [{"type": "Camera", "enabled": false}]},
    {"name": "Rig", "active": false, "children": [{"name": "E", "components": [{"type": "Camera"}]}]},
    {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": ["red", "red"]}]}]})";

std::string viewName(test::SceneHarness& h) {
  Camera* c = Camera::view(h.engine());
  return c ? c->object().name() : "none";
}

TEST(ViewCamera, IsTheMostRecentlyActivatedActiveCameraAndFallsBackInOrder) {
  test::SceneHarness h({kCameras});
  EXPECT_EQ(viewName(h), "B");  // built in scene order: B after A
  h.object("C").setActive(true);
  EXPECT_EQ(viewName(h), "C");
  h.component<Camera>("D").setEnabled(true);
  EXPECT_EQ(viewName(h), "D");
  h.object("Rig").setActive(true);  // a parent's activation activates the camera below it
  EXPECT_EQ(viewName(h), "E");
  h.object("Rig").setActive(false);
  EXPECT_EQ(viewName(h), "D");
  h.component<Camera>("D").setEnabled(false);
  EXPECT_EQ(viewName(h), "C");
  h.object("C").setActive(false);
  EXPECT_EQ(viewName(h), "B");
  h.object("A").setActive(false);
  h.object("A").setActive(true);  // reactivated: the most recent again
  EXPECT_EQ(viewName(h), "A");
  h.object("A").setActive(false);
  h.object("B").setActive(false);
  EXPECT_EQ(viewName(h), "none");
}

TEST(ViewCamera, LooksAlongItsForwardAxisWithDepthGrowingForward) {
  test::SceneHarness h({kCameras});
  Camera& cam = h.component<Camera>("B");
  cam.object().setPosition({1, 2, 3});
  cam.object().setRotation(eulerToQuat({0, 90, 0}));  // forward +Z turned towards +X
  glm::vec4 ahead = cam.projection(0.5f) * cam.viewMatrix() * glm::vec4(6, 2, 3, 1);
  glm::vec4 further = cam.projection(0.5f) * cam.viewMatrix() * glm::vec4(11, 2, 3, 1);
  glm::vec4 toTheRight = cam.projection(0.5f) * cam.viewMatrix() * glm::vec4(6, 2, 1, 1);
  EXPECT_NEAR(ahead.x / ahead.w, 0.0f, 1e-5);
  EXPECT_NEAR(ahead.y / ahead.w, 0.0f, 1e-5);
  EXPECT_LT(ahead.z / ahead.w, further.z / further.w);
  EXPECT_GT(toTheRight.x / toTheRight.w, 0.0f);  // right of forward (-Z here) is on the right
}

TEST(MeshRenderer, ReplacingASlotIsTracedAndASlotOutsideTheListIsALoggedError) {
  test::SceneHarness h({kCameras});
  MeshRenderer& r = h.component<MeshRenderer>("Box");
  EXPECT_EQ(r.mesh, PrimitiveMesh::Sphere);
  Material blue{h.scene().materials.at("blue")};
  r.setMaterial(1, blue);
  EXPECT_EQ(r.materials()[0].name(), "red");
  EXPECT_EQ(r.materials()[1].name(), "blue");
  auto traced = h.events("material");
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0].str("obj"), "Box");
  EXPECT_EQ(traced[0].num("slot"), 1);
  EXPECT_EQ(traced[0].str("material"), "blue");

  r.setMaterial(2, blue);
  EXPECT_EQ(h.events("material").size(), 1u);
  ASSERT_EQ(h.logLines("error").size(), 1u);
  EXPECT_NE(h.logLines("error")[0].find("material slot 2 is not one of its 2 slots"),
            std::string::npos);
}

TEST(SpriteAsset, ATextureIsFoundNextToTheSceneFileAndTheLookFieldsLoad) {
  test::TempDir dir;
  // Only the header is read at load: the pixels are decoded when drawn.
  test::writeFile(dir / "textures/dot.png",
                  std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x08\0\0\0\x08", 24));
  test::writeFile(dir / "scenes/s.json", R"({"assets": {"sprites": {
      "dot": {"texture": "../textures/dot.png", "radius": 12, "color": [1, 0, 0, 0.5]}}},
    "objects": [{"name": "T", "components": [{"type": "ScreenRect"}, {"type": "ScreenImage", "sprite": "dot"},
      {"type": "ScreenText", "text": "hi", "fontSize": 30, "align": "right", "verticalAlign": "top", "bold": true}]}]})");
  EngineOptions options;
  options.build = {dir / "scenes/s.json"};
  Engine engine(std::move(options));
  engine.boot(0);
  SceneObject& t = *engine.scene().find("T");
  const SpriteAsset& dot = *t.getComponent<ScreenImage>()->sprite().asset;
  EXPECT_EQ(dot.texture, dir / "textures/dot.png");
  EXPECT_EQ(dot.radius, 12.0f);
  EXPECT_EQ(dot.color, Vec4(1, 0, 0, 0.5f));
  const ScreenText& text = *t.getComponent<ScreenText>();
  EXPECT_EQ(text.fontSize, 30.0f);
  EXPECT_EQ(text.align, TextAlign::Right);
  EXPECT_EQ(text.verticalAlign, TextVerticalAlign::Top);
  EXPECT_TRUE(text.bold);
}

}  // namespace
}  // namespace ts
