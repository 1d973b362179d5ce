// The executable against input made to hurt it: files that never end or never open, memory
// that runs out, and what it writes for people to read (an indented dump).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/data/Json.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

const std::string kBuild = R"({"scenes": ["scenes/a.json"]})";
const std::string kScene = R"({"scene": "a", "objects": [{"name": "Canvas", "children": [
    {"name": "Label", "components": [{"type": "ScreenRect"}, {"type": "ScreenText", "text": "caf\u00e9"}]}]}]})";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

TEST(HostileInput, AFifoNamedByTheBuildIsRefusedAtOnceInsteadOfWaitedOn) {
  test::TempDir dir;
  test::writeFile(dir / "build.json", R"({"scenes": ["pipe.json"]})");
  ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  test::RunResult r = test::runTapstory("--headless --store :memory: --build build.json", dir.path);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(linesOf(r.err), std::vector<std::string>{"tapstory: pipe.json: not a regular file"});
}

// Under a limit of address space a scene file within the size cap still needs more memory
// than there is: the run ends with one line and a non-zero code, not an abort.
TEST(HostileInput, RunningOutOfMemoryEndsTheRunWithOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit can be set under it";
#else
  test::TempDir dir;
  test::writeFile(dir / "build.json", kBuild);
  // 30 MB of numbers: about 16 bytes each once parsed, 240 MB in all.
  std::string big = R"({"scene": "a", "objects": [], "numbers": [)";
  big.reserve(31u << 20);
  for (int i = 0; i < (15 << 20); ++i) big += "0,";
  big += "0]}";
  test::writeFile(dir / "scenes/a.json", big);
  const std::string err = dir / "stderr";
  const std::string cmd = "cd '" + dir.path + "' && ulimit -v 200000 && exec " + std::string(TAPSTORY_EXE) +
                          " --headless --store :memory: --build build.json 2>'" + err + "'";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "died of a signal";
  EXPECT_NE(WEXITSTATUS(status), 0);
  std::ifstream in(err);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(linesOf(text), std::vector<std::string>{"tapstory: out of memory; the run stops"});
#endif
}

TEST(HostileInput, ScreenshotsWithoutADisplaySayThatXvfbIsNeeded) {
  test::TempDir dir;
  test::writeFile(dir / "build.json", kBuild);
  test::writeFile(dir / "scenes/a.json", kScene);
  // This test runs in a process of its own: the display goes for the child only.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  test::RunResult r = test::runTapstory(
      "--headless --store :memory: --build build.json --until 1 --screenshot a.png --at 0.5", dir.path);
  EXPECT_EQ(r.code, 2);
  std::vector<std::string> lines = linesOf(r.err);
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_NE(lines[0].find("needs a display"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Xvfb"), std::string::npos) << lines[0];
}

TEST(HostileInput, TheDumpIsIndentedJson) {
  test::TempDir dir;
  test::writeFile(dir / "build.json", kBuild);
  test::writeFile(dir / "scenes/a.json", kScene);
  test::RunResult r =
      test::runTapstory("--headless --store :memory: --build build.json --until 0.1 --dump d.json", dir.path);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = readTextFile(dir / "d.json");
  EXPECT_NE(text.find("{\n  \"scene\": 0,\n  \"name\": \"a\",\n"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(text.find("\"text\": \"caf\xc3\xa9\""), std::string::npos);
  JsonDocument doc;
  EXPECT_NO_THROW(parseJson(doc, text, "d.json"));
}

}  // namespace
}  // namespace ts
