#include "app/Session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Errors.h"
#include "engine/core/Text.h"
#include "engine/data/SceneLoader.h"
#include "engine/trace/Dump.h"

namespace ts {

namespace {

constexpr double kDefaultDt = 1.0 / 60.0;
constexpr double kDefaultUntil = 10.0;
constexpr double kAfterLastStep = 5.0;

// Picks the events a person wants to follow from a trace line: scene loads, texts, store
// writes, replay input, warnings and errors, and panels (objects right below a root) shown.
class TimelineSink : public TraceSink {
 public:
  void line(std::string_view l) override {
    auto field = [&](const char* key) -> std::string {
      std::string k = std::string("\"") + key + "\":";
      size_t p = l.find(k);
      if (p == std::string_view::npos) return "";
      p += k.size();
      if (l[p] == '"') {
        size_t e = p + 1;
        while (e < l.size() && !(l[e] == '"' && l[e - 1] != '\\')) ++e;
        return std::string(l.substr(p + 1, e - p - 1));
      }
      size_t e = l.find_first_of(",}", p);
      return std::string(l.substr(p, e - p));
    };
    std::string ev = field("ev");
    std::string what;
    if (ev == "load")
      what = "load scene " + field("scene") + " (" + field("name") + ")";
    else if (ev == "text") {
      // Deep texts are labels (keyboard keys and the like) that would drown the story.
      std::string obj = field("obj");
      if (std::count(obj.begin(), obj.end(), '/') <= 3)
        what = obj + " reads \"" + field("text") + "\"";
    }
    else if (ev == "store")
      what = "store " + field("key") + " = " + field("value");
    else if (ev == "input")
      what = "input " + field("kind") + " " + field("obj") + field("op") + field("key");
    else if (ev == "log" && field("level") != "info")
      what = field("level") + ": " + field("msg");
    else if (ev == "active" && field("on") == "true") {
      std::string obj = field("obj");
      if (std::count(obj.begin(), obj.end(), '/') == 1) what = "show " + obj;
    }
    if (what.empty()) return;
    // Names and texts come from the scene: nothing of theirs reaches the terminal raw.
    what = escapeControl(what);
    std::printf("%9.3f s  frame %-6s scene %8.3f s  %s\n", std::atof(field("rt").c_str()),
                field("f").c_str(), std::atof(field("st").c_str()), what.c_str());
  }
};

int fail(const std::string& message) {
  printProblem(message);
  return 2;
}

}  // namespace

void printProblem(std::string_view message) {
  std::string line = escapeControl(message);
  std::fprintf(stderr, "tapstory: %s\n", line.c_str());
}

Session::~Session() {
  if (engine_) engine_->trace().flush();
  engine_.reset();
  if (console_) Log::removeSink(console_.get());
}

std::unique_ptr<Session> Session::open(const RunOptions& o, int& exitCode,
                                       void (*checks)(const RunOptions&)) {
  std::unique_ptr<Session> s(new Session);
  s->options_ = &o;
  if (!o.watch.empty() && !o.trace) {
    exitCode = fail("--watch writes poses to the trace: give --trace FILE too");
    return nullptr;
  }
  Replay replay;
  std::vector<std::string> build;
  try {
    if (o.replay) replay = Replay::load(*o.replay);
    build = SceneManager::readBuildFile(o.build);
  } catch (const LoadError& e) {
    for (const auto& m : e.messages()) printProblem(m);
    exitCode = 2;
    return nullptr;
  } catch (const InputError& e) {
    exitCode = fail(e.what());
    return nullptr;
  }

  s->dt_ = o.dt.value_or(replay.dt.value_or(kDefaultDt));
  if (!(s->dt_ > 0.0) || !std::isfinite(s->dt_)) {
    exitCode = fail("--dt must be a positive number of seconds");
    return nullptr;
  }
  double until = kDefaultUntil;
  if (o.until)
    until = *o.until;
  else if (replay.until)
    until = *replay.until;
  else if (!replay.steps.empty())
    until = replay.steps.back().at + kAfterLastStep;
  if (until < 0.0 || !std::isfinite(until)) {
    exitCode = fail("--until must be a number of seconds >= 0");
    return nullptr;
  }
  // Also keeps the frame count within a long long.
  if (until / s->dt_ > 1e9) {
    // Name where the values came from: the flags, or the replay file's keys.
    const bool untilFromFile = !o.until, dtFromFile = !o.dt && replay.dt;
    std::string what = std::string(untilFromFile ? "until" : "--until") + " / " + (dtFromFile ? "dt" : "--dt");
    if ((untilFromFile || dtFromFile) && o.replay) what = *o.replay + ": " + what;
    exitCode = fail(what + ": more than 1e9 frames");
    return nullptr;
  }
  if (o.until || replay.until || !replay.steps.empty()) s->until_ = until;
  s->frames_ = static_cast<long long>(std::ceil(until / s->dt_ - 1e-9));

  // A replay is reproducible: unless a store file is named, it runs on a fresh store in
  // memory, seeded with the replay's own entries, and never touches the player's progress.
  std::string storePath = o.store.value_or(o.replay ? ":memory:" : defaultStorePath());
  s->console_ = std::make_unique<ConsoleLogSink>(LogLevel::Warning);
  Log::addSink(s->console_.get());

  EngineOptions options;
  options.build = build;
  const std::string assetRoot = std::filesystem::path(o.build).parent_path().string();
  // The store opens before the trace exists: what it says goes to the trace once there is one.
  auto storeLines = std::make_unique<CaptureLogSink>();
  options.store = ProgressStore::open(storePath);
  options.seed = o.seed.value_or(replay.seed.value_or(1));
  for (const auto& [key, value] : replay.store) options.store->setInt(key, value);
  options.store->commit();
  std::vector<CaptureLogSink::Line> opening = std::move(storeLines->lines);
  storeLines.reset();

  s->engine_ = std::make_unique<Engine>(std::move(options));
  Engine& engine = *s->engine_;
  if (o.debugLines) engine.debugLines().setEnabled(true);
  // The build file's folder is the assets folder: scene files may name files inside it only.
  engine.scenes().setAssetRoot(assetRoot.empty() ? "." : assetRoot);
  try {
    std::vector<bool> watched(o.watch.size(), false);
    std::vector<std::string> nearest(o.watch.size());
    engine.scenes().validateAll([&](const Scene& scene) {
      for (size_t i = 0; i < o.watch.size(); ++i) {
        watched[i] = watched[i] || scene.find(o.watch[i]);
        if (!watched[i] && nearest[i].empty()) nearest[i] = nearestObjectPath(scene, o.watch[i]);
      }
    });
    for (size_t i = 0; i < o.watch.size(); ++i)
      if (!watched[i])
        throw InputError("--watch " + o.watch[i] + ": no scene of the build has an object at this path" +
                         (nearest[i].empty() ? "" : "; did you mean '" + nearest[i] + "'?"));
    if (o.trace) {
      s->traceFile_ = std::make_unique<FileTraceSink>(*o.trace);
      engine.trace().addSink(s->traceFile_.get());
    }
    if (o.timeline) {
      s->timeline_ = std::make_unique<TimelineSink>();
      engine.trace().addSink(s->timeline_.get());
    }
    // The dump is written at the end; a path it cannot be written to is bad input, found now.
    if (o.dump && !std::ofstream(*o.dump, std::ios::app))
      throw InputError("cannot write the dump file " + *o.dump);
    if (checks) checks(o);
    for (const auto& line : opening)
      engine.trace().event("log").str("level", logLevelName(line.level)).str("msg", line.message);
    engine.boot(o.scene);
  } catch (const LoadError& e) {
    for (const auto& m : e.messages()) printProblem(m);
    exitCode = 2;
    return nullptr;
  } catch (const InputError& e) {
    exitCode = fail(e.what());
    return nullptr;
  }
  engine.trace().flush();

  if (o.replay) {
    s->player_ = std::make_unique<ReplayPlayer>(std::move(replay));
    engine.setInputSource(s->player_.get());
  }
  exitCode = 0;
  return s;
}

bool Session::afterFrame() {
  Engine& engine = *engine_;
  for (const std::string& path : options_->watch) {
    SceneObject* obj = engine.scene().find(path);
    if (!obj) obj = engine.keptScene().find(path);
    if (!obj) continue;
    engine.trace()
        .event("pose")
        .str("obj", path)
        .vec3("pos", obj->position())
        .vec3("rot", quatToEuler(obj->rotation()))
        .vec3("scale", obj->lossyScale());
  }
  if (player_ && player_->failed()) {
    printProblem(player_->failure());
    engine.trace().event("log").str("level", "error").str("msg", player_->failure());
    return false;
  }
  return true;
}

int Session::finish(int code) {
  engine_->trace().flush();
  if (player_ && !player_->failed() && !player_->finished())
    std::fprintf(stderr, "tapstory: the run ended before every replay step was applied\n");
  if (options_->dump) {
    try {
      writeDump(*engine_, *options_->dump);
    } catch (const InputError& e) {
      fail(e.what());
      return code ? code : 2;  // a failed replay step stays the run's result
    }
  }
  return code;
}

}  // namespace ts
