/*
 * Builds a load error whose what() text lists its messages, one per line.
 */
#include "engine/core/Errors.h"

namespace ts {

static std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    if (!out.empty()) out += '\n';
    out += l;
  }
  return out;
}

// The base is initialized first, so the messages are joined before being moved.
LoadError::LoadError(std::vector<std::string> messages)
    : std::runtime_error(joinLines(messages)), messages_(std::move(messages)) {}

}  // namespace ts
