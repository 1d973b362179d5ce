// scripts/scene-flow: the picture of the scene flow is drawn from the build list, the scene
// files' bound operations and the code's table of fixed indices, and the committed picture is
// the one today's files make.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "tests/harness/Harness.h"

using namespace ts::test;

namespace {

struct Result {
  int code = -1;
  std::string out;  // stdout and stderr
};

Result sceneFlow(const std::string& args) {
  std::string cmd = "cd '" + fixturePath("scene-flow") + "' && '" + sourcePath("scripts/scene-flow") +
                    "' " + args + " 2>&1";
  Result r;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> edges(const std::string& dot) {
  std::set<std::string> out;
  std::istringstream in(dot);
  std::string line;
  while (std::getline(in, line))
    if (line.find(" -> ") != std::string::npos) out.insert(line.substr(line.find_first_not_of(' ')));
  return out;
}

}  // namespace

TEST(SceneFlow, DrawsTheLoadsOfButtonsEventsAndTheCodesFixedIndices) {
  TempDir out;
  Result r = sceneFlow("--build build.json --code code --dot-only --out '" + out / "flow'");
  ASSERT_EQ(r.code, 0) << r.out;
  // StartGame from an event (a fresh store: the index its code names; else the saved one);
  // Continue and Retry from buttons; a fixed load in a hook of a class the scene holds, back
  // into the level, which then goes on from the "ScNo" stored before (2: on to 3, Retry to
  // 2); Continue past the last scene to the index its helper names (the last scene's class
  // has Continue from its base). An index named only in a comment loads nothing.
  EXPECT_EQ(edges(readAll(out / "flow.dot")),
            (std::set<std::string>{
                R"x(launch -> s0 [label="launch"];)x",
                R"x(s0 -> saved [label="StartGame", style=dashed];)x",
                R"x(s0 -> s1 [label="StartGame"];)x",
                R"x(s1 -> s1 [label="Retry"];)x",
                R"x(s1 -> s2 [label="Continue\nRetry (\"ScNo\" 2)"];)x",
                R"x(s1 -> s3 [label="Continue (\"ScNo\" 2)"];)x",
                R"x(s2 -> s1 [label="Homecoming.onSceneStart", constraint=false];)x",
                R"x(s3 -> s1 [label="Continue", constraint=false];)x",
            }));
  EXPECT_EQ(r.out.find("not reachable"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("no way on"), std::string::npos) << r.out;
}

TEST(SceneFlow, ListsScenesAFreshStoreCannotReachAndScenesWithNoWayOn) {
  TempDir out;
  // The boot loads the home scene, which only ever loads itself: the level after it is out
  // of reach, and still drawn with its own loads.
  Result r = sceneFlow("--build stuck.json --code code --dot-only --out '" + out / "flow'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("not reachable from a fresh store: scene 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("no way on from: scene 1"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("no way on from: scene 2"), std::string::npos) << r.out;
  const std::string dot = readAll(out / "flow.dot");
  EXPECT_NE(dot.find(R"x(s2 [label="2: level\nscenes/level.json", style="rounded,filled,dashed")x"),
            std::string::npos) << dot;
  EXPECT_NE(dot.find(R"x(s2 -> s1 [label="Continue", constraint=false];)x"), std::string::npos) << dot;
}

// A controller that reads its scene's own index goes on from there, whatever "ScNo" a fixed
// load into its scene left: back from home, the game goes on to home again, never to 3.
TEST(SceneFlow, AControllerOfItsOwnIndexGoesOnFromThere) {
  TempDir out;
  Result r = sceneFlow("--build own.json --code code --dot-only --out '" + out / "flow'");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::set<std::string> got = edges(readAll(out / "flow.dot"));
  EXPECT_TRUE(got.count(R"x(s1 -> s2 [label="Continue"];)x")) << r.out;
  for (const std::string& e : got) EXPECT_EQ(e.find("s1 -> s3"), std::string::npos) << e;
  EXPECT_NE(r.out.find("not reachable from a fresh store: scene 3"), std::string::npos) << r.out;
}

TEST(SceneFlow, ShowsALoadOfAnIndexBeyondTheBuild) {
  TempDir out;
  Result r = sceneFlow("--build short.json --code code --dot-only --out '" + out / "flow'");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string dot = readAll(out / "flow.dot");
  EXPECT_NE(dot.find(R"x(s3 [label="3: not in the build")x"), std::string::npos) << dot;
  EXPECT_NE(dot.find(R"x(s1 -> s3 [label="Walker.walk"];)x"), std::string::npos) << dot;
}

TEST(SceneFlow, RefusesASceneLoadedByABareNumber) {
  TempDir out;
  Result r = sceneFlow("--build build.json --code bare --dot-only --out '" + out / "flow'");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("bare/shell/Walker.cpp:3: a scene loaded by a bare number"), std::string::npos)
      << r.out;
}

TEST(SceneFlow, TheCommittedPictureIsWhatTodaysScenesAndCodeMake) {
  Result r = sceneFlow("--check --build '" + sourcePath("assets/build.json") + "' --code '" +
                       sourcePath("game") + "' --out '" + sourcePath("docs/scene-flow") + "'");
  EXPECT_EQ(r.code, 0) << r.out;

  // ...and a picture that is not is caught.
  TempDir stale;
  writeFile(stale / "flow.dot", readAll(sourcePath("docs/scene-flow.dot")) + "// edited\n");
  writeFile(stale / "flow.svg", readAll(sourcePath("docs/scene-flow.svg")));
  r = sceneFlow("--check --build '" + sourcePath("assets/build.json") + "' --code '" +
                sourcePath("game") + "' --out '" + stale / "flow'");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("run scripts/scene-flow"), std::string::npos) << r.out;
}
