#pragma once
// Where a ScreenText's lines sit inside its rectangle.
#include <span>

namespace ts {

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

inline std::span<const char* const> enumNames(TextAlign) {
  static constexpr const char* names[] = {"left", "center", "right"};
  return names;
}
inline std::span<const char* const> enumNames(TextVerticalAlign) {
  static constexpr const char* names[] = {"top", "middle", "bottom"};
  return names;
}

}  // namespace ts
