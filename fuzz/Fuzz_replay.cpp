// A replay file of any bytes: steps in time order, or every problem of the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Errors.h"
#include "engine/trace/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    ts::Replay r = ts::Replay::parse(text, "fuzz/replay.json");
    for (size_t i = 1; i < r.steps.size(); ++i)
      if (r.steps[i].at < r.steps[i - 1].at) __builtin_trap();
  } catch (const ts::LoadError& e) {
    if (e.messages().empty()) __builtin_trap();
  }
  return 0;
}
