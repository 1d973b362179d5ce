// Steady chat frames for counting the instructions of a frame to the pixels (Mesa's llvmpipe
// single-threaded; callgrind's counts do not drift as a shared machine's timings do). Set-up,
// shader compiling, the glyph atlas and warm-up frames stay outside the count:
//
//   LP_NUM_THREADS=0 xvfb-run -a valgrind --tool=callgrind --toggle-collect='countedFrame*'
//       build/release/bench/RendererInstructions LEVEL FRAMES [still|moving] [PNG]
//
// and the total divided by FRAMES is the figure (scripts/renderer-instructions does both).
// Level 1 is eight seconds in (its four bubbles, the room and Mia), level 5 ten seconds in,
// mid-exchange with its keyboard up. "moving" (the default) plays the game on by 1/60 s
// between the counted frames, outside the count, so a typing dot or a fade changes on screen;
// "still" draws the same moment again. PNG, when given, receives the last frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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

}  // namespace

// Outside any namespace and never inlined, so that callgrind's --toggle-collect finds it.
extern "C" __attribute__((noinline)) void countedFrame(ts::Renderer& renderer, const ts::Engine& engine) {
  renderer.render(engine, kWidth, kHeight);
  glFinish();
}

int main(int argc, char** argv) {
  const int level = argc > 1 ? std::atoi(argv[1]) : 1;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 20;
  const bool moving = !(argc > 3 && std::strcmp(argv[3], "still") == 0);
  const char* png = argc > 4 ? argv[4] : nullptr;
  if ((level != 1 && level != 5) || frames <= 0) {
    std::fprintf(stderr, "usage: RendererInstructions 1|5 FRAMES [still|moving] [PNG]\n");
    return 2;
  }
  ts::Window::Options wo;
  wo.visible = false;
  ts::Window window(wo);
  auto engine = chatLevel(level);
  ts::Renderer renderer;
  ts::OffscreenTarget target(kWidth, kHeight);
  target.bind();
  for (int f = 0; f < 5; ++f) {  // warm-up: shaders specialised, buffers grown, textures loaded
    renderer.render(*engine, kWidth, kHeight);
    glFinish();
  }
  for (int f = 0; f < frames; ++f) {
    if (moving) engine->frame(1.0 / 60);
    countedFrame(renderer, *engine);
  }
  std::printf("level %d, %d %s frames: %zu overlay quads, %zu draw calls\n", level, frames,
              moving ? "moving" : "still", renderer.overlay().quadCount(),
              renderer.overlay().drawCalls() + renderer.scene().drawCalls());
  if (png) {
    ts::Image image;
    target.read(image);
    image.writePng(png);
  }
  ts::OffscreenTarget::unbind();
  return 0;
}
