// A scene file of any bytes: the loader builds it or reports its errors, and nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Errors.h"
#include "engine/data/SceneLoader.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ts::Engine engine(ts::EngineOptions{});
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    ts::SceneLoader::load(engine, "fuzz/scene.json", text, 1);
  } catch (const ts::LoadError& e) {
    if (e.messages().empty()) __builtin_trap();  // an error must say what is wrong
  }
  return 0;
}
