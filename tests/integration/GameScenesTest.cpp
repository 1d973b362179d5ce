// The real scenes of the build: each loads cleanly, and each required reference of the
// game's scripts, when taken out, is reported with file, object path and field.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "engine/core/Errors.h"
#include "engine/data/Json.h"
#include "engine/data/Reflect.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/puzzles/ObjectClic.h"
#include "game/puzzles/ObjectClickHandler.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

std::vector<std::string> buildScenes() {
  return SceneManager::readBuildFile(sourcePath("assets/build.json"));
}

std::string toText(const JsonValue& v) {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  v.Accept(w);
  return b.GetString();
}

// The pointer leads into the document that was walked, so a Found is good only while that document
// lives and its arrays stay as they are.
struct Found {
  std::string path;
  JsonValue* component;
};

// Walks depth first and lists an object's components before those of its children, so a document
// and its copy give the same order. Names are joined by slashes: "Label" under "Canvas" becomes
// "Canvas/Label".
void findComponents(JsonValue& objects, const std::string& parent, std::vector<Found>& out) {
  for (auto& o : objects.GetArray()) {
    std::string path = parent.empty() ? o["name"].GetString() : parent + "/" + o["name"].GetString();
    if (o.HasMember("components"))
      for (auto& c : o["components"].GetArray()) out.push_back({path, &c});
    if (o.HasMember("children")) findComponents(o["children"], path, out);
  }
}

}  // namespace

TEST(GameScenes, EverySceneOfTheBuildLoadsWithoutErrors) {
  EngineOptions options;
  options.build = buildScenes();
  Engine engine(std::move(options));
  EXPECT_NO_THROW(engine.scenes().validateAll());
  // The list is read again because options, with its build, was moved into the engine.
  EXPECT_EQ(engine.scenes().sceneCount(), static_cast<int>(buildScenes().size()));
}

TEST(GameScenes, EachRequiredFieldOfTheGameScriptsIsReportedWhenTakenOut) {
  const std::set<std::string> gameClasses = {"L1", "l2", "l3", "l4", "l5", "l6", "l7",
                                             "MobileHandler", "BoyfriendHandler", "ButtonHandler",
                                             "ChatHandler", "AppTrackingTransparencyManager",
                                             "MakeOver", "Baby", "ObjectSpawner", "Blade",
                                             "ObjectMover", "ObjectClickHandler", "ListManager",
                                             "ObjectClic", "MiniGameLevel", "SlotsFilled", "Sliceable",
                                             "GameManager", "CameraManager", "CameraCollision", "GoToNanny",
                                             "carParking", "enterhouse", "endsceen", "JumpToTarget",
                                             "Playermove", "PlayerCollider", "Waypoint_Mover", "VisionCone",
                                             "ChaseLevel"};
  // No build list is needed here: the scene's changed text is handed straight to the loader, and
  // the file name serves for the expected message.
  Engine engine(EngineOptions{});
  // Without this count the test would pass even if the walk found no script at all.
  int checked = 0;
  for (const std::string& file : buildScenes()) {
    std::string text = readTextFile(file);
    JsonDocument doc;
    doc.Parse(text.c_str());
    std::vector<Found> found;
    findComponents(doc["objects"], "", found);
    std::set<std::string> seen;  // one of each class per file covers its fields (33 keys do not)
    for (const Found& f : found) {
      std::string type = (*f.component)["type"].GetString();
      // The class test comes first, so only game classes enter the set; insert then gives false
      // for a class already met in this file.
      if (!gameClasses.count(type) || !seen.insert(type).second) continue;
      const ClassInfo* info = ClassRegistry::instance().find(type);
      ASSERT_NE(info, nullptr);
      for (const auto& field : info->fields) {
        // A field the scene does not set is passed over, since taking it out would change nothing.
        if (!field->required || !f.component->HasMember(field->name.c_str())) continue;
        JsonDocument copy;
        // Each field gets a fresh deep copy, so exactly one is missing at a time and the pointers
        // in found, which lead into doc, stay valid.
        copy.CopyFrom(doc, copy.GetAllocator());
        std::vector<Found> inCopy;
        findComponents(copy["objects"], "", inCopy);
        // f.component belongs to doc, so its twin is looked up in the copy. f is the first of its
        // class in the file and the order is the same, so the first match is that very component
        // and the search cannot come up empty.
        auto it = std::find_if(inCopy.begin(), inCopy.end(), [&](const Found& c) {
          return c.path == f.path && std::string((*c.component)["type"].GetString()) == type;
        });
        it->component->RemoveMember(field->name.c_str());
        std::string expected = file + ": " + f.path + ": " + type + "." + field->name + ": missing required field";
        try {
          SceneLoader::load(engine, file, toText(copy), 1);
          ADD_FAILURE() << "no error without " << expected;
        } catch (const LoadError& e) {
          // One missing field must give one message, with no further errors following from it.
          ASSERT_EQ(e.messages().size(), 1u) << e.what();
          // Searching backwards from position 0 can match only at the start, so the message may
          // carry more text after the expected part.
          EXPECT_EQ(e.messages()[0].rfind(expected, 0), 0u) << e.messages()[0];
        }
        ++checked;
      }
    }
  }
  // Seven controllers and seven phones at least: the walk really found the scripts.
  EXPECT_GT(checked, 7 * 27);
}

// A player dropped into one of the games is told what to do: from its first second each
// shows a line of instructions, a text of a few words beside the level badge and the score.
TEST(GameScenes, EachGameSaysWhatToDoFromItsStart) {
  const std::vector<std::string> files = buildScenes();
  for (const std::string name : {"chase", "collect", "sort", "spawner", "makeover"}) {
    SCOPED_TRACE(name);
    const auto file = std::find_if(files.begin(), files.end(), [&](const std::string& f) {
      // The slash and ".json" make the 6: for "sort" the last 10 characters must be "/sort.json",
      // so a name merely ending in "sort" does not match. The length test comes first to keep the
      // subtraction from wrapping below zero.
      return f.size() > name.size() + 6 && f.compare(f.size() - name.size() - 6, std::string::npos, "/" + name + ".json") == 0;
    });
    ASSERT_NE(file, files.end());
    TempDir dir;
    // A scene's index is its position in the build list, so the distance from the beginning
    // selects it.
    RunResult r = runTapstory("--headless --store :memory: --scene " + std::to_string(file - files.begin()) +
                                  " --until 1 --dump '" + (dir / "dump.json") + "'",
                              sourcePath(""));
    ASSERT_EQ(r.code, 0) << r.err;
    JsonDocument dump;
    parseJson(dump, readTextFile(dir / "dump.json"), "dump");
    std::vector<std::string> lines;
    for (const auto& o : dump["objects"].GetArray()) {
      if (!o["activeInHierarchy"].GetBool() || !o.HasMember("components")) continue;
      for (const auto& c : o["components"].GetArray()) {
        if (std::string(c["type"].GetString()) != "ScreenText" || !c["enabled"].GetBool()) continue;
        const std::string text = c["text"].GetString();
        // Two spaces mean at least three words: "TAP THE TOYS" would count, "SCORE 10" would not,
        // and "LEVEL 1 OF 3" is dropped for its prefix.
        if (std::count(text.begin(), text.end(), ' ') >= 2 && text.rfind("LEVEL ", 0) != 0) lines.push_back(text);
      }
    }
    EXPECT_FALSE(lines.empty()) << "no instructions on the screen";
  }
}

// A toy the player sees can be tapped where it is seen: the tap's ray from the view camera
// through the toy's middle or its top meets that toy first, not a collider drawn nowhere.
TEST(GameScenes, EveryTappableToyIsHitByATapWhereItShows) {
  const std::vector<std::string> files = buildScenes();
  for (const std::string name : {"collect", "sort"}) {
    SCOPED_TRACE(name);
    const auto file = std::find_if(files.begin(), files.end(), [&](const std::string& f) {
      return f.size() > name.size() + 6 && f.compare(f.size() - name.size() - 6, std::string::npos, "/" + name + ".json") == 0;
    });
    ASSERT_NE(file, files.end());
    HarnessOptions options;
    // The harness boots straight into the scene under test, by its index in the build list.
    options.bootScene = static_cast<int>(file - files.begin());
    auto h = SceneHarness::gameBuild(std::move(options));
    h->runFor(3.5);  // past the opening, the heap settled
    const Camera* camera = Camera::view(h->engine());
    ASSERT_NE(camera, nullptr);
    int toys = 0;
    std::vector<std::string> hidden;
    // A std::function, because the lambda has to call itself for the children. An inactive object
    // ends its branch, as nothing below it can be active either.
    std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
      if (!o.activeInHierarchy()) return;
      if (o.getComponent<ObjectClickHandler>() || o.getComponent<ObjectClic>()) {
        ++toys;
        bool hit = false;
        // One hit of the two is enough, so a toy whose middle is covered still passes if its top
        // can be tapped. The offset grows with the scale: at a height scale of 2 the second point
        // lies 0.9 above the position.
        for (float up : {0.0f, 0.45f}) {
          const Vec3 at = o.position() + Vec3(0, up * o.lossyScale().y, 0);
          // The point goes to the screen and back into a ray, the way a real tap would arrive;
          // Vec2 drops the depth.
          const Camera::Ray ray = camera->screenPointToRay(Vec2(camera->worldToScreenPoint(at)));
          RaycastHit first;
          // With every layer included, an unseen collider in front of the toy is met first and
          // makes this a miss.
          if (h->scene().physics().raycast(ray.origin, ray.direction, camera->farClip, kAllLayers, first) &&
              first.object == &o)
            hit = true;
        }
        // Paths are gathered and reported after the walk, so one run names every toy that fails.
        if (!hit) hidden.push_back(o.path());
      }
      for (const auto& c : o.children()) visit(*c);
    };
    for (const auto& root : h->scene().roots())
      if (root) visit(*root);
    // At least ten toys must be found, or an empty walk would pass.
    EXPECT_GT(toys, 9);
    for (const std::string& p : hidden) ADD_FAILURE() << p << " cannot be tapped where it shows";
  }
}
