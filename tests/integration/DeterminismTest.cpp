// Every replay of the game, run twice, writes the same trace byte for byte at each frame
// time; and the Release and the sanitizer builds write the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> gameReplays() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(test::sourcePath("assets/replays")))
    if (e.path().extension() == ".json") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

const char* const kFrameTimes[] = {"0.0166666666666667", "0.0333333333333333", "0.05"};

// The trace of one headless run of `exe` (the game's build, a fresh store from the replay).
std::string traceOf(const std::string& exe, const std::string& replay, const char* dt, const test::TempDir& dir,
                    const std::string& name) {
  const std::string trace = dir / (name + ".jsonl");
  const std::string cmd = "cd '" + test::sourcePath("") + "' && '" + exe + "' --headless --replay '" + replay +
                          "' --dt " + dt + " --trace '" + trace + "' >/dev/null 2>'" + dir / (name + ".err") + "'";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(status, 0) << cmd << "\n" << readTextFile(dir / (name + ".err"));
  return readTextFile(trace);
}

TEST(Determinism, EveryReplayTwiceGivesTheSameTraceAtEachFrameTime) {
  const std::vector<std::string> replays = gameReplays();
  ASSERT_FALSE(replays.empty());
  test::TempDir dir;
  for (const std::string& replay : replays) {
    for (const char* dt : kFrameTimes) {
      SCOPED_TRACE(replay + " at dt " + dt);
      const std::string first = traceOf(TAPSTORY_EXE, replay, dt, dir, "first");
      const std::string second = traceOf(TAPSTORY_EXE, replay, dt, dir, "second");
      // A trace of a run, not an empty file that trivially matches.
      EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 10);
      EXPECT_TRUE(first == second) << "the two runs' traces differ";
    }
  }
}

// The other build's executable, when it has been built beside this one (scripts/test builds
// Release first, then the sanitizer build, whose run of this test then compares the two).
std::string otherBuildsExecutable() {
  const fs::path exe = TAPSTORY_EXE;
  const fs::path buildRoot = exe.parent_path().parent_path();
  const std::string mine = exe.parent_path().filename().string();
  // Only the sanitizer build compares: it is built after Release, so the Release executable
  // beside it is current, while a sanitizer executable beside Release may be stale.
  if (mine == "release") return "";
  const fs::path other = buildRoot / "release" / exe.filename();
  return fs::exists(other) ? other.string() : "";
}

TEST(Determinism, TheReleaseAndTheSanitizerBuildsWriteTheSameBytes) {
  const std::string other = otherBuildsExecutable();
  if (other.empty()) GTEST_SKIP() << "the other build's executable is not built";
  test::TempDir dir;
  for (const std::string& replay : gameReplays()) {
    for (const char* dt : kFrameTimes) {
      SCOPED_TRACE(replay + " at dt " + dt);
      EXPECT_TRUE(traceOf(TAPSTORY_EXE, replay, dt, dir, "this") == traceOf(other, replay, dt, dir, "other"))
          << "this build's trace differs from " << other << "'s";
    }
  }
}

}  // namespace
}  // namespace ts
