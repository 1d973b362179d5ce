// The whole game in one replay (assets/replays/playthrough.json, by scripts/make-playthrough):
// from an empty store it visits every scene of the build and comes back to scene 1 with the
// level number still counting; it is what today's replays stitch to; and two runs trace the
// same bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>

#include "engine/scene/SceneManager.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

const std::string kPlaythrough = "assets/replays/playthrough.json";

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(Playthrough, VisitsEverySceneAndComesBackToTheFirstLevelCountingOn) {
  if (!std::filesystem::exists(sourcePath(kPlaythrough)))
    GTEST_SKIP() << kPlaythrough << " is not there yet: scripts/make-playthrough writes it";
  TempDir dir;
  std::array<std::string, 2> traces;
  for (int run = 0; run < 2; ++run) {
    const std::string trace = dir / ("run" + std::to_string(run) + ".jsonl");
    RunResult r = runTapstory("--headless --replay " + kPlaythrough + " --trace '" + trace + "'",
                              sourcePath(""));
    ASSERT_EQ(r.code, 0) << r.err;
    traces[run] = readAll(trace);
  }
  EXPECT_EQ(traces[0], traces[1]) << "two runs of the same replay traced different bytes";

  const size_t sceneCount = SceneManager::readBuildFile(sourcePath("assets/build.json")).size();
  std::vector<int> loads;
  std::vector<int> levels;
  for (const TraceEvent& e : readTraceFile(dir / "run0.jsonl")) {
    if (e.ev == "load") loads.push_back(static_cast<int>(e.num("scene")));
    if (e.ev == "store" && e.str("key") == "LNo") levels.push_back(static_cast<int>(e.num("value")));
    if (e.ev == "log") {
      EXPECT_NE(e.str("level"), "error") << e.str("msg");
    }
  }
  ASSERT_GE(loads.size(), 2u);
  EXPECT_EQ(loads.front(), 0);
  EXPECT_EQ(loads.back(), 1);
  std::set<int> visited(loads.begin(), loads.end() - 1);
  for (int i = 0; i < static_cast<int>(sceneCount); ++i)
    EXPECT_TRUE(visited.count(i)) << "scene " << i << " is never loaded before the return to 1";
  // Every Continue counts the level on by one, from the first level's 1.
  ASSERT_FALSE(levels.empty());
  for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(levels[i], static_cast<int>(i) + 2);
}

TEST(Playthrough, IsWhatTodaysReplaysStitch) {
  if (!std::filesystem::exists(sourcePath(kPlaythrough)))
    GTEST_SKIP() << kPlaythrough << " is not there yet: scripts/make-playthrough writes it";
  const std::string cmd = "'" + sourcePath("scripts/make-playthrough") + "' --check 2>&1";
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
}
