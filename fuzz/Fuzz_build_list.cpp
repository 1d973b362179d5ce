// A build list of any bytes: a list of scene files, or a LoadError saying why not.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Errors.h"
#include "engine/scene/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto files = ts::SceneManager::parseBuildFile(text, "fuzz/build.json");
    if (files.empty()) __builtin_trap();  // an empty list is refused, never returned
  } catch (const ts::LoadError& e) {
    if (e.messages().empty()) __builtin_trap();
  }
  return 0;
}
