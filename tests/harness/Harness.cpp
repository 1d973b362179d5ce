/*
 * Runs scenes in an engine, or the built program as a child process, and turns the JSON trace
 * lines they leave into events that tests can query. Scene strings are written to a temporary
 * folder, the engine is given a memory sink before it boots, and frames are then run by time or by
 * count. The query methods keep no results: they all go through events(), which parses the stored
 * lines anew on each call. A trace file goes through the same line parser, so both sources give
 * the same kind of event.
 */
#include "tests/harness/Harness.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/data/Reflect.h"

namespace ts::test {

namespace fs = std::filesystem;

// A value that is not a string comes back as its JSON text, so true reads as "true" and callers
// can compare any field with a string. A missing key gives "".
std::string TraceEvent::str(const char* key) const {
  auto it = doc->FindMember(key);
  if (it == doc->MemberEnd()) return "";
  if (it->value.IsString()) return it->value.GetString();
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  it->value.Accept(w);
  return b.GetString();
}

// A missing key and a value that is not a number both give 0; ask has() where that differs from a
// real 0.
double TraceEvent::num(const char* key) const {
  auto it = doc->FindMember(key);
  return it != doc->MemberEnd() && it->value.IsNumber() ? it->value.GetDouble() : 0.0;
}

bool TraceEvent::flag(const char* key) const {
  auto it = doc->FindMember(key);
  return it != doc->MemberEnd() && it->value.IsBool() && it->value.GetBool();
}

bool TraceEvent::has(const char* key) const { return doc->HasMember(key); }

static TraceEvent parseLine(const std::string& line) {
  TraceEvent e;
  e.doc = std::make_shared<JsonDocument>();
  e.doc->Parse(line.c_str());
  if (e.doc->HasParseError() || !e.doc->IsObject()) throw std::runtime_error("bad trace line: " + line);
  // Every trace line must carry these four fields; the other keys are optional and stay in doc.
  e.f = (*e.doc)["f"].GetInt64();
  e.rt = (*e.doc)["rt"].GetDouble();
  e.st = (*e.doc)["st"].GetDouble();
  e.ev = (*e.doc)["ev"].GetString();
  return e;
}

std::string tempDir() {
  std::string pattern = (fs::temp_directory_path() / "tapstory-test-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

TempDir::~TempDir() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path, ec);
}

void writeFile(const std::string& path, const std::string& text) {
  fs::path parent = fs::path(path).parent_path();
  // A bare file name has an empty parent, and there is nothing to create for it.
  if (!parent.empty()) fs::create_directories(parent);
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string sourcePath(const std::string& relative) { return std::string(TAPSTORY_SOURCE_DIR) + "/" + relative; }
std::string fixturePath(const std::string& relative) { return std::string(TAPSTORY_FIXTURES) + "/" + relative; }

SceneHarness::SceneHarness(std::vector<std::string> scenes, HarnessOptions options) {
  dir_ = tempDir();
  std::vector<std::string> files;
  for (size_t i = 0; i < scenes.size(); ++i) {
    std::string file = dir_ + "/scene" + std::to_string(i) + ".json";
    writeFile(file, scenes[i]);
    files.push_back(file);
  }
  EngineOptions eo;
  eo.build = std::move(files);
  eo.store = std::move(options.store);
  eo.seed = options.seed;
  engine_ = std::make_unique<Engine>(std::move(eo));
  // Attached before the boot, so that the events of the first load are recorded too.
  engine_->trace().addSink(&sink_);
  if (options.boot) boot(options.bootScene);
}

std::unique_ptr<SceneHarness> SceneHarness::gameBuild(HarnessOptions options) {
  // Both values are saved before options is moved from. Booting is switched off for the
  // constructor because its scene list is empty here; the real build is set first, then booted.
  bool bootNow = options.boot;
  int bootScene = options.bootScene;
  options.boot = false;
  auto h = std::make_unique<SceneHarness>(std::vector<std::string>{}, std::move(options));
  h->engine_->scenes().setBuild(SceneManager::readBuildFile(sourcePath("assets/build.json")));
  if (bootNow) h->boot(bootScene);
  return h;
}

SceneHarness::~SceneHarness() {
  // The engine goes first, while the sink it writes to and its scene files still exist.
  engine_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void SceneHarness::boot(int index) { engine_->boot(index); }

void SceneHarness::runFor(double seconds, double dt) {
  dt_ = dt;
  // The 1e-9 below absorbs rounding: if 60 frames of 1/60 add up to a hair under 1 second, no 61st
  // frame is run.
  double end = engine_->realTime() + seconds;
  while (engine_->realTime() < end - 1e-9) engine_->frame(dt);
}

void SceneHarness::frames(int n, double dt) {
  dt_ = dt;
  for (int i = 0; i < n; ++i) engine_->frame(dt);
}

SceneObject& SceneHarness::object(const std::string& path) {
  // The current scene wins when the kept scene has an object at the same path.
  SceneObject* o = engine_->scene().find(path);
  if (!o) o = engine_->keptScene().find(path);
  if (!o) throw std::runtime_error("no object at " + path);
  return *o;
}

void SceneHarness::call(const std::string& operation) {
  size_t hash = operation.find('#');
  // The dot is sought from the '#' on, so dots in the object path do no harm. "Level#L1.Chat1" has
  // hash 5 and dot 8, which gives "Level", "L1" and "Chat1".
  size_t dot = operation.find('.', hash);
  SceneObject& o = object(operation.substr(0, hash));
  Component* c = o.component(operation.substr(hash + 1, dot - hash - 1));
  if (!c) throw std::runtime_error("no component for " + operation);
  callOperation(*c, operation.substr(dot + 1));
}

std::vector<TraceEvent> SceneHarness::events(const std::string& ev) const {
  std::vector<TraceEvent> out;
  for (const auto& l : sink_.lines) {
    // Each line is parsed before the filter, so a malformed one throws whatever kind was asked
    // for.
    TraceEvent e = parseLine(l);
    if (ev.empty() || e.ev == ev) out.push_back(std::move(e));
  }
  return out;
}

std::optional<double> SceneHarness::when(const std::string& ev, const char* key,
                                         const std::string& value, long long fromFrame) const {
  for (const auto& e : events(ev))
    if (e.f >= fromFrame && e.str(key) == value) return e.st;
  return std::nullopt;
}

std::optional<double> SceneHarness::whenActive(const std::string& path, bool on, long long fromFrame) const {
  for (const auto& e : events("active"))
    if (e.f >= fromFrame && e.str("obj") == path && e.flag("on") == on) return e.st;
  return std::nullopt;
}

std::optional<double> SceneHarness::whenPlayed(const std::string& path, const std::string& state,
                                               long long fromFrame) const {
  for (const auto& e : events("play"))
    if (e.f >= fromFrame && e.str("obj") == path && e.str("name") == state) return e.st;
  return std::nullopt;
}

std::vector<int> SceneHarness::loads() const {
  std::vector<int> out;
  for (const auto& e : events("load")) out.push_back(static_cast<int>(e.num("scene")));
  return out;
}

std::vector<std::string> SceneHarness::logLines(const std::string& level) const {
  std::vector<std::string> out;
  for (const auto& e : events("log"))
    if (level.empty() || e.str("level") == level) out.push_back(e.str("msg"));
  return out;
}

RunResult runTapstory(const std::string& args, const std::string& cwd, const std::string& exe) {
  // stderr goes to a file beside the run, so that the two streams stay apart.
  TempDir scratch;
  std::string errFile = scratch / "stderr";
  // exec, so that a signal reaches pclose rather than becoming the shell's exit code.
  std::string cmd = "exec " + (exe.empty() ? std::string(TAPSTORY_EXE) : "'" + exe + "'") + " " + args + " 2>'" + errFile + "'";
  // If the cd fails, the program is not started and the code is the shell's own.
  if (!cwd.empty()) cmd = "cd '" + cwd + "' && " + cmd;
  RunResult r;
  std::FILE* p = popen(cmd.c_str(), "r");
  // Without a process, the result keeps its code of -1 and empty output.
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  // Output is read to its end before this waits for the child, and the error file is read only
  // after it, when the child has finished writing.
  int status = pclose(p);
  std::ifstream err(errFile);
  r.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Blank lines are skipped, and a file that cannot be opened gives no events.
std::vector<TraceEvent> readTraceFile(const std::string& path) {
  std::ifstream in(path);
  std::vector<TraceEvent> out;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(parseLine(line));
  return out;
}

}  // namespace ts::test
