// A scene file of any bytes: the loader builds it or reports its errors, and nothing else.
// A file built in one pass from the tape is built the same from the DOM.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Errors.h"
#include "engine/data/SceneLoader.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/trace/Dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ts::Engine engine(ts::EngineOptions{});
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto scene = ts::SceneLoader::load(engine, "fuzz/scene.json", text, 1, ts::SceneLoader::Reading::kTapeOnly);
    if (!scene) {
      ts::SceneLoader::load(engine, "fuzz/scene.json", text, 1);
      return 0;
    }
    std::unique_ptr<ts::Scene> fromDom;
    try {
      fromDom = ts::SceneLoader::load(engine, "fuzz/scene.json", text, 1, ts::SceneLoader::Reading::kDomOnly);
    } catch (const ts::LoadError&) {
      __builtin_trap();  // the tape took a file the DOM refuses
    }
    if (ts::dumpBuiltScene(*scene) != ts::dumpBuiltScene(*fromDom)) __builtin_trap();
  } catch (const ts::LoadError& e) {
    if (e.messages().empty()) __builtin_trap();  // an error must say what is wrong
  }
  return 0;
}
