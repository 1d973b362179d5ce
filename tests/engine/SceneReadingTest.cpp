// A scene file is read in one pass into a JsonTape and built from it; only a file the tape
// does not take, or one with errors, is read again into the DOM. Both readings must build the
// same scene and give the same messages.
#include <gtest/gtest.h>

#include <rapidjson/prettywriter.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/data/Json.h"
#include "engine/data/JsonTape.h"
#include "engine/data/Reflect.h"
#include "engine/data/SceneLoader.h"
#include "engine/overlay/Overlay.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/trace/Dump.h"

using namespace ts;

namespace {

// Fields that name what may be built before or after their component; its check fails
// unless every one is already resolved, as a check that reads references would. `second`
// names a second text (the dump writes both as "Path#ScreenText").
class ReadingProbe : public Component {
 public:
  Ref<SceneObject> object;
  Ref<ScreenText> text;
  Ref<ScreenText> second;
  std::vector<Ref<SceneObject>> objects;
  BoundOperation call;
  Sprite icon;
  TemplateRef spawn;

  void Poke() {}
  void checkResolved(LoadContext& ctx) {
    if (!object || !text || !second || !call.target) ctx.fieldError("object", "checked before its references");
    else if (text == second) ctx.fieldError("second", "the first text, not the second");
  }
  static void describe(ClassBinder<ReadingProbe>& d) {
    d.field("object", &ReadingProbe::object).optional()
        .field("text", &ReadingProbe::text).optional()
        .field("second", &ReadingProbe::second).optional()
        .field("objects", &ReadingProbe::objects).optional()
        .field("call", &ReadingProbe::call).optional()
        .field("icon", &ReadingProbe::icon).optional()
        .field("spawn", &ReadingProbe::spawn).optional()
        .op("Poke", &ReadingProbe::Poke)
        .check(&ReadingProbe::checkResolved);
  }
};
TAPSTORY_CLASS(ReadingProbe)

// The built scene, or the messages of the file.
std::string outcome(const std::string& file, const std::string& text, SceneLoader::Reading reading) {
  Engine engine{EngineOptions{}};
  try {
    auto scene = SceneLoader::load(engine, file, text, 1, reading);
    return scene ? dumpBuiltScene(*scene) : "(not taken)";
  } catch (const LoadError& e) {
    std::string messages = "errors:";
    for (const auto& m : e.messages()) messages += "\n" + m;
    return messages;
  }
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(TAPSTORY_SOURCE_DIR) + "/" + folder))
    if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(SceneReading, EveryFileOfTheGameBuildsTheSameSceneInOnePassAsFromTheDom) {
  const auto scenes = filesIn("assets/scenes");
  ASSERT_GT(scenes.size(), 10u);
  for (const auto& path : scenes) {
    SCOPED_TRACE(path);
    const std::string text = readTextFile(path);
    const std::string onePass = outcome(path, text, SceneLoader::Reading::kTapeOnly);
    ASSERT_NE(onePass, "(not taken)");
    EXPECT_EQ(onePass, outcome(path, text, SceneLoader::Reading::kDomOnly));
  }
}

TEST(SceneReading, TestAndFuzzFilesGiveTheSameSceneOrTheSameMessagesEitherWay) {
  auto files = filesIn("tests/fixtures");
  const auto seeds = filesIn("fuzz/seeds");
  files.insert(files.end(), seeds.begin(), seeds.end());
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    const std::string text = readTextFile(path);
    EXPECT_EQ(outcome(path, text, SceneLoader::Reading::kAny), outcome(path, text, SceneLoader::Reading::kDomOnly));
  }
}

TEST(SceneReading, AFileWithAnyFaultIsReadAgainForTodaysMessages) {
  struct Case {
    const char* kind;
    std::string text;
    std::string messages;
  };
  const std::vector<Case> cases = {
      {"syntax", "{\"objects\": [\n  {\"name\": \"A\",}]}", "errors:\ns.json: line 2, column 16: Missing a name for object member."},
      {"not UTF-8", "{\"objects\": [{\"name\": \"A\xff\"}]}", "errors:\ns.json: line 1, column 25: Invalid encoding in string."},
      {"key given twice", "{\"objects\": [{\"name\": \"A\", \"name\": \"B\"}]}",
       "errors:\ns.json: line 1, column 34: the key \"name\" is given twice in one object"},
      {"number too large", "{\"objects\": [{\"name\": \"A\", \"position\": [1e400, 0, 0]}]}",
       "errors:\ns.json: line 1, column 41: Number too big to be stored in double."},
      {"field fault, with its line and a suggestion",
       "{\"objects\": [\n  {\"name\": \"A\", \"components\": [\n    {\"type\": \"ScreenRect\", \"sise\": [1, 2]}]}]}",
       "errors:\ns.json: A: ScreenRect.sise: unknown field; did you mean 'size'? (line 3)"},
      {"escaped name, unknown class",
       "{\"objects\": [{\"name\": \"\\u00c9t\\u00e9\", \"components\": [{\"type\": \"ScreenTxt\"}]}]}",
       "errors:\ns.json: \xc3\x89t\xc3\xa9: ScreenTxt: unknown class; did you mean 'ScreenText'? (line 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(outcome("s.json", c.text, SceneLoader::Reading::kTapeOnly), "(not taken)");
    EXPECT_EQ(outcome("s.json", c.text, SceneLoader::Reading::kAny), c.messages);
  }
}

// The tape's build reads each component's fields as it is made; a reference to what is not
// built yet (a later sibling, a child, a component further on) is read once it is.
TEST(SceneReading, ReferencesInEveryDirectionBuildTheSameSceneFromTheTape) {
  auto probe = [](const std::string& fields) {
    return R"({"type": "ReadingProbe", "object": "Root", "text": "Root/A", "second": "Root/A#ScreenText:1", )" + fields + "}";
  };
  const std::string text = R"({"type": "ScreenText", "text": "t"})";
  struct Case {
    const char* kind;
    std::string scene;
  };
  const std::vector<Case> cases = {
      {"ancestors, self and earlier relatives",
       R"({"scene": "s", "objects": [{"name": "Root", "components": [)" + text + R"(], "children": [
           {"name": "A", "components": [)" + text + ", " + text + R"(]},
           {"name": "B", "children": [{"name": "C", "components": [)" +
           probe(R"("objects": ["Root/B/C", "Root/B", "Root/A"], "call": "Root/B/C#ReadingProbe.Poke")") + "]}]}]}]}"},
      {"later siblings, children, later roots and components further on",
       R"({"scene": "s", "objects": [{"name": "Root", "components": [)" +
           probe(R"("objects": ["Root/B/C", "Later", "Root/A"], "call": "Root#ReadingProbe.Poke")") + ", " + text + R"(], "children": [
           {"name": "A", "components": [)" + text + ", " + text + R"(]},
           {"name": "B", "components": [{"type": "ReadingProbe", "object": "Root/B/C", "text": "Root/B",
              "second": "Root/B#ScreenText:1", "call": "Later#ReadingProbe.Poke"}, )" + text + ", " + text +
           R"(], "children": [{"name": "C"}]}]},
           {"name": "Later", "components": [)" + probe(R"("objects": ["Root"], "call": "Root/B#ReadingProbe.Poke")") + "]}]}"},
      {"assets and templates after the objects",
       R"({"scene": "s", "objects": [{"name": "Root", "components": [)" + text + ", " +
           probe(R"("icon": "dot", "spawn": "@Coin", "call": "Root#ReadingProbe.Poke")") + R"(], "children": [{"name": "A", "components": [)" + text +
           ", " + text + R"(]}]}],
           "assets": {"sprites": {"dot": {"color": [1, 0, 0, 1]}}},
           "templates": [{"name": "Coin", "components": [)" + text + R"(, {"type": "ReadingProbe",
              "object": "Coin", "text": "Coin", "second": "Root/A#ScreenText:1", "call": "Coin#ReadingProbe.Poke"}]}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string tape = outcome("s.json", c.scene, SceneLoader::Reading::kTapeOnly);
    ASSERT_NE(tape, "(not taken)") << outcome("s.json", c.scene, SceneLoader::Reading::kDomOnly);
    EXPECT_EQ(tape, outcome("s.json", c.scene, SceneLoader::Reading::kDomOnly));
  }

  // What never resolves is not taken, and the DOM names it, its nearest name beside it.
  const std::string wrong = R"({"objects": [{"name": "Root", "components": [)" + text + ", " + text + ", " +
                            probe(R"("objects": ["Root/A"], "call": "Root#ReadingProbe.Poke")") + R"(], "children": [{"name": "Ab"}]}]})";
  EXPECT_EQ(outcome("s.json", wrong, SceneLoader::Reading::kTapeOnly), "(not taken)");
  EXPECT_EQ(outcome("s.json", wrong, SceneLoader::Reading::kAny),
            "errors:\ns.json: Root: ReadingProbe.text: unresolved path 'Root/A'; did you mean 'Root/Ab'? (line 1)\n"
            "s.json: Root: ReadingProbe.second: unresolved path 'Root/A'; did you mean 'Root/Ab'? (line 1)\n"
            "s.json: Root: ReadingProbe.objects: entry 0: unresolved path 'Root/A'; did you mean 'Root/Ab'? (line 1)\n"
            "s.json: Root: ReadingProbe.object: checked before its references (line 1)");
}

// The tape takes no text that parseJson refuses, and gives each value it takes as the DOM has it.
TEST(JsonTape, TakesWhatTheDomTakesWithTheSameValues) {
  const std::vector<std::string> good = {
      "{}",
      "[]",
      " [1, -1, 0, -0, 2147483647, 2147483648, 4294967295, 4294967296, -2147483648, -2147483649]",
      "[9223372036854775807, 9223372036854775808, 18446744073709551615, 18446744073709551616, -9223372036854775809]",
      "[0.5, -0.25, 0.36, 1.0, 3.14159265358979, 1e-7, 2.5E+3, 1e308, 1e-400, 123456789012345678901234567890]",
      "{\"a\": \"x\\\"y\\\\z\\/\\b\\f\\n\\r\\t\", \"\\u00e9\": \"\\ud83d\\ude00\", \"u\": \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"}",
      "{\"a\": {\"b\": [true, false, null, {\"c\": []}]}, \"d\": \"\"}",
      "{\"k\": 1, \"k2\": 2, \"k3\": 3, \"k4\": 4, \"k5\": 5, \"k6\": 6, \"k7\": 7, \"k8\": 8, \"k9\": 9, \"k10\": 10,"
      " \"k11\": 11, \"k12\": 12, \"k13\": 13, \"k14\": 14, \"k15\": 15, \"k16\": 16, \"k17\": 17}",
  };
  for (const auto& text : good) {
    SCOPED_TRACE(text);
    JsonDocument doc;
    parseJson(doc, text, "t.json");
    JsonTape tape;
    ASSERT_TRUE(tape.read(text));
    JsonDocument copy;
    tape.root().copyTo(copy, copy.GetAllocator());
    rapidjson::StringBuffer a, b;
    JsonWriter wa(a), wb(b);
    doc.Accept(wa);
    copy.Accept(wb);
    EXPECT_EQ(std::string(b.GetString()), std::string(a.GetString()));
    EXPECT_TRUE(copy == doc);
  }
  const std::vector<std::string> bad = {
      "",
      "{",
      "{\"a\": 1,}",
      "[1,]",
      "[01]",
      "[1.]",
      "[.5]",
      "[1e]",
      "[-]",
      "[1e400]",
      "[tru]",
      "{\"a\": 1} x",
      "{\"a\": 1, \"a\": 2}",
      "{\"k1\": 1, \"k2\": 2, \"k3\": 3, \"k4\": 4, \"k5\": 5, \"k6\": 6, \"k7\": 7, \"k8\": 8, \"k9\": 9,"
      " \"k10\": 10, \"k11\": 11, \"k12\": 12, \"k13\": 13, \"k14\": 14, \"k15\": 15, \"k16\": 16, \"k1\": 17}",
      "[\"\xff\"]",
      "[\"\xc0\xaf\"]",
      "[\"\xed\xa0\x80\"]",
      "[\"a\x01\"]",
      "[\"\\x\"]",
      "[\"\\ud800\"]",
      "{\"a\" 1}",
      std::string(300, '[') + std::string(300, ']'),
  };
  for (const auto& text : bad) {
    SCOPED_TRACE(text);
    JsonDocument doc;
    EXPECT_THROW(parseJson(doc, text, "t.json"), LoadError);
    JsonTape tape;
    EXPECT_FALSE(tape.read(text));
  }
}
