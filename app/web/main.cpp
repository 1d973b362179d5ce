// The game in the browser: the page's canvas, its mouse, touches and keys, progress in the
// page's local storage, one engine frame per animation frame of the browser.
//
// The page (app/web/index.html) checks for WebGL 2 before it loads this program and shows
// what goes wrong in the page itself. For tests and measurements the page may ask, before it
// loads, for the trace (window.tapstoryTrace = [] collects its lines); the first frame drawn
// of each scene is noted in window.tapstoryFirstFrame[index] (performance.now(), ms).
//
// index.html?replay=NAME plays assets/replays/NAME.json as `tapstory --headless --replay`
// does — fixed frame steps as fast as it goes, nothing drawn — and gives its exit code, trace
// and final dump in window.tapstoryReplay = {code, trace, dump}: the same replay must give
// the same bytes here as natively.
#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/Headless.h"
#include "app/Session.h"
#include "engine/render/Camera.h"
#include "viewer/BrowserWindow.h"
#include "viewer/Gl.h"
#include "viewer/Renderer.h"
#include "viewer/SoundPlayer.h"
#include "viewer/ViewerError.h"

namespace {

EM_JS(void, ts_page_notice, (int isError, const char* text), {
  var notice = document.getElementById("notice");
  if (!notice) return;
  notice.textContent = UTF8ToString(text);
  notice.className = isError ? "error" : "warning";
  notice.hidden = false;
});

EM_JS(void, ts_page_fatal, (const char* text), {
  if (Module.showFatal) Module.showFatal(UTF8ToString(text));
});

EM_JS(int, ts_page_wants_trace, (), { return Array.isArray(window.tapstoryTrace) ? 1 : 0; });

EM_JS(void, ts_page_trace, (const char* line, int length), {
  window.tapstoryTrace.push(UTF8ToString(line, length));
});

// The value of ?name=value in the page's address, "" when absent.
EM_JS(int, ts_page_query_length, (const char* name), {
  var value = new URLSearchParams(window.location.search).get(UTF8ToString(name));
  return value === null ? 0 : lengthBytesUTF8(value);
});
EM_JS(void, ts_page_query, (const char* name, char* out, int capacity), {
  var value = new URLSearchParams(window.location.search).get(UTF8ToString(name)) || "";
  stringToUTF8(value, out, capacity);
});

EM_JS(void, ts_page_replay_done, (int code, const char* trace, int traceLength, const char* dump,
                                  int dumpLength), {
  window.tapstoryReplay = {code: code, trace: UTF8ToString(trace, traceLength),
                           dump: UTF8ToString(dump, dumpLength)};
});

EM_JS(void, ts_page_scene_drawn, (int scene), {
  var drawn = window.tapstoryFirstFrame = window.tapstoryFirstFrame || {};
  if (!(scene in drawn)) drawn[scene] = performance.now();
  var message = document.getElementById("message");
  if (message) message.hidden = true;
});

}  // namespace

namespace ts {

// Where progress is kept: the name of the page's local storage item.
std::string defaultStorePath() {
  return "tapstory.progress";
}

namespace {

// A frame that took longer (a hidden tab, a stall) advances the game by this much only.
constexpr double kLongestFrame = 0.1;

// Warnings and errors as one line at the foot of the page (the last one stays).
class NoticeSink : public LogSink {
 public:
  void write(LogLevel level, std::string_view message) override {
    if (level == LogLevel::Info) return;
    std::string text(message);
    ts_page_notice(level == LogLevel::Error, text.c_str());
  }
};

class PageTraceSink : public TraceSink {
 public:
  void line(std::string_view l) override { ts_page_trace(l.data(), static_cast<int>(l.size())); }
};

struct Page {
  RunOptions options;
  NoticeSink notice;
  PageTraceSink trace;
  std::unique_ptr<Session> session;
  std::unique_ptr<BrowserWindow> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<SoundPlayer> sound;  // emscripten's OpenAL, on Web Audio
  double last = 0.0;
  int drawnScene = -1;
};

Page* page = nullptr;

std::string pageQuery(const char* name) {
  std::string value(static_cast<size_t>(ts_page_query_length(name)) + 1, '\0');
  ts_page_query(name, value.data(), static_cast<int>(value.size()));
  value.resize(value.size() - 1);
  return value;
}

// The headless run of a packed replay; its trace is read back from the in-memory file system.
int playReplay(const std::string& name) {
  const bool plain = !name.empty() && name.find_first_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") == std::string::npos;
  RunOptions o;
  o.replay = "assets/replays/" + name + ".json";
  o.trace = "/tmp/replay.trace.jsonl";
  o.dump = "/tmp/replay.dump.json";
  int code = 2;
  if (plain) {
    if (std::unique_ptr<Session> session = Session::open(o, code)) {
      Engine& engine = session->engine();
      code = 0;
      for (long long f = 0; f < session->frames(); ++f) {
        engine.frame(session->dt());
        if (!session->afterFrame()) {
          code = 1;
          break;
        }
      }
      code = session->finish(code);
    }
  } else {
    std::fprintf(stderr, "tapstory: ?replay= takes the name of a file of assets/replays/\n");
  }
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string trace = read(*o.trace), dump = read(*o.dump);
  ts_page_replay_done(code, trace.data(), static_cast<int>(trace.size()), dump.data(),
                      static_cast<int>(dump.size()));
  return code;
}

void draw(Page& p) {
  p.window->fitCanvas();
  int w = 0, h = 0;
  p.window->framebufferSize(w, h);
  p.renderer->render(p.session->engine(), w, h);
}

void frame(void* arg) {
  Page& p = *static_cast<Page*>(arg);
  Engine& engine = p.session->engine();
  const double now = p.window->time();
  const double dt = std::clamp(now - p.last, 1e-4, kLongestFrame);
  p.last = now;
  engine.frame(dt);
  p.session->afterFrame();
  draw(p);
  const int scene = engine.scenes().currentIndex();
  if (scene != p.drawnScene) {
    p.drawnScene = scene;
    ts_page_scene_drawn(scene);
  }
}

}  // namespace
}  // namespace ts

// Draws the current frame `frames` times without advancing the game; the mean milliseconds
// per frame. For the browser benchmark (bench/web). WebGL's finish does not wait for the GPU
// process; reading a pixel back does: after every frame (`eachToPixels`, a frame's latency),
// or once after the last (frames back to back, as the page draws them).
extern "C" EMSCRIPTEN_KEEPALIVE double tapstory_render_bench(int frames, int eachToPixels) {
  if (!ts::page || !ts::page->renderer || frames <= 0) return -1.0;
  unsigned char pixel[4];
  auto toPixels = [&] { glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel); };
  ts::draw(*ts::page);  // warm-up
  toPixels();
  const double start = emscripten_get_now();
  for (int i = 0; i < frames; ++i) {
    ts::draw(*ts::page);
    if (eachToPixels) toPixels();
  }
  if (!eachToPixels) toPixels();
  return (emscripten_get_now() - start) / frames;
}

// For the play-through script (tests/web/play.mjs), which taps what a player sees: the run's
// real time in seconds, and where an object of the current scene shows on the reference
// screen through the view camera, as "x y" ("" when there is no such object, no camera, or
// the object is behind it). Read only when asked; nothing of it runs in a frame.
extern "C" EMSCRIPTEN_KEEPALIVE double tapstory_real_time() {
  return ts::page && ts::page->session ? ts::page->session->engine().realTime() : -1.0;
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* tapstory_screen_point(const char* path) {
  static std::string answer;
  answer.clear();
  if (!ts::page || !ts::page->session || !path) return answer.c_str();
  const ts::Engine& engine = ts::page->session->engine();
  const ts::SceneObject* o = engine.scene().find(path);
  const ts::Camera* camera = ts::Camera::view(engine);
  if (!o || !camera) return answer.c_str();
  const ts::Vec3 p = camera->worldToScreenPoint(o->position());
  if (p.z <= 0.0f) return answer.c_str();
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %.1f", p.x, p.y);
  answer = text;
  return answer.c_str();
}

int main() {
  using namespace ts;
  if (std::string replay = pageQuery("replay"); !replay.empty()) return playReplay(replay);
  // Lives as long as the page: the browser calls frame() after main has returned.
  page = new Page;
  Page& p = *page;
  Log::addSink(&p.notice);
  p.options.store = defaultStorePath();
  int code = 0;
  p.session = Session::open(p.options, code);
  if (!p.session) {
    ts_page_fatal("The game's scenes could not be loaded (the browser's console says why).");
    return code;
  }
  if (ts_page_wants_trace()) p.session->engine().trace().addSink(&p.trace);
  try {
    p.window = std::make_unique<BrowserWindow>();
    p.renderer = std::make_unique<Renderer>("/assets/fonts/DejaVuSans.ttf");
  } catch (const ViewerError& e) {
    ts_page_fatal(e.what());
    return 2;
  }
  p.session->engine().setInputSource(&p.window->input());
  p.sound = std::make_unique<SoundPlayer>("/assets/sounds");
  p.session->engine().setAudioOut(p.sound.get());
  p.last = p.window->time();
  emscripten_set_main_loop_arg(&frame, page, 0, false);
  return 0;
}
#endif
