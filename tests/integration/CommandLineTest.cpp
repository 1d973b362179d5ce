// The headless executable as a user meets it: exit codes, and one line on stderr per
// problem for bad arguments, scene files and replays. Nothing given here may crash it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "tests/harness/Harness.h"

namespace ts {
namespace {

// Starts the program as a child process in a fresh temporary folder and judges it by its exit
// code, its stderr and the files it leaves. Most checks are rows of one table: writeRun lays out
// the folder, the run gets the row's flags, and linesOf splits stderr for the comparison. The
// tests after the table cover what a row cannot say, such as several problems at once, environment
// variables, the trace's contents and the folder the run starts from. Tests share only constants,
// so they can run in any order.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // Blank lines are dropped, so "a\n\nb\n" counts as two lines, and output of nothing but newlines
  // counts as none.
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// A run in a fresh directory holding the cli fixture build, plus any files of the case.
struct Case {
  // Also becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // relative path, contents
  std::string args;  // after --headless --store :memory:, and --build build.json unless it names one
  // In the table 0 is a clean run, 2 an argument or file that cannot be used, and 1 a replay step
  // that fails when its time comes.
  int exitCode;
  // Must not be null: the test reads its first character to tell a silent run from a failing one.
  const char* says;  // a part of the one line on stderr (empty: nothing is printed)
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The scene path counts from the build file's own folder: a launch test below stores this same
// text under assets/ and its scene under assets/scenes/.
const std::string kGoodBuild = R"({"scenes": ["scenes/a.json"]})";
// Table rows lean on this shape: Go is a proper button under an inactive parent, so a press finds
// it hidden; Canvas has no collider, so a tap on it fails; and the misspelt "Hiden" is close
// enough to "Hidden" to be suggested. Renaming an object here breaks those rows.
const std::string kGoodScene = R"({"scene": "a", "objects": [
    {"name": "Canvas", "children": [
      {"name": "Hidden", "active": false, "children": [
        {"name": "Go", "components": [
          {"type": "ScreenRect", "position": [540, 400, 0], "size": [400, 120]},
          {"type": "Button", "onClick": []}]}]}]}]})";

// Some rows sit just past a limit. The seed 18446744073709551616 is 2^64, one more than 64 bits
// hold. An end at 10 s with a dt of 1e-9 makes 1e10 frames, over the 1e9 allowed. In those frame
// messages a leading "--" marks a value from the command line and a bare word one from the replay
// file, so "--until / dt" is a mix of both.
const Case kCases[] = {
    {"PlainRunEndsWithZero", {}, "--until 1", 0, ""},
    {"UnknownFlag", {}, "--frobnicate", 2, "--frobnicate"},
    {"DtNotANumber", {}, "--dt soon", 2, "--dt"},
    {"DtZero", {}, "--dt 0", 2, "--dt"},
    {"NegativeUntil", {}, "--until -3", 2, "--until"},
    {"SceneOutsideTheBuild", {}, "--scene 7", 2, "scene 7 is not in the build"},
    {"NegativeScene", {}, "--scene -1", 2, "--scene: must be a whole number >= 0, not -1"},
    {"NegativeSeed", {}, "--seed -1", 2, "--seed: must be a whole number >= 0, not -1"},
    {"SeedBeyond64Bits", {}, "--seed 18446744073709551616", 2, "--seed: 18446744073709551616 is too large"},
    {"MissingBuildFile", {}, "--build nowhere.json", 2, "nowhere.json"},
    {"MalformedBuildFile", {{"bad-build.json", "{\"scenes\": [\"a.json\""}}, "--build bad-build.json", 2,
     "bad-build.json: line 1"},
    {"MalformedSceneFile",
     {{"scenes/a.json", "{\"scene\": \"a\", \"objects\": [\n  {\"name\": \"X\",, }]}"}}, "", 2,
     "scenes/a.json: line 2"},
    {"SceneWithAnUnknownClass",
     {{"scenes/a.json", R"({"scene": "a", "objects": [{"name": "X", "components": [{"type": "Nope"}]}]})"}},
     "", 2, "scenes/a.json: X: Nope: unknown class"},
    {"MalformedReplay", {{"r.json", "{\"steps\": [ {\"at\": 1,"}}, "--replay r.json", 2, "r.json: line 1"},
    {"ReplayStepWithoutAnAction", {{"r.json", R"({"steps": [{"at": 1}]})"}}, "--replay r.json", 2,
     "r.json: steps[0]"},
    {"MissingReplay", {}, "--replay gone.json", 2, "gone.json"},
    {"TraceFileThatCannotBeWritten", {}, "--trace no-such-dir/t.jsonl", 2, "no-such-dir/t.jsonl"},
    {"DumpFileThatCannotBeWritten", {}, "--dump no-such-dir/d.json --until 60", 2, "cannot write the dump file"},
    {"AtWithoutScreenshot", {}, "--at 1", 2, "--at without --screenshot"},
    {"ScreenshotWithoutAt", {}, "--screenshot a.png", 2, "--screenshot needs --at"},
    {"NegativeScreenshotTime", {}, "--screenshot a.png --at -1", 2, "--at"},
    {"ScreenshotFileThatCannotBeWritten", {}, "--screenshot no-such-dir/a.png --at 0.5", 2,
     "cannot write the screenshot file no-such-dir/a.png"},
    {"ScreenshotAfterTheRunEnds", {}, "--until 1 --screenshot a.png --at 5", 2, "the run ends at 1"},
    {"ReplayPressOnAHiddenButton", {{"r.json", R"({"steps": [{"at": 0.2, "press": "Canvas/Hidden/Go"}]})"}},
     "--replay r.json", 1, "replay step 0 (at 0.2 s, press \"Canvas/Hidden/Go\"): the button is hidden"},
    {"ReplayPressOnAnUnknownPath", {{"r.json", R"({"steps": [{"at": 0.1, "press": "Canvas/Nope"}]})"}},
     "--replay r.json", 1, "r.json: replay step 0 (at 0.1 s, press \"Canvas/Nope\"): no object at this path"},
    {"ReplayPressOnAMistypedPath", {{"r.json", R"({"steps": [{"at": 0.1, "press": "Canvas/Hiden/Go"}]})"}},
     "--replay r.json", 1, "no object at this path; did you mean 'Canvas/Hidden/Go'?"},

    {"ReplayTapOnAnObjectWithoutCollider", {{"r.json", R"({"steps": [{"at": 0.1, "tap": "Canvas"}]})"}},
     "--replay r.json", 1, "needs a collider"},
    {"BuildNamingAnEndlessDevice", {{"z.json", R"({"scenes": ["/dev/zero"]})"}}, "--build z.json", 2,
     "/dev/zero: not a regular file"},
    {"ReplayFromAnEndlessDevice", {}, "--replay /dev/urandom", 2, "/dev/urandom: not a regular file"},
    {"TooManyFramesFromTheFlags", {}, "--dt 1e-9 --until 10", 2, "tapstory: --until / --dt: more than 1e9 frames"},
    {"TooManyFramesFromTheReplayFile", {{"r.json", R"({"dt": 1e-9, "until": 10, "steps": []})"}}, "--replay r.json", 2,
     "tapstory: r.json: until / dt: more than 1e9 frames"},
    {"TooManyFramesWithTheReplaysDt", {{"r.json", R"({"dt": 1e-9, "steps": []})"}}, "--replay r.json --until 10", 2,
     "tapstory: r.json: --until / dt: more than 1e9 frames"},
    {"WatchWithoutTrace", {}, "--watch Canvas", 2, "--watch writes poses to the trace: give --trace FILE too"},
    {"WatchOfAPathNoSceneHas", {}, "--watch Nope/Thing --trace t.jsonl", 2,
     "--watch Nope/Thing: no scene of the build has an object at this path"},
    {"WatchOfAMistypedPath", {}, "--watch Canvas/Hiden --trace t.jsonl", 2,
     "--watch Canvas/Hiden: no scene of the build has an object at this path; did you mean 'Canvas/Hidden'?"},
    {"ControlCharactersInANameStayOnOneLine",
     {{"scenes/a.json", "{\"objects\": [{\"name\": \"A\\ntapstory: forged\\u001b[2J\", \"layer\": 99}]}"}}, "", 2,
     "scenes/a.json: A\\ntapstory: forged\\x1b[2J: layer: a layer is a whole number from 0 to 31"},
    {"ReplayCallOfAnUnknownOperation",
     {{"r.json", R"({"steps": [{"at": 0.1, "call": "Canvas/Hidden/Go#Button.Explode"}]})"}},
     "--replay r.json", 1, "replay step 0"},
};

// Holds no state; it exists so that GetParam can hand the test its row.
class CommandLine : public ::testing::TestWithParam<Case> {};

// A directory with a good build of one scene, plus `files` over it.
void writeRun(const test::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  test::writeFile(dir / "build.json", kGoodBuild);
  test::writeFile(dir / "scenes/a.json", kGoodScene);
  // Written last, so that a case's own scenes/a.json replaces the good one, while a file such as
  // r.json just joins the good build.
  for (const auto& [path, text] : files) test::writeFile(dir / path, text);
}

TEST_P(CommandLine, ExitCodeAndOneLineNamingTheProblem) {
  const Case& c = GetParam();
  test::TempDir dir;
  writeRun(dir, c.files);
  // A plain text search over the row's flags: "--build bad-build.json" gets no second --build,
  // while "--dt 0" becomes "--build build.json --dt 0". The trailing space keeps the two apart.
  std::string build = c.args.find("--build") == std::string::npos ? "--build build.json " : "";
  // The in-memory store keeps the run away from the user's progress file, which a run without
  // --store creates under the home folder.
  test::RunResult r = test::runTapstory("--headless --store :memory: " + build + c.args, dir.path);
  EXPECT_EQ(r.code, c.exitCode) << r.err;
  std::vector<std::string> lines = linesOf(r.err);
  // An empty text asks for silence on stderr, and there is then no first line for the checks below
  // to look at.
  if (*c.says == '\0') {
    EXPECT_TRUE(lines.empty()) << r.err;
    return;
  }
  // Has to stop the test here, since lines[0] does not exist when nothing was printed. The count
  // also catches a control character that splits a message in two.
  ASSERT_EQ(lines.size(), 1u) << r.err;
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  EXPECT_EQ(lines[0].rfind("tapstory: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLineScene, EveryFaultOfASceneFileIsReportedOneLineEach) {
  test::TempDir dir;
  writeRun(dir, {{"scenes/a.json", R"({"scene": "a", "objects": [
      {"name": "X", "components": [{"type": "Nope"}, {"type": "ScreenText", "text": 3}]}]})"}});
  test::RunResult r = test::runTapstory("--headless --store :memory: --build build.json", dir.path);
  EXPECT_EQ(r.code, 2);
  // Compares the whole list, so the order of the messages and the absence of extra ones are fixed
  // too.
  EXPECT_EQ(linesOf(r.err),
            (std::vector<std::string>{
                "tapstory: scenes/a.json: X: Nope: unknown class (line 2)",
                "tapstory: scenes/a.json: X: ScreenText.text: wrong type: expected a string, got a number (line 2)"}));
}

// Steps of the wrong shape are found while the file is read, hence code 2 and not the 1 of a step
// that fails during the run. Steps are numbered from 0.
TEST(CommandLineReplay, EveryProblemOfAReplayFileIsReportedOneLineEach) {
  test::TempDir dir;
  writeRun(dir, {{"r.json", R"({"steps": [{"at": 0.1, "press": 3}, {"at": 0.2, "tap": "Canvas", "x": "left"}]})"}});
  test::RunResult r = test::runTapstory("--headless --store :memory: --build build.json --replay r.json", dir.path);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(linesOf(r.err), (std::vector<std::string>{"tapstory: r.json: steps[0]: press: must be a string",
                                                       "tapstory: r.json: steps[1]: x: must be a number"}));
}

TEST(CommandLineWindow, WithoutADisplayTheWindowRunSaysSoInOneLineAndExitsWithTwo) {
  test::TempDir dir;
  // The build and the scene are good, which leaves the display as the one thing wrong.
  writeRun(dir, {});
  // This test runs in a process of its own: the display goes for the child only.
  unsetenv("DISPLAY");
  // Both variables have to go, as a desktop session may offer X11 and Wayland together and the
  // child inherits what is left.
  unsetenv("WAYLAND_DISPLAY");
  test::RunResult r = test::runTapstory("--store :memory: --build build.json", dir.path);
  EXPECT_EQ(r.code, 2) << r.err;
  std::vector<std::string> lines = linesOf(r.err);
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_NE(lines[0].find("no display"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
}

// Unlike a bad build or scene, an unusable store does not stop the run: it ends with 0, keeps its
// progress in memory and warns on stderr and in the trace.
TEST(CommandLineStore, AFileThatIsNotAStoreIsReportedOnceAndLeftAsItWas) {
  test::TempDir dir;
  writeRun(dir, {{"notes.db", "my notes, not a store"}});
  test::RunResult r = test::runTapstory("--headless --build build.json --store notes.db --until 0.2 --trace t.jsonl",
                                        dir.path);
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = linesOf(r.err);
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_NE(lines[0].find("notes.db"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("in memory"), std::string::npos) << lines[0];
  bool traced = false;
  // The event kind is compared first, so level and msg are read from log events alone.
  for (const auto& e : test::readTraceFile(dir / "t.jsonl"))
    traced |= e.ev == "log" && e.str("level") == "warning" && e.str("msg").find("notes.db") != std::string::npos;
  EXPECT_TRUE(traced);
  std::ifstream in(dir / "notes.db");
  // Stream buffer iterators keep whitespace, so this compares every byte of the file.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "my notes, not a store");
}

// Without --build the scene list is looked for: in the working folder, then beside the
// executable and up from it (the repo's assets/ for build/<preset>/tapstory).
std::string firstSceneLoaded(const std::string& trace) {
  // The first load tells which build was taken: the repo's starts with "boot", the fixture's with
  // "a".
  for (const auto& e : test::readTraceFile(trace))
    if (e.ev == "load") return e.str("name");
  // A run that loaded nothing gives a name that matches neither, so the caller's comparison fails.
  return "";
}

TEST(CommandLineLaunch, TheDefaultBuildIsFoundFromAnyFolderAndTheWorkingFolderComesFirst) {
  test::TempDir elsewhere;
  test::RunResult r = test::runTapstory("--headless --store :memory: --until 0.1 --trace t.jsonl", elsewhere.path);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(firstSceneLoaded(elsewhere / "t.jsonl"), "boot");

  // The same executable runs again, so the repo's build can still be found; only the closer one in
  // the working folder explains a different first scene.
  test::TempDir own;
  test::writeFile(own / "assets/build.json", kGoodBuild);
  test::writeFile(own / "assets/scenes/a.json", kGoodScene);
  r = test::runTapstory("--headless --store :memory: --until 0.1 --trace t.jsonl", own.path);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(firstSceneLoaded(own / "t.jsonl"), "a");
}

// The path is the one the default search finds from such a folder in the test above. Given by hand
// it must fail, because it is then not looked for beside the executable.
TEST(CommandLineLaunch, AGivenPathIsUsedAsItStands) {
  test::TempDir elsewhere;
  test::RunResult r = test::runTapstory("--headless --store :memory: --until 0.1 --build assets/build.json",
                                        elsewhere.path);
  EXPECT_EQ(r.code, 2) << r.err;
  ASSERT_EQ(linesOf(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find("assets/build.json"), std::string::npos) << r.err;
}

TEST(CommandLineLaunch, NoBuildAnywhereSaysWhereItLookedInOneLine) {
  // The executable linked into a folder with no assets above it, started from another one.
  test::TempDir bin, here;
  const std::string exe = bin / "tapstory";
  std::error_code ec;
  // A hard link is a real path of its own, while a symbolic link could be followed back to the
  // repo's build folder, with assets above it. Hard links cannot cross file systems, so a copy
  // stands in when the temporary folder is on another one.
  std::filesystem::create_hard_link(TAPSTORY_EXE, exe, ec);
  if (ec) std::filesystem::copy_file(TAPSTORY_EXE, exe);
  test::RunResult r = test::runTapstory("--headless --store :memory: --until 0.1", here.path, exe);
  EXPECT_EQ(r.code, 2) << r.err;
  std::vector<std::string> lines = linesOf(r.err);
  ASSERT_EQ(lines.size(), 1u) << r.err;
  // The line has to name both starting points of the search, the working folder and the
  // executable's, and the flag that gets round it.
  for (const std::string& part : {std::string("tapstory: no assets/build.json"), here.path, bin.path,
                                  std::string("--build")})
    EXPECT_NE(lines[0].find(part), std::string::npos) << part << " in " << lines[0];
}

TEST(CommandLineLaunch, TheProgressFileNeverLandsWhereTheRunStands) {
  // A relative XDG_DATA_HOME is ignored; this test runs in a process of its own.
  test::TempDir home, here;
  setenv("XDG_DATA_HOME", "data", 1);
  // Sends the fallback location into a temporary folder, so the test neither reads nor changes the
  // real user's progress.
  setenv("HOME", home.path.c_str(), 1);
  // Leaves out --store on purpose, as the default location is what is being tested.
  test::RunResult r = test::runTapstory("--headless --until 0.1", here.path);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(here / "data"));
  EXPECT_TRUE(std::filesystem::exists(home / ".local/share/tapstory/progress.db"));
}

// Garbage of every shape wherever a user can put a file: the program answers with an exit
// code and never dies of a signal.
TEST(CommandLineRobustness, GarbageFilesNeverCrashTheProgram) {
  // The 5000 open brackets try deep nesting. The last entry contains a zero byte, so its length of
  // 10 is given (two bytes, the zero, seven letters); without it the string would end after two.
  const std::string garbage[] = {"",
                                 "null",
                                 "[]",
                                 "{}",
                                 "\"text\"",
                                 "{\"scenes\": 3}",
                                 "{\"scenes\": [3]}",
                                 "{\"scene\": 1, \"objects\": {}}",
                                 "{\"objects\": [{\"name\": \"\"}, {\"name\": \"a/b\"}]}",
                                 "{\"steps\": {}}",
                                 "{\"steps\": [{\"at\": \"x\", \"press\": 1}]}",
                                 "{\"dt\": -1, \"until\": 1e308, \"steps\": []}",
                                 std::string(5000, '['),
                                 std::string("\xff\xfe\0garbage", 10)};
  for (const std::string& g : garbage) {
    // Cut to 40 characters to keep the 5000 brackets out of a failure message.
    SCOPED_TRACE(g.substr(0, 40));
    test::TempDir dir;
    writeRun(dir, {{"g.json", g}});
    // The dump run comes last because it writes to g.json; placed earlier, it could replace the
    // garbage the other two are meant to read.
    const char* runs[] = {"--build g.json", "--build build.json --replay g.json",
                          "--build build.json --dump g.json"};
    for (const char* args : runs) {
      test::RunResult r = test::runTapstory(std::string("--headless --store :memory: --until 0.1 ") + args, dir.path);
      // Only the range is fixed here, as the runs use the file in different roles; 0, 1 and 2 are
      // the codes the other tests expect.
      EXPECT_GE(r.code, 0) << args << ": " << r.err;
      EXPECT_LE(r.code, 2) << args << ": " << r.err;
    }
    test::writeFile(dir / "scenes/a.json", g);
    test::RunResult r = test::runTapstory("--headless --store :memory: --until 0.1 --build build.json", dir.path);
    // With a good build around it, a bad scene file must give exactly 2. A new entry in the
    // garbage list therefore must not be a valid scene.
    EXPECT_EQ(r.code, 2) << r.err;
  }
}

}  // namespace
}  // namespace ts
