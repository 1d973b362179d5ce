// Steady chat frames for counting the instructions of a frame to the pixels (Mesa's llvmpipe
// single-threaded; callgrind's counts do not drift as a shared machine's timings do). Set-up,
// shader compiling, the glyph atlas and warm-up frames stay outside the count:
//
//   LP_NUM_THREADS=0 xvfb-run -a valgrind --tool=callgrind --toggle-collect='countedFrame*'
//       build/release/bench/RendererInstructions LEVEL FRAMES [moving|still|whole] [PNG|window]
//
// and the total divided by FRAMES is the figure (scripts/renderer-instructions does both).
// Level 1 is eight seconds in (its four bubbles, the room and Mia), level 5 ten seconds in,
// mid-exchange with its keyboard up. "moving" (the default) plays the game on by 1/60 s
// between the counted frames, outside the count, so a typing dot or a fade changes on screen
// (on level 5 a key is pressed every eighth frame: its letter typed, its preview shown);
// "still" draws the same moment again; "whole" plays on as "moving" does and draws each
// frame whole, as when the 3D picture changes. PNG, when given, receives the last frame;
// "window" draws into the hidden window's own framebuffer instead of one off screen, as the
// game's window does (a frame the same as the last is not drawn).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/overlay/Overlay.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneManager.h"
#include "viewer/Image.h"
#include "viewer/OffscreenTarget.h"
#include "viewer/Renderer.h"
#include "viewer/Window.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;

std::unique_ptr<ts::Engine> chatLevel(int level) {
  ts::EngineOptions o;
  o.build = ts::SceneManager::readBuildFile(TAPSTORY_SOURCE_DIR "/assets/build.json");
  auto engine = std::make_unique<ts::Engine>(std::move(o));
  engine->boot(level);
  if (level == 1) {
    for (int f = 0; f < 150; ++f) engine->frame(1.0 / 60);
    engine->scene().find("Canvas/Phone/Buttons1/Answer1")->getComponent<ts::Button>()->press();
    for (int f = 0; f < 330; ++f) engine->frame(1.0 / 60);
  } else {
    for (int f = 0; f < 600; ++f) engine->frame(1.0 / 60);
  }
  return engine;
}

// A key of level 5's keyboard, by its letter.
void press(ts::Engine& engine, char letter) {
  for (const char* row : {"Row1", "Row2", "Row3"}) {
    const std::string path = std::string("Canvas/Phone/Keyboard/") + row + "/" +
                             static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (ts::SceneObject* key = engine.scene().find(path)) {
      key->getComponent<ts::Button>()->press();
      return;
    }
  }
}

}  // namespace

// Outside any namespace and never inlined, so that callgrind's --toggle-collect finds it.
// Into the window, as the game's window does: a frame the same as the one it shows is left
// undrawn (and unswapped).
extern "C" __attribute__((noinline)) void countedFrame(ts::Renderer& renderer, const ts::Engine& engine,
                                                       bool intoWindow) {
  renderer.render(engine, kWidth, kHeight, intoWindow);
  glFinish();
}

int main(int argc, char** argv) {
  const int level = argc > 1 ? std::atoi(argv[1]) : 1;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 20;
  const char* mode = argc > 3 ? argv[3] : "moving";
  const bool moving = std::strcmp(mode, "still") != 0, whole = std::strcmp(mode, "whole") == 0;
  const bool intoWindow = argc > 4 && std::strcmp(argv[4], "window") == 0;
  const char* png = argc > 4 && !intoWindow ? argv[4] : nullptr;
  if ((level != 1 && level != 5) || frames <= 0 || (!whole && moving && std::strcmp(mode, "moving") != 0)) {
    std::fprintf(stderr, "usage: RendererInstructions 1|5 FRAMES [moving|still|whole] [PNG|window]\n");
    return 2;
  }
  ts::Window::Options wo;
  wo.visible = false;
  ts::Window window(wo);
  auto engine = chatLevel(level);
  ts::Renderer renderer;
  ts::OffscreenTarget target(kWidth, kHeight);
  if (!intoWindow) target.bind();
  for (int f = 0; f < 5; ++f) {  // warm-up: shaders specialised, buffers grown, textures loaded
    renderer.render(*engine, kWidth, kHeight);
    glFinish();
  }
  const char* typed = "nottonight";
  for (int f = 0; f < frames; ++f) {
    if (moving) {
      if (level == 5 && f % 8 == 0) press(*engine, typed[(f / 8) % 10]);
      engine->frame(1.0 / 60);
    }
    if (whole) renderer.redrawAll();
    countedFrame(renderer, *engine, intoWindow);
  }
  std::printf("level %d, %d %s frames: %zu overlay quads, %zu draw calls\n", level, frames,
              mode, renderer.overlay().quadCount(),
              renderer.overlay().drawCalls() + renderer.scene().drawCalls());
  if (png) {
    ts::Image image;
    target.read(image);
    image.writePng(png);
  }
  ts::OffscreenTarget::unbind();
  return 0;
}
