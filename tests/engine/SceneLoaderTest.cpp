/*
 * Checks how SceneLoader turns scene JSON into live components, and how it reports text that it
 * cannot turn into a scene. Small script classes defined here describe their fields and
 * operations, and the tests then name those classes in scene text. Fault tests go through
 * loadErrors or loadFile and compare the messages that a LoadError carries. The other tests load a
 * scene in a SceneHarness and look at the resolved references, template copies, operation calls
 * and run-time errors. The static counter SceneLoaderProbe::created is shared by all these tests,
 * so a test that reads it must first reset it or remember its value.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/data/SceneLoader.h"
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneScript.h"
#include "engine/trace/Dump.h"
#include "tests/harness/Harness.h"

namespace ts::test {

// Every kind of field the loader reads, all optional so that each case below shows one fault.
class SceneLoaderProbe : public SceneScript {
 public:
  // A JSON number has to fit a float as well as a double: 1e39 is a valid double but lies above
  // the float maximum of about 3.4e38, so the loader answers "out of range".
  float speed = 0.0f;
  bool on = false;
  // Takes whole numbers only, so 1.5 is a type fault and is not rounded.
  int32_t count = 0;
  Ref<SceneObject> target;
  Ref<ScreenText> label;
  Ref<ScreenText> second;
  Ref<ScreenText> firstText;
  Ref<SceneObject> unset;
  // Faults in a list carry the position of the entry, counted from 0: in ["A", "Nowhere"] the
  // message is about entry 1.
  std::vector<Ref<SceneObject>> points;
  // Written with a leading "@" in scene text, as in "@Coin", while name() gives "Coin" without it.
  TemplateRef coin;
  Sprite icon;
  // Written as Path#Class.Operation, with an optional index after the class to choose among
  // several components of that class, as in "A#SceneLoaderProbe:1.Ping".
  BoundOperation done;
  // Has no entry in describe, so scene text cannot set it; it changes only when Ping runs.
  int pings = 0;
  // Counts creation hooks over all instances and is not reset between tests, so its value alone
  // says nothing without a known starting point.
  static inline int created = 0;

  void onCreate() override { ++created; }
  void Ping() { ++pings; }
  static void describe(ClassBinder<SceneLoaderProbe>& d) {
    // The strings here are the keys that scene text and error messages use, so renaming one means
    // changing the expected messages too. The minimum length of points applies only when the list
    // is given: the cases that leave points out still report just their own single fault.
    d.field("speed", &SceneLoaderProbe::speed).optional()
        .field("on", &SceneLoaderProbe::on).optional()
        .field("count", &SceneLoaderProbe::count).optional()
        .field("target", &SceneLoaderProbe::target).optional()
        .field("label", &SceneLoaderProbe::label).optional()
        .field("second", &SceneLoaderProbe::second).optional()
        .field("firstText", &SceneLoaderProbe::firstText).optional()
        .field("unset", &SceneLoaderProbe::unset).optional()
        .field("points", &SceneLoaderProbe::points).optional().minLength(2)
        .field("coin", &SceneLoaderProbe::coin).optional()
        .field("icon", &SceneLoaderProbe::icon).optional()
        .field("done", &SceneLoaderProbe::done).optional()
        .op("Ping", &SceneLoaderProbe::Ping);
  }
};

// Its one field lacks optional(), so a component entry with nothing but its type is already a
// fault. This gives the missing-field case without making SceneLoaderProbe's own fields required.
class SceneLoaderNeedy : public SceneScript {
 public:
  Ref<SceneObject> target;
  static void describe(ClassBinder<SceneLoaderNeedy>& d) { d.field("target", &SceneLoaderNeedy::target); }
};

// A class whose fields and operations come partly from its base's description.
class SceneLoaderBase : public SceneScript {
 public:
  Ref<SceneObject> target;
  int32_t count = 0;
  int pings = 0;
  void Ping() { ++pings; }
  // A coroutine: calling it starts a sequence that hides the target half a second later. The
  // target is read after the wait, so it must still be alive then.
  TimedSequence Hide() {
    co_await wait(0.5);
    hide(target);
  }
  static void describe(ClassBinder<SceneLoaderBase>& d) {
    // target is required and count has a lower bound, so the derived class can show that both
    // kinds of check are inherited along with the names.
    d.field("target", &SceneLoaderBase::target)
        .field("count", &SceneLoaderBase::count).optional().atLeast(0)
        .op("Ping", &SceneLoaderBase::Ping)
        .op("Hide", &SceneLoaderBase::Hide);
  }
};

class SceneLoaderDerived : public SceneLoaderBase {
 public:
  float speed = 0.0f;
  static void describe(ClassBinder<SceneLoaderDerived>& d) {
    // base() comes first, which puts the inherited fields before speed. The dump text expected
    // below relies on that order: target, count, speed.
    d.base<SceneLoaderBase>().field("speed", &SceneLoaderDerived::speed).optional();
  }
};

}  // namespace ts::test

namespace ts::test {
// Registration is what lets scene text name a class in "type". SceneLoaderBase has no line here
// because it is used only through the description of SceneLoaderDerived.
TAPSTORY_CLASS(SceneLoaderProbe)
TAPSTORY_CLASS(SceneLoaderNeedy)
TAPSTORY_CLASS(SceneLoaderDerived)
}  // namespace ts::test

using namespace ts;
using namespace ts::test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

std::vector<std::string> loadErrors(const std::string& file, const std::string& text) {
  // Each call gets its own engine, so nothing left by one faulty text can affect the next.
  Engine engine(EngineOptions{});
  try {
    SceneLoader::load(engine, file, text, 0);
  } catch (const LoadError& e) {
    // Only a LoadError is turned into messages; an exception of another type leaves this function
    // and fails the calling test.
    return e.messages();
  }
  // An empty list means that the load threw no LoadError, so callers must check the size before
  // they use the first entry.
  return {};
}

// A scene of a target object "A" (with a ScreenRect, no ScreenText) and "P" holding the
// component under test.
std::string withProbe(const std::string& component) {
  return R"({"assets": {"sprites": {"heart": {}}}, "objects": [
    {"name": "A", "components": [{"type": "ScreenRect"}, {"type": "SceneLoaderProbe"}]},
    {"name": "P", "components": [)" + component + "]}]}";
}

}  // namespace

TEST(SceneLoader, ReportsEachKindOfFaultAsOneLineNamingFileObjectAndField) {
  struct Case {
    const char* kind;
    std::string text;
    std::string prefix;  // "file: object path: Class.field: " (or "file: object path: ")
    std::string what;
  };
  const std::vector<Case> cases = {
      {"JSON syntax", "{\"objects\": [\n  {\"name\": \"A\",,\n}]}", "s.json: line 2, column 16: ",
       "Missing a name for object member"},
      {"unknown class", withProbe(R"({"type": "Sprocket"})"), "s.json: P: ", "Sprocket: unknown class"},
      {"unknown field", withProbe(R"({"type": "SceneLoaderProbe", "sped": 1})"),
       "s.json: P: SceneLoaderProbe.sped: ", "unknown field"},
      {"string for a number", withProbe(R"({"type": "SceneLoaderProbe", "speed": "fast"})"),
       "s.json: P: SceneLoaderProbe.speed: ", "wrong type: expected a number, got a string"},
      {"fraction for a whole number", withProbe(R"({"type": "SceneLoaderProbe", "count": 1.5})"),
       "s.json: P: SceneLoaderProbe.count: ", "wrong type"},
      {"path for a flag", withProbe(R"({"type": "SceneLoaderProbe", "on": "A"})"),
       "s.json: P: SceneLoaderProbe.on: ", "wrong type: expected a flag, got a string"},
      {"number for a path", withProbe(R"({"type": "SceneLoaderProbe", "target": 3})"),
       "s.json: P: SceneLoaderProbe.target: ", "wrong type"},
      {"component path for an object", withProbe(R"({"type": "SceneLoaderProbe", "target": "A#ScreenRect"})"),
       "s.json: P: SceneLoaderProbe.target: ", "names a component"},
      {"unresolved object", withProbe(R"({"type": "SceneLoaderProbe", "target": "A/Missing"})"),
       "s.json: P: SceneLoaderProbe.target: ", "unresolved path 'A/Missing'"},
      {"missing component", withProbe(R"({"type": "SceneLoaderProbe", "label": "A#ScreenText"})"),
       "s.json: P: SceneLoaderProbe.label: ", "unresolved path 'A#ScreenText'"},
      {"component index past the end", withProbe(R"({"type": "SceneLoaderProbe", "done": "A#SceneLoaderProbe:1.Ping"})"),
       "s.json: P: SceneLoaderProbe.done: ", "unresolved path 'A#SceneLoaderProbe:1'"},
      {"component of another class", withProbe(R"({"type": "SceneLoaderProbe", "label": "A#ScreenRect"})"),
       "s.json: P: SceneLoaderProbe.label: ", "is not a ScreenText"},
      {"object without the class", withProbe(R"({"type": "SceneLoaderProbe", "label": "A"})"),
       "s.json: P: SceneLoaderProbe.label: ", "has no ScreenText"},
      {"unknown class in a path", withProbe(R"({"type": "SceneLoaderProbe", "label": "A#Sprocket"})"),
       "s.json: P: SceneLoaderProbe.label: ", "unknown class 'Sprocket'"},
      {"missing required field", withProbe(R"({"type": "SceneLoaderNeedy"})"),
       "s.json: P: SceneLoaderNeedy.target: ", "missing required field"},
      {"list too short", withProbe(R"({"type": "SceneLoaderProbe", "points": ["A"]})"),
       "s.json: P: SceneLoaderProbe.points: ", "list too short: needs at least 2 entries, has 1"},
      {"bad list entry", withProbe(R"({"type": "SceneLoaderProbe", "points": ["A", "Nowhere"]})"),
       "s.json: P: SceneLoaderProbe.points: ", "entry 1: unresolved path 'Nowhere'"},
      {"component index too large", withProbe(R"({"type": "SceneLoaderProbe", "done": "A#SceneLoaderProbe:99999999999.Ping"})"),
       "s.json: P: SceneLoaderProbe.done: ", "the component index after ':' must be a whole number"},
      {"number too large for a float", withProbe(R"({"type": "SceneLoaderProbe", "speed": 1e39})"),
       "s.json: P: SceneLoaderProbe.speed: ", "out of range"},
      {"point too large for a float", R"({"objects": [{"name": "A", "components": [
          {"type": "ScreenRect", "position": [1e39, 0, 0]}]}]})",
       "s.json: A: ScreenRect.position: ", "entry 0: out of range"},
      {"point of one number", R"({"objects": [{"name": "A", "components": [
          {"type": "ScreenRect", "position": [1]}]}]})",
       "s.json: A: ScreenRect.position: ", "expected a list of 2 or 3 numbers, got a list of 1"},
      {"unknown operation", withProbe(R"({"type": "SceneLoaderProbe", "done": "A#SceneLoaderProbe.Nope"})"),
       "s.json: P: SceneLoaderProbe.done: ", "unknown operation 'Nope'"},
      {"operation without a class", withProbe(R"({"type": "SceneLoaderProbe", "done": "A.Ping"})"),
       "s.json: P: SceneLoaderProbe.done: ", "Path#Class.Operation"},
      {"unknown sprite", withProbe(R"({"type": "SceneLoaderProbe", "icon": "ghost"})"),
       "s.json: P: SceneLoaderProbe.icon: ", "unknown sprite 'ghost'"},
      {"unknown template", withProbe(R"({"type": "SceneLoaderProbe", "coin": "@Nope"})"),
       "s.json: P: SceneLoaderProbe.coin: ", "unknown template '@Nope'"},
      {"wrong type of enabled", withProbe(R"({"type": "SceneLoaderProbe", "enabled": 1})"),
       "s.json: P: SceneLoaderProbe.enabled: ", "wrong type: expected a flag, got a number"},
      {"duplicate siblings", R"({"objects": [{"name": "A", "children": [{"name": "B"}, {"name": "B"}]}]})",
       "s.json: A/B: ", "another object of the same parent has this name"},
      {"duplicate roots", R"({"objects": [{"name": "A"}, {"name": "A"}]})", "s.json: A: ",
       "another object of the same parent has this name"},
      {"layer out of range", R"({"objects": [{"name": "A", "layer": 32}]})", "s.json: A: layer: ",
       "a layer is a whole number from 0 to 31"},
      {"negative layer", R"({"objects": [{"name": "A", "layer": -1}]})", "s.json: A: layer: ",
       "a layer is a whole number from 0 to 31"},
      {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", "s.json: A: ",
       "unknown key \"colour\""},
      {"fault inside a template", R"({"objects": [], "templates": [{"name": "Coin",
          "components": [{"type": "SceneLoaderProbe", "speed": false}]}]})",
       "s.json: @Coin: SceneLoaderProbe.speed: ", "wrong type"},
      {"unknown enumeration value", R"({"objects": [{"name": "A", "components": [
          {"type": "ScreenText", "align": "middle"}]}]})",
       "s.json: A: ScreenText.align: ", "unknown value \"middle\": expected one of \"left\", \"center\", \"right\""},
      {"number for an enumeration", R"({"objects": [{"name": "A", "components": [
          {"type": "MeshRenderer", "mesh": 2, "materials": ["m"]}]}], "assets": {"materials": {"m": {}}}})",
       "s.json: A: MeshRenderer.mesh: ", "wrong type: expected one of \"cube\", \"sphere\""},
      {"renderer without a material", R"({"objects": [{"name": "A", "components": [
          {"type": "MeshRenderer", "mesh": "cube", "materials": []}]}]})",
       "s.json: A: MeshRenderer.materials: ", "list too short: needs at least 1 entries, has 0"},
      {"negative corner radius", R"({"assets": {"sprites": {"s": {"radius": -4}}}, "objects": []})",
       "s.json: assets/sprites/s: ", "radius: must be a number of pixels >= 0"},
      {"missing texture file", R"({"assets": {"sprites": {"s": {"texture": "no/such.png"}}}, "objects": []})",
       "s.json: assets/sprites/s: ", "texture: no file no/such.png"},
      {"texture key on a material", R"({"assets": {"materials": {"m": {"texture": "x.png"}}}, "objects": []})",
       "s.json: assets/materials/m: ", "unknown key \"texture\""},
      {"more particles than are drawn", R"({"objects": [{"name": "A", "components": [
          {"type": "Particles", "count": 513}]}]})",
       "s.json: A: Particles.count: ", "must be at most 512, is 513"},
      {"fault below a template's root", R"({"objects": [], "templates": [{"name": "Coin",
          "children": [{"name": "Shine", "layer": 99}]}]})",
       "s.json: @Coin/Shine: layer: ", "0 to 31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<std::string> errors = loadErrors("s.json", c.text);
    // Exactly one message is required, so a fault that sets off a second complaint fails here. The
    // assertion also guards errors[0] below; when it fails it ends the whole test, and the
    // remaining cases do not run.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    // Start and content are matched separately, which leaves room for a suggestion or a line
    // number at the end of the message.
    EXPECT_THAT(errors[0], StartsWith(c.prefix));
    EXPECT_THAT(errors[0], HasSubstr(c.what));
  }
}

TEST(SceneLoader, ReportsEveryFaultOfAFileInOneError) {
  std::string file = fixturePath("loader/faults.json");
  Engine engine(EngineOptions{});
  try {
    SceneLoader::loadFile(engine, file, 0);
    // FAIL returns from the test at once, so a file that loads without an error cannot pass by
    // skipping the catch block.
    FAIL() << "the file loaded";
  } catch (const LoadError& e) {
    using ::testing::AllOf;
    // Builds one matcher per expected message. The messages begin with the path passed to
    // loadFile, so the full fixture path goes before each prefix.
    auto line = [&](const std::string& prefix, const std::string& what) {
      return AllOf(StartsWith(file + ": " + prefix), HasSubstr(what));
    };
    // All twelve messages must be there and no others, in whatever order the loader finds them. A
    // new fault in the fixture therefore needs a new line here.
    EXPECT_THAT(e.messages(),
                ::testing::UnorderedElementsAre(
                    line("Canvas: layer: ", "0 to 31"),
                    line("Canvas/Panel: ", "Sprocket: unknown class"),
                    line("Canvas/Panel: ", "same parent"),
                    line("Canvas/Label: ScreenText.text: ", "wrong type"),
                    line("Probe: SceneLoaderProbe.sped: ", "unknown field"),
                    line("Probe: SceneLoaderProbe.target: ", "unresolved path 'Canvas/Nowhere'"),
                    line("Probe: SceneLoaderProbe.label: ", "unresolved path 'Canvas/Label#ScreenRect'"),
                    line("Probe: SceneLoaderProbe.points: ", "list too short"),
                    line("Probe: SceneLoaderProbe.done: ", "unknown operation 'Nope'"),
                    line("Probe: SceneLoaderNeedy.target: ", "missing required field"),
                    line("@Coin: SceneLoaderProbe.icon: ", "unknown sprite 'ghost'"),
                    line("@Coin/Shine: SceneLoaderProbe.target: ", "unresolved path 'Coin/Nowhere'")));
    // The error's own text carries every line too, for callers that print what().
    std::string all = e.what();
    // Newlines stand only between messages: twelve messages give eleven. A trailing newline, or
    // one inside a message, would break the count. The cast comes before the subtraction so that
    // both sides are signed.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), static_cast<long>(e.messages().size()) - 1);
  }
}

TEST(SceneLoader, ResolvesObjectComponentTemplateSpriteAndOperationReferences) {
  SceneLoaderProbe::created = 0;
  SceneHarness h({readTextFile(fixturePath("loader/valid.json"))});
  auto& p = h.component<SceneLoaderProbe>("Probe");
  SceneObject& label = h.object("Canvas/Label");

  EXPECT_EQ(p.speed, 2.5f);
  EXPECT_TRUE(p.on);
  EXPECT_EQ(p.count, 7);
  // Compares addresses, so the reference must lead to this very object and not to an equal or
  // copied one.
  EXPECT_EQ(p.target.tryGet(), &label);
  EXPECT_EQ(p.label->text(), "first");
  EXPECT_EQ(p.second->text(), "second");
  // Without "#Type" the field's class picks the object's first component of that class,
  // passing over the ScreenRect in front of it.
  EXPECT_EQ(p.firstText.tryGet(), p.label.tryGet());
  ASSERT_EQ(p.points.size(), 2u);
  EXPECT_EQ(p.points[0].tryGet(), &h.object("Canvas"));
  EXPECT_EQ(p.points[1].tryGet(), &label);
  EXPECT_EQ(p.icon.name(), "heart");
  EXPECT_EQ(p.coin.name(), "Coin");
  // The count rises on p itself, which shows that the operation was bound to this component and
  // not to another of the same class.
  p.done.call();
  EXPECT_EQ(p.pings, 1);

  SceneObject& probe = h.object("Probe");
  EXPECT_EQ(probe.tag(), "Player");
  EXPECT_EQ(probe.layer(), 31);
  EXPECT_EQ(probe.localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(h.scene().name(), "loader-valid");

  // A path inside a template names the copy, not the scene.
  int before = SceneLoaderProbe::created;
  // The counter was read just before this line, so the probes created while the scene loaded are
  // left out of the comparison below.
  SceneObject& coin = h.scene().instantiate(p.coin, Vec3(0.0f), Quat(1, 0, 0, 0));
  auto* copyProbe = coin.getComponent<SceneLoaderProbe>();
  ASSERT_NE(copyProbe, nullptr);
  // The same target path has to lead to the child of this new copy, so each copy refers to its own
  // parts.
  EXPECT_EQ(copyProbe->target.tryGet(), coin.child("Shine"));
  EXPECT_EQ(SceneLoaderProbe::created, before + 1);
}

// A template may name scene objects; when one is gone by the time of the copy, the copy
// fails with the reason and leaves nothing behind, at the root or under a parent.
TEST(SceneLoader, ACopyWhoseReferenceIsGoneFailsAndLeavesNothing) {
  SceneHarness h({R"({"objects": [{"name": "A"}, {"name": "Holder", "components": [
      {"type": "SceneLoaderProbe", "coin": "@Coin"}]}],
    "templates": [{"name": "Coin", "components": [{"type": "SceneLoaderProbe", "target": "A"}]}]})"});
  // The reference was good when the file loaded, since otherwise the load itself would have
  // failed. The frame that follows lets the destruction take effect before a copy is tried.
  h.scene().destroy(h.object("A"));
  h.frames(1);
  const TemplateRef& coin = h.component<SceneLoaderProbe>("Holder").coin;
  // The cast is needed because the elements of a braced list must agree on one type, and a bare
  // nullptr does not have the type SceneObject*.
  for (SceneObject* parent : {static_cast<SceneObject*>(nullptr), &h.object("Holder")}) {
    SCOPED_TRACE(parent ? "under a parent" : "at the root");
    // Read again on each pass, so that the second pass does not depend on what happened in the
    // first.
    int before = SceneLoaderProbe::created;
    EXPECT_THROW(h.scene().instantiate(coin, Vec3(0.0f), Quat(1, 0, 0, 0), parent), SceneDataError);
    h.frames(1);
    // Both places are searched on both passes, so a copy that ended up under the wrong parent
    // would be noticed too.
    EXPECT_EQ(h.scene().find("Coin"), nullptr);
    EXPECT_EQ(h.scene().find("Holder/Coin"), nullptr);
    EXPECT_EQ(SceneLoaderProbe::created, before);  // no creation hook ran for it
  }
}

TEST(SceneLoader, AnOverlayPositionMayLeaveOutItsZ) {
  test::SceneHarness h({R"({"objects": [{"name": "A", "components": [
      {"type": "ScreenRect", "position": [540, 700], "size": [400, 120]}]}]})"});
  // The two numbers [540, 700] become (540, 700, 0). Two is the fewest accepted: a position of one
  // number is a fault in the table above.
  EXPECT_EQ(h.component<ScreenRect>("A").position, Vec3(540.0f, 700.0f, 0.0f));
}

TEST(SceneLoader, LabelsReferencesWithTheirFieldNameForRunTimeErrors) {
  SceneHarness h({readTextFile(fixturePath("loader/valid.json"))});
  auto& p = h.component<SceneLoaderProbe>("Probe");
  try {
    // Following an empty reference throws before name() is reached, and the message must carry the
    // field's name so that the scene's author can find it.
    p.unset->name();
    FAIL() << "an unset reference was followed";
  } catch (const MissingReference& e) {
    EXPECT_THAT(e.what(), HasSubstr("'unset'"));
  }
  SceneObject& label = h.object("Canvas/Label");
  // Removes the first ScreenText, the one p.label refers to, while the object itself stays. The
  // reference must notice the loss of its component and not just that of its object.
  label.removeComponentNow(*label.component("ScreenText"));
  try {
    p.label->text();
    FAIL() << "a removed component was reached";
  } catch (const MissingReference& e) {
    EXPECT_THAT(e.what(), HasSubstr("'label'"));
  }
  // Only the reference to the removed component is dead; the one to the other text must still
  // work.
  EXPECT_TRUE(p.second.alive());
}

// The fields and operations a class takes from its base's description work as its own: the
// loader reads and checks them under the class's name, the dump lists them, operations are
// called by name (a sequence among them), template copies copy them and run-time errors
// name them.
TEST(SceneLoader, ABasesDescriptionServesItsDerivedClass) {
  // ElementsAre fixes the order as well as the content: faults come in the order of the
  // description, inherited fields included. The whole number 1 is accepted for the float field
  // speed and adds no message.
  EXPECT_THAT(loadErrors("s.json", withProbe(R"({"type": "SceneLoaderDerived", "count": -1, "speed": 1})")),
              ::testing::ElementsAre("s.json: P: SceneLoaderDerived.target: missing required field (object) (line 3)",
                                     "s.json: P: SceneLoaderDerived.count: must be at least 0, is -1 (line 3)"));
  // Contains is used because the misspelt key leaves the required target missing, which is
  // reported as a second fault beside this one.
  EXPECT_THAT(loadErrors("s.json", withProbe(R"({"type": "SceneLoaderDerived", "tagret": "A"})")),
              ::testing::Contains(HasSubstr("SceneLoaderDerived.tagret: unknown field; did you mean 'target'?")));

  // The template's target is a path that starts at the template's own root, "Coin/Shine", while
  // P's target names an object of the scene. Both go through the field inherited from the base.
  SceneHarness h({R"({"objects": [{"name": "A"}, {"name": "P", "components": [
      {"type": "SceneLoaderDerived", "target": "A", "count": 3, "speed": 2, "enabled": true}]},
      {"name": "Holder", "components": [{"type": "SceneLoaderProbe", "coin": "@Coin"}]}],
    "templates": [{"name": "Coin", "children": [{"name": "Shine"}], "components": [
      {"type": "SceneLoaderDerived", "target": "Coin/Shine", "count": 5}]}]})"});
  auto& p = h.component<SceneLoaderDerived>("P");
  EXPECT_EQ(p.target.tryGet(), &h.object("A"));
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.speed, 2.0f);
  // The dump writes the reference back as a path and the fields under the derived class's name,
  // the inherited ones first. A change in the order of the descriptions changes this text.
  EXPECT_THAT(dumpScene(h.engine()),
              HasSubstr(R"("type":"SceneLoaderDerived","enabled":true,"target":"A","count":3,"speed":2.0)"));

  h.call("P#SceneLoaderDerived.Ping");
  // Only starts the sequence; the hiding comes after its wait of 0.5 seconds, so the run of one
  // second below leaves ample time for it.
  h.call("P#SceneLoaderDerived.Hide");
  h.runFor(1.0);
  EXPECT_EQ(p.pings, 1);
  auto hidden = h.whenActive("A", false);
  // whenActive gives no value when A was never hidden, so this has to hold before the value is
  // read.
  ASSERT_TRUE(hidden.has_value());
  // The sequence can go on only when a frame runs, so the time may be off by up to one frame; the
  // small extra term absorbs rounding.
  EXPECT_NEAR(*hidden, 0.5, h.dt() + 1e-6);

  SceneObject& coin = h.scene().instantiate(h.component<SceneLoaderProbe>("Holder").coin, Vec3(0.0f), Quat(1, 0, 0, 0));
  auto* copy = coin.getComponent<SceneLoaderDerived>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 5);
  // The inherited reference was resolved again for the copy and leads to the copy's own child.
  EXPECT_EQ(copy->target.tryGet(), coin.child("Shine"));

  // Hide only made A inactive, so the object still exists here and has to be destroyed before
  // p.target can fail.
  h.scene().destroy(h.object("A"));
  h.frames(1);
  try {
    p.target->name();
    FAIL() << "a destroyed target was reached";
  } catch (const MissingReference& e) {
    EXPECT_THAT(e.what(), HasSubstr("'target'"));
  }
}

TEST(SceneLoader, AFaultyFileIsNotBuiltAndTheCurrentSceneStays) {
  const std::string good = R"({"scene": "good", "objects": [{"name": "Keep"}]})";
  // Fresh has no fault and stands before Broken. A loader that built objects while still checking
  // the file would create its probe and raise the counter.
  const std::string bad = R"({"scene": "bad", "objects": [
      {"name": "Fresh", "components": [{"type": "SceneLoaderProbe"}]},
      {"name": "Broken", "components": [{"type": "SceneLoaderProbe", "speed": "fast"}]}]})";

  HarnessOptions noBoot;
  // With boot off the harness loads no scene by itself, so the explicit boot(1) below is the first
  // load and its exception reaches the test.
  noBoot.boot = false;
  SceneHarness direct({good, bad}, std::move(noBoot));
  // Earlier tests have raised the shared counter, so it is cleared before the checks for zero,
  // here and at the end of this test.
  SceneLoaderProbe::created = 0;
  EXPECT_THROW(direct.boot(1), LoadError);
  EXPECT_EQ(SceneLoaderProbe::created, 0);
  EXPECT_TRUE(direct.loads().empty());

  SceneHarness h({good, bad});
  h.frames(1);
  // A scene change asked for during play does not throw to the caller as boot does. The fault
  // shows up in the error log, and the frames that follow give the change time to be tried.
  h.engine().scenes().loadScene(1);
  h.frames(2);
  EXPECT_EQ(h.scene().name(), "good");
  EXPECT_NE(h.scene().find("Keep"), nullptr);
  // Only the first load counts as done; the failed attempt at scene 1 leaves no entry.
  EXPECT_EQ(h.loads(), std::vector<int>{0});
  // The good scene has no probe, so the zero set above still holds unless something of the faulty
  // file was created.
  EXPECT_EQ(SceneLoaderProbe::created, 0);
  std::vector<std::string> errors = h.logLines("error");
  // One fault gives one log line, although more than one frame ran after the request, so the
  // failed load is not tried again each frame.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], HasSubstr("SceneLoaderProbe.speed"));
}
