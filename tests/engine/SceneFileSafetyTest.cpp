// What a scene file, a build list or a texture cannot do to the loader: read without end,
// reach outside the assets folder, carry text that is not UTF-8 or keys given twice, or
// decode into gigabytes. And what the loader says instead: one line per problem, with the
// line of the value and, for a slip of a few letters, the name that was most likely meant.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Errors.h"
#include "engine/core/Text.h"
#include "engine/data/SceneLoader.h"
#include "engine/runtime/Engine.h"
#include "tests/harness/Harness.h"

namespace ts::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A PNG file's signature and header chunk: all the loader reads of it.
std::string pngHeader(uint32_t width, uint32_t height) {
  // The length is passed because the literal holds NUL bytes, at which the plain constructor would
  // stop: 8 signature bytes, 4 for the chunk length (13) and 4 for its type make 16.
  std::string h("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // PNG stores its numbers with the highest byte first, so 4097 is pushed as 00 00 10 01.
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) h.push_back(static_cast<char>((v >> shift) & 0xff));
  // The five one-byte fields after the height complete the 13 bytes of the chunk. The file ends
  // there, at 29 bytes, with no checksum and no pixels.
  return h + std::string(5, '\0');
}

// The errors of loading `text` as `dir`/scenes/s.json, with `dir` as the assets folder.
std::vector<std::string> errorsOf(const TempDir& dir, const std::string& text) {
  // Each call overwrites the same scene file, while the other files a test put in `dir` stay.
  // Texture paths in the scene start from `scenes`, so "../t/x.png" means `dir`/t/x.png.
  writeFile(dir / "scenes/s.json", text);
  EngineOptions options;
  options.build = {dir / "scenes/s.json"};
  Engine engine(std::move(options));
  // The root has to be set before validation, which judges texture paths against it.
  engine.scenes().setAssetRoot(dir.path);
  try {
    engine.scenes().validateAll();
  } catch (const LoadError& e) {
    // Only a LoadError becomes a result; another exception type leaves the function and fails the
    // test. An empty result therefore means that the scene was accepted.
    return e.messages();
  }
  return {};
}

std::string sceneWithTexture(const std::string& texture) {
  // The path is pasted into the JSON unescaped, so it must hold no quote or backslash. The
  // sprite's name "s" is what the expected messages show as "assets/sprites/s".
  return R"({"assets": {"sprites": {"s": {"texture": ")" + texture + R"("}}}, "objects": []})";
}

TEST(InputFiles, OnlyRegularFilesWithinTheCapAreReadAndTheRestIsRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir / "pipe.json";
  // Opening a pipe that nobody writes to blocks the reader, so a loader that opened it the
  // ordinary way before checking its kind would hang this test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.json");
  // A sparse file just past the cap: no disk is used, yet its size is refused unread.
  {
    std::ofstream big(dir / "big.json");
  }
  // One byte over is enough to be refused. The stream above has to be closed first, as resize_file
  // works on an existing file by its path.
  std::filesystem::resize_file(dir / "big.json", kMaxJsonBytes + 1);
  struct Case {
    std::string path, reason;
  } cases[] = {
      {"/dev/zero", "not a regular file"},
      {"/dev/urandom", "not a regular file"},
      {fifo, "not a regular file"},
      {dir / "folder.json", "is a folder, not a file"},
      {dir / "big.json", "larger than 64 MB"},
      {dir / "none.json", "cannot be read (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      readTextFile(c.path);
      ADD_FAILURE() << "read";
    } catch (const InputError& e) {
      // The whole message is compared, so the path comes first and nothing may follow the reason.
      EXPECT_EQ(std::string(e.what()), c.path + ": " + c.reason);
    }
  }
  // A file that is larger than it says (as /proc files are) is cut at the cap too.
  writeFile(dir / "small.json", std::string(3000, ' '));
  // The second argument replaces the default cap, and the cap is inclusive: 3000 bytes are refused
  // under 2048 but read in full under exactly 3000.
  EXPECT_THROW(readTextFile(dir / "small.json", 2048), InputError);
  EXPECT_EQ(readTextFile(dir / "small.json", 3000).size(), 3000u);
}

TEST(SceneText, TextThatIsNotUtf8AndKeysGivenTwiceAreLoadErrorsWithTheirLine) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string text;
    std::string says;
  } cases[] = {
      {"invalid byte in a name", "{\"objects\": [\n {\"name\": \"A\xff\"}]}", "line 2, column 13: Invalid encoding"},
      {"overlong form", "{\"objects\": [{\"name\": \"\xc0\xaf\"}]}", "line 1, column 24: Invalid encoding"},
      {"lone surrogate escape", R"({"objects": [{"name": "\ud800"}]})", "line 1, column 24: The surrogate pair in string is invalid"},
      {"two active flags", "{\"objects\": [{\"name\": \"A\",\n \"active\": true,\n \"active\": false}]}",
       "line 3, column 10: the key \"active\" is given twice in one object"},
      {"two component lists", R"({"objects": [{"name": "A", "components": [], "components": []}]})",
       "line 1, column 58: the key \"components\" is given twice"},
      {"the same key once escaped", "{\"objects\": [{\"name\": \"A\",\n \"active\": true,\n \"\\u0061ctive\": false}]}",
       "line 3, column 15: the key \"active\" is given twice in one object"},
      {"a control byte after an escape", R"({"objects": [{"name": "A\n)" "\x01" R"("}]})",
       "line 1, column 27: Invalid escape character in string."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> errors = errorsOf(dir, c.text);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_THAT(errors[0], HasSubstr("s.json: " + c.says));
  }
  // Many keys in one object take the hashed path; a late duplicate is still found.
  std::string wide = R"({"assets": {"sprites": {)";
  // Each of the keys s0 to s99 brings its own comma, so the closing "s7" can follow directly as
  // the 101st key, long after its first use.
  for (int i = 0; i < 100; ++i) wide += "\"s" + std::to_string(i) + "\": {}, ";
  wide += R"("s7": {}}}, "objects": []})";
  EXPECT_THAT(errorsOf(dir, wide), ::testing::ElementsAre(HasSubstr("the key \"s7\" is given twice")));
  // An empty string before any other is copied as nothing.
  EXPECT_THAT(errorsOf(dir, R"({"": [], "objects": []})"), ::testing::ElementsAre(HasSubstr("unknown key \"\"")));
  // The same key in different objects is no duplicate.
  EXPECT_THAT(errorsOf(dir, R"({"objects": [{"name": "A", "children": [{"name": "B"}]}]})"), ::testing::IsEmpty());
}

TEST(SceneText, NumbersKeepTheirKindAndExactValue) {
  JsonDocument doc;
  // The values sit on the borders between kinds: an exponent makes even zero a double, 4294967296
  // is 2^32 and one too large for 32 bits unsigned, -2147483649 is one below the smallest int,
  // 2^64 no longer fits 64 bits and turns into a double, and 2147483648 fits unsigned but not
  // signed. -1e-320 is below the normal range of a double and must not be flushed to zero.
  parseJson(doc, "[0e300, -0, 7, 4294967296, -2147483649, 0.1, 18446744073709551616, -1e-320, 2147483648]", "n.json");
  EXPECT_TRUE(doc[0].IsDouble() && doc[0].GetDouble() == 0.0);
  EXPECT_TRUE(doc[1].IsInt() && doc[1].GetInt() == 0);
  EXPECT_TRUE(doc[2].IsInt() && doc[2].IsUint() && doc[2].GetInt() == 7);
  EXPECT_TRUE(doc[3].IsUint64() && !doc[3].IsUint() && doc[3].GetUint64() == 4294967296u);
  EXPECT_TRUE(doc[4].IsInt64() && !doc[4].IsInt() && doc[4].GetInt64() == -2147483649);
  EXPECT_EQ(doc[5].GetDouble(), 0.1);
  EXPECT_TRUE(doc[6].IsDouble() && doc[6].GetDouble() == 18446744073709551616.0);
  EXPECT_EQ(doc[7].GetDouble(), -1e-320);
  EXPECT_TRUE(doc[8].IsUint() && !doc[8].IsInt());
  try {
    // The largest double is about 1.8e308. The column is that of the number's first digit.
    parseJson(doc, "{\"x\":\n 1e400}", "n.json");
    FAIL() << "parsed";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.messages()[0], "n.json: line 2, column 2: Number too big to be stored in double.");
  }
}

TEST(BuildList, AKeyGivenTwiceIsAnErrorNamingTheKeyAndLine) {
  TempDir dir;
  writeFile(dir / "build.json", "{\"scenes\": [\"a.json\"],\n \"scenes\": [\"b.json\"]}");
  try {
    // Neither a.json nor b.json exists here, so the error has to come from parsing the list
    // itself.
    SceneManager::readBuildFile(dir / "build.json");
    FAIL() << "read";
  } catch (const LoadError& e) {
    EXPECT_THAT(e.messages()[0], HasSubstr("build.json: line 2, column 10: the key \"scenes\" is given twice"));
  }
}

TEST(Textures, PathsOutsideTheAssetsFolderAreRefusedAlikeWhetherOrNotTheFileExists) {
  TempDir dir;
  // Both links lie inside the assets folder but lead out of it, so a comparison of the path's text
  // alone would let them through; links must be followed before the check.
  std::filesystem::create_symlink("/etc/hostname", dir / "scenes-link.png");
  std::filesystem::create_symlink("/etc", dir / "etc");
  writeFile(dir / "textures/ok.png", pngHeader(8, 8));
  // The last path enters a folder inside the assets and then climbs one level above the root, so
  // its beginning alone proves nothing.
  const char* outside[] = {"../../../../etc/passwd", "../../../../etc/no-such-file", "/etc/hostname",
                           "/proc/self/environ", "/no/such/file.png", "../scenes-link.png",
                           "../etc/hostname", "../etc/no-such-file", "../textures/../../x.png"};
  for (const char* path : outside) {
    SCOPED_TRACE(path);
    std::vector<std::string> errors = errorsOf(dir, sceneWithTexture(path));
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_THAT(errors[0], HasSubstr("assets/sprites/s: texture: '" + std::string(path) +
                                     "' is not inside the assets folder"));
    // Existing and missing targets give the same message, so it tells nothing about files beyond
    // the folder.
    EXPECT_THAT(errors[0], Not(HasSubstr("No such file")));
  }
  EXPECT_THAT(errorsOf(dir, sceneWithTexture("../textures/ok.png")), ::testing::IsEmpty());
  // Inside the folder a missing file is named as such, with the "scenes/.." part of its path
  // folded away.
  EXPECT_THAT(errorsOf(dir, sceneWithTexture("../textures/gone.png")),
              ::testing::ElementsAre(HasSubstr("texture: no file " + (dir / "textures/gone.png"))));
}

TEST(Textures, TheHeaderIsReadAtLoadAndOversizedPicturesAndScenesAreRefused) {
  TempDir dir;
  // At four bytes a pixel this would decode to 1 GB, though the file has only 29 bytes.
  writeFile(dir / "t/bomb.png", pngHeader(16384, 16384));
  // Very few pixels but one side too long: the limit holds for each side, not just for the area.
  writeFile(dir / "t/wide.png", pngHeader(4097, 1));
  writeFile(dir / "t/text.png", "just text, not a picture at all");
  for (int i = 0; i < 5; ++i) writeFile(dir / ("t/full" + std::to_string(i) + ".png"), pngHeader(4096, 4096));
  writeFile(dir / "t/pipe-dir/x", "");
  ASSERT_EQ(mkfifo((dir / "t/pipe.png").c_str(), 0600), 0);
  struct Case {
    const char* texture;
    std::string says;
  } cases[] = {
      {"../t/bomb.png", "t/bomb.png: 16384 x 16384 pixels; a texture is at most 4096 x 4096"},
      {"../t/wide.png", "t/wide.png: 4097 x 1 pixels"},
      {"../t/text.png", "t/text.png: not a PNG file"},
      {"../t/pipe.png", "t/pipe.png: not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texture);
    // `/` binds tighter than `+`, so `dir` is joined to `says`, which begins with the file's
    // relative path and goes on with the message.
    EXPECT_THAT(errorsOf(dir, sceneWithTexture(c.texture)),
                ::testing::ElementsAre(HasSubstr("assets/sprites/s: texture: " + dir / c.says)));
  }
  // Four pictures of 4096 x 4096 take the whole budget (256 MB decoded); a fifth is one too
  // many. A file named by two sprites counts once.
  std::string sprites;
  // Each picture takes 4096 x 4096 x 4 bytes, or 64 MB, so s4 brings the sum from 256 to 320 MB
  // and is the one blamed. "again" repeats full0 and must add no second error.
  for (int i = 0; i < 5; ++i)
    sprites += "\"s" + std::to_string(i) + "\": {\"texture\": \"../t/full" + std::to_string(i) + ".png\"}, ";
  EXPECT_THAT(errorsOf(dir, R"({"assets": {"sprites": {)" + sprites + R"("again": {"texture": "../t/full0.png"}}}, "objects": []})"),
              ::testing::ElementsAre(HasSubstr("assets/sprites/s4: texture: " + dir / "t/full4.png" +
                                               ": the scene's textures take 320 MB decoded with this one; a scene may use at most 256 MB")));
  sprites.clear();
  // Exactly 256 MB is still allowed. Were "again" counted as a new file, this scene would reach
  // 320 MB and fail.
  for (int i = 0; i < 4; ++i)
    sprites += "\"s" + std::to_string(i) + "\": {\"texture\": \"../t/full" + std::to_string(i) + ".png\"}, ";
  EXPECT_THAT(errorsOf(dir, R"({"assets": {"sprites": {)" + sprites + R"("again": {"texture": "../t/full0.png"}}}, "objects": []})"),
              ::testing::IsEmpty());
}

TEST(LoadMessages, ASlipOfAFewLettersGetsTheNearestKnownNameAndEveryValueItsLine) {
  TempDir dir;
  // The "path" case has a slip in two of its segments and still gets one whole corrected path. In
  // "nothing near" the line number follows "unknown class" directly, so a far-fetched suggestion
  // would fail the match.
  struct Case {
    const char* what;
    std::string objects;
    std::string says;
  } cases[] = {
      {"operation", R"({"name": "Go", "components": [{"type": "ScreenRect"}, {"type": "SceneLoaderProbe"},
          {"type": "Button", "onClick": ["Go#SceneLoaderProbe.Pnig"]}]})",
       "Go: Button.onClick: entry 0: 'Go#SceneLoaderProbe.Pnig': unknown operation 'Pnig' of SceneLoaderProbe; "
       "did you mean 'Ping'? (line 3)"},
      {"field", R"({"name": "T", "components": [{"type": "ScreenRect"},
          {"type": "ScreenText", "text": "hi",
           "fontSzie": 3}]})",
       "T: ScreenText.fontSzie: unknown field; did you mean 'fontSize'? (line 4)"},
      {"class", R"({"name": "T", "components": [{"type": "ScreenTxt"}]})",
       "T: ScreenTxt: unknown class; did you mean 'ScreenText'? (line 2)"},
      {"object key", R"({"name": "T", "childern": []})", "T: childern: unknown key \"childern\"; did you mean 'children'? (line 2)"},
      {"path", R"({"name": "Canvas", "children": [{"name": "Win", "children": [{"name": "Continue"}]}]},
          {"name": "Go", "components": [{"type": "ScreenRect"},
            {"type": "Button", "onClick": ["Canvas/Wn/Contine#Button.press"]}]})",
       "unresolved path 'Canvas/Wn/Contine'; did you mean 'Canvas/Win/Continue'? (line 4)"},
      {"missing field names its type", R"({"name": "T", "components": [
          {"type": "Button"}]})",
       "T: Button.onClick: missing required field (list of operation) (line 3)"},
      {"nothing near", R"({"name": "T", "components": [{"type": "Qqqqqqqqqq"}]})", "T: Qqqqqqqqqq: unknown class (line 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> errors = errorsOf(dir, "{\"objects\": [\n" + c.objects + "]}");
    ASSERT_FALSE(errors.empty());
    // One slip may cause further messages; only the expected one has to be among them.
    EXPECT_THAT(errors, ::testing::Contains(HasSubstr(c.says)));
  }
}

TEST(MessageText, ControlCharactersAndBrokenUtf8AreEscapedSoOneProblemIsOneLine) {
  // U+009B is valid UTF-8 (c2 9b) yet a control character, so it is escaped, while the accented
  // letter and the arrow pass unchanged. The NUL case gives its length so that the text does not
  // end at the NUL.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text", "plain text"},
      {"two\nlines\r\tand a tab", "two\\nlines\\r\\tand a tab"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xc2\x9b csi", "c1 \\xc2\\x9b csi"},
      {"caf\xc3\xa9 \xe2\x86\x92 ok", "caf\xc3\xa9 \xe2\x86\x92 ok"},
      {"bad \xff byte", "bad \\xff byte"},
      {"cut \xe2\x86", "cut \\xe2\\x86"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeControl(c.in), c.out) << c.out;
  EXPECT_EQ(toValidUtf8("ok \xc3\xa9"), "ok \xc3\xa9");
  // A text a script sets at run time may hold anything: the trace line stays valid JSON.
  Trace trace;
  MemoryTraceSink sink;
  trace.addSink(&sink);
  trace.event("text").str("text", "typed \xff\xfe\n");
  ASSERT_EQ(sink.lines.size(), 1u);
  // Each of the two bad bytes becomes its own U+FFFD (ef bf bd), and the line break is written as
  // a JSON escape, so the event stays on one line.
  EXPECT_EQ(sink.lines[0], "{\"f\":0,\"rt\":0,\"st\":0,\"ev\":\"text\",\"text\":\"typed \xef\xbf\xbd\xef\xbf\xbd\\n\"}");
  // ed a0 80 is a surrogate put into UTF-8 form, which is not valid: its three bytes give three
  // replacements. The literals are split because `b` is a hex digit and would be read as part of
  // the escape before it.
  EXPECT_EQ(toValidUtf8("a\xff" "b\xed\xa0\x80"), "a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

}  // namespace
}  // namespace ts::test
