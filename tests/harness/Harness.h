#pragma once
// Test harness: builds scenes from inline JSON, runs frames at a given dt, and answers
// questions from the trace ("when did Phone/chatbox2 become active?").
//
//   SceneHarness h({R"({"objects": [...]})"});   // scene 0 (more strings: scenes 1, 2, ...)
//   h.runFor(7.0, 1.0 / 60);
//   EXPECT_NEAR(*h.whenActive("Canvas/Win"), 6.6, h.frame());
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "engine/runtime/Engine.h"

namespace ts::test {

// One parsed trace line.
struct TraceEvent {
  long long f = 0;
  double rt = 0, st = 0;
  std::string ev;
  std::shared_ptr<JsonDocument> doc;

  std::string str(const char* key) const;
  double num(const char* key) const;
  bool flag(const char* key) const;
  bool has(const char* key) const;
};

struct HarnessOptions {
  std::unique_ptr<ProgressStore> store = nullptr;  // in memory when not given
  uint64_t seed = 1;
  int bootScene = 0;
  bool boot = true;  // false: call boot() yourself (e.g. after setting store values)
};

class SceneHarness {
 public:
  // Each string is one scene file's JSON, by SceneIndex. The files are written to a fresh
  // temporary folder, so a scene can be loaded by index like in the game.
  explicit SceneHarness(std::vector<std::string> scenes, HarnessOptions options = {});
  // The game's own build (assets/build.json).
  static std::unique_ptr<SceneHarness> gameBuild(HarnessOptions options = {});
  ~SceneHarness();

  Engine& engine() { return *engine_; }
  Scene& scene() { return engine_->scene(); }
  void boot(int index = 0);

  // Runs frames of `dt` until the real time reaches `seconds` more than now.
  void runFor(double seconds, double dt = 1.0 / 60.0);
  void frames(int n, double dt = 1.0 / 60.0);
  double dt() const { return dt_; }

  // Calls a bound operation by name, as a button would ("Level#L1.Chat1").
  void call(const std::string& operation);
  // The object or the first component of class T at a path of the current scene.
  SceneObject& object(const std::string& path);
  template <class T>
  T& component(const std::string& path) {
    T* c = object(path).getComponent<T>();
    if (!c) throw std::runtime_error("no such component at " + path);
    return *c;
  }

  // Every trace event so far (optionally of one kind).
  std::vector<TraceEvent> events(const std::string& ev = "") const;
  // Scene time (st) of the first event of kind `ev` whose `key` equals `value`, at or after
  // frame `fromFrame`; nullopt when none.
  std::optional<double> when(const std::string& ev, const char* key, const std::string& value,
                             long long fromFrame = 0) const;
  // st of the first "active" event turning `path` on (or off).
  std::optional<double> whenActive(const std::string& path, bool on = true, long long fromFrame = 0) const;
  std::optional<double> whenPlayed(const std::string& path, const std::string& state, long long fromFrame = 0) const;
  // The scene indices of the "load" events, in order.
  std::vector<int> loads() const;
  const std::vector<std::string>& lines() const { return sink_.lines; }
  std::vector<std::string> logLines(const std::string& level = "") const;

 private:
  std::string dir_;
  MemoryTraceSink sink_;
  std::unique_ptr<Engine> engine_;
  double dt_ = 1.0 / 60.0;
};

// One run of the built tapstory executable. `code` is -1 when it died of a signal.
struct RunResult {
  int code = -1;
  std::string out, err;
};
// Runs it with `args` (shell words) in directory `cwd` (empty: the current one); `exe`
// replaces the built executable's path (e.g. a link to it elsewhere).
RunResult runTapstory(const std::string& args, const std::string& cwd = "", const std::string& exe = "");
std::string sourcePath(const std::string& relative);
std::string fixturePath(const std::string& relative);
// A fresh temporary directory for this test (left behind; see TempDir).
std::string tempDir();
// A fresh temporary directory, removed with everything in it at the end of the scope.
struct TempDir {
  std::string path = tempDir();
  TempDir() = default;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  std::string operator/(const std::string& relative) const { return path + "/" + relative; }
};
// Writes `text` to `path`, making its directories.
void writeFile(const std::string& path, const std::string& text);
std::vector<TraceEvent> readTraceFile(const std::string& path);

}  // namespace ts::test
