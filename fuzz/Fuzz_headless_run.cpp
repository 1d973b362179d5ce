// A scene of any bytes that loads is run for two seconds of frames, with presses on its
// buttons and taps across the screen: scripts with fuzzed fields may fail, and are logged,
// but the engine never crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/overlay/Overlay.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"

namespace {

// Input as a replay gives it, in the frame's input phase.
class Presses : public ts::InputSource {
 public:
  void apply(ts::Engine& engine) override {
    ++frame_;
    if (frame_ % 10 == 5) {
      std::vector<ts::Button*> buttons;
      engine.scene().visit([&](ts::SceneObject& o) {
        if (auto* b = o.getComponent<ts::Button>(); b && o.activeInHierarchy()) buttons.push_back(b);
      });
      if (!buttons.empty()) buttons[static_cast<size_t>(frame_ / 10) % buttons.size()]->press();
    } else if (frame_ % 10 == 8) {
      const ts::Vec2 at(static_cast<float>(frame_ * 37 % 1080), static_cast<float>(frame_ * 91 % 1920));
      engine.input().pointerEvent(0, true, at);
      engine.input().pointerEvent(0, false, at);
    }
  }

 private:
  int frame_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ts::EngineOptions options;
  // A load by index finds no file of that name: refused with an error line, the scene stays.
  options.build = {"fuzz/scene.json"};
  ts::Engine engine(std::move(options));
  std::unique_ptr<ts::Scene> scene;
  try {
    scene = ts::SceneLoader::load(engine, "fuzz/scene.json", text, 0);
  } catch (const ts::LoadError&) {
    return 0;
  }
  Presses presses;
  engine.setInputSource(&presses);
  engine.bootScene(std::move(scene));
  for (int frame = 0; frame < 120; ++frame) engine.frame(1.0 / 60.0);
  return 0;
}
