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
    EXPECT_EQ(onePass, outcome(path, text, SceneLoader::Reading::kTapeOnWorker));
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
    EXPECT_EQ(outcome(path, text, SceneLoader::Reading::kTapeOnWorker),
              outcome(path, text, SceneLoader::Reading::kTapeOnly));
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
    // The dump names the second text as a reference to it is written, not as the first.
    EXPECT_NE(tape.find("\"second\":\"Root/A#ScreenText:1\""), std::string::npos) << tape;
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
    ASSERT_TRUE(tape.readAll(text));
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
    EXPECT_FALSE(tape.readAll(text));
  }
}

namespace {

// A scene of nested groups, indented as the game's files are: many slices of text. `fault`
// goes in place of the last object's sprite list, `tail` after the file.
std::string bigScene(size_t groups, const std::string& fault = "", const std::string& tail = "") {
  std::string s = "{\n  \"scene\": \"big\",\n  \"objects\": [";
  for (size_t g = 0; g < groups; ++g) {
    s += (g ? ",\n" : "\n") + std::string("    {\n      \"name\": \"G") + std::to_string(g) +
         "\",\n      \"children\": [";
    for (size_t i = 0; i < 10; ++i) {
      const bool last = g + 1 == groups && i == 9;
      s += (i ? "," : "") + std::string("\n        {\"name\": \"O\\u00e9") + std::to_string(i) +
           "\", \"position\": [" + std::to_string(i) + ".5, -2, 0], \"components\": [\n" +
           "          {\"type\": \"ScreenRect\", \"size\": [" + (last && !fault.empty() ? fault : "10, 20") + "]}]}";
    }
    s += "\n      ]\n    }";
  }
  return s + "\n  ]\n}\n" + tail;
}

// Writes `v` walking it out of order: each container's entries from the last to the first,
// its size only after them (or first), every member found again by its key.
void walkBackwards(const TapeValue& v, bool sizeFirst, std::string& out) {
  switch (v.GetType()) {
    case rapidjson::kObjectType: {
      if (sizeFirst) out += "#" + std::to_string(v.MemberCount());
      std::vector<TapeMemberIterator> members;
      for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) members.push_back(m);
      for (auto m = members.rbegin(); m != members.rend(); ++m) {
        const std::string_view key((*m)->name.GetString(), (*m)->name.GetStringLength());
        auto found = v.FindMember(key);
        EXPECT_TRUE(found == *m && found != v.MemberEnd()) << key;
        out += "{" + std::string(key) + ":";
        walkBackwards((*m)->value, sizeFirst, out);
      }
      out += "#" + std::to_string(v.MemberCount());
      return;
    }
    case rapidjson::kArrayType: {
      std::vector<TapeValue> entries;
      for (TapeValue e : v.GetArray()) entries.push_back(e);
      for (size_t i = entries.size(); i-- > 0;) {
        out += "[";
        walkBackwards(sizeFirst ? v[static_cast<rapidjson::SizeType>(i)] : entries[i], sizeFirst, out);
      }
      out += "#" + std::to_string(v.Size());
      return;
    }
    case rapidjson::kStringType: out += "s" + std::string(v.GetString(), v.GetStringLength()); return;
    case rapidjson::kNumberType: out += v.IsInt() ? "i" + std::to_string(v.GetInt()) : "d" + std::to_string(v.GetDouble()); return;
    default: out += "t" + std::to_string(v.GetType()); return;
  }
}

std::string copied(const TapeValue& v) {
  JsonDocument doc;
  v.copyTo(doc, doc.GetAllocator());
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  doc.Accept(w);
  return b.GetString();
}

}  // namespace

// Read a slice at a time, or on a worker thread, a tape gives every value as a whole reading
// does, however the values are walked and whatever was walked before.
TEST(JsonTape, ReadLazilyItGivesWhatAWholeReadingGivesInAnyOrder) {
  std::vector<std::string> texts = {bigScene(30), "{\"a\": \"\\u00e9\", \"b\": [[], {}, [1, [2, [3]]]], \"c\": {}}",
                                    "[\"x\", 1.25, -3, true, null, {\"k\": [false]}]"};
  for (const auto& path : filesIn("assets/scenes")) texts.push_back(readTextFile(path));
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    JsonTape whole;
    ASSERT_TRUE(whole.readAll(text));
    std::string expected[2];
    for (bool sizeFirst : {false, true}) walkBackwards(whole.root(), sizeFirst, expected[sizeFirst]);
    for (size_t slice : {size_t{1}, size_t{7}, size_t{300}, JsonTape::kSliceBytes}) {
      SCOPED_TRACE(slice);
      for (bool sizeFirst : {false, true})
        for (bool worker : {false, true}) {
          JsonTape tape;
          tape.setWorkerFrom(worker ? 0 : SIZE_MAX);
          ASSERT_TRUE(tape.read(text, slice));
          std::string out;
          walkBackwards(tape.root(), sizeFirst, out);
          EXPECT_EQ(out, expected[sizeFirst]) << (worker ? "on the worker" : "");
          EXPECT_TRUE(tape.finish());
        }
      JsonTape tape;
      ASSERT_TRUE(tape.read(text, slice));
      EXPECT_EQ(copied(tape.root()), copied(whole.root()));
    }
  }
}

// A string read early stays valid while the reading goes on: escaped strings are copies in
// one buffer, which later escapes append to. A list's size is at hand once it is read.
TEST(JsonTape, StringsReadEarlyStayValidAsTheReadingGoesOn) {
  const std::string text = bigScene(200);
  JsonTape tape;
  ASSERT_TRUE(tape.read(text, 64));
  auto first = [](const TapeValue& list) {
    const TapeArray entries = list.GetArray();
    EXPECT_TRUE(entries.begin() != entries.end());
    return *entries.begin();
  };
  const TapeValue objects = tape.root().FindMember("objects")->value;
  const TapeValue group = first(objects);
  const TapeValue name = first(group.FindMember("children")->value).FindMember("name")->value;
  const std::string_view early(name.GetString(), name.GetStringLength());
  ASSERT_EQ(early, "O\xc3\xa9" "0");
  EXPECT_FALSE(objects.SizeKnown());  // only by reading the whole list
  EXPECT_TRUE(name.SizeKnown());
  copied(tape.root());
  EXPECT_EQ(early, "O\xc3\xa9" "0");
  EXPECT_EQ(std::string_view(group.FindMember("name")->value.GetString(), 2), "G0");
  EXPECT_TRUE(objects.SizeKnown());
  EXPECT_EQ(objects.Size(), 200u);
}

// What the tape refuses far into a file is found only when the walk gets there: the
// accessor throws, and a load reads the file again into the DOM for the same messages. The
// files are large enough for a load to read them on the tape's worker.
TEST(JsonTape, ARefusalFarIntoTheFileThrowsFromTheAccessorAndTheLoadSaysWhatTheDomSays) {
  struct Case {
    const char* kind;
    std::string text;
    bool afterTheValues = false;  // the worker may have read every value before it
  };
  const std::vector<Case> cases = {
      {"syntax", bigScene(260, "10, 20,")},
      {"not UTF-8", bigScene(260, "10, \"\xff\"")},
      {"key given twice", bigScene(260, "10, {\"a\": 1, \"a\": 2}")},
      {"number too large", bigScene(260, "10, 1e400")},
      {"cut short", bigScene(260).substr(0, bigScene(260).size() - 12)},
      {"text after the scene", bigScene(260, "", "{}"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_GT(c.text.size(), JsonTape::kWorkerFromBytes);
    for (bool worker : {false, true}) {
      JsonTape tape;
      tape.setWorkerFrom(worker ? 0 : SIZE_MAX);
      ASSERT_TRUE(tape.read(c.text));
      if (worker && c.afterTheValues) copied(tape.root());
      else EXPECT_THROW(copied(tape.root()), JsonTape::Refused);
      EXPECT_FALSE(tape.finish());
    }
    EXPECT_FALSE(JsonTape().readAll(c.text));
    EXPECT_EQ(outcome("big.json", c.text, SceneLoader::Reading::kTapeOnly), "(not taken)");
    const std::string dom = outcome("big.json", c.text, SceneLoader::Reading::kDomOnly);
    EXPECT_EQ(dom.rfind("errors:", 0), 0u) << dom;
    EXPECT_EQ(outcome("big.json", c.text, SceneLoader::Reading::kAny), dom);
  }
  const std::string good = bigScene(260);
  EXPECT_EQ(outcome("big.json", good, SceneLoader::Reading::kTapeOnly),
            outcome("big.json", good, SceneLoader::Reading::kDomOnly));
  // A build that gives up at the first object, the worker still reading far behind it.
  std::string early = good;
  early.replace(early.find("ScreenRect"), 10, "NoSuchType");
  EXPECT_EQ(outcome("big.json", early, SceneLoader::Reading::kTapeOnly), "(not taken)");
  const std::string dom = outcome("big.json", early, SceneLoader::Reading::kDomOnly);
  EXPECT_EQ(dom.rfind("errors:", 0), 0u) << dom;
  EXPECT_EQ(outcome("big.json", early, SceneLoader::Reading::kAny), dom);
}
