// Copies of templates come from a prototype built once at load: every field is the
// template's, references to the template's own objects and components point into the copy,
// references elsewhere stay, and nothing a copy did at run time reaches the next copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneScript.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

// Has a field of each reference shape a template can hold here: object, component, list, bound
// operation and event. The remaining members record what was called, so the tests can tell which
// instance a reference led to.
class CopyProbe : public SceneScript {
 public:
  Ref<SceneObject> inner;
  Ref<SceneObject> outer;
  Ref<ScreenRect> innerRect;
  std::vector<Ref<SceneObject>> points;
  BoundOperation done;
  // Holder's JSON leaves this out, so describe() marks it optional; Coin gives it a call with
  // three arguments.
  BoundOperation aim;
  SceneEvent tapped;
  int32_t value = 0;
  int pings = 0;   // run-time state
  // Read straight after instantiate(), with no frame in between, so onCreate() has to run inside
  // that call.
  bool created = false;
  std::vector<SceneObject*> aimed;

  void onCreate() override { created = true; }
  void Ping() { ++pings; }
  // Records the identity of its arguments: `at` once per `times`, then the rect's object. With
  // (Face, Holder's rect, 2) the list grows by Face, Face, Holder, so a wrong target, order or
  // count shows up.
  void Aim(Ref<SceneObject> at, Ref<ScreenRect> rect, int32_t times) {
    for (int32_t i = 0; i < times; ++i) aimed.push_back(&at.get());
    aimed.push_back(&rect->object());
  }
  // The names bound here are the keys and operations the scene JSON uses. pings, created and aimed
  // are not bound, so a template cannot carry values for them.
  static void describe(ClassBinder<CopyProbe>& d) {
    d.field("inner", &CopyProbe::inner)
        .field("outer", &CopyProbe::outer)
        .field("innerRect", &CopyProbe::innerRect)
        .field("points", &CopyProbe::points)
        .field("done", &CopyProbe::done)
        .field("aim", &CopyProbe::aim).optional()
        .field("tapped", &CopyProbe::tapped)
        .field("value", &CopyProbe::value)
        .op("Ping", &CopyProbe::Ping)
        .op("Aim", &CopyProbe::Aim);
  }
};
TAPSTORY_CLASS(CopyProbe)

const char* const kScene = R"({"objects": [{"name": "World"}, {"name": "Holder", "components": [
    {"type": "CopyProbe", "inner": "World", "outer": "World", "innerRect": "Holder#ScreenRect", "points": [],
     "done": "Holder#CopyProbe.Ping", "value": 1}, {"type": "ScreenRect"}]}],
  "templates": [{"name": "Coin", "tag": "Gold", "layer": 3, "position": [1, 2, 3], "children": [
      {"name": "Face", "active": false, "scale": [2, 2, 2],
       "components": [{"type": "ScreenRect", "size": [7, 9]}]}],
    "components": [
      {"type": "CopyProbe", "inner": "Coin/Face", "outer": "World", "innerRect": "Coin/Face#ScreenRect",
       "points": ["Coin", "World", "Coin/Face"], "done": "Coin#CopyProbe.Ping",
       "aim": {"call": "Coin#CopyProbe.Aim", "args": ["Coin/Face", "Holder#ScreenRect", 2]},
       "tapped": ["Coin#CopyProbe.Ping", {"call": "Holder#CopyProbe.Aim", "args": ["Coin", "Coin/Face#ScreenRect", 1]}],
       "value": 5},
      {"type": "AnimationController", "bools": [{"name": "lit", "value": true}], "entry": "Spin", "states": [
        {"name": "Spin", "length": 0.5, "clip": [{"target": "Face", "rotation": [[0, 0, 0, 0], [0.5, 0, 90, 0]]}],
         "events": [{"time": 0, "call": "Coin#CopyProbe.Ping"}]}]}]}]})";

}  // namespace

// Makes one copy at the root and one under Holder and puts both through the same checks, then
// changes the first copy and makes a third to see that it still starts from the template.
TEST(TemplateCopy, ReferencesInsideThePrototypePointIntoTheCopyAndOthersStay) {
  test::SceneHarness h({kScene});
  Scene& scene = h.scene();
  TemplateRef coin{scene.templates.at("Coin")};
  SceneObject& holder = h.object("Holder");
  SceneObject& a = scene.instantiate(coin, Vec3(0.0f), Quat(1, 0, 0, 0));
  SceneObject& b = scene.instantiate(coin, Vec3(0.0f), Quat(1, 0, 0, 0), &holder);

  for (SceneObject* copy : {&a, &b}) {
    SCOPED_TRACE(copy == &a ? "at the root" : "under a parent");
    SceneObject& face = *copy->child("Face");
    auto& p = *copy->getComponent<CopyProbe>();
    EXPECT_EQ(copy->tag(), "Gold");
    EXPECT_EQ(copy->layer(), 3);
    EXPECT_FALSE(face.activeSelf());
    EXPECT_EQ(face.localScale(), Vec3(2.0f));
    EXPECT_EQ(face.getComponent<ScreenRect>()->size, Vec2(7, 9));
    EXPECT_EQ(p.value, 5);
    EXPECT_TRUE(p.created);
    // Compared by address: a copy whose reference still led to the prototype's Face, or to the
    // other copy's, would have the right name but fail here.
    EXPECT_EQ(p.inner.tryGet(), &face);
    EXPECT_EQ(p.outer.tryGet(), &h.object("World"));
    EXPECT_EQ(p.innerRect.tryGet(), face.getComponent<ScreenRect>());
    ASSERT_EQ(p.points.size(), 3u);
    EXPECT_EQ(p.points[0].tryGet(), copy);
    EXPECT_EQ(p.points[1].tryGet(), &h.object("World"));
    EXPECT_EQ(p.points[2].tryGet(), &face);
    EXPECT_EQ(p.done.target.tryGet(), &p);
    ASSERT_EQ(p.tapped.listeners().size(), 2u);
    EXPECT_EQ(p.tapped.listeners()[0].target.tryGet(), &p);
    // This listener names Holder, which is outside the template, so both copies share the one
    // target while their arguments differ.
    EXPECT_EQ(p.tapped.listeners()[1].target.tryGet(), holder.getComponent<CopyProbe>());
    // The arguments of a bound operation are re-pointed as fields are.
    p.aim.call();
    EXPECT_EQ(p.aimed, (std::vector<SceneObject*>{&face, &face, &holder}));
    auto& held = *holder.getComponent<CopyProbe>();
    // Holder's probe is called by both copies. Without the clear, the second pass would still find
    // the first copy's two entries.
    held.aimed.clear();
    p.tapped.listeners()[1].call();
    EXPECT_EQ(held.aimed, (std::vector<SceneObject*>{copy, &face}));
    // Run-time errors still name the field.
    EXPECT_STREQ(p.inner.label(), "inner");
  }

  // What one copy does stays with it: the next copy starts from the template.
  h.frames(2);
  auto& pa = *a.getComponent<CopyProbe>();
  // Differs from the template's 5, so a copy made from this object or from shared state would show
  // 99 below.
  pa.value = 99;
  pa.done.call();
  EXPECT_EQ(pa.pings, 2);  // its animation event at the entry, and this call
  SceneObject& c = scene.instantiate(coin, Vec3(0.0f), Quat(1, 0, 0, 0));
  EXPECT_EQ(c.getComponent<CopyProbe>()->value, 5);
  EXPECT_TRUE(c.getComponent<AnimationController>()->getBool("lit"));  // before its first frame
  // No frame has run since c was made, so its event at time 0 has not fired; a count of 2 would
  // have come from the first copy.
  EXPECT_EQ(c.getComponent<CopyProbe>()->pings, 0);
  // Longer than the clip's 0.5 s, so the faces of both a and c have reached the last key, 90
  // degrees about y.
  h.runFor(0.6);
  // Each copy's clip turns its own face.
  EXPECT_NEAR(angleBetween(c.child("Face")->localRotation(), eulerToQuat({0, 90, 0})), 0, 0.01);
  EXPECT_NEAR(angleBetween(a.child("Face")->localRotation(), eulerToQuat({0, 90, 0})), 0, 0.01);
  // One event from entering the state; running past its length of 0.5 s does not fire the event
  // again.
  EXPECT_EQ(c.getComponent<CopyProbe>()->pings, 1);
  // The Ping calls written in the template name Coin's own probe, so none may land on Holder's.
  EXPECT_EQ(holder.getComponent<CopyProbe>()->pings, 0);
}

// The reference is taken while scene 0 is current and used after scene 1 has replaced it; the copy
// must be refused with an exception.
TEST(TemplateCopy, ATemplateOfAnUnloadedSceneCannotBeCopied) {
  test::SceneHarness h({kScene, R"({"objects": [{"name": "Other"}]})"});
  TemplateRef coin{h.scene().templates.at("Coin")};
  h.engine().scenes().loadScene(1);
  // loadScene() is followed by a frame so that the switch has happened before h.scene() is asked
  // for the copy.
  h.frames(1);
  EXPECT_THROW(h.scene().instantiate(coin, Vec3(0.0f), Quat(1, 0, 0, 0)), SceneDataError);
}

}  // namespace ts
